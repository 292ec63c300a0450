// System keys while loading, and the application settings behind the console.
#include "GraphicsTestSupport.h"

#include "KVMainNewRend/AppGraphics.h"
#include "KVMainNewRend/AppSettingsConsole.h"
#include "KVMainNewRend/Setup.h"
#include "KVMainNewRend/SystemKeys.h"

#include "console/IConsole.h"
#include "platform/win32/WindowMessages.h"

namespace graphicstest
{
using namespace vesk::tyr3;
namespace pw = platform::win32;

namespace
{

// Works on a bare Setup without a renderer. The system keys switch lives outside the Setup, so it
// is set to true both before and after each test.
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
        // Must come before the Setup is destroyed: turning the keys on again removes a hook that a
        // test left installed, and the Setup holds its handle.
        kv::setSystemKeysEnabled(*setup, true);
        setup.reset();
        kv::systemKeysSwitch() = true;
    }
    std::unique_ptr<kv::Setup> setup;
};

// Builds the event a low-level keyboard hook receives. Alt travels in the flags and not as a key
// code, so Alt+Tab is key 9 with the flag set.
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
    // Puts the switch back on, so the full-screen half starts from the same state as the windowed
    // one.
    kv::setSystemKeysEnabled(*setup, true);

    setup->graphics->setFullscreen(true);
    kv::setSystemKeysEnabled(*setup, false);
    // The handle is kept to show that a second call to turn the keys off leaves the same hook in
    // place. One call to turn them on is then enough to remove it.
    void* first = setup->keyboardHook;
    EXPECT_NE(first, nullptr);
    kv::setSystemKeysEnabled(*setup, false);
    EXPECT_EQ(setup->keyboardHook, first);

    // Alt+Tab and the Windows keys are swallowed while it is installed; other keys pass.
    EXPECT_TRUE(pw::keyboard_detail::runHooks(pw::WM_SYSKEYDOWN, key(9, true)));
    // 27 is Escape, and 91 and 92 are the left and right Windows keys. Tab without Alt has to
    // pass, so the decision rests on the combination and not on the key alone.
    EXPECT_TRUE(pw::keyboard_detail::runHooks(pw::WM_SYSKEYDOWN, key(27, true)));
    EXPECT_TRUE(pw::keyboard_detail::runHooks(pw::WM_KEYDOWN, key(91, false)));
    EXPECT_TRUE(pw::keyboard_detail::runHooks(pw::WM_KEYDOWN, key(92, false)));
    EXPECT_FALSE(pw::keyboard_detail::runHooks(pw::WM_KEYDOWN, key(9, false)));
    EXPECT_FALSE(pw::keyboard_detail::runHooks(pw::WM_KEYDOWN, key('A', false)));
    // The event carries no flag for Ctrl, so the hook looks at the key state, where 17 is Ctrl. It
    // is released again afterwards because that state is not part of the event and would affect
    // later checks.
    pw::keyboard_detail::setKeyDown(17, true);
    EXPECT_TRUE(pw::keyboard_detail::runHooks(pw::WM_KEYDOWN, key(27, false))); // Ctrl+Escape
    pw::keyboard_detail::setKeyDown(17, false);

    kv::setSystemKeysEnabled(*setup, true);
    EXPECT_EQ(setup->keyboardHook, nullptr);
    EXPECT_FALSE(pw::keyboard_detail::runHooks(pw::WM_SYSKEYDOWN, key(9, true)));
}

// A shutdown during a full-screen load (system keys off) gives the keys back.
TEST_F(SystemKeysTest, ShutdownGivesTheSystemKeysBack)
{
    setup->graphics->setFullscreen(true);
    kv::setSystemKeysEnabled(*setup, false);
    // Without a hook in place here, the null check after the shutdown would prove nothing.
    ASSERT_NE(setup->keyboardHook, nullptr);
    EXPECT_TRUE(setup->shutdown(false));
    EXPECT_TRUE(kv::systemKeysSwitch());
    EXPECT_EQ(setup->keyboardHook, nullptr);
    EXPECT_FALSE(pw::keyboard_detail::runHooks(pw::WM_SYSKEYDOWN, key(9, true)))
        << "Alt+Tab reaches the system";
}

namespace
{
// A game server on an AI level, a menu host at 80 % master volume, and fakes of the sound,
// the AI and the world that record what the settings hand them.
class AppSettingsTest : public RendererFixture
{
protected:
    void SetUp() override
    {
        RendererFixture::SetUp();
        // A plain pointer for the tests to change the game's state; the current game slot takes
        // ownership two steps further on.
        game = new apptest::FakeGame;
        game->server = true;
        game->aiLevel = true;
        game->state = 1;
        kv::setCurrentGame(game);
        menu.masterVolume = 80;
        setup->menu = &menu;
        soundSlot = std::make_unique<kv::ScopedSubsystem<kv::ISoundService, kv::NullSoundService>>(&sound);
        aiSlot =
            std::make_unique<kv::ScopedSubsystem<kv::IAISettingsService, kv::NullAISettingsService>>(&ai);
        worldSlot =
            std::make_unique<kv::ScopedSubsystem<kv::IWorldSceneService, kv::NullWorldSceneService>>(&world);
    }
    // The world size is put back first, while the setup and the world slot still exist. Clearing
    // the current game deletes it, so game must not be used after that. The service slots are
    // released last, so the fakes still answer whatever the renderer's teardown calls.
    void TearDown() override
    {
        kv::AppSettingsConsole(*setup).setWorldSize(4096);
        setup->menu = nullptr;
        kv::setCurrentGame(nullptr);
        RendererFixture::TearDown();
        worldSlot.reset();
        aiSlot.reset();
        soundSlot.reset();
    }
    // The console's answer to one line, with the access of a settings script.
    static std::string line(const std::string& text)
    {
        std::string out;
        const auto previous = vesk::tyr3::io::mainConsole->getAccessLevel();
        // Raised only for this one call and restored right after, so the tests do not change the
        // console's access for each other.
        vesk::tyr3::io::mainConsole->setAccessLevel(3);
        vesk::tyr3::io::mainConsole->execute(text + "\n", out, false, false, false, false, false);
        vesk::tyr3::io::mainConsole->setAccessLevel(previous);
        // Strips the line ends from the answer, so a test can compare it with a bare value such as
        // 400.
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        return out;
    }
    // The last gain given to the "Default" volume group (-1 when none was).
    float defaultVolume() const
    {
        float v = -1.0f;
        // The fake records every call in order, so the last match wins. -1 is no possible gain and
        // therefore marks a group that was never set.
        for (const auto& [group, gain] : sound.volumes)
            if (group == "Default") v = gain;
        return v;
    }
    apptest::FakeGame* game = nullptr;
    // The fakes are declared before the slots that point at them. Members are destroyed in reverse
    // order, so the slots would go first even without TearDown.
    apptest::FakeMenu menu;
    apptest::FakeSound sound;
    apptest::FakeAI ai;
    apptest::FakeWorld world;
    std::unique_ptr<kv::ScopedSubsystem<kv::ISoundService, kv::NullSoundService>> soundSlot;
    std::unique_ptr<kv::ScopedSubsystem<kv::IAISettingsService, kv::NullAISettingsService>> aiSlot;
    std::unique_ptr<kv::ScopedSubsystem<kv::IWorldSceneService, kv::NullWorldSceneService>> worldSlot;
};
} // namespace

TEST_F(AppSettingsTest, PauseTakesTwoCallsAndResumeRestoresTheState)
{
    kv::AppSettingsConsole app(*setup);
    // The first call only records the request; the state changes on a later call, once the state
    // allows it.
    app.toggleGamePause(false);
    EXPECT_TRUE(setup->pauseToggleRequested);
    EXPECT_EQ(game->state, 1);
    game->state = 3;
    app.toggleGamePause(true); // state 3: the request waits
    EXPECT_TRUE(setup->pauseToggleRequested);
    // Pausing from 5 leads to 4, and the resume below has to return to 5 and not to the initial 1,
    // so the state is remembered at the moment of the pause.
    game->state = 5;
    app.toggleGamePause(true);
    EXPECT_EQ(game->state, 4);
    EXPECT_TRUE(menu.calls.empty()); // the first call asked for no pause text
    EXPECT_FLOAT_EQ(defaultVolume(), 0.0f);

    // Resuming takes the same two calls. The volume returns to the menu's master volume, 80 / 100
    // = 0.8.
    app.toggleGamePause(true);
    app.toggleGamePause(true);
    EXPECT_EQ(game->state, 5);
    EXPECT_EQ(menu.calls, std::vector<std::string>{"no pause text"});
    EXPECT_FLOAT_EQ(defaultVolume(), 0.8f);

    // With the text asked for, it shows while paused.
    app.toggleGamePause(true);
    // This call carries the pause out and passes false, yet the text appears: the argument of the
    // requesting call decides.
    app.toggleGamePause(false);
    EXPECT_EQ(game->state, 4);
    EXPECT_EQ(menu.calls.back(), "pause text");
    app.toggleGamePause(true);
    app.toggleGamePause(true);

    game->state = 2; // nothing happens in state 2
    app.toggleGamePause(true);
    // In state 2 the request is not even recorded, unlike state 3, where it waits.
    EXPECT_FALSE(setup->pauseToggleRequested);
}

TEST_F(AppSettingsTest, ViewDistanceFogAndTheAi)
{
    kv::AppSettingsConsole app(*setup);
    app.setViewDistance(400);
    EXPECT_FLOAT_EQ(app.getViewDistance(), 400);
    // Fog 50 .. 350 after the view distance: 400 - 0.33 x (400 - 50) = 284.5.
    EXPECT_NEAR(ai.viewDistance, 284.5f, 1e-3f);
    EXPECT_FLOAT_EQ(menu.rememberedViewDistance, 400.0f);

    app.setWorldBorderFog(true);
    EXPECT_TRUE(app.getWorldBorderFog());
    // A deliberately wrong fog end. Switching the border fog off has to work out 350 again from
    // the view distance instead of keeping the 100.
    side->settings.setFogEnd(100);
    app.setWorldBorderFog(false); // normal fog again
    EXPECT_FLOAT_EQ(side->settings.getFogEnd(), 350);
}

// The game console's names of the same settings.
TEST_F(AppSettingsTest, TheGameConsoleReachesPauseViewDistanceBorderFogHostRequestAndSpeech)
{
    line("game.viewDistance 400");
    // The name without an argument reads the setting back.
    EXPECT_EQ(line("game.viewDistance"), "400");
    EXPECT_NEAR(ai.viewDistance, 284.5f, 1e-3f) << "an AI level's bots see as far";

    line("game.worldBorderFog 1");
    EXPECT_EQ(line("game.worldBorderFog"), "1");
    EXPECT_TRUE(side->settings.cameraCheck);
    line("game.worldBorderFog 0");
    EXPECT_FALSE(side->settings.cameraCheck);

    EXPECT_FALSE(setup->hostServer);
    line("game.hostServer 1");
    EXPECT_TRUE(setup->hostServer);
    line("game.hostServer 0");
    EXPECT_FALSE(setup->hostServer);

    // The console asks for the pause with its text; the frame loop's call carries it out.
    line("game.toggleGamePause");
    EXPECT_TRUE(setup->pauseToggleRequested);
    EXPECT_EQ(game->state, 1);
    // Stands in for the frame loop: it passes on the text choice that the console command stored
    // with the request.
    kv::AppSettingsConsole(*setup).toggleGamePause(setup->pauseToggleShowText);
    EXPECT_EQ(game->state, 4);
    EXPECT_EQ(menu.calls.back(), "pause text");
    line("game.toggleGamePause");
    kv::AppSettingsConsole(*setup).toggleGamePause(setup->pauseToggleShowText);
    EXPECT_EQ(game->state, 1);

    // The directory name ends up as the sound system's Language variable.
    line("game.addLanguageRunTimeDirectory German");
    EXPECT_EQ(sound.variables["Language"], "German");
}

TEST_F(AppSettingsTest, WorldSizeCamerasAndFullScreen)
{
    kv::AppSettingsConsole app(*setup);
    app.setWorldSize(2048);
    EXPECT_EQ(app.getWorldSize(), 2048);
    EXPECT_FLOAT_EQ(world.gridSize, 2048.0f);

    // Written at index 2 and read back at index 5, while indices 0 and 1 return the same object:
    // the position does not depend on the index.
    app.setBeforeSpawnCameraPosition(2, Vec3(1, 2, 3));
    EXPECT_EQ(&app.getBeforeSpawnCameraPosition(0), &app.getBeforeSpawnCameraPosition(1));
    EXPECT_EQ(app.getBeforeSpawnCameraPosition(5), Vec3(1, 2, 3));

    app.setFullScreen(true);
    EXPECT_TRUE(app.getFullScreen());
    app.setFullScreen(false);
    EXPECT_FALSE(app.getFullScreen());

    // Starting from 1 lets the check tell a written value from an untouched one.
    kv::u32 values[5] = {1, 1, 1, 1, 1};
    app.getProcessMemoryInfo(values[0], values[1], values[2], values[3], values[4]);
    EXPECT_GT(values[0], 1u); // kilobytes resident
}
} // namespace graphicstest
