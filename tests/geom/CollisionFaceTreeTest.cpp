/*
 * Tests the tree that sorts collision faces by planes, and the exact test of a segment against one
 * triangle. The tree is built from vertices and faces, then optionally split in passes, and a
 * query collects the faces of the leaves that a segment reaches. Those faces are candidates, not
 * hits: intersectSegmentTriangle decides whether the segment really meets one and where.
 */
#include "geom/collision/CollisionFaceTree.h"

#include <gtest/gtest.h>

using namespace vesk::tyr3;
using namespace vesk::tyr3::geom;

namespace
{
// n small horizontal triangles facing up, one per unit of height.
void stack(u32 n, std::vector<CollisionVertex>& vertices, std::vector<CollisionFace>& faces)
{
    for (u32 i = 0; i < n; ++i)
    {
        const float y = float(i);
        const u32 base = u32(vertices.size());
        // The winding decides the direction of the normal: with the corners in this order it
        // points up, along +y.
        vertices.push_back({0, y, 1, 0});
        vertices.push_back({0, y, 0, 0});
        vertices.push_back({1, y, 0, 0});
        CollisionFace f;
        f.vertices[0] = base;
        f.vertices[1] = base + 1;
        f.vertices[2] = base + 2;
        // The material repeats the height, so a test can tell which faces a query returned.
        f.material = i;
        faces.push_back(f);
    }
}

TEST(CollisionFaceTreeTest, LeavesOfNineFacesStayAndLeavesOfTenAreSplit)
{
    for (u32 n : {9u, 10u})
    {
        std::vector<CollisionVertex> vertices;
        std::vector<CollisionFace> faces;
        stack(n, vertices, faces);
        CollisionFaceTree tree;
        tree.build(vertices, faces);
        EXPECT_EQ(tree.getReferenceTotal(), n);
        // The box must enclose the stack, whose faces lie at heights 0 to n - 1.
        tree.splitPass(vertices, Vec3(0, 0, 0), Vec3(1, float(n - 1), 1), Vec3(0, 1, 0));
        if (n == 9)
        {
            // A tree that was not split reports zero nodes, although its faces are still counted.
            EXPECT_EQ(tree.getNodeCount(), 0u);
            continue;
        }
        // The plane y = 5 puts five faces on each side.
        ASSERT_EQ(tree.getNodeCount(), 2u);
        const auto& root = tree.getNodes()[0];
        EXPECT_EQ(root.faceCount, 0u);
        EXPECT_EQ(root.point, Vec3(0, 5, 0));
        EXPECT_EQ(tree.getNodes()[u32(root.front)].faceCount, 5u);
        EXPECT_EQ(tree.getNodes()[u32(root.back)].faceCount, 5u);
        // The ten references of the root plus five in each leaf. The face at height 5 lies on the
        // plane and went to the front.
        EXPECT_EQ(tree.getReferenceTotal(), 20u); // the split root's array stays counted
        // A second pass leaves the five-face leaves alone.
        tree.splitPass(vertices, Vec3(0, 0, 0), Vec3(1, 9, 1), Vec3(0, 1, 0));
        EXPECT_EQ(tree.getNodeCount(), 2u);
        // A segment above the plane reaches only the front leaf.
        std::vector<const CollisionFace*> found;
        // The segment spans 6.5 to 9.5 and so crosses just the faces at 7, 8 and 9, but the query
        // hands out the whole leaf, 5 and 6 included.
        tree.query(Vec3(0.2f, 9.5f, 0.2f), Vec3(0.2f, 6.5f, 0.2f), found);
        EXPECT_EQ(found.size(), 5u);
        for (const CollisionFace* f : found)
            EXPECT_GE(f->material, 5u);
    }
}

TEST(CollisionFaceTreeTest, NormalsComeFromTheVerticesAndCollinearFacesAreNeverCollected)
{
    std::vector<CollisionVertex> vertices{
        {0, 0, 1, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}};
    std::vector<CollisionFace> faces(2);
    faces[0].vertices[0] = 0, faces[0].vertices[1] = 1, faces[0].vertices[2] = 2;
    faces[1].vertices[0] = 1, faces[1].vertices[1] = 2, faces[1].vertices[2] = 3; // on one line
    CollisionFaceTree tree;
    tree.build(vertices, faces);
    // The faces went in without normals. The collinear one has a cross product of zero and must
    // keep a zero normal rather than turn into NaN by division.
    EXPECT_EQ(tree.getFaces()[0].normal, Vec3(0, 1, 0));
    EXPECT_EQ(tree.getFaces()[1].normal, Vec3(0, 0, 0));
    std::vector<const CollisionFace*> found;
    tree.query(Vec3(0.5f, 1, 0.1f), Vec3(0.5f, -1, 0.1f), found);
    ASSERT_EQ(found.size(), 1u);
    // The result points into the tree's own face array, so it must not outlive the tree.
    EXPECT_EQ(found[0], &tree.getFaces()[0]);
    // Faces that look along the segment are not collected either.
    found.clear();
    tree.query(Vec3(0.5f, -1, 0.1f), Vec3(0.5f, 1, 0.1f), found);
    EXPECT_TRUE(found.empty());
}

TEST(CollisionFaceTreeTest, TheTriangleTestFollowsTheSidesOfThePlane)
{
    // In the plane y = 0 the triangle covers x >= 0, z >= 0 and x + z <= 1, so 0.2/0.2 lies inside
    // and 0.8/0.8 outside.
    const Vec3 a(0, 0, 1), b(0, 0, 0), c(1, 0, 0), up(0, 1, 0);
    struct Case
    {
        const char* what;
        Vec3 start, end;
        bool twoSided, hit;
        float depth;
    } cases[] = {
        {"down through the middle", {0.2f, 1, 0.2f}, {0.2f, -1, 0.2f}, false, true, -1.0f},
        {"ends on the plane", {0.2f, 1, 0.2f}, {0.2f, 0, 0.2f}, false, true, 0.0f},
        {"starts on the plane", {0.2f, 0, 0.2f}, {0.2f, -1, 0.2f}, false, false, 0.0f},
        {"stops above", {0.2f, 1, 0.2f}, {0.2f, 0.5f, 0.2f}, false, false, 0.0f},
        {"beside the triangle", {0.8f, 1, 0.8f}, {0.8f, -1, 0.8f}, false, false, 0.0f},
        {"on an edge", {0.5f, 1, 0.0f}, {0.5f, -1, 0.0f}, false, true, -1.0f},
        {"on a corner", {0, 1, 0}, {0, -1, 0}, false, true, -1.0f},
        {"slanted", {-1, 1, 0.2f}, {1, -1, 0.2f}, false, true, -1.0f},
    };
    // The depth is the signed height of the segment's end over the plane: -1 for an end at y = -1,
    // 0 for an end on the plane. Ending on the plane is a hit and starting on it is not, so two
    // segments joined there count the crossing once.
    for (const Case& t : cases)
    {
        Vec3 point;
        // No case expects 99, so a hit that leaves the depth unset fails.
        float depth = 99.0f;
        EXPECT_EQ(intersectSegmentTriangle(a, b, c, up, t.start, t.end, t.twoSided, point, depth), t.hit)
            << t.what;
        if (!t.hit) continue;
        EXPECT_EQ(depth, t.depth) << t.what;
        EXPECT_NEAR(point.y, 0.0f, 1e-6f) << t.what;
    }
    // The slanted segment crosses the plane half way: at x = 0.
    Vec3 point;
    float depth = 0.0f;
    ASSERT_TRUE(intersectSegmentTriangle(a, b, c, up, {-1, 1, 0.2f}, {1, -1, 0.2f}, false, point, depth));
    EXPECT_NEAR(point.x, 0.0f, 1e-6f);
    EXPECT_NEAR(point.z, 0.2f, 1e-6f);
}
} // namespace
