// Weather layers drawn headless: snow flakes as squares across the view, rain as thin streaks
// along the fall that fade out near the eye.
#include "EffectsTestSupport.h"
#include "RendererTestSupport.h"

#include "fx/Weather.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/PCDX8Renderer.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "foundation/ClassRegistry.h"

namespace fxscenetest
{
namespace
{
class WeatherOnDevice : public rend::test::RendererStartedTest
{
protected:
    void SetUp() override
    {
        startEffects();
        RendererStartedTest::SetUp();
        ASSERT_NE(renderer, nullptr);
        saved = io::currentConsole;
        io::currentConsole = &console;
        view = RefPtr<rend::IRenderView>(classRegistry().create<rend::IRenderView>(rend::CLSID_RenderView));
        ASSERT_TRUE(view);
        view->setFieldOfView(3.14159265f / 2.0f);
        view->setNearPlane(0.1f);
        view->setFarPlane(1000.0f);
        // Ten units behind the origin, looking along +z.
        view->setCameraMatrix(Mat4(Vec4(1, 0, 0, 0), Vec4(0, 1, 0, 0), Vec4(0, 0, 1, 0), Vec4(0, 0, -10, 1)));
    }
    void TearDown() override
    {
        resetEffects();
        io::currentConsole = saved;
        view.reset();
        if (renderer) renderer->present();
        RendererStartedTest::TearDown();
    }
    // Every particle of the newest layer drawn about the origin.
    void drawLayer()
    {
        renderer->beginScene();
        renderer->clear(rend::CF_Target | rend::CF_Depth, rend::test::Black, 1.0f, 0);
        rend::setViewMatrix(*view->getViewMatrix());
        rend::setProjectionMatrix(*view->getProjectionMatrix());
        drawn = fx::weather()->getNewestLayer()->draw(view.get(), Vec3());
        renderer->endScene();
    }
    u32 at(u32 x, u32 y) { return rend::test::backBufferPixel(renderer->getD3DDevice(), x, y); }

    io::Console console;
    io::IConsole* saved = nullptr;
    RefPtr<rend::IRenderView> view;
    u32 drawn = 0;
};

TEST_F(WeatherOnDevice, SnowFlakesAreSquaresAcrossTheView)
{
    // Radius 0 puts every flake at the centre.
    runConsoleText(console, "Weather.initWeather\nWPart.type 0\nWPart.radius 0\nWPart.partSize 4/4\n"
                            "WPart.color 1/1/1/1\nWPart.numParticles 3\n");
    drawLayer();
    EXPECT_EQ(drawn, 3u);
    EXPECT_EQ(at(320, 240), 0xFFFFFFFFu);
    EXPECT_EQ(at(320 + 40, 240), 0xFFFFFFFFu); // 2 units at 10: at least 48 pixels
    EXPECT_EQ(at(320, 240 - 40), 0xFFFFFFFFu);
    EXPECT_EQ(at(320 + 100, 240), 0xFF000000u);
    EXPECT_EQ(at(320, 240 - 100), 0xFF000000u);

    // A closed layer draws nothing.
    runConsoleLine(console, "WPart.close");
    drawLayer();
    EXPECT_EQ(drawn, 0u);
    EXPECT_EQ(at(320, 240), 0xFF000000u);
}

TEST_F(WeatherOnDevice, RainStreaksLieAlongTheFall)
{
    runConsoleText(console, "Weather.initWeather\nWPart.type 1\nWPart.radius 0\nWPart.partSize 0.5/6\n"
                            "WPart.speed 0/-12/0\nWPart.color 1/1/1/1\nWPart.numParticles 1\n");
    drawLayer();
    EXPECT_EQ(drawn, 1u);
    EXPECT_EQ(at(320, 240), 0xFFFFFFFFu);
    EXPECT_EQ(at(320, 240 - 50), 0xFFFFFFFFu); // 3 units up: at least 72 pixels
    EXPECT_EQ(at(320, 240 + 50), 0xFFFFFFFFu);
    // A line, not a bar of the half unit it was given (12 pixels at 10): 0.004 radians, about
    // a pixel.
    EXPECT_EQ(at(320 + 4, 240), 0xFF000000u);
    EXPECT_EQ(at(320 - 4, 240), 0xFF000000u);
}

// A streak falling near the eye: within a metre it is not drawn; at two metres it is half
// faded and still a line, where its given width would have crossed the view as a bar.
TEST_F(WeatherOnDevice, RainNearTheEyeFadesOutAndStaysAThinLine)
{
    runConsoleText(console, "Weather.initWeather\nWPart.type 1\nWPart.radius 0\nWPart.partSize 0.5/6\n"
                            "WPart.speed 0/-12/0\nWPart.color 1/1/1/1\nWPart.numParticles 1\n");
    const auto eyeAt = [&](float z)
    { view->setCameraMatrix(Mat4(Vec4(1, 0, 0, 0), Vec4(0, 1, 0, 0), Vec4(0, 0, 1, 0), Vec4(0, 0, z, 1))); };
    eyeAt(-0.5f);
    drawLayer();
    EXPECT_EQ(drawn, 0u);
    EXPECT_EQ(at(320, 240), 0xFF000000u);

    eyeAt(-2.0f);
    drawLayer();
    EXPECT_EQ(drawn, 1u);
    const u32 centre = at(320, 240) & 0xFFu;
    EXPECT_GT(centre, 0x50u) << "drawn";
    EXPECT_LT(centre, 0xB0u) << "half faded";
    EXPECT_EQ(at(320 + 4, 240), 0xFF000000u);
    EXPECT_EQ(at(320 - 4, 240), 0xFF000000u);
}

// Snow keeps its flakes' size near the eye: only rain thins and fades.
TEST_F(WeatherOnDevice, SnowFlakesNearTheEyeKeepTheirSize)
{
    runConsoleText(console, "Weather.initWeather\nWPart.type 0\nWPart.radius 0\nWPart.partSize 0.5/0.5\n"
                            "WPart.color 1/1/1/1\nWPart.numParticles 1\n");
    view->setCameraMatrix(Mat4(Vec4(1, 0, 0, 0), Vec4(0, 1, 0, 0), Vec4(0, 0, 1, 0), Vec4(0, 0, -2, 1)));
    drawLayer();
    EXPECT_EQ(drawn, 1u);
    EXPECT_EQ(at(320, 240), 0xFFFFFFFFu);
    EXPECT_EQ(at(320 + 20, 240), 0xFFFFFFFFu); // a quarter unit at 2: 30 pixels
}
} // namespace
} // namespace fxscenetest
