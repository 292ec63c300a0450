#include "world/ObjectRotation.h"

#include "foundation/FloatText.h"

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

Vec3 savedRotationAngles(const Mat4& m)
{
    // In double precision with atan2, which keeps its precision near 0 and 180 degrees where
    // the arc cosine and arc sine above lose it.
    constexpr double degrees = 180.0 / 3.14159265358979323846;
    const Vec3 r0 = m.rows[0].xyz(), f = m.rows[2].xyz();
    const double fx = f.x, fy = f.y, fz = f.z;
    const double level = std::hypot(fx, fz);
    double yaw, roll = 0.0;
    if (level > 1e-6)
    {
        yaw = std::atan2(fx, fz);
        // The level right axis (cos yaw, 0, -sin yaw) and the up axis across it and forward.
        const double rx = fz / level, rz = -fx / level;
        const double ux = fy * rz, uy = fz * rx - fx * rz, uz = -fy * rx;
        roll = std::atan2(r0.x * ux + r0.y * uy + r0.z * uz, r0.x * rx + r0.z * rz);
    }
    else
        yaw = std::atan2(-double(r0.z), double(r0.x));
    const double pitch = std::atan2(-fy, level);
    auto saved = [](double radians)
    {
        const f32 a = roundToThousandths(f32(radians * degrees));
        return a == -180.0f ? 180.0f : a;
    };
    return {saved(yaw), saved(pitch), saved(roll)};
}

void setObjectRotation(Mat4& m, const Vec3& angles)
{
    m.setRotation(angles);
}
} // namespace vesk::tyr3::world
