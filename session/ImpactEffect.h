// The effect two materials raise where they meet, on the server and the client alike.
//
//   const Vec3 n = unitVector(normal);
//   spawnImpactEffect(position, first, second, cosA, normal, speed);
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

namespace vesk::tyr3::world
{
class IObject;
}

namespace kv::session
{
using vesk::tyr3::f32;
using vesk::tyr3::i32;
using vesk::tyr3::Vec3;

// Unit length; a vector already within the float epsilon of it stays, one too short
// becomes zero.
Vec3 unitVector(const Vec3& v);
// The material manager's effect of the pair at the intensity, made at the position and
// turned along the normal; null when the pair has none (or on a dedicated server).
vesk::tyr3::world::IObject* spawnImpactEffect(const Vec3& position, i32 firstMaterial, i32 secondMaterial,
                                              f32 intensity, const Vec3& normal, f32 speed);
} // namespace kv::session
