// Three-dimensional curves made of polynomial segments (per axis, in the segment's local
// parameter t in [0, 1]), with a cumulative arc-length table so that callers move along
// them at constant speed. Built as a clamped uniform B-spline from control points, or
// through points with straight or cubic Hermite pieces. A looping curve wraps parameters
// and distances; one that does not loop clamps them to its ends.
//
//   Spline s; if (!s.buildBSpline(3, points, 10, true)) ...;
//   SplineCursor* c = s.createCursor(); s.setCursorToDistance(*c, 12.5f);
//   Vec3 p; s.positionAtDistance(p, 13.0f, c); delete c;
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Polynom.h"
#include "foundation/Types.h"

#include <vector>

namespace vesk::tyr3
{
// A remembered place on a curve; speeds up the next distance lookup near it.
class SplineCursor
{
public:
    virtual ~SplineCursor() = default;
    float param = 0.0f;
    float distance = 0.0f;
};

class Spline
{
public:
    Spline() = default;
    virtual ~Spline() = default;

    virtual float getStartDistance() const { return 0.0f; }
    virtual float getLength() const { return lengths.empty() ? 0.0f : lengths.back(); }
    virtual Vec3& positionAtDistance(Vec3& out, float distance, SplineCursor* hint) const;
    virtual Vec3& tangentAtDistance(Vec3& out, float distance, SplineCursor* hint) const;
    virtual float getStartParam() const { return 0.0f; }
    virtual float getEndParam() const { return float(getSegmentCount()); }
    virtual i32 getDegree() const { return degree; }
    virtual i32 getSegmentCount() const { return i32(polynomCount / 3); }
    // S - 1 for param S exactly, else param truncated (kept within the segments).
    virtual i32 getSegmentIndex(float param) const;
    virtual Polynom getSegmentPolynom(i32 segment, i32 axis) const;
    virtual Vec3& positionAtParam(Vec3& out, float param) const;
    // Not normalised.
    virtual Vec3& tangentAtParam(Vec3& out, float param) const;
    // The caller owns and deletes the cursor.
    virtual SplineCursor* createCursor() const { return new SplineCursor; }
    virtual void setCursorToEnd(SplineCursor& cursor, bool start) const;
    virtual void setCursorToDistance(SplineCursor& cursor, float distance) const;
    virtual void setCursorToParam(SplineCursor& cursor, float param) const;
    virtual float getCursorDistance(const SplineCursor& cursor) const { return cursor.distance; }
    virtual float getCursorParam(const SplineCursor& cursor) const { return cursor.param; }
    virtual float distanceToParam(float distance, SplineCursor* hint) const;
    virtual float paramToDistance(float param) const;
    // False for degree < 0, samples < 1, or not more points than the degree.
    virtual bool buildBSpline(i32 degree, const std::vector<Vec3>& points, i32 samplesPerSegment,
                              bool looping);
    // kind 1 (straight) or 3 (cubic Hermite); false for fewer than 2 points or samples < 1.
    virtual bool buildThroughPoints(i32 kind, const std::vector<Vec3>& points, i32 samplesPerSegment,
                                    bool looping);

    bool isLooping() const { return looping; }
    const std::vector<float>& getLengths() const { return lengths; }

private:
    float wrapParam(float p) const;
    float wrapDistance(float d) const;
    float lowerLength(i32 k) const { return k == 0 ? 0.0f : lengths[std::size_t(k - 1)]; }
    float upperLength(i32 k) const { return lengths[std::size_t(k)]; }
    float paramOfIndex(i32 k, float d) const;
    i32 bisect(float d) const;
    void buildLengthTable(i32 samplesPerSegment);
    float pieceLength(i32 segment, float a, float b) const;
    Vec3 localTangent(i32 segment, float t) const;

    i32 degree = 0;
    u32 polynomCount = 0;
    i32 samplesPerSegment = 0;
    std::vector<Polynom> polynoms;
    std::vector<float> lengths;
    bool looping = false;
};
} // namespace vesk::tyr3
