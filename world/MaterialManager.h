// The standard material manager (registry "vesk.tyr3.world.MaterialManager", class
// 50351): ordered tables of material records and of the damage matrix, filled by the
// material settings script and dumped back as console script. The program's one instance
// is a world singleton ("MaterialManager"); tests make and drop it with create and destroy.
#pragma once

#include "world/IMaterialManager.h"

#include <map>
#include <memory>
#include <string>

namespace vesk::tyr3::world
{
class MaterialManager final : public RefCounted<IMaterialManager>
{
public:
    static constexpr u32 ClassId = 50351;
    // Where dumpMaterialList writes, below the per-user folder.
    static constexpr const char* DumpFileName = "Logs/materialList.con";

    // Releases the current manager, then makes the program's manager through the class
    // registry (null when it cannot be made).
    static void create(u32 classId);
    // Releases the program's manager (shutdown and tests).
    static void destroy();

    IBase* queryInterface(u32 iid) override;

    void setActiveMaterial(u32 material) override;
    u32 getActiveMaterial() override { return activeMaterial; }
    Material* getActiveMaterialRecord() override { return getMaterial(activeMaterial); }
    Material* getMaterial(u32 material) override;
    void setAuxValue(float value) override { auxValue = value; }
    float getAuxValue() override { return auxValue; }
    void setDefaultDamageMod(float value) override { defaultDamageMod = value; }
    float getDefaultDamageMod() override { return defaultDamageMod; }

    void setActiveAttGroup(u32 group) override { activeAttGroup = group; }
    u32 getActiveAttGroup() override { return activeAttGroup; }
    void setActiveDefGroup(u32 group) override { activeDefGroup = group; }
    u32 getActiveDefGroup() override { return activeDefGroup; }
    MaterialCell* getActiveCell() override;
    MaterialCell* getOrCreateCell(u32 attGroup, u32 defGroup) override;
    MaterialCell* findActiveCell() override;
    MaterialCell* findCell(u32 attGroup, u32 defGroup) override;

    float getDamageMod(u32 attackerMaterial, u32 defenderMaterial) override;
    IObjectTemplate* getEffectTemplate(u32 attackerMaterial, u32 defenderMaterial, float value) override;
    float getDamage(u32 material) override;
    float getFriction(u32 material) override;
    float getElasticity(u32 material) override;
    float getResistance(u32 material) override;

    void setCellWithEffect(u32 defGroup, float damageMod, const std::string& effectTemplateName) override;
    void setCell(u32 defGroup, float damageMod) override;
    void reserved() override {}
    void dumpMaterialList() override;

    // The dump's text, as dumpMaterialList writes it.
    std::string materialListText();

private:
    ~MaterialManager() override = default;

    // The material's record, else material 0's, else null.
    Material* recordOrDefault(u32 material);
    // The cell of (attacker's attack group, defender's defence group), or null.
    MaterialCell* cellFor(u32 attackerMaterial, u32 defenderMaterial);

    using CellRow = std::map<u32, std::unique_ptr<MaterialCell>>;

    std::map<u32, std::unique_ptr<Material>> materials;
    u32 activeMaterial = NoMaterialSelection;
    u32 activeDefGroup = NoMaterialSelection;
    u32 activeAttGroup = NoMaterialSelection;
    float auxValue = 0.1f;
    float defaultDamageMod = 0.0f;
    std::map<u32, CellRow> matrix;
};
} // namespace vesk::tyr3::world
