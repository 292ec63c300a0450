#include "AppTestSupport.h"

#include "KVMainNewRend/AppGraphics.h"
#include "KVMainNewRend/FrameLoop.h"

#include "console/IConsole.h"
#include "platform/win32/MessagePump.h"
#include "platform/win32/WindowMessages.h"

#include <gtest/gtest.h>

using namespace kv;
namespace pw = platform::win32;

namespace
{
// A clock the test moves: every reading advances it by `step` seconds.
struct TestClock
{
    static inline double now = 0.0;
    static inline double step = 0.0;
    static inline int readings = 0;
    static double read()
    {
        ++readings;
        now += step;
        return now;
    }
};

class FrameLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        apptest::prepareProcess();
        pw::pump_detail::clearQueue();
        TestClock::now = 1.0;
        TestClock::step = 0.0;
        TestClock::readings = 0;
        setFrameClock(&TestClock::read);
        frameLoopState() = FrameLoopState();
        characterQueue().clear();
        setup = std::make_unique<kv::Setup>();
        setup->lockFps = 0.0f; // no pacing unless a test asks for it
    }
    void TearDown() override
    {
        setup.reset();
        setFrameClock(nullptr);
        pw::pump_detail::clearQueue();
    }
    apptest::HookScope hooks;
    std::unique_ptr<kv::Setup> setup;
};

TEST_F(FrameLoopTest, PacingSpinsUntilTheMinimumFrameHasPassed)
{
    setup->lockFps = 100.0f;
    frameLoopState().lastFrameStart = 1.0;
    TestClock::now = 1.002; // the previous frame took 2 ms
    TestClock::step = 0.0005;
    ASSERT_TRUE(setup->runFrame());
    EXPECT_GE(frameLoopState().lastFrameStart, 1.010);
    EXPECT_LT(frameLoopState().lastFrameStart, 1.012);
}

TEST_F(FrameLoopTest, FrameTimeIsScaled)
{
    frameLoopState().lastFrameEnd = 1.0;
    TestClock::now = 1.1;
    setup->timeScale = 2.0f;
    ASSERT_TRUE(setup->runFrame());
    EXPECT_NEAR(setup->frameTime, 0.2f, 1e-5f);
    EXPECT_NEAR(frameLoopState().lastFrameEnd, 1.1, 1e-9);
}

TEST_F(FrameLoopTest, QueuedVideoRunsNothingElseAndKeepsTheFloor)
{
    static int renders = 0, inputs = 0;
    renders = inputs = 0;
    appHooks().renderer.hasQueuedVideo = [] { return true; };
    appHooks().renderer.renderFrame = [](kv::Setup&) { return ++renders > 0; };
    appHooks().input.handleInput = [](kv::Setup&) { return ++inputs; };
    frameLoopState().lastVideoFrameEnd = 1.0;
    TestClock::now = 1.001;
    ASSERT_TRUE(setup->runFrame());
    EXPECT_FLOAT_EQ(setup->frameTime, 0.01f);
    EXPECT_EQ(renders, 1);
    EXPECT_EQ(inputs, 0);
}

TEST_F(FrameLoopTest, PausedGameIsUpdatedButItsObjectsAreNot)
{
    static int updates = 0, objectUpdates = 0, lastTicks = -1;
    updates = objectUpdates = 0;
    appHooks().game.exists = [] { return true; };
    appHooks().game.getState = [] { return 4; };
    appHooks().game.isServer = [] { return false; };
    appHooks().game.update = [](i32 ticks, f32)
    {
        ++updates;
        lastTicks = ticks;
    };
    appHooks().game.updateObjects = [](f32) { ++objectUpdates; };
    appHooks().input.handleInput = [](kv::Setup&) { return 2; };
    ASSERT_TRUE(setup->runFrame());
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(lastTicks, 2);
    EXPECT_EQ(objectUpdates, 0);

    // No ticks: only a server is updated.
    appHooks().input.handleInput = [](kv::Setup&) { return 0; };
    ASSERT_TRUE(setup->runFrame());
    EXPECT_EQ(updates, 1);
    appHooks().game.isServer = [] { return true; };
    ASSERT_TRUE(setup->runFrame());
    EXPECT_EQ(updates, 2);
}

TEST_F(FrameLoopTest, OpenConsoleGetsTypedCharactersButNotTheToggleKey)
{
    setup->consoleOpen = true;
    for (u8 c : std::string("echo ok\xA7"))
        windowMessageCallback(pw::WM_CHAR, c, 0);
    ASSERT_TRUE(setup->runFrame());
    std::vector<std::string> lines;
    vesk::tyr3::io::mainConsole->getDisplayLines(2, lines);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("echo ok"), std::string::npos);
    EXPECT_EQ(lines.back().find('\xA7'), std::string::npos);
    vesk::tyr3::io::mainConsole->handleKey(0x7F); // clear the edit line
}

TEST_F(FrameLoopTest, ConsoleQuitEndsTheLoop)
{
    Setup::onConsoleQuit();
    EXPECT_FALSE(setup->runFrame());
}

TEST_F(FrameLoopTest, QuitMessageSuspendsAndEnds)
{
    pw::postQuitMessage(0);
    EXPECT_FALSE(setup->runFrame());
    EXPECT_TRUE(setup->quitRequested);
    EXPECT_TRUE(setup->graphics->isSuspended());
}

TEST_F(FrameLoopTest, DelayedScriptRunsAfterItsFrames)
{
    apptest::ProgramFolder folder;
    folder.write("Tests/Quit.con", "rem ends the run\nquit\n");
    setup->runScriptAfterFrames(3, "Tests/Quit.con");
    // Scripts of the console are relative to the working path.
    vesk::tyr3::io::mainConsole->setUseRelativePaths(false);
    vesk::tyr3::io::mainConsole->setQuitCallback(&Setup::onConsoleQuit);
    EXPECT_TRUE(setup->runFrame());
    EXPECT_TRUE(setup->runFrame());
    EXPECT_FALSE(setup->runFrame());
    EXPECT_EQ(setup->getFrameNumber(), 3u);
}

TEST_F(FrameLoopTest, PauseRequestIsCarriedOutOnce)
{
    static int toggles = 0;
    static bool shown = false;
    toggles = 0;
    appHooks().game.toggleGamePause = [](kv::Setup&, bool showText)
    {
        ++toggles;
        shown = showText;
    };
    setup->pauseToggleRequested = true;
    setup->pauseToggleShowText = false;
    ASSERT_TRUE(setup->runFrame());
    ASSERT_TRUE(setup->runFrame());
    EXPECT_EQ(toggles, 1);
    EXPECT_FALSE(shown);
}

TEST(CharacterRing, WrapsAndStaysReadable)
{
    CharacterQueue queue;
    for (int i = 0; i < 300; ++i)
        queue.push(u8('a' + i % 26));
    // More than 255 unread characters make the count wrap; the positions still differ.
    u8 c = 0;
    int read = 0;
    while (queue.pop(c))
        ++read;
    EXPECT_GT(read, 0);
    EXPECT_FALSE(queue.pop(c));
}

TEST(WindowCallback, MessagesAndResults)
{
    frameLoopState() = FrameLoopState();
    EXPECT_EQ(windowMessageCallback(pw::WM_INPUTLANGCHANGEREQUEST, 0, 0), 1);
    EXPECT_EQ(windowMessageCallback(pw::WM_SIZE, pw::SIZE_MINIMIZED, 0), 0);
    EXPECT_FALSE(frameLoopState().focusRegained);
    windowMessageCallback(pw::WM_SIZE, pw::SIZE_RESTORED, 0);
    EXPECT_TRUE(frameLoopState().focusRegained);
    windowMessageCallback(pw::WM_KEYDOWN, 0x41, 0);
    EXPECT_TRUE(frameLoopState().keyPressed);
}
} // namespace
