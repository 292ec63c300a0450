/*
 * Answers transform and height queries for a point that has no unit behind it.
 */
#include "ai/AiPointObject.h"

#include "ai/AiUnitEntries.h"

namespace vesk::tyr3::ai
{
AiPointObject::AiPointObject(const Vec3& position, i32 side, u32 informationTypes)
    : informationTypes(informationTypes), position(position), transform(Mat4::identity()), side(side)
{
    transform[0] = Vec4(0.0f, 0.0f, 1.0f, 0.0f);
    transform[1] = Vec4(0.0f, 1.0f, 0.0f, 0.0f);
    // getDirection reads this row as the facing.
    transform[2] = Vec4(1.0f, 0.0f, 0.0f, 0.0f);
    transform[3] = Vec4(position, 1.0f);
}

Mat4 AiPointObject::getTransform() const
{
    // The stored row 3 goes stale when the owner changes position, so a copy gets the current one.
    Mat4 m = transform;
    m[3] = Vec4(position, 1.0f);
    return m;
}

f32 AiPointObject::getHeightAboveSurface() const
{
    return heightAboveSurfaceAt(position);
}

f32 AiPointObject::getClearanceAlong(const Vec3& d) const
{
    return clearanceAlong(position, d, 1.0f / 6.0f);
}
} // namespace vesk::tyr3::ai
