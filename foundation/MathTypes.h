// The geometry value types of the whole program: 2-, 3- and 4-component float vectors,
// the 4x4 row-major transform matrix (rows 0..2 right, up and forward axes, row 3 the
// translation; points are row vectors, p x M) and the rotation quaternion.
//
// Plain values: no virtual functions, no heap. All arithmetic is in 32-bit floats.
// Matrix builders take degrees; clampedSin/clampedCos/sinCosClamped/safeAcos radians.
//
// Text form (the console's argument conversion): components written with '/' between
// them ("1/2/3"); read as float, any one separator character, float, ... Use
// fromString/toString for texts in the classic locale, or the stream operators on a
// stream of your own.
//
//   Math::Vec3 v;
//   if (Math::fromString("1/2/3", v)) ...; std::string s = Math::toString(v); // "1/2/3"
#pragma once

#include <cmath>
#include <cstring>
#include <istream>
#include <locale>
#include <ostream>
#include <sstream>
#include <string>

namespace vesk::tyr3::Math
{
// 2^-23.
inline constexpr float FloatEpsilon = 1.1920929e-7f;
// The float product of pi (3.14159274) and 1/180 (0.00555555569): 0.0174532942.
inline constexpr float DegToRad = 3.14159274f * 0.00555555569f;
// The float quotient 180 / 3.14159274: 57.2957764.
inline constexpr float RadToDeg = 180.0f / 3.14159274f;

// Result codes of Vec3::normalize and Vec3::makeOrthonormalBasis.
inline constexpr int NormalizeZeroVector = -20001;
inline constexpr int BasisDegenerate = -20003;

// Sine and cosine of the angle (radians) clamped to [-1000, 1000].
inline float clampAngle(float x)
{
    return x > 1000.0f ? 1000.0f : (x < -1000.0f ? -1000.0f : x);
}
inline float clampedSin(float x)
{
    return std::sin(clampAngle(x));
}
inline float clampedCos(float x)
{
    return std::cos(clampAngle(x));
}
inline void sinCosClamped(float x, float& sine, float& cosine)
{
    float a = clampAngle(x);
    sine = std::sin(a);
    cosine = std::cos(a);
}
// Sines and cosines of four angles within +-1000 radians (callers clamp), side by side in
// one vector for loops over many sprites: each lane within about a float's last-place unit
// of std::sin and std::cos, and a lane's result does not depend on the other lanes.
inline void sinCos4Within1000(const float (&angles)[4], float (&sines)[4], float (&cosines)[4])
{
    using Float4 = float __attribute__((vector_size(16)));
    using Int4 = int __attribute__((vector_size(16)));
    Float4 x;
    std::memcpy(&x, angles, sizeof x);
    // Adding and taking away 1.5 x 2^23 rounds to the nearest whole number of quarter turns.
    const Float4 k = (x * 0.63661977236f + 12582912.0f) - 12582912.0f;
    // pi/2 in three parts, the first two short enough that k times them is exact.
    const Float4 r = ((x - k * 1.5703125f) - k * 4.837512969970703125e-4f) - k * 7.54978995489188216e-8f;
    const Float4 z = r * r;
    const Float4 sine = r + r * z * (-1.6666654611e-1f + z * (8.3321608736e-3f + z * -1.9515295891e-4f));
    const Float4 cosine =
        1.0f - 0.5f * z + z * z * (4.166664568298827e-2f + z * (-1.388731625493765e-3f + z * 2.443315711809948e-5f));
    const Int4 quarter = __builtin_convertvector(k, Int4);
    const Int4 odd = (quarter & 1) != 0;
    Int4 sineBits = Int4(odd ? cosine : sine), cosineBits = Int4(odd ? sine : cosine);
    sineBits ^= (quarter & 2) << 30;
    cosineBits ^= ((quarter + 1) & 2) << 30;
    std::memcpy(sines, &sineBits, sizeof sineBits);
    std::memcpy(cosines, &cosineBits, sizeof cosineBits);
}
// acos of x clamped to [-1, 1].
inline float safeAcos(float x)
{
    return std::acos(x > 1.0f ? 1.0f : (x < -1.0f ? -1.0f : x));
}

struct Vec2
{
    float x = 0.0f, y = 0.0f;

    Vec2() = default;
    Vec2(float x, float y) : x(x), y(y) {}

    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }
    bool operator==(const Vec2& v) const { return x == v.x && y == v.y; }
    Vec2 operator+(const Vec2& v) const { return {x + v.x, y + v.y}; }
    Vec2 operator-(const Vec2& v) const { return {x - v.x, y - v.y}; }
    Vec2 operator*(float s) const { return {x * s, y * s}; }
    Vec2& operator*=(float s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    float dot(const Vec2& v) const { return x * v.x + y * v.y; }
    float lengthSquared() const { return x * x + y * y; }
};

// out = to - from.
inline Vec2& vec2FromTo(Vec2& out, const Vec2& from, const Vec2& to)
{
    out.x = to.x - from.x;
    out.y = to.y - from.y;
    return out;
}

struct Vec3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;

    Vec3() = default;
    Vec3(float x, float y, float z) : x(x), y(y), z(z) {}

    Vec3& set(float nx, float ny, float nz)
    {
        x = nx;
        y = ny;
        z = nz;
        return *this;
    }
    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }
    bool operator==(const Vec3& v) const { return x == v.x && y == v.y && z == v.z; }
    Vec3 operator+(const Vec3& v) const { return {x + v.x, y + v.y, z + v.z}; }
    Vec3 operator-(const Vec3& v) const { return {x - v.x, y - v.y, z - v.z}; }
    Vec3 operator-() const { return {-x, -y, -z}; }
    Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vec3& operator+=(const Vec3& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    Vec3& operator-=(const Vec3& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    Vec3& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    float dot(const Vec3& v) const { return x * v.x + y * v.y + z * v.z; }
    float lengthSquared() const { return x * x + y * y + z * z; }
    float length() const { return std::sqrt(lengthSquared()); }

    // this = a x b (a or b may be this).
    Vec3& cross(const Vec3& a, const Vec3& b)
    {
        float cx = a.y * b.z - a.z * b.y;
        float cy = a.z * b.x - a.x * b.z;
        float cz = a.x * b.y - a.y * b.x;
        return set(cx, cy, cz);
    }

    // 0 on success (a vector already of unit length is left as it is); a vector shorter
    // than FLT_EPSILON becomes (0, 0, 0) and gives NormalizeZeroVector.
    int normalize()
    {
        float l = x * x + y * y + z * z;
        if (std::fabs(l - 1.0f) < FloatEpsilon) return 0;
        if (std::fabs(l) < FloatEpsilon)
        {
            set(0.0f, 0.0f, 0.0f);
            return NormalizeZeroVector;
        }
        float f = 1.0f / std::sqrt(l);
        x *= f;
        y *= f;
        z *= f;
        return 0;
    }

    // this += (to - this) * t.
    Vec3& lerp(const Vec3& to, float t)
    {
        x += (to.x - x) * t;
        y += (to.y - y) * t;
        z += (to.z - z) * t;
        return *this;
    }
    // p - this.
    Vec3 vectorTo(const Vec3& p) const { return p - *this; }

    // this receives the right axis; forward and up are rewritten to an orthonormal
    // basis. 0 or BasisDegenerate.
    int makeOrthonormalBasis(Vec3& forward, Vec3& up)
    {
        if (forward.normalize() != 0) return BasisDegenerate;
        if (up.normalize() != 0) return BasisDegenerate;
        cross(forward, up);
        if (normalize() != 0) return BasisDegenerate;
        up.cross(*this, forward);
        up.normalize();
        forward.cross(up, *this);
        return forward.normalize() != 0 ? BasisDegenerate : 0;
    }
};

// out = to - from.
inline Vec3& vec3FromTo(Vec3& out, const Vec3& from, const Vec3& to)
{
    out.x = to.x - from.x;
    out.y = to.y - from.y;
    out.z = to.z - from.z;
    return out;
}

// Positions: the layout and text form of Vec2 and Vec3.
struct Pos2 : Vec2
{
    using Vec2::Vec2;
    Pos2() = default;
    Pos2(const Vec2& v) : Vec2(v) {}
};
struct Pos3 : Vec3
{
    using Vec3::Vec3;
    Pos3() = default;
    Pos3(const Vec3& v) : Vec3(v) {}
};

struct Vec4
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;

    Vec4() = default;
    Vec4(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}
    Vec4(const Vec3& v, float w) : x(v.x), y(v.y), z(v.z), w(w) {}

    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }
    bool operator==(const Vec4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    Vec3 xyz() const { return {x, y, z}; }
};

struct Mat4
{
    Vec4 rows[4];

    Mat4() = default;
    Mat4(const Vec4& r0, const Vec4& r1, const Vec4& r2, const Vec4& r3) : rows{r0, r1, r2, r3} {}

    // The process-wide identity, built on first use.
    static const Mat4& identity()
    {
        static const Mat4 m(Vec4(1, 0, 0, 0), Vec4(0, 1, 0, 0), Vec4(0, 0, 1, 0), Vec4(0, 0, 0, 1));
        return m;
    }

    Vec4& operator[](int i) { return rows[i]; }
    const Vec4& operator[](int i) const { return rows[i]; }
    bool operator==(const Mat4& m) const
    {
        return rows[0] == m.rows[0] && rows[1] == m.rows[1] && rows[2] == m.rows[2] && rows[3] == m.rows[3];
    }

    Mat4& setIdentity() { return *this = identity(); }
    // Upper 3x3 = identity; row 3 and the fourth column kept.
    Mat4& resetRotation()
    {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                rows[r][c] = r == c ? 1.0f : 0.0f;
        return *this;
    }
    Mat4& setAxes(const Vec3& ax, const Vec3& ay, const Vec3& az)
    {
        rows[0] = Vec4(ax, 0.0f);
        rows[1] = Vec4(ay, 0.0f);
        rows[2] = Vec4(az, 0.0f);
        rows[3] = Vec4(0.0f, 0.0f, 0.0f, 1.0f);
        return *this;
    }
    Mat4& setAxesAndPosition(const Vec3& ax, const Vec3& ay, const Vec3& az, const Vec3& position)
    {
        setAxes(ax, ay, az);
        rows[3] = Vec4(position, 1.0f);
        return *this;
    }
    Mat4& transpose(const Mat4& m)
    {
        Mat4 t;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                t.rows[r][c] = m.rows[c][r];
        return *this = t;
    }
    // this = this x diag(s.x, s.y, s.z, 1).
    Mat4& scale(const Vec3& s)
    {
        for (auto& r : rows)
        {
            r.x *= s.x;
            r.y *= s.y;
            r.z *= s.z;
        }
        return *this;
    }
    // Upper 3x3 = a(3x3) x b(3x3); everything else untouched. a or b may be this.
    Mat4& setMul3x3(const Mat4& a, const Mat4& b)
    {
        float t[3][3];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                t[r][c] =
                    a.rows[r][0] * b.rows[0][c] + a.rows[r][1] * b.rows[1][c] + a.rows[r][2] * b.rows[2][c];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                rows[r][c] = t[r][c];
        return *this;
    }
    // this = a x b, the full 4 x 4 product. a or b may be this.
    Mat4& setMul(const Mat4& a, const Mat4& b)
    {
        Mat4 t;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                t.rows[r][c] = a.rows[r][0] * b.rows[0][c] + a.rows[r][1] * b.rows[1][c] +
                               a.rows[r][2] * b.rows[2][c] + a.rows[r][3] * b.rows[3][c];
        return *this = t;
    }
    // this = a x b as affine transforms; fourth column (0, 0, 0, 1).
    Mat4& setMulAffine(const Mat4& a, const Mat4& b)
    {
        Vec3 t;
        b.rotateVector(a.rows[3].xyz(), t);
        t += b.rows[3].xyz();
        setMul3x3(a, b);
        rows[3] = Vec4(t, 1.0f);
        for (int r = 0; r < 3; ++r)
            rows[r].w = 0.0f;
        return *this;
    }
    // Inverse of a rigid transform: transposed 3x3, row 3 = -(t.row0, t.row1, t.row2).
    Mat4& setInverseOrthonormal(const Mat4& m)
    {
        Vec3 t = m.rows[3].xyz();
        Vec3 inv(-t.dot(m.rows[0].xyz()), -t.dot(m.rows[1].xyz()), -t.dot(m.rows[2].xyz()));
        Mat4 r;
        for (int i = 0; i < 3; ++i)
        {
            for (int j = 0; j < 3; ++j)
                r.rows[i][j] = m.rows[j][i];
            r.rows[i].w = 0.0f;
        }
        r.rows[3] = Vec4(inv, 1.0f);
        return *this = r;
    }
    // out = in.x row0 + in.y row1 + in.z row2 + row3.
    Vec3& transformPoint(const Vec3& in, Vec3& out) const
    {
        Vec3 r(in.x * rows[0].x + in.y * rows[1].x + in.z * rows[2].x + rows[3].x,
               in.x * rows[0].y + in.y * rows[1].y + in.z * rows[2].y + rows[3].y,
               in.x * rows[0].z + in.y * rows[1].z + in.z * rows[2].z + rows[3].z);
        return out = r;
    }
    // out = in.x row0 + in.y row1 + in.z row2.
    Vec3& rotateVector(const Vec3& in, Vec3& out) const
    {
        Vec3 r(in.x * rows[0].x + in.y * rows[1].x + in.z * rows[2].x,
               in.x * rows[0].y + in.y * rows[1].y + in.z * rows[2].y,
               in.x * rows[0].z + in.y * rows[1].z + in.z * rows[2].z);
        return out = r;
    }

    Mat4& setRotationX(float degrees)
    {
        float s, c;
        sinCosClamped(degrees * DegToRad, s, c);
        setIdentity();
        rows[1] = Vec4(0.0f, c, s, 0.0f);
        rows[2] = Vec4(0.0f, -s, c, 0.0f);
        return *this;
    }
    Mat4& setRotationY(float degrees)
    {
        float s, c;
        sinCosClamped(degrees * DegToRad, s, c);
        setIdentity();
        rows[0] = Vec4(c, 0.0f, -s, 0.0f);
        rows[2] = Vec4(s, 0.0f, c, 0.0f);
        return *this;
    }
    Mat4& setRotationZ(float degrees)
    {
        float s, c;
        sinCosClamped(degrees * DegToRad, s, c);
        setIdentity();
        rows[0] = Vec4(c, -s, 0.0f, 0.0f);
        rows[1] = Vec4(s, c, 0.0f, 0.0f);
        return *this;
    }
    // Upper 3x3 = this(3x3) x Rz(degrees).
    Mat4& rotateZ(float degrees)
    {
        Mat4 rz;
        rz.setRotationZ(degrees);
        return setMul3x3(*this, rz);
    }
    // Rotation about an arbitrary axis; row 3 zero, fourth column (0, 0, 0, 1).
    Mat4& setRotationAroundAxis(const Vec3& axis, float degrees);
    // Upper 3x3 = this(3x3) x R(axis, degrees); nothing changes for exactly 0 degrees.
    Mat4& rotateAroundAxis(const Vec3& axis, float degrees);
    // Upper 3x3 from (yaw, pitch, roll) in degrees; row 3 and fourth column kept.
    Mat4& setRotation(const Vec3& angles);
};
// Sixteen contiguous floats, row by row: &rows[0].x goes straight to shader registers.
static_assert(sizeof(Mat4) == 16 * sizeof(float));

// (yaw, pitch, roll) in degrees of the rotation in m.
Vec3 matrixToYawPitchRoll(const Mat4& m);

struct Quat
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;

    Quat() = default;
    Quat(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}

    bool operator==(const Quat& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    Quat& setIdentity()
    {
        x = y = z = 0.0f;
        w = 1.0f;
        return *this;
    }
    Quat& fromMatrix(const Mat4& m);
    // Writes the rotation into out (row 3 (0, 0, 0, 1)); returns out.
    Mat4& toMatrix(Mat4& out) const;
    // this = spherical interpolation along the shorter arc; not normalized.
    Quat& slerp(const Quat& from, const Quat& to, float t);
};

// Text forms. Reading: float, any one character, float, ... (blanks before each item
// skipped). Writing: the components with '/' between them, default float format.
inline std::istream& operator>>(std::istream& is, Vec2& v)
{
    char sep;
    Vec2 r;
    if (is >> r.x >> sep >> r.y) v = r;
    return is;
}
inline std::istream& operator>>(std::istream& is, Vec3& v)
{
    char sep;
    Vec3 r;
    if (is >> r.x >> sep >> r.y >> sep >> r.z) v = r;
    return is;
}
inline std::istream& operator>>(std::istream& is, Vec4& v)
{
    char sep;
    Vec4 r;
    if (is >> r.x >> sep >> r.y >> sep >> r.z >> sep >> r.w) v = r;
    return is;
}
inline std::ostream& operator<<(std::ostream& os, const Vec2& v)
{
    return os << v.x << '/' << v.y;
}
inline std::ostream& operator<<(std::ostream& os, const Vec3& v)
{
    return os << v.x << '/' << v.y << '/' << v.z;
}
inline std::ostream& operator<<(std::ostream& os, const Vec4& v)
{
    return os << v.x << '/' << v.y << '/' << v.z << '/' << v.w;
}

// Parses the text form in the classic locale; false (out unchanged) when it does not parse.
// Text after the last component is ignored.
bool fromString(const std::string& text, Vec2& out);
bool fromString(const std::string& text, Vec3& out);
bool fromString(const std::string& text, Vec4& out);
// "x/y", "x/y/z", "x/y/z/w" in the classic locale.
std::string toString(const Vec2& v);
std::string toString(const Vec3& v);
std::string toString(const Vec4& v);
// toString appended to text.
void appendText(std::string& text, const Vec2& v);
void appendText(std::string& text, const Vec3& v);
void appendText(std::string& text, const Vec4& v);
} // namespace vesk::tyr3::Math

namespace vesk::tyr3
{
// The console also names these types "tyr3::Vec3", "tyr3::Pos3", ...
using Math::Mat4;
using Math::Pos2;
using Math::Pos3;
using Math::Quat;
using Math::Vec2;
using Math::Vec3;
using Math::Vec4;
} // namespace vesk::tyr3
