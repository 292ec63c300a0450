/*
 * Holds the transformation, curve, position and armor helpers that networkables call while reading
 * and applying state.
 */
#include "game/networkables/NetworkableMath.h"

#include "net/BitStream.h"
#include "world/FreeCamera.h"
#include "world/IArmor.h"
#include "world/IObject.h"

namespace vesk::tyr3::net
{
void setObjectTransformationFromQuat(world::IObject* object, const Quat& q, float x, float y, float z)
{
    if (!object) return;
    Mat4 m;
    q.toMatrix(m);
    // Set after toMatrix so that the rotation's conversion cannot overwrite the translation.
    m.rows[3] = Vec4(x, y, z, 1.0f);
    world::setObjectTransformation(object, m);
}

// The tangents m0 and m1 are per span, not per second: HistoryRing passes differences of
// neighbouring positions. At t = 0 the weights give p0 and at 1 they give p1; at 0.5 they are 0.5,
// 0.125, 0.5 and -0.125.
Vec3 hermiteInterpolate(const Vec3& p0, const Vec3& m0, const Vec3& p1, const Vec3& m1, float t)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float a = 2.0f * t3 - 3.0f * t2 + 1.0f;
    const float b = t3 - 2.0f * t2 + t;
    const float c = 3.0f * t2 - 2.0f * t3;
    const float d = t3 - t2;
    return Vec3(a * p0.x + b * m0.x + c * p1.x + d * m1.x, a * p0.y + b * m0.y + c * p1.y + d * m1.y,
                a * p0.z + b * m0.z + c * p1.z + d * m1.z);
}

Vec3 readObjectPosition(BitStream* stream, const Vec3* saved, float precision)
{
    // A saved position wins over the stream's base point, and the origin serves when there is
    // neither.
    const Vec3 base = saved ? *saved : stream->hasRelativeBasePoint() ? stream->getRelativeBase() : Vec3();
    return stream->readRelativePosition(base, precision);
}

world::IArmor* armorOf(world::IObject* object)
{
    return object ? interfaceCast<world::IArmor>(
                        object->getComponent(world::ComponentId::Armor, world::IArmor::IID))
                  : nullptr;
}

} // namespace vesk::tyr3::net
