/*
 * Builds curves as one cubic or other polynomial per axis and segment, and converts between curve
 * parameter and travelled distance. A build fills polynoms first and then derives the cumulative
 * table lengths from them. Lookups by distance go through distanceToParam and that table, then
 * evaluate the polynomials at the resulting parameter. Parameter p means segment floor(p) at local
 * t = p - floor(p), except that the end of the curve belongs to the last segment at t = 1.
 */
#include "foundation/Spline.h"

#include <cmath>
#include <map>

namespace vesk::tyr3
{
namespace
{
// Moves v into [0, period] the way the curve wraps: whole periods added or taken away.
float wrapInto(float v, float period)
{
    // A period of zero would keep the loops below running forever, and a NaN or infinite v cannot
    // be wrapped, so v goes back unchanged.
    if (!(period > 0.0f) || !std::isfinite(v)) return v;
    if (v < -1e6f * period || v > 1e6f * period) v = std::fmod(v, period); // far out: one step
    while (v < 0.0f)
        v += period;
    // Strictly greater, so v equal to the period stays there and the end of a looping curve
    // remains reachable. With period 5, 12.5 becomes 2.5 and -1 becomes 4.
    while (v > period)
        v -= period;
    return v;
}
} // namespace

float Spline::wrapParam(float p) const
{
    float s = float(getSegmentCount());
    if (looping) return wrapInto(p, s);
    return p;
}

float Spline::wrapDistance(float d) const
{
    float length = getLength();
    if (looping) return wrapInto(d, length);
    // A curve that does not loop has no place outside its ends: clamp.
    if (d < 0.0f) return 0.0f;
    if (d > length) return length;
    return d;
}

i32 Spline::getSegmentIndex(float param) const
{
    i32 s = getSegmentCount();
    if (s <= 0) return 0;
    // The end parameter lies in the last segment at t = 1, as no segment S exists. With 4
    // segments, 4.0 gives 3 while 2.7 truncates to 2.
    if (param == float(s)) return s - 1;
    // Written as a negation so that NaN also lands in segment 0 instead of reaching the integer
    // cast.
    if (!(param >= 0.0f)) return 0;
    if (param >= float(s)) return s - 1;
    return i32(param);
}

Polynom Spline::getSegmentPolynom(i32 segment, i32 axis) const
{
    std::size_t i = std::size_t(3 * segment + axis);
    return (segment >= 0 && axis >= 0 && axis < 3 && i < polynoms.size()) ? polynoms[i] : Polynom{};
}

Vec3& Spline::positionAtParam(Vec3& out, float param) const
{
    if (polynoms.empty()) return out.set(0, 0, 0);
    float p = wrapParam(param);
    i32 s = getSegmentIndex(p);
    float t = p - float(s);
    // The x, y and z polynomials of a segment lie side by side, so segment s starts at 3 * s.
    const Polynom* seg = &polynoms[std::size_t(3 * s)];
    return out.set(seg[0].evaluate(t), seg[1].evaluate(t), seg[2].evaluate(t));
}

Vec3 Spline::localTangent(i32 segment, float t) const
{
    const Polynom* seg = &polynoms[std::size_t(3 * segment)];
    return {seg[0].derivative().evaluate(t), seg[1].derivative().evaluate(t),
            seg[2].derivative().evaluate(t)};
}

Vec3& Spline::tangentAtParam(Vec3& out, float param) const
{
    if (polynoms.empty()) return out.set(0, 0, 0);
    float p = wrapParam(param);
    i32 s = getSegmentIndex(p);
    return out = localTangent(s, p - float(s));
}

Vec3& Spline::positionAtDistance(Vec3& out, float distance, SplineCursor* hint) const
{
    return positionAtParam(out, distanceToParam(distance, hint));
}

Vec3& Spline::tangentAtDistance(Vec3& out, float distance, SplineCursor* hint) const
{
    return tangentAtParam(out, distanceToParam(distance, hint));
}

void Spline::setCursorToEnd(SplineCursor& cursor, bool start) const
{
    cursor.param = start ? getStartParam() : getEndParam();
    cursor.distance = start ? getStartDistance() : getLength();
}

void Spline::setCursorToDistance(SplineCursor& cursor, float distance) const
{
    float d = wrapDistance(distance);
    // The cursor serves as its own hint, so its old distance must stay in place until this lookup
    // is done.
    cursor.param = distanceToParam(d, &cursor);
    cursor.distance = d;
}

void Spline::setCursorToParam(SplineCursor& cursor, float param) const
{
    float p = wrapParam(param);
    cursor.param = p;
    cursor.distance = paramToDistance(p);
}

// Table entry k covers the parameters k / n to (k + 1) / n, and the length is interpolated
// linearly within it. With n = 10, p = 1.25 gives k = 12 and f = 0.5, halfway between lengths[11]
// and lengths[12].
float Spline::paramToDistance(float param) const
{
    if (lengths.empty()) return 0.0f;
    float p = wrapParam(param);
    float n = float(samplesPerSegment);
    i32 last = i32(lengths.size()) - 1;
    i32 k = p > 0.0f ? i32(p * n) : 0;
    // The end parameter computes one entry past the table; held at the last entry, f becomes 1 and
    // the full length results.
    if (k > last) k = last;
    float f = (p - float(k) / n) / (float(k + 1) / n - float(k) / n);
    return lowerLength(k) * (1.0f - f) + upperLength(k) * f;
}

float Spline::paramOfIndex(i32 k, float d) const
{
    float lower = lowerLength(k), upper = upperLength(k);
    // A piece without length, such as between coinciding points, would divide by zero; it answers
    // its starting parameter.
    float f = upper > lower ? (d - lower) / (upper - lower) : 0.0f;
    float n = float(samplesPerSegment);
    return (float(k) / n) * (1.0f - f) + (float(k + 1) / n) * f;
}

i32 Spline::bisect(float d) const
{
    // Both bounds start just outside the table, and the entry sought stays strictly between them.
    // This works because the cumulative lengths never decrease.
    i32 lo = -1, hi = i32(lengths.size());
    while (hi - lo > 1)
    {
        i32 mid = (lo + hi) / 2;
        if (d < lowerLength(mid))
            hi = mid;
        else if (d > upperLength(mid))
            lo = mid;
        else
            return mid;
    }
    // Only a distance outside the table gets here (it is clamped or wrapped first).
    return hi < i32(lengths.size()) ? (hi < 0 ? 0 : hi) : i32(lengths.size()) - 1;
}

// Inverse of paramToDistance. A hint only saves time: a few entries are tried near it, and bisect
// finds the place when they miss.
float Spline::distanceToParam(float distance, SplineCursor* hint) const
{
    if (lengths.empty()) return 0.0f;
    float d = wrapDistance(distance);
    // wrapInto returns the distance unchanged when the length is 0 or the distance is infinite, so
    // it is clamped here.
    if (looping) d = d < 0.0f ? 0.0f : (d > getLength() ? getLength() : d);
    i32 last = i32(lengths.size()) - 1;
    if (hint)
    {
        // Starts from whichever is nearest to d: the curve's start, its end or the hint. With
        // length 100, hint distance 40 and d = 43, the hint is 3 away against 43 and 57, so the
        // walk goes up from the hint's entry.
        float e = std::fabs(d - hint->distance);
        i32 k, step;
        if (d < e)
        {
            k = 0;
            step = 1;
        }
        else if (getLength() - d < e)
        {
            k = last;
            step = -1;
        }
        else
        {
            k = i32(float(samplesPerSegment) * hint->param);
            step = d < hint->distance ? -1 : 1;
        }
        if (k < 0) k = 0;
        if (k > last) k = last;
        for (int tries = 0; tries < 7; ++tries)
        {
            if (lowerLength(k) <= d && d <= upperLength(k)) return paramOfIndex(k, d);
            k += step;
            if (k < 0 || k > last)
            {
                if (!looping) break;
                // On a looping curve the neighbour of the last entry is the first one, and the
                // other way round.
                k = k < 0 ? last : 0;
            }
        }
    }
    return paramOfIndex(bisect(d), d);
}

// Integrates the speed, the length of the tangent, by the trapezoid rule over ten steps; inner
// samples count twice. A constant speed of 3 from 0 to 0.1 gives h = 0.01, sum = 60 and length
// 0.3.
float Spline::pieceLength(i32 segment, float a, float b) const
{
    float h = (b - a) / 10.0f;
    float sum = 0.0f;
    for (int i = 0; i <= 10; ++i)
    {
        float l = localTangent(segment, a + float(i) * h).length();
        sum += (i == 0 || i == 10) ? l : 2.0f * l;
    }
    return h * sum / 2.0f;
}

// Entry s * n + j holds the length from the curve's start to parameter s + (j + 1) / n. polynoms
// and polynomCount must already be set, since the segment count and tangents come from them.
void Spline::buildLengthTable(i32 n)
{
    samplesPerSegment = n;
    lengths.clear();
    float total = 0.0f;
    float fn = float(n);
    for (i32 s = 0; s < getSegmentCount(); ++s)
        for (i32 j = 0; j < n; ++j)
        {
            total += pieceLength(s, float(j) / fn, float(j + 1) / fn);
            lengths.push_back(total);
        }
}

bool Spline::buildBSpline(i32 d, const std::vector<Vec3>& points, i32 n, bool loop)
{
    degree = d;
    looping = loop;
    i32 segments = i32(points.size()) - d;
    if (d < 0 || n < 1 || segments <= 0) return false;

    // The end knots repeat d + 1 times, which makes the curve start at the first control point and
    // end at the last. Degree 3 with 5 points has 2 segments and the knots 0 0 0 0 1 2 2 2 2.
    auto knot = [&](i32 j) -> float
    {
        if (j <= d) return 0.0f;
        if (j >= d + segments) return float(segments);
        return float(j - d);
    };

    std::vector<Polynom> built(std::size_t(3 * segments));
    for (i32 s = 0; s < segments; ++s)
    {
        // Cox-de Boor in t = p - s over the interval [s, s + 1].
        std::map<i32, Polynom> basis;
        // Only basis d + s is 1 on this interval. The extra entry s + d + 1 stays zero and serves
        // as right-hand neighbour in the recursion.
        for (i32 j = s; j <= s + d + 1; ++j)
            basis[j] = Polynom{j == s + d ? 1.0f : 0.0f};
        for (i32 r = 1; r <= d; ++r)
        {
            std::map<i32, Polynom> nextLevel;
            for (i32 j = s; j <= s + d; ++j)
            {
                Polynom term{0.0f};
                float left = knot(j + r) - knot(j);
                // Repeated knots give a zero width; their term counts as zero instead of being
                // divided by it.
                if (left > 0.00001f)
                {
                    // The factor (p - knot(j)) / left, rewritten in t with p = s + t. For degree 1
                    // in segment 0 the recursion ends with the weights 1 - t and t.
                    Polynom a{(float(s) - knot(j)) / left, 1.0f / left};
                    a *= basis[j];
                    term = term + a;
                }
                float right = knot(j + r + 1) - knot(j + 1);
                if (right > 0.00001f)
                {
                    Polynom b{(knot(j + r + 1) - float(s)) / right, -1.0f / right};
                    b *= basis[j + 1];
                    term = term + b;
                }
                nextLevel[j] = term;
            }
            nextLevel[s + d + 1] = Polynom{0.0f};
            basis = std::move(nextLevel);
        }
        for (i32 axis = 0; axis < 3; ++axis)
        {
            Polynom sum;
            sum.coefficients.assign(std::size_t(d + 1), 0.0f);
            for (i32 k = s; k <= s + d; ++k)
                sum = sum + basis[k] * points[std::size_t(k)][axis];
            sum.coefficients.resize(std::size_t(d + 1));
            built[std::size_t(3 * s + axis)] = sum;
        }
    }
    polynoms = std::move(built);
    polynomCount = u32(3 * segments);
    buildLengthTable(n);
    return true;
}

bool Spline::buildThroughPoints(i32 kind, const std::vector<Vec3>& points, i32 n, bool loop)
{
    degree = kind;
    looping = loop;
    if (points.size() < 2 || (kind != 1 && kind != 3) || n < 1) return false;
    i32 segments = i32(points.size()) - 1;
    std::vector<Vec3> tangents(points.size());
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        tangents[i] = points[i + 1] - points[i];
    // The last point has no successor, so it reuses the direction of the last chord.
    tangents.back() = points.back() - points[points.size() - 2];

    std::vector<Polynom> built(std::size_t(3 * segments));
    for (i32 s = 0; s < segments; ++s)
        for (i32 axis = 0; axis < 3; ++axis)
        {
            float p0 = points[std::size_t(s)][axis], p1 = points[std::size_t(s + 1)][axis];
            if (kind == 1)
                built[std::size_t(3 * s + axis)] = Polynom{p0, p1 - p0};
            else
            {
                // The cubic meets p0 and p1 with slopes m0 and m1. For p0 = 0, p1 = 2, m0 = 2, m1
                // = 1 the coefficients are 0, 2, 1, -1, which give 2 at t = 1 with slope 1.
                float m0 = tangents[std::size_t(s)][axis], m1 = tangents[std::size_t(s + 1)][axis];
                built[std::size_t(3 * s + axis)] =
                    Polynom{p0, m0, 3.0f * p1 - 3.0f * p0 - 2.0f * m0 - m1, 2.0f * p0 - 2.0f * p1 + m0 + m1};
            }
        }
    polynoms = std::move(built);
    polynomCount = u32(3 * segments);
    buildLengthTable(n);
    return true;
}
} // namespace vesk::tyr3
