// Bounding volumes: axis-aligned boxes with cached bounding-sphere radii, the eight
// corners of a box as a transformable set, planes and the six-plane view frustum.
//
// Corner i takes x from max when bit 2 of i is set, y when bit 1 is, z when bit 0 is
// (corner 0 = min, corner 7 = max). Plane normals of a frustum point out of the volume.
//
//   BoundingBox box; box.extend(p); box.updateRadii();
//   Frustum f; f.setPerspective(fov, aspect, near, far); f.transform(camera);
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <cstring>

namespace vesk::tyr3
{
struct BoundingBox
{
    Vec3 min;
    Vec3 max;
    float radius = 0.0f;       // origin to the farthest corner
    float centreRadius = 0.0f; // centre to the farthest corner
    bool dirty = true;         // the radii are out of date

    // Corner 0..7; an index outside logs "Invalid corner index" and answers min.
    Vec3 getCorner(int i) const;
    void updateRadii();
    // Grows the box to contain p; the radii are not recomputed.
    void extend(const Vec3& p);
    Vec3 getCenter() const;
};

namespace AABB
{
// Builds the box from 24 bytes of six little-endian floats (min xyz, max xyz) and
// brings its radii up to date. False, with a log line and the box unchanged, when the
// bytes do not decode or the read delivers fewer than 24 bytes.
bool fromBytes(const u8 (&bytes)[24], u32 bytesRead, BoundingBox& box);

// Reads the box from any stream with `u32 read(void* buffer, u32 size)`.
template <class Stream> bool read(Stream& stream, BoundingBox& box)
{
    u8 bytes[24] = {};
    u32 got = stream.read(bytes, 24);
    return fromBytes(bytes, got, box);
}
} // namespace AABB

struct BoxCorners
{
    Vec3 points[8];

    void setFromAABB(const BoundingBox& box);
    // Every corner through m as a point.
    void transform(const Mat4& m);
    Vec3 getMin() const;
    Vec3 getMax() const;
};

struct Plane
{
    Vec3 normal;
    float d = 0.0f;

    Plane() = default;
    Plane(const Vec3& normal, float d) : normal(normal), d(d) {}
    // Through point: d = -(normal . point).
    Plane(const Vec3& normal, const Vec3& point) : normal(normal), d(-normal.dot(point)) {}
    // Negative inside (behind the normal), 0 on the plane.
    float distance(const Vec3& p) const { return normal.dot(p) + d; }
};

struct Frustum
{
    enum : int
    {
        Left,
        Right,
        Top,
        Bottom,
        Near,
        Far,
        PlaneCount
    };

    Plane localPlanes[PlaneCount];
    Plane worldPlanes[PlaneCount];
    Vec3 position;
    Mat4 matrix;
    float nearDistance = 0.0f;
    float farDistance = 0.0f;

    // View space looking along +z; angles in radians; aspect is height / width.
    void setPerspective(float fieldOfView, float aspect, float nearDistance, float farDistance);
    // World planes from the local ones through m; remembers m and its row 3.
    void transform(const Mat4& m);
    // True when p is inside all six world planes.
    bool contains(const Vec3& p) const;
};
} // namespace vesk::tyr3
