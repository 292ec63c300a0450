/*
 * Turns a view direction and a cone angle into reductions of eight look-around ages, and answers
 * smaller questions of cone size, sample count and distance to a line. The eight sectors form two
 * overlapping rings of four, turned by 45 degrees against each other, so a direction falls into
 * one sector of each ring. coverLookAroundAges classifies the direction first, then hands each
 * ring's sector and projection to coverSector, which recovers the angle from the projection.
 */
#include "ai/BotSenseMath.h"

#include <algorithm>
#include <cmath>

namespace vesk::tyr3::ai
{
namespace
{
constexpr f32 DegreesToRadians = 3.14159265f / 180.0f;
constexpr f32 Epsilon = 1.1920929e-7f;
constexpr f32 Diagonal = 0.7071068f;
constexpr f32 QuarterTurn = 1.5707964f;

struct SensingCone
{
    f32 angle;
    f32 quarterCosine;
};

const SensingCone& cone(u32 row, u32 shell)
{
    static const auto table = []
    {
        const f32 degrees[SensingViewCategories][SensingShells] = {{100.0f, 60.0f, 30.0f}, {75.0f, 45.0f, 15.0f}};
        std::array<std::array<SensingCone, SensingShells>, SensingViewCategories> t{};
        for (u32 r = 0; r < SensingViewCategories; ++r)
            for (u32 s = 0; s < SensingShells; ++s)
            {
                const f32 angle = degrees[r][s] * DegreesToRadians;
                t[r][s] = {angle, std::cos(angle * 0.25f)};
            }
        return t;
    }();
    if (row >= SensingViewCategories || shell >= SensingShells) return table[0][0];
    return table[row][shell];
}

// In C++ the remainder of a negative number is not positive, hence the added 4: -1 gives 3, the
// sector before 0.
u32 mod4(i32 v)
{
    return u32(((v % 4) + 4) % 4);
}

// One sector with its two neighbours: the share of the cone beyond the sector's bounding
// line on either side reduces the neighbour, the rest the sector itself.
void coverSector(std::array<f32, 8>& ages, f32 halfAngle, f32 value, u32 sector, u32 previous, u32 next)
{
    // The angle from the bounding line shared with the previous sector; the clamp keeps a rounding
    // excess over 1 from turning acos into NaN. With a half-angle of 50 degrees and phi 82, 58
    // degrees of this sector are covered and 42 of the next, which keep 32/90 and 48/90 of their
    // ages. Half-angles up to a quarter turn keep the factors from going negative.
    const f32 phi = std::acos(std::clamp(value, 0.0f, 1.0f));
    f32 covered;
    const f32 d1 = halfAngle - phi;
    if (d1 > 0.0f)
    {
        ages[previous] *= 1.0f - d1 / QuarterTurn;
        covered = QuarterTurn;
    }
    else
    {
        covered = d1 + QuarterTurn;
    }
    const f32 d2 = halfAngle - (QuarterTurn - phi);
    if (d2 > 0.0f)
        ages[next] *= 1.0f - d2 / QuarterTurn;
    else
        covered += d2;
    ages[sector] *= 1.0f - covered / QuarterTurn;
}
} // namespace

f32 sensingAngle(u32 viewCategory, u32 shell)
{
    return cone(viewCategory, shell).angle;
}

f32 sensingQuarterCosine(u32 viewCategory, u32 shell)
{
    return cone(viewCategory, shell).quarterCosine;
}

u32 sensingSampleCount(f32 radius, f32 distance)
{
    constexpr u32 MaxSamples = 10;
    if (!(distance > 0.0f)) return MaxSamples;
    // Radius 1 at distance 8 gives 3.75, so 3 samples. The limit is tested before the conversion,
    // since a float too large for u32 has no defined result.
    const f32 n = 30.0f * radius / distance;
    return n >= f32(MaxSamples) ? MaxSamples : std::max(1u, u32(std::max(0.0f, n)));
}

bool classifyDirectionSectors(u32* axisSector, u32* quadrantSector, f32* axisValue, f32* quadrantValue,
                              const Vec3* direction)
{
    f32 x = direction->x;
    f32 z = direction->z;
    const f32 lengthSquared = x * x + z * z;
    if (lengthSquared < Epsilon * Epsilon) return false;
    if (std::fabs(lengthSquared - 1.0f) >= Epsilon)
    {
        const f32 length = std::sqrt(lengthSquared);
        x /= length;
        z /= length;
    }
    // The signs of the two diagonal projections pick the axis sector: (x 0.6, z 0.8) gives a =
    // 0.99 and b = -0.14, so sector 0 with value 0.14, and quadrant 4 with value 0.8.
    const f32 a = Diagonal * (x + z);
    const f32 b = Diagonal * (x - z);
    if (a < 0.0f && b < 0.0f)
        *axisSector = 3, *axisValue = -a;
    else if (a < 0.0f)
        *axisSector = 2, *axisValue = b;
    else if (b < 0.0f)
        *axisSector = 0, *axisValue = -b;
    else
        *axisSector = 1, *axisValue = a;
    if (z >= 0.0f)
    {
        if (x >= 0.0f)
            *quadrantSector = 4, *quadrantValue = z;
        else
            *quadrantSector = 7, *quadrantValue = -x;
    }
    else if (x >= 0.0f)
        *quadrantSector = 5, *quadrantValue = x;
    else
        *quadrantSector = 6, *quadrantValue = -z;
    return true;
}

void coverLookAroundAges(std::array<f32, 8>& ages, f32 halfAngle, const Vec3& forward)
{
    u32 axis = 0, quadrant = 4;
    f32 axisValue = 0.0f, quadrantValue = 0.0f;
    if (!classifyDirectionSectors(&axis, &quadrant, &axisValue, &quadrantValue, &forward)) return;
    coverSector(ages, halfAngle, axisValue, axis, mod4(i32(axis) - 1), mod4(i32(axis) + 1));
    coverSector(ages, halfAngle, quadrantValue, quadrant, 4 + mod4(i32(quadrant) - 5), 4 + mod4(i32(quadrant) - 3));
}

f32 distanceToSegmentXZ(const Vec3& p, const Vec3& a, const Vec3& b)
{
    const f32 dx = b.x - a.x, dz = b.z - a.z;
    const f32 pax = p.x - a.x, paz = p.z - a.z;
    const f32 lengthSquared = dx * dx + dz * dz;
    // P lies before A, or the segment is a point; the zero test also protects the division below.
    if (lengthSquared == 0.0f || dx * pax + dz * paz < 0.0f) return std::sqrt(pax * pax + paz * paz);
    const f32 bpx = b.x - p.x, bpz = b.z - p.z;
    if (dx * bpx + dz * bpz < 0.0f) return std::sqrt(bpx * bpx + bpz * bpz);
    return std::fabs(pax * dz - paz * dx) / std::sqrt(lengthSquared);
}
} // namespace vesk::tyr3::ai
