// The real input road through the shell: SDL events pushed into a headless window reach the
// input devices and the window's message pump; the start-up's settings scripts load the
// profile's control maps; the connected tick buffer makes 30 Hz ticks on the frame clock;
// the frame loop's input pass hands them to a fake game and menu host, and typed text to the
// main console.
#include "AppTestSupport.h"

#include "KVMainNewRend/AppGraphics.h"
#include "KVMainNewRend/FrameLoop.h"

#include "console/IConsole.h"
#include "input/ControlMapManager.h"
#include "input/InputVocabulary.h"
#include "io/InputDeviceManager.h"
#include "platform/win32/MessagePump.h"
#include "support/LogCapture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>

using namespace kv;
namespace kvio = vesk::tyr3::io;
namespace pw = platform::win32;

namespace
{
const char* const profileMaps[] = {"defaultGameControlMap", "defaultPlayerInputControlMap",
                                   "LandSeaPlayerInputControlMap", "AirPlayerInputControlMap"};

// The frame clock: it moves only when the test moves it.
struct PathClock
{
    static inline double now = 0.0;
    static double read() { return now; }
};

class InputPathTest : public ::testing::Test
{
protected:
    static constexpr u32 PlayerId = 7;
    static constexpr double period = 1.0 / 30.0;

    void SetUp() override
    {
        ASSERT_TRUE(kv::InputSystemSlot::isInstalled()) << "the input library is not connected";
        folder.copyShippedData();
        relativePaths = kvio::mainConsole->getUseRelativePaths();
        kvio::mainConsole->setUseRelativePaths(false);
        static const bool devicesMade = []
        {
            u32 flags = kvio::IDFMouse | kvio::IDFKeyboard;
            return kvio::inputDeviceManager() && kvio::inputDeviceManager()->init(flags);
        }();
        ASSERT_TRUE(devicesMade);
        forgetProfileMaps();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        pw::pump_detail::clearQueue();
        PathClock::now = 100.0;
        setFrameClock(&PathClock::read);
        frameLoopState() = FrameLoopState();
        characterQueue().clear();

        setup = std::make_unique<kv::Setup>();
        setup->lockFps = 0.0f;
        setup->window = new AppWindow;
        ASSERT_TRUE(setup->window->open("input test", 64, 64, false, false));
        setup->window->setMessageHandler(&windowMessageCallback);
        setup->pumpMessages(); // the focus of the new window
        setup->threadedInput = inputSystem().createTickBuffer(tickRate, 1024);
        ASSERT_NE(setup->threadedInput, nullptr);
        // The first sample restarts the schedule at now; nothing before counts.
        setup->threadedInput->pendingTicks();
        setup->threadedInput->flush();

        setup->loadSettingsScripts(); // the profile's control maps
        ASSERT_TRUE(setup->threadedInput->addPlayer("defaultPlayerInputControlMap", PlayerId));
        setup->localPlayers = {PlayerId};
        game = new apptest::FakeGame;
        game->players[PlayerId] = &player;
        kv::setCurrentGame(game);
        setup->menu = &menu;
    }
    void TearDown() override
    {
        for (SDL_Scancode code : std::set<SDL_Scancode>(keysDown))
            key(code, false);
        kv::setCurrentGame(nullptr);
        if (setup)
        {
            setup->menu = nullptr;
            if (setup->window)
            {
                setup->pumpMessages();
                settleDevices();
                setup->window->removeMessageHandler(&windowMessageCallback);
                setup->window->destroy();
            }
            delete setup->threadedInput;
            setup->threadedInput = nullptr;
            setup.reset();
        }
        setFrameClock(nullptr);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        pw::pump_detail::clearQueue();
        characterQueue().clear();
        kvio::mainConsole->handleKey(0x7F);
        kvio::mainConsole->setUseRelativePaths(relativePaths);
        forgetProfileMaps();
    }

    // The devices live for the whole process and keep their last two polls: poll them twice
    // while the window still has the focus, so that a key this test left down and released
    // again reads neither as held nor as just released in a later test.
    static void settleDevices()
    {
        kvio::InputDeviceManager* devices = kvio::inputDeviceManager();
        if (!devices) return;
        devices->acquire(0xFFFFFFFFu);
        devices->update(0.0f);
        devices->update(0.0f);
    }
    static void forgetProfileMaps()
    {
        if (kvio::ControlMapManager* maps = kvio::controlMapManager())
            for (const char* name : profileMaps)
                maps->deleteByName(name);
    }
    u32 windowId() const { return setup->window->platformWindow().getId(); }
    void key(SDL_Scancode code, bool down)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = windowId();
        e.key.keysym.scancode = code;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&e);
        if (down)
            keysDown.insert(code);
        else
            keysDown.erase(code);
    }
    void type(const char* text)
    {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = windowId();
        std::strncpy(e.text.text, text, sizeof(e.text.text) - 1);
        SDL_PushEvent(&e);
    }
    // A frame after `ticks` tick periods (and a little) have passed.
    void frameAfter(int ticks)
    {
        PathClock::now += ticks * period + 1e-6;
        ASSERT_TRUE(setup->runFrame());
    }
    std::string editLine() const
    {
        std::vector<std::string> lines;
        kvio::mainConsole->getDisplayLines(1, lines);
        return lines.empty() ? std::string() : lines.back();
    }

    apptest::ProgramFolder folder;
    kv::InputSystem& connected = kv::inputSystem();
    apptest::SubsystemScope subsystems;
    kv::ScopedSubsystem<kv::InputSystem, kv::NullInputSystem> input{&connected};
    apptest::FakeMenu menu;
    apptest::FakePlayer player;
    apptest::FakeGame* game = nullptr;
    std::unique_ptr<kv::Setup> setup;
    std::set<SDL_Scancode> keysDown;
    bool relativePaths = false;
};

TEST_F(InputPathTest, StartUpLoadsTheProfileControlMaps)
{
    for (const char* name : profileMaps)
        EXPECT_NE(kvio::controlMapManager()->getByName(name), nullptr) << name;
}

TEST_F(InputPathTest, KeyPressesBecomeGameAndPlayerInputAtThirtyTicksASecond)
{
    key(SDL_SCANCODE_W, true);      // infantry throttle
    key(SDL_SCANCODE_ESCAPE, true); // the game's menu key, once per press
    frameAfter(3);
    EXPECT_EQ(setup->pendingTicks, 3);
    EXPECT_EQ(game->lastTicks, 3);
    ASSERT_EQ(game->playerInputs.size(), 3u);
    for (const auto& [id, snapshot] : game->playerInputs)
    {
        EXPECT_EQ(id, PlayerId);
        EXPECT_TRUE(snapshot.isSet(kvio::c_PIThrottle));
        EXPECT_GT(snapshot.values[kvio::c_PIThrottle], 0.0f);
        EXPECT_FALSE(snapshot.isActive(kvio::c_PIFire));
    }
    EXPECT_FLOAT_EQ(game->playerInputs.back().second.values[kvio::c_PIThrottle], 1.0f);
    ASSERT_EQ(menu.guiInputs.size(), 3u);
    EXPECT_TRUE(menu.guiInputs[0].isPressed(kvio::c_GIMenu));
    EXPECT_FALSE(menu.guiInputs[1].isPressed(kvio::c_GIMenu));
    EXPECT_FALSE(menu.guiInputs[2].isPressed(kvio::c_GIMenu));

    // A frame within the same period takes no tick.
    PathClock::now += period / 4;
    ASSERT_TRUE(setup->runFrame());
    EXPECT_EQ(setup->pendingTicks, 0);
    EXPECT_EQ(game->playerInputs.size(), 3u);

    key(SDL_SCANCODE_W, false);
    frameAfter(1);
    ASSERT_EQ(game->playerInputs.size(), 4u);
    EXPECT_LT(game->playerInputs.back().second.values[kvio::c_PIThrottle], 1.0f);
}

TEST_F(InputPathTest, GraveOpensTheConsoleOverAMenuAndTypedTextReachesIt)
{
    menu.menuScreenActive = true;
    // The toggle key types its character too; it must not reach the edit line.
    key(SDL_SCANCODE_GRAVE, true);
    type("`");
    frameAfter(1);
    ASSERT_TRUE(setup->consoleOpen);
    key(SDL_SCANCODE_GRAVE, false);

    type("echo typed");
    frameAfter(1); // the release is seen
    EXPECT_EQ(editLine(), "> echo typed");

    key(SDL_SCANCODE_RETURN, true); // Enter types a carriage return
    key(SDL_SCANCODE_RETURN, false);
    ASSERT_TRUE(setup->runFrame()); // characters need no tick
    EXPECT_EQ(editLine(), "> ");
    std::vector<std::string> lines;
    kvio::mainConsole->getDisplayLines(3, lines);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "Echo: typed");

    key(SDL_SCANCODE_GRAVE, true);
    type("`");
    frameAfter(1);
    EXPECT_FALSE(setup->consoleOpen);
    EXPECT_EQ(editLine(), "> ");
}

TEST_F(InputPathTest, WithoutAMenuScreenTheConsoleStaysShut)
{
    key(SDL_SCANCODE_GRAVE, true);
    type("x");
    frameAfter(1);
    EXPECT_FALSE(setup->consoleOpen);
    u8 c = 0;
    EXPECT_TRUE(characterQueue().pop(c)); // typed text waits for whoever reads it
    EXPECT_EQ(c, 'x');
}

TEST_F(InputPathTest, UnknownPlayerReadsEmptyAndBadBuffersAreRefused)
{
    kvio::PlayerInputSnapshot snapshot;
    snapshot.values[0] = 5.0f;
    snapshot.mappedMask = 1;
    EXPECT_TRUE(setup->threadedInput->readPlayerInput(snapshot, 12345));
    EXPECT_EQ(snapshot.values[0], 0.0f);
    EXPECT_EQ(snapshot.mappedMask, 0u);
    EXPECT_EQ(inputSystem().createTickBuffer(30.0f, 0), nullptr);
    EXPECT_EQ(inputSystem().createTickBuffer(0.0f, 1024), nullptr);
    EXPECT_FALSE(setup->threadedInput->setGameControlMap("noSuchControlMap"));
    testsupport::LogCapture log;
    EXPECT_FALSE(setup->threadedInput->addPlayer("noSuchControlMap", 8));
    EXPECT_TRUE(log.contains("PlayerControlMap dont exist!"));
}
} // namespace
