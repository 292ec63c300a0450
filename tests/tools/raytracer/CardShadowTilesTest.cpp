// The shadow tiles on the headless graphics device: a sample under a caster is dark, one in
// the open is lit, and the tiles read back where they were drawn.
#include "RayTracerTestSupport.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/PCDX8Renderer.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RendererTypes.h"
#include "ENGINE/RendPCDX8/Win32Window.h"
#include "foundation/ClassRegistry.h"
#include "support/LogCapture.h"
#include "support/RecordingFont.h"
#include "tools/raytracer/RayTracer.h"

#include <gtest/gtest.h>


using namespace vesk::tyr3;
using namespace vesk::tyr3::tool;

namespace
{
// A flat square roof about its origin (4 x 4 m unless given), drawn as two triangles.
class RoofGeometry final : public raytracertest::BoxGeometryOf<>
{
public:
    explicit RoofGeometry(f32 half = 2.0f) : BoxGeometryOf(Vec3(-half, -0.1f, -half), Vec3(half, 0.1f, half)), half(half)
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
        if (rend::IRenderer* r = rend::getRenderer()) r->drawPrimitiveUser(rend::PK_TriangleFan, 2, 0x441, quad);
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
    ground->samples->setPoints({{Vec3(0, 0, 0), up}, {Vec3(10, 0, 0), up}, {Vec3(1, 0, 1), up}, {Vec3(-10, 0, 5), up}});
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
