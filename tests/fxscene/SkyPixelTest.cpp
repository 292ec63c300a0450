// The sky drawn headless: a sky script puts a blue sky box and a cloud layer with a
// striped, partly transparent texture above the camera; the frame shows the stripes over
// the sky, and after the clouds' scroll time they have moved by one stripe.
#include "EffectsTestSupport.h"
#include "RendererTestSupport.h"

#include "fx/Sky.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/PCDX8Renderer.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/TextureFormats.h"
#include "ENGINE/RendPCDX8/TextureInterfaces.h"
#include "foundation/ClassRegistry.h"

#include <cmath>
#include <cstring>

namespace fxscenetest
{
namespace
{
using namespace vesk::tyr3::rend;

class SkyOnDevice : public rend::test::RendererStartedTest
{
protected:
    void SetUp() override
    {
        startEffects();
        RendererStartedTest::SetUp();
        ASSERT_NE(renderer, nullptr);
        saved = io::currentConsole;
        io::currentConsole = &console;
        view = RefPtr<IRenderView>(classRegistry().create<IRenderView>(CLSID_RenderView));
        ASSERT_TRUE(view);
        view->setFieldOfView(3.14159265f / 2.0f);
        view->setAspect(0.75f);
        view->setNearPlane(0.1f);
        view->setFarPlane(1000.0f);
        // Looking straight up: side +x, up -z, forward +y.
        view->setCameraMatrix(Mat4(Vec4(1, 0, 0, 0), Vec4(0, 0, -1, 0), Vec4(0, 1, 0, 0), Vec4(0, 0, 0, 1)));
    }
    void TearDown() override
    {
        resetEffects();
        io::currentConsole = saved;
        view.reset();
        if (renderer) renderer->present();
        RendererStartedTest::TearDown();
    }

    // Texels of one row, as 0xAARRGGBB.
    ITexture* rowTexture(const std::vector<u32>& texels)
    {
        ITexture* texture = renderer->createTexture(u32(texels.size()), 1, 1, TF_ARGB_8888, 0, "", nullptr);
        auto* plane = static_cast<ITexture2D*>(texture ? texture->queryInterface(IID_ITexture2D) : nullptr);
        LockInfo info;
        if (!plane || !plane->lock(nullptr, TF_ARGB_8888, 0, &info, 0))
        {
            ADD_FAILURE() << "no texture";
            return texture;
        }
        std::memcpy(info.bits, texels.data(), texels.size() * 4);
        plane->unlock(0);
        return texture;
    }

    void drawFrame()
    {
        renderer->beginScene();
        renderer->clear(CF_Target | CF_Depth, rend::test::Black, 1.0f, 0);
        setViewMatrix(*view->getViewMatrix());
        fx::sky()->draw(view.get());
        renderer->endScene();
    }

    u32 at(u32 x, u32 y) { return rend::test::backBufferPixel(renderer->getD3DDevice(), x, y); }
    static int red(u32 c) { return int((c >> 16) & 0xFF); }
    static int blue(u32 c) { return int(c & 0xFF); }

    io::Console console;
    io::IConsole* saved = nullptr;
    RefPtr<IRenderView> view;
};

TEST_F(SkyOnDevice, TheSkyScriptDrawsTheSkyBoxAndMovingClouds)
{
    // Four stripes across the texture: clear, white, clear, white.
    RefPtr<ITexture> stripes(rowTexture({0x00000000u, 0xFFFFFFFFu, 0x00000000u, 0xFFFFFFFFu}));
    ASSERT_TRUE(stripes);
    addSkyTemplate("SkyBox", TestSkyGeometry::Box, 0xFF0000FFu);
    addSkyTemplate("Cloud", TestSkyGeometry::Plane, 0xFFFFFFFFu, stripes.get());
    runConsoleText(console,
                   "Sky.initSky\nSky.addCloud\nCloud.setSpeed 0.25 0\nSky.changeOfsCloudHeight 10\n");

    drawFrame();
    // The plane spans 40 units 10 above the eye: the left half of the screen sees the
    // second stripe (white), the right half the third (clear, so the blue sky box).
    const u32 left = at(160, 240), right = at(480, 240);
    EXPECT_GT(red(left), 150) << std::hex << left;
    EXPECT_LT(red(right), 60) << std::hex << right;
    EXPECT_GT(blue(right), 200) << std::hex << right;

    // One second at a quarter of the texture per second: every stripe moves one place.
    fx::sky()->update(1.0f);
    drawFrame();
    const u32 movedLeft = at(160, 240), movedRight = at(480, 240);
    EXPECT_LT(red(movedLeft), 60) << std::hex << movedLeft;
    EXPECT_GT(blue(movedLeft), 200) << std::hex << movedLeft;
    EXPECT_GT(red(movedRight), 150) << std::hex << movedRight;
}

TEST_F(SkyOnDevice, WithoutTheCloudTemplateOnlyTheSkyBoxShows)
{
    addSkyTemplate("SkyBox", TestSkyGeometry::Box, 0xFF00FF00u);
    runConsoleText(console, "Sky.initSky\nSky.addCloud\n");
    drawFrame();
    for (u32 x : {20u, 320u, 620u})
        EXPECT_EQ(at(x, 240), 0xFF00FF00u) << x;
}
} // namespace
} // namespace fxscenetest
