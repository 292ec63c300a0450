/*
 * Prepares one update of aircraft flight. planeMoveTo and planeAimAt read the aircraft through
 * readAircraft, measure the ground clearance along the velocity, choose a direction and hand it
 * with the clearance deficit to planeFly, which gets the input snapshot. Both ask planeTakingOff
 * whether take-off rules apply; it reads the bot's flag before refreshing it, so the update that
 * refreshes the flag still flies as take-off.
 */
#include "ai/plan/PlaneFlight.h"

#include "ai/AiControlInfoInstance.h"
#include "ai/AiMobileInstance.h"
#include "ai/AiWorld.h"
#include "ai/ControlInfoPlugIn.h"
#include "ai/plan/PlanObjects.h"

#include "AIBotActionPlan/PlanTraceRing.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/IBot.h"
#include "AIPlanInterpreter/MouseControl.h"

#include <algorithm>

namespace vesk::tyr3::ai
{
namespace
{
// Within this horizontal distance the target's height blends into the height kept.
constexpr f32 PlaneBlendDistanceSquared = 10000.0f;
// Lengths of the vectors along the velocity over which clearance is measured; aiming looks half as
// far ahead as moving.
constexpr f32 PlaneMoveLookAhead = 100.0f;
constexpr f32 PlaneAimLookAhead = 50.0f;
// A world y coordinate, whereas PlaneAirborneHeight is compared with the height above the surface.
constexpr f32 PlaneTakeOffHeight = 200.0f;
constexpr f32 PlaneTakeOffRise = 0.3333f;
constexpr f32 PlaneAirborneHeight = 50.0f;

// v / |v| (v itself at rest) scaled to length.
Vec3 planeLookAhead(const Vec3& v, f32 speed, f32 length)
{
    // The test avoids a division by zero. Velocity (30, 0, 40) at speed 50 with length 100 gives
    // (60, 0, 80).
    return (speed != 0.0f ? v * (1.0f / speed) : v) * length;
}

// Still taking off: once high and fast enough the bot re-reads its flag (for the next update).
bool planeTakingOff(IBot* bot, AiUnitEntry* plane, AiMobileComponentBase* motion, f32 speed)
{
    // Taken before the refresh below, so the caller's whole update follows one state. At height 60
    // and speed 45 of a maximum 80 the flag is refreshed, yet the answer is still true.
    const bool grounded = !bot->getVehicleFlag();
    if (grounded && plane->getHeightAboveSurface() > PlaneAirborneHeight && speed > 0.5f * motion->getMaxSpeed())
        bot->updateVehicleFlag();
    return grounded;
}

// What both routines read of the aircraft; false without mobile part or ControlInfo3d.
struct AircraftState
{
    AiMobileComponentBase* motion = nullptr;
    PlaneControlSettings control;
    Mat4 transform;
    Vec3 velocity;
    f32 speed = 0.0f;
};

bool readAircraft(AiUnitEntry* plane, AircraftState& out)
{
    out.motion = mobileOf(plane);
    if (!out.motion || !planeControlOf(plane, &out.control)) return false;
    out.transform = plane->getTransform();
    out.velocity = out.motion->getVelocity();
    out.speed = out.motion->getSpeed();
    return true;
}
} // namespace

bool planeControlOf(AiUnitEntry* plane, PlaneControlSettings* out)
{
    AiControlInfoInstance* part = controlPartOf(plane);
    const ControlInfoPlugIn* plugIn = part ? part->getPlugIn() : nullptr;
    // The is3d test is what permits the static_cast below. Nothing has been written to out yet, so
    // a failed call leaves it as it was.
    if (!plugIn || !plugIn->is3d()) return false;
    out->throttleInput = i32(part->getDriveThrottleControl());
    out->pitchInput = i32(part->getDrivePitchControl());
    out->rollInput = i32(part->getDriveRollControl());
    out->turnInput = i32(part->getDriveTurnControl());
    out->maxClimbAngle = static_cast<const ControlInfo3dPlugIn*>(plugIn)->maxClimbAngle;
    out->maxRollAngle = part->getMaxRollAngle();
    return true;
}

// The target is taken by value because its height is rewritten here, first by the blend near the
// target and then by take-off.
bool planeMoveTo(IBot* bot, AiUnitEntry* plane, Vec3 target, f32 throttle, f32 desiredClearance,
                 io::PlayerInputSnapshot& inputs)
{
    tracePlanPoint("AIPlanInterpreter\\PlaneControl", 52);
    AircraftState a;
    if (!readAircraft(plane, a)) return false;
    const Mat4& m = a.transform;
    const Vec3 p = m[3].xyz();

    const f32 dx = p.x - target.x, dz = p.z - target.z;
    const f32 d2 = dx * dx + dz * dz;
    if (d2 < PlaneBlendDistanceSquared)
    {
        IAiWorld* world = aiWorld();
        // The higher of ground and water counts, so over a lake the clearance is kept from the
        // water's surface.
        const f32 g = world ? std::max(world->getGroundHeight(target.x, target.z),
                                       world->getWaterLevel(target.x, target.z))
                            : 0.0f;
        const f32 kept = std::max(p.y, g + desiredClearance);
        // The factor falls from 1 at distance 100 to 0 right above the target. With kept 300 and a
        // target height of 100, distance 50 gives 300 - 200 * 0.25 = 250. The outer max leaves a
        // target that lies above the kept height where it is.
        target.y = std::max(target.y, kept + (target.y - kept) * d2 * 0.0001f);
    }

    const Vec3 position = plane->getPosition();
    const Vec3 ahead = planeLookAhead(a.velocity, a.speed, PlaneMoveLookAhead);
    const bool grounded = planeTakingOff(bot, plane, a.motion, a.speed);

    f32 clearance = plane->getClearanceAlong(ahead);
    // The vector is 100 long, so a y below -50 means a descent steeper than 30 degrees.
    if (ahead.y < -PlaneAirborneHeight)
    {
        // Diving steeply: the ground ahead counts too.
        Vec3 h(a.velocity.x, 0.0f, a.velocity.z);
        normalizeLookDirection(h);
        clearance = std::min(clearance, plane->getClearanceAlong(h * PlaneMoveLookAhead));
    }
    // Set after the blend so that take-off overrides whatever height came out of it; the
    // horizontal goal stays.
    if (grounded) target.y = PlaneTakeOffHeight;

    Vec3 d = target - position;
    // A target exactly at the aircraft gives no direction to normalise, so the current forward
    // axis is used.
    if (d == Vec3())
        d = m[2].xyz();
    else
        normalizeLookDirection(d);
    // The deficit is positive when the ground ahead is too close: a desired 100 with 70 measured
    // gives 30, with 140 it gives -40.
    return planeFly(&d, inputs, &m, desiredClearance - clearance, desiredClearance, grounded,
                    a.motion->getRotationVelocity(), a.control, throttle, a.speed, false);
}

bool planeAimAt(IBot* bot, AiUnitEntry* plane, const Vec3* aimDirection, f32 throttle, f32 desiredClearance,
                io::PlayerInputSnapshot& inputs)
{
    tracePlanPoint("AIPlanInterpreter\\PlaneControl", 171);
    AircraftState a;
    if (!readAircraft(plane, a)) return false;
    const Vec3 ahead = planeLookAhead(a.velocity, a.speed, PlaneAimLookAhead);
    // The worse of two probes, doubled: along the flight path and along its horizontal part. With
    // 50 desired and 40 and 20 measured, the results 20 and 60 give 60. In a dive the level probe
    // is shorter than 50, as it is not stretched again.
    const f32 deficit =
        std::max(2.0f * (desiredClearance - plane->getClearanceAlong(ahead)),
                 2.0f * (desiredClearance - plane->getClearanceAlong(Vec3(ahead.x, 0.0f, ahead.z))));
    // A copy, since take-off changes y and the caller's direction must stay as it was.
    Vec3 d = *aimDirection;
    const bool grounded = planeTakingOff(bot, plane, a.motion, a.speed);
    // A level aim (0, 0, 1) becomes (0, 0.3333, 1), a climb of about 18 degrees.
    if (grounded) d.y = PlaneTakeOffRise;
    return planeFly(&d, inputs, &a.transform, deficit, desiredClearance, grounded, a.motion->getRotationVelocity(),
                    a.control, throttle, a.speed, true);
}

bool planeResetControls(IBot* bot, AiUnitEntry* plane, io::PlayerInputSnapshot& inputs, bool resetAxes,
                        bool resetMouseLook, bool resetButtons)
{
    AiMobileComponentBase* motion = mobileOf(plane);
    // The snapshot as first argument selects the other overload, so this does not call itself.
    return planeResetControls(inputs, bot->getVehicleFlag(), motion ? motion->getSpeed() : 0.0f, resetAxes,
                              resetMouseLook, resetButtons);
}
} // namespace vesk::tyr3::ai
