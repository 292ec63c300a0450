#include "world/ObjectRotation.h"

#include <cmath>

namespace vesk::tyr3::world
{
namespace
{
// 180 / pi in single precision: 57.2957763671875.
constexpr double ObjectDegreeFactor = double(180.0f / 3.14159265f);

double clampedAcos(float x)
{
    return std::acos(double(x > 1.0f ? 1.0f : (x < -1.0f ? -1.0f : x)));
}
double clampedAsin(float x)
{
    return std::asin(double(x > 1.0f ? 1.0f : (x < -1.0f ? -1.0f : x)));
}
} // namespace

Vec3 objectRotationAngles(const Mat4& m)
{
    const Vec3 r0 = m.rows[0].xyz(), r1 = m.rows[1].xyz(), r2 = m.rows[2].xyz();

    Vec3 b;
    b.cross(r2, Vec3(0.0f, 1.0f, 0.0f));
    b.normalize();
    float roll = float(180.0 - ObjectDegreeFactor * clampedAcos(r0.dot(b)));
    if (r0.y < 0.0f) roll = -roll;

    float pitch = float(-clampedAsin(r2.y));
    pitch = float(pitch * ObjectDegreeFactor);

    Vec3 a;
    float yaw;
    if (std::fabs(r2.y) < 0.95f)
    {
        a.set(r2.x, 0.0f, r2.z);
        a.normalize();
        yaw = float(ObjectDegreeFactor * clampedAcos(a.z));
    }
    else
    {
        a.set(r1.x, 0.0f, r1.z);
        a.normalize();
        yaw = float(ObjectDegreeFactor * clampedAcos(a.z));
        if (pitch < 0.0f) yaw += 180.0f;
    }
    if (a.x < 0.0f) yaw = 360.0f - yaw;
    if (yaw > 180.0f) yaw -= 360.0f;
    if (yaw < -180.0f) yaw += 360.0f;
    return {yaw, pitch, roll};
}

void setObjectRotation(Mat4& m, const Vec3& angles)
{
    m.setRotation(angles);
}
} // namespace vesk::tyr3::world
