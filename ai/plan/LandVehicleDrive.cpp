/*
 * Chooses forward or reverse and a steering angle for one update, by a state machine whose state
 * lives in the move action. driveLandVehicle first measures the goal against the vehicle's forward
 * and side axes, then runs the case of the current state once. The cases ask DriveContext how much
 * room there is: queryFreeRectangle gives the free cells around the vehicle, and
 * obstacleFreeDistance shortens the way to the first obstacle. A change of state takes effect at
 * the next call, and the call that makes it reports drive direction 0.
 */
#include "ai/plan/LandVehicleDrive.h"

#include "ai/plan/BAPMoveActions.h"
#include "ai/plan/PlanObjects.h"

#include "AIInterfaces/AiMovementParts.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/IBot.h"
#include "AIInterfaces/ISearchMapManager.h"
#include "AIPlanInterpreter/ControlFunctions.h"
#include "AIPlanInterpreter/InfanteryControl.h"

#include <algorithm>
#include <cmath>

namespace vesk::tyr3::ai
{
namespace
{
constexpr f32 DrivePi = 3.1415927f;
constexpr f32 DriveHalfPi = DrivePi / 2.0f;
constexpr f32 ThirtyDegrees = 30.0f * DrivePi / 180.0f;
// Not exactly the square root of one half.
constexpr f32 Diagonal = 0.7071f;

// The arcsine of the dot product, from -90 to 90 degrees. It cannot tell front from back: a goal
// 30 degrees off the nose and one 30 degrees off the tail on the same side both give 30. The clamp
// keeps rounding from pushing acos out of its domain, which would give NaN.
f32 driveSideAngle(const Vec2& side, const Vec2& v)
{
    return DriveHalfPi - std::acos(std::clamp(side.dot(v), -1.0f, 1.0f));
}

// One call's view of the vehicle and its free rectangle.
struct DriveContext
{
    IBot* bot;
    AiUnitEntry* vehicle;
    AiShapePart* cover;
    Vec2 p;
    Vec2 lo, hi, m;
    Vec2 origin; // p, or the last valid position when p is off the free cells

    bool queryRectangle()
    {
        // The query may move origin to the last valid position; p keeps the true position, from
        // which distances are measured.
        origin = p;
        return queryFreeRectangle(bot, &origin, &lo, &hi, &m);
    }
    // The rectangle's exit along direction from the origin, then the obstacles on the way
    // from p: the free distance and the reachable point P.
    bool roomAlong(const Vec2& direction, f32* room, Vec2* P)
    {
        // Needs lo, hi and origin from a successful queryRectangle in the same call.
        Vec2 exit, free;
        if (!ControlFunctions::rayExitFromRect(&lo, &hi, &direction, &origin, &exit)) return false;
        const Vec2 vector = exit - p;
        if (!obstacleFreeDistance(bot, vehicle, cover, &vector, &free, room)) return false;
        *P = p + free;
        return true;
    }
    bool queryAndRoomAlong(const Vec2& direction, f32* room, Vec2* P)
    {
        return queryRectangle() && roomAlong(direction, room, P);
    }
};
} // namespace

bool obstacleFreeDistance(IBot* bot, AiUnitEntry* vehicle, AiShapePart* ownCover, const Vec2* vector,
                          Vec2* freeVector, f32* freeDistance)
{
    const f32 r0 = ownCover->getRadius();
    f32 len = horizontalLength(*vector);
    // With a positive radius this also keeps the division below from meeting a zero length.
    if (len < r0) return false;
    const Vec2 U = *vector * (1.0f / len);
    const Vec2 p = horizontalOf(vehicle->getPosition());
    AiHandleList obstacles;
    bot->getPotentialObstacles(obstacles);
    for (AiHandle handle : obstacles)
    {
        AiUnitEntry* o = lookupAiHandle(handle);
        AiShapePart* cover = o ? o->getShapePart() : nullptr;
        if (!cover) continue;
        // Solves |D + t*U| = r for t, the distances at which the path crosses the circle. For a
        // circle of radius 2 centred 10 ahead, b is -20 and disc 400 - 384 = 16, so the path
        // enters at t2 = 8 and leaves at t1 = 12.
        const Vec2 D = p - horizontalOf(o->getPosition());
        const f32 r = cover->getRadius();
        const f32 b = 2.0f * D.dot(U);
        const f32 disc = b * b - 4.0f * (D.lengthSquared() - r * r);
        // The path's line misses or just touches the circle.
        if (disc <= 0.0f) continue;
        const f32 root = std::sqrt(disc);
        const f32 t1 = (root - b) * 0.5f;
        // The whole circle lies behind.
        if (t1 <= 0.0f) continue;
        const f32 t2 = (-b - root) * 0.5f;
        if (t2 >= len) continue;
        // The centre is level with the midpoint of the two roots: t1 = 3 and t2 = -1 put it 1
        // ahead and block, t1 = 1 and t2 = -3 put it 1 behind, and the vehicle may drive out.
        if (t2 < 0.0f)
        {
            // Inside the circle: blocked only when its centre lies ahead.
            if (t1 >= std::fabs(t2)) return false;
            continue;
        }
        // Later obstacles are tested against the shortened path, so the nearest one decides
        // whatever the list order.
        len = t2;
        if (t2 < r0) return false;
    }
    *freeVector = U * len;
    *freeDistance = len;
    return true;
}

bool queryFreeRectangle(IBot* bot, Vec2* position, Vec2* lo, Vec2* hi, Vec2* centre)
{
    AiUnitEntry* own = controlledObject(bot);
    AiMovementPart* mobile = own ? own->getMovementPart() : nullptr;
    ISearchMapQueries* maps = searchMapQueries();
    if (!mobile || !maps) return false;
    const u32 map = u32(mobile->getSearchMap());
    if (!maps->isFree2D(map, *position))
    {
        // The caller's position is overwritten with the fallback, and stays so even if the
        // rectangle query then fails.
        Vec3 last;
        if (!mobile->getLastValidPosition(last)) return false;
        *position = horizontalOf(last);
    }
    return maps->getFreeRectangleAround(map, *position, *lo, *hi, *centre);
}

bool driveLandVehicle(IBot* bot, AiUnitEntry* vehicle, const Vec2* desiredDirection, BAPAMoveToBase* action,
                      f32* driveDirection, f32* steerAngle, f32* motionSign)
{
    AiMovementPart* mobile = vehicle->getMovementPart();
    AiShapePart* cover = vehicle->getShapePart();
    if (!mobile || !cover) return false;

    DriveContext drive{bot, vehicle, cover, horizontalOf(vehicle->getPosition()), {}, {}, {}, {}};
    const Vec3 F = vehicle->getTransform()[2].xyz();
    const Vec2 f = horizontalOf(F);
    // The right-hand side: forward (0, 1) gives (1, 0), so goals on the right get positive angles.
    const Vec2 s = normalizeHorizontal(Vec2(f.y, -f.x));
    const Vec2 dir = *desiredDirection;
    const Vec2 along = dir.lengthSquared() != 0.0f ? dir : f;

    f32 c0 = 1.0f;
    f32 steer = 1.0f;
    if (dir.lengthSquared() != 0.0f)
    {
        c0 = f.dot(dir);
        steer = driveSideAngle(s, dir);
    }
    const f32 sgn = planSign(steer);
    const f32 absAngle = std::fabs(steer);
    const f32 motion = planSign(mobile->getVelocity().dot(F));
    const f32 signedSpeed = mobile->getSpeed() * motion;
    // The direction of travel, which is backward while reversing and the facing direction at rest.
    const Vec2 t = motion != 0.0f ? f * motion : f;
    const f32 tr = mobile->getTurnRadius();
    const f32 halfTurn2 = (tr * 0.5f) * (tr * 0.5f);
    // Compared with the squared room K below, so a fast vehicle gives up a manoeuvre sooner: 5
    // forward gives 36, 5 in reverse 16.
    const f32 standing2 = (signedSpeed + 1.0f) * (signedSpeed + 1.0f);
    // The sign of c0 is needed because the folded angle is just as small for a goal straight
    // behind.
    const bool goalAhead = c0 > 0.0f && ThirtyDegrees > absAngle;
    f32 dd = 0.0f;
    i32& state = action->driveState;

    // Unfolds the angle for a goal behind: 30 degrees off the tail on the right becomes 180 - 30 =
    // 150.
    const auto reflect = [&]
    {
        if (c0 < 0.0f) steer = sgn * DrivePi - steer;
    };
    const auto to = [&](i32 n)
    {
        state = n;
        reflect();
    };

    f32 room = 0.0f;
    Vec2 P;
    switch (state)
    {
    case DMDrive:
    {
        if (c0 >= 0.0f)
        {
            dd = 1.0f;
            break;
        }
        if (!drive.queryAndRoomAlong(f, &room, &P))
        {
            to(DMBackOut);
            break;
        }
        if (room > tr)
        {
            state = DMForwardTurn;
            steer = sgn * DrivePi - steer;
            break;
        }
        // Backs out when the goal is within 72 degrees of the tail, or when the rectangle's narrow
        // side is less than half the turn radius.
        if (absAngle <= 0.8f * DriveHalfPi ||
            tr * 0.5f > std::min(drive.hi.x - drive.lo.x, drive.hi.y - drive.lo.y))
        {
            to(DMBackOut);
            break;
        }
        const Vec2 w = P - drive.m;
        const Vec2 u = drive.p - drive.m;
        steer = sgn * DrivePi - steer;
        if (u.dot(w) > 0.0f)
        {
            // P mirrored through the centre along one axis: with m (10, 10) and P (14, 12), Qz is
            // (14, 8) and Qx is (6, 12). The one with less sideways offset from the vehicle wins,
            // and a tie goes to X.
            const Vec2 Qz(drive.m.x + w.x, drive.m.y - w.y);
            const Vec2 Qx(drive.m.x - w.x, drive.m.y + w.y);
            state = std::fabs(s.dot(Qx - drive.p)) <= std::fabs(s.dot(Qz - drive.p)) ? DMTurnMirrorX
                                                                                     : DMTurnMirrorZ;
        }
        else
        {
            state = DMBackDiagonal;
        }
        break;
    }
    case DMTurnMirrorZ:
    case DMTurnMirrorX:
    {
        if (!drive.queryRectangle())
        {
            to(DMDrive);
            break;
        }
        const f32 h2 = (drive.hi - drive.m).lengthSquared();
        if (!drive.roomAlong(along, &room, &P))
        {
            to(DMDrive);
            break;
        }
        const f32 d = horizontalLength(P - drive.p);
        const Vec2 w = P - drive.m;
        const Vec2 Q = state == DMTurnMirrorZ ? Vec2(drive.m.x + w.x, drive.m.y - w.y)
                                              : Vec2(drive.m.x - w.x, drive.m.y + w.y);
        const Vec2 q = Q - f;
        const f32 L = q.lengthSquared();
        const Vec2 qn = q * (1.0f / L);
        const f32 K = d * d + std::min(L, halfTurn2);
        if (qn.dot(f) < 0.0f || h2 > K || standing2 > K)
            to(state == DMTurnMirrorZ ? DMBackAwayZ : DMBackAwayX);
        else if (goalAhead)
            to(DMDrive);
        else
        {
            dd = 1.0f;
            steer = driveSideAngle(s, qn);
        }
        break;
    }
    case DMBackAwayZ:
    case DMBackAwayX:
    {
        if (!drive.queryRectangle())
        {
            to(DMDrive);
            break;
        }
        const f32 D2 = (drive.hi - drive.lo).lengthSquared();
        const Vec2 m = drive.lo + (drive.hi - drive.lo) * 0.5f;
        if (!drive.roomAlong(along, &room, &P))
        {
            to(DMDrive);
            break;
        }
        const f32 d = horizontalLength(P - drive.p);
        const Vec2 w = normalizeHorizontal(P - m);
        const Vec2 T = m - w;
        const f32 K = d * d + std::min((T - drive.p).lengthSquared(), halfTurn2);
        if (D2 > K || standing2 > K || goalAhead)
            to(DMDrive);
        else
        {
            dd = -1.0f;
            // The negative of driveSideAngle(s, w), since the vehicle reverses away from w: a dot
            // product of 0.5 gives 60 - 90 = -30 degrees.
            steer = std::acos(std::clamp(s.dot(w), -1.0f, 1.0f)) - DriveHalfPi;
        }
        break;
    }
    case DMBackDiagonal:
    {
        if (!drive.queryAndRoomAlong(along, &room, &P))
        {
            to(DMDrive);
            break;
        }
        const f32 d = horizontalLength(P - drive.p);
        const Vec2 w = P - drive.m;
        // Turns w by 45 degrees and then to the opposite side of the centre: w (10, 0) puts R at m
        // - (7.071, 7.071).
        const Vec2 R(drive.m.x - Diagonal * (w.x - w.y), drive.m.y - Diagonal * (w.x + w.y));
        const Vec2 r = R - drive.p;
        const Vec2 rn = normalizeHorizontal(r);
        const f32 K = d * d + std::min(r.lengthSquared(), halfTurn2);
        // A point R ahead cannot be reached in reverse, so the manoeuvre ends.
        if (f.dot(r) > 0.0f || standing2 > K || goalAhead)
            to(DMDrive);
        else
        {
            dd = -1.0f;
            steer = driveSideAngle(s, rn);
        }
        break;
    }
    case DMBackOut:
    {
        const bool rectangle = drive.queryRectangle();
        f32 roomAhead = 0.0f, roomBehind = 0.0f;
        if (rectangle)
        {
            // A failed probe counts as no room, so a blocked rear ends the backing below.
            if (!drive.roomAlong(f, &roomAhead, &P)) roomAhead = 0.0f;
            if (!drive.roomAlong(f * -1.0f, &roomBehind, &P)) roomBehind = 0.0f;
        }
        if (goalAhead || !rectangle || tr <= roomAhead || 1.1f * cover->getRadius() >= roomBehind)
            to(DMDrive);
        else
        {
            dd = -1.0f;
            steer = -steer;
        }
        break;
    }
    case DMForwardTurn:
    {
        const bool ok = drive.queryAndRoomAlong(t, &room, &P);
        // Done before the state is chosen, so the exit sets state directly: going through to()
        // would reflect a second time and fold the angle back.
        reflect();
        if (ok && tr <= room)
            dd = 1.0f;
        else
            state = DMDrive;
        break;
    }
    default:
        break;
    }
    *driveDirection = dd;
    *steerAngle = steer;
    *motionSign = motion;
    return true;
}
} // namespace vesk::tyr3::ai
