// The shadow tiles on the headless graphics device: a sample under a caster is dark, one in
// the open is lit, the tiles read back where they were drawn (over more tiles than one scene
// of the driver holds), and a tile draws only the geometry its view meets.
#include "RayTracerTestSupport.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/PCDX8Renderer.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RendererTypes.h"
#include "ENGINE/RendPCDX8/Win32Window.h"
#include "foundation/ClassRegistry.h"
#include "geom/mesh/StandardMeshGeometry.h"
#include "geom/mesh/StandardMeshRenderer.h"
#include "geom/mesh/StandardMeshTemplate.h"
#include "geom/templates/GeometryPools.h"
#include "support/LogCapture.h"
#include "support/RecordingFont.h"
#include "tools/raytracer/RayTracer.h"
#include "world/IObjectManager.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::tool;

namespace
{
// A flat square roof about its origin (4 x 4 m unless given), drawn as two triangles.
class RoofGeometry final : public raytracertest::BoxGeometryOf<>
{
public:
    explicit RoofGeometry(f32 half = 2.0f)
        : BoxGeometryOf(Vec3(-half, -0.1f, -half), Vec3(half, 0.1f, half)), half(half)
    {
    }
    void render(IBase*, IBase*) override
    {
        struct Vertex
        {
            Vec3 position;
            u32 color = 0xffffffffu;
            float u = 0.0f, v = 0.0f;
        };
        const Vertex quad[4] = {
            {Vec3(-half, 0, -half)}, {Vec3(half, 0, -half)}, {Vec3(half, 0, half)}, {Vec3(-half, 0, half)}};
        ++draws;
        if (rend::IRenderer* r = rend::getRenderer())
            r->drawPrimitiveUser(rend::PK_TriangleFan, 2, 0x441, quad);
    }
    f32 half;
    int draws = 0;
};

class CardShadowTilesTest : public raytracertest::RayTracerWorld
{
protected:
    void SetUp() override
    {
        rend::setResetDelay(0);
        window = classRegistry().create<rend::IWindow>(rend::CLSID_Win32Window);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->open("KV2031 shadow tiles test", 640, 480, false, false));
        renderer = rend::getRenderer();
        ASSERT_NE(renderer, nullptr);
        rend::DisplayModeRecord mode{640, 480, 32, 0, 1};
        ASSERT_TRUE(renderer->init(&mode, window));
        // The state cache's base frame on this device, as the program's graphics start-up does.
        rend::initStates(renderer);
    }
    void TearDown() override
    {
        tracer->release();
        if (renderer) renderer->shutdown();
        if (window) window->release();
    }

    RayTracer* tracer = new RayTracer;
    rend::IWindow* window = nullptr;
    rend::IRenderer* renderer = nullptr;
};
} // namespace

TEST_F(CardShadowTilesTest, ASampleUnderARoofIsDarkAndOneInTheOpenIsLit)
{
    RefPtr<RoofGeometry> roof{new RoofGeometry};
    RefPtr<raytracertest::LightmappedMesh> ground{
        new raytracertest::LightmappedMesh(Vec3(-20, -0.1f, -20), Vec3(20, 0, 20))};
    const Vec3 up(0, 1, 0);
    ground->samples->setPoints(
        {{Vec3(0, 0, 0), up}, {Vec3(10, 0, 0), up}, {Vec3(1, 0, 1), up}, {Vec3(-10, 0, 5), up}});
    place("Roof", Vec3(0, 2, 0), roof.get());
    world::IObject* plane = place("Ground", Vec3(0, 0, 0), ground.get());

    tracer->init();
    ASSERT_NE(tracer->getTargetTexture(), nullptr);
    tracer->createLight();
    tracer->getLastLight()->setDirection(Vec3(0, 1, 0));
    testsupport::RecordingFont font;
    font.setColor(0x11223344u);
    tracer->setFont(&font);
    testsupport::LogCapture log;
    TraceRecord record;
    ASSERT_TRUE(buildTraceRecord(plane, record));
    const bool traced = tracer->traceRecord(record);
    tracer->setFont(nullptr);
    ASSERT_TRUE(traced);
    // The progress screen: white texts at twice the size, the font handed back as it was.
    ASSERT_FALSE(font.texts.empty());
    for (const testsupport::FontText& t : font.texts)
    {
        EXPECT_EQ(t.x, 50) << t.text;
        EXPECT_EQ(t.colour, 0xffffffffu) << t.text;
        EXPECT_EQ(t.scaleX, 2.0f) << t.text;
        EXPECT_EQ(t.scaleY, 2.0f) << t.text;
    }
    EXPECT_EQ(font.getColor(), 0x11223344u);
    EXPECT_EQ(font.getScaleX(), 1.0f);
    EXPECT_FALSE(log.contains("the graphics device does not draw the shadow tiles"));
    EXPECT_GT(roof->draws, 0);
    ASSERT_EQ(ground->samples->results.size(), 4u);
    EXPECT_LT(ground->samples->results[0], 0.1f) << "under the roof";
    EXPECT_GT(ground->samples->results[1], 0.9f) << "in the open";
    EXPECT_LT(ground->samples->results[2], 0.1f) << "under the roof";
    EXPECT_GT(ground->samples->results[3], 0.9f) << "in the open";
}

TEST_F(CardShadowTilesTest, ALampLightsThroughItsOwnBodyButNotThroughARoof)
{
    RefPtr<RoofGeometry> roof{new RoofGeometry};
    // Half a metre wide: a third of the lamp's view from the ground below it.
    RefPtr<RoofGeometry> lampBody{new RoofGeometry(0.25f)};
    RefPtr<raytracertest::LightmappedMesh> ground{
        new raytracertest::LightmappedMesh(Vec3(-20, -0.1f, -20), Vec3(20, 0, 20))};
    const Vec3 up(0, 1, 0);
    // Behind the roof as the lamp sees it, and under the lamp in the open (an odd sample
    // reuses the casters found for the even one before it: texel neighbours share them).
    ground->samples->setPoints({{Vec3(-1, 0, 0), up}, {Vec3(3, 0, 0), up}});
    place("Roof", Vec3(0, 2, 0), roof.get());
    world::IObject* plane = place("Ground", Vec3(0, 0, 0), ground.get());
    world::IObject* lamp = place("lamp:1_radius:25_fov:8_intensity:0.5", Vec3(3, 6, 0), lampBody.get());
    plane->addChild(lamp);
    lamp->setAbsolutePosition(Vec3(3, 6, 0));

    tracer->init(); // no configured light: the lamp alone lights the ground
    TraceRecord record;
    ASSERT_TRUE(buildTraceRecord(plane, record));
    ASSERT_TRUE(tracer->traceRecord(record));

    const f32 d = 6.0f - tracer->sampleOffset;
    EXPECT_NEAR(ground->samples->results[1], 0.5f * (1.0f - (d / 25.0f) * (d / 25.0f)), 0.01f)
        << "the lamp's body never shadows its own light";
    // Unshadowed it would be about 0.38; only the lamp's own body shows past the roof.
    EXPECT_LT(ground->samples->results[0], 0.19f) << "the roof stands between the lamp and the sample";
    EXPECT_TRUE(tracer->getLights().empty()) << "the lamp light lives for the trace only";
}

// A caster whose mesh puts its drawing off to the StandardMesh renderer, as meshes drawn for the
// ordinary scene do.
class DeferredMesh final : public raytracertest::BoxGeometryOf<>
{
public:
    explicit DeferredMesh(geom::StandardMeshGeometry* mesh)
        : BoxGeometryOf(Vec3(-2, -0.1f, -2), Vec3(2, 0.1f, 2)), mesh(mesh)
    {
    }
    void render(IBase* view, IBase*) override
    {
        ++draws;
        if (geom::IStandardMeshRenderer* r = geom::meshRenderer()) r->queueMesh(mesh, view, nullptr);
    }
    geom::StandardMeshGeometry* mesh;
    int draws = 0;
};

// Each tile flushes the StandardMesh renderer after its casters (and again after a lamp's
// bodies): what they queued is drawn into that tile, nothing is left for the next one.
TEST_F(CardShadowTilesTest, WhatTheCastersQueuedIsFlushedIntoEachTile)
{
    IBase*& slot = geom::meshRendererVariable();
    IBase* savedRenderer = slot;
    auto* meshes = new geom::StandardMeshRenderer;
    slot = static_cast<geom::IStandardMeshRenderer*>(meshes);
    ASSERT_TRUE(geom::createGeometryPools());
    {
        RefPtr<geom::StandardMeshTemplate> roofMesh(new geom::StandardMeshTemplate);
        RefPtr<geom::IGeometry> instance(roofMesh->createGeometryInstance());
        ASSERT_TRUE(instance);
        RefPtr<DeferredMesh> roof{new DeferredMesh(geom::asStandardMeshGeometry(instance.get()))};
        RefPtr<raytracertest::LightmappedMesh> ground{
            new raytracertest::LightmappedMesh(Vec3(-20, -0.1f, -20), Vec3(20, 0, 20))};
        const Vec3 up(0, 1, 0);
        ground->samples->setPoints({{Vec3(0, 0, 0), up}, {Vec3(1, 0, 1), up}});
        place("Roof", Vec3(0, 2, 0), roof.get());
        world::IObject* plane = place("Ground", Vec3(0, 0, 0), ground.get());
        tracer->init();
        tracer->createLight();
        tracer->getLastLight()->setDirection(up);
        TraceRecord record;
        ASSERT_TRUE(buildTraceRecord(plane, record));
        ASSERT_TRUE(tracer->traceRecord(record));
        EXPECT_GT(roof->draws, 0);
        EXPECT_EQ(meshes->getOpaqueCount(), 0u) << "flushed";
        EXPECT_EQ(static_cast<geom::StandardMeshGeometry*>(roof->mesh)->getRefCount(), 1u)
            << "the queue's references went with the flush";
        roof.reset();
        world::objectManager()->removeAllObjects();
    }
    slot = savedRenderer;
    meshes->release();
}

TEST_F(CardShadowTilesTest, ManyTilesReadBackWhereTheyWereDrawnAndAPlateNeverShadowsItsOwnTop)
{
    // 120 samples under the roof (more tiles than one scene of the driver holds) between 60
    // in the open, on a plate that draws itself; in pairs, as an odd sample takes the casters
    // of the even one before it.
    RefPtr<RoofGeometry> roof{new RoofGeometry};
    RefPtr<raytracertest::TrianglesMesh> plate{
        new raytracertest::TrianglesMesh(Vec3(-20, -0.1f, -20), Vec3(20, 0, 20),
                                         raytracertest::quadTriangles(Vec3(-20, 0, -20), Vec3(20, 0, -20),
                                                                      Vec3(20, 0, 20), Vec3(-20, 0, 20)))};
    const Vec3 up(0, 1, 0);
    std::vector<std::pair<Vec3, Vec3>> points;
    std::vector<bool> underRoof;
    for (u32 i = 0; i < 180; ++i)
    {
        const bool under = i / 2 % 3 != 2;
        const f32 along = -1.5f + 3.0f * f32(i % 11) / 10.0f, across = -1.5f + 3.0f * f32(i % 7) / 6.0f;
        points.push_back({under ? Vec3(along, 0, across) : Vec3(along + 6.0f, 0, across - 6.0f), up});
        underRoof.push_back(under);
    }
    plate->samples->setPoints(points);
    place("Roof", Vec3(0, 2, 0), roof.get());
    world::IObject* ground = place("Ground", Vec3(0, 0, 0), plate.get());

    tracer->init();
    tracer->createLight();
    tracer->getLastLight()->setDirection(up);
    TraceRecord record;
    ASSERT_TRUE(buildTraceRecord(ground, record));
    ASSERT_TRUE(tracer->traceRecord(record));

    ASSERT_EQ(plate->samples->results.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        EXPECT_EQ(plate->samples->results[i], underRoof[i] ? 0.0f : 1.0f) << "sample " << i;
    EXPECT_EQ(roof->draws, 120);
    EXPECT_EQ(plate->draws, 0) << "every view leaves the plate's top face";

    // A second trace on the same textures gives the same light.
    const std::vector<f32> first = plate->samples->results;
    plate->samples = RefPtr<raytracertest::FixedSamples>(new raytracertest::FixedSamples);
    plate->samples->setPoints(points);
    ASSERT_TRUE(tracer->traceRecord(record));
    EXPECT_EQ(plate->samples->results, first);
}

TEST_F(CardShadowTilesTest, AnObjectShadowsItselfWhereItsOwnViewMeetsIt)
{
    // A floor with a wall 4 m high along its edge z = -10, lit from beyond the wall at half the
    // slope: the wall shadows the floor up to 8 m from it and leaves the rest of the floor and
    // its own outer face in the light.
    std::vector<raytracertest::Triangle> floorAndWall =
        raytracertest::quadTriangles(Vec3(-10, 0, -10), Vec3(10, 0, -10), Vec3(10, 0, 10), Vec3(-10, 0, 10));
    for (const raytracertest::Triangle& t : raytracertest::quadTriangles(Vec3(-10, 0, -10), Vec3(10, 0, -10),
                                                                         Vec3(10, 4, -10), Vec3(-10, 4, -10)))
        floorAndWall.push_back(t);
    RefPtr<raytracertest::TrianglesMesh> yard{
        new raytracertest::TrianglesMesh(Vec3(-10, 0, -10), Vec3(10, 4, 10), std::move(floorAndWall))};
    const Vec3 up(0, 1, 0), outwards(0, 0, -1);
    yard->samples->setPoints({{Vec3(2, 0, -8), up},          // in the wall's shadow
                              {Vec3(-3, 0, -5), up},         // in the wall's shadow
                              {Vec3(2, 0, 5), up},           // beyond the shadow
                              {Vec3(0, 2, -10), outwards}}); // the wall's outer face
    world::IObject* object = place("Yard", Vec3(0, 0, 0), yard.get());

    tracer->init();
    tracer->createLight();
    RayTracerLight& light = *tracer->getLastLight();
    light.setDirection(Vec3(0, 0.5f, -1));
    TraceRecord record;
    ASSERT_TRUE(buildTraceRecord(object, record));
    ASSERT_TRUE(tracer->traceRecord(record));

    const std::vector<f32>& r = yard->samples->results;
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0], 0.0f);
    EXPECT_EQ(r[1], 0.0f);
    EXPECT_NEAR(r[2], light.direction.y, 1e-6f);
    EXPECT_NEAR(r[3], -light.direction.z, 1e-6f);
    EXPECT_EQ(yard->draws, 3) << "not for the outer face, whose view leaves the yard's box";
}

TEST_F(CardShadowTilesTest, AnOddSampleAfterOneWithoutATileFindsItsOwnCasters)
{
    // The even sample faces away from the light and takes no tile: the odd one under the roof
    // has no neighbour's list to take.
    RefPtr<RoofGeometry> roof{new RoofGeometry};
    RefPtr<raytracertest::LightmappedMesh> ground{
        new raytracertest::LightmappedMesh(Vec3(-20, -0.1f, -20), Vec3(20, 0, 20))};
    ground->samples->setPoints({{Vec3(8, 0, 8), Vec3(0, -1, 0)}, {Vec3(0, 0, 0), Vec3(0, 1, 0)}});
    place("Roof", Vec3(0, 2, 0), roof.get());
    world::IObject* plane = place("Ground", Vec3(0, 0, 0), ground.get());

    tracer->init();
    tracer->createLight();
    tracer->getLastLight()->setDirection(Vec3(0, 1, 0));
    TraceRecord record;
    ASSERT_TRUE(buildTraceRecord(plane, record));
    ASSERT_TRUE(tracer->traceRecord(record));

    ASSERT_EQ(ground->samples->results.size(), 2u);
    EXPECT_EQ(ground->samples->results[0], 0.0f) << "facing away";
    EXPECT_EQ(ground->samples->results[1], 0.0f) << "under the roof";
    EXPECT_EQ(roof->draws, 1);
}
