/*
 * Makes one flight direction and one throttle per update and hands both to planeAimAt. The
 * direction comes from the action's updateAim; failing that, from getTargetVector through
 * planeTowardTarget, whose last resort is planeLevelForward. Once the aircraft and its parts are
 * found, only a refusal by getTargetVector or planeAimAt fails the action. The entry holds no
 * state between updates.
 */
#include "ai/plan/EntryPlaneAimAt.h"

#include "ai/AiMobileInstance.h"
#include "ai/AiWeapon.h"
#include "ai/WeaponTemplate.h"
#include "ai/plan/BAPAimActions.h"
#include "ai/plan/PlaneFlight.h"
#include "ai/plan/PlanObjects.h"

#include "AIBotActionPlan/BAPAAimAt.h"
#include "AIBotActionPlan/BAPATrigger.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/IAiDebugDraw.h"
#include "AIInterfaces/IBot.h"
#include "AIInterfaces/InterpreterEntryFactories.h"
#include "AIPlanInterpreter/MouseControl.h"

#include <cmath>

namespace vesk::tyr3::ai
{
namespace
{
constexpr f32 PlaneGroundPrecision = 0.75f;
constexpr f32 PlaneAirPrecision = 0.5f;
constexpr f32 PlaneGroundThrottle = 0.5f;
// A level solution shorter than this is no direction.
constexpr f32 PlaneShortestLevel = 0.001f;

const InterpreterEntryLink planeAimLink("PlaneAimAt", [] { return (BAPInterpreterEntry*)new EntryPlaneAimAt; });

// The aircraft's own heading, level.
Vec3 planeLevelForward(const AiUnitEntry& aircraft)
{
    Vec3 forward;
    aircraft.getDirection(forward);
    forward.y = 0.0f;
    normalizeLookDirection(forward);
    return forward;
}

// Scales d to unit length; at most a length of 1 (the target is here) the level heading.
Vec3 planeTowardTarget(Vec3 d, const AiUnitEntry& aircraft)
{
    // An offset of (3, 0, 4) has length 5 and gives (0.6, 0, 0.8). The bound of 1 also keeps the
    // division away from zero.
    const f32 length = d.length();
    return length <= 1.0f ? planeLevelForward(aircraft) : d * (1.0f / length);
}
} // namespace

bool EntryPlaneAimAt::execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished)
{
    tracePlanPoint("AIPlanInterpreter\\EntryPlaneAimAt", 48);
    auto* aim = statementAs<BAPAAimAt3d>(statement, ok, finished);
    if (!aim) return false;
    *ok = true;
    *finished = conditionHolds(aim->getStopCondition(), bot);
    AiUnitEntry* aircraft = controlledObject(bot);
    AiWeapon* weapon = currentWeapon(armamentOf(aircraft));
    auto* motion = mobileOf(aircraft);
    // This one null test comes after armamentOf, currentWeapon and mobileOf have been handed their
    // arguments, so those helpers must accept null.
    if (!aircraft || !weapon || !motion) return failMove(ok, finished);

    const Mat4 X = weapon->getAimTransform();
    const f32 speed = motion->getSpeed();
    const WeaponTemplate* wt = weapon->getWeaponTemplate();
    const f32 drag = wt ? wt->drag : 0.0f;
    const bool indirect = wt && wt->indirect;
    auto* aimAtObject = dynamic_cast<BAPAAimAt3dObject*>(aim);
    AiUnitEntry* target = aim->hasTargetObject() && aimAtObject ? lookupAiHandle(aimAtObject->getTarget()) : nullptr;

    f32 throttle = 1.0f;
    Vec3 direction;
    if (target && !(target->getViewFlags() & AiUnitEntry::AircraftFlag))
    {
        throttle = PlaneGroundThrottle;
        // The aircraft's motion enters here as a scalar on the exit velocity, beside a zero
        // velocity vector. The air branch passes the vector and leaves the exit velocity alone, so
        // the motion counts once in each.
        bool found = aim->updateAim(X, weapon->getLaunchOffset(), Vec3(), &direction, PlaneGroundPrecision, drag,
                                    weapon->getExitVelocity() + speed, weapon->getGravityModifier(), false);
        if (found && indirect)
        {
            direction.y = 0.0f;
            const f32 h = direction.length();
            // Flattening a nearly vertical solution leaves too little to normalise: (0.0005, 1, 0)
            // shrinks to length 0.0005 and goes to the fallback below.
            if (h < PlaneShortestLevel)
                found = false;
            else
                direction = direction * (1.0f / h);
        }
        if (!found)
        {
            if (!aim->getTargetVector(aircraft->getPosition(), &direction)) return failMove(ok, finished);
            // Height is dropped before the length test, so a target 500 below but only 0.8 away
            // horizontally counts as reached and the heading is kept.
            direction.y = 0.0f;
            direction = planeTowardTarget(direction, *aircraft);
        }
    }
    else
    {
        const bool found = aim->updateAim(X, weapon->getLaunchOffset(), motion->getVelocity(), &direction,
                                          PlaneAirPrecision, drag, weapon->getExitVelocity(),
                                          weapon->getGravityModifier(), indirect);
        if (!found)
        {
            if (!aim->getTargetVector(aircraft->getPosition(), &direction)) return failMove(ok, finished);
            direction = planeTowardTarget(direction, *aircraft);
        }
    }

    const f32 clearance = aimAtObject ? aimAtObject->getDesiredClearance() : 0.0f;
    *ok = planeAimAt(bot, aircraft, &direction, throttle, clearance, bot->getInputs());
    // Only a refusal writes finished here; otherwise the stop condition's answer stands.
    if (!*ok) *finished = true;
    if (AiDebugDrawInterface* draw = getAiDebugDraw())
        draw->addLine(X[3].xyz(), X[3].xyz() + direction * 10.0f, 0xff00ff00u, 0.05f);
    return true;
}
} // namespace vesk::tyr3::ai
