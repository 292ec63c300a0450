/*
 * Builds byte blocks from mesh specs, feeds them through memory streams into
 * CollisionMeshSimple::read(), and checks the mesh that results by casting segments at it, writing
 * it back or reading damaged bytes over it. A segment is a start plus a direction whose length is
 * the segment's length, so start + direction is its end. Transforms carry their translation in row
 * 3. The collision scale lives outside the mesh, behind collisionScale(), so the tests that change
 * it reset it before they check results.
 */
#include "GeometryTestSupport.h"
#include "support/VectorExpect.h"

#include "geom/collision/CollisionFaceTree.h"
#include "geom/collision/CollisionMeshSimple.h"
#include "io/MemoryStream.h"

using namespace vesk::tyr3;
using namespace vesk::tyr3::geom;
using geomtest::BlockBytes;
using geomtest::simpleMeshBlock;
using geomtest::unitCube;

namespace
{
// A memory stream holding the bytes, positioned at the start.
RefPtr<io::MemoryStream> streamOf(const std::string& bytes)
{
    RefPtr<io::MemoryStream> s(io::newMemoryStream());
    // An empty string reaches this from the truncation test, which starts at length 0; the stream
    // then simply stays empty.
    if (!bytes.empty()) s->write(bytes.data(), u32(bytes.size()));
    // Writing leaves the position after the last byte, so without the seek a reader would find
    // nothing left.
    s->seek(0, 0);
    return s;
}

// The temporary stream lives until the return expression has been evaluated, which covers the
// whole read.
bool readBlock(CollisionMeshSimple& mesh, const std::string& bytes)
{
    // Refused blocks write to the log. Capturing it here keeps the damaged-block tests, which make
    // hundreds of failing reads, from flooding the output.
    testsupport::LogCapture quiet;
    return mesh.read(streamOf(bytes).get());
}

// Returns the bytes with an explicit length, because a block contains zero bytes that would end a
// plain C string early.
std::string writtenBlock(CollisionMeshSimple& mesh)
{
    RefPtr<io::MemoryStream> s(io::newMemoryStream());
    EXPECT_TRUE(mesh.write(s.get()));
    return std::string(reinterpret_cast<const char*>(s->getBuffer()), s->getSize());
}

// Result of one cast. The depth is signed and taken at the segment's end: 0 when the end lies on
// the face, negative when it lies behind it.
struct Hit
{
    bool hit = false;
    Vec3 normal, point;
    float depth = 0.0f;
    u32 material = 0;
};

// Wraps intersectSegment(). The material slot works both ways: its value going in decides whether
// material 90 counts, and the material of the face hit comes back in it. A copy is passed so the
// caller's value stays as it was. Without a slot the mesh gets null and Hit::material stays 0.
Hit cast(ICollisionMesh& mesh, const Mat4& transform, const Vec3& start, const Vec3& direction,
         const u32* materialSlot = nullptr, bool twoSided = false)
{
    Hit h;
    float extra = 0.0f;
    u32 material = materialSlot ? *materialSlot : 0;
    h.hit = mesh.intersectSegment(twoSided, transform, start, direction, h.normal, h.point, extra, h.depth,
                                  materialSlot ? &material : nullptr);
    h.material = material;
    return h;
}

// Vectors are rows here, so the offset goes in the last row, with w = 1.
Mat4 translation(const Vec3& t)
{
    Mat4 m = Mat4::identity();
    m.rows[3] = Vec4(t, 1.0f);
    return m;
}

// Horizontal triangles facing up at the given heights (x and z within 0..1).
geomtest::SimpleMeshSpec layers(const std::vector<std::pair<float, u32>>& heightsAndMaterials)
{
    geomtest::SimpleMeshSpec mesh;
    for (const auto& [y, material] : heightsAndMaterials)
    {
        // Face indices count from the start of the whole vertex list, so each layer is shifted by
        // the vertices already there: the second layer uses 3, 4 and 5.
        const u32 base = u32(mesh.vertices.size());
        // The corner order decides which side is the front. Swapping two corners would make the
        // face look down, and the downward segments in these tests would pass through it.
        mesh.vertices.push_back({0, y, 1, 0});
        mesh.vertices.push_back({0, y, 0, 0});
        mesh.vertices.push_back({1, y, 0, 0});
        mesh.faces.push_back({base, base + 1, base + 2, material});
    }
    return mesh;
}

class CollisionMeshTest : public geomtest::GeometryFixture
{
protected:
    // The test framework builds a new fixture object for each test, so no mesh data carries over
    // from one test to the next.
    RefPtr<CollisionMeshSimple> mesh{new CollisionMeshSimple};
};

TEST_F(CollisionMeshTest, ADownwardSegmentHitsTheTopFaceWithItsMaterial)
{
    ASSERT_TRUE(readBlock(*mesh, simpleMeshBlock(unitCube(7))));
    const u32 keepAll = 1;
    // The mesh is moved by 10 along x, so world x = 10.2 is x = 0.2 on the cube, inside its -0.5
    // to 0.5 extent. The segment runs from y = 5 to y = -5 and meets the top at 0.5.
    const Hit h = cast(*mesh, translation(Vec3(10, 0, 0)), Vec3(10.2f, 5, 0.3f), Vec3(0, -10, 0), &keepAll);
    ASSERT_TRUE(h.hit);
    testsupport::expectVecNear(h.point, Vec3(10.2f, 0.5f, 0.3f));
    testsupport::expectVecNear(h.normal, Vec3(0, 1, 0));
    EXPECT_EQ(h.material, 7u);
    EXPECT_FLOAT_EQ(h.depth, -5.5f); // the end (y = -5) lies 5.5 behind the top face
}

TEST_F(CollisionMeshTest, TheTransformTurnsTheMeshAndItsNormals)
{
    ASSERT_TRUE(readBlock(*mesh, simpleMeshBlock(unitCube(7))));
    // A quarter turn about z: the cube's -x side now faces up.
    Mat4 m;
    m.setRotationZ(90.0f);
    m.rows[3] = Vec4(0, 3, 0, 1);
    const u32 keepAll = 1;
    // The cube is centred on the origin with half size 0.5 and lifted by 3, so its upper side lies
    // at y = 3.5. Material 1 belongs to the -x side, which shows that the turn was applied to the
    // faces and not just to the box.
    const Hit h = cast(*mesh, m, Vec3(0.1f, 10, 0.2f), Vec3(0, -10, 0), &keepAll);
    ASSERT_TRUE(h.hit);
    EXPECT_EQ(h.material, 1u);
    testsupport::expectVecNear(h.normal, Vec3(0, 1, 0));
    testsupport::expectVecNear(h.point, Vec3(0.1f, 3.5f, 0.2f));
    // Beside the cube: no hit and nothing written.
    Hit miss;
    // Marker values: a miss has to leave both the point and the depth exactly as the caller set
    // them.
    miss.point = Vec3(9, 9, 9);
    float extra = 0.0f, depth = 42.0f;
    EXPECT_FALSE(mesh->intersectSegment(false, m, Vec3(3, 10, 0), Vec3(0, -10, 0), miss.normal, miss.point,
                                        extra, depth, nullptr));
    EXPECT_EQ(miss.point, Vec3(9, 9, 9));
    EXPECT_EQ(depth, 42.0f); // the boxes do not overlap: the depth stays
}

TEST_F(CollisionMeshTest, SegmentsEndingOnAFaceHitItAndThoseStartingOnItDoNot)
{
    ASSERT_TRUE(readBlock(*mesh, simpleMeshBlock(unitCube(7))));
    // The segment's box only touches the cube's box (at y = 0.5): the faces are still tested.
    Hit h = cast(*mesh, Mat4::identity(), Vec3(0.2f, 2, 0.1f), Vec3(0, -1.5f, 0));
    // The end is 2 - 1.5 = 0.5, exactly on the top face. An end on the face counts as a hit, with
    // depth 0.
    ASSERT_TRUE(h.hit);
    EXPECT_EQ(h.depth, 0.0f);
    testsupport::expectVecNear(h.point, Vec3(0.2f, 0.5f, 0.1f));
    // Starts on the top face and leaves through the bottom at y = -0.5. The start does not count
    // as a crossing, and the bottom face looks away from the segment, so neither face is hit.
    h = cast(*mesh, Mat4::identity(), Vec3(0.2f, 0.5f, 0.1f), Vec3(0, -3, 0));
    EXPECT_FALSE(h.hit);
    // From inside the cube nothing is hit: every face looks away from the segment.
    EXPECT_FALSE(cast(*mesh, Mat4::identity(), Vec3(0, 0, 0), Vec3(0, 3, 0)).hit);
    // A zero direction hits nothing.
    EXPECT_FALSE(cast(*mesh, Mat4::identity(), Vec3(0.2f, 0.5f, 0.1f), Vec3(0, 0, 0)).hit);
}

TEST_F(CollisionMeshTest, OfTwoFacesCrossedTheFirstIsReportedAndMaterial90CanBePassedOver)
{
    ASSERT_TRUE(readBlock(*mesh, simpleMeshBlock(layers({{1.0f, 3}, {2.0f, 90}}))));
    // The segment runs from y = 5 down to y = 0, so it meets the layer at 2 before the one at 1.
    // Its end lies below both, which makes the depth the negated height.
    const Vec3 start(0.2f, 5, 0.2f), down(0, -5, 0);
    struct Case
    {
        const char* what;
        bool slot;
        u32 slotValue;
        float height;
        u32 material;
    } cases[] = {
        {"no slot: the first face crossed", false, 0, 2.0f, 90},
        {"slot holding 1: material 90 counts", true, 1, 2.0f, 90},
        {"slot holding 0: material 90 is passed over", true, 0, 1.0f, 3},
    };
    for (const Case& c : cases)
    {
        const Hit h = cast(*mesh, Mat4::identity(), start, down, c.slot ? &c.slotValue : nullptr);
        ASSERT_TRUE(h.hit) << c.what;
        EXPECT_FLOAT_EQ(h.point.y, c.height) << c.what;
        EXPECT_FLOAT_EQ(h.depth, -c.height) << c.what;
        // A material comes back only through a slot; without one, cast() reports 0 whatever face
        // was hit.
        if (c.slot)
        {
            EXPECT_EQ(h.material, c.material) << c.what;
        }
    }
    // One-sided faces are not hit from below; two-sided ones are.
    EXPECT_FALSE(cast(*mesh, Mat4::identity(), Vec3(0.2f, -1, 0.2f), Vec3(0, 5, 0)).hit);
}

TEST_F(CollisionMeshTest, TheCollisionScaleStretchesTheMesh)
{
    ASSERT_TRUE(readBlock(*mesh, simpleMeshBlock(unitCube(7))));
    // Unscaled, the cube ends at x = 0.5 and the segment at 0.8 passes beside it. Doubled along x
    // it reaches 1.0 and is hit.
    EXPECT_FALSE(cast(*mesh, Mat4::identity(), Vec3(0.8f, 5, 0), Vec3(0, -10, 0)).hit);
    collisionScale() = {true, Vec3(2, 1, 1)};
    const Hit h = cast(*mesh, Mat4::identity(), Vec3(0.8f, 5, 0), Vec3(0, -10, 0));
    // Reset before the assertion, because a failing ASSERT_TRUE returns at once and would leave
    // the scale set.
    collisionScale() = {};
    ASSERT_TRUE(h.hit);
    testsupport::expectVecNear(h.point, Vec3(0.8f, 0.5f, 0));
}

// The any-face question stops at the first face met: over segments in every direction
// through, beside, into and out of a cube and a stack of layers, placed, turned and scaled,
// it answers as the nearest-hit search does.
TEST_F(CollisionMeshTest, TheAnyFaceAnswerAgreesWithTheNearestHitSearch)
{
    Mat4 turned;
    turned.setRotationZ(30.0f);
    turned.rows[3] = Vec4(2, -1, 3, 1);
    struct Case
    {
        const char* what;
        geomtest::SimpleMeshSpec spec;
        Mat4 transform;
        bool scaled;
    };
    const Case cases[] = {
        {"cube", unitCube(7), Mat4::identity(), false},
        {"cube, turned and moved", unitCube(7), turned, false},
        {"cube, scaled", unitCube(7), Mat4::identity(), true},
        {"layers", layers({{0.0f, 3}, {0.3f, 90}, {0.6f, 4}}), translation(Vec3(0.5f, 0, -0.5f)), false},
    };
    // A fixed seed gives the same segments on every run, so a failing segment number can be looked
    // up again.
    u32 seed = 12345;
    // Steps a 32-bit generator that relies on unsigned wrap-around. The upper 24 bits, which a
    // float holds exactly, are divided by 2^24 to give 0 up to but not including 1, then stretched
    // to -2 up to 2.
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24) * 4.0f - 2.0f;
    };
    for (const Case& c : cases)
    {
        RefPtr<CollisionMeshSimple> m(new CollisionMeshSimple);
        ASSERT_TRUE(readBlock(*m, simpleMeshBlock(c.spec))) << c.what;
        i32 hits = 0;
        for (i32 i = 0; i < 400; ++i)
        {
            const Vec3 centre = c.transform.rows[3].xyz();
            // Toward a point near the centre, some ending short of the mesh, some passing it.
            const Vec3 start = centre + Vec3(next(), next(), next());
            const Vec3 aim = centre + Vec3(next(), next(), next()) * 0.3f;
            // The factor runs from 0.75 - 0.5 = 0.25 up to just under 1.25, so a segment covers
            // between a quarter of the way to the aim point and a quarter beyond it.
            const Vec3 direction = (aim - start) * (0.75f + 0.25f * next());
            if (c.scaled) collisionScale() = {true, Vec3(2, 0.5f, 1)};
            // Cast one-sided and without a slot, so material 90 counts here too; the two answers
            // are comparable only on those terms.
            const bool nearest = cast(*m, c.transform, start, direction).hit;
            const bool any = m->meetsSegment(c.transform, start, direction);
            collisionScale() = {};
            EXPECT_EQ(any, nearest) << c.what << ", segment " << i;
            hits += nearest;
        }
        // Both answers occur often enough to tell.
        EXPECT_GT(hits, 10) << c.what;
        EXPECT_LT(hits, 390) << c.what;
    }
}

TEST_F(CollisionMeshTest, ABlockReadsBackToTheSameBytesAndServesItsData)
{
    const std::string block = simpleMeshBlock(unitCube(7));
    ASSERT_TRUE(readBlock(*mesh, block));
    EXPECT_EQ(writtenBlock(*mesh), block);
    auto* data = queryInterfaceAs<ICollisionMeshData>(mesh.get());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getVertexCount(), 8u);
    EXPECT_EQ(data->getVertices()[5].material, 5u); // the fourth word is kept
    // Two triangles for each of the cube's six sides.
    EXPECT_EQ(data->getFaceCount(), 12u);
    EXPECT_EQ(data->getCollisionLodCount(), 0);
    EXPECT_EQ(mesh->getBoundingBox().min, Vec3(-0.5f, -0.5f, -0.5f));
    auto* serializable = queryInterfaceAs<ISerializable>(mesh.get());
    ASSERT_NE(serializable, nullptr);
    EXPECT_EQ(serializable->getClassId(), 0xeb97c2fau);
    EXPECT_EQ(mesh->queryInterface(2), serializable);
}

TEST_F(CollisionMeshTest, TheBoxAlwaysHoldsTheOrigin)
{
    // After the shift the vertices span 10 to 11 in x, 5 in y and 0 to 1 in z. Their own minimum
    // would be (10, 5, 0), so a minimum of (0, 0, 0) can only come from including the origin.
    geomtest::SimpleMeshSpec far = layers({{5.0f, 1}});
    for (auto& v : far.vertices)
        v.x += 10.0f;
    ASSERT_TRUE(readBlock(*mesh, simpleMeshBlock(far)));
    EXPECT_EQ(mesh->getBoundingBox().min, Vec3(0, 0, 0));
    EXPECT_EQ(mesh->getBoundingBox().max, Vec3(11, 5, 1));
}

TEST_F(CollisionMeshTest, DamagedBlocksAreRefusedAndTheMeshKeepsWhatItHad)
{
    // The offsets below hold for this cube alone: 8 vertices of 16 bytes fill 8 to 136, the
    // records 140 to 236, 12 faces of 32 bytes 248 to 632, and 12 references of 4 bytes 660 to
    // 708. Another spec would move them.
    const std::string good = simpleMeshBlock(unitCube(7));
    ASSERT_TRUE(readBlock(*mesh, good));
    // Replaces four bytes with four, so the block keeps its length and later offsets stay valid.
    auto patched = [&](std::size_t offset, u32 value)
    {
        std::string b = good;
        BlockBytes v;
        v.u32v(value);
        b.replace(offset, 4, v.bytes);
        return b;
    };
    // Record vertex numbers are 16 bits wide, so a four-byte patch would also overwrite the
    // neighbouring value.
    auto patched16 = [&](std::size_t offset, u16 value)
    {
        std::string b = good;
        BlockBytes v;
        v.u16v(value);
        b.replace(offset, 2, v.bytes);
        return b;
    };
    // Offsets: version 0, V 4, vertices 8, R 136, records 140, reference total 236, node
    // count 240, face count 244, faces 248 (32 each), root plane 632, k 656, refs 660,
    // front flag 708, back flag 709.
    const std::pair<const char*, std::string> cases[] = {
        {"version 4", patched(0, 4)},
        {"vertex count past the data", patched(4, 0xffffffffu)},
        {"record count past the data", patched(136, 100000)},
        {"a record vertex outside the mesh", patched16(140, 8)},
        {"a tree face vertex outside the mesh", patched(248 + 16, 8)},
        {"a leaf face number outside the tree", patched(660, 12)},
        {"more leaf faces than the reference total", patched(236, 11)},
        {"a child beyond the node count", good.substr(0, 708) + std::string(1, '\1') + std::string(30, '\0')},
        {"a node count past the data", patched(240, 1000)},
        {"face count past the data", patched(244, 0x10000000u)},
    };
    // The bad numbers sit right at the limits: vertex 8 where 0 to 7 exist, face 12 where 0 to 11
    // exist, and a reference total of 11 for a leaf holding 12.
    for (const auto& [what, bytes] : cases)
    {
        EXPECT_FALSE(readBlock(*mesh, bytes)) << what;
        EXPECT_EQ(queryInterfaceAs<ICollisionMeshData>(mesh.get())->getVertexCount(), 8u) << what;
    }
    // Cuts the block at every length short of the full one. The first prefix that is accepted ends
    // the test and names its length.
    for (std::size_t length = 0; length < good.size(); ++length)
        ASSERT_FALSE(readBlock(*mesh, good.substr(0, length))) << length;
    EXPECT_TRUE(cast(*mesh, Mat4::identity(), Vec3(0, 5, 0), Vec3(0, -10, 0)).hit);
}

TEST_F(CollisionMeshTest, AnotherVersionIsRefusedWithoutReadingFurther)
{
    BlockBytes block;
    // 24 bytes: the version, a vertex count of 1 and one vertex of four words. A position of 4
    // after the read shows that nothing beyond the version was taken.
    block.u32v(4).u32v(1).f32(0).f32(0).f32(0).u32v(0);
    RefPtr<io::MemoryStream> s = streamOf(block.bytes);
    // Reads directly instead of through readBlock(), because both the stream position and the log
    // text are checked afterwards.
    testsupport::LogCapture log;
    EXPECT_FALSE(mesh->read(s.get()));
    EXPECT_EQ(s->getPosition(), 4u);
    EXPECT_TRUE(log.contains("version 4"));
}
} // namespace
