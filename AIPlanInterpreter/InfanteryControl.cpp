/*
 * Turns a soldier's wanted movement and pose into player inputs. The move control compares the
 * wanted direction with the view's horizontal axes to choose between walking and turning in place,
 * leaves the turning to mouseLook, and writes the throttle itself. The pose control and the reset
 * work independently of it. Everything goes through writePlanInput, and no state is kept between
 * calls.
 */
#include "AIPlanInterpreter/InfanteryControl.h"

#include "AIBotActionPlan/PlanTraceRing.h"
#include "AIInterfaces/IAiDebugDraw.h"
#include "AIPlanInterpreter/PlanInputs.h"
#include "foundation/Log.h"
#include "input/PlayerInputSnapshot.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace vesk::tyr3::ai
{
namespace
{
constexpr f32 QuarterTurn = 1.57079633f;
// How far to the side a soldier still walks: 0.35 of a quarter turn.
constexpr f32 WalkSideAngle = 0.35f * QuarterTurn;
constexpr f32 DebugLineTime = 0.025f;


void zeroInput(io::PlayerInputSnapshot& inputs, io::PlayerInputId id)
{
    writePlanInput(inputs, i32(id), 0.0f);
}
} // namespace

f32 planSign(f32 x)
{
    return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f);
}

f32 horizontalLength(const Vec2& v)
{
    return std::sqrt(v.lengthSquared());
}

Vec2 normalizeHorizontal(const Vec2& v)
{
    const f32 s = v.x * v.x + v.y * v.y;
    if (std::fabs(s - 1.0f) < FLT_EPSILON) return v;
    // Too short to have a usable direction; returning zero here also keeps the division below from
    // blowing up.
    if (std::fabs(s) < FLT_EPSILON * FLT_EPSILON) return {0.0f, 0.0f};
    const f32 k = 1.0f / std::sqrt(s);
    return {v.x * k, v.y * k};
}

bool infanteryResetControls(io::PlayerInputSnapshot& inputs, bool axes, bool mouseLook, bool buttons)
{
    tracePlanPoint("AIPlanInterpreter\\InfanteryControl", 199);
    if (axes)
        for (io::PlayerInputId id : {io::c_PIYaw, io::c_PIRoll, io::c_PIPitch, io::c_PIThrottle,
                                     io::c_PIMouseLookX, io::c_PIMouseLookY})
            zeroInput(inputs, id);
    if (mouseLook)
    {
        zeroInput(inputs, io::c_PIMouseLookX);
        zeroInput(inputs, io::c_PIMouseLookY);
    }
    if (buttons)
        for (io::PlayerInputId id :
             {io::c_PIFire, io::c_PIAltFire, io::c_PIMenuSelect1, io::PlayerInputId(io::c_PIMenuSelect1 + 1),
              io::PlayerInputId(io::c_PIMenuSelect1 + 2), io::c_PIUse, io::c_PIReload})
            zeroInput(inputs, id);
    return true;
}

bool infanteryPoseControl(io::PlayerInputSnapshot& inputs, i32 current, i32 wanted)
{
    // AiSoldierPoseNone is rejected as well, since a missing soldier has no pose to switch from.
    const auto known = [](i32 pose) { return pose >= AiSoldierPoseStanding && pose <= AiSoldierPoseLying; };
    if (!known(current) || !known(wanted))
    {
        KV_LOG_ERROR << "Internal error, unknown pose.";
        return false;
    }
    // The toggles: pressing the pose the soldier is in stands him up, the other one switches.
    f32 crouch = 0.0f, lie = 0.0f;
    if (current != wanted)
    {
        // From crouching to standing this presses crouch again; from lying to crouching it presses
        // crouch and leaves lie released.
        const i32 press = wanted == AiSoldierPoseStanding ? current : wanted;
        (press == AiSoldierPoseCrouching ? crouch : lie) = 1.0f;
    }
    // Both toggles are written on every valid call, so once the poses match, a press left by an
    // earlier call is released.
    writePlanInput(inputs, CrouchInputId, crouch);
    writePlanInput(inputs, LieInputId, lie);
    return true;
}

bool infanteryMoveControl(const Vec3& direction, io::PlayerInputSnapshot& inputs, const Mat4& objectTransform,
                          const Mat4& controlTransform, const MouseLookSettings& look,
                          f32 throttleSensitivity, bool* turningInPlace, f32 speed)
{
    tracePlanPoint("AIPlanInterpreter\\InfanteryControl", 111);
    const Vec3 facing = controlTransform[2].xyz();
    // Not normalised: a pitched view shortens it, but only the sign of its dot product with wanted
    // is used.
    const Vec2 forward(facing.x, facing.z);
    const Vec2 wanted = normalizeHorizontal(Vec2(direction.x, direction.z));
    const Vec2 right = normalizeHorizontal(Vec2(forward.y, -forward.x));

    const bool hasDirection = wanted.x != 0.0f || wanted.y != 0.0f;
    f32 sideAngle = 0.0f;
    f32 forwardCosine = 1.0f;
    if (hasDirection)
    {
        // Zero straight ahead and negative toward right. A direction 30 degrees to the right has a
        // dot product of 0.5, and 60 - 90 gives -30 degrees, which still walks; 45 degrees turns
        // in place. The clamp keeps rounding from pushing acos out of its domain.
        sideAngle = std::acos(std::clamp(right.dot(wanted), -1.0f, 1.0f)) - QuarterTurn;
        forwardCosine = forward.dot(wanted);
    }

    if (AiDebugDrawInterface* draw = getAiDebugDraw())
    {
        const Vec3 at = objectTransform[3].xyz();
        draw->addLine(at, at + Vec3(wanted.x, 0.0f, wanted.y), 0xffff0000u, DebugLineTime);
        draw->addLine(at, at + Vec3(right.x, 0.0f, right.y), 0xff00ff00u, DebugLineTime);
        draw->addLine(at, at + Vec3(forward.x, 0.0f, forward.y), 0xff0000ffu, DebugLineTime);
    }

    f32 throttle = 0.0f;
    *turningInPlace = true;
    // sideAngle is also near 0 for a direction straight behind, so the cosine test is needed to
    // tell the two apart. Without a direction the defaults 0 and 1 pass both tests.
    if (forwardCosine >= 0.0f && std::fabs(sideAngle) <= WalkSideAngle)
    {
        throttle = speed;
        *turningInPlace = false;
    }

    // Without a direction the view is aimed along its own facing and so is not asked to turn.
    const Vec3 lookDirection = hasDirection ? direction : facing;
    f32 pitch = 0.0f, yaw = 0.0f;
    // The null onTarget skips mouseLook's second limit check; the yaw range test before it still
    // applies.
    mouseLook(&lookDirection, &controlTransform, &pitch, &yaw, 0.0f, look, inputs, nullptr);

    // With sensitivity 0.5 a speed of 0.2 becomes 0.4 and 0.7 becomes 1. A sensitivity of 0 takes
    // the sign branch for every throttle, so there is no division by zero.
    const f32 k = throttleSensitivity;
    writePlanInput(inputs, i32(io::c_PIThrottle),
                   std::fabs(throttle) >= k ? planSign(throttle) : throttle / k);
    return true;
}
} // namespace vesk::tyr3::ai
