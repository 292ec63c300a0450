// The menu host's per-frame work without a renderer: the upkeep while the menu shows, the
// message boxes, the request pass, the start-up navigation and the disconnect, with the
// session reached through a recording link.
#include "MenuHostFixture.h"

#include "ui/menuhost/MenuSessionLink.h"
#include "ui/nodes/KvEditNodes.h"
#include "ui/nodes/KvListBoxData.h"

#include "KVMainNewRend/FrameLoop.h"
#include "game/KVPlayer.h"
#include "gui/core/Input.h"
#include "sound/PatchTable.h"
#include "support/LogCapture.h"
#include "world/PlayerControl.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
using menutest::MenuHostFixture;
namespace quil = vesk::quil;
using testsupport::LogCapture;

// Writes each call as a line.
class RecordingLink final : public kv::ui::MenuSessionLink
{
public:
    bool reconnect(const std::string& password) override
    {
        // The line is noted before the answer is given, so a refused reconnect shows up in calls
        // too.
        calls.push_back("reconnect " + password);
        return reconnectAnswer;
    }
    bool setConnectionClass(int connectionClass) override
    {
        calls.push_back("class " + std::to_string(connectionClass));
        return true;
    }
    bool disconnectClient() override
    {
        calls.push_back("disconnect");
        return true;
    }
    bool clearQuietDisconnect() override
    {
        calls.push_back("quiet");
        return true;
    }
    void restartProgram(const std::string& options) override { calls.push_back("restart " + options); }
    void restartProgramWith(const std::vector<std::string>&) override { calls.push_back("restart with"); }
    bool joinServer(const std::string& address, const std::string&, const std::string&) override
    {
        // Only the address is kept; the other two arguments are dropped, and the answer is a
        // failed join.
        calls.push_back("join " + address);
        return false;
    }
    bool hasGame() override { return false; }

    bool reconnectAnswer = true;
    // One list for all calls, so comparing it checks their order as well as their number.
    std::vector<std::string> calls;
};

// Writes the presses and releases that reach the GUI's pointer.
class RecordingPointer final : public quil::Pointer
{
public:
    bool buttonPress(quil::System*, int button, int inputIndex, int repeat) override
    {
        // The numbers are the button, the input index and the repeat count. Releases carry no
        // repeat and so end after the index.
        return note("key down " + std::to_string(button) + " " + std::to_string(inputIndex) + " " +
                    std::to_string(repeat));
    }
    bool buttonRelease(quil::System*, int button, int inputIndex) override
    {
        return note("key up " + std::to_string(button) + " " + std::to_string(inputIndex));
    }
    bool unicodePress(quil::System*, int character, int inputIndex, int repeat) override
    {
        return note("char down " + std::to_string(character) + " " + std::to_string(inputIndex) + " " +
                    std::to_string(repeat));
    }
    bool unicodeRelease(quil::System*, int character, int inputIndex) override
    {
        return note("char up " + std::to_string(character) + " " + std::to_string(inputIndex));
    }
    bool note(std::string line)
    {
        seen.push_back(std::move(line));
        // The fixed true lets each override return the note's result directly, which reports the
        // event as handled.
        return true;
    }
    std::vector<std::string> seen;
};

class MenuUpkeep : public MenuHostFixture
{
protected:
    void SetUp() override
    {
        MenuHostFixture::SetUp();
        // A fatal assertion in the base only leaves the base's own function, so without this check
        // the set-up would go on with a half-built fixture.
        if (HasFatalFailure()) return;
        // The link, the character queue and the master volume live outside the fixture. They are
        // set or saved here and put back in TearDown, so no test sees what another left behind.
        kv::ui::setMenuSessionLink(&link);
        kv::characterQueue().clear();
        savedMasterVolume = vesk::tyr3::sound::getSoundMasterVolume();
    }
    void TearDown() override
    {
        // This has to happen while the recording link still exists, because it is a member and
        // goes away with the fixture. Null brings back the program's own link.
        kv::ui::setMenuSessionLink(nullptr);
        kv::characterQueue().clear();
        vesk::tyr3::sound::setSoundMasterVolume(savedMasterVolume);
        MenuHostFixture::TearDown();
    }

    // Puts a recording pointer in the place of the GUI's own.
    RecordingPointer* recordPointer()
    {
        auto* recorder = new RecordingPointer;
        quil::Pointer** field = gui()->getPointerField();
        // The old pointer is destroyed before the field is overwritten, since the field is the
        // only handle on it here. The recorder then sits in the GUI's field, and the test gets a
        // plain pointer that it does not delete.
        if (*field) (*field)->destroy();
        *field = recorder;
        return recorder;
    }
    void frame(float seconds = 0.1f) { menu->updateMenu(seconds, 1.0f); }
    // The wide text the data object gives the menu files.
    std::u16string shownText(quil::Data* data) const
    {
        // Zeroed, so the conversion below gives an empty string when nothing is written.
        char16_t buffer[256] = {};
        data->getWideString(gui(), buffer, 256);
        return buffer;
    }

    RecordingLink link;
    apptest::FakeSound sound;
    // Declared after the fake sound, so it is destroyed first and the scope ends while the object
    // it points to is still alive.
    kv::ScopedSubsystem<kv::ISoundService, kv::NullSoundService> soundScope{&sound};
    float savedMasterVolume = 1.0f;
};

// ---- upkeep

TEST_F(MenuUpkeep, TheWantedScreenFollowsTheJoinAndLoadingState)
{
    struct Case
    {
        const char* what;
        int wanted;
        bool joining, menusActive;
        int loadState;
        int expected;
    };
    // Screen 1 holds only during a join, otherwise it falls back to 0. Screen 3 falls back only
    // when the menus are active and the load state is 0; a load state of 1 keeps it.
    for (const Case& c :
         {Case{"in-game asked, no join", 1, false, false, 0, 0},
          Case{"in-game asked while joining", 1, true, false, 0, 1},
          Case{"loading asked", 3, false, false, 0, 3}, Case{"loading asked, menu up", 3, false, true, 0, 0},
          Case{"loading asked, menu up, loading", 3, false, true, 1, 3}})
    {
        menu->screenWanted = c.wanted;
        menu->joining = c.joining;
        setup->menusActive = c.menusActive;
        menu->loadState = c.loadState;
        frame();
        EXPECT_EQ(menu->screenWanted, c.expected) << c.what;
    }
    // The password prompt and a failed join hold the loading screen too.
    menu->screenWanted = 3;
    menu->loadState = 0;
    // The last case switched menusActive on, so with load state 0 this is the fourth case again,
    // where 3 fell to 0. The password prompt is what makes the difference.
    menu->showPassword = 1;
    frame();
    EXPECT_EQ(menu->screenWanted, 3);
    EXPECT_FALSE(menu->isMainMenu) << "loading state 0 on the loading screen";
}

TEST_F(MenuUpkeep, MasterVolumeGameSoundsAndTheConsole)
{
    menu->masterVolume = 80;
    frame();
    // The expected value is written as a product because EXPECT_EQ compares floats exactly, and
    // 0.8f need not have the same bits.
    EXPECT_EQ(vesk::tyr3::sound::getSoundMasterVolume(), 80.0f * 0.01f);
    menu->disableSound = true;
    frame();
    EXPECT_EQ(vesk::tyr3::sound::getSoundMasterVolume(), 0.0f);
    EXPECT_TRUE(sound.volumes.empty()) << "no start mode: the game sounds play";

    // With start mode 2 the same frame also silences the game's sounds, through exactly one volume
    // call. Without a start mode the list stayed empty, although the master volume was already 0.
    menu->startingGame = 2;
    setup->consoleOpen = true;
    frame();
    ASSERT_EQ(sound.volumes.size(), 1u);
    EXPECT_EQ(sound.volumes[0], (std::pair<std::string, float>{"Default", 0.0f}));
    EXPECT_TRUE(setup->consoleOpen) << "the console stays open over the menu";
    // The opening effect starts once no video holds it back.
    EXPECT_EQ(menu->initEffect, 0);
    EXPECT_FALSE(menu->menuSoundsMuted);
}

TEST_F(MenuUpkeep, TheShowDelayRaisesTheMainMenuInItsEleventhFrame)
{
    menu->menuDelay = 2.0f;
    menu->isMainMenu = false;
    int frames = 0;
    // The limit of 20 turns a menu that never appears into a failed count instead of an endless
    // loop.
    while (!menu->isMainMenu && frames < 20)
    {
        frame(0.1f);
        ++frames;
    }
    // Eleven frames of 0.1 s are 1.1 s, so the menu comes up well before 2.0 s have passed, and
    // what is left of the delay is dropped to 0.
    EXPECT_EQ(frames, 11);
    EXPECT_EQ(menu->menuDelay, 0.0f);
}

TEST_F(MenuUpkeep, OverallDifficultyFollowsTheThreePageValues)
{
    struct Case
    {
        int lives, bots, skill;
        int difficulty;
    };
    // The difficulty is the sum of the three values as a percentage of 12, cut to a whole number:
    // 3 of 12 gives 25, 2 of 12 gives 16.67 and so 16, and 9 of 12 gives 75.
    for (const Case& c :
         {Case{1, 1, 1, 25}, Case{2, 0, 0, 16}, Case{4, 4, 4, 100}, Case{0, 0, 0, 0}, Case{3, 3, 3, 75}})
    {
        menu->skirmishNrOfLives = c.lives;
        menu->skirmishBotRatio = c.bots;
        menu->skirmishAiSkill = c.skill;
        // The campaign gets the same three numbers in other places, which shows that each value
        // weighs the same. For 2, 0, 0 its bot ratio is the 2, and the result is still 16.
        menu->campaignNrOfLives = c.skill;
        menu->campaignBotRatio = c.lives;
        menu->campaignAiSkill = c.bots;
        frame();
        EXPECT_EQ(menu->skirmishOverallDifficulty, c.difficulty) << c.lives + c.bots + c.skill;
        EXPECT_EQ(menu->campaignOverallDifficulty, c.difficulty) << c.lives + c.bots + c.skill;
    }
    // Only while the main menu is wanted.
    menu->joining = true;
    // Screen 1 needs the join, or the frame would put it back to 0. With lives now 0 a new
    // calculation would give 6 of 12, so 50; the old 75 shows that none took place.
    menu->screenWanted = 1;
    menu->skirmishNrOfLives = 0;
    frame();
    EXPECT_EQ(menu->skirmishOverallDifficulty, 75);
}

TEST_F(MenuUpkeep, TypedCharactersReachTheGuiAsKeysAndCharacters)
{
    RecordingPointer* pointer = recordPointer();
    // 8 and 9 arrive as the keys 15 and 16, the others as characters with their own code. The
    // unsigned type keeps 167 from turning negative. The 0 sends nothing itself, but it leaves the
    // 'b' in the queue.
    for (kv::u8 c : {kv::u8(8), kv::u8(9), kv::u8('A'), kv::u8(167), kv::u8(0), kv::u8('b')})
        kv::characterQueue().push(c);
    frame();
    EXPECT_EQ(pointer->seen, (std::vector<std::string>{"key down 15 0 1", "key up 15 0", "key down 16 0 1",
                                                       "key up 16 0", "char down 65 0 1", "char up 65 0",
                                                       "char down 167 0 1", "char up 167 0"}));
    // The character 0 ended the frame's draining; the rest comes in the next frame.
    pointer->seen.clear();
    frame();
    EXPECT_EQ(pointer->seen, (std::vector<std::string>{"char down 98 0 1", "char up 98 0"}));
    pointer->seen.clear();
    frame();
    EXPECT_TRUE(pointer->seen.empty());
}

TEST_F(MenuUpkeep, AnUnansweredAddServerTimesOutOnce)
{
    menu->addServerWaiting = true;
    // Seven seconds pass without a message and the eighth brings it. The ten seconds further down
    // are longer than the whole wait, so they would show a second message if the clock still ran.
    for (int i = 0; i < 7; ++i)
        frame(1.0f);
    EXPECT_EQ(menu->errorTextMode, 0);
    frame(1.0f);
    EXPECT_EQ(menu->errorTextMode, 1);
    EXPECT_EQ(menu->errorText, u"ADD_SERVER_TIME_OUT") << "no lexicon: the key itself";
    EXPECT_FALSE(menu->addServerWaiting);
    menu->errorTextMode = 0;
    frame(10.0f);
    EXPECT_EQ(menu->errorTextMode, 0);
    EXPECT_EQ(menu->addServerWaitClock, 0.0f);
}

TEST_F(MenuUpkeep, TheShownServerIsAskedAgainEveryFifteenSeconds)
{
    // The page's selection action shows the selected server's information.
    menu->internetPageActive = true;
    // The query takes the address from column 8 and the port from column 9 of the selected row,
    // and joins them with a colon.
    for (int c = 0; c < menu->internetServerList->getColumnCount(); ++c)
        menu->internetServerList->addTextCell(c, c == 8 ? "10.0.0.5" : c == 9 ? "14567" : "", 1, 1, 1, 1);
    menu->internetServerList->setSelectedRow(0);
    menu->showServerInfo = true;
    menu->isInRidezurezirMenu = 2;
    // Three times 5 s lands exactly on 15, which is not enough yet. The clock has to pass 15, so
    // the extra half second sets off the query and returns it to 0.
    for (int i = 0; i < 3; ++i)
        frame(5.0f);
    EXPECT_EQ(menu->internetServerInfoClock, 15.0f);
    EXPECT_EQ(menu->serverIpPort, "");
    frame(0.5f);
    EXPECT_EQ(menu->internetServerInfoClock, 0.0f);
    EXPECT_EQ(menu->serverIpPort, "10.0.0.5:14567") << "the query is the page's action";
    menu->internetPageActive = false;
    EXPECT_EQ(menu->lanServerInfoClock, 0.0f);

    // Each page has its own clock: 2 ran the internet one, 1 runs the local network's. Hiding the
    // server information sets the clock back to 0 instead of pausing it.
    menu->isInRidezurezirMenu = 1;
    frame(4.0f);
    EXPECT_EQ(menu->lanServerInfoClock, 4.0f);
    EXPECT_EQ(menu->internetServerInfoClock, 0.0f) << "held while its page is not shown";
    menu->showServerInfo = false;
    frame(4.0f);
    EXPECT_EQ(menu->lanServerInfoClock, 0.0f);
    // The local network's refresh clock advances while it is below 20 seconds.
    menu->lanRefreshClock = 19.5f;
    // The limit is checked before the step and not after it. 19.5 is below 20, so the full 4 s are
    // added and give 23.5; from there the clock stands still.
    frame(4.0f);
    EXPECT_EQ(menu->lanRefreshClock, 23.5f);
    frame(4.0f);
    EXPECT_EQ(menu->lanRefreshClock, 23.5f);
}

TEST_F(MenuUpkeep, WithoutMenuFilesNoScreenIsAskedFor)
{
    LogCapture log;
    // Must exist before the load, so that it catches the message about the absent menu files.
    setup->menusActive = true;
    menu->loadMenuFiles(7);
    EXPECT_FALSE(setup->menusActive) << "the world is drawn";
    EXPECT_TRUE(log.contains("No menu files"));
    EXPECT_TRUE(log.texts().empty()) << "nothing is loaded, so nothing fails";
    // There is no renderer to pass. With nothing loaded, painting has to withdraw the wanted
    // screen as well as the shown one, or it would be asked for again.
    menu->paint(nullptr);
    EXPECT_EQ(menu->screenShown, kv::ui::MenuScreenNone);
    EXPECT_EQ(menu->screenWanted, kv::ui::MenuScreenNone);
}

TEST_F(MenuUpkeep, PaintShowsTheLocalPlayersIconsOutsideTheGameView)
{
    vesk::tyr3::world::IPlayerManager* players = vesk::tyr3::world::playerManager();
    if (!players) GTEST_SKIP() << "no player manager in this program";
    auto* local =
        kv::game::KVPlayer::from(players->createPlayer(kv::game::KVPlayer::ClassId, "MenuLocal", -1));
    ASSERT_NE(local, nullptr);
    local->setTeam(2);
    players->setLocalPlayer(local);
    // The map screen loads no file; its missing node is only logged.
    menu->screenWanted = kv::ui::MenuScreenMap;
    // Set to a value other than 0, so that the check below proves paint cleared it.
    menu->showKit = 2;
    menu->paint(nullptr);
    EXPECT_EQ(menu->showKit, 0);
    EXPECT_FALSE(menu->showSoldierIcon) << "not alive";
    EXPECT_TRUE(menu->showIngameChat);

    local->setAlive(true);
    menu->paint(nullptr);
    EXPECT_TRUE(menu->showSoldierIcon);
    EXPECT_TRUE(menu->showVehicleIcon) << "it controls no soldier of its own";
    EXPECT_FALSE(menu->showWeaponIcon);

    // In the game view with the small map only the chat is shown.
    menu->inGameView = true;
    // The earlier paints had switched the chat on. It is turned off here so that only this paint
    // can bring it back.
    menu->showIngameChat = false;
    menu->paint(nullptr);
    EXPECT_TRUE(menu->showIngameChat);

    // The manager first lets go of the local player, then removes it, and the test's own reference
    // goes last, so the object is still valid in both calls.
    players->setLocalPlayer(nullptr);
    players->removePlayer(local);
    local->release(); // the reference createPlayer gave the test
}

// ---- message boxes

TEST_F(MenuUpkeep, MessageBoxesEndEditingAndLeaveTheOtherBoxAlone)
{
    // These nodes belong to no menu page and are tied to the menu only through its edit data, so a
    // message box can end their editing only by way of that data.
    auto field = std::make_unique<quil::KvEditNode>();
    field->setEditData(menu->playerNameEditData);
    auto portField = std::make_unique<quil::KvEditNode>();
    portField->setEditData(menu->confirmEditJoinServerPort);
    auto numbers = std::make_unique<quil::KvEditNodeInt>();
    numbers->setEditData(menu->editDataInt);
    // A second node on the same data: both must lose the focus, not just one of them.
    auto moreNumbers = std::make_unique<quil::KvEditNodeInt>();
    moreNumbers->setEditData(menu->editDataInt);
    auto editAll = [&]
    {
        // The list type is spelled out because the braces mix two pointer types, from which the
        // loop could not deduce one.
        for (quil::KvEditNode* node : std::initializer_list<quil::KvEditNode*>{
                 field.get(), portField.get(), numbers.get(), moreNumbers.get()})
            node->setFocusFlag(true);
    };
    auto editing = [&] { return field->focus || portField->focus || numbers->focus || moreNumbers->focus; };

    editAll();
    menu->showPopupMessage("ADD_SERVER_TIME_OUT");
    EXPECT_FALSE(editing());
    EXPECT_TRUE(menu->editDataInt->integerMode);
    // The two boxes keep separate states. For the error box 1 is a text given by key and 2 a
    // finished text; for the info box 1 is a message and 2 a wait message.
    EXPECT_EQ(menu->errorTextMode, 1);
    EXPECT_EQ(menu->errorText, u"ADD_SERVER_TIME_OUT");
    EXPECT_EQ(shownText(menu->errorTextData), u"ADD_SERVER_TIME_OUT");
    EXPECT_EQ(menu->showInfoText, 0);

    editAll();
    menu->showWaitMessage("INFO_MESSAGE_PLEASE_WAIT");
    EXPECT_FALSE(editing());
    EXPECT_EQ(menu->showInfoText, 2);
    EXPECT_EQ(shownText(menu->infoTextData), u"INFO_MESSAGE_PLEASE_WAIT");
    EXPECT_EQ(menu->errorTextMode, 1) << "the error box stays";
    menu->hideInfoMessage();
    EXPECT_EQ(menu->showInfoText, 0);
    // Hiding changes only the state; the text stays until the next message replaces it.
    EXPECT_EQ(menu->infoText, u"INFO_MESSAGE_PLEASE_WAIT");

    menu->showErrorText(u"ready text");
    EXPECT_EQ(menu->errorTextMode, 2);
    EXPECT_EQ(shownText(menu->errorTextData), u"ready text");
    menu->showInfoMessage("SOME_KEY");
    EXPECT_EQ(menu->showInfoText, 1);
    EXPECT_EQ(menu->errorText, u"ready text");
    menu->closeMessageBox();
    EXPECT_EQ(menu->showInfoText, 0);
    EXPECT_EQ(menu->errorTextMode, 2) << "nothing here hides the error box";
}

// ---- request pass

TEST_F(MenuUpkeep, OneRequestPerFrameAfterASkip)
{
    // Three requests are pending together, and each pass takes one: first the skip, then the
    // reconnect, then the sound. A pass that handled two would show up in the link's calls or in
    // the fields checked after it.
    menu->skipFrameRequest = true;
    menu->reconnectRequest = true;
    menu->soundApplyRequest = 2;
    menu->newPassword = "secret";
    menu->internetJoin = false;
    setup->menusActive = true;

    menu->processRequests();
    EXPECT_FALSE(menu->skipFrameRequest);
    EXPECT_TRUE(link.calls.empty()) << "the skip is the frame's one request";
    menu->processRequests();
    EXPECT_EQ(link.calls, (std::vector<std::string>{"reconnect secret", "class 5"}));
    EXPECT_FALSE(menu->reconnectRequest);
    EXPECT_FALSE(setup->menusActive) << "the game view shows";
    EXPECT_EQ(menu->soundApplyRequest, 2) << "waits for the next frame";
    menu->processRequests();
    EXPECT_EQ(menu->soundApplyRequest, 0);
    EXPECT_EQ(menu->showInfoText, 1);
    EXPECT_EQ(menu->infoText, u"CONFIRMATION_SAVE_RESTART_GAME");
    // Request 1 closes the box and opens none.
    menu->soundApplyRequest = 1;
    menu->processRequests();
    EXPECT_EQ(menu->showInfoText, 0);
}

TEST_F(MenuUpkeep, AReconnectGivesTheConnectionClassOfTheLineSpeed)
{
    struct Case
    {
        bool internet;
        int lineSpeed;
        bool answer;
        std::vector<std::string> calls;
    };
    // For an internet join the class is the line speed plus 2, so 0 gives 2 and 3 gives 5, while 4
    // sends no class. Any other join gets 5 whatever the speed. A refused reconnect sends no class
    // and leaves the menus up.
    for (const Case& c :
         {Case{true, 0, true, {"reconnect pw", "class 2"}}, Case{true, 3, true, {"reconnect pw", "class 5"}},
          Case{true, 4, true, {"reconnect pw"}}, Case{false, 4, true, {"reconnect pw", "class 5"}},
          Case{true, 1, false, {"reconnect pw"}}})
    {
        // All cases share one menu and one link, so everything a pass changes is set again before
        // the next.
        link.calls.clear();
        link.reconnectAnswer = c.answer;
        setup->menusActive = true;
        menu->internetJoin = c.internet;
        menu->lineSpeed = c.lineSpeed;
        menu->newPassword = "pw";
        menu->reconnectRequest = true;
        menu->processRequests();
        EXPECT_EQ(link.calls, c.calls) << c.internet << " " << c.lineSpeed;
        EXPECT_FALSE(menu->reconnectRequest);
        EXPECT_EQ(setup->menusActive, !c.answer);
    }
}

TEST_F(MenuUpkeep, ACampaignStartShowsTheLevelOnTheLoadingMenu)
{
    auto* game = new apptest::FakeGame;
    game->server = true;
    kv::setCurrentGame(game);
    menu->startGameRequest = true;
    menu->chosenLevelKey = "LEVEL_NAME_KEY";
    menu->processRequests();
    EXPECT_FALSE(menu->startGameRequest);
    EXPECT_EQ(menu->transitionEffect, 5);
    EXPECT_EQ(menu->loadState, 2);
    // The level is shown by its key, since no lexicon is there to translate it.
    EXPECT_EQ(shownText(menu->loadingLevelNameData), u"LEVEL_NAME_KEY");
    EXPECT_TRUE(setup->pauseToggleRequested) << "the game pauses";
    // The pause request and the current game are outside the menu, so the test takes both back
    // itself.
    setup->pauseToggleRequested = false;
    kv::setCurrentGame(nullptr);
}

TEST_F(MenuUpkeep, LocalGameSettingsOfThePages)
{
    struct Case
    {
        int skill, ratio;
        float aiSkill;
        int first, second;
    };
    // The skill is a quarter per step, so 3 gives 0.75, but 0 gives 0.5 and not 0. The bot ratio
    // selects a pair of numbers: 1 is 1 and 1, 2 is 3 and 4, 3 is 1 and 2, 4 is 1 and 3.
    for (const Case& c :
         {Case{1, 2, 0.25f, 3, 4}, Case{3, 3, 0.75f, 1, 2}, Case{4, 4, 1.0f, 1, 3}, Case{0, 1, 0.5f, 1, 1}})
    {
        menu->campaignAiSkill = c.skill;
        menu->campaignBotRatio = c.ratio;
        menu->campaignNrOfLives = 7;
        int first = 0, second = 0, lives = 0;
        float aiSkill = 0.0f;
        menu->getLocalGameSettings(true, first, second, lives, aiSkill);
        EXPECT_EQ(aiSkill, c.aiSkill);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
        EXPECT_EQ(lives, 7);
        // The test never sets the skirmish fields, so the different answers show that the flag
        // really selects the page. The 0.5 is again the answer for a skill of 0.
        menu->getLocalGameSettings(false, first, second, lives, aiSkill);
        EXPECT_EQ(aiSkill, 0.5f) << "the skirmish page's values";
        EXPECT_EQ(lives, 0);
    }
}

// ---- navigation and disconnect

TEST_F(MenuUpkeep, GoToInterfaceOpensThePageAndArmsTheShowDelay)
{
    LogCapture log;
    // An empty height map is enough for the folder to count as a level. It must be there before
    // initLevels, or the host page's list would have no row.
    folder->write("Kv2031/Levels/Sample/Heightmap.raw", "");
    menu->initLevels("Kv2031/Levels/");
    for (int page : {6, 5, 3})
    {
        // Reset for every page to values that differ from the expected ones, so each round proves
        // that goToInterface set them itself.
        menu->initEffect = -1;
        menu->showBackground = false;
        menu->menuDelay = 0.0f;
        menu->goToInterface(page);
        EXPECT_EQ(menu->navigate, page);
        EXPECT_EQ(menu->initEffect, 2);
        EXPECT_TRUE(menu->showBackground);
        EXPECT_EQ(menu->menuDelay, 2.0f);
    }
    EXPECT_TRUE(menu->internetPageActive) << "6 runs the internet join page's entry";
    ASSERT_NE(menu->levelsList, nullptr);
    EXPECT_EQ(menu->levelsList->getNumRows(), 1) << "3 runs the host page's entry, which lists the levels";
    // The single-player pages are not offered: the program goes on at the main menu, and no
    // box says so (a client that left a server comes back to page 1).
    for (int page : {0, 1})
    {
        menu->goToInterface(page);
        EXPECT_FALSE(setup->quitRequested);
        EXPECT_EQ(menu->showInfoText, 0) << page;
        EXPECT_EQ(menu->errorTextMode, 0) << page;
    }
}

// The page a game client goes back to when its connection ended, with its game still
// running: the menus come up over the game, which the player is out of as after Leave game
// (its sounds stop, Escape does not lead back into it). At start-up no game runs: only the page.
TEST_F(MenuUpkeep, APageAskedForOverARunningGameBringsUpTheMenusAndLeavesTheGame)
{
    for (bool running : {false, true})
    {
        SCOPED_TRACE(running);
        setup->gameRunning = running;
        setup->menusActive = false;
        // Mode 2 must survive when no game runs. With a running game it becomes -1, and one volume
        // call stops the game's sounds.
        menu->startingGame = 2;
        menu->playerDisconnected = false;
        sound.volumes.clear();
        menu->goToInterface(1);
        EXPECT_EQ(setup->menusActive, running);
        EXPECT_EQ(menu->playerDisconnected, running);
        EXPECT_EQ(menu->startingGame, running ? -1 : 2);
        EXPECT_EQ(sound.volumes.size(), running ? 1u : 0u);
    }
    setup->gameRunning = false;
}

TEST_F(MenuUpkeep, DisconnectRestartsIntoAPageOrLeavesTheServerInPlace)
{
    struct Case
    {
        int mode;
        std::vector<std::string> calls;
    };
    // In these modes the program restarts on a page: 0, 1 and 3 lead to the page of the same
    // number, 4 leads to page 1. The mode is kept and no sound is touched.
    for (const Case& c : {Case{0, {"restart +goToInterface 0"}}, Case{1, {"restart +goToInterface 1"}},
                          Case{3, {"restart +goToInterface 3"}}, Case{4, {"restart +goToInterface 1"}}})
    {
        link.calls.clear();
        menu->startingGame = c.mode;
        EXPECT_TRUE(menu->Disconnect());
        EXPECT_EQ(link.calls, c.calls) << c.mode;
        EXPECT_EQ(menu->startingGame, c.mode);
    }
    EXPECT_TRUE(sound.volumes.empty());

    link.calls.clear();
    // Mode 2 leaves the server without a restart: the client disconnects first, then the quiet
    // flag is cleared. This round goes through the page's action, which must have the same effect
    // and also closes the disconnect box.
    menu->startingGame = 2;
    menu->showDisconnect = 1;
    EXPECT_TRUE(menu->runAction("Join/Disconnect", "Disconnect"));
    EXPECT_EQ(link.calls, (std::vector<std::string>{"disconnect", "quiet"}));
    EXPECT_EQ(menu->startingGame, -1);
    EXPECT_EQ(menu->showDisconnect, 0);
    EXPECT_TRUE(menu->playerDisconnected);
    ASSERT_EQ(sound.volumes.size(), 1u);
    EXPECT_EQ(sound.volumes[0], (std::pair<std::string, float>{"Default", 0.0f}));
}
TEST_F(MenuUpkeep, TheProgramsOwnLinkAnswersThatNothingWasDoneWithoutAGameClient)
{
    // Takes out the recording link that SetUp installed, so the calls below reach the program's
    // own one.
    kv::ui::setMenuSessionLink(nullptr);
    LogCapture log;
    setup->menusActive = true;
    menu->reconnectRequest = true;
    menu->processRequests();
    EXPECT_FALSE(menu->reconnectRequest);
    EXPECT_TRUE(setup->menusActive) << "a reconnect without an earlier server leaves the menu up";
    EXPECT_FALSE(kv::ui::menuSessionLink().setConnectionClass(5));
    EXPECT_FALSE(kv::ui::menuSessionLink().disconnectClient());
    EXPECT_FALSE(kv::ui::menuSessionLink().clearQuietDisconnect());
    menu->startingGame = 2;
    // The menu's side of the disconnect does not depend on the link's answer: although the link
    // did nothing, the call succeeds and the mode becomes -1.
    EXPECT_TRUE(menu->Disconnect());
    EXPECT_EQ(menu->startingGame, -1);
    EXPECT_TRUE(log.texts().empty());
}
} // namespace
