/*
 * Three entries steer the bot's aircraft: two hand a point and a throttle to planeMoveTo, the
 * third works out yaw, pitch and roll itself. Each evaluates the finish condition first, so a
 * failure found later replaces its answer. What must outlive an update sits in the action, not in
 * the entry: the last axes, the last own speed and the approach mode. The direction entry compares
 * the present axes with the stored forward axis to learn how the aircraft is turning, then stores
 * the present ones for the next update.
 */
#include "ai/plan/EntryPlaneMove.h"

#include "ai/AiMobileInstance.h"
#include "ai/plan/BAPMoveActions3d.h"
#include "ai/plan/PlaneFlight.h"
#include "ai/plan/PlanObjects.h"

#include "AIBotActionPlan/BAPATrigger.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/IBot.h"
#include "AIInterfaces/InterpreterEntryFactories.h"
#include "AIPlanInterpreter/ControlFunctions.h"
#include "AIPlanInterpreter/InfanteryControl.h"
#include "AIPlanInterpreter/MouseControl.h"
#include "AIPlanInterpreter/PlanInputs.h"
#include "input/PlayerInputSnapshot.h"

#include <algorithm>
#include <cmath>

namespace vesk::tyr3::ai
{
namespace
{
constexpr f32 FlightPi = 3.14159265f;
constexpr f32 FlightHalfPi = 1.57079633f;
constexpr f32 FlightDegree = FlightPi / 180.0f;
// The turning circles of the direction entry.
constexpr f32 TurnCircleRadius = 80.0f;
constexpr f32 TurnCirclesMeet = 6.0f;
constexpr f32 TurnLineUpAngle = 10.5f * FlightDegree;
constexpr f32 LowClimbOutAngle = 25.0f * FlightDegree;
constexpr f32 FlightToleranceDegrees = 1.5f;

// These links are namespace-scope objects, so they are constructed during static initialisation.
// The cast gives the lambda the base pointer as its return type.
const InterpreterEntryLink planeMoveToLink("PlaneMoveTo", [] { return (BAPInterpreterEntry*)new EntryPlaneMoveTo; });
const InterpreterEntryLink planeMoveToObjectLink("PlaneMoveToObject",
                                            [] { return (BAPInterpreterEntry*)new EntryPlaneMoveToObject; });
const InterpreterEntryLink planeMoveToDirectionLink("PlaneMoveToDirection", []
                                               { return (BAPInterpreterEntry*)new EntryPlaneMoveToDirection; });

// The finish test and the bot's aircraft; null (failed) without one.
AiUnitEntry* startPlaneMove(BAPCondition* condition, IBot* bot, bool* ok, bool* finished)
{
    // The update still flies when the finish condition holds.
    finishedByCondition(condition, bot, ok, finished);
    AiUnitEntry* aircraft = controlledObject(bot);
    // A null answer means failMove has already set both flags, so the caller only has to return.
    if (!aircraft) failMove(ok, finished);
    return aircraft;
}

f32 clampFlightCosine(f32 c)
{
    // Rounding can push the dot product of two unit vectors just past 1, where acos and asin
    // answer NaN, and that would spread into the controls.
    return std::clamp(c, -1.0f, 1.0f);
}

template <class Move> void recordPlaneAxes(Move& move, const AiUnitEntry& aircraft)
{
    // Rows 0 to 2 of the transform are the right, up and forward axes, row 3 is the position.
    const Mat4 m = aircraft.getTransform();
    move.lastRight = m[0].xyz();
    move.lastUp = m[1].xyz();
    move.lastForward = m[2].xyz();
    move.lastHeight = m[3].y;
}

// Flies toward the point through the plane control; ok is its answer, and a refusal (no
// mobile part, no ControlInfo3d) ends the move.
template <class Move>
void flyPlaneMove(Move& move, IBot* bot, AiUnitEntry& aircraft, const Vec3& target, f32 throttle, bool* ok,
                  bool* finished)
{
    *ok = planeMoveTo(bot, &aircraft, target, throttle, move.getDesiredClearance(), bot->getInputs());
    if (!*ok) *finished = true;
    recordPlaneAxes(move, aircraft);
}

// The throttle that keeps pace with a followed aircraft: its speed matched within the follow
// distance, a faster pace (growing with the distance) up to twice it, full throttle beyond.
f32 planeFollowThrottle(BAPAMoveTo3dObject& move, AiUnitEntry& aircraft, AiUnitEntry& followed, f32 ownSpeed,
                   const io::PlayerInputSnapshot& inputs)
{
    f32 t = readPlanInput(inputs, i32(io::c_PIThrottle));
    // Distances are compared squared. With a follow distance of 100 and a followed speed of 50,
    // the wanted speed is 50 at distance 80 and 75 at 150; at 250 the throttle is simply 1. A
    // follow distance of 0 never reaches the division by f, since the middle band is then empty.
    const f32 q = (followed.getPosition() - aircraft.getPosition()).lengthSquared();
    const f32 f = move.getFollowDistance();
    AiMobileComponentBase* motion = mobileOf(&followed);
    const f32 s = motion ? motion->getSpeed() : move.getDefaultSpeed();
    if (q <= f * f)
        ControlFunctions::adjustControlToValue(&t, s, ownSpeed, move.lastOwnSpeed, -1.0f, 1.0f, 1.0f);
    else if (q <= 4.0f * f * f)
        ControlFunctions::adjustControlToValue(&t, s * std::sqrt(q) / f, ownSpeed, move.lastOwnSpeed, -1.0f, 1.0f,
                                               1.0f);
    else
        t = 1.0f;
    // Stored in the full-throttle case too, so the controller's next call compares with the speed
    // of the update just before it.
    move.lastOwnSpeed = ownSpeed;
    return t;
}
} // namespace

bool EntryPlaneMoveTo::execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished)
{
    tracePlanPoint("AIPlanInterpreter\\EntryPlaneMoveTo", 45);
    auto* move = statementAs<BAPAMoveTo3d>(statement, ok, finished);
    if (!move) return false;
    AiUnitEntry* aircraft = startPlaneMove(move->getFinishCondition(), bot, ok, finished);
    if (!aircraft) return true;
    flyPlaneMove(*move, bot, *aircraft, *move->getTarget(), 1.0f, ok, finished);
    return true;
}

bool EntryPlaneMoveToObject::execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished)
{
    tracePlanPoint("AIPlanInterpreter\\EntryPlaneMoveToObject", 52);
    auto* move = statementAs<BAPAMoveTo3dObject>(statement, ok, finished);
    if (!move) return false;
    AiUnitEntry* aircraft = startPlaneMove(move->getFinishCondition(), bot, ok, finished);
    if (!aircraft) return true;
    AiUnitEntry* followed = lookupAiHandle(move->getTargetHandle());
    if (!followed) return failMove(ok, finished);
    AiMobileComponentBase* motion = mobileOf(aircraft);
    if (!motion) return failMove(ok, finished);

    f32 throttle = 1.0f;
    // A followed object that is not in the air gets full throttle at any distance.
    if (followed->hasInformationType(ITAir))
        throttle = planeFollowThrottle(*move, *aircraft, *followed, motion->getSpeed(), bot->getInputs());
    flyPlaneMove(*move, bot, *aircraft, *move->getTargetPoint(), throttle, ok, finished);
    return true;
}

bool EntryPlaneMoveToDirection::execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished)
{
    tracePlanPoint("AIPlanInterpreter\\EntryPlaneMoveToDirection", 60);
    auto* move = statementAs<BAPAMoveTo3dDirection>(statement, ok, finished);
    if (!move) return false;
    // The update still flies when the finish condition holds.
    finishedByCondition(move->getFinishCondition(), bot, ok, finished);
    io::PlayerInputSnapshot& inputs = bot->getInputs();
    f32 yaw = readPlanInput(inputs, i32(io::c_PIYaw));
    f32 pitch = readPlanInput(inputs, i32(io::c_PIPitch));
    f32 roll = readPlanInput(inputs, i32(io::c_PIRoll));
    AiUnitEntry* aircraft = controlledObject(bot);
    AiMobileComponentBase* motion = mobileOf(aircraft);
    if (!aircraft || !motion) return failMove(ok, finished);
    // The line is taken from the aircraft when the action starts.
    move->initLine(bot);

    const Mat4 m = aircraft->getTransform();
    const Vec3 R = m[0].xyz(), U = m[1].xyz(), F = m[2].xyz();
    const Vec3 P = aircraft->getPosition();
    const Vec3 T = move->targetPoint, D = move->direction;
    const f32 c = move->getDesiredHeight();

    const f32 h = aircraft->getClearanceAlong(motion->getVelocity() * 10.0f);
    move->measuredClearance = h;
    const f32 deficit = c - h;
    // The deficit is positive when too low. With c 100, h 70 and the aircraft at 200, the aim
    // height is at least 230; with h 150 it is at least 150, so a low line cannot draw the
    // aircraft under its desired clearance.
    const f32 ty = std::max(T.y, P.y + deficit);

    // The aircraft's right-hand turning circle (centre A) and the one through the line's start
    // along the line (centre B).
    const Vec2 p(P.x, P.z), t(T.x, T.z);
    // Vec2 holds x and z here. A forward axis along +z gives (1, 0), which is +x, the right-hand
    // side.
    const Vec2 r = normalizeHorizontal(Vec2(F.z, -F.x));
    const Vec2 rd = normalizeHorizontal(Vec2(D.z, -D.x));
    const Vec2 A = p + r * TurnCircleRadius;
    const Vec2 B = t + rd * TurnCircleRadius;
    const Vec2 delta = B - A;
    const f32 deltaLength = horizontalLength(delta);

    // Circling: along the right axis, climbing or sinking toward the line's height over the
    // horizontal distance to its start.
    const f32 toTarget = std::max(horizontalLength(t - p), 1.0f);
    const Vec3 circling(r.x, (ty - P.y) / toTarget, r.y);
    Vec3 W;
    // While circling, e stays at a quarter turn, which selects the steep-bank branch below unless
    // the aircraft is too low.
    f32 e = FlightHalfPi;
    if (deltaLength < TurnCirclesMeet)
    {
        move->approachMode = 2;
        W = circling;
    }
    else
    {
        f32 alpha = std::acos(clampFlightCosine(std::fabs(delta.y) / deltaLength));
        if (delta.x < 0.0f) alpha = 2.0f * FlightPi - alpha;
        f32 beta = std::acos(clampFlightCosine(r.y));
        if (r.x < 0.0f) beta = 2.0f * FlightPi - beta;
        f32 gap = std::fabs(alpha - beta);
        // Folds the difference into 0 to pi: 350 and 20 degrees differ by 330, which becomes 30.
        if (gap > FlightPi) gap = 2.0f * FlightPi - gap;
        // Mode 1 latches: once lining up has begun, a gap that grows past 10.5 degrees does not
        // send the aircraft back to circling.
        if (move->approachMode != 1 && gap >= TurnLineUpAngle)
            W = circling;
        else
        {
            const Vec3 C(B.x - TurnCircleRadius * std::sin(alpha), ty, B.y - TurnCircleRadius * std::cos(alpha));
            W = C - P;
            const Vec2 u = normalizeHorizontal(Vec2(W.x, W.z));
            // Negative when the point lies to the right: at 30 degrees right of the nose the dot
            // product is 0.5, acos gives 60 and e is -30 degrees.
            e = std::acos(clampFlightCosine(r.dot(u))) - FlightHalfPi;
            move->approachMode = 1;
        }
    }
    // Unit length makes the dot products of W with R and U below valid cosines.
    normalizeLookDirection(W);

    const Vec3 Fp = move->lastForward;
    // The bank angle, positive with the right wing up: R.y of 0.5 gives 30 degrees.
    const f32 rho = FlightHalfPi - std::acos(clampFlightCosine(R.y));
    // The turn since the last update, positive to the right, because the old forward axis then
    // lies left of the new right axis. The pitch change below is likewise positive for a rising
    // nose.
    const f32 yawChange = std::acos(clampFlightCosine(R.dot(Fp))) - FlightHalfPi;
    const f32 pitchChange = std::acos(clampFlightCosine(U.dot(Fp))) - FlightHalfPi;
    const f32 theta = std::asin(clampFlightCosine(F.y));
    // Negative values ask for nose up: level flight gives about -25 degrees. The 1.0001 keeps the
    // divisor above zero at a 90 degree bank.
    const f32 climbOut = (theta - LowClimbOutAngle) / (1.0001f - std::sin(rho));

    f32 k, mRoll;
    if (deficit > 0.1f * c)
    {
        // Too low: wings level, nose up, the line forgotten.
        e = 0.0f;
        k = climbOut;
        mRoll = rho;
    }
    else if (std::fabs(e) < 5.0f * FlightDegree)
    {
        // The second argument of min caps the climb request. With wings level it is 25 degrees
        // minus theta, so the nose is not asked above 25 degrees; bank raises the cap.
        k = -std::min(std::atan2(W.y, std::fabs(W.z)) - std::atan2(F.y, std::fabs(F.z)),
                      (1.0f - std::cos(std::fabs(rho))) * FlightHalfPi * 1.2f + LowClimbOutAngle - theta);
        // Squaring with the sign kept softens small errors: 0.1 radian becomes 0.01.
        mRoll = rho * std::fabs(rho);
        e = e * std::fabs(e);
    }
    else if (std::fabs(e) < 12.5f * FlightDegree)
    {
        // Since negative means nose up, max picks the gentler climb of the two.
        k = std::max(std::acos(clampFlightCosine(W.dot(U))) - FlightHalfPi, climbOut);
        mRoll = 0.9f * rho - 0.1f * (std::acos(clampFlightCosine(W.dot(R))) - FlightHalfPi);
    }
    else
    {
        e = 0.0f;
        k = -FlightHalfPi;
        // Banks until the up axis leans toward W while k pulls hard. For a level W to the right
        // and a right bank of b degrees this is 0.9 * (90 - b) - 0.1 * b, which reaches zero at 81
        // degrees.
        mRoll = 0.9f * std::atan2(W.dot(R), std::fabs(W.dot(U))) + 0.1f * rho;
    }

    ControlFunctions::adjustControlToAngle(&yaw, e, yawChange, 1.0f, 1.0f, FlightToleranceDegrees);
    ControlFunctions::adjustControlToAngle(&pitch, k, pitchChange, -1.0f, 1.0f, FlightToleranceDegrees);
    // No roll change is measured, so the controller is given 0 for it.
    ControlFunctions::adjustControlToAngle(&roll, mRoll, 0.0f, -0.5f, 1.0f, FlightToleranceDegrees);
    writePlanInput(inputs, i32(io::c_PIYaw), yaw);
    writePlanInput(inputs, i32(io::c_PIPitch), pitch);
    writePlanInput(inputs, i32(io::c_PIRoll), roll);
    writePlanInput(inputs, i32(io::c_PIThrottle), 1.0f);
    *ok = true;
    // Overwritten only now, after the yaw and pitch changes were taken from the old value.
    move->lastForward = F;
    move->lastUp = U;
    move->lastRight = R;
    // Comes after the last use of the line in this update; the failure return above leaves without
    // it.
    if (*finished) move->restartLine();
    return true;
}
} // namespace vesk::tyr3::ai
