// The real input road through the shell: SDL events pushed into a headless window reach the
// input devices and the window's message pump; the start-up's settings scripts load the
// profile's control maps; the connected tick buffer makes 30 Hz ticks on the frame clock;
// the frame loop's input pass hands them to a fake game and menu host, and typed text to the
// main console.
#include "AppTestSupport.h"
#include "InjectedInput.h"

#include "KVMainNewRend/FrameLoop.h"

#include "console/IConsole.h"
#include "input/ControlMapManager.h"
#include "input/InputVocabulary.h"
#include "platform/dinput/InjectedInput.h"
#include "support/LogCapture.h"

#include <SDL.h>
#include <gtest/gtest.h>

using namespace kv;
namespace kvio = vesk::tyr3::io;

namespace
{
class InputPathTest : public ::testing::Test
{
protected:
    static constexpr u32 PlayerId = 7;
    static constexpr double period = apptest::InjectedInput::period;

    void SetUp() override
    {
        ASSERT_TRUE(kv::InputSystemSlot::isInstalled()) << "the input library is not connected";
        folder.copyShippedData();
        setup = std::make_unique<kv::Setup>();
        ASSERT_TRUE(input.open(*setup));
        ASSERT_TRUE(setup->threadedInput->addPlayer("defaultPlayerInputControlMap", PlayerId));
        setup->localPlayers = {PlayerId};
        game = new apptest::FakeGame;
        game->players[PlayerId] = &player;
        kv::setCurrentGame(game);
        setup->menu = &menu;
    }
    void TearDown() override
    {
        kv::setCurrentGame(nullptr);
        if (setup) setup->menu = nullptr;
        input.close();
        setup.reset();
    }

    void key(SDL_Scancode code, bool down) { input.key(code, down); }
    void type(const char* text) { input.type(text); }
    void frameAfter(int ticks) { ASSERT_TRUE(input.frameAfter(ticks)); }
    static std::string editLine() { return apptest::InjectedInput::editLine(); }

    apptest::ProgramFolder folder;
    kv::IInputService& connected = kv::inputSystem();
    apptest::SubsystemScope subsystems;
    kv::ScopedSubsystem<kv::IInputService, kv::NullInputService> inputSlot{&connected};
    apptest::FakeMenu menu;
    apptest::FakePlayer player;
    apptest::FakeGame* game = nullptr;
    std::unique_ptr<kv::Setup> setup;
    apptest::InjectedInput input;
};

TEST_F(InputPathTest, StartUpLoadsTheProfileControlMaps)
{
    for (const char* name : apptest::InjectedInput::profileMaps)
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
    apptest::InjectedInput::advance(period / 4);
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

// The end-to-end runs' injected keys type as a keyboard does: one character a press of a
// printable key, none for a key that types nothing.
TEST_F(InputPathTest, AnInjectedPrintableKeyTypesItsCharacter)
{
    characterQueue().clear();
    // A quoted console word's blanks come as '_'.
    for (const char* name : {"X", "Left Shift", "Left_Shift"})
    {
        ASSERT_TRUE(platform::dinput::injectKey(name, true)) << name;
        frameAfter(1);
        ASSERT_TRUE(platform::dinput::injectKey(name, false)) << name;
        frameAfter(1);
    }
    u8 c = 0;
    ASSERT_TRUE(characterQueue().pop(c));
    EXPECT_EQ(c, 'x');
    EXPECT_FALSE(characterQueue().pop(c)) << "one character a press; Shift types none";
    EXPECT_FALSE(platform::dinput::injectKey("No_Such_Key", true));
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

TEST_F(InputPathTest, EnterClosesTheBriefing)
{
    menu.briefingShown = true;
    frameAfter(1);
    EXPECT_EQ(menu.count("close briefing"), 0);
    key(SDL_SCANCODE_RETURN, true);
    frameAfter(1);
    EXPECT_EQ(menu.count("close briefing"), 1);
}

// The loading page was left with a click: while the button stays down the player's fire
// is held back, and the guard runs down once it is released.
TEST_F(InputPathTest, HeldLeftButtonAfterTheLoadingPageKeepsFireFromTheGame)
{
    setup->afterMenuGuardTicks = 5;
    input.leftButton(true);
    frameAfter(10);
    EXPECT_TRUE(game->playerInputs.empty());
    EXPECT_EQ(setup->afterMenuGuardTicks, 5);

    input.leftButton(false);
    frameAfter(4);
    EXPECT_TRUE(game->playerInputs.empty());
    EXPECT_EQ(setup->afterMenuGuardTicks, 1);
    frameAfter(1);
    ASSERT_EQ(game->playerInputs.size(), 1u);
    EXPECT_FALSE(game->playerInputs[0].second.isActive(kvio::c_PIFire));
    EXPECT_EQ(setup->afterMenuGuardTicks, 0);

    // Without the guard the button fires.
    input.leftButton(true);
    frameAfter(1);
    ASSERT_EQ(game->playerInputs.size(), 2u);
    EXPECT_TRUE(game->playerInputs[1].second.isActive(kvio::c_PIFire));
}
} // namespace
