/*
 * Checks boxes, corner sets, planes and frustums against small numbers that can be worked by hand.
 * Boxes are set directly or read from an in-memory byte stream, and their corners fill a corner
 * set that a matrix then moves. Extending a box raises its dirty flag, and updating the radii
 * clears it. A frustum takes two steps: the perspective gives the local planes, then a transform
 * gives the world planes and position.
 */
#include "foundation/BoundingVolumes.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace vesk::tyr3;
using testsupport::LogCapture;

namespace
{
// A byte source with the stream's read.
struct ByteStream
{
    std::vector<u8> bytes;
    std::size_t at = 0;
    // Hands out at most what is left and returns that count, so a request past the end comes back
    // short instead of failing.
    u32 read(void* buffer, u32 size)
    {
        u32 n = u32(std::min<std::size_t>(size, bytes.size() - at));
        std::memcpy(buffer, bytes.data() + at, n);
        at += n;
        return n;
    }
};

// Shifting puts the low byte first whatever the host's byte order: 1.0f, bits 0x3F800000, becomes
// 00 00 80 3F.
void putFloat(std::vector<u8>& out, float f)
{
    u32 bits;
    std::memcpy(&bits, &f, 4);
    for (int i = 0; i < 4; ++i)
        out.push_back(u8(bits >> (8 * i)));
}
} // namespace

TEST(BoundingBox, NewBoxAndExtend)
{
    BoundingBox box;
    EXPECT_EQ(box.min, Vec3(0, 0, 0));
    EXPECT_EQ(box.max, Vec3(0, 0, 0));
    EXPECT_TRUE(box.dirty);
    // The new box already holds the origin, so extending keeps it inside: min.x stays 0 although
    // the point's x is 2.
    box.extend(Vec3(2, -3, 4));
    EXPECT_EQ(box.min, Vec3(0, -3, 0));
    EXPECT_EQ(box.max, Vec3(2, 0, 4));
    // Cleared by hand, or the flag would still be up from the first extend. The next point's y of
    // 1 lies above max.y of 0, so the box does grow.
    box.dirty = false;
    box.extend(Vec3(1, 1, 1));
    EXPECT_TRUE(box.dirty);
}

TEST(BoundingBox, CornerNumbering)
{
    BoundingBox box;
    box.min.set(-1, -2, -3);
    box.max.set(1, 2, 3);
    EXPECT_EQ(box.getCorner(0), box.min);
    EXPECT_EQ(box.getCorner(7), box.max);
    // The index reads as bits, 4 for x, 2 for y and 1 for z; a set bit takes max. So 1 takes only
    // z from max.
    EXPECT_EQ(box.getCorner(1), Vec3(-1, -2, 3));
    EXPECT_EQ(box.getCorner(4), Vec3(1, -2, -3));
    EXPECT_EQ(box.getCorner(2), Vec3(-1, 2, -3));
}

TEST(BoundingBox, CornerOutOfRangeLogsAndAnswersMin)
{
    LogCapture log;
    BoundingBox box;
    box.min.set(-1, -2, -3);
    box.max.set(1, 2, 3);
    EXPECT_EQ(box.getCorner(8), box.min);
    EXPECT_EQ(box.getCorner(-1), box.min);
    auto errors = log.texts(LogError);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "Invalid corner index");
}

TEST(BoundingBox, Radii)
{
    BoundingBox box;
    box.min.set(-1, -2, -3);
    box.max.set(1, 2, 3);
    box.updateRadii();
    EXPECT_FALSE(box.dirty);
    EXPECT_FLOAT_EQ(box.radius, std::sqrt(14.0f));
    EXPECT_FLOAT_EQ(box.centreRadius, std::sqrt(14.0f));
    // Off the origin the two radii part: the half extents 1, 2, 3 still give sqrt(14), while the
    // corner farthest from the origin, (11, 2, 3), gives sqrt(134).
    box.min.set(9, -2, -3);
    box.max.set(11, 2, 3);
    box.updateRadii();
    EXPECT_FLOAT_EQ(box.centreRadius, std::sqrt(14.0f));
    EXPECT_FLOAT_EQ(box.radius, std::sqrt(121.0f + 4 + 9));
    EXPECT_EQ(box.getCenter(), Vec3(10, 0, 0));
}

TEST(AABB, ReadsSixLittleEndianFloats)
{
    ByteStream s;
    for (float f : {-1.0f, -2.0f, -3.0f, 1.0f, 2.0f, 3.0f})
        putFloat(s.bytes, f);
    s.bytes.push_back(0xEE); // the next field stays unread
    BoundingBox box;
    ASSERT_TRUE(AABB::read(s, box));
    EXPECT_EQ(box.min, Vec3(-1, -2, -3));
    EXPECT_EQ(box.max, Vec3(1, 2, 3));
    EXPECT_FALSE(box.dirty);
    EXPECT_FLOAT_EQ(box.radius, std::sqrt(14.0f));
    EXPECT_EQ(s.at, 24u);
}

TEST(AABB, ShortReadIsRefused)
{
    LogCapture log;
    ByteStream s;
    // Three floats are only 12 bytes. The value 5 occurs nowhere in the box, so a partly stored
    // read would show.
    for (float f : {5.0f, 5.0f, 5.0f})
        putFloat(s.bytes, f);
    BoundingBox box;
    box.max.set(1, 1, 1);
    EXPECT_FALSE(AABB::read(s, box));
    EXPECT_EQ(box.min, Vec3(0, 0, 0));
    EXPECT_EQ(box.max, Vec3(1, 1, 1));
    EXPECT_TRUE(box.dirty);
    EXPECT_TRUE(log.contains("12 of 24"));
}

TEST(BoxCorners, TransformedByATranslation)
{
    BoundingBox box;
    box.min.set(-1, -2, -3);
    box.max.set(1, 2, 3);
    BoxCorners c;
    c.setFromAABB(box);
    EXPECT_EQ(c.points[5], box.getCorner(5));
    Mat4 m = Mat4::identity();
    m[3] = Vec4(10, 20, 30, 1);
    c.transform(m);
    EXPECT_EQ(c.getMin(), Vec3(9, 18, 27));
    EXPECT_EQ(c.getMax(), Vec3(11, 22, 33));

    Mat4 r;
    r.setRotationY(90);
    // Refilled from the box, since the corners still carry the translation. The quarter turn swaps
    // the x and z extents: x now reaches -3 and z reaches 1.
    c.setFromAABB(box);
    c.transform(r);
    EXPECT_NEAR(c.getMin().x, -3, 1e-5);
    EXPECT_NEAR(c.getMax().z, 1, 1e-5);
}

TEST(Plane, ThroughAPoint)
{
    Plane p(Vec3(0, 1, 0), Vec3(5, 2, 7));
    // d is minus the normal's dot product with the point, -(1 x 2), so distances are negative on
    // the side away from the normal.
    EXPECT_EQ(p.d, -2.0f);
    EXPECT_EQ(p.distance(Vec3(0, 2, 0)), 0.0f);
    EXPECT_LT(p.distance(Vec3(0, 1, 0)), 0.0f);
}

TEST(Frustum, PerspectivePlanesAndIdentityTransform)
{
    Frustum f;
    const float fov = 3.14159274f / 2;
    f.setPerspective(fov, 1.0f, 1.0f, 100.0f);
    // A 90 degree view with aspect 1: each side plane leans 45 degrees, its normal has
    // components of size sqrt(1/2) = 0.70710678.
    const float h = 0.70710678f;
    const struct
    {
        int plane;
        Vec3 normal;
    } sides[] = {{Frustum::Left, Vec3(-h, 0, -h)},
                 {Frustum::Right, Vec3(h, 0, -h)},
                 {Frustum::Top, Vec3(0, h, -h)},
                 {Frustum::Bottom, Vec3(0, -h, -h)}};
    for (const auto& side : sides)
    {
        const Vec3& n = f.localPlanes[side.plane].normal;
        EXPECT_NEAR(n.x, side.normal.x, 1e-6f) << side.plane;
        EXPECT_NEAR(n.y, side.normal.y, 1e-6f) << side.plane;
        EXPECT_NEAR(n.z, side.normal.z, 1e-6f) << side.plane;
    }
    EXPECT_EQ(f.localPlanes[Frustum::Near].d, 1.0f);
    EXPECT_EQ(f.localPlanes[Frustum::Far].d, -100.0f);
    EXPECT_EQ(f.nearDistance, 1.0f);
    EXPECT_EQ(f.farDistance, 100.0f);

    f.transform(Mat4::identity());
    for (int i = 0; i < Frustum::PlaneCount; ++i)
    {
        EXPECT_EQ(f.worldPlanes[i].normal, f.localPlanes[i].normal) << i;
        EXPECT_EQ(f.worldPlanes[i].d, f.localPlanes[i].d) << i;
    }
    EXPECT_EQ(f.position, Vec3(0, 0, 0));
    EXPECT_TRUE(f.contains(Vec3(0, 0, 50)));
    EXPECT_FALSE(f.contains(Vec3(0, 0, 0.5f)));
    EXPECT_FALSE(f.contains(Vec3(0, 0, 101)));
    // The normals point outwards, so a positive distance is outside: for the right plane, h x 60 -
    // h x 50 is about 7.07.
    EXPECT_FALSE(f.contains(Vec3(60, 0, 50)));
}

TEST(Frustum, MovedCamera)
{
    Frustum f;
    f.setPerspective(1.0f, 0.75f, 2.0f, 50.0f);
    Mat4 m = Mat4::identity();
    m[3] = Vec4(100, 0, 0, 1);
    f.transform(m);
    EXPECT_EQ(f.position, Vec3(100, 0, 0));
    EXPECT_EQ(f.matrix, m);
    EXPECT_TRUE(f.contains(Vec3(100, 0, 10)));
    // This point would be inside with the camera at the origin; it fails only because the planes
    // moved 100 along x.
    EXPECT_FALSE(f.contains(Vec3(0, 0, 10)));
    EXPECT_FLOAT_EQ(f.worldPlanes[Frustum::Near].distance(Vec3(100, 0, 2)), 0.0f);
}
