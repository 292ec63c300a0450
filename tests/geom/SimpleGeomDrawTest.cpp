// SimpleGeom drawn by the renderer on the headless device: the plane fills what its
// transform and scale cover, in white (no lighting, no vertex colour).
#include "GeometryTestSupport.h"

#include "ENGINE/RendPCDX8/Blocks.h"
#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/PCDX8Renderer.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RenderStateSetters.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "ENGINE/RendPCDX8/ShaderManager.h"
#include "ENGINE/RendPCDX8/Win32Window.h"
#include "foundation/ClassRegistry.h"
#include "geom/templates/SimpleGeom.h"
#include "platform/d3d8/Device.h"
#include "platform/d3d8/Resources.h"

#include <cstring>

using namespace vesk::tyr3;
using namespace vesk::tyr3::geom;

namespace
{
namespace d3d = platform::d3d8;

constexpr u32 DrawWidth = 640, DrawHeight = 480;
constexpr u32 White = 0xFFFFFFFFu, Black = 0xFF000000u;

class SimpleGeomDrawTest : public geomtest::GeometryFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(screen.start("KV2031 geometry test", DrawWidth, DrawHeight));
        renderer = screen.renderer;
    }
    void TearDown() override { geometry.reset(); }

    // The plane of the template lying across the screen: object x to screen x, object z
    // to screen y, at depth 0.5 with identity view and projection.
    void draw(const Vec3& scale, SimpleGeomType type, const std::string& shader = "")
    {
        geometry.reset();
        geomtest::templates().deleteAll();
        auto* t = static_cast<SimpleGeomTemplate*>(createTemplateByType("SimpleGeom", "drawn"));
        ASSERT_NE(t, nullptr);
        t->setType(type);
        t->setShader(shader);
        t->setScale(scale);
        geometry = RefPtr<IGeometry>(t->createGeometry());
        ASSERT_TRUE(geometry);
        geometry->setTransform(
            Mat4(Vec4(1, 0, 0, 0), Vec4(0, 0, 1, 0), Vec4(0, 1, 0, 0), Vec4(0, 0, 0.5f, 1)));
        renderer->beginScene();
        renderer->clear(rend::CF_Target | rend::CF_Depth, Black, 1.0f, 0);
        rend::setViewMatrix(Mat4::identity());
        rend::setProjectionMatrix(Mat4::identity());
        rend::recording::setCullMode(d3d::CullNone);
        rend::recording::setLightingEnable(false);
        const u32 depth = rend::RenderStateCache::getDepth();
        geometry->render(nullptr, nullptr);
        EXPECT_EQ(rend::RenderStateCache::getDepth(), depth); // the state frame is closed again
        renderer->endScene();
    }

    u32 pixel(u32 x, u32 y) { return screen.pixel(x, y); }

    geomtest::DrawingWindow screen;
    rend::IRenderer* renderer = nullptr;
    RefPtr<IGeometry> geometry;
};

TEST_F(SimpleGeomDrawTest, ThePlaneCoversTheScreenAndItsScaleShrinksIt)
{
    draw(Vec3(1, 1, 1), SimpleGeomPlane);
    auto* g = static_cast<SimpleGeom*>(geometry.get());
    EXPECT_EQ(g->getPlaneVertices().size(), 1600u);
    EXPECT_EQ(pixel(DrawWidth / 2, DrawHeight / 2), White);
    EXPECT_EQ(pixel(4, 4), White);

    draw(Vec3(0.5f, 1, 0.5f), SimpleGeomPlane);
    EXPECT_EQ(pixel(DrawWidth / 2, DrawHeight / 2), White);
    EXPECT_EQ(pixel(4, 4), Black);
    EXPECT_EQ(pixel(DrawWidth - 5, DrawHeight / 2), Black);
}

TEST_F(SimpleGeomDrawTest, ANamedShaderDrawsThePassesOfTheShaderManagersShader)
{
    // A fresh shader manager: no handler knows the name, so its solid-colour shader draws.
    IBase*& slot = rend::shaderManagerSingletonVariable();
    IBase* previous = slot;
    auto* shaders = new rend::ShaderManager;
    slot = static_cast<rend::IShaderManager*>(shaders);
    shaders->setDefaultShaderSolidColor(0.0f, 1.0f, 0.0f);
    draw(Vec3(0.5f, 1, 0.5f), SimpleGeomPlane, "Shaders/none/Ball");
    EXPECT_EQ(pixel(DrawWidth / 2, DrawHeight / 2), 0xFF00FF00u);
    EXPECT_EQ(pixel(4, 4), Black);
    geometry.reset();
    slot = previous;
    shaders->release();
}

TEST_F(SimpleGeomDrawTest, TheSphereAndTheBoxDrawAroundTheCentre)
{
    for (SimpleGeomType type : {SimpleGeomSphere, SimpleGeomBox})
    {
        // Diameter 1 scaled by 1.5 across: three quarters of the screen; thin in depth so
        // that the near and far planes cut nothing.
        draw(Vec3(1.5f, 0.8f, 1.5f), type);
        EXPECT_EQ(pixel(DrawWidth / 2, DrawHeight / 2), White) << type;
        EXPECT_EQ(pixel(4, 4), Black) << type;
    }
}
} // namespace
