// The console object "MaterialManager": the material settings script selects a material
// and sets its values, selects an attack group (and a defence group) and fills the damage
// matrix, and dumps the table. Every member acts on the program's manager and is offered
// only while what it changes exists.
#include "console/ConsoleBinding.h"
#include "world/IMaterialManager.h"
#include "world/ObjectTemplateManager.h"
#include "world/WorldConsoleMethod.h"
#include "world/WorldConsoleModule.h"

#include <cmath>

namespace vesk::tyr3::world
{
namespace
{
using Kind = io::ConsoleMethodKind;

// The weakest of the three guards: it suits members that need no selection, such as those that
// make one.
bool hasMaterialManager()
{
    return materialManager() != nullptr;
}

// Becomes true once a material has been selected, since selecting creates the record. The
// materialDamage handler uses the record without testing it and depends on this guard.
bool hasActiveMaterialRecord()
{
    IMaterialManager* m = materialManager();
    return m && m->getActiveMaterialRecord();
}

// Both groups must be selected, because members under this guard work on the cell of the active
// pair.
bool hasActiveGroups()
{
    IMaterialManager* m = materialManager();
    return m && m->getActiveAttGroup() != NoMaterialSelection &&
           m->getActiveDefGroup() != NoMaterialSelection;
}

// Read with no argument, set with one: a field of the active material's record.
template <class T, T Material::*Field> void materialField(WorldCall& c)
{
    // The field is a template argument, so one body serves the group numbers, friction, elasticity
    // and resistance. The record is looked up on each call, as the selection may have changed
    // since the last one.
    IMaterialManager* m = materialManager();
    Material* record = m ? m->getActiveMaterialRecord() : nullptr;
    if (!record) return;
    if (c.count() == 0) return c.result(record->*Field);
    T value{};
    // An argument that cannot be read leaves the field as it was.
    if (c.arg(1, value)) record->*Field = value;
}

// An unsigned selection of the manager.
template <u32 (IMaterialManager::*Get)(), void (IMaterialManager::*Set)(u32)> void selection(WorldCall& c)
{
    // The getter and setter are template arguments, and a write goes through the manager's own
    // setter. This matters for "material": writing 5 also creates record 5 if it is missing,
    // whereas writing a group number just stores it.
    IMaterialManager* m = materialManager();
    if (!m) return;
    if (c.count() == 0) return c.result((m->*Get)());
    u32 value = 0;
    if (c.arg(1, value)) (m->*Set)(value);
}

KV_CONSOLE_OBJECT(materials, worldConsoleMethods, "MaterialManager", io::ConsoleAccess::Full);

// Must come before the material members in a script, since they work on the record selected here.
const WorldMethod
    materialMember(materials, "material", Kind::Property, "unsigned int", {"unsigned int"},
                   &hasMaterialManager,
                   &selection<&IMaterialManager::getActiveMaterial, &IMaterialManager::setActiveMaterial>);
// The group is signed here while the matrix keys are unsigned; the manager converts it when it
// looks up a cell.
const WorldMethod materialDefGroupMember(materials, "materialDefGroup", Kind::Property, "int", {"int"},
                                         &hasActiveMaterialRecord, &materialField<i32, &Material::defGroup>);
const WorldMethod materialAttGroupMember(materials, "materialAttGroup", Kind::Property, "int", {"int"},
                                         &hasActiveMaterialRecord, &materialField<i32, &Material::attGroup>);
// Has its own handler because a written value is cut toward zero before it is stored: 12.9 becomes
// 12 and -3.7 becomes -3. A read returns the stored value as it is.
const WorldMethod materialDamageMember(materials, "materialDamage", Kind::Property, "float", {"float"},
                                       &hasActiveMaterialRecord,
                                       [](WorldCall& c)
                                       {
                                           // No null tests here: the guard has already found both
                                           // the manager and the record.
                                           Material* record = materialManager()->getActiveMaterialRecord();
                                           if (c.count() == 0) return c.result(record->damage);
                                           float value = 0.0f;
                                           // Only the whole-number part is kept.
                                           if (c.arg(1, value)) record->damage = std::trunc(value);
                                       });
const WorldMethod materialFrictionMember(materials, "materialFriction", Kind::Property, "float", {"float"},
                                         &hasActiveMaterialRecord,
                                         &materialField<float, &Material::friction>);
const WorldMethod materialElasticityMember(materials, "materialElasticity", Kind::Property, "float",
                                           {"float"}, &hasActiveMaterialRecord,
                                           &materialField<float, &Material::elasticity>);
const WorldMethod materialResistanceMember(materials, "materialResistance", Kind::Property, "float",
                                           {"float"}, &hasActiveMaterialRecord,
                                           &materialField<float, &Material::resistance>);
// Chooses the row that setCell fills, and one half of the pair that damageMod and
// setEffectTemplate act on.
const WorldMethod
    attGroupMember(materials, "attGroup", Kind::Property, "unsigned int", {"unsigned int"},
                   &hasMaterialManager,
                   &selection<&IMaterialManager::getActiveAttGroup, &IMaterialManager::setActiveAttGroup>);
// Needed for damageMod and setEffectTemplate. setCell ignores it, because it takes the defence
// group as its first argument.
const WorldMethod
    defGroupMember(materials, "defGroup", Kind::Property, "unsigned int", {"unsigned int"},
                   &hasMaterialManager,
                   &selection<&IMaterialManager::getActiveDefGroup, &IMaterialManager::setActiveDefGroup>);
const WorldMethod damageModMember(materials, "damageMod", Kind::Property, "float", {"float"},
                                  &hasActiveGroups,
                                  [](WorldCall& c)
                                  {
                                      // getActiveCell creates a missing cell, so even a read can
                                      // add one. From then on getDamageMod uses that cell for the
                                      // pair and no longer the default modifier. Null means the
                                      // allocation failed.
                                      MaterialCell* cell = materialManager()->getActiveCell();
                                      if (!cell) return;
                                      if (c.count() == 0) return c.result(cell->damageMod);
                                      float value = 0.0f;
                                      if (c.arg(1, value)) cell->damageMod = value;
                                  });
// Takes two material numbers, not group numbers; the manager maps them to groups. If either cannot
// be read, no result is given.
const WorldMethod getDamageModMember(materials, "getDamageMod", Kind::Method, "float",
                                     {"unsigned int", "unsigned int"}, &hasMaterialManager,
                                     [](WorldCall& c)
                                     {
                                         u32 attacker = 0, defender = 0;
                                         if (!c.arg(1, attacker) || !c.arg(2, defender)) return;
                                         c.result(materialManager()->getDamageMod(attacker, defender));
                                     });
// The threshold may be left out and is then 1.0, the top of the range to which values are clamped
// when an effect is picked. So "setEffectTemplate A 0.5" followed by "setEffectTemplate B" gives A
// for values up to 0.5 and B above that.
const WorldMethod setEffectTemplateMember(
    materials, "setEffectTemplate", Kind::Method, "void", {"std::string", "float"}, &hasActiveGroups,
    [](WorldCall& c)
    {
        std::string name;
        float threshold = 1.0f;
        if (!c.arg(1, name) || (c.count() >= 2 && !c.arg(2, threshold))) return;
        IObjectTemplate* t = nullptr;
        // The template is looked up before the cell is touched, so an unknown name does not create
        // an empty cell.
        if (ObjectTemplateManager* templates = objectTemplateManager()) t = templates->findTemplate(name);
        if (!t) return; // a name no template bears enters nothing
        if (MaterialCell* cell = materialManager()->getActiveCell()) cell->addEffectTemplate(threshold, t);
    },
    1);
// Fills the cell of the active attack group and the given defence group. Until an attack group is
// selected the manager ignores the call, although the member is offered.
const WorldMethod setCellMember(
    materials, "setCell", Kind::Method, "void", {"unsigned int", "float", "std::string"}, &hasMaterialManager,
    [](WorldCall& c)
    {
        u32 defGroup = 0;
        float damageMod = 0.0f;
        if (!c.arg(1, defGroup) || !c.arg(2, damageMod)) return;
        IMaterialManager* m = materialManager();
        // Two arguments set just the modifier and leave the cell's effects alone.
        if (c.count() < 3) return m->setCell(defGroup, damageMod);
        std::string name;
        // A third argument that cannot be read drops the whole call, the modifier included.
        if (c.arg(3, name)) m->setCellWithEffect(defGroup, damageMod, name);
    },
    2);
// Failures to open or write the file are logged by the manager; the script gets no result.
const WorldMethod dumpMaterialListMember(materials, "dumpMaterialList", Kind::Method, "void", {},
                                         &hasMaterialManager,
                                         [](WorldCall&) { materialManager()->dumpMaterialList(); });
} // namespace
} // namespace vesk::tyr3::world
