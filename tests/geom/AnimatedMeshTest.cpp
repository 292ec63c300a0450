// Animated meshes: the skin remap of a level of detail (position hash, used-vertex list,
// index offsets, normals, vertex assembly), the AnimatedMesh template and its instances
// on the headless renderer, and the shipped skinned arm driven by the sample state
// machine.
#include "AnimationTestSupport.h"
#include "MeshTestSupport.h"

#include "ENGINE/RendPCDX8/RenderView.h"
#include "foundation/ByteOrder.h"
#include "geom/animation/AnimationModule.h"
#include "geom/animation/AsmInstance.h"
#include "geom/animation/Skin.h"
#include "geom/mesh/AnimatedMeshGeometry.h"
#include "geom/mesh/AnimatedMeshTemplate.h"
#include "geom/mesh/SkinRemap.h"
#include "input/PlayerInputSnapshot.h"
#include "io/IoStartup.h"
#include "io/MemoryStream.h"
#include "io/ScriptFiles.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

using namespace vesk::tyr3;
using namespace vesk::tyr3::geom;
using geomtest::expectNear;

namespace
{
// 32-byte vertices {position, normal, u, v}: normal (0, 1, 0), u = index, v = 0.5.
std::vector<u8> skinnedVertexBytes(const std::vector<Vec3>& positions)
{
    // Eight floats of four bytes make the 32 bytes of a vertex. They are written in little-endian
    // order on any host, matching how floatAt reads them back. The u of each vertex is its index,
    // so no two vertices are alike even at equal positions.
    std::vector<u8> out;
    for (std::size_t i = 0; i < positions.size(); ++i)
    {
        const Vec3& p = positions[i];
        for (float f : {p.x, p.y, p.z, 0.0f, 1.0f, 0.0f, float(i), 0.5f})
        {
            u32 bits;
            std::memcpy(&bits, &f, 4);
            u8 b[4];
            writeLE32(b, bits);
            out.insert(out.end(), b, b + 4);
        }
    }
    return out;
}

// The offset counts bytes, not floats, and is not checked against the size; the assembly test
// passes i * 4.
float floatAt(const std::vector<u8>& bytes, std::size_t offset)
{
    const u32 bits = readLE32(bytes.data() + offset);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Owns the bytes and indexes of one material. input() hands out bare pointers into the two
// vectors, so the object must stay alive and unchanged until remapSkinnedLod returns.
struct MaterialData
{
    std::vector<u8> vertices;
    std::vector<u16> indexes;
    SkinRemapInput input() const
    {
        return {vertices.data(), u32(vertices.size() / SkinnedVertexBytes), indexes.data(),
                u32(indexes.size())};
    }
};

// The cases agree with a sum of the coordinates' tenths, each cut toward zero, wrapped into 0 to
// 4095. So (1, 1, 1) gives 10 + 10 + 10 = 30, and -0.3 gives -3 + 4096 = 4093. Cutting toward zero
// puts 0.09999 and 0.10001 into different buckets although they nearly touch, which is why
// matching has to look at neighbours.
TEST(SkinRemap, PositionBucketsFollowTheTruncatedTenths)
{
    const struct
    {
        Vec3 p;
        u32 bucket;
    } cases[] = {
        {{0.10001f, 0, 0}, 1},                                                    // -trunc(-1.0001) = 1
        {{0.09999f, 0, 0}, 0},                                                    // trunc(-0.9999) = 0
        {{0, 0.35f, 0}, 3},                                                       // trunc(3.5)
        {{0, 0, 0.2f}, 2},                                                        // -trunc(-2)
        {{-0.3f, 0, 0}, 4093},                                                    // -3 wraps
        {{0, -0.10001f, 0}, 4095}, {{1.0f, 1.0f, 1.0f}, 30}, {{409.6f, 0, 0}, 0}, // 4096 wraps to 0
    };
    for (const auto& c : cases)
        EXPECT_EQ(skinPositionBucket(c.p), c.bucket) << c.p.x << " " << c.p.y << " " << c.p.z;
    // Values beyond the 32-bit range and NaN land somewhere without fault.
    EXPECT_LT(skinPositionBucket(Vec3(1e30f, -1e30f, std::nanf(""))), 4096u);
}

// Positions a hair apart can fall on the two sides of a bucket border, and the search must still
// pair them. Mesh vertex 0 and skin vertex 0 are 0.00002 apart and match; the origin and skin
// vertex 1 are 0.0002 apart and do not.
TEST(SkinRemap, VerticesMatchAcrossNeighbouringBucketsWithinTheDistance)
{
    const std::vector<Vec3> skin = {{0.09999f, 0, 0}, {0.0002f, 0, 0}, {0, -0.10001f, 0}, {5, 5, 5}};
    MaterialData m;
    // Bucket 1 finds bucket 0; the origin is 4e-8 from skin vertex 1 (too far); bucket 0
    // finds bucket 4095 below it; the last matches exactly.
    m.vertices = skinnedVertexBytes({{0.10001f, 0, 0}, {0, 0, 0}, {0, -0.09999f, 0}, {5, 5, 5}});
    m.indexes = {0, 1, 2, 3};
    SkinnedLod lod;
    testsupport::LogCapture log;
    ASSERT_TRUE(remapSkinnedLod(skin, {m.input()}, lod, "match.skn"));
    // One unmatched vertex among matched ones is no error; it simply keeps -1.
    EXPECT_TRUE(log.texts().empty());
    EXPECT_EQ(lod.usedSkinVertices, (std::vector<u32>{0, 2, 3}));
    // The numbers are places in usedSkinVertices, not skin indexes. Mesh vertex 2 matched skin
    // vertex 2 but holds 1, because the unmatched origin took no place in the list.
    EXPECT_EQ(lod.materials[0].vertexSkinIndex, (std::vector<i32>{0, -1, 1, 2}));
    // The unmatched vertex still counts here, since it is drawn from its stored position: 4 x 32 =
    // 128 bytes.
    EXPECT_EQ(lod.skinnedVertexBytes, 4u * 32u);
}

TEST(SkinRemap, TheUsedListFollowsTheIndexesAndUnreachedMatchesAreErrors)
{
    std::vector<Vec3> skin;
    for (int i = 0; i < 10; ++i)
        skin.push_back(Vec3(float(i), 0, 0));
    MaterialData m;
    // Vertices on skin vertices 7, 3, 9 and 5; the indexes reach 7, 3, 7, 9 only.
    m.vertices = skinnedVertexBytes({{7, 0, 0}, {3, 0, 0}, {9, 0, 0}, {5, 0, 0}});
    m.indexes = {0, 1, 0, 2};
    SkinnedLod lod;
    testsupport::LogCapture log;
    ASSERT_TRUE(remapSkinnedLod(skin, {m.input()}, lod, "used.skn"));
    // The order is that of first use by the indexes: 7, then 3, then 7 again, which adds nothing,
    // then 9. Skin vertex 5 is matched by mesh vertex 3, but no index reaches it, so it is left
    // out.
    EXPECT_EQ(lod.usedSkinVertices, (std::vector<u32>{7, 3, 9}));
    // Vertex on skin vertex 3 gets place 1; the unreached one keeps its stored position.
    EXPECT_EQ(lod.materials[0].vertexSkinIndex, (std::vector<i32>{0, 1, 2, -1}));
    // The error is reported although the remap succeeds, so a caller cannot learn of it from the
    // return value.
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"Skin remap error"}));
}

// Both materials share one run of vertices: the second's start after the first's 100, so its index
// 0 becomes 100 and its 49 becomes 149.
TEST(SkinRemap, LaterMaterialsIndexesMovePastTheEarlierVertices)
{
    std::vector<Vec3> skin, first, second;
    for (int i = 0; i < 150; ++i)
        skin.push_back(Vec3(float(i), 1, 0));
    for (int i = 0; i < 100; ++i)
        first.push_back(skin[std::size_t(i)]);
    for (int i = 0; i < 50; ++i)
        second.push_back(skin[std::size_t(100 + i)]);
    MaterialData a, b;
    a.vertices = skinnedVertexBytes(first);
    b.vertices = skinnedVertexBytes(second);
    for (u16 i = 0; i < 100; ++i)
        a.indexes.push_back(i);
    // Taken from both ends, so that only six of the fifty vertices are reached. The first material
    // fills places 0 to 99; then 0, 1 and 2 take 100 to 102 and 49 takes 103, ahead of 48 and 47.
    b.indexes = {0, 1, 2, 49, 48, 47};
    SkinnedLod lod;
    ASSERT_TRUE(remapSkinnedLod(skin, {a.input(), b.input()}, lod, "two.skn"));
    ASSERT_EQ(lod.materials.size(), 2u);
    EXPECT_EQ(lod.materials[0].indexes[99], 99u);
    EXPECT_EQ(lod.materials[1].indexes, (std::vector<u16>{100, 101, 102, 149, 148, 147}));
    EXPECT_EQ(lod.skinnedVertexBytes, 150u * 32u);
    // Skin vertex 149 (the second material's last) is the 104th reached.
    EXPECT_EQ(lod.materials[1].vertexSkinIndex[49], 103);
}

// The four cases fit one rule: (x, y, z) is stored as (-x, z, y). The last one mixes two axes and
// shows that the signs go with the right components: (0.6, 0, -0.8) gives (-0.6, -0.8, 0).
TEST(SkinRemap, NormalsTurnIntoTheSkinnedAxes)
{
    const struct
    {
        Vec3 file, stored;
    } cases[] = {
        {{0, 1, 0}, {0, 0, 1}},
        {{1, 0, 0}, {-1, 0, 0}},
        {{0, 0, 1}, {0, 1, 0}},
        {{0.6f, 0, -0.8f}, {-0.6f, -0.8f, 0}},
    };
    for (const auto& c : cases)
        expectNear(skinnedMeshNormal(c.file), c.stored, 1e-6f);
}

TEST(SkinRemap, AMaterialWithoutMatchesIsLoggedAndTooManyVerticesAreRefused)
{
    MaterialData m;
    m.vertices = skinnedVertexBytes({{1, 1, 1}, {2, 2, 2}});
    m.indexes = {0, 1, 1};
    SkinnedLod lod;
    {
        testsupport::LogCapture log;
        // Matching nothing at all still returns true and leaves an empty used list, so the caller
        // has to look at the list, not just the result.
        ASSERT_TRUE(remapSkinnedLod({Vec3(9, 9, 9)}, {m.input()}, lod, "nomatch.skn"));
        EXPECT_EQ(log.texts(), (std::vector<std::string>{
                                   "no vertices from skin matched against the geometry. nomatch.skn"}));
        EXPECT_TRUE(lod.usedSkinVertices.empty());
    }
    // Two materials of 40000 vertices: the second would need indexes past 65535.
    MaterialData big;
    // Zero bytes put all vertices at the origin, where the single skin vertex is, so matching is
    // not what fails. The second material's last index would be 39999 + 40000 = 79999, which a
    // 16-bit index cannot hold.
    big.vertices.assign(std::size_t(40000) * SkinnedVertexBytes, 0);
    big.indexes = {0, 39999};
    testsupport::LogCapture log;
    EXPECT_FALSE(remapSkinnedLod({Vec3()}, {big.input(), big.input()}, lod, "big.skn"));
    // lod was filled by the case above; a refusal must leave its material list empty.
    EXPECT_TRUE(lod.materials.empty());
    EXPECT_TRUE(log.contains("65536"));
}

// Vertex 0 points at place 1 of the deformed list and takes (0, 0, -3). Vertex 1 has -1 and keeps
// its stored (0, 2, 0). The offset is taken away from u: 0.75 - 0.25 = 0.5 and 0.5 - 0.25 = 0.25,
// while v stays as it is.
TEST(SkinRemap, AssemblyPutsDeformedPositionsStoredOnesAndTheUOffset)
{
    SkinnedLod lod;
    SkinnedMaterial& m = lod.materials.emplace_back();
    m.positions = {{1, 0, 0}, {0, 2, 0}};
    m.normals = {{0, 0, 1}, {1, 0, 0}};
    m.texCoords = {Vec2(0.75f, 0.25f), Vec2(0.5f, 1.0f)};
    m.vertexSkinIndex = {1, -1};
    // This level is built by hand, so its size is too: two vertices of 32 bytes.
    lod.skinnedVertexBytes = 64;
    const std::vector<Vec3> deformed = {{9, 9, 9}, {0, 0, -3}};
    std::vector<u8> out(64);
    // The result is the largest squared distance from the origin among the vertices written. The
    // unused (9, 9, 9) would give 243, so 9 shows that only referenced positions count.
    EXPECT_FLOAT_EQ(assembleSkinnedVertices(lod, deformed, 0.25f, out.data()), 9.0f); // (0, 0, -3)
    const float expected[16] = {0, 0, -3, 0, 0, 1, 0.5f, 0.25f, 0, 2, 0, 1, 0, 0, 0.25f, 1.0f};
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(floatAt(out, std::size_t(i) * 4), expected[i]) << i;
}

// ---- the template and its instances ----

// A renderer of one kind, as the shadow generator and the light-map tracer name theirs.
class KindRenderer final : public RefCounted<IGeometryRenderer>
{
public:
    explicit KindRenderer(u32 kind) : kind(kind) {}
    IBase* queryInterface(u32 iid) override
    {
        return iid == IBase::IID || iid == IGeometryRenderer::IID ? this : nullptr;
    }
    // The kind is what takes a mesh off its usual queued path: the tests pass the shadow kind,
    // which draws at once, and the light-map kind, which draws nothing.
    u32 getRenderKind() override { return kind; }

private:
    u32 kind;
};

std::string shippedFile(const std::string& path)
{
    // A file that cannot be opened is a non-fatal failure with a hint at the script that writes
    // it. The function then returns an empty text, and the test goes on with an empty file.
    std::ifstream in(std::string(KV_DATA_DIR) + "/" + path, std::ios::binary);
    EXPECT_TRUE(in) << path << ": scripts/make-sample-animations.py writes it";
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The arm's bone weights by the rule the sample skin was written with: before x = 1 the
// root, up to 2 the upper bone, after it the lower one, the rings at 1 and 2 half and half.
std::vector<std::pair<u32, float>> armWeights(float x)
{
    // Comparing floats exactly works because 1 and 2 have exact float values and the rings are
    // stored at just these positions. With a tolerance, nearby vertices would wrongly get two
    // bones.
    if (x == 1.0f) return {{0, 0.5f}, {1, 0.5f}};
    if (x == 2.0f) return {{1, 0.5f}, {2, 0.5f}};
    return {{x < 1.0f ? 0u : x < 2.0f ? 1u : 2u, 1.0f}};
}

// Where a vertex of the arm at rest goes on the posed skeleton (bone b sits at (b, 0, 0)
// at rest).
Vec3 expectedArmPosition(const Skeleton& s, const Vec3& rest, bool firstOnly)
{
    Vec3 sum;
    auto weights = armWeights(rest.x);
    // Drops the second influence and gives the first its full weight. A ring vertex at x = 2 then
    // follows bone 1 alone instead of halfway between bones 1 and 2.
    if (firstOnly) weights = {{weights[0].first, 1.0f}};
    for (auto [bone, weight] : weights)
    {
        Vec3 p;
        // Subtracting (b, 0, 0) turns the rest position into the bone's own space before its world
        // matrix moves it. The vertex (2, 0.25, -0.25) is (1, 0.25, -0.25) seen from bone 1 and
        // (0, 0.25, -0.25) from bone 2.
        s.getBones()[bone].world.transformPoint(rest - Vec3(float(bone), 0, 0), p);
        sum = sum + p * (weights.size() == 1 ? 1.0f : weight);
    }
    return sum;
}

// Drawing a skinned mesh leaves its deformed positions in a scratch list shared by all meshes. The
// tests here draw, then compare that list with positions worked out separately from the skeleton.
// The list describes the latest skinned draw only, so a check has to follow its own draw before
// another one happens.
class AnimatedMeshTest : public meshtest::StandardMeshTest
{
protected:
    void SetUp() override
    {
        StandardMeshTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function only, so the failure has to
        // be asked for here before the rest relies on the base.
        if (HasFatalFailure()) return;
        for (const char* path :
             {"StandardMesh/Samples/Arm.sm", "Animations/Sample/Arm.skn", "Animations/Sample/Arm.ske",
              "Animations/Sample/Idle.baf", "Animations/Sample/Walk.baf", "Animations/Sample/Wave.baf",
              "Animations/AnimationStates.con"})
            writeFile(path, shippedFile(path));
        renderer->setGlobalLodRadius(0.0f);
        view.reset(classRegistry().create<rend::IRenderView>(rend::CLSID_RenderView));
        ASSERT_TRUE(view);
        placeCamera(5.0f);
        // Starts the shared list empty, so that tests expecting no skinning do not find another
        // test's positions in it.
        skinnedScratchPositions().clear();
    }
    void TearDown() override
    {
        // Geometries held by the test body are already released at this point. The skeletons and
        // the view then go before the base class takes down what it set up.
        for (Skeleton* s : skeletons)
            Skeleton::destroy(s);
        view.reset();
        StandardMeshTest::TearDown();
    }

    // Puts the camera on the z axis before the origin, with no rotation, so a mesh at the origin
    // is exactly this far away.
    void placeCamera(float distance)
    {
        Mat4 camera = Mat4::identity();
        camera.rows[3] = Vec4(0, 0, -distance, 1);
        view->setCameraMatrix(camera);
    }
    // setSkin comes before file, the same order the saved script uses. These lines do not load the
    // mesh; that waits for createGeometry or getVertexData.
    AnimatedMeshTemplate* armTemplate(const std::string& name, bool withSkin = true)
    {
        line("GeometryTemplate.create AnimatedMesh " + name);
        if (withSkin) line("GeometryTemplate.setSkin Animations/Sample/Arm.skn");
        line("GeometryTemplate.file Samples/Arm");
        auto* t = static_cast<AnimatedMeshTemplate*>(
            queryInterfaceAs<IStandardMeshTemplate>(geomtest::templates().getTemplate(name)));
        // The downcast above is unchecked, so the class id decides whether the pointer may be
        // used. A template of another class gives null here.
        return t && t->getClassId() == AnimatedMeshTemplate::ClassId ? t : nullptr;
    }
    Skeleton* armSkeleton()
    {
        Skeleton* s = loadSkeleton("Animations/Sample/Arm.ske");
        EXPECT_NE(s, nullptr);
        // The fixture keeps the skeleton for TearDown; meshes are handed a bare pointer to it, and
        // tests do not destroy it themselves.
        if (s) skeletons.push_back(s);
        return s;
    }
    // One frame of the scene: queued, then drawn by the renderer's flush.
    void drawFrame(IGeometry* g)
    {
        // The order matters: render() only queues the mesh, and the vertices are skinned when the
        // animated list is drawn. Positions read between the two calls would be those of an
        // earlier frame.
        renderer->beginScene();
        g->render(view.get(), nullptr);
        EXPECT_EQ(standardMeshRenderer()->getOpaqueCount(), 0u); // animated list only
        standardMeshRenderer()->drawAnimatedAndOpaque(0);
        renderer->endScene();
    }
    // Every vertex of the level, drawn where the posed skeleton puts it.
    void expectArmFollows(const AnimatedMeshTemplate& t, u32 level, const Skeleton& s, bool firstOnly = false)
    {
        const SkinnedLod* lod = t.getSkinnedLod(level);
        ASSERT_NE(lod, nullptr);
        const std::vector<Vec3>& deformed = skinnedScratchPositions();
        // Catches a draw of the wrong level: the arm uses 28 skin vertices on level 0 and 16 on
        // level 1, so a list left by the other level has the wrong length.
        ASSERT_EQ(deformed.size(), lod->usedSkinVertices.size());
        for (const SkinnedMaterial& m : lod->materials)
            for (std::size_t v = 0; v < m.positions.size(); ++v)
            {
                SCOPED_TRACE(testing::Message() << "vertex at " << m.positions[v].x << " " << m.positions[v].y
                                                << " " << m.positions[v].z);
                // The arm has a skin vertex for each of its mesh vertices, so a -1 here is a fault
                // of the remap. The check also keeps the index below from wrapping to a huge
                // value.
                ASSERT_GE(m.vertexSkinIndex[v], 0);
                expectNear(deformed[std::size_t(m.vertexSkinIndex[v])],
                           expectedArmPosition(s, m.positions[v], firstOnly), 1e-4f);
            }
    }

    RefPtr<rend::IRenderView> view;
    std::vector<Skeleton*> skeletons;
};

TEST_F(AnimatedMeshTest, TheTemplateSharesOneDynamicBlockAndRemapsEveryLevel)
{
    testsupport::LogCapture log;
    AnimatedMeshTemplate* t = armTemplate("arm");
    ASSERT_NE(t, nullptr);
    RefPtr<IGeometry> g(t->createGeometry());
    ASSERT_TRUE(g);
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(log.texts().empty()) << log.texts().front();
    EXPECT_TRUE(t->isAnimated());
    ASSERT_NE(t->getSkin(), nullptr);
    EXPECT_EQ(t->getSkin()->getVertices().size(), 28u);
    ASSERT_EQ(t->getLodCount(), 2u); // both levels kept though they have fewer than 100 vertices
    ASSERT_NE(t->getDynamicBlock(), nullptr);
    ASSERT_NE(t->getShadowDynamicBlock(), nullptr);
    // Shadows have a dynamic block of their own, so filling one for a shadow does not overwrite
    // the vertices of the visible mesh.
    EXPECT_NE(t->getDynamicBlock(), t->getShadowDynamicBlock());
    const u32 expectedVertices[2] = {28, 16};
    for (u32 level = 0; level < 2; ++level)
    {
        const MeshMaterial& m = t->getLods()[level][0];
        // Both levels point at the one shared block and keep no vertex data of their own, since a
        // skinned level's vertices are written anew when it is drawn. Only the index blocks belong
        // to a level.
        EXPECT_EQ(m.vertexBlock.get(), t->getDynamicBlock());
        EXPECT_EQ(m.flags, 0u);
        EXPECT_TRUE(m.vertexData.empty());
        ASSERT_TRUE(m.indexBlock);
        EXPECT_EQ(m.indexBlock->getIndexCount(), m.indexCount);
        const SkinnedLod* lod = t->getSkinnedLod(level);
        ASSERT_NE(lod, nullptr);
        EXPECT_EQ(lod->usedSkinVertices.size(), expectedVertices[level]);
        // Each vertex of the arm has its own skin vertex, so the bytes follow directly: 28 x 32 =
        // 896 for level 0 and 16 x 32 = 512 for level 1.
        EXPECT_EQ(lod->skinnedVertexBytes, expectedVertices[level] * 32);
        ASSERT_EQ(lod->materials.size(), 1u);
        ASSERT_TRUE(lod->materials[0].shadowIndexBlock);
        EXPECT_EQ(lod->materials[0].shadowIndexBlock->getIndexCount(), m.indexCount);
        for (i32 s : lod->materials[0].vertexSkinIndex)
            EXPECT_GE(s, 0);
        // The skin's rest positions are the mesh's.
        for (std::size_t v = 0; v < lod->materials[0].positions.size(); ++v)
            expectNear(
                t->getSkin()
                    ->getVertices()[lod->usedSkinVertices[std::size_t(lod->materials[0].vertexSkinIndex[v])]]
                    .restPosition,
                lod->materials[0].positions[v]);
    }
    // Without a skin the level keeps its own blocks.
    EXPECT_EQ(t->getSkinnedLod(10), nullptr);

    // The instance answers the skinned interfaces, not the portal and light-map ones.
    EXPECT_NE(queryInterfaceAs<ISkinnedGeometry>(g.get()), nullptr);
    EXPECT_NE(queryInterfaceAs<ISkinnedDrawing>(g.get()), nullptr);
    EXPECT_NE(queryInterfaceAs<IFieldOfView>(g.get()), nullptr);
    EXPECT_NE(queryInterfaceAs<ICollisionMeshData>(g.get()), nullptr);
    EXPECT_NE(g->queryInterface(IID_StandardMeshGeometry), nullptr);
    EXPECT_EQ(g->queryInterface(IPortalMesh::IID), nullptr);
    EXPECT_EQ(g->queryInterface(IPortalMeshCollision::IID), nullptr);
    EXPECT_EQ(g->queryInterface(ILightmapTarget::IID), nullptr);
    EXPECT_FALSE(asStandardMeshGeometry(g.get())->usesObjectLightmaps());
}

TEST_F(AnimatedMeshTest, ConsoleSkinSettingAndSavedScript)
{
    AnimatedMeshTemplate* t = armTemplate("arm");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getSkinName(), "Animations/Sample/Arm.skn");
    RefPtr<io::MemoryStream> out(io::newMemoryStream());
    ASSERT_TRUE(queryInterfaceAs<IConScriptWriter>(t)->printScript(out.get()));
    const std::string script(reinterpret_cast<const char*>(out->getBuffer()), out->getSize());
    // rfind from position 0 can match only at the start, so this checks how the script begins and
    // leaves the lines after the file setting open. The order matters for re-running it: the skin
    // is named before the mesh file.
    EXPECT_EQ(script.rfind("GeometryTemplate.create AnimatedMesh arm\n"
                           "GeometryTemplate.setSkin Animations/Sample/Arm.skn\n"
                           "GeometryTemplate.file Samples/Arm\n",
                           0),
              0u)
        << script;

    // On a StandardMesh template setSkin changes nothing and does not fail.
    StandardMeshTemplate* plain = meshTemplate("plain", "Samples/Arm");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(queryInterfaceAs<ISkinnedMeshTemplate>(plain), nullptr);
    // An empty answer means the console reported nothing. The check below makes sure the line did
    // not reach the animated template created earlier either.
    EXPECT_EQ(line("GeometryTemplate.setSkin other.skn"), "");
    EXPECT_EQ(t->getSkinName(), "Animations/Sample/Arm.skn");
}

// All three cases must end the same way: no skin, no dynamic block, ordinary vertex blocks and a
// mesh that still draws. They differ in what is logged; the missing file is passed over silently.
TEST_F(AnimatedMeshTest, WithoutAUsableSkinTheMeshDrawsAsAStaticOne)
{
    const struct
    {
        const char* what;
        const char* skinLine; // null: no setSkin
        const char* logged;
    } cases[] = {
        {"no setSkin", nullptr, "setSkin not used on geometrytemplate bare"},
        {"a missing skin file", "GeometryTemplate.setSkin Animations/Sample/None.skn", nullptr},
        {"a path out of the game folder", "GeometryTemplate.setSkin ../Arm.skn", "refused"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        testsupport::LogCapture log;
        line("GeometryTemplate.create AnimatedMesh bare");
        if (c.skinLine) line(c.skinLine);
        line("GeometryTemplate.file Samples/Arm");
        auto* t = static_cast<AnimatedMeshTemplate*>(
            queryInterfaceAs<IStandardMeshTemplate>(geomtest::templates().getTemplate("bare")));
        ASSERT_NE(t, nullptr);
        RefPtr<IGeometry> g(t->createGeometry());
        ASSERT_TRUE(g);
        if (c.logged)
            EXPECT_TRUE(log.contains(c.logged));
        else
            EXPECT_TRUE(log.texts().empty());
        EXPECT_EQ(t->getSkin(), nullptr);
        EXPECT_EQ(t->getDynamicBlock(), nullptr);
        ASSERT_EQ(t->getLodCount(), 2u);
        ASSERT_TRUE(t->getLods()[0][0].vertexBlock);
        EXPECT_EQ(t->getLods()[0][0].vertexBlock->getVertexCount(), 28u);

        Skeleton* s = armSkeleton();
        ASSERT_NE(s, nullptr);
        // A skeleton is set although there is no skin to bend, to show that the mesh is still
        // drawn as it stands.
        queryInterfaceAs<ISkinnedGeometry>(g.get())->setSkeleton(s);
        drawFrame(g.get());
        // The drawn level proves that the frame reached the mesh; the empty scratch list in the
        // next check proves that no skinning took place.
        EXPECT_EQ(asStandardMeshGeometry(g.get())->lastDrawnLod, 0);
        EXPECT_TRUE(skinnedScratchPositions().empty());
        // The next case creates a template of the same name, so this one has to go first.
        geomtest::templates().deleteAll();
    }
}

TEST_F(AnimatedMeshTest, VertexDataListsThePositionsOfAnUnskinnedTemplateOnly)
{
    AnimatedMeshTemplate* bare = armTemplate("bare", false);
    ASSERT_NE(bare, nullptr);
    std::vector<Vec3> positions;
    ASSERT_TRUE(bare->getVertexData(positions)); // loads the template
    // The levels are appended in turn: 28 vertices of level 0, then 16 of level 1. Entry 28 + 5
    // below is therefore the sixth vertex of the second level.
    ASSERT_EQ(positions.size(), 28u + 16u);
    expectNear(positions[0], Vec3(0, 0.25f, 0.25f));
    expectNear(positions[27], Vec3(3, 0.25f, -0.25f));
    expectNear(positions[28 + 5], Vec3(1, -0.25f, 0.25f));

    AnimatedMeshTemplate* skinned = armTemplate("skinned");
    ASSERT_NE(skinned, nullptr);
    std::vector<Vec3> none;
    // With a skin the template keeps no static positions, so it answers false and leaves the
    // caller's list untouched.
    EXPECT_FALSE(skinned->getVertexData(none));
    EXPECT_TRUE(none.empty());
}

// The skin refers to bones by number, so a skeleton with another bone count could be read past its
// end. The arm has three bones; a skeleton with two is ignored, as is null, and in both cases the
// mesh keeps the one it had. Another skeleton with three bones replaces it.
TEST_F(AnimatedMeshTest, SkeletonsOfAnotherBoneCountAreIgnored)
{
    AnimatedMeshTemplate* t = armTemplate("arm");
    ASSERT_NE(t, nullptr);
    RefPtr<IGeometry> g(t->createGeometry());
    ASSERT_TRUE(g);
    auto* mesh = static_cast<AnimatedMeshGeometry*>(asStandardMeshGeometry(g.get()));
    auto* skinned = queryInterfaceAs<ISkinnedGeometry>(g.get());
    EXPECT_EQ(mesh->getSkeleton(), nullptr);
    skinned->setSkeleton(nullptr);
    EXPECT_EQ(mesh->getSkeleton(), nullptr);
    Skeleton* first = armSkeleton();
    Skeleton* same = armSkeleton();
    Skeleton* other = Skeleton::create();
    skeletons.push_back(other);
    ASSERT_TRUE(other->allocateBones(2));
    skinned->setSkeleton(first);
    EXPECT_EQ(mesh->getSkeleton(), first);
    skinned->setSkeleton(other);
    EXPECT_EQ(mesh->getSkeleton(), first);
    skinned->setSkeleton(nullptr);
    EXPECT_EQ(mesh->getSkeleton(), first);
    skinned->setSkeleton(same);
    EXPECT_EQ(mesh->getSkeleton(), same);
}

TEST_F(AnimatedMeshTest, SkinnedVerticesFollowAQuarterTurnOfTheirBones)
{
    AnimatedMeshTemplate* t = armTemplate("arm");
    ASSERT_NE(t, nullptr);
    RefPtr<IGeometry> g(t->createGeometry());
    ASSERT_TRUE(g);
    g->setTransform(Mat4::identity());
    Skeleton* s = armSkeleton();
    ASSERT_NE(s, nullptr);
    queryInterfaceAs<ISkinnedGeometry>(g.get())->setSkeleton(s);
    auto* mesh = asStandardMeshGeometry(g.get());
    const float restRadius = g->getRadius();

    // A quarter turn about z for row vectors: (x, y, z) goes to (-y, x, z).
    Mat4 quarter = Mat4::identity();
    // With row vectors, row 0 is where the x axis goes and row 1 where the y axis goes: x turns to
    // +y and y to -x.
    quarter.rows[0] = Vec4(0, 1, 0, 0);
    quarter.rows[1] = Vec4(-1, 0, 0, 0);
    const struct
    {
        const char* what;
        u32 bone;
        Vec3 tip;        // where the corner (3, 0.25, 0.25) goes
        Vec3 upperJoint; // and the corner (2, 0.25, -0.25), half on the lower bone
    } cases[] = {
        {"the root turns the whole arm", 0, {-0.25f, 3, 0.25f}, {-0.25f, 2, -0.25f}},
        {"the lower bone turns about (2, 0, 0)", 2, {1.75f, 1, 0.25f}, {1.875f, 0.125f, -0.25f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Puts the bones back to rest before each case, so that the first case's turn is not
        // carried into the second. Each bone is placed relative to its parent: the root at 0, the
        // others 1 further along x.
        for (u32 b = 0; b < 3; ++b)
            s->getBones()[b].local = geomtest::translation(Vec3(b ? 1.0f : 0.0f, 0, 0));
        Mat4 turned = quarter;
        // Keeping the bone's own translation makes it turn about its joint; the bare quarter turn
        // would also pull the joint back onto its parent.
        turned.rows[3] = s->getBones()[c.bone].local.rows[3];
        s->getBones()[c.bone].local = turned;
        // Only local matrices were changed; without this step the skin would still follow the old
        // world matrices.
        s->updateBoneMatrices(nullptr, -1);

        const u64 counted = skinnedVertexCounter();
        drawFrame(g.get());
        EXPECT_EQ(mesh->lastDrawnLod, 0);
        EXPECT_EQ(mesh->chosenLod, -1);
        // The counter runs on through the whole process, so the test compares the growth: 28 for
        // one draw of level 0.
        EXPECT_EQ(skinnedVertexCounter(), counted + 28);
        expectArmFollows(*t, 0, *s);
        // The two corners by hand.
        const SkinnedMaterial& m = t->getSkinnedLod(0)->materials[0];
        // Finds a vertex by its rest position, because its place in the scratch list depends on
        // the order the indexes reached it. A corner that is not found is a failure and gives the
        // origin.
        auto at = [&](const Vec3& rest)
        {
            for (std::size_t v = 0; v < m.positions.size(); ++v)
                if ((m.positions[v] - rest).length() < 1e-5f)
                    return skinnedScratchPositions()[std::size_t(m.vertexSkinIndex[v])];
            ADD_FAILURE() << "no vertex at the corner";
            return Vec3();
        };
        expectNear(at(Vec3(3, 0.25f, 0.25f)), c.tip);
        // Half of this corner stays with the upper bone at (2, 0.25, -0.25) and half turns with
        // the lower one to (1.75, 0, -0.25). The mean is (1.875, 0.125, -0.25).
        expectNear(at(Vec3(2, 0.25f, -0.25f)), c.upperJoint);
    }
    // Turning kept every distance from the origin within the arm's reach: the radius grows
    // only when the arm reaches further.
    EXPECT_GE(g->getRadius(), restRadius);
    for (u32 b = 1; b < 3; ++b)
        s->getBones()[b].local = geomtest::translation(Vec3(1, 0, 0));
    // The straight arm is moved 10 along x, which puts the tip at 13.
    s->getBones()[0].local = geomtest::translation(Vec3(10, 0, 0));
    s->updateBoneMatrices(nullptr, -1);
    drawFrame(g.get());
    // The distance of a tip corner from the origin: sqrt(169 + 0.125), about 13.005. The box is
    // made from this radius, so it reaches as far down in y as along x although the arm itself is
    // thin.
    const float reach = std::sqrt(13.0f * 13.0f + 0.25f * 0.25f * 2);
    EXPECT_NEAR(g->getRadius(), reach, 1e-3f);
    EXPECT_GE(g->getBoundingBox().max.x, reach);
    EXPECT_LE(g->getBoundingBox().min.y, -reach);
}

TEST_F(AnimatedMeshTest, FarLevelsAndShadowsFollowTheFirstInfluenceOnly)
{
    AnimatedMeshTemplate* t = armTemplate("arm");
    ASSERT_NE(t, nullptr);
    RefPtr<IGeometry> g(t->createGeometry());
    ASSERT_TRUE(g);
    g->setTransform(Mat4::identity());
    Skeleton* s = armSkeleton();
    ASSERT_NE(s, nullptr);
    queryInterfaceAs<ISkinnedGeometry>(g.get())->setSkeleton(s);
    // The upper bone bent: the joint rings differ between one and two influences.
    Mat4 bent = Mat4::identity();
    bent.rows[0] = Vec4(0, 1, 0, 0);
    bent.rows[1] = Vec4(-1, 0, 0, 0);
    bent.rows[3] = Vec4(1, 0, 0, 1);
    // The bone bends about its joint at (1, 0, 0), so the rings at x = 1 and x = 2 lie between a
    // turned and an unturned influence. At rest, one influence and two would give the same
    // positions and the test could not tell them apart.
    s->getBones()[1].local = bent;
    s->updateBoneMatrices(nullptr, -1);
    auto* mesh = asStandardMeshGeometry(g.get());

    // Shadows: the last level, first influences, drawn at once.
    RefPtr<KindRenderer> shadow(new KindRenderer(RenderKindShadowTexture));
    // drawFrame does not fit here, because the shadow is skinned inside render() itself and
    // nothing needs flushing afterwards.
    renderer->beginScene();
    g->render(view.get(), shadow.get());
    renderer->endScene();
    expectArmFollows(*t, 1, *s, true);
    EXPECT_EQ(mesh->chosenLod, -1);

    // Far away (v of 100 or more): first influences too; near: every influence.
    t->setLodDistance(1, 1000.0f);
    placeCamera(60.0f);
    drawFrame(g.get());
    EXPECT_EQ(mesh->lastDrawnLod, 0);
    expectArmFollows(*t, 0, *s, true);
    placeCamera(5.0f);
    drawFrame(g.get());
    expectArmFollows(*t, 0, *s, false);

    // The light-map tracer draws nothing.
    skinnedScratchPositions().clear();
    RefPtr<KindRenderer> tracer(new KindRenderer(RenderKindLightmapTracer));
    g->render(view.get(), tracer.get());
    EXPECT_TRUE(skinnedScratchPositions().empty());
}

TEST_F(AnimatedMeshTest, SkinnedMeshesTakeCoarserLevelsSooner)
{
    AnimatedMeshTemplate* t = armTemplate("arm");
    ASSERT_NE(t, nullptr);
    RefPtr<IGeometry> g(t->createGeometry());
    ASSERT_TRUE(g);
    g->setTransform(Mat4::identity());
    Skeleton* s = armSkeleton();
    ASSERT_NE(s, nullptr);
    queryInterfaceAs<ISkinnedGeometry>(g.get())->setSkeleton(s);
    s->updateBoneMatrices(nullptr, -1);
    t->setLodDistance(1, 100.0f);
    auto* mesh = asStandardMeshGeometry(g.get());
    // Level 1 from v > 100^2 x percent x factor; the radius is sqrt(3^2 + 2 x 0.25^2).
    const float r2 = 9.0f + 0.125f;
    const struct
    {
        float fieldOfView;
        float distance;
        i32 level;
    } cases[] = {
        {1.0f, std::sqrt(0.05f * 10000.0f + r2) - 0.5f, 0}, // x 0.05 for wide views
        {1.0f, std::sqrt(0.05f * 10000.0f + r2) + 0.5f, 1},
        {0.3f, std::sqrt(0.5f * 10000.0f + r2) - 0.5f, 0}, // x 0.5 for narrow ones
        {0.3f, std::sqrt(0.5f * 10000.0f + r2) + 0.5f, 1},
    };
    // The percentage belongs to the renderer and scales the switching distance of its meshes. It
    // is set to 1 so the distances above hold as computed, then put back.
    const float percent = renderer->getGlobalLodPercent();
    renderer->setGlobalLodPercent(1.0f);
    for (const auto& c : cases)
    {
        ASSERT_TRUE(view->setFieldOfView(c.fieldOfView));
        placeCamera(c.distance);
        drawFrame(g.get());
        EXPECT_EQ(mesh->lastDrawnLod, c.level) << c.fieldOfView << " " << c.distance;
    }
    renderer->setGlobalLodPercent(percent);
}

// ---- the shipped arm, driven by the sample state machine ----

class AnimatedArmSampleTest : public AnimatedMeshTest
{
protected:
    void SetUp() override
    {
        AnimatedMeshTest::SetUp();
        if (HasFatalFailure()) return;
        geomtest::registerAnimationModuleOnce();
        // Code that reaches the console through the global pointer must find the test's own one
        // while the script runs. The former pointer is put back in TearDown.
        savedMainConsole = io::mainConsole;
        io::mainConsole = &console;
        animationModule()->init();
        // Lets the console load scripts through the file manager, which is how the test's run of
        // AnimationStates.con gets its text.
        io::setScriptFileRunner(&io::runScriptFileThroughFileManager);
        io::defineIoConsoleConstants();
        AnimationStateMachine::init();
    }
    void TearDown() override
    {
        // The state machine is shut down first, while the console and the base fixture's services
        // are still there.
        AnimationStateMachine::shutdown();
        io::mainConsole = savedMainConsole;
        AnimatedMeshTest::TearDown();
    }
    // One step of the animation, in the order its parts depend on each other: the input picks the
    // state, update moves time on, applyAnimations writes the bones' local matrices, and
    // updateBoneMatrices turns these into the world matrices the skin uses. The three floats are
    // outputs this test has no use for.
    void frame(Skeleton& arm, float dt)
    {
        float a, b, c;
        instance.updateFromInput(inputs, a, b, c);
        instance.update(dt, 0, "");
        instance.applyAnimations(arm, 0, -1);
        arm.updateBoneMatrices(nullptr, -1);
    }

    io::IConsole* savedMainConsole = nullptr;
    AsmInstance instance;
    io::PlayerInputSnapshot inputs;
};

TEST_F(AnimatedArmSampleTest, TheSkinnedArmDrawsHeadlessAndFollowsTheStateMachine)
{
    std::string result;
    // The script fills the state machine, so it has to run before the states can be looked up by
    // name.
    ASSERT_TRUE(console.run("Animations/AnimationStates.con", io::ScriptArguments{}, result));
    AnimationStateMachine& machine = *AnimationStateMachine::get();
    const i32 idle = machine.getStateId("Idle"), wave = machine.getStateId("Wave");
    ASSERT_GE(idle, 0);
    ASSERT_GE(wave, 0);

    AnimatedMeshTemplate* t = armTemplate("arm");
    ASSERT_NE(t, nullptr);
    RefPtr<IGeometry> g(t->createGeometry());
    ASSERT_TRUE(g);
    Mat4 placed = Mat4::identity();
    // The mesh stands away from the origin on purpose. The deformed positions are compared without
    // this placement, so they must stay in the mesh's own space.
    placed.rows[3] = Vec4(0, 0, 2, 1);
    g->setTransform(placed);
    Skeleton* arm = armSkeleton();
    ASSERT_NE(arm, nullptr);
    queryInterfaceAs<ISkinnedGeometry>(g.get())->setSkeleton(arm);

    // Idle: the root turns; every vertex goes with it.
    instance.reset(idle);
    // The first frame takes no time and merely sets the starting pose; the five after it add 0.25
    // s of the idle animation.
    frame(*arm, 0.0f);
    for (int i = 0; i < 5; ++i)
        frame(*arm, 0.05f);
    drawFrame(g.get());
    expectArmFollows(*t, 0, *arm);
    const SkinnedMaterial& m = t->getSkinnedLod(0)->materials[0];
    // The tip has moved off its rest place.
    const Vec3 tip = skinnedScratchPositions()[std::size_t(m.vertexSkinIndex[24])];
    // Guards against a pose that never moved: an arm left at rest would follow its skeleton just
    // as exactly.
    EXPECT_GT((tip - m.positions[24]).length(), 1.0f);

    // Fire: the wave bends the lower bone; the skin follows through the blend.
    inputs.mappedMask |= u64(1) << 8;
    inputs.values[8] = 1.0f;
    frame(*arm, 0.125f);
    EXPECT_EQ(instance.getCurrentState(), wave);
    // The input lasts a single frame, so the wave must carry on without it. The eight frames that
    // follow add up to 1 s, and the state must still be the wave at the end.
    inputs.values[8] = 0.0f;
    for (int i = 0; i < 8; ++i)
    {
        frame(*arm, 0.125f);
        drawFrame(g.get());
        // Checked after each frame, so that poses in the middle of the blend are covered as well
        // as the final one.
        expectArmFollows(*t, 0, *arm);
    }
    EXPECT_EQ(instance.getCurrentState(), wave);
}
} // namespace
