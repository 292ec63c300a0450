// System keys while loading, and the application settings behind the console.
#include "GraphicsTestSupport.h"

#include "KVMainNewRend/AppGraphics.h"
#include "KVMainNewRend/AppSettingsConsole.h"
#include "KVMainNewRend/Setup.h"
#include "KVMainNewRend/SystemKeys.h"

#include "platform/win32/WindowMessages.h"

namespace graphicstest
{
using namespace vesk::tyr3;
namespace pw = platform::win32;

namespace
{
int state = 1;
int pauseTextShown = -1;
float volume = -1.0f;
float aiDistance = -1.0f;
float gridSize = 0.0f;

class SystemKeysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        apptest::prepareProcess();
        setup = std::make_unique<kv::Setup>();
        kv::systemKeysSwitch() = true;
    }
    void TearDown() override
    {
        kv::setSystemKeysEnabled(*setup, true);
        setup.reset();
        kv::systemKeysSwitch() = true;
    }
    std::unique_ptr<kv::Setup> setup;
};

pw::LowLevelKeyEvent key(std::uint32_t vk, bool alt)
{
    pw::LowLevelKeyEvent e;
    e.vkCode = vk;
    e.flags = alt ? pw::LLKHF_ALTDOWN : 0;
    return e;
}
} // namespace

TEST_F(SystemKeysTest, HookOnlyInFullScreenAndOnlyOnce)
{
    setup->graphics->setFullscreen(false);
    kv::setSystemKeysEnabled(*setup, false);
    EXPECT_EQ(setup->keyboardHook, nullptr); // a window: remembered only
    EXPECT_FALSE(kv::systemKeysSwitch());
    kv::setSystemKeysEnabled(*setup, true);

    setup->graphics->setFullscreen(true);
    kv::setSystemKeysEnabled(*setup, false);
    void* first = setup->keyboardHook;
    EXPECT_NE(first, nullptr);
    kv::setSystemKeysEnabled(*setup, false);
    EXPECT_EQ(setup->keyboardHook, first);

    // Alt+Tab and the Windows keys are swallowed while it is installed; other keys pass.
    EXPECT_TRUE(pw::keyboard_detail::runHooks(pw::WM_SYSKEYDOWN, key(9, true)));
    EXPECT_TRUE(pw::keyboard_detail::runHooks(pw::WM_SYSKEYDOWN, key(27, true)));
    EXPECT_TRUE(pw::keyboard_detail::runHooks(pw::WM_KEYDOWN, key(91, false)));
    EXPECT_TRUE(pw::keyboard_detail::runHooks(pw::WM_KEYDOWN, key(92, false)));
    EXPECT_FALSE(pw::keyboard_detail::runHooks(pw::WM_KEYDOWN, key(9, false)));
    EXPECT_FALSE(pw::keyboard_detail::runHooks(pw::WM_KEYDOWN, key('A', false)));
    pw::keyboard_detail::setKeyDown(17, true);
    EXPECT_TRUE(pw::keyboard_detail::runHooks(pw::WM_KEYDOWN, key(27, false))); // Ctrl+Escape
    pw::keyboard_detail::setKeyDown(17, false);

    kv::setSystemKeysEnabled(*setup, true);
    EXPECT_EQ(setup->keyboardHook, nullptr);
    EXPECT_FALSE(pw::keyboard_detail::runHooks(pw::WM_SYSKEYDOWN, key(9, true)));
}

namespace
{
class AppSettingsTest : public RendererFixture
{
protected:
    void SetUp() override
    {
        RendererFixture::SetUp();
        state = 1;
        pauseTextShown = -1;
        volume = aiDistance = -1.0f;
        kv::appSettingsServices() = kv::AppSettingsServices();
        kv::AppSettingsServices& s = kv::appSettingsServices();
        s.gameIsServer = [] { return true; };
        s.setGameState = [](kv::i32 v) { state = v; };
        s.showPauseText = [](bool show) { pauseTextShown = show ? 1 : 0; };
        s.setVolumeGroup = [](const std::string& group, float v)
        {
            if (group == "Default") volume = v;
        };
        s.masterVolumePercent = [] { return 80.0f; };
        s.initObjectGrid = [](float size) { gridSize = size; };
        kv::graphicsServices().gameState = [] { return kv::i32(state); };
        kv::graphicsServices().gameExists = [] { return true; };
        kv::graphicsServices().isAiLevel = [] { return true; };
        kv::graphicsServices().setAiViewDistance = [](float d) { aiDistance = d; };
    }
    void TearDown() override
    {
        kv::appSettingsServices() = kv::AppSettingsServices();
        kv::AppSettingsConsole(*setup).setWorldSize(4096);
        RendererFixture::TearDown();
    }
};
} // namespace

TEST_F(AppSettingsTest, PauseTakesTwoCallsAndResumeRestoresTheState)
{
    kv::AppSettingsConsole app(*setup);
    app.toggleGamePause(false);
    EXPECT_TRUE(setup->pauseToggleRequested);
    EXPECT_EQ(state, 1);
    state = 3;
    app.toggleGamePause(true); // state 3: the request waits
    EXPECT_TRUE(setup->pauseToggleRequested);
    state = 5;
    app.toggleGamePause(true);
    EXPECT_EQ(state, 4);
    EXPECT_EQ(pauseTextShown, 0); // the show-text request of the first call
    EXPECT_FLOAT_EQ(volume, 0.0f);

    app.toggleGamePause(true);
    app.toggleGamePause(true);
    EXPECT_EQ(state, 5);
    EXPECT_EQ(pauseTextShown, 0);
    EXPECT_FLOAT_EQ(volume, 0.8f);

    state = 2; // nothing happens in state 2
    app.toggleGamePause(true);
    EXPECT_FALSE(setup->pauseToggleRequested);
}

TEST_F(AppSettingsTest, ViewDistanceFogAndTheAi)
{
    kv::AppSettingsConsole app(*setup);
    app.setViewDistance(400);
    EXPECT_FLOAT_EQ(app.getViewDistance(), 400);
    // Fog 50 .. 350 after the view distance: 400 - 0.33 x (400 - 50) = 284.5.
    EXPECT_NEAR(aiDistance, 284.5f, 1e-3f);

    app.setWorldBorderFog(true);
    EXPECT_TRUE(app.getWorldBorderFog());
    side->settings.setFogEnd(100);
    app.setWorldBorderFog(false); // normal fog again
    EXPECT_FLOAT_EQ(side->settings.getFogEnd(), 350);
}

TEST_F(AppSettingsTest, WorldSizeCamerasAndFullScreen)
{
    kv::AppSettingsConsole app(*setup);
    app.setWorldSize(2048);
    EXPECT_EQ(app.getWorldSize(), 2048);
    EXPECT_FLOAT_EQ(gridSize, 2048.0f);

    app.setBeforeSpawnCameraPosition(2, Vec3(1, 2, 3));
    EXPECT_EQ(&app.getBeforeSpawnCameraPosition(0), &app.getBeforeSpawnCameraPosition(1));
    EXPECT_EQ(app.getBeforeSpawnCameraPosition(5), Vec3(1, 2, 3));

    app.setFullScreen(true);
    EXPECT_TRUE(app.getFullScreen());
    app.setFullScreen(false);
    EXPECT_FALSE(app.getFullScreen());

    kv::u32 values[5] = {1, 1, 1, 1, 1};
    app.getProcessMemoryInfo(values[0], values[1], values[2], values[3], values[4]);
    EXPECT_GT(values[0], 1u); // kilobytes resident
}
} // namespace graphicstest
