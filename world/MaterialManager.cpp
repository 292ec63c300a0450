/*
 * Keeps material records by number and a matrix of damage cells keyed by attack group and defence
 * group, and answers damage and effect queries from them. A query turns both material numbers into
 * records, takes the attack group of one and the defence group of the other, and looks the cell up
 * without creating it. Filling works by selection: a material or group is made active first, and
 * the setters then create the record or cell they need. The table can also be written out as
 * console lines that repeat those selections in the order the setters depend on.
 */
#include "world/MaterialManager.h"

#include "foundation/ClassRegistry.h"
#include "foundation/FloatText.h"
#include "foundation/Log.h"
#include "foundation/StringHelpers.h"
#include "io/FileHandle.h"
#include "io/GamePathCheck.h"
#include "world/IObjectTemplate.h"
#include "world/ObjectTemplateManager.h"
#include "world/WorldConsoleModule.h"

#include <cmath>
#include <iterator>
#include <new>

namespace vesk::tyr3::world
{
namespace
{
KV_REGISTER_CLASS(worldClasses, MaterialManager, MaterialManager::ClassId, "vesk.tyr3.world.MaterialManager");

IObjectTemplate* findEffectTemplate(const std::string& name)
{
    ObjectTemplateManager* templates = objectTemplateManager();
    return templates ? templates->findTemplate(name) : nullptr;
}

void appendMaterialLine(std::string& out, const char* member, float value)
{
    out += "MaterialManager.";
    out += member;
    out += ' ';
    appendFixedFloatText(out, value);
    out += '\n';
}
} // namespace

IMaterialManager* materialManager()
{
    return interfaceCast<IMaterialManager>(singletons::materialManager);
}

// ---- MaterialCell ----

MaterialCell::~MaterialCell()
{
    // Gives back the reference that addEffectTemplate took for each entry.
    for (auto& [threshold, t] : effects)
        if (t) t->release();
}

// Picks the entry with the smallest threshold that is not below the value. With thresholds 0.3,
// 0.7 and 1.0, a value of 0.5 gives the 0.7 entry and exactly 0.3 gives the 0.3 entry. A lone
// entry is returned whatever the value is.
IObjectTemplate* MaterialCell::pickEffectTemplate(float value) const
{
    if (effects.empty()) return nullptr;
    if (effects.size() == 1) return effects.begin()->second;
    if (value > 1.0f) value = 1.0f;
    if (value < 0.0f) value = 0.0f;
    auto largest = std::prev(effects.end());
    // A value above the largest threshold falls back to that entry: with 0.2 and 0.6, a value of
    // 0.9 gives 0.6. This test also keeps lower_bound from returning end(), which must not be
    // dereferenced. NaN passes both clamps unchanged, because every comparison with it is false,
    // so it is tested by name.
    if (largest->first < value || std::isnan(value)) return largest->second;
    return effects.lower_bound(value)->second;
}

// Returns true when the template was entered. A null template, a NaN threshold or a threshold
// already present leaves the cell as it was, so the first template entered at a threshold stays.
bool MaterialCell::addEffectTemplate(float threshold, IObjectTemplate* t)
{
    if (!t) return false;
    // NaN compares false with every key, which would break the ordering the map relies on.
    if (std::isnan(threshold))
    {
        KV_LOG_ERROR << "MaterialManager: an effect threshold that is not a number is refused";
        return false;
    }
    if (!effects.emplace(threshold, t).second) return false;
    // The reference is taken only after the insertion succeeded, so the count matches the entries
    // the destructor releases.
    t->addRef();
    return true;
}

// ---- MaterialManager ----

void MaterialManager::create(u32 classId)
{
    // The old manager goes first, so its tables are not carried over and the pointer is null if
    // the registry makes nothing.
    destroy();
    singletons::materialManager = classRegistry().create<IMaterialManager>(classId);
}

void MaterialManager::destroy()
{
    if (singletons::materialManager) singletons::materialManager->release();
    singletons::materialManager = nullptr;
}

// Adds no reference to the pointer it returns.
IBase* MaterialManager::queryInterface(u32 iid)
{
    return iid == IBase::IID || iid == IMaterialManager::IID ? this : nullptr;
}

// Selecting a number that has no record creates one. If memory runs out, the previous selection
// stays active.
void MaterialManager::setActiveMaterial(u32 material)
{
    if (!materials.count(material))
    {
        auto record = std::unique_ptr<Material>(new (std::nothrow) Material);
        if (!record) return;
        try
        {
            materials.emplace(material, std::move(record));
        }
        catch (const std::bad_alloc&)
        {
            return;
        }
    }
    activeMaterial = material;
}

Material* MaterialManager::getMaterial(u32 material)
{
    auto it = materials.find(material);
    return it == materials.end() ? nullptr : it->second.get();
}

MaterialCell* MaterialManager::getActiveCell()
{
    return getOrCreateCell(activeAttGroup, activeDefGroup);
}

// Creates the row and the cell on first use. Returns null while either group is unselected or when
// memory runs out, so callers must test the result.
MaterialCell* MaterialManager::getOrCreateCell(u32 attGroup, u32 defGroup)
{
    if (attGroup == NoMaterialSelection || defGroup == NoMaterialSelection) return nullptr;
    try
    {
        std::unique_ptr<MaterialCell>& cell = matrix[attGroup][defGroup];
        if (!cell) cell.reset(new MaterialCell);
        return cell.get();
    }
    catch (const std::bad_alloc&)
    {
        KV_LOG_ERROR << "Unable to allocate memory!";
        return nullptr;
    }
}

// Unlike getActiveCell, this adds nothing to the matrix when the active pair has no cell.
MaterialCell* MaterialManager::findActiveCell()
{
    if (activeAttGroup == NoMaterialSelection || activeDefGroup == NoMaterialSelection) return nullptr;
    return findCell(activeAttGroup, activeDefGroup);
}

MaterialCell* MaterialManager::findCell(u32 attGroup, u32 defGroup)
{
    auto row = matrix.find(attGroup);
    if (row == matrix.end()) return nullptr;
    auto cell = row->second.find(defGroup);
    return cell == row->second.end() ? nullptr : cell->second.get();
}

// Material 0 serves as the fallback for unknown numbers, so the result is null only when neither
// the material nor material 0 has a record.
Material* MaterialManager::recordOrDefault(u32 material)
{
    if (Material* m = getMaterial(material)) return m;
    return getMaterial(0);
}

// Suppose attacker 5 has attack group 2 and defender 9 has no record: material 0 stands in for 9,
// and with its defence group at 1 the cell is (2, 1).
MaterialCell* MaterialManager::cellFor(u32 attackerMaterial, u32 defenderMaterial)
{
    Material* attacker = recordOrDefault(attackerMaterial);
    Material* defender = recordOrDefault(defenderMaterial);
    if (!attacker || !defender) return nullptr;
    // The record's groups are signed; a group still at -1 looks for key 0xFFFFFFFF.
    return findCell(u32(attacker->attGroup), u32(defender->defGroup));
}

// The default applies when a record or the cell is missing. A cell that exists wins even if nobody
// set its modifier.
float MaterialManager::getDamageMod(u32 attackerMaterial, u32 defenderMaterial)
{
    MaterialCell* cell = cellFor(attackerMaterial, defenderMaterial);
    return cell ? cell->damageMod : defaultDamageMod;
}

IObjectTemplate* MaterialManager::getEffectTemplate(u32 attackerMaterial, u32 defenderMaterial, float value)
{
    MaterialCell* cell = cellFor(attackerMaterial, defenderMaterial);
    return cell ? cell->pickEffectTemplate(value) : nullptr;
}

// Without a record and without material 0 the damage is 0, while friction, elasticity and
// resistance fall back to 1.
float MaterialManager::getDamage(u32 material)
{
    Material* m = recordOrDefault(material);
    return m ? m->damage : 0.0f;
}

float MaterialManager::getFriction(u32 material)
{
    Material* m = recordOrDefault(material);
    return m ? m->friction : 1.0f;
}

float MaterialManager::getElasticity(u32 material)
{
    Material* m = recordOrDefault(material);
    return m ? m->elasticity : 1.0f;
}

float MaterialManager::getResistance(u32 material)
{
    Material* m = recordOrDefault(material);
    return m ? m->resistance : 1.0f;
}

void MaterialManager::setCellWithEffect(u32 defGroup, float damageMod, const std::string& effectTemplateName)
{
    if (activeAttGroup == NoMaterialSelection) return;
    MaterialCell* cell = getOrCreateCell(activeAttGroup, defGroup);
    if (!cell) return;
    cell->damageMod = damageMod;
    // The effect goes in at threshold 1.0. An unknown template name gives null, which
    // addEffectTemplate refuses, so the cell then gets just its new damage modifier.
    cell->addEffectTemplate(1.0f, findEffectTemplate(effectTemplateName));
}

void MaterialManager::setCell(u32 defGroup, float damageMod)
{
    if (activeAttGroup == NoMaterialSelection) return;
    if (MaterialCell* cell = getOrCreateCell(activeAttGroup, defGroup)) cell->damageMod = damageMod;
}

std::string MaterialManager::materialListText()
{
    // Numbers that are unsigned in the tables are written unsigned, and a cell's effect
    // lines follow its defence group, so that the text reads back to the same table.
    std::string out;
    for (const auto& [number, m] : materials)
    {
        // The selection has to come first, because the member lines after it act on the active
        // material.
        appendFormat(out, "MaterialManager.material %u\n", number);
        appendFormat(out, "MaterialManager.materialDefGroup %d\n", m->defGroup);
        appendFormat(out, "MaterialManager.materialAttGroup %d\n", m->attGroup);
        appendMaterialLine(out, "materialDamage", m->damage);
        appendMaterialLine(out, "materialFriction", m->friction);
        appendMaterialLine(out, "materialElasticity", m->elasticity);
        appendMaterialLine(out, "materialResistance", m->resistance);
    }
    for (const auto& [attGroup, row] : matrix)
    {
        // setCell takes its attack group from the active selection, so this line precedes the
        // row's cells.
        appendFormat(out, "MaterialManager.attGroup %u\n", attGroup);
        for (const auto& [defGroup, cell] : row)
        {
            appendFormat(out, "MaterialManager.setCell %u ", defGroup);
            appendFixedFloatText(out, cell->damageMod);
            out += '\n';
            // setEffectTemplate acts on the active pair: name the defence group too.
            if (!cell->effects.empty()) appendFormat(out, "MaterialManager.defGroup %u\n", defGroup);
            for (const auto& [threshold, t] : cell->effects)
            {
                out += "MaterialManager.setEffectTemplate ";
                out += t->getName();
                out += ' ';
                appendFixedFloatText(out, threshold);
                out += '\n';
            }
        }
    }
    return out;
}

void MaterialManager::dumpMaterialList()
{
    io::FileHandle file;
    // Opening with CreateAlways replaces an earlier dump, and a failed open returns before the
    // text is built.
    if (!file.open(io::perUserPath(DumpFileName), io::CreateAlways, io::Write, 0))
    {
        KV_LOG_ERROR << "MaterialManager: cannot open " << DumpFileName << " for writing";
        return;
    }
    const std::string text = materialListText();
    if (!file.writeString(text))
        KV_LOG_ERROR << "MaterialManager: " << DumpFileName << " was not written whole";
}
} // namespace vesk::tyr3::world
