/*
 * Supplies the direction a bot should look along, either towards a tracked object or fixed at
 * construction. The base class owns the stop condition and the tolerance, while each subclass
 * answers getLookDirection.
 */
#include "AIBotActionPlan/BAPALook.h"

#include "AIBotActionPlan/BAPCondition.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/IBot.h"

namespace vesk::tyr3::ai
{
BAPALook::BAPALook(f32 tolerance, BAPCondition* stopCondition, u64 controlMask, i32 id)
    : BAPStatement(id, controlMask), stopCondition(stopCondition), tolerance(tolerance)
{
    if (stopCondition) stopCondition->setParent(this);
}

BAPALook::~BAPALook()
{
    delete stopCondition;
}

bool BAPALook::execute(IBot*, bool* ok, bool* finished)
{
    tracePlanPoint("AIBotActionPlan\\BAPALook", 56);
    return failWithoutEntry(ok, finished);
}

BAPALookAtObject::BAPALookAtObject(IBot* bot, AiHandle target, f32 tolerance, BAPCondition* stopCondition,
                                   u64 controlMask, i32 id)
    : BAPALook(tolerance, stopCondition, controlMask, id), bot(bot), target(target)
{
}

void BAPALookAtObject::getLookDirection(Vec3* out, bool* valid)
{
    tracePlanPoint("AIBotActionPlan\\BAPALookAtObject", 79);
    // The handle is resolved again on each call, so the direction follows a moving target and
    // turns invalid once the target is gone.
    const AiUnitEntry* object = lookupAiHandle(target);
    *valid = object != nullptr;
    if (!object)
    {
        *out = Vec3(1.0f, 0.0f, 0.0f);
        return;
    }
    // Only the target decides valid: without a bot or a resolvable vehicle, a default Vec3
    // replaces the own position. Target (10, 0, 5) seen from (4, 0, 5) gives (6, 0, 0).
    const AiUnitEntry* own = bot ? lookupAiHandle(bot->getVehicleHandle()) : nullptr;
    *out = object->getPosition() - (own ? own->getPosition() : Vec3());
}

BAPALookAtPosition::BAPALookAtPosition(const Vec3& direction, f32 tolerance, BAPCondition* stopCondition,
                                       u64 controlMask, i32 id)
    : BAPALook(tolerance, stopCondition, controlMask, id), direction(direction)
{
}

// The stored vector is a direction, not a point, so it does not change as the bot moves.
void BAPALookAtPosition::getLookDirection(Vec3* out, bool* valid)
{
    *valid = true;
    *out = direction;
}
} // namespace vesk::tyr3::ai
