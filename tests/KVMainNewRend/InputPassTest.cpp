// The per-frame input pass over fakes: a tick buffer whose ticks the test writes, a menu
// host, a game and the tools, each recording what the pass asks of it.
#include "AppTestSupport.h"

#include "KVMainNewRend/FrameLoop.h"

#include "console/IConsole.h"
#include "input/InputVocabulary.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kv;
namespace kvio = vesk::tyr3::io;

namespace
{
// Every game input mapped, the given ones pressed.
kvio::GameInputSnapshot gameKeys(const std::vector<u32>& pressed = {})
{
    kvio::GameInputSnapshot s;
    // One bit for each input: a Count of 3 would give 8 - 1 = 7, bits 0 to 2. The shift is made in
    // u64 because an int would overflow from bit 31 on; it holds as long as Count stays below 64.
    s.mappedMask = (u64(1) << kvio::GameInputSnapshot::Count) - 1;
    for (u32 id : pressed)
        s.values[id] = 1.0f;
    return s;
}

// Every player input mapped, the given ones pressed.
kvio::PlayerInputSnapshot playerKeys(const std::vector<u32>& pressed = {})
{
    kvio::PlayerInputSnapshot s;
    // Being mapped and being pressed are separate things: an idle tick from here has its whole
    // mask set, which lets a test tell it from the empty snapshot (mask 0) that a player gets
    // while a tool holds the input.
    s.mappedMask = (u64(1) << kvio::PlayerInputSnapshot::Count) - 1;
    for (u32 id : pressed)
        s.values[id] = 1.0f;
    return s;
}

// Wires one Setup to fakes that live in the fixture. A test queues ticks, calls handleInput() once
// for each frame and then reads what the fakes recorded. The records are not cleared between
// passes, so counts in a test with several passes add up.
class InputPassTest : public ::testing::Test
{
protected:
    static constexpr u32 PlayerId = 7;

    void SetUp() override
    {
        apptest::prepareProcess();
        // The character ring belongs to the process, not to the Setup, so characters pushed by an
        // earlier test would otherwise be popped in this one.
        characterQueue().clear();
        setup = std::make_unique<kv::Setup>();
        // The setup gets plain pointers to members of the fixture here and for the menu. TearDown
        // has to take both back before the setup is destroyed.
        setup->threadedInput = &input;
        setup->menu = &menu;
        setup->localPlayers = {PlayerId};
        // Made with new because setCurrentGame() takes the game over; the member pointer only
        // observes it. The game in turn points at the fixture's player, which outlives it.
        game = new apptest::FakeGame;
        game->players[PlayerId] = &player;
        game->localPlayer = &player;
        kv::setCurrentGame(game);
    }
    void TearDown() override
    {
        // Ends the game first, while the setup, the menu and the player are still there. From here
        // on the `game` pointer must not be used.
        kv::setCurrentGame(nullptr);
        // The tick buffer and the menu are members of the fixture and not on the heap, so the
        // setup must no longer hold them when it is reset below.
        setup->threadedInput = nullptr;
        setup->menu = nullptr;
        setup.reset();
        characterQueue().clear();
        vesk::tyr3::io::mainConsole->handleKey(0x7F);
    }

    // Queues ticks: each game tick with the player tick at the same position (or empty).
    void queueTicks(std::vector<kvio::GameInputSnapshot> gameTicks,
                    std::vector<kvio::PlayerInputSnapshot> playerTicks = {}, u32 id = PlayerId)
    {
        // The game ticks are one common list, while player ticks are kept for each player id. The
        // position in the lists is what ties them together.
        input.gameTicks.insert(input.gameTicks.end(), gameTicks.begin(), gameTicks.end());
        auto& ticks = input.playerTicks[id];
        // Brings this player's list to the number of ticks already pending, so that the first new
        // player tick meets the first new game tick. With 2 ticks pending and an empty list, two
        // idle ticks are put in front. This must come before pending is raised below, or the
        // padding would also cover the new ticks.
        ticks.resize(std::size_t(input.pending), playerKeys());
        ticks.insert(ticks.end(), playerTicks.begin(), playerTicks.end());
        // The game ticks alone set how many ticks there are. A test that gives fewer player ticks
        // leaves the rest of the player's list short, and a second player's ticks must not be
        // counted again.
        input.pending += i32(gameTicks.size());
    }
    // The inputs the game received from the pass, for one player.
    std::vector<kvio::PlayerInputSnapshot> gameGot(u32 id = PlayerId) const
    {
        // Picks one player's snapshots out of the common record and keeps their order, so index n
        // is the n-th tick that reached that player, counted over all passes of the test.
        std::vector<kvio::PlayerInputSnapshot> got;
        for (const auto& [who, snapshot] : game->playerInputs)
            if (who == id) got.push_back(snapshot);
        return got;
    }

    // Declared first and so destroyed last: the subsystems installed for the test outlast the
    // fakes and the setup below.
    apptest::SubsystemScope subsystems;
    apptest::FakeTickBuffer input;
    apptest::FakeMenu menu;
    apptest::FakePlayer player;
    // Not owned here. A test that ends the game itself must also clear or replace this pointer, as
    // the free camera test does.
    apptest::FakeGame* game = nullptr;
    std::unique_ptr<kv::Setup> setup;
};

// The count starts at 4, a value no tick buffer gave, so reading 0 afterwards shows that the pass
// wrote the count itself and did not just leave it alone.
TEST_F(InputPassTest, NoPendingTicksReadsNothing)
{
    setup->pendingTicks = 4;
    EXPECT_TRUE(setup->handleInput());
    EXPECT_EQ(setup->pendingTicks, 0);
    EXPECT_TRUE(menu.guiInputs.empty());
    EXPECT_TRUE(game->playerInputs.empty());
}

// Three ticks with a different key in each, so a lost, doubled or swapped tick shows in the index
// checks. The menu key of the middle tick does not cost the player any input here: gameRunning is
// not set, unlike in the escape tests.
TEST_F(InputPassTest, EveryTickReachesTheMenusAndTheGameAndIsConsumed)
{
    queueTicks({gameKeys(), gameKeys({kvio::c_GIMenu}), gameKeys()},
               {playerKeys({kvio::c_PIFire}), playerKeys(), playerKeys({kvio::c_PIReload})});
    EXPECT_TRUE(setup->handleInput());
    EXPECT_EQ(setup->pendingTicks, 3);
    EXPECT_EQ(input.read, 3);
    ASSERT_EQ(menu.guiInputs.size(), 3u);
    EXPECT_TRUE(menu.guiInputs[1].isPressed(kvio::c_GIMenu));
    const auto got = gameGot();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_TRUE(got[0].isActive(kvio::c_PIFire));
    EXPECT_TRUE(got[2].isActive(kvio::c_PIReload));
    // The clock starts at zero and gains one tick length for each tick handled, whatever keys the
    // tick holds.
    EXPECT_NEAR(setup->inputClock, 3.0 * setup->tickLength, 1e-9);
}

// At the start no key has been pressed: the clock's first value is no stored press.
TEST_F(InputPassTest, FirstTicksAreNeitherGuardedNorTakenForAHeldPick)
{
    // The radio menu has to be open for the radio key to reach the menu host. The keys come on the
    // second tick, when the clock is still close to its first value, which is where a false match
    // with a stored time would show.
    menu.radioMenu = true;
    queueTicks({gameKeys(), gameKeys()}, {playerKeys(), playerKeys({kvio::c_PIFire, kvio::c_PIRadio1})});
    setup->handleInput();
    const auto got = gameGot();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(got[1].isActive(kvio::c_PIFire));
    EXPECT_EQ(menu.count("radio 1"), 1);
}

TEST_F(InputPassTest, FailedGameReadIsLoggedAndTheTickGoesOn)
{
    // Makes the fake's game reads fail while its player reads go on working.
    input.gameRecords = false;
    queueTicks({gameKeys(), gameKeys()});
    testsupport::LogCapture log;
    EXPECT_TRUE(setup->handleInput());
    // Two ticks, two messages: the failure is logged for each tick and not once for the pass.
    EXPECT_EQ(log.texts(vesk::tyr3::LogError), std::vector<std::string>(2, "Failed to get gameInput"));
    EXPECT_EQ(input.read, 2);
    EXPECT_EQ(gameGot().size(), 2u); // the players' inputs still go on
}

// When the players' inputs of a tick are skipped.
struct SkipCase
{
    // Becomes the end of the test's name, so it must be unique in the suite and hold no spaces or
    // punctuation.
    const char* name;
    // A plain function pointer; the lambdas in the table convert to it because they capture
    // nothing. What a case needs must therefore come through the parameters.
    void (*arrange)(kv::Setup&, apptest::FakeMenu&);
    bool playersSeeInput;
};

// Takes the fixture as it is and adds GetParam(). SetUp and TearDown run around each row, so what
// one row arranges is gone before the next.
class PlayerSkipTest : public InputPassTest, public ::testing::WithParamInterface<SkipCase>
{
};

// Both ticks carry the fire key and either both arrive or none does. The read count is checked as
// well, because a skipped tick left in the buffer would be acted on later, when the console or the
// menu has closed.
TEST_P(PlayerSkipTest, PlayersGetTheTickOnlyWithoutConsoleMenuOrLoadingPage)
{
    GetParam().arrange(*setup, menu);
    queueTicks({gameKeys(), gameKeys()}, {playerKeys({kvio::c_PIFire}), playerKeys({kvio::c_PIFire})});
    setup->handleInput();
    EXPECT_EQ(gameGot().size(), GetParam().playersSeeInput ? 2u : 0u);
    EXPECT_EQ(input.read, 2); // the ticks are consumed either way
}

// Each blocking row changes one condition from the plain case, so a failure names the condition.
// The last row takes the menu host away altogether: the pass has to run with a null menu and still
// serve the players.
INSTANTIATE_TEST_SUITE_P(
    InputPass, PlayerSkipTest,
    ::testing::Values(
        SkipCase{"Plain", [](kv::Setup&, apptest::FakeMenu&) {}, true},
        SkipCase{"ConsoleOpen", [](kv::Setup& s, apptest::FakeMenu&) { s.consoleOpen = true; }, false},
        SkipCase{"MenuActive", [](kv::Setup& s, apptest::FakeMenu&) { s.menusActive = true; }, false},
        SkipCase{"LoadingPage", [](kv::Setup&, apptest::FakeMenu& m) { m.loadingMode = true; }, false},
        SkipCase{"Debriefing", [](kv::Setup&, apptest::FakeMenu& m) { m.debriefingShown = true; }, false},
        SkipCase{"NoMenuHost", [](kv::Setup& s, apptest::FakeMenu&) { s.menu = nullptr; }, true}),
    [](const auto& info) { return std::string(info.param.name); });

// One tick of game keys and what it does to the application.
struct GameKeyCase
{
    // The four values after the arrangement are the state expected after the pass, not what the
    // key changed. A row that starts with the console open and leaves it so expects true.
    const char* name;
    std::vector<u32> keys;
    void (*arrange)(kv::Setup&, apptest::FakeMenu&, apptest::FakeGame&);
    bool quit;
    bool consoleOpen;
    bool pauseRequested;
    // How often the menu host was asked to refresh the host selection. Up and down in the same
    // tick count separately, which gives 2.
    int hostRefreshes;
};

class GameKeyTest : public InputPassTest, public ::testing::WithParamInterface<GameKeyCase>
{
};

// All four effects are compared in each row, so a key that does its own work but also sets off
// another one fails too.
TEST_P(GameKeyTest, KeyHasItsEffect)
{
    const GameKeyCase& c = GetParam();
    // A typed character is waiting in every row, so the keys are tried with text pending in the
    // ring.
    characterQueue().push('x');
    // Arranged after SetUp and before the ticks are queued. A row may null the setup's menu
    // pointer; the count below still works, as it asks the fixture's fake directly.
    c.arrange(*setup, menu, *game);
    queueTicks({gameKeys(c.keys)});
    setup->handleInput();
    EXPECT_EQ(setup->quitRequested, c.quit);
    EXPECT_EQ(setup->consoleOpen, c.consoleOpen);
    EXPECT_EQ(setup->pauseToggleRequested, c.pauseRequested);
    EXPECT_EQ(menu.count("host selection"), c.hostRefreshes);
}

// For the rows that test the state SetUp leaves: no menu screen, no console, not dedicated and not
// a server.
void noArrangement(kv::Setup&, apptest::FakeMenu&, apptest::FakeGame&) {}

// The console rows cover both ways to get it: a menu screen is showing or the process is a
// dedicated server. With neither, the key does nothing, and a pending join blocks it even over a
// menu screen.
INSTANTIATE_TEST_SUITE_P(
    InputPass, GameKeyTest,
    ::testing::Values(
        GameKeyCase{"Quit", {kvio::c_GIQuit}, noArrangement, true, false, false, 0},
        GameKeyCase{"QuitWithConsoleOpen",
                    {kvio::c_GIQuit},
                    [](kv::Setup& s, apptest::FakeMenu&, apptest::FakeGame&) { s.consoleOpen = true; },
                    true,
                    true,
                    false,
                    0},
        GameKeyCase{"PauseOnAServer",
                    {kvio::c_GITogglePause},
                    [](kv::Setup&, apptest::FakeMenu&, apptest::FakeGame& g) { g.server = true; },
                    false,
                    false,
                    true,
                    0},
        GameKeyCase{"PauseIgnoredUnderTheMenu",
                    {kvio::c_GITogglePause},
                    [](kv::Setup& s, apptest::FakeMenu&, apptest::FakeGame& g)
                    {
                        // The game is a server, as in the row where the pause works, so the active
                        // menu is the one thing left that can stop the key.
                        g.server = true;
                        s.menusActive = true;
                    },
                    false,
                    false,
                    false,
                    0},
        GameKeyCase{"ConsoleOverAMenuScreen",
                    {kvio::c_GIToggleConsole},
                    [](kv::Setup&, apptest::FakeMenu& m, apptest::FakeGame&) { m.menuScreenActive = true; },
                    false,
                    true,
                    false,
                    0},
        GameKeyCase{"ConsoleClosesAgain",
                    {kvio::c_GIToggleConsole},
                    [](kv::Setup& s, apptest::FakeMenu& m, apptest::FakeGame&)
                    {
                        // The same menu screen as in the row that opens the console; only the
                        // console's state differs, so the key is shown to toggle and not just to
                        // open.
                        m.menuScreenActive = true;
                        s.consoleOpen = true;
                    },
                    false,
                    false,
                    false,
                    0},
        GameKeyCase{"NoConsoleInPlayWithoutDedicated",
                    {kvio::c_GIToggleConsole},
                    noArrangement,
                    false,
                    false,
                    false,
                    0},
        GameKeyCase{"ConsoleOnADedicatedServer",
                    {kvio::c_GIToggleConsole},
                    [](kv::Setup& s, apptest::FakeMenu&, apptest::FakeGame&)
                    {
                        // A dedicated server is tried without a menu host, so the console key must
                        // not depend on asking one.
                        s.dedicated = true;
                        s.menu = nullptr;
                    },
                    false,
                    true,
                    false,
                    0},
        GameKeyCase{"NoConsoleWhileAJoinIsPending",
                    {kvio::c_GIToggleConsole},
                    [](kv::Setup&, apptest::FakeMenu& m, apptest::FakeGame&)
                    {
                        // This alone would let the console open, as an earlier row shows. The
                        // pending join is what must hold it back.
                        m.menuScreenActive = true;
                        m.pendingJoin = true;
                    },
                    false,
                    false,
                    false,
                    0},
        GameKeyCase{
            "UpAndDownRefreshTwice", {kvio::c_GIUp, kvio::c_GIDown}, noArrangement, false, false, false, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InputPassTest, OpeningTheConsoleDropsWhatWasTypedAndHidesTheScoreBoard)
{
    // Without an active menu screen the key would not open the console in this setup, and the
    // checks below would prove nothing.
    menu.menuScreenActive = true;
    menu.scoreBoard = true;
    characterQueue().push('a');
    queueTicks({gameKeys({kvio::c_GIToggleConsole})});
    setup->handleInput();
    // Fatal on failure: an empty ring and a hidden score board mean something only if the console
    // did open.
    ASSERT_TRUE(setup->consoleOpen);
    u8 c = 0;
    EXPECT_FALSE(characterQueue().pop(c));
    EXPECT_FALSE(menu.scoreBoard);
}

// Runs a line first so that there is one to recall, then sends the up key with the console already
// open. With the console closed the same key refreshes the host selection instead.
TEST_F(InputPassTest, OpenConsoleTakesTheHistoryKeys)
{
    std::string out;
    vesk::tyr3::io::mainConsole->execute("echo recalled\n", out, true, true, true, false, false);
    setup->consoleOpen = true;
    queueTicks({gameKeys({kvio::c_GIUp})});
    setup->handleInput();
    std::vector<std::string> lines;
    // Asks for a single display line, the edit line, which is where a recalled line appears.
    vesk::tyr3::io::mainConsole->getDisplayLines(1, lines);
    ASSERT_EQ(lines.size(), 1u);
    // Searches within the line and does not compare it whole, so anything the console shows around
    // the recalled text does not matter.
    EXPECT_NE(lines[0].find("echo recalled"), std::string::npos) << lines[0];
}

// After a chat line is sent the player input of that tick and the next two and the game
// input of the next two are dropped; the fourth tick is handled again.
TEST_F(InputPassTest, SentChatLineSuppressesFiveInputs)
{
    // The count of five runs: player input of tick 1, game and player input of tick 2, game and
    // player input of tick 3. Game and player inputs are counted one by one, which is why an odd
    // number ends between two whole ticks.
    setup->chatTyping = true;
    menu.sendChatLine = true;
    // Ends the typing when the line is sent. If it stayed on, the fourth tick would go to the chat
    // editor again and not to the game.
    menu.onChatSent = [this] { setup->chatTyping = false; };
    queueTicks({gameKeys(), gameKeys({kvio::c_GIQuit}), gameKeys({kvio::c_GIQuit}), gameKeys()},
               std::vector<kvio::PlayerInputSnapshot>(4, playerKeys({kvio::c_PIFire})));
    setup->handleInput();
    EXPECT_EQ(menu.count("edit chat"), 1);
    EXPECT_FALSE(setup->quitRequested);   // the quit key fell in the suppressed ticks
    EXPECT_EQ(menu.guiInputs.size(), 1u); // only the fourth tick's game input
    const auto got = gameGot();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].isActive(kvio::c_PIFire));
    // Nothing is left over, so the suppression cannot reach into the next frame.
    EXPECT_EQ(setup->inputSuppressTicks, 0);
}

// The key that opens the chat box is never the first character of the line.
TEST_F(InputPassTest, ChatOpenKeyIsFlushedBeforeTheEditorRuns)
{
    menu.startMode = 2; // joined
    // Switches the typing on in the middle of the first tick, at the moment the pass asks for the
    // chat box.
    menu.onOpenChat = [this] { setup->chatTyping = true; };
    // The character that the chat key itself would have typed. It is in the ring before the pass,
    // as the window fills the ring ahead of the ticks.
    characterQueue().push('t');
    queueTicks({gameKeys(), gameKeys(), gameKeys()},
               {playerKeys({kvio::c_PISayAll, kvio::c_PIThrottle}), playerKeys(), playerKeys()});
    setup->handleInput();
    EXPECT_EQ(menu.count("say all"), 1);
    // The throttle held when the chat opened is kept, here 1.0, so that a vehicle goes on at that
    // setting while its driver types.
    EXPECT_FLOAT_EQ(setup->chatThrottle, 1.0f);
    u8 c = 0;
    EXPECT_FALSE(characterQueue().pop(c)); // flushed on the second tick
    EXPECT_EQ(menu.count("edit chat"), 1); // the editor ran on the third only
}

TEST_F(InputPassTest, OpenChatBoxLeavesOnlyLookingAndTheHeldThrottle)
{
    menu.chatBoxOpen = true;
    // The stored throttle of 0.25 differs from the 1.0 on the live axis below. With equal values
    // the test could not tell which of the two reached the game.
    setup->chatThrottle = 0.25f;
    auto typed = playerKeys({kvio::c_PIFire, kvio::c_PIMouseLookX, kvio::c_PICameraY});
    typed.values[kvio::c_PIThrottle] = 1.0f;
    queueTicks({gameKeys()}, {typed});
    setup->handleInput();
    const auto got = gameGot();
    ASSERT_EQ(got.size(), 1u);
    // Zeroed and not dropped: the game still gets one snapshot for the tick, with the fire key up.
    EXPECT_EQ(got[0].values[kvio::c_PIFire], 0.0f);
    EXPECT_EQ(got[0].values[kvio::c_PIMouseLookX], 1.0f);
    EXPECT_EQ(got[0].values[kvio::c_PICameraY], 1.0f);
    EXPECT_EQ(got[0].values[kvio::c_PIThrottle], 0.25f);
}

TEST_F(InputPassTest, AfterMenuGuardHoldsInputBackAndRunsDown)
{
    // The guard is lowered before it is tested. From 5 it goes to 4, 3, 2 and 1 on the held-back
    // ticks, reaches 0 on the fifth, which already passes, and the sixth passes too.
    setup->afterMenuGuardTicks = 5;
    queueTicks(std::vector<kvio::GameInputSnapshot>(6, gameKeys()),
               std::vector<kvio::PlayerInputSnapshot>(6, playerKeys({kvio::c_PIFire})));
    setup->handleInput();
    // Without the left button down the guard falls by one a tick: four held back.
    EXPECT_EQ(gameGot().size(), 2u);
    EXPECT_EQ(setup->afterMenuGuardTicks, 0);
    // The clock counts the held-back ticks as well, so all six are in it. Key times measured on
    // this clock stay right across a guard.
    EXPECT_NEAR(setup->inputClock, 6.0 * setup->tickLength, 1e-9);
}

// The game is already paused when the menus come up, so the pass must not ask for a toggle: it
// would start the game again behind the menu. Closing the menus leaves the pause alone for the
// same reason.
TEST_F(InputPassTest, EscapeWhilePausedKeepsThePause)
{
    setup->gameRunning = true;
    setup->gameMode = GMSingle;
    menu.startMode = 0;
    game->server = true;
    game->state = kv::GameStatePaused;
    queueTicks({gameKeys({kvio::c_GIMenu})});
    setup->handleInput();
    EXPECT_TRUE(setup->menusActive);
    EXPECT_FALSE(setup->pauseToggleRequested);
    // The key comes again on the very next tick, in a new pass, and is taken as a second press
    // that closes the menus.
    queueTicks({gameKeys({kvio::c_GIMenu})});
    setup->handleInput();
    EXPECT_FALSE(setup->menusActive);
    EXPECT_FALSE(setup->pauseToggleRequested);
    // The menu host is told of each of the two presses, the opening one and the closing one.
    EXPECT_EQ(menu.count("menu key delay"), 2);
}

// The same key as above, but in a game that is not paused: now raising the menus does ask for the
// pause.
TEST_F(InputPassTest, EscapeInPlayPausesAndExitOnEscapeExits)
{
    setup->gameRunning = true;
    menu.startMode = 0;
    game->server = true;
    queueTicks({gameKeys({kvio::c_GIMenu})});
    setup->handleInput();
    EXPECT_TRUE(setup->menusActive);
    EXPECT_TRUE(setup->pauseToggleRequested);
    EXPECT_EQ(setup->escapeGameState, 0);

    // With this set the key asks the menu host to exit. The menus are still up from the first
    // press, so a flip would show as false below.
    menu.exitOnEscape = true;
    queueTicks({gameKeys({kvio::c_GIMenu})});
    setup->handleInput();
    EXPECT_EQ(menu.count("exit"), 1);
    EXPECT_TRUE(setup->menusActive); // the exit does not flip the menu
}

TEST_F(InputPassTest, HeldRadioKeyPressesOncePerPress)
{
    menu.radioMenu = true;
    // The radio keys have consecutive ids and the menu host counts from 1, so the first id plus 2
    // is "radio 3".
    const auto radio3 = playerKeys({kvio::c_PIRadio1 + 2});
    queueTicks(std::vector<kvio::GameInputSnapshot>(5, gameKeys()),
               {radio3, radio3, radio3, playerKeys(), radio3});
    setup->handleInput();
    // Three held ticks make one press; after one tick with the key up the fifth makes the second.
    // A single idle tick is enough to separate them.
    EXPECT_EQ(menu.count("radio 3"), 2);
}

// Forty days of ticks: a float clock would no longer move by a tick and every key would
// count as held from the previous pass.
TEST_F(InputPassTest, PressesStayApartAfterWeeksOfTicks)
{
    // This is 3,456,000 seconds, where neighbouring float values lie 0.25 s apart. A tick of 1/30
    // s is less than half of that and would be rounded away; in a double the spacing is below a
    // nanosecond.
    setup->inputClock = 40.0 * 24 * 3600;
    menu.radioMenu = true;
    const auto radio2 = playerKeys({kvio::c_PIRadio1 + 1});
    queueTicks(std::vector<kvio::GameInputSnapshot>(4, gameKeys()), {radio2, radio2, playerKeys(), radio2});
    setup->handleInput();
    EXPECT_EQ(menu.count("radio 2"), 2);
    // Four ticks must have moved the clock by about four tick lengths. The bound of 3.5 leaves
    // room for rounding but fails if one tick was lost.
    EXPECT_GT(setup->inputClock, 40.0 * 24 * 3600 + 3.5 * setup->tickLength);
}

// Follows one fire key through press, hold, release and second press on a highlighted entry, then
// through a press without a highlight. The selection reaches the game as a menu key in the same
// snapshot from which the fire was removed.
TEST_F(InputPassTest, FireOnAHighlightedEntrySelectsItAndStaysSwallowedWhileHeld)
{
    menu.pickHighlight = true;
    menu.highlightedEntry = 3;
    // Another entry than the highlighted one, so the press is a change of selection and not a
    // press on the entry already chosen.
    setup->selectedKitEntry = 1;
    const auto fire = playerKeys({kvio::c_PIFire});
    queueTicks({gameKeys(), gameKeys(), gameKeys(), gameKeys()}, {fire, fire, playerKeys(), fire});
    setup->handleInput();
    const auto got = gameGot();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_FALSE(got[0].isActive(kvio::c_PIFire));
    EXPECT_TRUE(got[0].isActive(kvio::c_PIMenuSelect1 + 2)); // entry 3
    EXPECT_FALSE(got[1].isActive(kvio::c_PIFire));           // held: still a pick
    EXPECT_FALSE(got[3].isActive(kvio::c_PIFire));           // a new press on the highlight picks again
    EXPECT_TRUE(got[3].isActive(kvio::c_PIMenuSelect1 + 2));

    // Without the highlight a fresh press goes to the game.
    menu.pickHighlight = false;
    // Starts with an idle tick because the last pass ended with fire held. Without that release
    // the key would still belong to the earlier pick and stay swallowed.
    queueTicks({gameKeys(), gameKeys()}, {playerKeys(), fire});
    setup->handleInput();
    const auto later = gameGot();
    // Four snapshots of the first pass and two of this one, so index 5 is the fresh press.
    ASSERT_EQ(later.size(), 6u);
    EXPECT_TRUE(later[5].isActive(kvio::c_PIFire));
    EXPECT_EQ(menu.count("confirm pick"), 1);
}

// Yaw and the look axis are both moved in each tick, and the mouse look key decides which
// survives: held, the view moves and the steering is zeroed; up, the other way round.
TEST_F(InputPassTest, MouseLookFilterKeepsEitherTheViewOrTheSteering)
{
    // The filter depends on how the player's current seat or body is controlled, so the fake has
    // to report this kind for the test to reach it.
    player.controlKind = kv::ControlKindMouseLook;
    queueTicks({gameKeys(), gameKeys()},
               {playerKeys({kvio::c_PIMouseLook, kvio::c_PIYaw, kvio::c_PIMouseLookX}),
                playerKeys({kvio::c_PIYaw, kvio::c_PIMouseLookX})});
    setup->handleInput();
    const auto got = gameGot();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].values[kvio::c_PIYaw], 0.0f);
    EXPECT_EQ(got[0].values[kvio::c_PIMouseLookX], 1.0f);
    EXPECT_EQ(got[1].values[kvio::c_PIYaw], 1.0f);
    EXPECT_EQ(got[1].values[kvio::c_PIMouseLookX], 0.0f);
}

TEST_F(InputPassTest, ToolsSeeOnlyThePrimaryPlayerWhileBothReachTheGame)
{
    apptest::FakeTools tools;
    // Installs the fake for the length of the scope. It is declared after the tools and so removed
    // before they are destroyed; the other tests keep the same order.
    kv::ScopedSubsystem<kv::IToolService, kv::NullToolService> installed(&tools);
    apptest::FakePlayer second;
    game->players[8] = &second;
    setup->localPlayers = {PlayerId, 8};
    setup->aiSensingDebuggingActive = true;
    queueTicks({gameKeys(), gameKeys()});
    // Written straight into the buffer because queueTicks() would raise the pending count a second
    // time. The list must be as long as the two ticks queued above.
    input.playerTicks[8] = {playerKeys({kvio::c_PIFire}), playerKeys({kvio::c_PIFire})};
    setup->handleInput();
    EXPECT_EQ(tools.updatedPlayers, std::vector<kv::IPlayer*>(1, &player)) << "once a frame";
    // Unlike the update checked before, the debug tool steps with each tick, so two ticks give two
    // entries. It is fatal on failure because the next line reads the first one.
    ASSERT_EQ(tools.debugToolUpdates.size(), 2u);
    EXPECT_EQ(tools.debugToolUpdates[0].first, kv::DebugTool::Sensing);
    EXPECT_EQ(gameGot(PlayerId).size(), 2u);
    EXPECT_EQ(gameGot(8).size(), 2u);
}

// The AI debug tools take a step each input tick while their settings are on, and are not
// reached at all while both are off.
TEST_F(InputPassTest, TheAIDebugToolsStepOnlyWhileTheirSettingsAreOn)
{
    using kv::DebugTool;
    const struct
    {
        // Each row gives the two settings and the steps expected over two ticks, in order. With
        // both on, the tools alternate tick by tick, pathfinding first, and do not run all their
        // ticks in turn.
        bool pathfinding, sensing;
        std::vector<DebugTool> stepped;
    } cases[] = {
        {false, false, {}},
        {true, false, {DebugTool::Pathfinding, DebugTool::Pathfinding}},
        {false, true, {DebugTool::Sensing, DebugTool::Sensing}},
        {true, true, {DebugTool::Pathfinding, DebugTool::Sensing, DebugTool::Pathfinding, DebugTool::Sensing}},
    };
    for (const auto& c : cases)
    {
        // New for each row, so the record of steps starts empty; the setup and the tick buffer are
        // carried over from row to row.
        apptest::FakeTools tools;
        kv::ScopedSubsystem<kv::IToolService, kv::NullToolService> installed(&tools);
        setup->aiPathfindingDebuggingActive = c.pathfinding;
        setup->aiSensingDebuggingActive = c.sensing;
        queueTicks({gameKeys(), gameKeys()}, {playerKeys({kvio::c_PIFire}), playerKeys()});
        setup->handleInput();
        std::vector<DebugTool> stepped;
        for (const auto& [tool, who] : tools.debugToolUpdates)
        {
            stepped.push_back(tool);
            EXPECT_EQ(who, &player) << "the primary player";
        }
        // The two flags in the message print as digits, so a failing "10" is the row with
        // pathfinding alone.
        EXPECT_EQ(stepped, c.stepped) << c.pathfinding << c.sensing;
    }
    // The last row leaves both settings on, while the fake tools went with their scope.
    setup->aiPathfindingDebuggingActive = setup->aiSensingDebuggingActive = false;
}

// The editor gets both ticks, and the game still gets one snapshot for each, but an empty one. Its
// mask of 0 shows that it is not an idle tick from playerKeys(), which has its inputs mapped.
TEST_F(InputPassTest, TerrainEditorTakesTheInputAndThePlayerStandsStill)
{
    apptest::FakeTools tools;
    tools.editorActive = true;
    kv::ScopedSubsystem<kv::IToolService, kv::NullToolService> installed(&tools);
    queueTicks({gameKeys(), gameKeys()}, {playerKeys({kvio::c_PIFire}), playerKeys({kvio::c_PIFire})});
    setup->handleInput();
    EXPECT_EQ(tools.editorTicks, 2);
    const auto got = gameGot();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_FALSE(got[0].isActive(kvio::c_PIFire));
    EXPECT_EQ(got[0].mappedMask, 0u);
}

// Both players press fire. The first gets an empty snapshot while the second keeps its input, so
// taking the cursor affects one player and not the whole pass.
TEST_F(InputPassTest, AToolDrivingItsCursorLeavesThePrimaryPlayerStanding)
{
    apptest::FakeTools tools;
    tools.takesInput = true;
    kv::ScopedSubsystem<kv::IToolService, kv::NullToolService> installed(&tools);
    apptest::FakePlayer second;
    game->players[8] = &second;
    setup->localPlayers = {PlayerId, 8};
    queueTicks({gameKeys(), gameKeys()}, {playerKeys({kvio::c_PIFire}), playerKeys({kvio::c_PIFire})});
    input.playerTicks[8] = {playerKeys({kvio::c_PIFire}), playerKeys({kvio::c_PIFire})};
    setup->handleInput();
    const auto got = gameGot();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_FALSE(got[0].isActive(kvio::c_PIFire));
    EXPECT_EQ(got[0].mappedMask, 0u);
    ASSERT_EQ(gameGot(8).size(), 2u);
    EXPECT_TRUE(gameGot(8)[0].isActive(kvio::c_PIFire)) << "only the first local player stands";
    EXPECT_EQ(tools.updatedPlayers, std::vector<kv::IPlayer*>(1, &player)) << "the tool still runs";
}

// Tooltips are on at the start and none is shown, so the key switches them off, has the options
// saved and puts up one notice. A tooltip already on the screen would be closed instead, as a row
// further down shows.
TEST_F(InputPassTest, TooltipKeyTurnsTooltipsOffWithTheNotice)
{
    queueTicks({gameKeys()}, {playerKeys({kvio::c_PIToolTip})});
    setup->handleInput();
    EXPECT_FALSE(menu.tooltipsEnabled);
    EXPECT_EQ(menu.count("options changed"), 1);
    EXPECT_EQ(menu.count("save options"), 1);
    ASSERT_EQ(menu.tooltips.size(), 1u);
    // Searching backwards from position 0 can match at the very start alone, so a result of 0
    // means that the text begins with the prefix.
    EXPECT_EQ(menu.tooltips[0].second.rfind(L"F1: ", 0), 0u); // the menu host's prefix heads the text
}

TEST_F(InputPassTest, EndOfPlayShowsTheDebriefingOnEveryTick)
{
    game->state = kv::GameStateDebriefing;
    game->hasScoreManager = true;
    game->scoreResult = 2;
    queueTicks({gameKeys(), gameKeys()});
    setup->handleInput();
    // The 2 inside the name is the score result handed to the menu host; the 2 compared with it is
    // the number of ticks.
    EXPECT_EQ(menu.count("debriefing 2"), 2);
    game->hasScoreManager = false;
    queueTicks({gameKeys()});
    setup->handleInput();
    EXPECT_EQ(menu.count("debriefing 2"), 2); // none without a score manager
}
// One tick of player keys: what the menu host is asked and what reaches the game.
struct PlayerKeyCase
{
    // The calls are the complete record in the order made, so an extra call fails a row just as a
    // missing one does. A row with both id lists empty says nothing about what the game receives
    // for its keys.
    const char* name;
    std::vector<u32> keys;
    void (*arrange)(apptest::FakeMenu&);
    std::vector<std::string> calls;
    std::vector<u32> consumed; // zero when they reach the game
    std::vector<u32> raised;   // one when they reach the game
};

class PlayerKeyTest : public InputPassTest, public ::testing::WithParamInterface<PlayerKeyCase>
{
};

// Checks both ends of one tick: what the menu host was asked for, and which keys were taken out of
// the snapshot or left in it for the game.
TEST_P(PlayerKeyTest, KeyReachesTheMenuHostAndTheGame)
{
    const PlayerKeyCase& c = GetParam();
    c.arrange(menu);
    queueTicks({gameKeys()}, {playerKeys(c.keys)});
    setup->handleInput();
    EXPECT_EQ(menu.calls, c.calls);
    const auto got = gameGot();
    ASSERT_EQ(got.size(), 1u);
    for (u32 id : c.consumed)
        EXPECT_EQ(got[0].values[id], 0.0f) << id;
    for (u32 id : c.raised)
        EXPECT_EQ(got[0].values[id], 1.0f) << id;
}

void plainMenu(apptest::FakeMenu&) {}
// Both flags are set: the screen is showing and its selection keys are allowed to act.
void selectionScreen(apptest::FakeMenu& m)
{
    m.selectionScreen = true;
    m.selectionKeysAct = true;
}

// Choices count from 0, so the third selection key gives "choice 2", while radio keys and kit
// entries count from 1. Fire and alternate fire in one tick apply the selection once. A key may
// act on the menu host and still reach the game, as with the artillery call and the chat keys.
INSTANTIATE_TEST_SUITE_P(
    InputPass, PlayerKeyTest,
    ::testing::Values(
        PlayerKeyCase{"SelectionKeyOnTheSelectionScreen",
                      {kvio::c_PIMenuSelect1 + 2},
                      selectionScreen,
                      {"choice 2", "apply selection", "vehicle controls"},
                      {kvio::c_PIMenuSelect1 + 2},
                      {}},
        PlayerKeyCase{"SelectionKeyInPlay",
                      {kvio::c_PIMenuSelect1 + 2},
                      plainMenu,
                      {"vehicle controls"},
                      {},
                      {kvio::c_PIMenuSelect1 + 2}},
        PlayerKeyCase{"SixthSelectionKeyOnlyRefreshesTheVehicleControls",
                      {kvio::c_PIMenuSelect1 + 5},
                      selectionScreen,
                      {"vehicle controls"},
                      {},
                      {kvio::c_PIMenuSelect1 + 5}},
        PlayerKeyCase{
            "MapKeys", {kvio::c_PIZoomMap, kvio::c_PIMap}, plainMenu, {"map zoom", "full map"}, {}, {}},
        PlayerKeyCase{"NextAndPreviousItem",
                      {kvio::c_PINextItem, kvio::c_PIPrevItem},
                      plainMenu,
                      {"next item", "previous item"},
                      {},
                      {}},
        PlayerKeyCase{"NextAndPreviousSpot",
                      {kvio::c_PINextItem, kvio::c_PIPrevItem},
                      [](apptest::FakeMenu& m) { m.spotting = true; },
                      {"spot next", "spot previous"},
                      {},
                      {}},
        PlayerKeyCase{"NextAndPreviousEntryOnTheSelectionScreen",
                      {kvio::c_PINextItem, kvio::c_PIPrevItem},
                      selectionScreen,
                      {"next entry", "previous entry"},
                      {},
                      {}},
        PlayerKeyCase{"FireOnTheSelectionScreenApplies",
                      {kvio::c_PIFire, kvio::c_PIAltFire},
                      selectionScreen,
                      {"apply selection"},
                      {kvio::c_PIFire, kvio::c_PIAltFire},
                      {}},
        PlayerKeyCase{"AltFireWhileSpottingCallsTheArtillery",
                      {kvio::c_PIAltFire},
                      [](apptest::FakeMenu& m) { m.spotting = true; },
                      {"artillery"},
                      {},
                      {kvio::c_PIAltFire}},
        PlayerKeyCase{"FireOnTheSelectedEntryClearsThePendingTooltip",
                      {kvio::c_PIFire},
                      [](apptest::FakeMenu& m) { m.pickHighlight = true; },
                      {"clear pending tooltip"},
                      {kvio::c_PIFire},
                      {}},
        PlayerKeyCase{"TooltipKeyClosesAShownTooltip",
                      {kvio::c_PIToolTip},
                      [](apptest::FakeMenu& m) { m.tooltipShown = true; },
                      {"close tooltip"},
                      {},
                      {}},
        PlayerKeyCase{"TooltipKeyTurnsTooltipsOn",
                      {kvio::c_PIToolTip},
                      [](apptest::FakeMenu& m) { m.tooltipsEnabled = false; },
                      {"tooltips on", "save options"},
                      {},
                      {}},
        PlayerKeyCase{"ChatKeysWhileHosting",
                      {kvio::c_PISayAll, kvio::c_PISayTeam},
                      [](apptest::FakeMenu& m) { m.startMode = 3; },
                      {"say all", "say team"},
                      {},
                      {kvio::c_PISayAll, kvio::c_PISayTeam}},
        PlayerKeyCase{"NoChatInALocalGame", {kvio::c_PISayAll}, plainMenu, {}, {}, {kvio::c_PISayAll}}),
    [](const auto& info) { return std::string(info.param.name); });

// One tick of game keys over the loading page or in play, for a dead or a living player; in
// a hosted game with the chat keys allowed where `chat` is set.
struct GameMenuKeyCase
{
    // The last two fields have defaults, so most rows end at the score board flag. A row that sets
    // editing must write out chat too, since the values are taken by position.
    const char* name;
    std::vector<u32> keys;
    bool loadingPage;
    bool alive;
    std::vector<std::string> calls;
    bool scoreBoard;
    bool chat = false;
    // An editor tool is on, its lines over the screen.
    bool editing = false;
};

class GameMenuKeyTest : public InputPassTest, public ::testing::WithParamInterface<GameMenuKeyCase>
{
};

TEST_P(GameMenuKeyTest, KeyReachesTheMenuHost)
{
    const GameMenuKeyCase& c = GetParam();
    menu.loadingMode = c.loadingPage;
    // A tooltip is up in every row, so the rows also show which keys leave it alone; the tooltip
    // key in play is one of them.
    menu.tooltipShown = true;
    if (c.chat)
    {
        // Hosting, together with chat being available. Rows without the flag show that the chat
        // keys do nothing in a local game.
        menu.startMode = 3;
        menu.chatAvailable = true;
    }
    player.alive = c.alive;
    apptest::FakeTools tools;
    // The fake tools are installed in every row, but with both flags off they take no part.
    tools.toolActive = tools.editorLines = c.editing;
    kv::ScopedSubsystem<kv::IToolService, kv::NullToolService> installed(&tools);
    queueTicks({gameKeys(c.keys)});
    setup->handleInput();
    EXPECT_EQ(menu.calls, c.calls);
    EXPECT_EQ(menu.scoreBoard, c.scoreBoard);
}

// The menu key over the loading page is a call to leave for a dead player and a switch off for a
// living one. Each row lists a single call for it, so the page is not opened again within the same
// tick.
INSTANTIATE_TEST_SUITE_P(
    InputPass, GameMenuKeyTest,
    ::testing::Values(
        // The key that leaves the loading page is used up: the page does not come back.
        GameMenuKeyCase{"InGameMenuKeyOfADeadPlayerLeavesTheLoadingPage",
                        {kvio::c_GIInGameMenu},
                        true,
                        false,
                        {"leave loading"},
                        false},
        GameMenuKeyCase{"InGameMenuKeyOfALivingPlayerTogglesTheLoadingPage",
                        {kvio::c_GIInGameMenu},
                        true,
                        true,
                        {"loading off"},
                        false},
        GameMenuKeyCase{"InGameMenuKeyInPlayShowsTheLoadingPage",
                        {kvio::c_GIInGameMenu},
                        false,
                        false,
                        {"loading on"},
                        false},
        // An editor's lines hide the page: it does not open unseen, and one open still closes.
        GameMenuKeyCase{"InGameMenuKeyOverAnEditorLeavesTheLoadingPageShut",
                        {kvio::c_GIInGameMenu},
                        false,
                        true,
                        {},
                        false,
                        false,
                        true},
        GameMenuKeyCase{"InGameMenuKeyOverAnEditorClosesTheLoadingPage",
                        {kvio::c_GIInGameMenu},
                        true,
                        true,
                        {"loading off"},
                        false,
                        false,
                        true},
        GameMenuKeyCase{"TooltipKeyOnTheLoadingPageClosesTheTooltip",
                        {kvio::c_GIToolTip},
                        true,
                        true,
                        {"close tooltip"},
                        false},
        GameMenuKeyCase{
            "TooltipKeyInPlayIsLeftToThePlayerInput", {kvio::c_GIToolTip}, false, true, {}, false},
        // In play the player input of the same tick sets the score board again.
        GameMenuKeyCase{"ScoreBoardKeyOnTheLoadingPage", {kvio::c_GIShowScoreBoard}, true, true, {}, true},
        // The chat keys of a player the player input does not reach: dead, or on the spawn
        // screen; in play the player input has them.
        GameMenuKeyCase{"ChatKeysOfADeadPlayer",
                        {kvio::c_GISayAll, kvio::c_GISayTeam},
                        false,
                        false,
                        {"say all", "say team"},
                        false,
                        true},
        GameMenuKeyCase{"ChatKeyOfALivingPlayerOnTheLoadingPage",
                        {kvio::c_GISayTeam},
                        true,
                        true,
                        {"say team"},
                        false,
                        true},
        GameMenuKeyCase{
            "ChatKeyInPlayIsLeftToThePlayerInput", {kvio::c_GISayAll}, false, true, {}, false, true},
        GameMenuKeyCase{
            "NoChatKeysOnTheLoadingPageWithoutAHostedGame", {kvio::c_GISayAll}, true, false, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace

// The level shown alone from its free camera (no game): the viewer's ticks fly the camera,
// Escape brings the menus up and takes them down, the console key opens the console.
TEST_F(InputPassTest, TheFreeCameraShowFliesOnTheViewersTicksAndEscapeAndTheConsoleKeyWork)
{
    kv::setCurrentGame(nullptr); // the current game owns the fixture's game
    // The game was destroyed by the line above, so the pointer is cleared at once. TearDown does
    // not use it and can run with no game.
    game = nullptr;
    setup->localPlayers.clear();
    setup->freeCameraShow = true;
    apptest::FakeWorld world;
    kv::ScopedSubsystem<kv::IWorldSceneService, kv::NullWorldSceneService> installed(&world);
    // With no local players, the viewer's input is queued under a slot of its own. Ticks queued
    // under the fixture's PlayerId would not be the viewer's.
    const u32 viewer = kv::Setup::ShowViewerSlot;

    queueTicks({gameKeys(), gameKeys()}, {playerKeys({kvio::c_PIThrottle}), playerKeys()}, viewer);
    setup->handleInput();
    EXPECT_EQ(world.cameraFlights, 2);

    // Escape: the menus, over which nothing flies; Escape again: the show.
    queueTicks({gameKeys({kvio::c_GIMenu}), gameKeys()}, {}, viewer);
    setup->handleInput();
    EXPECT_TRUE(setup->menusActive);
    // Unchanged although two ticks were read: the menus came up on the first, and neither that
    // tick nor the next one flew.
    EXPECT_EQ(world.cameraFlights, 2);
    queueTicks({gameKeys({kvio::c_GIMenu}), gameKeys()}, {}, viewer);
    setup->handleInput();
    EXPECT_FALSE(setup->menusActive);
    // Both ticks flew, 2 + 2 = 4, so the tick whose key closes the menus already counts as one of
    // the show.
    EXPECT_EQ(world.cameraFlights, 4);

    // The console key: the console opens, and the camera stays while it is open.
    queueTicks({gameKeys({kvio::c_GIToggleConsole}), gameKeys()}, {}, viewer);
    setup->handleInput();
    EXPECT_TRUE(setup->consoleOpen);
    EXPECT_EQ(world.cameraFlights, 4);
    // Closed by hand so that the open console cannot be the reason why the camera stands still in
    // the last part.
    setup->consoleOpen = false;

    // A game started from the menus ends the show's keys.
    game = new apptest::FakeGame;
    // Hands the new game over as in SetUp; TearDown ends it. The free camera setting stays on, so
    // the presence of a game is what must stop the show.
    kv::setCurrentGame(game);
    queueTicks({gameKeys({kvio::c_GIMenu})}, {}, viewer);
    setup->handleInput();
    EXPECT_EQ(world.cameraFlights, 4);
    // The same key raised the menus during the show. Here it does not, as the show no longer
    // handles it and gameRunning was not set for the new game.
    EXPECT_FALSE(setup->menusActive);
}
