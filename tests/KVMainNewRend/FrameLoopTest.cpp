/*
 * Runs the frame loop one frame at a time through `Setup::runFrame` and checks what each frame
 * did. The fixture swaps in a clock that the tests move by hand and resets the process-wide loop
 * state, message queue and character queue before building a fresh `Setup`. A typical test sets
 * times and switches, installs a fake subsystem for its scope, runs a few frames, then reads the
 * outcome from the fake, from `Setup` or from `frameLoopState()`. A false return from `runFrame`
 * means that the loop has ended. The last two tests do without the fixture and call the character
 * queue and the window callback directly.
 */
#include "AppTestSupport.h"
#include "FakeSubsystems.h"

#include "KVMainNewRend/AppGraphics.h"
#include "KVMainNewRend/FrameLoop.h"
#include "KVMainNewRend/GraphicsSide.h"

#include "console/IConsole.h"
#include "platform/win32/MessagePump.h"
#include "platform/win32/WindowMessages.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace kv;
namespace pw = platform::win32;

namespace
{
// A clock the test moves: every reading advances it by `step` seconds.
struct TestClock
{
    static inline double now = 0.0;
    // At 0 the clock stands still however often it is read, so time moves only when a test or its
    // sleeper assigns `now`.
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
        // Set before `Setup` is built and taken back only after it is destroyed, so the object
        // lives wholly on the test clock.
        setFrameClock(&TestClock::read);
        // This state is global and outlives a test; left alone, the times and flags of one test
        // would leak into the next.
        frameLoopState() = FrameLoopState();
        characterQueue().clear();
        setup = std::make_unique<kv::Setup>();
        setup->lockFps = 0.0f; // no pacing unless a test asks for it
    }
    void TearDown() override
    {
        setup.reset();
        setFrameClock(nullptr);
        frameLoopState() = FrameLoopState();
        pw::pump_detail::clearQueue();
    }
    apptest::SubsystemScope subsystems;
    std::unique_ptr<kv::Setup> setup;
};

TEST_F(FrameLoopTest, PacingSpinsUntilTheMinimumFrameHasPassed)
{
    setup->lockFps = 100.0f;
    frameLoopState().lastFrameStart = 1.0;
    TestClock::now = 1.002; // the previous frame took 2 ms
    // The lock of 100 asks for 10 ms frames, so the next start is due at 1.010. From 1.002 that is
    // about 16 readings of 0.5 ms; with a step of 0 the clock would stay short of it.
    TestClock::step = 0.0005;
    ASSERT_TRUE(setup->runFrame());
    EXPECT_GE(frameLoopState().lastFrameStart, 1.010);
    // The upper bound leaves room for a few extra readings past 1.010, but not for a second wait.
    EXPECT_LT(frameLoopState().lastFrameStart, 1.012);
}

// Stepped, every frame is an input tick on the frame clock, which stands still within the
// frame, and the frames are paced by the frame lock on the clock's source: the game runs at
// lockFps ticks a second, faster or slower than the wall clock.
TEST_F(FrameLoopTest, SteppedFramesAreAnInputTickEachPacedByTheFrameLock)
{
    static int sleeps = 0;
    // Jumps the source clock straight to the deadline, so the waits cost no real time. As `step`
    // is 0 here, this is what moves `TestClock::now` during the frames.
    setFrameSleeper(
        [](double deadline)
        {
            ++sleeps;
            TestClock::now = deadline;
        });
    const double tick = setup->tickLength;
    struct Case
    {
        float lockFps;
        double wall; // what 6 frames take on the wall clock
    };
    // Six frames take 0.2 s, 0.025 s and 0.6 s on the source clock, while the frame clock advances
    // by the same six ticks in every case.
    for (const Case c : {Case{30.0f, 6 / 30.0}, Case{240.0f, 6 / 240.0}, Case{10.0f, 6 / 10.0}})
    {
        SCOPED_TRACE(c.lockFps);
        // Setting a source also ends stepping, so each case starts unstepped and turns it on anew.
        setFrameClock(&TestClock::read);
        setup->lockFps = c.lockFps;
        setSteppedFrames(true);
        ASSERT_TRUE(areFramesStepped());
        const double frameStart = frameClock(), wallStart = TestClock::now;
        EXPECT_EQ(frameClock(), frameStart) << "the clock stands still within a frame";
        sleeps = 0;
        for (int frame = 0; frame < 6; ++frame)
            ASSERT_TRUE(setup->runFrame());
        EXPECT_NEAR(frameClock() - frameStart, 6 * tick, 1e-6) << "a tick a frame";
        EXPECT_NEAR(TestClock::now - wallStart, c.wall, 1e-6);
        EXPECT_NEAR(setup->frameTime, tick, 1e-6);
    }
    setFrameClock(&TestClock::read);
    EXPECT_FALSE(areFramesStepped()) << "a new clock source is not stepped";
    setFrameSleeper(nullptr);
}

// The environment steps a test run's frames; what it cannot take is said.
TEST_F(FrameLoopTest, TheEnvironmentStepsTheFrames)
{
    const char* saved = std::getenv(SteppedFramesVariable);
    // Copied because the `setenv` calls below may invalidate the text `getenv` returned;
    // afterwards `saved` only tells whether the variable existed.
    const std::string kept = saved ? saved : "";
    struct Case
    {
        const char* text;
        bool stepped;
        bool said;
    };
    for (const Case c : {Case{nullptr, false, false}, Case{"1", true, false}, Case{"0", false, false},
                         Case{"yes", false, true}})
    {
        SCOPED_TRACE(c.text ? c.text : "(none)");
        // Drops the stepping left by the case before: without it, "0" would start with the frames
        // still stepped by "1".
        setFrameClock(&TestClock::read);
        if (c.text)
            setenv(SteppedFramesVariable, c.text, 1);
        else
            unsetenv(SteppedFramesVariable);
        testsupport::LogCapture log;
        EXPECT_EQ(takeSteppedFramesFromEnvironment(), c.stepped);
        EXPECT_EQ(areFramesStepped(), c.stepped);
        EXPECT_EQ(log.contains("is neither 0 nor 1"), c.said);
    }
    if (saved)
        setenv(SteppedFramesVariable, kept.c_str(), 1);
    else
        unsetenv(SteppedFramesVariable);
    setFrameClock(&TestClock::read);
}

TEST_F(FrameLoopTest, FrameTimeIsScaledAndRunsTheTreesSwayClock)
{
    apptest::FakeMeshRendering meshes;
    kv::ScopedSubsystem<kv::IMeshRenderingService, kv::NullMeshRenderingService> installed(&meshes);
    // 0.1 s passes from here to 1.1, and the time scale of 2 makes it a frame time of 0.2. The end
    // of the frame is still stored in unscaled clock time, 1.1.
    frameLoopState().lastFrameEnd = 1.0;
    TestClock::now = 1.1;
    setup->timeScale = 2.0f;
    setup->graphicsEnabled = true;
    ASSERT_TRUE(setup->runFrame());
    EXPECT_NEAR(setup->frameTime, 0.2f, 1e-5f);
    EXPECT_NEAR(frameLoopState().lastFrameEnd, 1.1, 1e-9);
    EXPECT_NEAR(meshes.treeTime, 0.2f, 1e-5f);
    // Without graphics nothing is drawn and the trees stand still.
    setup->graphicsEnabled = false;
    // Another 0.2 s passes, so a sway clock that still ran would move past 0.2.
    TestClock::now = 1.3;
    ASSERT_TRUE(setup->runFrame());
    EXPECT_NEAR(meshes.treeTime, 0.2f, 1e-5f);
}

TEST_F(FrameLoopTest, QueuedVideoRunsNothingElseAndKeepsTheFloor)
{
    apptest::FakeTickBuffer input;
    // Ticks are left waiting so that an input pass, if one ran, would show in `input.read`.
    input.pending = 2;
    setup->threadedInput = &input;
    ASSERT_TRUE(setup->graphics->createTextureHandlers()); // the graphics side exists
    kv::graphicsSide()->queueVideo("Movies/Intro.bik");
    frameLoopState().lastVideoFrameEnd = 1.0;
    TestClock::now = 1.001;
    testsupport::LogCapture log;
    ASSERT_TRUE(setup->runFrame());
    // Only 1 ms passed since the last video frame, yet the frame time is raised to 0.01. The frame
    // lock is off in this fixture, so the floor does not come from pacing.
    EXPECT_FLOAT_EQ(setup->frameTime, 0.01f);
    EXPECT_TRUE(log.contains("Movies/Intro.bik")); // the video frame came and dropped the video
    EXPECT_FALSE(setup->graphics->hasQueuedVideo());
    EXPECT_EQ(input.read, 0); // no input pass
    // The buffer is a local of the test while `setup` lives until `TearDown`, so the pointer must
    // go before the buffer does.
    setup->threadedInput = nullptr;
    setup->graphics->stopGraphics();
}

TEST_F(FrameLoopTest, PausedGameIsUpdatedButItsObjectsAreNot)
{
    apptest::FakeWorld world;
    kv::ScopedSubsystem<kv::IWorldSceneService, kv::NullWorldSceneService> installed(&world);
    apptest::FakeTickBuffer input;
    setup->threadedInput = &input;
    auto* game = new apptest::FakeGame;
    game->state = kv::GameStatePaused;
    kv::setCurrentGame(game);
    input.pending = 2;
    ASSERT_TRUE(setup->runFrame());
    EXPECT_EQ(game->updates, 1);
    EXPECT_EQ(game->lastTicks, 2);
    EXPECT_EQ(input.read, 2); // the ticks were taken
    EXPECT_EQ(world.objectUpdates, 0);

    // No ticks: only a server is updated.
    ASSERT_TRUE(setup->runFrame());
    // The first frame took both ticks, and a game that is not a server gets no update without any.
    EXPECT_EQ(game->updates, 1);
    game->server = true;
    ASSERT_TRUE(setup->runFrame());
    EXPECT_EQ(game->updates, 2);
    game->state = 0;
    ASSERT_TRUE(setup->runFrame());
    // Leaving the pause is enough for the objects to step, even though no new ticks arrived.
    EXPECT_EQ(world.objectUpdates, 1);
    setup->threadedInput = nullptr;
}

TEST_F(FrameLoopTest, WithoutAGameTheWorldsObjectsStillStep)
{
    apptest::FakeWorld world;
    kv::ScopedSubsystem<kv::IWorldSceneService, kv::NullWorldSceneService> installed(&world);
    kv::setCurrentGame(nullptr);
    ASSERT_TRUE(setup->runFrame());
    ASSERT_TRUE(setup->runFrame());
    EXPECT_EQ(world.objectUpdates, 2);
}

TEST_F(FrameLoopTest, OpenConsoleGetsTypedCharactersButNotTheToggleKey)
{
    setup->consoleOpen = true;
    // `u8` keeps 0xA7 positive; a signed `char` would be sign-extended into a different message
    // parameter.
    for (u8 c : std::string("echo ok\xA7"))
        windowMessageCallback(pw::WM_CHAR, c, 0);
    ASSERT_TRUE(setup->runFrame());
    std::vector<std::string> lines;
    vesk::tyr3::io::mainConsole->getDisplayLines(2, lines);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("echo ok"), std::string::npos);
    EXPECT_EQ(lines.back().find('\xA7'), std::string::npos);
    // The console is global, so typed text left in it would show up in later tests.
    vesk::tyr3::io::mainConsole->handleKey(0x7F); // clear the edit line
}

TEST_F(FrameLoopTest, TheTerrainEditorGetsOneStepAFrameWithALocalPlayerAndTheConsoleClosed)
{
    apptest::FakeTools tools;
    kv::ScopedSubsystem<kv::IToolService, kv::NullToolService> installed(&tools);
    struct Case
    {
        bool active, localPlayer, consoleOpen;
        int frames;
    };
    // The first case meets all three conditions and gets one step in each of the two frames. The
    // others each break a single condition, which alone must bring the count to 0.
    for (const Case& c : {Case{true, true, false, 2}, Case{false, true, false, 0}, Case{true, false, false, 0},
                          Case{true, true, true, 0}})
    {
        tools.editorFrames = 0;
        tools.editorActive = c.active;
        setup->localPlayers = c.localPlayer ? std::vector<u32>{1} : std::vector<u32>{};
        setup->consoleOpen = c.consoleOpen;
        ASSERT_TRUE(setup->runFrame());
        ASSERT_TRUE(setup->runFrame());
        EXPECT_EQ(tools.editorFrames, c.frames) << c.active << c.localPlayer << c.consoleOpen;
    }
    setup->consoleOpen = false;
    setup->localPlayers.clear();
}

TEST_F(FrameLoopTest, ConsoleQuitEndsTheLoop)
{
    // Called without an object, as the console does through its quit callback; the request takes
    // effect in the next `runFrame`.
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
    // Links the script's `quit` to the loop: the third frame runs the script, the callback asks
    // for the end, and that same frame returns false. It still counts, hence frame number 3.
    vesk::tyr3::io::mainConsole->setQuitCallback(&Setup::onConsoleQuit);
    EXPECT_TRUE(setup->runFrame());
    EXPECT_TRUE(setup->runFrame());
    EXPECT_FALSE(setup->runFrame());
    EXPECT_EQ(setup->getFrameNumber(), 3u);
}

TEST_F(FrameLoopTest, PauseRequestIsCarriedOutOnce)
{
    apptest::FakeMenu menu;
    setup->menu = &menu;
    auto* game = new apptest::FakeGame;
    game->server = true;
    game->state = 1;
    kv::setCurrentGame(game);
    setup->pauseToggleRequested = true;
    setup->pauseToggleShowText = false;
    ASSERT_TRUE(setup->runFrame());
    // The request is a toggle, so one left standing after the first frame would resume the game
    // here.
    ASSERT_TRUE(setup->runFrame());
    EXPECT_EQ(game->state, kv::GameStatePaused); // paused once, not paused and resumed
    EXPECT_TRUE(menu.calls.empty());             // no pause text was asked for
    EXPECT_FALSE(setup->pauseToggleRequested);

    // A request without a game server is dropped too.
    kv::setCurrentGame(nullptr);
    setup->pauseToggleRequested = true;
    ASSERT_TRUE(setup->runFrame());
    EXPECT_FALSE(setup->pauseToggleRequested);
    setup->menu = nullptr;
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
    // How many characters survive the overflow is left open; what matters is that some do and that
    // draining comes to an end.
    EXPECT_GT(read, 0);
    EXPECT_FALSE(queue.pop(c));
}

TEST(WindowCallback, MessagesAndResults)
{
    // There is no fixture here to reset the global state, and a flag left by another test would
    // spoil the check that minimizing does not set `focusRegained`.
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
