/*
 * Keeps the state of three flight moves: to a fixed point, after an object, and onto a line laid
 * out from the aircraft's own heading. None of them flies the aircraft; execute only gives the
 * answer of a statement that lacks its entry. The point move records the aircraft's state once at
 * construction, the object move refreshes its point on request, and the line is fixed at the first
 * initLine that finds an aircraft.
 */
#include "ai/plan/BAPMoveActions3d.h"

#include "ai/AiMobileInstance.h"
#include "ai/plan/PlanObjects.h"

#include "AIBotActionPlan/BAPCondition.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIPlanInterpreter/MouseControl.h"

namespace vesk::tyr3::ai
{
namespace
{
// The flag-word bit of an object whose moving position is extrapolated to the present.
constexpr u32 CurrentPositionViewFlag = 4;

// Sets only the parent link; ownership shows in the destructors, which delete the condition.
void adoptFlightCondition(BAPCondition* condition, BAPStatement* owner)
{
    if (condition) condition->setParent(owner);
}
} // namespace

// ---- to a point

BAPAMoveTo3d::BAPAMoveTo3d(IBot* bot, const Vec3& target, const Vec3&, f32 valueA, f32 valueB,
                           BAPCondition* finishCondition, u64 controlMask, f32 desiredClearance, i32 id)
    : BAPStatement(id, controlMask), valueA(valueA), valueB(valueB), finishCondition(finishCondition),
      target(target), desiredClearance(desiredClearance)
{
    adoptFlightCondition(finishCondition, this);
    AiUnitEntry* aircraft = controlledObject(bot);
    // Without an aircraft the recorded clearance and axes keep their initial values.
    if (!aircraft) return;
    if (auto* motion = mobileOf(aircraft))
        startClearance = aircraft->getClearanceAlong(motion->getVelocity());
    // One copy of the transform, so the three axes belong to the same moment.
    const Mat4 m = aircraft->getTransform();
    lastForward = m[2].xyz();
    lastRight = m[0].xyz();
    lastUp = m[1].xyz();
}

BAPAMoveTo3d::~BAPAMoveTo3d()
{
    delete finishCondition;
}

bool BAPAMoveTo3d::execute(IBot*, bool* ok, bool* finished)
{
    tracePlanPoint("AIBotActionPlan\\BAPAMoveTo3d", 88);
    return failWithoutEntry(ok, finished);
}

// ---- after an object

BAPAMoveTo3dObject::BAPAMoveTo3dObject(AiHandle targetHandle, f32 followDistance, f32 value, f32 defaultSpeed,
                                       f32 desiredClearance, BAPCondition* finishCondition, u64 controlMask,
                                       i32 id)
    : BAPStatement(id, controlMask), targetHandle(targetHandle), followDistance(followDistance), value(value),
      defaultSpeed(defaultSpeed), finishCondition(finishCondition), desiredClearance(desiredClearance)
{
    adoptFlightCondition(finishCondition, this);
    // Decided once, at construction; later flag changes have no effect. View flags of 6 contain
    // bit 4 and select extrapolation, flags of 3 do not.
    if (AiUnitEntry* object = lookupAiHandle(targetHandle))
        useCurrentPosition = (object->getViewFlags() & CurrentPositionViewFlag) != 0;
}

BAPAMoveTo3dObject::~BAPAMoveTo3dObject()
{
    delete finishCondition;
}

bool BAPAMoveTo3dObject::execute(IBot*, bool* ok, bool* finished)
{
    tracePlanPoint("AIBotActionPlan\\BAPAMoveTo3dObject", 83);
    return failWithoutEntry(ok, finished);
}

const Vec3* BAPAMoveTo3dObject::getTargetPoint()
{
    tracePlanPoint("AIBotActionPlan\\BAPAMoveTo3dObject", 92);
    AiUnitEntry* object = lookupAiHandle(targetHandle);
    // A vanished object leaves the last point in place, so the move goes on toward where it was
    // last read.
    if (!object) return &targetPoint;
    // An object with the flag but no mobile part falls back to its plain position.
    auto* motion = useCurrentPosition ? mobileOf(object) : nullptr;
    if (motion)
        motion->predictPositionNow(targetPoint);
    else
        targetPoint = object->getPosition();
    return &targetPoint;
}

// ---- onto a line

BAPAMoveTo3dDirection::BAPAMoveTo3dDirection(f32 leadDistance, f32 valueA, f32 valueB,
                                             BAPCondition* finishCondition, u64 controlMask, f32 desiredHeight,
                                             i32 id)
    : BAPStatement(id, controlMask), valueA(valueA), valueB(valueB), desiredHeight(desiredHeight),
      finishCondition(finishCondition), leadDistance(leadDistance)
{
    adoptFlightCondition(finishCondition, this);
}

BAPAMoveTo3dDirection::~BAPAMoveTo3dDirection()
{
    delete finishCondition;
}

void BAPAMoveTo3dDirection::initLine(IBot* bot)
{
    if (!initPending) return;
    AiUnitEntry* aircraft = controlledObject(bot);
    if (!aircraft) return;
    // Cleared only after an aircraft was found, so an early call without one can be repeated.
    // Afterwards the line stays fixed however the aircraft turns.
    initPending = false;
    const Mat4 m = aircraft->getTransform();
    const Vec3 forward = m[2].xyz();
    // Example: at (100, 50, 200) with forward (0, 0, 1), lead 30 and desired height 80, the point
    // is (100, 80, 230). Pitch shortens the lead: forward (0, 0.6, 0.8) moves it only 24 ahead.
    targetPoint = m[3].xyz() + forward * leadDistance;
    targetPoint.y = desiredHeight;
    // The height is dropped before normalizing, so a climbing or diving aircraft still gets a
    // level line.
    direction = Vec3(forward.x, 0.0f, forward.z);
    normalizeLookDirection(direction);
}

bool BAPAMoveTo3dDirection::execute(IBot* bot, bool* ok, bool* finished)
{
    tracePlanPoint("AIBotActionPlan\\BAPAMoveTo3dDirection", 100);
    // Runs before the failure is reported, so even this pass fixes the line.
    initLine(bot);
    return failWithoutEntry(ok, finished);
}
} // namespace vesk::tyr3::ai
