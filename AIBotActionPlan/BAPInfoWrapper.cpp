/*
 * Attaches information, such as a target or a position, to a statement and runs that statement in
 * its place. The base class holds the wrapped statement, forwards execution and control mask to
 * it, and deletes it. Each derived constructor stores its data and then calls adoptWrapped,
 * because the base constructor keeps the pointer without setting the parent.
 */
#include "AIBotActionPlan/BAPInfoWrapper.h"

#include "AIBotActionPlan/PlanTraceRing.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/IBot.h"

namespace vesk::tyr3::ai
{
BAPInfoWrapper::BAPInfoWrapper(BAPStatement* wrapped, i32 id) : BAPStatement(id), wrapped(wrapped) {}

BAPInfoWrapper::~BAPInfoWrapper()
{
    deleteStatement(wrapped);
}

void BAPInfoWrapper::adoptWrapped()
{
    if (wrapped) wrapped->setParent(this);
}

bool BAPInfoWrapper::execute(IBot* bot, bool* ok, bool* finished)
{
    tracePlanPoint("AIBotActionPlan\\BAPInfoWrapper", 49);
    if (bot) bot->onIdle();
    // Returns the interpreter's own result, and ok and finished pass through untouched by the
    // wrapper.
    return executeThroughInterpreter(wrapped, bot, ok, finished);
}

u64 BAPInfoWrapper::getControlMask() const
{
    // Lets an enclosing Parallel see which inputs the wrapped statement drives; a mask of 0
    // collides with nothing.
    return wrapped ? wrapped->getControlMask() : 0;
}

BAPInfoWrapperTarget::BAPInfoWrapperTarget(AiHandle targetHandle, bool flag, i32 value1, i32 value2,
                                           BAPStatement* wrapped, i32 id)
    : BAPInfoWrapper(wrapped, id), targetHandle(targetHandle), value1(value1), value2(value2), flag(flag)
{
    adoptWrapped();
}

BAPInfoWrapperPosition::BAPInfoWrapperPosition(const Vec3& position, BAPStatement* wrapped, i32 id)
    : BAPInfoWrapper(wrapped, id), position(position)
{
    adoptWrapped();
}

BAPInfoWrapperIdle::BAPInfoWrapperIdle(const Vec3& position, BAPStatement* wrapped, i32 id)
    : BAPInfoWrapper(wrapped, id), position(position)
{
    adoptWrapped();
}

BAPInfoWrapperRoam::BAPInfoWrapperRoam(u32 value, BAPStatement* wrapped, i32 id)
    : BAPInfoWrapper(wrapped, id), value(value)
{
    adoptWrapped();
}

BAPInfoWrapperScout::BAPInfoWrapperScout(const Vec3& direction, BAPStatement* wrapped, i32 id)
    : BAPInfoWrapper(wrapped, id), direction(direction)
{
    adoptWrapped();
}

BAPInfoWrapperCover::BAPInfoWrapperCover(const Vec3& position, BAPStatement* wrapped, i32 id)
    : BAPInfoWrapper(wrapped, id), position(position), fromObject(false)
{
    adoptWrapped();
}

BAPInfoWrapperCover::BAPInfoWrapperCover(AiHandle coverHandle, BAPStatement* wrapped, i32 id)
    : BAPInfoWrapper(wrapped, id), coverHandle(coverHandle), fromObject(true)
{
    // Takes the object's position once, at construction. If the handle finds no entry, position is
    // not assigned here and the wrapped statement is adopted all the same.
    if (const AiUnitEntry* object = lookupAiHandle(coverHandle)) position = object->getPosition();
    adoptWrapped();
}

BAPInfoWrapperVehicle::BAPInfoWrapperVehicle(AiHandle vehicleHandle, BAPStatement* wrapped, i32 id)
    : BAPInfoWrapper(wrapped, id), vehicleHandle(vehicleHandle)
{
    adoptWrapped();
}
} // namespace vesk::tyr3::ai
