// The small mathematics the AI shares: three response curves that turn a ratio into a score
// (one table read, no interpolation), tests on axis-aligned rectangles in the horizontal
// plane, conversions between world vectors and the AI's horizontal vectors (x, z), and the
// footprint of an object's box that cover code works with.
//
//   fillSigmoidCurve(); fillSixthPowerCurve(); fillRiseCurve(); // the AI main object's constructor
//   float score = riseCurveLookup(distance / range);
//   Vec2 flat; vec3ToVec2(position, flat);                      // (position.x, position.z)
#pragma once

#include "AIInterfaces/AiHandleTable.h"
#include "foundation/MathTypes.h"

#include <vector>
#include <memory>

namespace vesk::tyr3::ai
{
struct MapPos;

// Entries 0 to 100 of each curve table; entry k stands for x = k / 100.
constexpr int CurveEntryCount = 101;

void fillRiseCurve();
void fillSixthPowerCurve();
void fillSigmoidCurve();

// x > 1: 1.0; x < 0 (or not a number): 0.0; else entry trunc(100 x).
float riseCurveLookup(float x);
// x > 1: 1 + 0.01 x; x < 0 (or not a number): 0.0; else entry trunc(100 x).
float sixthPowerCurveLookup(float x);
// x >= 1: 1.0; x < 0 (or not a number): 0.0; else entry trunc(100 x).
float sigmoidCurveLookup(float x);

// The rectangle with minimum corner a and centre c holds p (edges included).
bool pointInRect2d(const Vec2& p, const Vec2& a, const Vec2& c);
// The rectangle [a, b] holds p (edges included).
bool pointInBox2d(const Vec2& p, const Vec2& a, const Vec2& b);
// out = 2c - a, the corner opposite a.
Vec2& rectFarCorner(const Vec2& a, const Vec2& c, Vec2& out);
Vec2& vec2Midpoint(const Vec2& a, const Vec2& b, Vec2& out);
// Whether [a, b] and [c, d] overlap; o1 and o2 receive the overlap, or the single line of it
// where one rectangle's range spans the other's.
bool rectOverlap2d(const Vec2& a, const Vec2& b, const Vec2& c, const Vec2& d, Vec2& o1, Vec2& o2);
// Where the line through q along dir leaves the rectangle [p0, p1]; q itself when the
// rectangle has no width or depth; out is left as it was when no edge is met.
void rectEdgeCrossing(const Vec2& p0, const Vec2& p1, const Vec2& dir, const Vec2& q, Vec2& out);

Vec2& vec3ToVec2(const Vec3& v, Vec2& out);
Vec3& vec2ToVec3(const Vec2& v, Vec3& out);
// out = (v.y, -v.x).
Vec2& vec2Perpendicular(const Vec2& v, Vec2& out);
// w.x += v.x, w.z += v.y.
void addVec2ToVec3(const Vec2& v, Vec3& w);
Vec2& mapPosToVec2(const MapPos& m, Vec2& out);
float horizontalDistance(const Vec3& a, const Vec3& b);
// The point of the transform's local space in world space.
inline Vec3 transformedPoint(const Mat4& m, const Vec3& local)
{
    Vec3 out;
    m.transformPoint(local, out);
    return out;
}
// d / |d| (Vec3::normalize); d itself when it is a unit vector already, zero for a length near 0.
inline Vec3 unitDirection(Vec3 d)
{
    d.normalize();
    return d;
}

// The outline of a box's lowest face in the frame of a transform: four horizontal points,
// or none when the four lowest corners are not one face of the box.
class AiFootprint
{
public:
    AiFootprint() = default;
    // corners: numbered 4 * (x is max) + 2 * (y is max) + (z is max); transform: rigid.
    AiFootprint(const Vec3 (&corners)[8], const Mat4& transform);

    // Each point (x, 0, y) carried through m into out, whose storage is reused: placing a
    // footprint again allocates nothing.
    void transformInto(const Mat4& m, AiFootprint& out) const;

    const std::vector<Vec2>& getPoints() const { return points; }

private:
    std::vector<Vec2> points;
};

// The eight corners of the box [m, M] in the footprint's numbering.
void boxCorners(const Vec3& m, const Vec3& M, Vec3 (&corners)[8]);
// Whether the entry the handle names (or its primary's entry for side), or one of the
// primary's secondary entries for side, belongs to a unit whose unit instance has its root
// player-control flag set. False for a handle that names nothing.
bool hasRootPcoFlag(AiHandle handle, i32 side);
} // namespace vesk::tyr3::ai
