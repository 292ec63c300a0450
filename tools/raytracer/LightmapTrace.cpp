/*
 * Holds the arithmetic for lighting one sample and the texts of the progress screen. For a light,
 * cosineTerm gives the strength and the point to look at, tileCamera turns that point into a
 * shadow view, shadowFactor turns the tile's black pixel count into a factor, and applyLight folds
 * both into the running value. shadowMatters tells when the tile can be skipped. The functions
 * keep no state between calls.
 */
#include "tools/raytracer/LightmapTrace.h"

#include "foundation/StringHelpers.h"

#include "foundation/Log.h"
#include "tools/raytracer/RayTracer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vesk::tyr3::tool
{
namespace
{
constexpr f32 Epsilon = 1.1920929e-7f;
} // namespace

f32 cosineTerm(const RayTracerLight& light, const Vec3& p, const Vec3& n, Vec3& target)
{
    if (light.isLamp)
    {
        Vec3 d = light.position - p;
        const f32 length = d.length();
        // Written as negated comparisons so that a NaN length or radius also ends here, before
        // either is divided by.
        if (!(length > 0.0f) || !(light.radius > 0.0f))
        {
            target = light.position;
            return 0.0f;
        }
        const f32 ratio = length / light.radius;
        // At distance 5 with radius 10 the ratio is 0.5 and the falloff 0.75; from the radius
        // outwards the clamp holds it at 0.
        const f32 falloff = std::clamp(1.0f - ratio * ratio, 0.0f, 1.0f);
        d = d * (1.0f / length);
        target = p + d;
        return std::clamp(n.dot(d), 0.0f, 1.0f) * falloff;
    }
    target = p + light.direction;
    return std::clamp(n.dot(light.direction), 0.0f, 1.0f);
}

bool shadowFactor(u32 black, u32 pixTotal, f32& s)
{
    // Signed 64-bit, so more black pixels than the tile has give a negative count instead of
    // wrapping: 300 of 256 gives -44, a factor above 1, which is rejected below.
    const i64 visible = i64(pixTotal) - i64(black);
    s = pixTotal ? 1.0f - f32(visible) / f32(pixTotal) : 0.0f;
    if (pixTotal && std::isfinite(s) && s >= 0.0f && s <= 1.0f) return true;
    KV_LOG_ERROR << "Invalid shadow factor value: " << s << ", visresult: " << visible
                 << ", blockSize: " << pixTotal;
    s = 0.0f;
    return false;
}

f32 applyLight(f32 acc, const RayTracerLight& light, f32 cosine, f32 shadow, f32 ambient)
{
    const f32 lit = 1.0f - shadow * light.shadowIntensity;
    // A pure shadow light scales what has gathered so far, so its place in the order of lights
    // matters. With acc 0.8, shadow 1, shadowIntensity 0.5 and ambient 0.6 the result is max(0.4,
    // 0.3) = 0.4.
    if (light.intensity == 0.0f) return std::max(acc * lit, 0.5f * ambient);
    // Softness lights surfaces facing away too: cosine 0 with softness 0.5 gives 0.5 / 1.5, about
    // 0.33, while cosine 1 still gives 1. The sum is not clamped here.
    return acc + ((cosine + light.softness) / (1.0f + light.softness)) * light.intensity * lit;
}

bool shadowMatters(const RayTracerLight& light, f32 cosine)
{
    // acc + 0 x lit is acc whatever the shadow; NaN cosines are traced as before.
    return light.intensity == 0.0f || light.softness != 0.0f || !(cosine <= 0.0f);
}

Mat4 tileCamera(const Vec3& p, const Vec3& target, const RayTracerLight& light)
{
    Vec3 right(1, 0, 0), up(0, 1, 0), forward(0, 0, 1);
    const Vec3 hint(0, 1, 0);
    Vec3 towards = target - p;
    // Compares the light's own direction, as target - p can carry rounding from the earlier
    // addition to p.
    if (!light.isLamp && light.direction == hint)
    {
        right = Vec3(0, 0, 1);
        up = Vec3(1, 0, 0);
        forward = hint;
    }
    else if (towards.length() >= Epsilon)
    {
        forward = towards;
        forward.normalize();
        const f32 d = forward.dot(hint);
        // A forward axis parallel to hint would make the cross product below zero, leaving nothing
        // to normalize.
        if (std::fabs(d - 1.0f) < Epsilon || std::fabs(d + 1.0f) < Epsilon)
        {
            // Straight up or down: right and up across the forward axis, never along it.
            const f32 sign = d > 0.0f ? 1.0f : -1.0f;
            right = Vec3(0, 0, 1);
            up = Vec3(sign, 0, 0);
            forward = Vec3(0, sign, 0);
        }
        else
        {
            right.cross(hint, forward);
            right.normalize();
            up.cross(forward, right);
            up.normalize();
        }
    }
    return Mat4(Vec4(right.x, right.y, right.z, 0), Vec4(up.x, up.y, up.z, 0),
                Vec4(forward.x, forward.y, forward.z, 0), Vec4(p.x, p.y, p.z, 1));
}

std::string remainingTimeText(double seconds)
{
    const double whole = std::isfinite(seconds) ? std::trunc(seconds) : 0.0;
    // Clamped before the cast, because converting a double outside the integer's range is
    // undefined. 125.9 ends up as 125 and reads "2min 5sec".
    const i64 s = i64(std::clamp(whole, -1e15, 1e15));
    const i64 minutes = s / 60;
    if (minutes == 0) return formatString("%lldsec", static_cast<long long>(s % 60));
    return formatString("%lldmin %lldsec", static_cast<long long>(minutes), static_cast<long long>(s % 60));
}

std::vector<ProgressLine> progressLines(const ProgressValues& v)
{
    std::vector<ProgressLine> lines;
    const double percent = v.total ? 100.0 * double(v.done) / double(v.total) : 100.0;
    lines.push_back({30, formatString("%.2f%%", percent)});
    lines.push_back({70, formatString("Current:%s    %u / %u objects", v.objectName.c_str(), v.objectIndex + 1,
                                v.objectCount ? v.objectCount : 1u)});
    i32 y = 70;
    // Without the block line the following lines move up: samples stand at 110 instead of 150.
    if (!v.onlyNearest) lines.push_back({y += 40, formatString("%u / %u blocks", v.block + 1, v.blockCount)});
    lines.push_back({y += 40, formatString("%u / %u samples", v.done, v.total)});
    // The upper bound of 2e9 still fits the i32 cast below.
    const double rate = std::isfinite(v.samplesPerSecond) ? std::clamp(v.samplesPerSecond, 0.0, 2e9) : 0.0;
    lines.push_back({y += 40, formatString("%d samples/sec", i32(rate))});
    lines.push_back({y += 40, remainingTimeText(v.secondsLeft) + " left"});
    return lines;
}
} // namespace vesk::tyr3::tool
