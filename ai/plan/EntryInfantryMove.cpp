/*
 * Carries out soldier moves by writing look, throttle and pose requests for the bot on each
 * update. The entries first pass through startMove, which settles the finish condition and finds
 * the soldier. The two waypoint entries then share walkToWaypoint, whose turning side and drive
 * state are remembered in the move action between updates. The direction entry does its own
 * steering: it blends the current target with the following waypoint and converts the angle to
 * inputs directly.
 */
#include "ai/plan/EntryInfantryMove.h"

#include "ai/AiControlInfoInstance.h"
#include "ai/AiUnit.h"
#include "ai/AiWorld.h"
#include "ai/ControlInfoPlugIn.h"
#include "ai/plan/PlanObjects.h"

#include "AIBotActionPlan/BAPATrigger.h"
#include "AIBotActionPlan/BAPCondition.h"
#include "AIInterfaces/AiMovementParts.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/IBot.h"
#include "AIInterfaces/ISearchMapManager.h"
#include "AIInterfaces/InterpreterEntryFactories.h"
#include "AIPlanInterpreter/InfanteryControl.h"
#include "AIPlanInterpreter/PlanInputs.h"
#include "input/PlayerInputSnapshot.h"

#include <algorithm>
#include <cmath>

namespace vesk::tyr3::ai
{
namespace
{
constexpr f32 SoldierQuarterTurn = 1.57079633f;
// The direction entry turns in proportion to the error up to this angle and at a fixed strong rate
// beyond it.
constexpr f32 TenDegrees = 10.0f * 3.14159265f / 180.0f;
// The soldier's walking speed that gives full throttle.
constexpr f32 FullThrottleSpeed = 6.829f;

// These links are built during static initialisation, each pairing an entry name with a factory
// for a new entry object.
const InterpreterEntryLink moveToLink("InfanteryMoveTo",
                                      [] { return (BAPInterpreterEntry*)new EntryInfanteryMoveTo; });
const InterpreterEntryLink moveToObjectLink("InfanteryMoveToObject", []
                                            { return (BAPInterpreterEntry*)new EntryInfanteryMoveToObject; });
const InterpreterEntryLink
    moveToDirectionLink("InfanteryMoveToDirection",
                        [] { return (BAPInterpreterEntry*)new EntryInfanteryMoveToDirection; });

// How the soldier's view is turned and its throttle scaled: its ControlInfo, or for a soldier
// without one the mouse-look inputs over its own transform and full throttle from speed 1.
struct SoldierControl
{
    MouseLookSettings look;
    f32 throttleSensitivity = 1.0f;
};

// With a control part the look settings come from it, and a control part without a plug-in still
// keeps the default sensitivity of 1. Without a control part the soldier's own transform serves as
// both the controlled and the rest pose, so the view has no offset from the body.
SoldierControl soldierControlOf(AiUnitEntry& soldier)
{
    SoldierControl c;
    if (AiControlInfoInstance* control = controlPartOf(&soldier))
    {
        c.look = mouseLookSettingsOf(*control);
        if (const ControlInfoPlugIn* p = control->getPlugIn()) c.throttleSensitivity = p->throttleSensitivity;
        return c;
    }
    c.look.lookVerticalControl = i32(io::c_PIMouseLookY);
    c.look.lookHorizontalControl = i32(io::c_PIMouseLookX);
    // A positive horizontal look turns the soldier right, as the direction entry writes it.
    c.look.rollSensitivity = -1.0f;
    c.look.controlTransform = c.look.restTransform = soldier.getTransform();
    return c;
}

f32 areaValueOf(IBot* bot)
{
    IAiWorld* world = aiWorld();
    return world ? world->getBotAreaValue(2, bot) : 0.0f;
}

// A soldier who turns in place toward a waypoint behind him keeps turning the way he began.
// Nearly straight back, the waypoint may lie on either side from one update to the next (at the
// edge of a blocked cell his route hands out another one whenever he wavers across it), and look
// inputs of changing sign undo each other: he would never come round.
void keepTurningOneWay(BAPAMoveToBase& move, io::PlayerInputSnapshot& inputs, i32 lookInput, bool turning,
                       const Vec3& facing, const Vec2& way)
{
    // The remembered side is dropped as soon as the turn ends or the waypoint is no longer behind
    // the facing direction. The input id is tested here too, because it indexes the value array
    // below.
    if (!turning || facing.x * way.x + facing.z * way.y >= 0.0f || !isPlanInputId(lookInput))
    {
        move.turnSide = 0.0f;
        return;
    }
    const f32 look = inputs.values[lookInput];
    // A turnSide of 0 means no side is chosen yet, so the first look input decides. If the turn
    // began with +5 and a later update produces -5, the input is written back as +5: the strength
    // is kept and only the sign changes.
    if (move.turnSide == 0.0f)
        move.turnSide = planSign(look);
    else if (planSign(look) == -move.turnSide)
        writePlanInput(inputs, lookInput, -look);
}

// The walking part both move entries share, after the target test of the object move.
void walkToWaypoint(BAPAMoveToBase& move, IBot* bot, AiUnitEntry& soldier, AiMovementPart& mobile,
                    bool finishOnArrival, bool* ok, bool* finished)
{
    WaypointStep way;
    // The step has been given ok and finished to report through, so a failed step returns without
    // touching the inputs.
    if (!stepTowardWaypoint(move, bot, soldier.getPosition(), way, ok, finished)) return;
    const Vec2 d = way.offset;
    const f32 dist = way.distance;
    io::PlayerInputSnapshot& inputs = bot->getInputs();
    // On arrival the controls are released even at an intermediate waypoint. The remembered side
    // is cleared as well, so the next leg can choose its own.
    if (way.arrived)
    {
        *ok = infanteryResetControls(inputs, true, false, false);
        *finished = finishOnArrival && bot->isOnLastLeg();
        move.turnSide = 0.0f;
        return;
    }
    const SoldierControl control = soldierControlOf(soldier);
    bool turning = false;
    *ok = infanteryMoveControl(Vec3(d.x / dist, 0.0f, d.y / dist), inputs, soldier.getTransform(),
                               control.look.controlTransform, control.look, control.throttleSensitivity,
                               &turning, mobile.getMaxSpeed());
    // This has to follow infanteryMoveControl, since it corrects the look input which that call
    // has just produced.
    keepTurningOneWay(move, inputs, control.look.lookHorizontalControl, turning,
                      control.look.controlTransform[2].xyz(), d);
    bot->requestPose(u32(chooseMovePose(move.poseParam, bot, areaValueOf(bot), soldier.getPosition())));
    move.driveState = turning ? 1 : 0;
}

// The start every soldier move entry shares: a finish condition that holds ends the move (ok);
// otherwise the soldier, awake. Null (failed) when the bot controls none.
AiUnitEntry* startMove(BAPAMoveToBase& move, IBot* bot, bool* ok, bool* finished)
{
    // A null result covers both a finished and a failed move. ok and finished are already filled
    // in either case, so the callers simply return true.
    if (conditionHolds(move.getFinishCondition(), bot))
    {
        *ok = true;
        *finished = true;
        return nullptr;
    }
    *finished = false;
    AiUnitEntry* soldier = controlledObject(bot);
    if (!soldier)
    {
        failMove(ok, finished);
        return nullptr;
    }
    // Waking happens after the finish test, so a move that is already over does not disturb the
    // soldier's physics.
    wakeObjectPhysics(*soldier);
    return soldier;
}
} // namespace

bool EntryInfanteryMoveTo::execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished)
{
    tracePlanPoint("AIPlanInterpreter\\EntryInfanteryMoveTo", 80);
    auto* move = statementAs<BAPAMoveToBase>(statement, ok, finished);
    if (!move) return false;
    AiUnitEntry* soldier = startMove(*move, bot, ok, finished);
    if (!soldier) return true;
    AiMovementPart* mobile = soldier->getMovementPart();
    if (!mobile) return failMove(ok, finished);
    walkToWaypoint(*move, bot, *soldier, *mobile, true, ok, finished);
    return true;
}

bool EntryInfanteryMoveToObject::execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished)
{
    tracePlanPoint("AIPlanInterpreter\\EntryInfanteryMoveToObject", 74);
    auto* move = statementAs<BAPAMoveToObject>(statement, ok, finished);
    if (!move) return false;
    AiUnitEntry* soldier = startMove(*move, bot, ok, finished);
    if (!soldier) return true;
    AiMovementPart* mobile = soldier->getMovementPart();
    if (!mobile) return failMove(ok, finished);
    // A vanished target fails the soldier's move, whereas the boat's object move treats the same
    // case as success.
    if (!lookupAiHandle(move->getTargetObjectHandle())) return failMove(ok, finished);
    walkToWaypoint(*move, bot, *soldier, *mobile, false, ok, finished);
    return true;
}

bool EntryInfanteryMoveToDirection::execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished)
{
    tracePlanPoint("AIPlanInterpreter\\EntryInfanteryMoveToDirection", 70);
    auto* move = statementAs<BAPAMoveToDirection2d>(statement, ok, finished);
    if (!move) return false;
    AiUnitEntry* soldier = startMove(*move, bot, ok, finished);
    if (!soldier) return true;
    const Vec2 pos = horizontalOf(soldier->getPosition());
    const Vec3 forward3 = soldier->getTransform()[2].xyz();
    const Vec2 fwd = horizontalOf(forward3);
    const Vec2 side = normalizeHorizontal(Vec2(fwd.y, -fwd.x));

    f32 angle = 0.0f;
    f32 speed = 0.0f;
    if (conditionHolds(move->getHoldCondition(), bot))
    {
        // The angle is the arcsine of the sideways part: q = 0.5 gives 1.571 - 1.047 = 0.524, or
        // 30 degrees toward side. With the direction behind, it becomes a full quarter turn toward
        // the nearer side. The clamp keeps rounding from pushing q outside the domain of acos.
        // Speed stays 0, so the soldier turns on the spot.
        const Vec2 D = horizontalOf(move->getDirection());
        const f32 q = std::clamp(D.dot(side), -1.0f, 1.0f);
        angle = D.dot(fwd) > 0.0f ? SoldierQuarterTurn - std::acos(q) : planSign(q) * SoldierQuarterTurn;
    }
    else
    {
        AiMovementPart* mobile = soldier->getMovementPart();
        if (!mobile) return failMove(ok, finished);
        const Vec2 d1 = move->getGoal() - pos;
        Vec2 d2 = *move->getWaypoint(ok) - pos;
        // Moving backward makes this negative, and the distances scaled by it below then neither
        // switch the target nor blend in the next waypoint.
        const f32 signedSpeed = mobile->getSpeed() * planSign(mobile->getVelocity().dot(forward3));
        // The free level around the soldier against the map's finest: how far ahead it looks.
        ISearchMapQueries* maps = searchMapQueries();
        const u32 map = u32(mobile->getSearchMap());
        // Without maps the level is -1 against a minimum of 0, which matches neither special case
        // below and selects the distances based on speed.
        const i32 level = maps ? maps->getLargestFreeLevelWorld(map, soldier->getPosition()) : -1;
        const i32 minLevel = maps ? i32(maps->getMinLevel(map)) : 0;
        const f32 len1 = std::sqrt(d1.lengthSquared());
        // In tight space the switch happens at a fixed distance from the goal; in open space it
        // grows with speed, so at 4 it happens within 10.
        const bool toWaypoint = level == minLevel       ? len1 < 4.0f
                                : level == minLevel + 1 ? len1 < 5.0f
                                                        : len1 < 2.5f * signedSpeed;
        Vec2 primary = d1;
        f32 dist = len1;
        if (toWaypoint)
        {
            // The old waypoint offset is kept as the primary aim before the route advances; d2 is
            // then read again and serves as the direction after it.
            primary = d2;
            dist = std::sqrt(d2.lengthSquared());
            bool out = false;
            move->advanceRoute(bot, &out);
            d2 = *move->getWaypoint(ok) - pos;
        }
        if (!*ok)
        {
            *finished = true;
            return true;
        }
        const f32 len2 = std::sqrt(d2.lengthSquared());
        // Standing exactly on the waypoint leaves no direction, and the zero vector avoids a
        // division by zero.
        const Vec2 u = len2 > 0.0f ? d2 * (1.0f / len2) : Vec2(0.0f, 0.0f);
        // The nearer the primary target, the more the aim leans toward the following waypoint,
        // which rounds the corner. At speed 4 and distance 6 the weight is 18 - 6 = 12 in open
        // space, 10 - 6 = 4 one level above the minimum, and 0 at the minimum.
        const f32 k = level == minLevel       ? 0.0f
                      : level == minLevel + 1 ? std::max(0.0f, 2.5f * signedSpeed - dist)
                                              : std::max(0.0f, 4.5f * signedSpeed - dist);
        const Vec2 aim = normalizeHorizontal(primary + u * k);
        angle = SoldierQuarterTurn - std::acos(std::clamp(aim.dot(side), -1.0f, 1.0f));
        // The arcsine cannot tell ahead from behind, so an aim to the rear is turned into a full
        // quarter turn on the same side.
        if (aim.dot(fwd) < 0.0f) angle = planSign(angle) * SoldierQuarterTurn;
        speed = mobile->getMaxSpeed();
    }

    io::PlayerInputSnapshot& inputs = bot->getInputs();
    // An error of 5 degrees gives 0.5 and one of 10 gives 1, but 20 degrees jumps to 5.
    writePlanInput(inputs, i32(io::c_PIMouseLookX),
                   std::fabs(angle) <= TenDegrees ? angle / TenDegrees : planSign(angle) * 5.0f);
    // The factor is the reciprocal of FullThrottleSpeed, so the throttle reaches 1 without a step:
    // a speed of 3 gives about 0.44.
    writePlanInput(inputs, i32(io::c_PIThrottle),
                   std::fabs(speed) < FullThrottleSpeed ? speed * 0.14643432f : planSign(speed));
    // The pose goes straight into the inputs here, against the soldier's present pose, while
    // walkToWaypoint hands it to the bot with requestPose.
    const i32 pose = chooseMovePose(move->poseParam, bot, areaValueOf(bot), soldier->getPosition());
    *ok = infanteryPoseControl(inputs, soldier->getPose(), pose);
    return true;
}
} // namespace vesk::tyr3::ai
