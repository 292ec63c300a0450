/*
 * Feeds PortalMesh hand-built binary blocks through a memory stream and checks what it reads,
 * writes back and hits with segments. One helper assembles a block, one reads it into a mesh and
 * one returns the bytes a mesh writes. Those written bytes stand for the state of the mesh: two
 * meshes count as equal, or one mesh as unchanged, when they write the same block.
 */
#include "GeometryTestSupport.h"

#include "geom/collision/PortalMesh.h"
#include "io/MemoryStream.h"

#include <cmath>
#include <limits>

using namespace vesk::tyr3;
using namespace vesk::tyr3::geom;
using geomtest::BlockBytes;

namespace
{
using Polygons = std::vector<std::vector<Vec3>>;

// A portal block of the version with the polygons; from version 2 a tree block follows
// (an empty one: a root leaf without faces).
std::string portalBlock(u32 version, const Polygons& polygons)
{
    BlockBytes b;
    b.u32v(version).u32v(u32(polygons.size()));
    for (const auto& p : polygons)
    {
        b.u32v(u32(p.size()));
        for (const Vec3& v : p)
            b.vec3(v);
    }
    // In order: reference total, node count and face count, then the root node. The tree stays
    // empty even when polygons are given, which the version 3 test relies on.
    if (version >= 2) b.u32v(0).u32v(0).u32v(0).vec3(Vec3()).vec3(Vec3()).u32v(0).u8v(0).u8v(0);
    return b.bytes;
}

// Rewinds after writing, since the mesh would otherwise start reading at the end of the data. The
// log capture keeps the messages of refused blocks out of the test output.
bool readPortal(PortalMesh& mesh, const std::string& bytes)
{
    RefPtr<io::MemoryStream> s(io::newMemoryStream());
    if (!bytes.empty()) s->write(bytes.data(), u32(bytes.size()));
    s->seek(0, 0);
    testsupport::LogCapture quiet;
    return mesh.read(s.get());
}

std::string writePortal(PortalMesh& mesh)
{
    RefPtr<io::MemoryStream> s(io::newMemoryStream());
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns void.
    EXPECT_TRUE(mesh.write(s.get()));
    return std::string(reinterpret_cast<const char*>(s->getBuffer()), s->getSize());
}

// A unit square at height y facing up.
std::vector<Vec3> floorQuad(float y)
{
    // The corner order decides the facing: the segment test expects the normal (0, 1, 0) from it,
    // and reversing the order would turn the face away.
    return {{0, y, 1}, {0, y, 0}, {1, y, 0}, {1, y, 1}};
}

class PortalMeshTest : public geomtest::GeometryFixture
{
protected:
    RefPtr<PortalMesh> mesh{new PortalMesh};
};

TEST_F(PortalMeshTest, AnEmptyMeshReadsWritesAndNeverHits)
{
    // Version 4 is the version the mesh writes, so the block can be compared byte for byte.
    const std::string block = portalBlock(4, {});
    ASSERT_TRUE(readPortal(*mesh, block));
    EXPECT_EQ(mesh->getPolygonCount(), 0u);
    EXPECT_EQ(mesh->getBoundingBox().min, Vec3());
    EXPECT_EQ(mesh->getBoundingBox().max, Vec3());
    EXPECT_EQ(writePortal(*mesh), block);
    ASSERT_TRUE(readPortal(*mesh, portalBlock(1, {})));
    EXPECT_TRUE(mesh->getTree().getNodes().empty()); // nothing built
    // A marker value: a miss must leave the caller's polygon number untouched.
    u32 polygon = 77;
    Vec3 normal, point;
    float depth = 0.0f;
    EXPECT_FALSE(mesh->intersectSegment(polygon, normal, point, depth, Mat4::identity(), Vec3(0, 1, 0),
                                        Vec3(0, -1, 0), true));
    EXPECT_EQ(polygon, 77u);
}

TEST_F(PortalMeshTest, PolygonsAreFannedIntoFacesNumberedByPolygon)
{
    ASSERT_TRUE(readPortal(*mesh, portalBlock(1, {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, floorQuad(2)})));
    const auto& faces = mesh->getTree().getFaces();
    ASSERT_EQ(faces.size(), 3u); // a triangle gives one face, a quad two sharing its vertex 0
    EXPECT_EQ(faces[0].material, 0u);
    // Vertex numbers run on across polygons: the triangle owns 0 to 2 and the quad 3 to 6, so the
    // fan around 3 is (3, 4, 5) and (3, 5, 6).
    const u32 expected[2][3] = {{3, 4, 5}, {3, 5, 6}};
    for (int f = 0; f < 2; ++f)
    {
        EXPECT_EQ(faces[1 + f].material, 1u);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(faces[1 + f].vertices[i], expected[f][i]);
    }
    EXPECT_EQ(mesh->getPolygonVertexCount(1), 4u);
    EXPECT_EQ(*mesh->getPolygonVertex(1, 2), Vec3(1, 2, 0));
    // Starts with a stray vertex to show that copyPolygon replaces the contents instead of
    // appending.
    std::vector<Vec3> copy{{9, 9, 9}};
    mesh->copyPolygon(1, copy);
    EXPECT_EQ(copy, floorQuad(2));
    EXPECT_EQ(mesh->getBoundingBox().max, Vec3(1, 2, 1));
}

TEST_F(PortalMeshTest, AVersion3BlockRebuildsTheTreeAVersion1BlockBuilds)
{
    Polygons polygons;
    for (int i = 0; i < 12; ++i) // enough faces to be split
        polygons.push_back(floorQuad(float(i) * 3.0f));
    RefPtr<PortalMesh> other(new PortalMesh);
    ASSERT_TRUE(readPortal(*mesh, portalBlock(1, polygons)));
    // This block carries polygons but an empty tree. Equal output below shows that the tree comes
    // from the polygons and not from the block.
    ASSERT_TRUE(readPortal(*other, portalBlock(3, polygons)));
    EXPECT_GT(mesh->getTree().getNodeCount(), 0u);
    const std::string written = writePortal(*mesh);
    EXPECT_EQ(writePortal(*other), written);
    // The written (version 4) block carries the tree: reading it builds nothing and gives it back.
    RefPtr<PortalMesh> third(new PortalMesh);
    ASSERT_TRUE(readPortal(*third, written));
    EXPECT_TRUE(third->getTree().isLoaded());
    EXPECT_EQ(writePortal(*third), written);
}

TEST_F(PortalMeshTest, ForwardReportsTheDeepestFaceAndBackwardTheShallowest)
{
    ASSERT_TRUE(readPortal(*mesh, portalBlock(1, {floorQuad(1), floorQuad(2)})));
    Mat4 placed = Mat4::identity();
    // Row 3 holds the translation. Hit points come back in world space, hence x = 100.2 and not
    // 0.2.
    placed.rows[3] = Vec4(100, 0, 0, 1);
    const Vec3 high(100.2f, 5, 0.3f), low(100.2f, 0, 0.3f);
    u32 polygon = 99;
    Vec3 normal, point;
    float depth = 0.0f;
    ASSERT_TRUE(mesh->intersectSegment(polygon, normal, point, depth, placed, high, low, true));
    EXPECT_EQ(polygon, 1u); // the end lies 2 behind the upper quad and 1 behind the lower
    // Depth is the signed distance of the segment's end from the face's plane: 0 - 2 = -2 here,
    // and 0 - 1 = -1 for the lower quad.
    EXPECT_FLOAT_EQ(depth, -2.0f);
    EXPECT_EQ(normal, Vec3(0, 1, 0));
    EXPECT_NEAR(point.x, 100.2f, 1e-4f);
    EXPECT_NEAR(point.y, 2.0f, 1e-5f);
    // The same segment given the other way round, backward.
    ASSERT_TRUE(mesh->intersectSegment(polygon, normal, point, depth, placed, low, high, false));
    EXPECT_EQ(polygon, 0u);
    EXPECT_FLOAT_EQ(depth, -1.0f);
    // Going up, the faces look away.
    EXPECT_FALSE(mesh->intersectSegment(polygon, normal, point, depth, placed, low, high, true));
}

TEST_F(PortalMeshTest, StraddlingFacesDoNotMultiplyTheTree)
{
    // Large quads crossing every candidate plane of a deep box: each split would copy them all.
    Polygons polygons;
    for (int i = 0; i < 40; ++i)
        polygons.push_back({{0, 0, 0}, {500, 300, 0}, {500, 300, 800}, {0, 0, 800}});
    mesh->setPolygons(polygons);
    EXPECT_LE(mesh->getTree().getNodeCount(), 2u);
    u32 polygon = 0;
    Vec3 normal, point;
    float depth = 0.0f;
    // Tried downwards and upwards, so the test does not depend on which way the slope faces. At x
    // = 250 the slope is at y = 150, inside the segment from 400 to -10.
    EXPECT_TRUE(mesh->intersectSegment(polygon, normal, point, depth, Mat4::identity(), Vec3(250, 400, 400),
                                       Vec3(250, -10, 400), true) ||
                mesh->intersectSegment(polygon, normal, point, depth, Mat4::identity(), Vec3(250, -10, 400),
                                       Vec3(250, 400, 400), true));
}

TEST_F(PortalMeshTest, DamagedBlocksAreRefusedAndTheMeshKeepsWhatItHad)
{
    ASSERT_TRUE(readPortal(*mesh, portalBlock(1, {floorQuad(1)})));
    const std::string written = writePortal(*mesh);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    BlockBytes hugeCount;
    hugeCount.u32v(1).u32v(0x40000000u);
    // The written block: version, P, n = 4, 48 bytes of vertices, tree: reference total at
    // 60, node count 64, face count 68, faces from 72 (vertex numbers at +16, material +28).
    auto patched = [&](std::size_t offset, u32 value)
    {
        std::string b = written;
        BlockBytes v;
        v.u32v(value);
        // Replaces four bytes by four, so the later fields keep their offsets and a single value
        // is wrong.
        b.replace(offset, 4, v.bytes);
        return b;
    };
    // The quad has corners 0 to 3, so 4 is the first number past it. 3e6 is finite and still
    // refused for its size.
    const std::pair<const char*, std::string> cases[] = {
        {"a polygon count past the data", hugeCount.bytes},
        {"not a number", portalBlock(1, {{{0, 0, 0}, {nan, 0, 0}, {0, 0, 1}}})},
        {"infinite", portalBlock(4, {{{0, 0, 0}, {inf, 0, 0}, {0, 0, 1}}})},
        {"beyond the level", portalBlock(1, {{{0, 0, 0}, {3e6f, 0, 0}, {0, 0, 1}}})},
        {"a face of a polygon that does not exist", patched(72 + 28, 1)},
        {"a face corner beyond its polygon", patched(72 + 16 + 8, 4)},
        {"a face corner before its polygon", patched(72 + 16 + 4, 0xffffffffu)},
    };
    for (const auto& [what, bytes] : cases)
    {
        // The same mesh goes through all cases, so a refused read that changed anything would show
        // in the bytes written here.
        EXPECT_FALSE(readPortal(*mesh, bytes)) << what;
        EXPECT_EQ(mesh->getPolygonCount(), 1u) << what;
        EXPECT_EQ(writePortal(*mesh), written) << what;
    }
    // Tries each shorter prefix, from no bytes to one byte short of the full block.
    for (std::size_t length = 0; length < written.size(); ++length)
        ASSERT_FALSE(readPortal(*mesh, written.substr(0, length))) << length;
}
} // namespace
