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
#include "tools/raytracer/RayTracer.h"

#include <gtest/gtest.h>


using namespace vesk::tyr3;
using namespace vesk::tyr3::tool;

namespace
{
// A flat 4 x 4 m roof about its origin, drawn as two triangles.
class RoofGeometry final : public raytracertest::BoxGeometryOf<>
{
public:
    RoofGeometry() : BoxGeometryOf(Vec3(-2, -0.1f, -2), Vec3(2, 0.1f, 2)) {}
    void render(IBase*, IBase*) override
    {
        struct Vertex
        {
            Vec3 position;
            u32 color = 0xffffffffu;
            float u = 0.0f, v = 0.0f;
        };
        const Vertex quad[4] = {{Vec3(-2, 0, -2)}, {Vec3(2, 0, -2)}, {Vec3(2, 0, 2)}, {Vec3(-2, 0, 2)}};
        ++draws;
        if (rend::IRenderer* r = rend::getRenderer()) r->drawPrimitiveUser(rend::PK_TriangleFan, 2, 0x441, quad);
    }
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
    testsupport::LogCapture log;
    TraceRecord record;
    ASSERT_TRUE(buildTraceRecord(plane, record));
    ASSERT_TRUE(tracer->traceRecord(record));
    EXPECT_FALSE(log.contains("the graphics device does not draw the shadow tiles"));
    EXPECT_GT(roof->draws, 0);
    ASSERT_EQ(ground->samples->results.size(), 4u);
    EXPECT_LT(ground->samples->results[0], 0.1f) << "under the roof";
    EXPECT_GT(ground->samples->results[1], 0.9f) << "in the open";
    EXPECT_LT(ground->samples->results[2], 0.1f) << "under the roof";
    EXPECT_GT(ground->samples->results[3], 0.9f) << "in the open";
}
