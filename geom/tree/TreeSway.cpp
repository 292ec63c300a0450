/*
 * Works out how far a tree tilts in the wind and after a push, with helpers for directions on the
 * ground. TreeSway::compute adds two sine swings at right angles, using the shared TreeSwayParams
 * and the tree's own phases and speed. TreeForcedSway::compute puts the push on top and updates
 * the push's state as it goes, so it expects times that move forward. The random values come from
 * one program-wide generator, so adding or reordering draws changes the later ones.
 */
#include "geom/tree/TreeSway.h"

#include "foundation/ByteOrder.h"
#include "foundation/Random.h"
#include "io/Stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vesk::tyr3::geom
{
namespace
{
constexpr float SwayTwoPi = 6.28318530717958f;
constexpr float SwayEpsilon = 1.1920929e-7f;
constexpr float SwayEpsilonSquared = 1.4210855e-14f;
constexpr u32 SwayParamsBlockBytes = 39;

float swaySin(float angle)
{
    return std::sin(std::clamp(angle, -1000.0f, 1000.0f));
}

void putSwayF32(u8* p, float v)
{
    u32 bits = 0;
    std::memcpy(&bits, &v, 4);
    writeLE32(p, bits);
}

float takeSwayF32(const u8* p)
{
    const u32 bits = readLE32(p);
    float v = 0.0f;
    std::memcpy(&v, &bits, 4);
    return v;
}
} // namespace

float treeRandomUnit()
{
    return RandomGenerator::unitDraw(globalRandomGenerator.next());
}

Vec2 normaliseSwayDirection(const Vec2& d)
{
    const float l2 = d.lengthSquared();
    if (std::fabs(l2 - 1.0f) < SwayEpsilon) return d;
    if (l2 < SwayEpsilonSquared) return Vec2(0.0f, 0.0f);
    const float l = std::sqrt(l2);
    return Vec2(d.x / l, d.y / l);
}

Vec2 swaySecondaryAxis(const Vec2& direction)
{
    return Vec2(-direction.y, direction.x);
}

Vec2 treeForwardDirection(const Mat4& transform)
{
    return normaliseSwayDirection(Vec2(transform.rows[2].x, transform.rows[2].z));
}

float treeViewAngleFraction(const Mat4& transform, const Vec2& forward, const Vec3& camera)
{
    const Vec3 t = transform.rows[3].xyz();
    const Vec2 d = normaliseSwayDirection(Vec2(camera.x - t.x, camera.z - t.z));
    // f follows the cosine and not the angle: 60 degrees off the forward axis gives about 0.125.
    // The factor just under 0.25 keeps f between about 0.000025 and 0.499975, so the mirrored half
    // stays below 1. A camera straight above has a zero d and gets 0.25.
    const float f = 0.25f - 0.249975f * d.dot(forward);
    return d.dot(Vec2(transform.rows[0].x, transform.rows[0].z)) < 0.0f ? 1.0f - f : f;
}

TreeSwayParams::TreeSwayParams()
{
    const float a = treeRandomUnit() * SwayTwoPi;
    Vec2 d(std::cos(a), std::sin(a));
    setDirection(d);
    // This is the rule of setPeriod at the default period: 0.5 x 0.2 = 0.1.
    secondRate = treeRandomUnit() * 0.1f;
}

void TreeSwayParams::setDirection(Vec2& d)
{
    d = normaliseSwayDirection(d);
    direction = d;
    secondaryAxis = swaySecondaryAxis(direction);
}

// A second rate chosen by the caller has to be set after the period, because this call replaces
// it.
void TreeSwayParams::setPeriod(float v)
{
    period = v;
    secondRate = treeRandomUnit() * 0.5f * v;
}

bool TreeSwayParams::read(io::Stream* stream)
{
    u8 b[SwayParamsBlockBytes];
    if (!stream || io::streamReadBytes(stream, b, SwayParamsBlockBytes) != SwayParamsBlockBytes) return false;
    // The fields are assigned directly, since setPeriod would draw a new second rate over the
    // stored one. The direction goes through setDirection, which rebuilds the secondary axis that
    // the block does not contain.
    secondRate = takeSwayF32(b);
    range = takeSwayF32(b + 4);
    period = takeSwayF32(b + 8);
    windFactor = takeSwayF32(b + 12);
    Vec2 d(takeSwayF32(b + 16), takeSwayF32(b + 20));
    forcePeriod = takeSwayF32(b + 24);
    forceRange = takeSwayF32(b + 28);
    forceLength = takeSwayF32(b + 32);
    enabled = b[36] != 0;
    forceEnabled = b[37] != 0;
    staticForceMode = b[38] != 0;
    setDirection(d);
    return true;
}

bool TreeSwayParams::write(io::Stream* stream) const
{
    u8 b[SwayParamsBlockBytes];
    const float values[] = {secondRate,  range,       period,     windFactor, direction.x,
                            direction.y, forcePeriod, forceRange, forceLength};
    for (u32 i = 0; i < 9; ++i)
        putSwayF32(b + 4 * i, values[i]);
    b[36] = enabled ? 1 : 0;
    b[37] = forceEnabled ? 1 : 0;
    b[38] = staticForceMode ? 1 : 0;
    return stream && io::streamWriteBytes(stream, b, SwayParamsBlockBytes) == SwayParamsBlockBytes;
}

TreeSway::TreeSway()
{
    firstPhase = treeRandomUnit() * SwayTwoPi;
    secondPhase = treeRandomUnit() * SwayTwoPi;
    speed = 1.0f + treeRandomUnit() * 0.4f;
}

TreeSwayTilt TreeSway::compute(float t, const TreeSwayParams& params, float w)
{
    TreeSwayTilt tilt;
    if (!params.getEnabled()) return tilt;
    // The period setting acts as a rate: at 0.2 and speed 1 the tree swings once in 5 seconds.
    const float s1 = swaySin(params.getPeriod() * speed * (SwayTwoPi * t + firstPhase));
    const Vec2& d = params.getDirection();
    tilt.x = d.x * params.getRange() * s1;
    tilt.z = d.y * params.getRange() * s1;
    const float s2 =
        swaySin(params.getSecondRate() * speed * (SwayTwoPi * t + secondPhase)) * params.getWindFactor();
    const Vec2& a = params.getSecondaryAxis();
    tilt.x += a.x * params.getRange() * s2;
    tilt.z += a.y * params.getRange() * s2;
    tilt.x *= w;
    tilt.z *= w;
    return tilt;
}

bool TreeSway::read(io::Stream* stream)
{
    u8 b[12];
    if (!stream || io::streamReadBytes(stream, b, 12) != 12) return false;
    firstPhase = takeSwayF32(b);
    secondPhase = takeSwayF32(b + 4);
    speed = takeSwayF32(b + 8);
    return true;
}

bool TreeSway::write(io::Stream* stream) const
{
    u8 b[12];
    putSwayF32(b, firstPhase);
    putSwayF32(b + 4, secondPhase);
    putSwayF32(b + 8, speed);
    return stream && io::streamWriteBytes(stream, b, 12) == 12;
}

TreeSwayTilt TreeForcedSway::compute(float t, const TreeSwayParams& params, float w)
{
    TreeSwayTilt tilt = TreeSway::compute(t, params, w);
    // A static push leans the tree by force x 90 degrees, 45 for a force of 0.5, without swing or
    // decay. The weight w scales only the wind part.
    if (params.getStaticForceMode())
    {
        tilt.x += forceDirection.x * force * 90.0f;
        tilt.z += forceDirection.y * force * 90.0f;
        return tilt;
    }
    if (force == 0.0f || !params.getForceEnabled()) return tilt;
    const float remaining = forceEndTime - t;
    if (pushInitialForce == 0.0f) pushInitialForce = force;
    if (remaining < 0.0f)
    {
        force = 0.0f;
        pushStarting = true;
        pushInitialForce = 0.0f;
        return tilt;
    }
    const float omega = SwayTwoPi / params.getForcePeriod();
    if (pushStarting)
    {
        pushStarting = false;
        // Shifts the sine to start from 0 at the first evaluation, so the push sets in without a
        // jump.
        pushTimeOrigin = t * omega;
    }
    const float s = swaySin(omega * t - pushTimeOrigin) * force;
    tilt.x += forceDirection.x * params.getForceRange() * s;
    tilt.z += forceDirection.y * params.getForceRange() * s;
    // The new force serves the next call. With a length of 2.5 and an initial force of 0.5, 1.5
    // seconds remaining give 0.3.
    force = params.getForceLength() != 0.0f ? remaining / params.getForceLength() * pushInitialForce : 0.0f;
    return tilt;
}

void TreeForcedSway::applySway(const Vec2& direction, float f, const Mat4& transform, float time,
                               const TreeSwayParams& params)
{
    if (force != 0.0f && !params.getStaticForceMode()) return;
    const Vec3 world(direction.x, 0.0f, direction.y);
    // Into the tree's frame: the transpose of the rotation.
    const float localX = world.dot(transform.rows[0].xyz());
    const float localZ = world.dot(transform.rows[2].xyz());
    // The components are swapped because a tilt about X moves the crown along Z: a push along
    // local Z becomes (1, 0) and tilts the tree about X alone.
    forceDirection = normaliseSwayDirection(Vec2(localZ, localX));
    applySwayForce(f, time, params);
}

void TreeForcedSway::applySwayForce(float f, float time, const TreeSwayParams& params)
{
    force = f;
    forceEndTime = time + params.getForceLength();
}
} // namespace vesk::tyr3::geom
