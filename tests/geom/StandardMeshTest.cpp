// StandardMesh files, templates, instances, the mesh renderer's lists and LOD drawing, with
// meshes written by the ".sm" writer into a temporary game folder and the renderer on the
// headless device.
#include "MeshTestSupport.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "ENGINE/RendPCDX8/Win32Window.h"
#include "foundation/ClassRegistry.h"
#include "geom/collision/CollisionInterfaces.h"
#include "geom/collision/PortalMesh.h"
#include "geom/mesh/MeshDrawing.h"
#include "geom/mesh/MeshMerge.h"
#include "geom/mesh/StandardMeshFileWriter.h"
#include "geom/mesh/StandardMeshGeometry.h"
#include "geom/mesh/StandardMeshRenderer.h"
#include "geom/mesh/StandardMeshTemplate.h"
#include "io/MemoryStream.h"
#include "world/CompositeObject.h"
#include "world/IObjectManager.h"
#include "world/NullTerrain.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>

using namespace vesk::tyr3;
using namespace vesk::tyr3::geom;

namespace
{
using meshtest::portalBlock;
using meshtest::StandardMeshTest;
using meshtest::threeCubeLods;

// The three cube LODs with a collision cube whose top faces are of material 7.
MeshFileSpec cubeWithCollision()
{
    // The LODs come from the shared three-level spec, so a test that uses this helper can rely on
    // the same vertex counts (486 in the first LOD, 216 in the second) as one without collision.
    MeshFileSpec spec = threeCubeLods();
    spec.collisionMeshes.push_back(
        MeshObjectSpec{CollisionMeshSimpleClassId, geomtest::simpleMeshBlock(geomtest::unitCube(7))});
    return spec;
}

// A terrain whose shadow border fades over two seconds.
class FadingTerrain final : public NullTerrain
{
public:
    // With two seconds here, the instance test can expect exact light levels: a step of 0.5
    // seconds covers a quarter of the way.
    float getShadowBorderFadeTime() override { return 2.0f; }
};

TEST_F(StandardMeshTest, AGeneratedCubeLoadsWithItsLodsCollisionAndPortalAndASegmentHitsItsTop)
{
    MeshFileSpec spec = cubeWithCollision();
    // The portal goes in as a record of a class id and a data block, the same form as the
    // collision mesh, so both kinds of record are read in this test.
    spec.portal = MeshObjectSpec{PortalMeshClassId, portalBlock()};
    writeMesh("props/cube", writeStandardMeshFile(spec));

    StandardMeshTemplate* t = meshTemplate("cube", "props/cube");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(line("GeometryTemplate.lods"), "0"); // nothing is read before first use
    RefPtr<IGeometry> g(t->createGeometry());
    ASSERT_TRUE(g);
    EXPECT_EQ(line("GeometryTemplate.lods"), "3");
    EXPECT_EQ(line("GeometryTemplate.file"), "props/cube");
    // A box face cut into 8 x 8 cells has 9 x 9 vertices, and faces share none with each other: 6
    // x 81 = 486.
    EXPECT_EQ(t->getLods()[0][0].vertexCount, 486u);
    // Six faces of 4 x 4 cells, with two triangles and so six indexes for each cell: 576 in all.
    EXPECT_EQ(t->getLods()[2][0].indexCount, 6u * 16u * 6u);
    ASSERT_TRUE(t->getLods()[1][0].vertexBlock);
    EXPECT_EQ(t->getLods()[1][0].vertexBlock->getVertexCount(), 216u);
    EXPECT_TRUE(t->getLods()[1][0].vertexData.empty()); // moved into the block

    // A segment from above hits the top face with its material, through the instance.
    auto* collision = queryInterfaceAs<ICollisionMesh>(g.get());
    ASSERT_NE(collision, nullptr);
    Vec3 normal, point;
    float extra = 0, depth = 0;
    // Starts at a value other than the expected 7, so the check below passes only if the call
    // wrote the material.
    u32 material = 1;
    Mat4 placed = Mat4::identity();
    // The mesh stands at (10, 0, 5), so the segment starts at (0.1, 3, 0.2) in the mesh's own
    // space and runs down to y = -2. The placement has no height, so the top is met at y = 0.5 in
    // the world as well.
    placed.rows[3] = Vec4(10, 0, 5, 1);
    ASSERT_TRUE(collision->intersectSegment(false, placed, Vec3(10.1f, 3, 5.2f), Vec3(0, -5, 0), normal,
                                            point, extra, depth, &material));
    EXPECT_EQ(material, 7u);
    EXPECT_NEAR(point.y, 0.5f, 1e-4f);
    EXPECT_NEAR(normal.y, 1.0f, 1e-4f);
    auto* portal = queryInterfaceAs<IPortalMesh>(g.get());
    ASSERT_NE(portal, nullptr);
    EXPECT_EQ(portal->getPolygonCount(), 1u);
    // The count is of collision meshes, not of drawn LODs: the file has three of those and one
    // collision record.
    EXPECT_EQ(queryInterfaceAs<ICollisionMeshData>(g.get())->getCollisionLodCount(), 1);
}

TEST_F(StandardMeshTest, TheInstanceDrawsTheLevelOfItsDistance)
{
    writeMesh("cube", writeStandardMeshFile(threeCubeLods()));
    StandardMeshTemplate* t = meshTemplate("cube", "cube");
    ASSERT_NE(t, nullptr);
    RefPtr<IGeometry> g(t->createGeometry());
    ASSERT_TRUE(g);
    renderer->setGlobalLodRadius(0.0f); // no small-object scaling
    RefPtr<rend::IRenderView> view(classRegistry().create<rend::IRenderView>(rend::CLSID_RenderView));
    ASSERT_TRUE(view);
    auto* mesh = asStandardMeshGeometry(g.get());
    ASSERT_NE(mesh, nullptr);
    const Mat4 at = Mat4::identity();
    g->setTransform(at);
    // Distances 0, 150, 300: the levels change past 150 and 300 (plus the radius).
    const struct
    {
        float distance;
        // The pairs lie on both sides of the two changes: 149 still gives level 0 and 299 level 1,
        // while 302 is far enough past 300 to give level 2 despite the radius.
        i32 level;
    } cases[] = {{100, 0}, {149, 0}, {200, 1}, {299, 1}, {302, 2}, {1000, 2}};
    for (const auto& c : cases)
    {
        Mat4 camera = Mat4::identity();
        // The mesh stays at the origin and the camera backs away along z, so the camera's offset
        // is the distance itself.
        camera.rows[3] = Vec4(0, 0, -c.distance, 1);
        view->setCameraMatrix(camera);
        renderer->beginScene();
        // Nothing is drawn by this call: it puts the mesh on the renderer's opaque list, and the
        // level drawn can be checked only after the flush.
        g->render(view.get(), nullptr); // queued
        EXPECT_EQ(standardMeshRenderer()->getOpaqueCount(), 1u);
        standardMeshRenderer()->drawAnimatedAndOpaque(0);
        renderer->endScene();
        // The flush empties the list. Without that, the count of 1 expected above would fail in
        // the second round.
        EXPECT_EQ(standardMeshRenderer()->getOpaqueCount(), 0u);
        EXPECT_EQ(mesh->lastDrawnLod, c.level) << c.distance;
    }
}

TEST_F(StandardMeshTest, TheShippedSampleCubeLoadsDrawsByDistanceAndTakesSegmentHits)
{
    std::ifstream in(std::string(KV_DATA_DIR) + "/StandardMesh/Samples/Cube.sm", std::ios::binary);
    ASSERT_TRUE(in) << "scripts/make-sample-meshes.sh writes it";
    // The sample is copied into the temporary game folder because the template looks there. The
    // template is given "Samples/Cube" and adds the "StandardMesh/" folder and the ".sm" ending
    // itself.
    writeFile("StandardMesh/Samples/Cube.sm", std::string(std::istreambuf_iterator<char>(in), {}));
    StandardMeshTemplate* t = meshTemplate("sample", "Samples/Cube");
    ASSERT_NE(t, nullptr);
    RefPtr<IGeometry> g(t->createGeometry());
    ASSERT_TRUE(g);
    EXPECT_EQ(line("GeometryTemplate.lods"), "3");
    EXPECT_EQ(t->getCollisionMeshCount(), 1u);
    EXPECT_NE(t->getPortalMesh(), nullptr);

    renderer->setGlobalLodRadius(0.0f);
    RefPtr<rend::IRenderView> view(classRegistry().create<rend::IRenderView>(rend::CLSID_RenderView));
    Mat4 camera = Mat4::identity();
    // A distance of 200 lies between 150 and 300, so level 1 is expected below.
    camera.rows[3] = Vec4(200, 0, 0, 1);
    view->setCameraMatrix(camera);
    g->setTransform(Mat4::identity());
    renderer->beginScene();
    g->render(view.get(), nullptr);
    standardMeshRenderer()->drawAnimatedAndOpaque(0);
    renderer->endScene();
    EXPECT_EQ(asStandardMeshGeometry(g.get())->lastDrawnLod, 1);

    Vec3 normal, point;
    float extra = 0, depth = 0;
    u32 material = 1;
    // The segment runs from y = 2 to y = -2 and passes through the whole cube. The hit must be the
    // first surface on the way, the top at 0.5, and not the bottom.
    ASSERT_TRUE(queryInterfaceAs<ICollisionMesh>(g.get())->intersectSegment(
        false, Mat4::identity(), Vec3(0.2f, 2, -0.1f), Vec3(0, -4, 0), normal, point, extra, depth,
        &material));
    EXPECT_EQ(material, 7u);
    EXPECT_NEAR(point.y, 0.5f, 1e-4f);
}

TEST(MeshLodSelection, LevelsByDistanceAndTheCutOffOfSmallObjects)
{
    MeshLodInputs in;
    in.distances = {0, 150, 300};
    // With a radius of 1 and a scale of 1, the value compared with the squared distances is d^2 -
    // 1.
    in.radius = 1.0f;
    const struct
    {
        float distance;
        i32 level;
        // Distance 200 gives 40000 - 1 = 39999, between 150^2 = 22500 and 300^2 = 90000, hence
        // level 1. Distance 301 gives 90601 - 1 = 90600, just past 90000, hence level 2. At
        // distance 0 the value is negative and level 0 is still chosen.
        float v;
    } cases[] = {{200, 1, 39999}, {100, 0, 9999}, {301, 2, 90600}, {0, 0, -1}};
    for (const auto& c : cases)
    {
        in.position = Vec3(c.distance, 0, 0);
        const MeshLodChoice choice = selectMeshLod(in);
        EXPECT_EQ(choice.level, c.level) << c.distance;
        EXPECT_FLOAT_EQ(choice.v, c.v) << c.distance;
        EXPECT_FALSE(choice.hidden);
    }
    // Small objects: k = r / (scale factor x cull factor) = 1 / (10 x 0.1) = 1; past
    // (300^2 + 2500) the object is not drawn at all, unless it is animated.
    in.globalLodRadius = 2.0f;
    in.globalLodRadiusScaleFactor = 10.0f;
    in.cullFactor = 0.1f;
    // The limit is 300^2 + 2500 = 92500, and the 1 added under the root makes up for the squared
    // radius that is subtracted. The root is about 304.14, so half a unit nearer is still drawn
    // and half a unit farther is hidden.
    in.position = Vec3(std::sqrt(92500.0f + 1.0f) - 0.5f, 0, 0);
    EXPECT_FALSE(selectMeshLod(in).hidden);
    in.position = Vec3(std::sqrt(92500.0f + 1.0f) + 0.5f, 0, 0);
    EXPECT_TRUE(selectMeshLod(in).hidden);
    in.animated = true;
    EXPECT_FALSE(selectMeshLod(in).hidden);
    // A larger scale brings the levels nearer the camera: v = d^2 / s - r^2.
    in.animated = false;
    // A zero radius turns the small-object cut-off off again, so the next check depends on the
    // scale alone.
    in.globalLodRadius = 0.0f;
    in.largestScale = 4.0f;
    // v = 160000 / 4 - 1 = 39999, the same as an unscaled object at distance 200, so the level is
    // 1. At scale 1 this distance would be past 300 and give level 2.
    in.position = Vec3(400, 0, 0);
    EXPECT_EQ(selectMeshLod(in).level, 1);
}

TEST(MeshDrawingColours, TranslucentFadeAndShadedChannels)
{
    // The first argument is a squared distance and the third is 1 / 200^2. A negative value, which
    // a camera inside the radius produces, must give 0 and not wrap round to a large unsigned
    // alpha.
    EXPECT_EQ(translucentFadeAlpha(-5.0f, 200.0f, 1.0f / 40000.0f), 0u);
    EXPECT_EQ(translucentFadeAlpha(40000.0f, 200.0f, 1.0f / 40000.0f), 255u);
    // Past the fade distance the ratio is 2.25, and the alpha is held at 255.
    EXPECT_EQ(translucentFadeAlpha(90000.0f, 200.0f, 1.0f / 40000.0f), 255u);
    // Half the squared distance gives 127.5, and the fraction is dropped rather than rounded.
    EXPECT_EQ(translucentFadeAlpha(20000.0f, 200.0f, 1.0f / 40000.0f), 127u);
    // The three parts add up to 265 and are held at 255; the sum of -50 two lines down is held at
    // 0.
    EXPECT_EQ(shadedChannel(10, 0, 255), 255u);
    EXPECT_EQ(shadedChannel(10, 20, 0), 30u);
    EXPECT_EQ(shadedChannel(-50, 0, 0), 0u);
    // 10 + 5 + 100.7 = 115.7, cut to 115.
    EXPECT_EQ(shadedChannel(10, 5, 100.7f), 115u);
}

// ---- the reader's rules ----

struct ReaderCase
{
    const char* name;
    // A plain function pointer: the lambdas in the table convert to it because they capture
    // nothing. The spec is built when its row runs, so rows cannot change one another's data.
    MeshFileSpec (*make)();
    bool loads;
    // This and the two fields after it are what the template holds after the reload. A refused
    // file must leave 0, 0 and false, however much of it was readable.
    u32 lods;
    u32 shadowLods;
    bool portal;
};

MeshFileSpec withVersion(u32 version)
{
    // Shadows and portal are put in for every version, including those that do not carry them.
    // That is why the version 8 row expects neither, although its spec has both.
    MeshFileSpec s = threeCubeLods();
    s.version = version;
    s.hasShadowLods = true;
    s.shadowLods = {{boxMaterial("shadow", Vec3(0.5f, 0.5f, 0.5f), 1)}};
    s.portal = MeshObjectSpec{PortalMeshClassId, portalBlock()};
    return s;
}

const ReaderCase readerCases[] = {
    {"version 8 ends after the LODs", [] { return withVersion(8); }, true, 3, 0, false},
    {"version 9 carries shadows and portal", [] { return withVersion(9); }, true, 3, 1, true},
    {"version 9 without shadows still has the portal",
     []
     {
         // The shadow LOD stays in the spec and only the flag is cleared, so the flag decides. The
         // portal must still be found when the shadow part is absent.
         MeshFileSpec s = withVersion(9);
         s.hasShadowLods = false;
         return s;
     },
     true, 3, 0, true},
    {"version 7 is refused", [] { return withVersion(7); }, false, 0, 0, false},
    {"version 11 is refused", [] { return withVersion(11); }, false, 0, 0, false},
    {"first LOD only",
     []
     {
         MeshFileSpec s = withVersion(10);
         // The spec now holds four LODs but asks for the first alone. One is loaded, and the
         // shadow LOD and the portal still come with it.
         s.firstLodOnly = 1;
         s.lods.push_back(s.lods[0]);
         return s;
     },
     true, 1, 1, true},
    {"eleven LODs are refused",
     []
     {
         MeshFileSpec s = withVersion(10);
         // Eleven is one level too many. Index 10 is also refused by setLodDistance in the
         // settings test further down.
         while (s.lods.size() < 11)
             s.lods.push_back(s.lods[0]);
         return s;
     },
     false, 0, 0, false},
    {"an index that names no vertex is refused",
     []
     {
         MeshFileSpec s = withVersion(10);
         // The first material has 486 vertices, so 485 is the last valid index and 486 is the
         // smallest one that must be refused.
         s.lods[0][0].indexes[5] = 486;
         return s;
     },
     false, 0, 0, false},
    {"a vertex count past the end is refused",
     []
     {
         MeshFileSpec s = withVersion(10);
         // The file states this count while holding the normal vertex data. In 32 bits, the count
         // times a stride divisible by 4 wraps to 0, so a size check done that way would let the
         // file through.
         s.lods[1][0].vertexCountOverride = 0x40000000;
         return s;
     },
     false, 0, 0, false},
    {"a stride that is not the format's is refused",
     []
     {
         MeshFileSpec s = withVersion(10);
         s.lods[0][0].vertexStride = 16;
         return s;
     },
     false, 0, 0, false},
    {"a collision record naming another class is refused",
     []
     {
         MeshFileSpec s = withVersion(10);
         s.collisionMeshes.push_back(MeshObjectSpec{StandardMeshTemplate::ClassId, ""});
         return s;
     },
     false, 0, 0, false},
    {"a portal record naming another class is refused",
     []
     {
         MeshFileSpec s = withVersion(10);
         // The block is a valid collision mesh, the same one other tests load. It is refused
         // because the portal's place accepts a portal class, not because its data is bad.
         s.portal =
             MeshObjectSpec{CollisionMeshSimpleClassId, geomtest::simpleMeshBlock(geomtest::unitCube(7))};
         return s;
     },
     false, 0, 0, false},
    {"an absent collision record stores no class id",
     []
     {
         MeshFileSpec s = withVersion(10);
         // The entry is there but empty, which is not an error: the reader passes over it and
         // still finds the shadow LOD and the portal that are expected below.
         s.collisionMeshes.push_back(std::nullopt);
         return s;
     },
     true, 3, 1, true},
};

TEST_F(StandardMeshTest, TheReaderKeepsOrRefusesFilesByItsRules)
{
    for (const ReaderCase& c : readerCases)
    {
        SCOPED_TRACE(c.name);
        writeMesh("reader", writeStandardMeshFile(c.make()));
        // All rows use one name and one path. Dropping the template of the row before makes the
        // next one start empty, so nothing loaded earlier can be mistaken for this row's result.
        geomtest::templates().deleteAll();
        StandardMeshTemplate* t = meshTemplate("reader", "reader");
        ASSERT_NE(t, nullptr);
        // Made after the template is created, so the check for a refused file sees messages from
        // the reload and later, not from the set-up.
        testsupport::LogCapture log;
        EXPECT_EQ(t->reload(), c.loads);
        EXPECT_EQ(t->isLoaded(), c.loads);
        EXPECT_EQ(t->getLodCount(), c.lods);
        EXPECT_EQ(t->getShadowLods().size(), c.shadowLods);
        EXPECT_EQ(t->getPortalMesh() != nullptr, c.portal);
        if (!c.loads)
        {
            EXPECT_FALSE(log.texts().empty());
            EXPECT_EQ(t->getCollisionMeshCount(), 0u); // nothing half-read stays
            // The creation must fail as well: a template that could not load hands out no
            // instance.
            RefPtr<IGeometry> g(t->createGeometry());
            EXPECT_FALSE(g);
        }
    }
}

TEST_F(StandardMeshTest, ACutShortFileLeavesTheTemplateEmptyWhereverItEnds)
{
    MeshFileSpec spec = withVersion(10);
    // Collision, LODs, shadows and portal are all present, so the cuts below can fall into
    // different parts of the file.
    spec.collisionMeshes = cubeWithCollision().collisionMeshes;
    const std::string whole = writeStandardMeshFile(spec);
    testsupport::LogCapture log;
    // Three bytes do not even hold one 32-bit value. The last cut removes a single byte, so nearly
    // everything has been read when the reader fails, and all of it must still be thrown away.
    for (std::size_t cut :
         {std::size_t(3), std::size_t(30), whole.size() / 3, whole.size() / 2, whole.size() - 1})
    {
        writeMesh("cut", whole.substr(0, cut));
        geomtest::templates().deleteAll();
        StandardMeshTemplate* t = meshTemplate("cut", "cut");
        ASSERT_NE(t, nullptr);
        EXPECT_FALSE(t->reload()) << cut;
        EXPECT_EQ(t->getLodCount(), 0u) << cut;
        EXPECT_EQ(t->getCollisionMeshCount(), 0u) << cut;
        EXPECT_EQ(t->getShadowLods().size(), 0u) << cut;
    }
}

TEST_F(StandardMeshTest, SmallLastMaterialsEndTheLodListAndMoveTheLastDistance)
{
    // LODs whose last materials have 486, 216, 54 and 24 vertices: the third is the last kept.
    MeshFileSpec spec = threeCubeLods();
    // Two divisions give 6 x 3 x 3 = 54 vertices and one division gives 6 x 2 x 2 = 24. The LOD
    // that ends the list is itself kept; those after it are dropped.
    spec.lods[2] = {boxMaterial("a", Vec3(1, 1, 1), 2)};
    spec.lods.push_back({boxMaterial("b", Vec3(1, 1, 1), 1)});
    spec.lods.push_back({boxMaterial("c", Vec3(1, 1, 1), 1)});
    writeMesh("small", writeStandardMeshFile(spec));
    StandardMeshTemplate* t = meshTemplate("small", "small");
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->load());
    EXPECT_EQ(t->getLodCount(), 3u);
    // Five LODs in the file, three kept: distance 2 takes distance 4's value (600).
    EXPECT_FLOAT_EQ(t->getLodDistance(2), 600.0f);
    // Entries before the last kept LOD stay as they were: the default is 150 for each level, so
    // entry 1 is 150 and entry 4 was 600.
    EXPECT_FLOAT_EQ(t->getLodDistance(1), 150.0f);
    // An index at or past the number of loaded LODs gives 0, whatever the table holds there.
    EXPECT_FLOAT_EQ(t->getLodDistance(3), 0.0f);
}

TEST_F(StandardMeshTest, ShadowLodsAreStoredLastFirst)
{
    MeshFileSpec spec = withVersion(10);
    spec.shadowLods = {{boxMaterial("A", Vec3(1, 1, 1), 1)}, {boxMaterial("B", Vec3(1, 1, 1), 2)}};
    writeMesh("shadow", writeStandardMeshFile(spec));
    StandardMeshTemplate* t = meshTemplate("shadow", "shadow");
    ASSERT_TRUE(t && t->load());
    ASSERT_EQ(t->getShadowLods().size(), 2u);
    // The list comes back in the order of the spec, A and then B. Writer and reader have to agree
    // on the order in the file: if one of them changes alone, the two names swap here.
    EXPECT_EQ(t->getShadowLods()[0][0].shaderName, "A");
    EXPECT_EQ(t->getShadowLods()[1][0].shaderName, "B");
}

TEST_F(StandardMeshTest, FlaggedMaterialsEnterTheTableAndTranslucentOnesSetPassTwo)
{
    MeshFileSpec spec = threeCubeLods();
    // Materials are numbered in the order they are added: the cube is 0, the glass 1 and the
    // flagged one 2. The table lookups below use these numbers.
    spec.lods[0].push_back(boxMaterial("glass", Vec3(0.4f, 0.4f, 0.4f), 4));
    spec.lods[0].back().flags = MeshMaterialTranslucent;
    spec.lods[0].push_back(boxMaterial("flagged", Vec3(0.3f, 0.3f, 0.3f), 4));
    spec.lods[0].back().flags = MeshMaterialTableFlag;
    writeMesh("table", writeStandardMeshFile(spec));
    StandardMeshTemplate* t = meshTemplate("table", "table");
    ASSERT_TRUE(t && t->load());
    EXPECT_EQ(t->getRenderPass(), 2);
    // The outer key is the LOD and the inner key the material's index in it. One LOD has an entry;
    // the two without flagged materials get none, not even an empty one.
    ASSERT_EQ(t->getLodMaterialTable().size(), 1u);
    EXPECT_EQ(t->getLodMaterialTable().at(0).count(2), 1u);
    EXPECT_TRUE(t->getLodMaterialTable().at(0).at(2).shader);
}

TEST_F(StandardMeshTest, WithSimplifyMeshesEachLodBecomesOneMaterial)
{
    // Set before the template is loaded, because the merging happens during the load and not when
    // the mesh is drawn.
    simplifyMeshesSetting() = 1;
    MeshFileSpec spec = threeCubeLods();
    spec.lods[0].push_back(boxMaterial("second", Vec3(0.2f, 0.2f, 0.2f), 1));
    spec.lods[0].push_back(boxMaterial("glass", Vec3(0.4f, 0.4f, 0.4f), 1));
    spec.lods[0].back().flags = MeshMaterialTranslucent;
    writeMesh("merged", writeStandardMeshFile(spec));
    StandardMeshTemplate* t = meshTemplate("merged", "merged");
    ASSERT_TRUE(t && t->load());
    ASSERT_EQ(t->getLods()[0].size(), 1u);
    const MeshMaterial& m = t->getLods()[0][0];
    // The 24 vertices are those of "second". The glass has 24 too but is translucent and left out,
    // so the sum is 510 and not 534.
    EXPECT_EQ(m.vertexCount, 486u + 24u);
    EXPECT_EQ(m.shaderName, "cube"); // the largest of at most four
    ASSERT_TRUE(m.vertexBlock);
    EXPECT_EQ(m.vertexBlock->getVertexCount(), 510u);
    // The cube brings 6 x 64 x 6 = 2304 indexes and the small box 12 triangles, or 36.
    EXPECT_EQ(m.indexBlock->getIndexCount(), 6u * 64u * 6u + 36u);
    EXPECT_EQ(t->getRenderPass(), 1); // merged meshes are not classified
}

TEST(MeshMerge, IndexesMoveByTheVerticesBeforeAndTheLargestNamesTheMaterial)
{
    auto material = [](u32 vertices, u32 indexes, const char* name, u32 flags = 0)
    {
        MeshMaterial m;
        m.shaderName = name;
        m.vertexFormat = 0x411;
        m.vertexStride = 32;
        m.vertexCount = vertices;
        m.flags = flags;
        // Each vertex byte holds the material's vertex count, so a single byte of the merged
        // buffer tells which material it came from.
        m.vertexData.assign(vertices * 32u, u8(vertices));
        for (u32 i = 0; i < indexes; ++i)
        {
            // Indexes run from 0 and start again at the vertex count, so they stay valid and the
            // first one is 0. They are stored low byte first, the order in which indexAt reads
            // them back.
            const u16 index = u16(i % vertices);
            m.indexData.push_back(u8(index));
            m.indexData.push_back(u8(index >> 8));
        }
        return m;
    };
    MeshLod lod = {material(10, 12, "a"), material(20, 24, "b"), material(30, 36, "c")};
    MergedMeshLod merged;
    ASSERT_TRUE(mergeMeshLod(lod, merged, "t"));
    EXPECT_EQ(merged.vertexCount, 60u);
    EXPECT_EQ(merged.indexCount, 72u);
    EXPECT_EQ(merged.shaderName, "c");
    // Takes the merged LOD by reference, so it reads the new result after the second merge below
    // as well.
    auto indexAt = [&](u32 i) { return u32(merged.indexes[2 * i]) | u32(merged.indexes[2 * i + 1]) << 8; };
    EXPECT_EQ(indexAt(0), 0u);
    EXPECT_EQ(indexAt(12), 10u);      // the second's first index, raised by 10
    EXPECT_EQ(indexAt(12 + 24), 30u); // the third's, raised by 30
    // Vertex 10 is the first one of the second material, whose bytes are all 20: the vertex data
    // is joined in the same order as the indexes.
    EXPECT_EQ(merged.vertices[10 * 32], 20u);

    // A translucent material gives nothing and moves nothing; five materials take the
    // simplified material whatever their sizes.
    lod = {material(10, 12, "a"), material(50, 6, "glass", MeshMaterialTranslucent), material(20, 24, "b"),
           material(5, 3, "d"), material(5, 3, "e")};
    ASSERT_TRUE(mergeMeshLod(lod, merged, "t"));
    // 10 + 20 + 5 + 5 = 40, without the 50 of the glass. The 12 indexes of "a" are therefore
    // followed directly by those of "b", raised by 10 and not by 60.
    EXPECT_EQ(merged.vertexCount, 40u);
    EXPECT_EQ(indexAt(12), 10u);
    // The translucent material counts towards the five, though it gives no vertices. With the four
    // merged ones alone the largest, "b", would have lent its name.
    EXPECT_EQ(merged.shaderName, SimplifiedMeshShaderName);

    // Mixed layouts and more than 16-bit indexes reach are not merged.
    testsupport::LogCapture log;
    lod = {material(10, 12, "a"), material(20, 24, "b")};
    lod[1].vertexFormat = 0x111;
    EXPECT_FALSE(mergeMeshLod(lod, merged, "t"));
    // Together 70000 vertices, while a 16-bit index reaches 65535.
    lod = {material(40000, 3, "a"), material(30000, 3, "b")};
    EXPECT_FALSE(mergeMeshLod(lod, merged, "t"));
    EXPECT_EQ(log.texts().size(), 2u);
}

TEST(MeshFileScan, TheScannerAgreesWithTheWriter)
{
    MeshFileSpec spec = withVersion(10);
    spec.collisionMeshes = cubeWithCollision().collisionMeshes;
    const std::string bytes = writeStandardMeshFile(spec);
    RefPtr<io::MemoryStream> s(io::newMemoryStream());
    s->write(bytes.data(), u32(bytes.size()));
    // Writing leaves the position at the end, so the stream is taken back to the start before the
    // scan.
    s->seek(0, 0);
    MeshFileSummary summary;
    ASSERT_TRUE(scanStandardMeshFile(s.get(), summary));
    EXPECT_EQ(summary.lods, 3u);
    EXPECT_EQ(summary.shadowLods, 1u);
    EXPECT_EQ(summary.collisionMeshes, 1u);
    EXPECT_TRUE(summary.portal);
    // Nothing left over shows that the scanner steps over each part by its exact size. A wrong
    // size could still give the right counts but would end at another place.
    EXPECT_EQ(s->bytesLeft(), 0u);
}

TEST(MeshBoxes, EveryFaceIsClockwiseSeenFromOutside)
{
    // In the left-handed world, (b - a) x (c - a) of a triangle drawn clockwise as seen from
    // outside points outwards: the faces the default cull mode keeps are the outer ones.
    for (u32 divisions : {1u, 3u})
    {
        const MeshMaterialSpec box = boxMaterial("box", Vec3(1, 2, 3), divisions);
        const std::vector<Vec3> positions = materialPositions(box);
        ASSERT_EQ(box.indexes.size() % 3, 0u);
        for (std::size_t i = 0; i < box.indexes.size(); i += 3)
        {
            const Vec3 a = positions[box.indexes[i]], b = positions[box.indexes[i + 1]],
                       c = positions[box.indexes[i + 2]];
            // The box is centred on the origin, so the vector to a triangle's centre points out of
            // the box, and a positive product with the normal means that the normal does too.
            const Vec3 centre = (a + b + c) * (1.0f / 3.0f);
            Vec3 normal;
            normal.cross(b - a, c - a);
            EXPECT_GT(normal.dot(centre), 0.0f) << "triangle " << i / 3 << " of " << divisions;
        }
    }
}

// ---- template settings ----

TEST_F(StandardMeshTest, ConsoleSettingsOfTheActiveTemplate)
{
    StandardMeshTemplate* t = meshTemplate("settings", "none");
    ASSERT_NE(t, nullptr);
    // The raw table entry, which can be read with no LODs loaded. The default is 150 for each
    // level: 3 x 150 = 450.
    EXPECT_FLOAT_EQ(t->lodDistanceEntry(3), 450.0f);
    // The arguments are pairs of a level and its distance. All three pairs are expected; the call
    // with two pairs below is ignored as a whole and not applied in part.
    line("GeometryTemplate.setLodRange 1 100 2 250 3 600");
    EXPECT_FLOAT_EQ(t->lodDistanceEntry(1), 100.0f);
    EXPECT_FLOAT_EQ(t->lodDistanceEntry(3), 600.0f);
    line("GeometryTemplate.setLodRange 1 5 2 6");
    EXPECT_FLOAT_EQ(t->lodDistanceEntry(1), 100.0f); // another number of arguments changes nothing
    line("GeometryTemplate.setLodDistance 3 500");
    EXPECT_FLOAT_EQ(t->lodDistanceEntry(3), 500.0f);
    // The console getter goes by the number of loaded LODs and gives 0, while the entry itself
    // holds the 500 just set.
    EXPECT_EQ(line("GeometryTemplate.getLodDistance 3"), "0"); // no LODs loaded
    testsupport::LogCapture log;
    line("GeometryTemplate.setLodDistance 10 500"); // outside the table: refused
    EXPECT_TRUE(log.contains("outside"));
    line("GeometryTemplate.textureFadeMaxDist 400");
    // The setting takes a distance, but the inverse of its square is what is kept: 1 / 400^2.
    // Drawing can then multiply a squared distance by it, as the fade alpha does.
    EXPECT_FLOAT_EQ(t->getTextureFadeInverseSquare(), 1.0f / 160000.0f);
    line("GeometryTemplate.shadowAmbient 1/2/3");
    EXPECT_EQ(t->getShadowAmbient(), Vec3(1, 2, 3));
    EXPECT_EQ(t->getPathPrefix(), "StandardMesh/");
    // A missing file: no geometry and nothing loaded.
    EXPECT_FALSE(RefPtr<IGeometry>(t->createGeometry()));
    EXPECT_FALSE(t->isLoaded());
}

TEST_F(StandardMeshTest, SavedTemplatesComeBackWithTheirSettings)
{
    StandardMeshTemplate* t = meshTemplate("saved", "props/crate");
    ASSERT_NE(t, nullptr);
    line("GeometryTemplate.setLodDistance 2 250");
    line("GeometryTemplate.cullFactor 0.5");
    RefPtr<io::MemoryStream> out(io::newMemoryStream());
    ASSERT_TRUE(queryInterfaceAs<IConScriptWriter>(t)->printScript(out.get()));
    // The length is passed explicitly, since the stream's buffer is raw bytes and not a text with
    // a closing zero.
    const std::string text(reinterpret_cast<const char*>(out->getBuffer()), out->getSize());
    // Only the file and the two changed settings follow the create line; settings left at their
    // defaults are not written. The create line has to come first, as the others act on the
    // template it makes active.
    EXPECT_EQ(text, "GeometryTemplate.create StandardMesh saved\nGeometryTemplate.file props/crate\n"
                    "GeometryTemplate.setLodDistance 2 250\nGeometryTemplate.cullFactor 0.5\n");
}

// ---- instances ----

TEST_F(StandardMeshTest, InstanceScaleBoxLightLevelAndCollisionLod)
{
    MeshFileSpec spec = cubeWithCollision();
    writeMesh("inst", writeStandardMeshFile(spec));
    StandardMeshTemplate* t = meshTemplate("inst", "inst");
    ASSERT_NE(t, nullptr);
    // The scale is set on the template before the instance is made, and the instance starts with
    // it.
    line("GeometryTemplate.scale 2/2/2");
    RefPtr<IGeometry> g(t->createGeometry());
    ASSERT_TRUE(g);
    auto* mesh = asStandardMeshGeometry(g.get());
    EXPECT_EQ(g->getBoundingBox().max, Vec3(0.5f, 0.5f, 0.5f)); // the template's box
    EXPECT_TRUE(mesh->isScaled());
    EXPECT_FLOAT_EQ(mesh->getLargestScale(), 2.0f);
    RefPtr<io::MemoryStream> out(io::newMemoryStream());
    ASSERT_TRUE(queryInterfaceAs<IConScriptWriter>(g.get())->printScript(out.get()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out->getBuffer()), out->getSize()),
              "Object.geometry.scale 2/2/2\n");

    mesh->setScale(Vec3(2, 2, 2));
    EXPECT_EQ(g->getBoundingBox().max, Vec3(0.5f, 0.5f, 0.5f));
    // The box is resized by the ratio of the new scale to the old: 0.5 x 1 / 2 = 0.25. Setting the
    // same scale again, as just above, therefore changes nothing.
    mesh->setScale(Vec3(1, 1, 1));
    EXPECT_EQ(g->getBoundingBox().max, Vec3(0.25f, 0.25f, 0.25f));
    EXPECT_FALSE(mesh->isScaled());
    // A zero component does not poison the box for good.
    mesh->setScale(Vec3(0, 1, 1));
    mesh->setScale(Vec3(2, 2, 2));
    EXPECT_TRUE(std::isfinite(g->getRadius()));
    EXPECT_EQ(g->getBoundingBox().max, Vec3(0.5f, 0.5f, 0.5f));

    // The scaled world matrix: scale times rotation, the translation kept.
    Mat4 placed = Mat4::identity();
    placed.rows[3] = Vec4(3, 4, 5, 1);
    g->setTransform(placed);
    EXPECT_EQ(mesh->getScaledWorld().rows[0], Vec4(2, 0, 0, 0));
    EXPECT_EQ(mesh->getScaledWorld().rows[3], Vec4(3, 4, 5, 1));
    Mat4 moved = placed;
    moved.rows[3] = Vec4(9, 9, 9, 1);
    // While the lock is on, new transforms are ignored, so the matrix keeps the translation (3, 4,
    // 5) and not (9, 9, 9).
    g->setTransformLocked(true);
    g->setTransform(moved);
    EXPECT_EQ(mesh->getScaledWorld().rows[3], Vec4(3, 4, 5, 1));

    RefPtr<FadingTerrain> terrain(new FadingTerrain);
    ScopedCurrentTerrain ground(terrain.get());
    // The level moves from 255 towards 0 for 0.5 of the terrain's 2 seconds: 255 - 255 x 0.25 =
    // 191.25.
    g->setLightLevel(0.0f, 0.5f);
    EXPECT_FLOAT_EQ(mesh->getLightLevel(), 191.25f);
    g->setLightLevel(255.0f, 5.0f); // longer than the fade time: all the way
    EXPECT_FLOAT_EQ(mesh->getLightLevel(), 255.0f);
    // A negative time sets the level at once, without a fade.
    g->setLightLevel(0.0f, -1.0f);
    EXPECT_FLOAT_EQ(mesh->getLightLevel(), 0.0f);

    auto* data = queryInterfaceAs<ICollisionMeshData>(g.get());
    testsupport::LogCapture log;
    // The file has one collision mesh, so 0 is the only valid index. The call logs the error and
    // leaves the selection as it was.
    data->setCollisionLod(1);
    EXPECT_TRUE(log.contains("Cannot set lod 1 that exceeds the total number of lods 1"));
    EXPECT_EQ(data->getCollisionLod(), 0);
    EXPECT_EQ(data->getVertexCount(), 8u);
}

TEST_F(StandardMeshTest, TheRendererFilesMeshesByAlphaPassAndFieldOfView)
{
    MeshFileSpec spec = threeCubeLods();
    spec.lods[0].push_back(boxMaterial("glass", Vec3(0.4f, 0.4f, 0.4f), 4));
    spec.lods[0].back().flags = MeshMaterialTranslucent;
    writeMesh("lists", writeStandardMeshFile(spec));
    StandardMeshTemplate* t = meshTemplate("lists", "lists");
    ASSERT_NE(t, nullptr);
    StandardMeshRenderer* r = standardMeshRenderer();
    ASSERT_NE(r, nullptr);
    // Taken as a base because the count is the renderer's own and may already include other
    // meshes. Instances register when they are created, before they are rendered.
    const std::size_t registered = r->getRegisteredCount();
    RefPtr<IGeometry> a(t->createGeometry()), b(t->createGeometry()), c(t->createGeometry());
    EXPECT_EQ(r->getRegisteredCount(), registered + 3);
    // An alpha below 255 makes the whole mesh translucent, so its opaque materials are not put on
    // the opaque list either.
    asStandardMeshGeometry(b.get())->setAlpha(128);
    asStandardMeshGeometry(c.get())->setFieldOfView(-1.0f);
    a->render(nullptr, nullptr); // opaque with a transparent material: both lists
    b->render(nullptr, nullptr); // faded: translucent only
    // The translucent list holds both meshes: the first for its glass material, the second because
    // it is faded.
    EXPECT_EQ(r->getOpaqueCount(), 1u);
    EXPECT_EQ(r->getTranslucentCount(), 2u);
    EXPECT_EQ(r->getFirstPersonCount(), 0u);

    // A queued mesh whose object goes away stays alive until the flush.
    b.reset();
    renderer->beginScene();
    r->drawAnimatedAndOpaque(0);
    r->drawTranslucent(0);
    renderer->endScene();
    EXPECT_EQ(r->getTranslucentCount(), 0u);
    EXPECT_EQ(r->getRegisteredCount(), registered + 2);

    testsupport::LogCapture log;
    r->unregisterMesh(a.get());
    EXPECT_FALSE(log.contains("Couldn't find StandardMesh in list"));
    // The second removal finds nothing and logs the message; it does not fail in another way.
    r->unregisterMesh(a.get());
    EXPECT_TRUE(log.contains("Couldn't find StandardMesh in list"));
    r->registerMesh(a.get()); // put back for its destruction
}

TEST_F(StandardMeshTest, TheStandardMeshConsoleObject)
{
    EXPECT_EQ(line("StandardMesh.simplifyMeshes"), "0");
    line("StandardMesh.simplifyMeshes 1");
    EXPECT_EQ(simplifyMeshesSetting(), 1);
    // -1 stands for no collision mesh, so normal drawing is the default; 0 and up pick a collision
    // mesh by index.
    EXPECT_EQ(line("StandardMesh.drawCollisionLods"), "-1");
    line("StandardMesh.drawCollisionLods 0");
    EXPECT_EQ(meshDrawState().collisionDebugIndex, 0);
    line("StandardMesh.enable 0");
    EXPECT_FALSE(meshRenderer()->isEnabled());
    line("StandardMesh.enable 1");
}

TEST_F(StandardMeshTest, TheCollisionDebugIndexDrawsTheCollisionMeshInstead)
{
    MeshFileSpec spec = cubeWithCollision();
    writeMesh("debug", writeStandardMeshFile(spec));
    StandardMeshTemplate* t = meshTemplate("debug", "debug");
    ASSERT_NE(t, nullptr);
    RefPtr<IGeometry> g(t->createGeometry());
    ASSERT_TRUE(g);
    auto* mesh = asStandardMeshGeometry(g.get());
    renderer->beginScene();
    meshDrawState().collisionDebugIndex = 0;
    // The blocks for the debug drawing are made here, at the first draw with the index set, and
    // kept on the template together with the index they were made for.
    mesh->drawMesh(nullptr, nullptr);
    EXPECT_EQ(t->getCollisionDebugBlocks().index, 0);
    ASSERT_TRUE(t->getCollisionDebugBlocks().indexes);
    // The collision cube has 12 triangles, so 36 indexes.
    EXPECT_EQ(t->getCollisionDebugBlocks().indexes->getIndexCount(), 36u);
    // -1 is the value from before the first normal draw. The collision mesh was drawn in place of
    // the LODs, so no level was recorded.
    EXPECT_EQ(mesh->lastDrawnLod, -1); // not the geometry
    meshDrawState().collisionDebugIndex = -1;
    mesh->drawMesh(nullptr, nullptr);
    // With no view there is no distance to choose by, and level 0 is drawn.
    EXPECT_EQ(mesh->lastDrawnLod, 0);
    renderer->endScene();
}
} // namespace

namespace
{
// ---- AI meshes: templates of their own folder, without a name ----

TEST_F(StandardMeshTest, AnUnnamedTemplateOfAnotherFolderReadsItsFileAndLendsItsCollisionMesh)
{
    // Made directly and owned by this reference, not through the console's create command, so it
    // has no name. It starts with the same default distances as a named template.
    RefPtr<StandardMeshTemplate> t(new StandardMeshTemplate);
    EXPECT_EQ(t->getLodCount(), 0u);
    EXPECT_FLOAT_EQ(t->lodDistanceEntry(3), 450.0f);
    t->setFileName("house");
    t->setPathPrefix("AIMeshes/");
    EXPECT_EQ(t->getPathPrefix(), "AIMeshes/");
    writeMesh("house", writeStandardMeshFile(threeCubeLods())); // the default folder's file is not read
    // The load fails although "StandardMesh/house.sm" exists: the template looks in its own folder
    // and does not fall back to the default one.
    EXPECT_FALSE(t->load());

    writeFile("AIMeshes/house.sm", writeStandardMeshFile(cubeWithCollision()));
    ASSERT_TRUE(t->load());
    EXPECT_EQ(t->getName(), "");
    EXPECT_EQ(t->getLodCount(), 3u);

    // The instance's mesh data is the template's collision mesh.
    RefPtr<IGeometry> g(t->createGeometryInstance());
    auto* data = queryInterfaceAs<ICollisionMeshData>(g.get());
    ASSERT_TRUE(data && t->getCollisionMeshData(0));
    EXPECT_EQ(data->getVertexCount(), t->getCollisionMeshData(0)->getVertexCount());
    EXPECT_EQ(data->getFaceCount(), 12u);
    EXPECT_EQ(data->getVertices(), t->getCollisionMeshData(0)->getVertices());
    EXPECT_EQ(data->getFaces(), t->getCollisionMeshData(0)->getFaces());

    // The file gone, a reload fails and leaves nothing loaded.
    std::filesystem::remove(std::filesystem::path(files->path()) / "AIMeshes/house.sm");
    EXPECT_FALSE(t->reload());
    EXPECT_FALSE(t->isLoaded());
    EXPECT_EQ(t->getLodCount(), 0u);
}

// "Object.geometry.reload" reads the active object's mesh file again, for every geometry of its
// template; objects without a mesh geometry have no such member.
TEST_F(StandardMeshTest, TheActiveObjectsMeshGeometryReloadsItsTemplate)
{
    auto* o = new world::PlayerObject(nullptr);
    world::objectManager()->setActiveObject(o);
    // The member is looked up on the active object's geometry, so without one the console reports
    // an unknown name and does not call anything.
    EXPECT_NE(line("Object.geometry.reload").find("Unknown object or method"), std::string::npos)
        << "no geometry";
    line("GeometryTemplate.create SimpleGeom ball");
    ASSERT_TRUE(setObjectGeometry(o, "ball"));
    EXPECT_NE(line("Object.geometry.reload").find("Unknown object or method"), std::string::npos)
        << "not a mesh";

    writeMesh("crate", writeStandardMeshFile(threeCubeLods()));
    StandardMeshTemplate* t = meshTemplate("crate", "crate");
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(setObjectGeometry(o, "crate"));
    // A second geometry of the same template, not attached to the object, to show that the reload
    // reaches it too.
    RefPtr<IGeometry> second(t->createGeometry());
    ASSERT_EQ(t->getLodCount(), 3u);
    MeshFileSpec one = threeCubeLods();
    // The file under the same name now has one LOD, so the count going from 3 to 1 proves that the
    // file was read again.
    one.lods.resize(1);
    writeMesh("crate", writeStandardMeshFile(one));
    EXPECT_EQ(line("Object.geometry.reload"), "");
    EXPECT_EQ(t->getLodCount(), 1u) << "read again";
    EXPECT_EQ(asStandardMeshGeometry(second.get())->getMeshTemplate(), t) << "the other geometry shares it";
    // Cleared before the object is destroyed, so that the object manager is not left with it as
    // the active object.
    world::objectManager()->setActiveObject(nullptr);
    o->destroy();
}

TEST(MeshShaderPath, MaterialsNameShadersBelowTheMeshFolder)
{
    // A plain material name goes below the folder of its mesh file. A name with a leading slash is
    // a full path: the slash is dropped and the mesh file plays no part. With an empty file name
    // both slashes stay, as the last row shows.
    const std::array<std::array<const char*, 3>, 3> cases = {{
        {"house", "wall", "StandardMesh/house/wall"},
        {"Sample/House", "/StandardMesh/Sample/Materials/Bricks", "StandardMesh/Sample/Materials/Bricks"},
        {"", "ai", "StandardMesh//ai"},
    }};
    for (const auto& [file, material, shader] : cases)
        EXPECT_EQ(meshShaderPath(file, material), shader) << file << " " << material;
}
} // namespace
