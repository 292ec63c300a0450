// Small helpers the game object classes share: the template class of an object and the
// turns the soldier builds its bone overrides and camera from.
#pragma once

#include "foundation/MathTypes.h"
#include "game/classes/GameClassIds.h"
#include "world/IArmor.h"
#include "world/IObject.h"
#include "world/IObjectTemplate.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace kv::game
{
constexpr float DegreesToRadians = 3.14159265358979f / 180.0f;

// The class id of the object's template; 0 without object or template.
inline vesk::tyr3::u32 templateClassIdOf(vesk::tyr3::world::IObject* o)
{
    vesk::tyr3::world::IObjectTemplate* t = o ? o->getTemplate() : nullptr;
    return t ? t->getClassId() : 0;
}

// The first engine part (class 38006) along the sibling chain from o, each searched down its
// children before the next sibling (pre-order); null when none.
inline vesk::tyr3::world::IObject* findEngineObject(vesk::tyr3::world::IObject* o)
{
    for (; o; o = o->getNextSibling())
    {
        if (templateClassIdOf(o) == ClassIds::Engine) return o;
        if (vesk::tyr3::world::IObject* below = findEngineObject(o->getFirstChild())) return below;
    }
    return nullptr;
}

// The name of the object's template; empty without object or template.
inline std::string templateNameOf(vesk::tyr3::world::IObject* o)
{
    vesk::tyr3::world::IObjectTemplate* t = o ? o->getTemplate() : nullptr;
    return t ? t->getName() : std::string();
}

// The object's own armour component, or null (also without an object).
inline vesk::tyr3::world::IArmor* armorOf(vesk::tyr3::world::IObject* o)
{
    using namespace vesk::tyr3;
    return o ? interfaceCast<world::IArmor>(o->getComponent(world::ComponentId::Armor, world::IArmor::IID))
             : nullptr;
}

// The rotation about x by pitch followed by the rotation about y by yaw (degrees, row
// vectors); each angle is kept within 1000 radians before its sine and cosine are taken.
inline vesk::tyr3::Mat4 pitchThenYaw(float pitch, float yaw)
{
    using vesk::tyr3::Mat4;
    using vesk::tyr3::Vec4;
    const float p = std::clamp(pitch * DegreesToRadians, -1000.0f, 1000.0f);
    const float y = std::clamp(yaw * DegreesToRadians, -1000.0f, 1000.0f);
    Mat4 rx = Mat4::identity(), ry = Mat4::identity(), m;
    rx.rows[1] = Vec4(0.0f, std::cos(p), std::sin(p), 0.0f);
    rx.rows[2] = Vec4(0.0f, -std::sin(p), std::cos(p), 0.0f);
    ry.rows[0] = Vec4(std::cos(y), 0.0f, -std::sin(y), 0.0f);
    ry.rows[2] = Vec4(std::sin(y), 0.0f, std::cos(y), 0.0f);
    m.setMul(rx, ry);
    return m;
}
// Brings v to unit length: one whose squared length is within the float epsilon of 1 is
// left as it is; false (v unchanged) for one whose squared length is below it.
inline bool normalizeWithinTolerance(vesk::tyr3::Vec3& v)
{
    constexpr float Tolerance = 1.1920929e-07f;
    const float sq = v.lengthSquared();
    if (std::fabs(sq - 1.0f) <= Tolerance) return true;
    if (sq < Tolerance) return false;
    v = v * (1.0f / std::sqrt(sq));
    return true;
}

// The integer part of v (toward zero), held within the 32-bit range; 0 for NaN. Values
// from level scripts may be anything, and a plain conversion out of range is undefined.
inline vesk::tyr3::i32 wholePart(float v)
{
    if (!(v == v)) return 0;
    if (v >= 2147483520.0f) return 2147483520;
    if (v <= -2147483648.0f) return -2147483647 - 1;
    return vesk::tyr3::i32(v);
}

// Rebuilds the rotation rows of m from up and facing: up and facing normalised, right =
// up x facing, facing = right x up, up = facing x right. False, m unchanged, at the first
// axis that cannot be normalised.
inline bool orthonormalizeAxes(vesk::tyr3::Mat4& m, vesk::tyr3::Vec3 up, vesk::tyr3::Vec3 facing)
{
    using vesk::tyr3::Vec3;
    using vesk::tyr3::Vec4;
    Vec3 right;
    if (!normalizeWithinTolerance(up) || !normalizeWithinTolerance(facing)) return false;
    right.cross(up, facing);
    if (!normalizeWithinTolerance(right)) return false;
    facing.cross(right, up);
    if (!normalizeWithinTolerance(facing)) return false;
    up.cross(facing, right);
    if (!normalizeWithinTolerance(up)) return false;
    m.rows[0] = Vec4(right.x, right.y, right.z, 0.0f);
    m.rows[1] = Vec4(up.x, up.y, up.z, 0.0f);
    m.rows[2] = Vec4(facing.x, facing.y, facing.z, 0.0f);
    return true;
}
} // namespace kv::game
