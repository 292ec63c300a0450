/*
 * Flies a plane toward a direction by computing vertical and sideways demands in a frame that
 * follows the nose but has no roll, then rotating them through the current roll into pitch, turn
 * and roll inputs. The clearance deficit raises the vertical demand and the throttle, while speed
 * and nose angle limit the climb. The angular velocity, resolved in the same frame, corrects the
 * demands. The reset functions zero groups of inputs and share nothing with the flying but the way
 * inputs are written.
 */
#include "AIPlanInterpreter/PlaneControl.h"

#include "AIBotActionPlan/PlanTraceRing.h"
#include "AIInterfaces/IAiDebugDraw.h"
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
constexpr f32 PlaneRateLineLength = 50.0f;
constexpr f32 PlaneRateLineTime = 0.05f;
// The climb demand grows from MinClimb at rest to PlaneMaxClimb at PlaneClimbSpeed and above.
constexpr f32 PlaneClimbSpeed = 43.0f;
constexpr f32 PlaneMaxClimb = 0.333f;
constexpr f32 PlaneClimbRange = 0.833f;
// From this pull-up on, the bank fades out (1 / (1 - 0.866)).
constexpr f32 PlaneFullPullUp = 0.866f;
constexpr f32 PlaneBankFade = 7.4626865f;
constexpr f32 PlaneAtRest = 0.1f;

f32 clampPlaneUnit(f32 x)
{
    return std::clamp(x, -1.0f, 1.0f);
}

Vec3 planeCross(const Vec3& a, const Vec3& b)
{
    Vec3 c;
    return c.cross(a, b);
}

void drawPlaneRates(const Mat4& m, f32 pitchRate, f32 yawRate, f32 rollRate)
{
    AiDebugDrawInterface* draw = getAiDebugDraw();
    if (!draw) return;
    const Vec3 at = m[3].xyz();
    draw->addLine(at, at + m[1].xyz() * (PlaneRateLineLength * pitchRate), 0xffff0000u, PlaneRateLineTime);
    draw->addLine(at, at + m[0].xyz() * (PlaneRateLineLength * yawRate), 0xff00ff00u, PlaneRateLineTime);
    draw->addLine(at, at + m[2].xyz() * (PlaneRateLineLength * rollRate), 0xff0000ffu, PlaneRateLineTime);
}
} // namespace

bool planeFly(const Vec3* direction, io::PlayerInputSnapshot& inputs, const Mat4* transform, f32 clearanceDeficit,
              f32 desiredClearance, bool grounded, const Vec3& angularVelocity,
              const PlaneControlSettings& control, f32 throttle, f32 speed, bool attack,
              PlaneFlightDemands* demands)
{
    tracePlanPoint("AIPlanInterpreter\\PlaneControl", 120);
    const Mat4& m = *transform;
    const Vec3 S = m[0].xyz(), U = m[1].xyz(), F = m[2].xyz();
    Vec3 D = *direction;
    normalizeLookDirection(D);

    // The frame the aircraft would have without roll.
    const Vec3 worldUp(0.0f, 1.0f, 0.0f);
    // With the nose straight up or down this product vanishes; L becomes zero, and LF and LU with
    // it.
    Vec3 L = planeCross(worldUp, F);
    normalizeLookDirection(L);
    const Vec3 LF = planeCross(L, worldUp);
    const Vec3 LU = planeCross(F, L);
    // Either test is enough: behind the nose itself, or behind its level heading.
    const bool behind = D.dot(F) < 0.0f || D.dot(LF) < 0.0f;

    const f32 pitchRate = angularVelocity.dot(L);
    const f32 yawRate = angularVelocity.dot(LU);
    const f32 rollRate = angularVelocity.dot(F);
    drawPlaneRates(m, pitchRate, yawRate, rollRate);

    // Cosine and sine of the roll: wings level gives 1 and 0, inverted gives a negative cosine.
    const f32 cosRoll = U.dot(LU);
    const f32 sinRoll = S.dot(LU);

    // Without a desired clearance any deficit is a whole one.
    const f32 ratio = desiredClearance > 0.0f ? std::clamp(clearanceDeficit / desiredClearance, 0.0f, 1.0f)
                                              : (clearanceDeficit > 0.0f ? 1.0f : 0.0f);

    const f32 sr = std::clamp(speed / PlaneClimbSpeed, 0.0f, 1.0f);
    // Grows steeply at first and then flattens: -0.5 at rest, about 0.133 at half of
    // PlaneClimbSpeed and 0.333 from that speed on.
    const f32 climb = PlaneMaxClimb - PlaneClimbRange * (std::pow(10.0f, 1.0f - sr) - 1.0f) / 9.0f;
    const f32 climbCap = std::min(std::max(climb, -1.0f), control.maxClimbAngle);

    f32 lim;
    // lim caps how far up the direction may ask. This branch also takes the vertical nose, where
    // LU is zero, and so protects the division by LU.y below.
    if (LU.y <= 0.0f)
        lim = 1.0f;
    else if (F.y <= 0.0f)
        lim = climbCap / LU.y;
    else if (climbCap >= 0.0f)
        lim = climbCap * LU.y;
    else
        lim = climbCap * (1.0f - LU.y);

    // A large deficit opens the throttle even if the caller asked for less.
    throttle = std::max(throttle, ratio);
    // Blends from following the direction to a full pull-up: ratio 0.5 with a capped demand of 0.2
    // gives 0.5 + 0.5 * 0.2 = 0.6, and ratio 1 ignores the direction.
    f32 vertical = ratio + (1.0f - ratio) * std::min(lim, D.dot(LU));
    const f32 ahead = D.dot(F);
    // On the ground there is no sideways demand; for a target behind, the demand is full to its
    // side, however small the projection.
    const f32 side = grounded ? 0.0f : (behind ? planSign(D.dot(L)) : D.dot(L));

    // Strengthens small downward corrections in an attack: -0.1 becomes about -0.45, -0.01 is
    // raised to the minimum of -0.3, and -0.5 reaches -1.
    if (attack && vertical < 0.0f && ahead > 0.9f && side < 0.1f)
        vertical = -std::clamp(std::log10(1.0f - 18.0f * vertical), 0.3f, 1.0f);
    // A nose above the cap is pushed down even against the clearance pull-up; 0.1 too high limits
    // vertical to about -0.28. This has to follow the blend and the attack step to have the last
    // word.
    if (F.y > climbCap) vertical = std::min(vertical, -std::log10(1.0f + 9.0f * (F.y - climbCap)));

    // The rates are clamped before use, so a fast spin shifts the pitch demand by at most 1 and
    // the side demand by at most 0.1.
    const f32 pitchCmd = clampPlaneUnit(vertical + clampPlaneUnit(pitchRate));
    const f32 sideCmd = clampPlaneUnit(side - 0.1f * clampPlaneUnit(yawRate));

    // With wings level this is just -pitchCmd and turn is sideCmd. Rolled by a quarter turn, the
    // two demands swap inputs.
    const f32 pitch = clampPlaneUnit(-(pitchCmd * cosRoll + sideCmd * U.dot(L)));
    const f32 turn = clampPlaneUnit(pitchCmd * sinRoll + sideCmd * S.dot(L));

    // Inverted, the roll back to level goes past a quarter turn.
    const f32 r0 = cosRoll >= 0.0f ? sinRoll : 2.0f * planSign(sinRoll) - sinRoll;
    // The fade is continuous: the factor is 1 at 0.866, about 0.5 at 0.933 and 0 at 1, so a full
    // pull-up asks for no bank.
    const f32 bank = pitchCmd < PlaneFullPullUp ? sideCmd : (1.0f - pitchCmd) * PlaneBankFade * sideCmd;
    const f32 bankLimit = control.maxRollAngle;
    // The limit bounds only the wanted bank; levelling and the rate term are added afterwards,
    // within the final clamp.
    const f32 roll = clampPlaneUnit(std::min(std::max(bank, -bankLimit), bankLimit) + r0 + 0.5f * clampPlaneUnit(rollRate));

    writePlanInput(inputs, control.throttleInput, throttle);
    // The three steering inputs are shaped but the throttle is not; demands receives the values
    // before shaping.
    writePlanInput(inputs, control.pitchInput, shapeResponse(pitch));
    writePlanInput(inputs, control.rollInput, shapeResponse(roll));
    writePlanInput(inputs, control.turnInput, shapeResponse(turn));
    if (demands) *demands = {climbCap, vertical, side, throttle, pitch, roll, turn};
    return true;
}

// Unlike infanteryResetControls, the axes group leaves the mouse looks alone and the buttons group
// includes the crouch and lie toggles.
bool resetVehicleInputs(io::PlayerInputSnapshot& inputs, bool axes, bool mouseLook, bool buttons)
{
    if (axes)
        for (io::PlayerInputId id : {io::c_PIYaw, io::c_PIRoll, io::c_PIPitch, io::c_PIThrottle})
            writePlanInput(inputs, i32(id), 0.0f);
    if (mouseLook)
        for (io::PlayerInputId id : {io::c_PIMouseLookX, io::c_PIMouseLookY})
            writePlanInput(inputs, i32(id), 0.0f);
    if (buttons)
        for (i32 id : {i32(io::c_PIFire), i32(io::c_PIAltFire), i32(io::c_PIMenuSelect1), i32(io::c_PIMenuSelect1) + 1,
                       i32(io::c_PIMenuSelect1) + 2, CrouchInputId, LieInputId, i32(io::c_PIUse), i32(io::c_PIReload)})
            writePlanInput(inputs, id, 0.0f);
    return true;
}

bool planeResetControls(io::PlayerInputSnapshot& inputs, bool airborne, f32 speed, bool resetAxes,
                        bool resetMouseLook, bool resetButtons)
{
    tracePlanPoint("AIPlanInterpreter\\PlaneControl", 283);
    // The axes are cleared only when the plane is on the ground and nearly at rest, so a moving
    // plane keeps its steering; the other two groups follow their flags.
    return resetVehicleInputs(inputs, !airborne && speed < PlaneAtRest && resetAxes, resetMouseLook, resetButtons);
}
} // namespace vesk::tyr3::ai
