// The geometry the networkables share: a replicated rotation and position turned back into
// an object's transformation, and the cubic curve ghosts are smoothed along.
#pragma once

#include "foundation/MathTypes.h"

namespace vesk::tyr3::world
{
class IObject;
}

namespace vesk::tyr3::net
{
// The rotation of q (scaled by 2 / |q|^2) with the translation (x, y, z), set on the object
// relative to its parent when it has one.
void setObjectTransformationFromQuat(world::IObject* object, const Quat& q, float x, float y, float z);

// (2t^3 - 3t^2 + 1) p0 + (t^3 - 2t^2 + t) m0 + (3t^2 - 2t^3) p1 + (t^3 - t^2) m1.
Vec3 hermiteInterpolate(const Vec3& p0, const Vec3& m0, const Vec3& p1, const Vec3& m1, float t);
} // namespace vesk::tyr3::net
