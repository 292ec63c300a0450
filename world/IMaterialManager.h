// The material manager: the one table that turns a material number (carried by world
// objects, projectiles and explosions) into its physical and damage values, and a pair
// of material groups (attacker's attack group, defender's defence group) into a damage
// modifier and the effect templates of an impact. The settings script fills it through
// the console object "MaterialManager"; readers use only the lookups.
//
//   IMaterialManager* m = materialManager();          // null until start-up made it
//   float friction = m->getFriction(material);
//   float mod = m->getDamageMod(shellMaterial, armourMaterial);
//   IObjectTemplate* spark = m->getEffectTemplate(shellMaterial, armourMaterial, 1.0f);
//
// Unknown material numbers fall back to material 0 and then to fixed defaults; group
// pairs without a cell give the default damage modifier and no effect.
#pragma once

#include "foundation/IBase.h"

#include <map>
#include <string>

namespace vesk::tyr3::world
{
class IObjectTemplate;

// No active material or group.
constexpr u32 NoMaterialSelection = 0xFFFFFFFFu;

// One material's record; the manager owns it and never moves it.
struct Material
{
    i32 defGroup = -1;
    i32 attGroup = -1;
    float damage = 0.0f;
    float friction = 1.0f;
    float elasticity = 0.0f;
    float resistance = 0.01f;
};

// One cell of the damage matrix: a modifier and effect templates by threshold. The cell
// holds a reference to each template it names.
struct MaterialCell
{
    MaterialCell() = default;
    MaterialCell(const MaterialCell&) = delete;
    MaterialCell& operator=(const MaterialCell&) = delete;
    ~MaterialCell();

    float damageMod = 1.0f;
    std::map<float, IObjectTemplate*> effects;

    // The template for an impact measure in [0, 1] (clamped): the smallest threshold at
    // or above it, the largest threshold when all are below it, the only one whatever the
    // value; null without templates.
    IObjectTemplate* pickEffectTemplate(float value) const;
    // Enters t under threshold unless the threshold is taken; false when it was.
    bool addEffectTemplate(float threshold, IObjectTemplate* t);
};

class IMaterialManager : public IBase
{
public:
    static constexpr u32 IID = 50350;

    // ---- the material selected by the settings script
    // Selects the material, making its record with the defaults when it is new.
    virtual void setActiveMaterial(u32 material) = 0;
    virtual u32 getActiveMaterial() = 0;
    virtual Material* getActiveMaterialRecord() = 0;
    // The material's record, null when it has none.
    virtual Material* getMaterial(u32 material) = 0;
    // A stored value no other operation reads.
    virtual void setAuxValue(float value) = 0;
    virtual float getAuxValue() = 0;
    // What getDamageMod answers for a pair without a cell.
    virtual void setDefaultDamageMod(float value) = 0;
    virtual float getDefaultDamageMod() = 0;

    // ---- the cell selected by the settings script
    virtual void setActiveAttGroup(u32 group) = 0;
    virtual u32 getActiveAttGroup() = 0;
    virtual void setActiveDefGroup(u32 group) = 0;
    virtual u32 getActiveDefGroup() = 0;
    // The active pair's cell, made when missing; null while a group is not selected.
    virtual MaterialCell* getActiveCell() = 0;
    // The pair's cell, made (modifier 1.0) when missing; null for a group 0xFFFFFFFF.
    virtual MaterialCell* getOrCreateCell(u32 attGroup, u32 defGroup) = 0;
    // As the two above, never making a cell.
    virtual MaterialCell* findActiveCell() = 0;
    virtual MaterialCell* findCell(u32 attGroup, u32 defGroup) = 0;

    // ---- lookups for physics, projectiles and the damage rules
    virtual float getDamageMod(u32 attackerMaterial, u32 defenderMaterial) = 0;
    virtual IObjectTemplate* getEffectTemplate(u32 attackerMaterial, u32 defenderMaterial, float value) = 0;
    virtual float getDamage(u32 material) = 0;
    virtual float getFriction(u32 material) = 0;
    virtual float getElasticity(u32 material) = 0;
    virtual float getResistance(u32 material) = 0;

    // ---- filling the matrix under the active attack group
    // Sets the modifier of (active attack group, defGroup), then enters the named
    // template under threshold 1.0 unless that threshold is taken.
    virtual void setCellWithEffect(u32 defGroup, float damageMod, const std::string& effectTemplateName) = 0;
    virtual void setCell(u32 defGroup, float damageMod) = 0;
    virtual void reserved() = 0;
    // Writes the table as console script to "Logs/materialList.con" of the per-user folder.
    virtual void dumpMaterialList() = 0;

protected:
    ~IMaterialManager() override = default;
};

// The program's manager (null until MaterialManager::create made one).
IMaterialManager* materialManager();
} // namespace vesk::tyr3::world
