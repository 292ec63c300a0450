/*
 * Resolves a target anew whenever it is asked, through the handle table or the report pointer, and
 * caches nothing, so equality compares what both targets refer to at that moment.
 */
#include "ai/behaviours/BehaviourTarget.h"

#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/BotMemoryRecords.h"

namespace vesk::tyr3::ai
{
bool BehaviourTarget::equals(const BehaviourTarget& other) const
{
    // Two one-way tests are enough, because a target kind answers true to exactly one of isObject
    // and isPosition.
    if (isObject() && !other.isObject()) return false;
    if (isPosition() && !other.isPosition()) return false;
    const void* mine = getReferent();
    return mine && mine == other.getReferent();
}

bool ObjectTarget::getPosition(Vec3& out) const
{
    const AiUnitEntry* object = lookupAiHandle(handle);
    if (!object) return false;
    out = object->getPosition();
    return true;
}

const void* ObjectTarget::getReferent() const
{
    return lookupAiHandle(handle);
}

bool PositionTarget::getPosition(Vec3& out) const
{
    if (!record) return false;
    out = record->position;
    return true;
}
} // namespace vesk::tyr3::ai
