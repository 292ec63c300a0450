// Small vector helpers of the physics code: cross products by value, finiteness checks,
// projections that give zero instead of dividing by zero, and the shared constants.
//
//   Vec3 arm = cross(r, impulse);
//   Vec3 along = projectOn(velocity, normal);   // zero for a zero normal
#pragma once

#include "foundation/MathTypes.h"

#include <cmath>

namespace vesk::tyr3::world::physics
{
// Physics steps per second.
inline constexpr float PhysicsRate = 30.0f;
inline constexpr float PhysicsStep = 1.0f / PhysicsRate;
inline constexpr float PhysicsPi = 3.1415927f;

// Template class ids the physics rules tell apart.
namespace PhysicsClassId
{
constexpr u32 Engine = 38006;
constexpr u32 Spring = 38017;
constexpr u32 KVSoldier = 38035;
constexpr u32 Projectile = 38037;
constexpr u32 LodObject = 38055;
constexpr u32 LodLevel = 38065;
constexpr u32 PlayerControlObject = 50370;
} // namespace PhysicsClassId

// Faces of this material let point objects and projectiles pass.
inline constexpr u32 PassThroughMaterial = 90;

// Object flag bit 26: small bodies with the simple drag and the simple angular rule.
inline constexpr u32 SimpleDragFlag = 0x4000000;
// Object flag bit 24: the geometry lives in a level-of-detail object below.
inline constexpr u32 LodGeometryFlag = 0x1000000;

inline Vec3 cross(const Vec3& a, const Vec3& b)
{
    Vec3 r;
    return r.cross(a, b);
}

inline bool isFinite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

inline bool isFinite(const Mat4& m)
{
    for (const Vec4& r : m.rows)
        if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.z) || !std::isfinite(r.w))
            return false;
    return true;
}

// v set to zero when any component is not finite.
inline void zeroIfNotFinite(Vec3& v)
{
    if (!isFinite(v)) v = Vec3();
}

// The part of v along axis: axis * (v . axis) / |axis|^2, zero for a zero axis.
inline Vec3 projectOn(const Vec3& v, const Vec3& axis)
{
    const float l = axis.lengthSquared();
    if (l == 0.0f) return Vec3();
    return axis * (v.dot(axis) / l);
}

// v scaled to length (v must not be zero).
inline Vec3 scaledTo(const Vec3& v, float length)
{
    return v * (length / v.length());
}

inline Vec3 rowOf(const Mat4& m, int row)
{
    return m.rows[row].xyz();
}
} // namespace vesk::tyr3::world::physics
