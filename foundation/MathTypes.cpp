/*
 * Implements rotations about an axis, the extraction of angles from a matrix, quaternion
 * conversion and blending, and the text forms of vectors. The matrix rotations share axisRotation
 * and differ in how they combine its result with the matrix. Cosines and sines are clamped before
 * acos and asin, because rounding can push them just past 1. Reading text tries a direct parser
 * first and hands numbers it does not accept to a stream; toString builds on appendText, so both
 * write the same form.
 */
#include "foundation/MathTypes.h"

#include "foundation/FloatText.h"

namespace vesk::tyr3::Math
{
static_assert(DegToRad == 0.0174532942f);
static_assert(RadToDeg == 57.2957764f);

namespace
{
float clampUnit(float v)
{
    return v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v);
}

// R(axis, degrees) = B^-1 x Rz x B, B the orthonormal basis around the axis.
Mat4 axisRotation(const Vec3& axis, float degrees)
{
    Vec3 forward = axis;
    // The helper vector must not be parallel to the axis, or the cross product in
    // makeOrthonormalBasis vanishes. An axis along z therefore takes y as up, and other directions
    // take z.
    Vec3 up = (std::fabs(axis.x) < 0.1f && std::fabs(axis.y) < 0.1f) ? Vec3(0, 1, 0) : Vec3(0, 0, 1);
    Vec3 right;
    right.makeOrthonormalBasis(forward, up);
    Mat4 b, inverse, rz, r;
    b.setAxes(right, up, forward);
    inverse.setInverseOrthonormal(b);
    rz.setRotationZ(degrees);
    r = inverse;
    // Points are row vectors, so the factors act from left to right: into the basis where the axis
    // is z, the turn about z, then back out.
    r.setMul3x3(inverse, rz);
    r.setMul3x3(r, b);
    r.rows[3] = Vec4(0.0f, 0.0f, 0.0f, 1.0f);
    for (int i = 0; i < 3; ++i)
        r.rows[i].w = 0.0f;
    return r;
}
} // namespace

Mat4& Mat4::setRotationAroundAxis(const Vec3& axis, float degrees)
{
    *this = axisRotation(axis, degrees);
    rows[3] = Vec4(0.0f, 0.0f, 0.0f, 1.0f);
    return *this;
}

Mat4& Mat4::rotateAroundAxis(const Vec3& axis, float degrees)
{
    if (degrees == 0.0f) return *this;
    return setMul3x3(*this, axisRotation(axis, degrees));
}

Mat4& Mat4::setRotation(const Vec3& angles)
{
    resetRotation();
    // The order matters. Yaw turns about the up row, pitch about the right row as yaw left it, and
    // roll about the forward row as both left it; reading the rows beforehand would give a
    // different rotation.
    if (angles.x != 0.0f) setMul3x3(*this, axisRotation(rows[1].xyz(), angles.x));
    if (angles.y != 0.0f) setMul3x3(*this, axisRotation(rows[0].xyz(), angles.y));
    if (angles.z != 0.0f) setMul3x3(*this, axisRotation(rows[2].xyz(), angles.z));
    return *this;
}

Vec3 matrixToYawPitchRoll(const Mat4& m)
{
    Vec3 right = m.rows[0].xyz(), up = m.rows[1].xyz(), forward = m.rows[2].xyz();

    Vec3 v(-forward.z, 0.0f, forward.x);
    v.normalize();
    // v points opposite to the level right axis. Without roll the dot product is -1, acos gives
    // 180 degrees and the roll comes out as 0.
    float roll = 180.0f - std::acos(clampUnit(right.dot(v))) * RadToDeg;
    if (right.y < 0.0f) roll = -roll;

    float pitch = -std::asin(clampUnit(forward.y));
    Vec3 h;
    float yaw;
    if (std::fabs(forward.y) < 0.95f)
    {
        h.set(forward.x, 0.0f, forward.z);
        h.normalize();
        yaw = std::acos(clampUnit(h.z)) * RadToDeg;
    }
    else
    {
        // Beyond about 72 degrees of pitch the forward axis has little horizontal length left, so
        // the heading comes from the up axis. Looking upwards, that axis leans away from the
        // heading, hence the extra 180. With forward (0, 1, 0) and up (-1, 0, 0): 90 + 180 = 270,
        // which the next steps turn into 90.
        h.set(up.x, 0.0f, up.z);
        h.normalize();
        yaw = std::acos(clampUnit(h.z)) * RadToDeg;
        if (pitch < 0.0f) yaw += 180.0f;
    }
    pitch *= RadToDeg;
    // acos covers only 0 to 180, so the sign of h.x picks the side. Forward (-1, 0, 0) gives 90,
    // then 270, then -90.
    if (h.x < 0.0f) yaw = 360.0f - yaw;
    if (yaw > 180.0f) yaw -= 360.0f;
    if (yaw < -180.0f) yaw += 360.0f;
    return {yaw, pitch, roll};
}

Quat& Quat::fromMatrix(const Mat4& m)
{
    float trace = m[0][0] + m[1][1] + m[2][2];
    if (trace > 0.0f)
    {
        // For a rotation matrix trace + 1 is 4w², so s is 2|w|. A positive trace keeps it above 1,
        // and the division below stays accurate; the identity gives s = 2 and w = 1.
        float s = std::sqrt(trace + 1.0f);
        w = 0.5f * s;
        s = 0.5f / s;
        x = (m[2][1] - m[1][2]) * s;
        y = (m[0][2] - m[2][0]) * s;
        z = (m[1][0] - m[0][1]) * s;
        return *this;
    }
    static constexpr int next[3] = {1, 2, 0};
    // Here w may be near zero, so the largest diagonal element picks the component to take the
    // root of, which keeps the divisor large. A half turn about x has the diagonal (1, -1, -1): i
    // = 0, s = 2, x = 1.
    int i = 0;
    if (m[1][1] > m[0][0]) i = 1;
    if (m[2][2] > m[i][i]) i = 2;
    int j = next[i], k = next[j];
    float q[3];
    float s = std::sqrt(m[i][i] - (m[j][j] + m[k][k]) + 1.0f);
    q[i] = 0.5f * s;
    s = 0.5f / s;
    w = (m[k][j] - m[j][k]) * s;
    q[j] = (m[j][i] + m[i][j]) * s;
    q[k] = (m[k][i] + m[i][k]) * s;
    x = q[0];
    y = q[1];
    z = q[2];
    return *this;
}

Mat4& Quat::toMatrix(Mat4& out) const
{
    float n = x * x + y * y + z * z + w * w;
    // Dividing by the squared length lets a quaternion that is not of unit length, as slerp can
    // return, still give a pure rotation. The length must not be zero.
    float s = 2.0f / n;
    float xs = x * s, ys = y * s, zs = z * s;
    float wx = w * xs, wy = w * ys, wz = w * zs;
    float xx = x * xs, xy = x * ys, xz = x * zs;
    float yy = y * ys, yz = y * zs, zz = z * zs;
    out.rows[0] = Vec4(1.0f - (yy + zz), xy - wz, xz + wy, 0.0f);
    out.rows[1] = Vec4(xy + wz, 1.0f - (xx + zz), yz - wx, 0.0f);
    out.rows[2] = Vec4(xz - wy, yz + wx, 1.0f - (xx + yy), 0.0f);
    out.rows[3] = Vec4(0.0f, 0.0f, 0.0f, 1.0f);
    return out;
}

Quat& Quat::slerp(const Quat& from, const Quat& to, float t)
{
    float d = from.x * to.x + from.y * to.y + from.z * to.z + from.w * to.w;
    // Weights for the shorter arc: work with |d| and flip `to` when d is negative.
    const float c = d < 0.0f ? -d : d;
    float s1, s2;
    // For nearly equal rotations sin(angle) approaches zero and its reciprocal would blow up, so
    // plain linear weights take over.
    if (1.0f - c > 1e-6f)
    {
        float angle = std::acos(clampUnit(c));
        float k = 1.0f / std::sin(angle);
        s1 = std::sin((1.0f - t) * angle) * k;
        s2 = std::sin(t * angle) * k;
    }
    else
    {
        s1 = 1.0f - t;
        s2 = t;
    }
    if (d < 0.0f) s2 = -s2;
    // Built apart from this object, so from or to may be the quaternion being written.
    Quat r(s1 * from.x + s2 * to.x, s1 * from.y + s2 * to.y, s1 * from.z + s2 * to.z,
           s1 * from.w + s2 * to.w);
    return *this = r;
}
} // namespace vesk::tyr3::Math

// ---- text forms ----

namespace vesk::tyr3::Math
{
namespace
{
bool isStreamBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The stream extraction "float, char, float, ..." over n components; false when it does
// not parse.
template <class V> bool streamParseVector(const std::string& text, V& out)
{
    std::istringstream is(text);
    // Keeps a global locale with a decimal comma from changing how the numbers are read.
    is.imbue(std::locale::classic());
    V v;
    if (!(is >> v)) return false;
    out = v;
    return true;
}

// The same without a stream for the usual texts; anything unusual (a number that does not
// fit a float) is left to the stream form.
template <class V> bool parseVectorText(const std::string& text, V& out, int n)
{
    const char* p = text.data();
    const char* end = p + text.size();
    V v;
    for (int i = 0; i < n; ++i)
    {
        if (i > 0)
        {
            while (p != end && isStreamBlank(*p))
                ++p;
            if (p == end) return false;
            // As with stream extraction, the separator is the next character that is not blank,
            // even a digit: "1 2 3" read as a Vec2 gives (1, 3).
            ++p; // any one separator character
        }
        while (p != end && isStreamBlank(*p))
            ++p;
        const char* next = parseFloatText(p, end, v[i]);
        // The stream starts again from the beginning of the text; out has not been touched yet, as
        // the components so far went into v.
        if (!next) return streamParseVector(text, out);
        p = next;
    }
    out = v;
    return true;
}

template <class V> void appendVectorText(std::string& text, const V& v, int n)
{
    // The components and their slashes formatted in one buffer, appended at once.
    char buffer[4 * (FloatTextCapacity + 1)];
    // The buffer has room for four components with a slash each, so n must not exceed 4.
    std::size_t size = 0;
    for (int i = 0; i < n; ++i)
    {
        if (i > 0) buffer[size++] = '/';
        size += formatFloatText(buffer + size, v[i]);
    }
    text.append(buffer, size);
}
} // namespace

bool fromString(const std::string& text, Vec2& out)
{
    return parseVectorText(text, out, 2);
}
bool fromString(const std::string& text, Vec3& out)
{
    return parseVectorText(text, out, 3);
}
bool fromString(const std::string& text, Vec4& out)
{
    return parseVectorText(text, out, 4);
}

void appendText(std::string& text, const Vec2& v)
{
    appendVectorText(text, v, 2);
}
void appendText(std::string& text, const Vec3& v)
{
    appendVectorText(text, v, 3);
}
void appendText(std::string& text, const Vec4& v)
{
    appendVectorText(text, v, 4);
}

std::string toString(const Vec2& v)
{
    std::string text;
    appendText(text, v);
    return text;
}
std::string toString(const Vec3& v)
{
    std::string text;
    appendText(text, v);
    return text;
}
std::string toString(const Vec4& v)
{
    std::string text;
    appendText(text, v);
    return text;
}
} // namespace vesk::tyr3::Math
