/*
 * Turns ratios into scores through three precomputed tables, and does the flat geometry the AI
 * needs on rectangles and box footprints. The fill functions must run before the lookups, which
 * otherwise read zeros from the tables. Horizontal vectors carry world z in their y member
 * throughout, and height is dropped or set to 0. The footprint constructor depends on the corner
 * numbering that boxCorners produces.
 */
#include "ai/AiHelpers.h"

#include "ai/pathfinding/SearchGrid.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vesk::tyr3::ai
{
namespace
{
using CurveTable = std::array<float, CurveEntryCount>;

// As a function-local static the table exists from its first use, whatever the initialisation
// order of other files, and holds zeros until filled.
CurveTable& riseTable()
{
    static CurveTable table{};
    return table;
}

CurveTable& sixthPowerTable()
{
    static CurveTable table{};
    return table;
}

CurveTable& sigmoidTable()
{
    static CurveTable table{};
    return table;
}

// Entry trunc(100 x) of a table, for 0 <= x <= 1; not a number reads entry 0.
float readEntry(const CurveTable& table, float x)
{
    // Not a number fails both range comparisons in the lookups and so arrives here; converting it
    // to int would be undefined.
    if (std::isnan(x)) return table[0];
    // Truncates rather than rounds: x = 0.256 reads entry 25.
    const int index = int(100.0f * x);
    return table[std::clamp(index, 0, CurveEntryCount - 1)];
}
} // namespace

void fillRiseCurve()
{
    // A straight start below x = 0.19, then (21x - 2) / 19x up to 1 at x = 1.
    constexpr double step = 0.0292421;
    CurveTable& t = riseTable();
    for (int k = 0; k < CurveEntryCount; ++k)
    {
        const double x = k / 100.0;
        // The formula divides by zero at k = 0 and is negative below x = 2/21, hence the straight
        // start. The parts nearly meet: entry 18 is about 0.526 and entry 19 about 0.551.
        t[k] = k <= 18 ? float(k * step) : float((21.0 * x - 2.0) / (19.0 * x));
    }
}

void fillSixthPowerCurve()
{
    // Scores stay low until x nears 1: entry 50 is about 0.016, entry 90 about 0.53.
    CurveTable& t = sixthPowerTable();
    for (int k = 0; k < CurveEntryCount; ++k)
        t[k] = float(std::pow(k / 100.0, 6.0));
}

void fillSigmoidCurve()
{
    CurveTable& t = sigmoidTable();
    for (int k = 1; k < CurveEntryCount - 1; ++k)
    {
        const double x = k / 100.0;
        // Symmetric about the middle: x = 0.5 gives 1.02 / 2 - 0.01 = 0.5. The loop leaves out
        // both ends, which are set exactly below.
        t[k] = float(1.02 / (1.0 + std::exp(-9.0 * (x - 0.5))) - 0.01);
    }
    // The formula misses the ends by about 0.0012.
    t[0] = 0.0f;
    t[CurveEntryCount - 1] = 1.0f;
}

float riseCurveLookup(float x)
{
    if (x > 1.0f) return 1.0f;
    if (x < 0.0f) return 0.0f;
    return readEntry(riseTable(), x);
}

float sixthPowerCurveLookup(float x)
{
    // Larger ratios still rank above smaller ones here: x = 2 gives 1.02, x = 3 gives 1.03.
    if (x > 1.0f) return 1.0f + 0.01f * x;
    if (x < 0.0f) return 0.0f;
    return readEntry(sixthPowerTable(), x);
}

float sigmoidCurveLookup(float x)
{
    if (x >= 1.0f) return 1.0f;
    if (x < 0.0f) return 0.0f;
    return readEntry(sigmoidTable(), x);
}

bool pointInRect2d(const Vec2& p, const Vec2& a, const Vec2& c)
{
    Vec2 b;
    // With a = (0, 0) and c = (2, 3) the box tested is (0, 0) to (4, 6).
    return pointInBox2d(p, a, rectFarCorner(a, c, b));
}

bool pointInBox2d(const Vec2& p, const Vec2& a, const Vec2& b)
{
    // Needs a to be the minimum corner on both axes; a box with swapped corners holds no point.
    return a.x <= p.x && p.x <= b.x && a.y <= p.y && p.y <= b.y;
}

Vec2& rectFarCorner(const Vec2& a, const Vec2& c, Vec2& out)
{
    // The new vector is complete before the assignment, so out may be a or c itself.
    out = Vec2(2.0f * c.x - a.x, 2.0f * c.y - a.y);
    return out;
}

Vec2& vec2Midpoint(const Vec2& a, const Vec2& b, Vec2& out)
{
    out = (a + b) * 0.5f;
    return out;
}

namespace
{
enum class AxisOverlap
{
    Disjoint,
    Spanning,
    Partial,
};

// One axis of rectOverlap2d; u is the axis, v the other one. A spanning range sets both
// outputs' other coordinate to one value.
AxisOverlap overlapAxis(int u, int v, const Vec2& a, const Vec2& b, const Vec2& c, const Vec2& d, Vec2& o1,
                        Vec2& o2)
{
    // Strict comparisons, so ranges that only touch, such as [0, 1] and [1, 2], are not disjoint.
    if (b[u] < c[u] || a[u] > d[u]) return AxisOverlap::Disjoint;
    o1[u] = std::max(a[u], c[u]);
    o2[u] = std::min(b[u], d[u]);
    if (b[u] < d[u] && b[u] > c[u] && a[u] >= c[u])
    {
        o1[u] = a[u];
        o2[u] = b[u];
        // Picks the edge of [c, d] for the line. With a = (2, 0), b = (4, 5), c = (0, 3), d = (6,
        // 8) and u = x, d.y = 8 reaches past b.y = 5, so c.y is taken and the line runs from (2,
        // 3) to (4, 3).
        o1[v] = o2[v] = d[v] >= b[v] ? c[v] : d[v];
        return AxisOverlap::Spanning;
    }
    if (b[u] > d[u] && a[u] < d[u] && a[u] < c[u])
    {
        o1[u] = c[u];
        o2[u] = d[u];
        o1[v] = o2[v] = b[v] >= d[v] ? a[v] : b[v];
        return AxisOverlap::Spanning;
    }
    return AxisOverlap::Partial;
}
} // namespace

bool rectOverlap2d(const Vec2& a, const Vec2& b, const Vec2& c, const Vec2& d, Vec2& o1, Vec2& o2)
{
    const AxisOverlap x = overlapAxis(0, 1, a, b, c, d, o1, o2);
    if (x != AxisOverlap::Partial) return x == AxisOverlap::Spanning;
    // Must follow the x pass: a spanning y range replaces the x values written there with a single
    // one. The outputs mean something only when the result is true.
    return overlapAxis(1, 0, a, b, c, d, o1, o2) != AxisOverlap::Disjoint;
}

void rectEdgeCrossing(const Vec2& p0, const Vec2& p1, const Vec2& dir, const Vec2& q, Vec2& out)
{
    const float dx = p1.x - p0.x;
    const float dy = p1.y - p0.y;
    if (dx == 0.0f || dy == 0.0f)
    {
        out = q;
        return;
    }
    // n is perpendicular to dir, so s0 and s1 tell on which side of the line p0 and p1 lie. Both
    // scale with dir, as do the divisors below, so dir need not have unit length.
    const Vec2 n(dir.y, -dir.x);
    const float c = -n.dot(q);
    const float s0 = n.dot(p0) + c;
    const float s1 = n.dot(p1) + c;
    auto onEdge = [](float t) { return t >= 0.0f && t <= 1.0f; };
    // Only edges that dir points towards are tried, which yields the exit rather than the entry
    // and keeps the divisors from being zero. For the rectangle (0, 0) to (4, 2), q = (2, 1) and
    // dir = (1, 1), s1 is 1, t is 1 / 4 and out becomes (3, 2).
    if (dir.y > 0.0f)
    {
        const float t = s1 / (dir.y * dx);
        if (onEdge(t)) return void(out = Vec2(p1.x - t * dx, p1.y));
    }
    if (dir.y < 0.0f)
    {
        const float t = -s0 / (dir.y * dx);
        if (onEdge(t)) return void(out = Vec2(p0.x + t * dx, p0.y));
    }
    if (dir.x < 0.0f)
    {
        const float t = -s0 / (-dir.x * dy);
        if (onEdge(t)) return void(out = Vec2(p0.x, p0.y + t * dy));
    }
    if (dir.x > 0.0f)
    {
        const float t = s1 / (-dir.x * dy);
        if (onEdge(t)) return void(out = Vec2(p1.x, p1.y - t * dy));
    }
}

Vec2& vec3ToVec2(const Vec3& v, Vec2& out)
{
    out = Vec2(v.x, v.z);
    return out;
}

Vec3& vec2ToVec3(const Vec2& v, Vec3& out)
{
    out = Vec3(v.x, 0.0f, v.y);
    return out;
}

Vec2& vec2Perpendicular(const Vec2& v, Vec2& out)
{
    out = Vec2(v.y, -v.x);
    return out;
}

// The height w.y stays as it was.
void addVec2ToVec3(const Vec2& v, Vec3& w)
{
    w.x += v.x;
    w.z += v.y;
}

Vec2& mapPosToVec2(const MapPos& m, Vec2& out)
{
    out = Vec2(float(m.x), float(m.z));
    return out;
}

float horizontalDistance(const Vec3& a, const Vec3& b)
{
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

void boxCorners(const Vec3& m, const Vec3& M, Vec3 (&corners)[8])
{
    for (int i = 0; i < 8; ++i)
        corners[i] = Vec3(i & 4 ? M.x : m.x, i & 2 ? M.y : m.y, i & 1 ? M.z : m.z);
}

AiFootprint::AiFootprint(const Vec3 (&corners)[8], const Mat4& transform)
{
    const Vec3 t = transform.rows[3].xyz();
    Vec3 local[8];
    for (int i = 0; i < 8; ++i)
    {
        // Removing the translation and projecting onto the rows inverts a rigid transform, so the
        // corners come in world space. Scaled rows would give wrong lengths.
        const Vec3 p = corners[i] - t;
        local[i] = Vec3(p.dot(transform.rows[0].xyz()), p.dot(transform.rows[1].xyz()),
                        p.dot(transform.rows[2].xyz()));
    }
    // The four lowest corners; ties keep the corner order.
    std::array<int, 8> order{0, 1, 2, 3, 4, 5, 6, 7};
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return local[a].y < local[b].y; });
    u32 mask = 0;
    for (int i = 0; i < 4; ++i)
        mask |= 1u << order[i];

    struct Face
    {
        u32 mask;
        int corners[4];
    };
    // Bit i of a mask stands for corner i: an upright box rests on corners 0, 1, 4 and 5, giving 1
    // + 2 + 16 + 32 = 51. Each corner list walks round the outline, neighbours differing in one
    // coordinate. A box tilted onto corner 0 with 1, 2 and 4 next gives 23, matches nothing and
    // leaves the points empty.
    static constexpr Face faces[] = {
        {15, {2, 3, 1, 0}},  {51, {0, 4, 5, 1}},  {85, {0, 4, 6, 2}},
        {170, {7, 3, 1, 5}}, {204, {7, 3, 2, 6}}, {240, {4, 5, 7, 6}},
    };
    for (const Face& face : faces)
    {
        if (face.mask != mask) continue;
        for (int corner : face.corners)
            points.emplace_back(local[corner].x, local[corner].z);
        return;
    }
}

void AiFootprint::transformInto(const Mat4& m, AiFootprint& out) const
{
    out.points.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i)
    {
        Vec3 w;
        m.transformPoint(Vec3(points[i].x, 0.0f, points[i].y), w);
        out.points[i] = Vec2(w.x, w.z);
    }
}
} // namespace vesk::tyr3::ai
