#include "ai/AITemplatePlugIn.h"

#include "ai/WeaponTemplate.h"
#include "foundation/Log.h"
#include "world/IArmor.h"
#include "world/IObject.h"
#include "world/PhysicsInterfaces.h"

#include <algorithm>

namespace vesk::tyr3::ai
{
bool checkStrengthIndex(i32 index, i32 count, const char* object, const char* method)
{
    if (index >= 0 && index < count) return true;
    KV_LOG_ERROR << object << "." << method << ": strength index " << index << " is outside 0 to "
                 << count - 1 << "; refused";
    return false;
}

void UnitPlugIn::setBattleStrength(i32 type, i32 value)
{
    if (checkStrengthIndex(type, CSTNumberOfTypes, "AITemplatePlugIn", "setBattleStrength"))
        battleStrengths[type] = value;
}

void UnitPlugIn::learnStrengths(std::span<const UnitWeapon> weapons)
{
    if (strengthsLearned) return;
    weaponCount = 0;
    battleStrengths.fill(0);
    strengthsLearned = true;
    for (const UnitWeapon& weapon : weapons)
    {
        if (!weapon.weaponTemplate || weapon.rounds == 0) continue;
        if (weapon.rounds > 0) weaponCount += weapon.rounds;
        const i32 types = std::min<i32>(CSTNumberOfTypes, weapon.weaponTemplate->getStrengthCount());
        for (i32 t = 0; t < types; ++t)
            battleStrengths[size_t(t)] =
                std::max(battleStrengths[size_t(t)], weapon.weaponTemplate->getStrength(t));
    }
}

void UnitPlugIn::setStrategicStrength(i32 index, i32 value)
{
    if (checkStrengthIndex(index, StrategicStrengthCount, "AITemplatePlugIn", "setStrategicStrength"))
        strategicStrengths[index] = value;
}
} // namespace vesk::tyr3::ai

namespace vesk::tyr3::ai
{
void PhysicalPlugIn::learnPhysicalValues(world::IObject* object, const AiObjectBounds* bounds)
{
    if (physicalLearned || !object) return;
    auto* armour =
        static_cast<world::IArmor*>(object->getComponent(world::ComponentId::Armor, world::IArmor::IID));
    armourValue = armour ? armour->getHitPoints() : NoArmourValue;
    if (auto* node = static_cast<world::IPhysicsNode*>(
            object->getComponent(world::ComponentId::PhysicsNode, world::IPhysicsNode::IID)))
        mass = node->getMass();
    if (bounds)
    {
        const Vec3 size = bounds->boxMax - bounds->boxMin;
        volume = size.x * size.y * size.z;
        boundingRadius = bounds->boundingRadius;
    }
    physicalLearned = true;
}
} // namespace vesk::tyr3::ai
