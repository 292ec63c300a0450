// The bit stream's compound codings (signed values, vectors, relative positions, quantised
// floats and rotations), written alike through a stream and through its appender: `Out`
// has writeUInt, writeBool and failValueRange.
//
//   coding::writeQuat(out, rotation, 32);
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"
#include "io/NetworkSettings.h"

#include <bit>
#include <cmath>

namespace vesk::tyr3::net::coding
{
// Bits per component of the relative-position size classes; class 0 is three raw floats.
inline constexpr u32 RelativeClassBits[4] = {32, 20, 16, 12};

// M(n) = 2^n - 1 for n up to 32, in the extended precision the products are formed in.
inline long double unitSteps(u32 numBits)
{
    return numBits >= 32 ? 4294967295.0L : static_cast<long double>((u64(1) << numBits) - 1);
}

// Sign bit, then the magnitude in numBits - 1 bits.
template <class Out> void writeSigned(Out& out, i32 value, u32 numBits)
{
    const u32 magnitude = value < 0 ? 0u - u32(value) : u32(value);
    out.writeBool(value < 0);
    if (numBits > 1) out.writeUInt(magnitude, numBits - 1);
}

template <class Out> void writeVec3(Out& out, const Vec3& value)
{
    out.writeUInt(std::bit_cast<u32>(value.x), 32);
    out.writeUInt(std::bit_cast<u32>(value.y), 32);
    out.writeUInt(std::bit_cast<u32>(value.z), 32);
}

// A 2-bit size class by the distance from base in steps of precision, then the steps of each
// component (class 0: the position's three raw floats).
template <class Out>
void writeRelativePosition(Out& out, const Vec3& position, const Vec3& base, float precision)
{
    const float scale = 1.0f / precision;
    const float d[3] = {position.x - base.x, position.y - base.y, position.z - base.z};
    // A negative precision flips every component twice (write and read), so only its size counts.
    const float m = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) * std::fabs(scale);
    u32 sizeClass = 0;
    if (relativeCompressionEnabled)
    {
        if (2048.0f > m)
            sizeClass = 3;
        else if (32768.0f > m)
            sizeClass = 2;
        else if (524288.0f > m)
            sizeClass = 1;
    }
    out.writeUInt(sizeClass, 2);
    if (sizeClass == 0)
    {
        writeVec3(out, position);
        return;
    }
    const u32 bits = RelativeClassBits[sizeClass];
    for (float component : d)
        writeSigned(out, i32(component * scale), bits);
}

// t <= 1 as trunc(t x M(n)); error 4 and nothing written outside.
template <class Out> void writeUnitFraction(Out& out, float t, u32 numBits)
{
    if (!(t >= 0.0f && t <= 1.0f) || numBits == 0 || numBits > 32)
    {
        out.failValueRange();
        return;
    }
    const long double product = static_cast<long double>(t) * unitSteps(numBits);
    out.writeUInt(static_cast<u32>(product), numBits);
}

// v in [-range, range] as the unit fraction (v / range + 1) / 2.
template <class Out> void writeRangedFloat(Out& out, float v, u32 numBits, float range)
{
    const float unit = v / range;
    if (!(v >= -range && v <= range) || !(unit >= -1.0f && unit <= 1.0f))
    {
        out.failValueRange();
        return;
    }
    writeUnitFraction(out, (unit + 1.0f) / 2.0f, numBits);
}

// The sign of w, then x, y and z (scaled into [-1, 1] when one lies outside).
template <class Out> void writeQuat(Out& out, const Quat& q, u32 numBits)
{
    out.writeBool(q.w < 0.0f);
    float c[3] = {q.x, q.y, q.z};
    const bool unit = std::fabs(c[0]) <= 1.0f && std::fabs(c[1]) <= 1.0f && std::fabs(c[2]) <= 1.0f;
    if (unit)
    {
        for (float v : c)
            writeRangedFloat(out, v, numBits, 1.0f);
        return;
    }
    // A rotation stored unnormalised: scale by its length so that the parts fit.
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    for (float v : c)
    {
        const float scaled = length > 0.0f ? v / length : v;
        if (!(scaled >= -1.0f && scaled <= 1.0f))
        {
            out.failValueRange();
            return;
        }
        writeUnitFraction(out, (scaled + 1.0f) / 2.0f, numBits);
    }
}
} // namespace vesk::tyr3::net::coding
