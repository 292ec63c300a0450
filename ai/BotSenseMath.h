// The geometry of a bot's senses: the sensing cones per view category and shell, the eight
// horizontal direction sectors, the look-around ages they cover, and the distance of a point
// to a shot line on the ground plane.
//
//   u32 axis, quadrant; f32 va, vq;
//   if (classifyDirectionSectors(&axis, &quadrant, &va, &vq, &forward)) ...
//   coverLookAroundAges(ages, sensingAngle(row, shell) / 2, forward);
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <array>

namespace vesk::tyr3::ai
{
// View categories (rows) and distance shells (columns) of the sensing cones.
constexpr u32 SensingViewCategories = 2;
constexpr u32 SensingShells = 3;

// The full opening angle of a cone in radians, and the cosine of a quarter of it. A row or
// shell outside the table reads row 0, shell 0.
f32 sensingAngle(u32 viewCategory, u32 shell);
f32 sensingQuarterCosine(u32 viewCategory, u32 shell);

// The lines of sight tried on an object of the radius at the distance from the eye: 30 x
// radius / distance truncated, within 1 to 10 (10 at distance 0).
u32 sensingSampleCount(f32 radius, f32 distance);

// Axis sectors 0 (+z), 1 (+x), 2 (-z), 3 (-x), centred on the axes; quadrant sectors 4 (+x, +z),
// 5 (+x, -z), 6 (-x, -z), 7 (-x, +z). Writes the direction's axis sector with its projection on
// the bounding diagonal and its quadrant sector with its projection on the bounding axis;
// false, writing nothing, for a direction without a horizontal part.
bool classifyDirectionSectors(u32* axisSector, u32* quadrantSector, f32* axisValue, f32* quadrantValue,
                              const Vec3* direction);

// Scales the ages of the sectors a cone of the half-angle (radians) covers around the
// horizontal forward direction: a sector fully inside goes to 0, a partly covered one by the
// share left. Nothing changes for a vertical direction.
void coverLookAroundAges(std::array<f32, 8>& ages, f32 halfAngle, const Vec3& forward);

// Distance from P to the segment A..B in the x-z plane; |P - A| for A = B.
f32 distanceToSegmentXZ(const Vec3& p, const Vec3& a, const Vec3& b);
} // namespace vesk::tyr3::ai
