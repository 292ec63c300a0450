// The shadow tiles on the headless graphics device: a sample under a caster is dark, one in
// the open is lit, and the tiles read back where they were drawn; a device that fails the
// tiles' check refuses the trace.
#include "RayTracerTestSupport.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/PCDX8Renderer.h"
#include "ENGINE/RendPCDX8/RendererTypes.h"
#include "ENGINE/RendPCDX8/Win32Window.h"
#include "foundation/ClassRegistry.h"
#include "support/LogCapture.h"
#include "tools/raytracer/RayTracer.h"

#include <gtest/gtest.h>

#include <cstring>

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

// The mesh's samples: given positions, all facing up.
class UpSamples final : public RefCounted<geom::ILightmapSamples>
{
public:
    IBase* queryInterface(u32 iid) override
    {
        return iid == IBase::IID || iid == geom::ILightmapSamples::IID ? this : nullptr;
    }
    bool isValid() override { return true; }
    void getInfo(geom::LightmapSample* out, u32) override
    {
        *out = {};
        const u32 count = u32(points.size());
        std::memcpy(&out->position.x, &count, 4);
    }
    u32 getSamples(u32, u32 maxCount, geom::LightmapSample* out) override
    {
        batch = out;
        u32 n = 0;
        for (; cursor < points.size() && n < maxCount; ++cursor, ++n)
        {
            out[n] = {};
            out[n].position = points[cursor];
            out[n].normal = Vec3(0, 1, 0);
        }
        batchSize = n;
        return n;
    }
    void setResults() override
    {
        for (u32 i = 0; i < batchSize; ++i)
            results.push_back(batch[i].light);
    }
    std::vector<Vec3> points;
    std::vector<f32> results;

private:
    geom::LightmapSample* batch = nullptr;
    u32 cursor = 0, batchSize = 0;
};

class GroundMesh final : public raytracertest::BoxGeometryOf<geom::ILightmapTarget>
{
public:
    GroundMesh() : BoxGeometryOf(Vec3(-20, -0.1f, -20), Vec3(20, 0, 20)) {}
    IBase* queryInterface(u32 iid) override
    {
        if (iid == geom::ILightmapTarget::IID) return static_cast<geom::ILightmapTarget*>(this);
        return BoxGeometryOf::queryInterface(iid);
    }
    bool usesObjectLightmaps() override { return true; }
    geom::ILightmapSamples* createLightmapSamples() override
    {
        samples->addRef();
        return samples.get();
    }
    bool lightmapFinished(geom::ILightmapSamples* s) override
    {
        if (s) s->release();
        return true;
    }
    RefPtr<UpSamples> samples{new UpSamples};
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
    RefPtr<GroundMesh> ground{new GroundMesh};
    ground->samples->points = {Vec3(0, 0, 0), Vec3(10, 0, 0), Vec3(1, 0, 1), Vec3(-10, 0, 5)};
    place("Roof", Vec3(0, 2, 0), roof.get());
    world::IObject* plane = place("Ground", Vec3(0, 0, 0), ground.get());

    tracer->init();
    ASSERT_NE(tracer->getTargetTexture(), nullptr);
    tracer->createLight();
    tracer->getLastLight()->setDirection(Vec3(0, 1, 0));
    testsupport::LogCapture log;
    TraceRecord record;
    ASSERT_TRUE(buildTraceRecord(plane, record));
    const bool traced = tracer->traceRecord(record);
    if (!traced)
    {
        // A device that does not draw the tiles as they are read back refuses the trace
        // before anything is written: never light maps without their shadows.
        EXPECT_TRUE(log.contains("the graphics device does not draw the shadow tiles"));
        EXPECT_TRUE(ground->samples->results.empty());
        GTEST_SKIP() << "the headless device does not draw the shadow tiles";
    }

    EXPECT_GT(roof->draws, 0);
    ASSERT_EQ(ground->samples->results.size(), 4u);
    EXPECT_LT(ground->samples->results[0], 0.1f) << "under the roof";
    EXPECT_GT(ground->samples->results[1], 0.9f) << "in the open";
    EXPECT_LT(ground->samples->results[2], 0.1f) << "under the roof";
    EXPECT_GT(ground->samples->results[3], 0.9f) << "in the open";
}
