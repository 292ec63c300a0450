// The per-frame HUD update over a game: the death texts and the spawn screen's timer, the
// chase camera line, the start messages of a network game, the round clock, the spawn
// tooltips; the team status with its ticket alarms and control-point bar; the spawn screen's
// actions; and the instrument values that need no world.
#include "HudUpdateFixture.h"

#include "foundation/ClassRegistry.h"
#include "game/KVSpawnPointManager.h"
#include "game/ScoreManager.h"
#include "game/classes/KVClassModule.h"
#include "gui/backend/Tyr3System.h"
#include "ui/hud/HudNode.h"
#include "ui/menuhost/MenuServices.h"
#include "world/Armor.h"
#include "world/FreeCamera.h"
#include "world/IArmor.h"
#include "world/ObjectTemplateManager.h"
#include "world/physics/FloatingBundle.h"
#include "world/physics/VehiclePhysicsModule.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
using hudupdatetest::HudUpdateFixture;
using hudupdatetest::RecordingSoundGroup;
using vesk::tyr3::f32;
using vesk::tyr3::i32;
namespace GameState = kv::game::GameState;

// ---- death, respawn and the spawn screen

class HudDeath : public HudUpdateFixture
{
protected:
    void SetUp() override
    {
        HudUpdateFixture::SetUp();
        game->setGameState(GameState::Playing);
        local->setAlive(false);
        local->setRespawnDelay(7.8f);
    }
};

TEST_F(HudDeath, DyingShowsTheSecondsToSpawnAndOpensTheSpawnScreenAfterFiveUnpausedSeconds)
{
    frame();
    EXPECT_FALSE(menu->isAlive);
    EXPECT_EQ(menu->timerText, text("TIME_TO_SPAWN"));
    EXPECT_EQ(menu->timer, 7);
    EXPECT_TRUE(menu->deathTimerRunning);

    // Paused play does not count.
    game->setGameState(GameState::Paused);
    for (int n = 0; n < 80; ++n)
        frame(0.1f);
    EXPECT_FALSE(menu->spawnSelection);
    EXPECT_TRUE(menu->showPauseMessage);

    game->setGameState(GameState::Playing);
    for (int n = 0; n < 45; ++n)
        frame(0.1f);
    EXPECT_FALSE(menu->spawnSelection) << "4.5 s of play";
    for (int n = 0; n < 10; ++n)
        frame(0.1f);
    EXPECT_TRUE(menu->spawnSelection);
    EXPECT_FALSE(menu->showPauseMessage);
    EXPECT_EQ(menu->spawnText, menu->respawnNotSelectedText);
}

TEST_F(HudDeath, WithASelectedSpawnPointTheScreenNeverOpensByItself)
{
    local->setSpawnGroup(2);
    for (int n = 0; n < 100; ++n)
        frame(0.1f);
    EXPECT_FALSE(menu->spawnSelection);
    EXPECT_EQ(menu->spawnText, menu->respawnSelectedText);
}

// A dead player's committed group that the other team takes is his choice no more, even after
// he closed the spawn screen: the server's copy is cleared, the HUD asks him to choose and the
// death timer puts the screen up again.
TEST_F(HudDeath, AChosenGroupTheOtherTeamTakesEndsTheChoiceAndTheScreenComesBack)
{
    lines("SpawnPointManager.group 2\nSpawnPointManager.groupTeam 1");
    menu->selectedSpawnGroup = 2;
    ASSERT_TRUE(menu->DoneSpawnInterface());
    ASSERT_EQ(local->getSpawnGroup(), 2);
    for (int n = 0; n < 60; ++n)
    {
        frame(0.1f);
        menu->repeatSpawnChoice(0.1f);
    }
    EXPECT_FALSE(menu->spawnSelection) << "a chosen point keeps the screen down";
    EXPECT_EQ(menu->spawnText, menu->respawnSelectedText);

    lines("SpawnPointManager.group 2\nSpawnPointManager.groupTeam 2");
    menu->repeatSpawnChoice(0.1f);
    EXPECT_FALSE(menu->spawnChoicePending);
    EXPECT_EQ(local->getSpawnGroup(), 0);
    frame(0.1f);
    EXPECT_TRUE(menu->spawnSelection);
    EXPECT_EQ(menu->spawnText, menu->respawnNotSelectedText);
    // Taken back, the group is not asked for again by itself: he chooses on the screen.
    lines("SpawnPointManager.group 2\nSpawnPointManager.groupTeam 1");
    for (int n = 0; n < 20; ++n)
        menu->repeatSpawnChoice(0.1f);
    EXPECT_EQ(local->getSpawnGroup(), 0);
}

TEST_F(HudDeath, BeforeTheRoundTheTimerTellsTheTimeToStart)
{
    game->setGameState(GameState::BeforeRound);
    frame();
    EXPECT_EQ(menu->timerText, text("TIME_TO_START"));
}

TEST_F(HudDeath, TheChaseCameraNamesTheFollowedPlayerAndHisHealth)
{
    kv::game::KVPlayer* mate = addPlayer("Mate", 1);
    ASSERT_NE(mate, nullptr);
    vesk::tyr3::world::PlayerObject* body = makeObject("mate_body");
    ASSERT_NE(body, nullptr);
    vesk::tyr3::world::IArmor* armor = vesk::tyr3::world::Armor::create(nullptr);
    ASSERT_NE(armor, nullptr);
    armor->setMaxHitPoints(100.0f);
    armor->setHitPoints(37.9f);
    body->setComponent(vesk::tyr3::world::ComponentId::Armor, armor);
    armor->release();
    mate->setSecondaryObject(body);
    vesk::tyr3::world::IObjectTemplate* camTemplate =
        vesk::tyr3::world::objectTemplateManager()->createTemplate(
            vesk::tyr3::world::FreeCameraTemplate::ClassId, "deathcam");
    ASSERT_NE(camTemplate, nullptr);
    auto* camera = dynamic_cast<vesk::tyr3::world::FreeCamera*>(camTemplate->createObject());
    ASSERT_NE(camera, nullptr);
    local->setEntryPointObject(camera);
    ASSERT_EQ(local->getFreeCamera(), camera);
    camera->setFollowedPlayerId(mate->getPlayerId());
    menu->primaryKeyTexts[66] = u"C";

    frame();
    EXPECT_TRUE(menu->showChaseCamera);
    EXPECT_EQ(menu->chaseCameraPlayerName, u"Mate[37%]");
    EXPECT_EQ(menu->chaseCameraToggle, u"C: " + text("DEATH_CAMERA_TOGGLE"));
    EXPECT_FALSE(menu->showCrossHair);

    // Without armour the percentage reads -1; an unknown player hides the line.
    body->setComponent(vesk::tyr3::world::ComponentId::Armor, nullptr);
    frame();
    EXPECT_EQ(menu->chaseCameraPlayerName, u"Mate[-1%]");
    camera->setFollowedPlayerId(99);
    frame();
    EXPECT_FALSE(menu->showChaseCamera);
}

TEST_F(HudDeath, LosingTheChosenGroupOpensTheScreenOnceAndSpawningClearsTheNotice)
{
    // Group 1 belongs to team 2: the local player's selection points at the enemy.
    ASSERT_NE(kv::game::getSpawnPointManager(), nullptr);
    lines("SpawnPointManager.group 1\nSpawnPointManager.groupTeam 2");
    ASSERT_NE(kv::game::getSpawnPointManager()->getGroup(1), nullptr);
    menu->selectedSpawnGroup = 1;
    frame();
    EXPECT_TRUE(menu->showLostSpawnPoint);
    EXPECT_TRUE(menu->spawnSelection);
    frame();
    EXPECT_FALSE(menu->showSpawnText);
    local->setAlive(true);
    frame();
    EXPECT_FALSE(menu->showLostSpawnPoint);
}

// ---- alive, tooltips, messages and the clock

TEST_F(HudUpdateFixture, TheFirstAliveFrameQueuesTheSpawnTooltipsOfTheKitOnce)
{
    game->setGameState(GameState::Playing);
    menu->toolTip = true;
    local->setAlive(true);
    menu->wasAlive = false;
    menu->gameKit = 3;
    menu->primaryKeyTexts[24] = u"X";
    frame();
    EXPECT_TRUE(menu->isAlive);
    EXPECT_TRUE(menu->showRadioIcons);
    EXPECT_TRUE(menu->redrawPrimaryAmmo);
    // One tooltip opens per free frame, in the order they were queued.
    std::vector<i32> shown;
    for (int n = 0; n < 10; ++n)
    {
        if (menu->showToolTip)
        {
            shown.push_back(menu->toolTipIndex);
            if (menu->toolTipIndex == 1)
            {
                EXPECT_EQ(menu->toolTipKeys[0], u"X: ");
            }
            menu->closeTooltip(u32(menu->toolTipIndex));
        }
        frame();
    }
    EXPECT_EQ(shown, (std::vector<i32>{30, 1, 5, 22}))
        << "the respawn tip, then the interface, medic and radio";
    EXPECT_FALSE(menu->showToolTip) << "queued only on the first alive frame, each once";
}

TEST_F(HudUpdateFixture, DeathForgetsTheSelectedItemAndASpawnStartsThePostSpawnCount)
{
    game->setGameState(GameState::Playing);
    menu->showSelectedItem(3);
    EXPECT_EQ(setup->selectedItemNumber, 3);
    local->setAlive(false);
    menu->wasAlive = true;
    frame();
    EXPECT_EQ(setup->selectedItemNumber, 0);
    EXPECT_EQ(setup->postSpawnCounter, 0);
    local->setAlive(true);
    frame();
    EXPECT_EQ(setup->postSpawnCounter, 1);
    // Only the first alive frame starts it.
    setup->postSpawnCounter = 4;
    frame();
    EXPECT_EQ(setup->postSpawnCounter, 4);
}

TEST_F(HudUpdateFixture, TheRoundClockCountsDownTheTimeLimit)
{
    game->setGameState(GameState::Playing);
    local->setAlive(true);
    game->setTimeLimit(1800);
    hooks.clock = 65.5;
    frame();
    EXPECT_TRUE(menu->showTime);
    EXPECT_EQ(menu->time, "28:54");
    game->setTimeLimit(0);
    frame();
    EXPECT_FALSE(menu->showTime);
}

TEST_F(HudUpdateFixture, TheFirstFrameReadsTheArmiesVoicesFromTheTeamsSoldiers)
{
    EXPECT_EQ(menu->redVoice, -1) << "no army data read yet";
    EXPECT_EQ(menu->blueVoice, -1);
    game->setTeamSkin(1, "CoastSoldier");
    game->setTeamSkin(2, "EastSoldier");
    game->setGameState(GameState::Playing);
    frame();
    EXPECT_EQ(menu->redVoice, 4);
    EXPECT_EQ(menu->blueVoice, 2);
}

// A GUI system that records the names of the pictures asked of it.
class PictureRecordingSystem final : public vesk::tyr3::menu::Tyr3System
{
public:
    using Tyr3System::Tyr3System;
    vesk::quil::Picture* findPicture(const char* name) override
    {
        asked().push_back(name ? name : "");
        return Tyr3System::findPicture(name);
    }
    static std::vector<std::string>& asked()
    {
        static std::vector<std::string> names;
        return names;
    }
};

vesk::tyr3::menu::Tyr3System* makePictureRecordingSystem(f32 width, f32 height)
{
    return new PictureRecordingSystem(width, height);
}

TEST_F(HudUpdateFixture, TheMinimapTakesTheLevelsMapAndTheTeamsPicturesWhenTheLevelChanges)
{
    setup->menu = nullptr;
    menu = std::make_unique<kv::ui::KVMenu>(&makePictureRecordingSystem);
    setup->menu = menu.get();
    ASSERT_NE(menu->getHudNode(), nullptr);
    auto& asked = PictureRecordingSystem::asked();
    asked.clear();
    frame();
    const std::vector<std::string> first = {"../../Kv2031/Levels/Test/Textures/InGameMap.tga",
                                            "flag_north.tga",
                                            "flag_west.tga",
                                            "conp_north.tga",
                                            "Baseflag_conp_north.tga",
                                            "conp_west.tga",
                                            "baseflag_conp_west.tga"};
    EXPECT_EQ(asked, first);
    // Nothing is asked again while the level stays; a new level's pictures are.
    asked.clear();
    frame();
    EXPECT_TRUE(asked.empty());
    game->levelPath = "Kv2031/Levels/Other/";
    frame();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), "../../Kv2031/Levels/Other/Textures/InGameMap.tga");
    asked.clear();
    // A game without a level (a client whose connection ended) asks for no map of a missing
    // file: the last one stays.
    game->levelPath.clear();
    frame();
    EXPECT_TRUE(asked.empty());
}

TEST_F(HudUpdateFixture, ANetworkGameWaitsForPlayersThenShowsTheRestartOnce)
{
    game->setGameState(GameState::Playing);
    local->setAlive(true);
    menu->startingGame = 3;
    frame();
    EXPECT_TRUE(menu->statusMessageShown);
    EXPECT_EQ(menu->statusMessage, text("INFO_MESSAGE_GAME_NOT_STARTED") + u" 1");
    EXPECT_FALSE(menu->startMessageLatched);

    addPlayer("Second", 2);
    frame(0.1f);
    EXPECT_EQ(menu->statusMessage, text("INFO_MESSAGE_GAME_IS_RESTARTING"));
    EXPECT_TRUE(menu->startMessageLatched);
    // Hidden once less than a second of its six remains.
    for (int n = 0; n < 49; ++n)
        frame(0.1f);
    EXPECT_TRUE(menu->statusMessageShown);
    frame(0.1f);
    frame(0.1f);
    EXPECT_FALSE(menu->statusMessageShown);
}

TEST_F(HudUpdateFixture, ALocalGameShowsNoStartMessageAndNoLocalPlayerDoesNothing)
{
    game->setGameState(GameState::Playing);
    menu->startingGame = -1;
    frame();
    EXPECT_FALSE(menu->statusMessageShown);
    menu->isMainMenu = true;
    EXPECT_EQ(menu->updateHud(0.1f, 1.0f, nullptr, nullptr), 0.0f);
    EXPECT_TRUE(menu->isMainMenu);
}

TEST_F(HudUpdateFixture, TheRoundOverShowsTheDebriefingAndArmsTheNextRound)
{
    game->setGameState(GameState::RoundEnded);
    menu->startMessageLatched = true;
    frame();
    EXPECT_EQ(menu->screenWanted, kv::ui::MenuScreenLoading);
    EXPECT_FALSE(menu->startMessageLatched);
    EXPECT_TRUE(menu->spawnScreenAfterMessage);
    game->setGameState(GameState::Playing);
    frame();
    EXPECT_EQ(menu->screenWanted, kv::ui::MenuScreenInGame);
}

// A join from the menus ends when the in-game screen takes over from its loading screen:
// the menus put up over the game are then the main menu's, not the HUD left standing.
TEST_F(HudUpdateFixture, TheInGameScreenEndsAJoinFromTheMenus)
{
    game->setGameState(GameState::Playing);
    menu->startingGame = 2;
    menu->joining = true;
    menu->loadState = 1;
    menu->screenWanted = kv::ui::MenuScreenLoading;
    frame();
    EXPECT_EQ(menu->screenWanted, kv::ui::MenuScreenInGame);
    EXPECT_FALSE(menu->joining);
    setup->menusActive = true;
    menu->updateMenu(0.1f, 1.0f);
    EXPECT_EQ(menu->screenWanted, kv::ui::MenuScreenMain);
}

// The debriefing names the round's winner and gives the level's text of the local side's
// outcome (team 1 is red, team 2 blue; a major victory is type 2 or 3).
TEST_F(HudUpdateFixture, TheDebriefingNamesTheWinnerAndTheLevelsWordsForTheLocalSide)
{
    // A fresh score manager of its own, as the game module's start leaves one.
    kv::game::ScoreManager* scores = kv::game::createScoreManager();
    ASSERT_NE(scores, nullptr);
    kv::ui::LevelMenuInfo level;
    level.levelName = "Here";
    level.redMajorVictory = "red_major_victory";
    level.redMinorDefeat = "red minor defeat";
    level.blueMinorVictory = "blue minor victory";
    level.blueMajorDefeat = "blue major defeat";
    menu->levelMenuInfos.push_back(level);
    game->levelPath = "Kv2031/Levels/Here/";
    struct Case
    {
        vesk::tyr3::u8 winner, victoryType;
        i32 localTeam;
        const char* heading;
        const char* text;
    };
    const Case cases[] = {
        {1, kv::game::VictoryType::Total, 1, "DEBRIEFING_RED_WINS", "red major victory"},
        {2, kv::game::VictoryType::Minor, 1, "DEBRIEFING_BLUE_WINS", "red minor defeat"},
        {2, kv::game::VictoryType::Minor, 2, "DEBRIEFING_BLUE_WINS", "blue minor victory"},
        {1, kv::game::VictoryType::Major, 2, "DEBRIEFING_RED_WINS", "blue major defeat"},
        {0, kv::game::VictoryType::Draw, 1, "DEBRIEFING_DRAW", ""},
    };
    for (const Case& c : cases)
    {
        // The winner is decided in play; the round is over then.
        game->setGameState(GameState::Playing);
        scores->setWinner(c.winner);
        scores->setVictoryType(c.victoryType);
        local->setTeam(c.localTeam);
        game->setGameState(GameState::RoundEnded);
        frame();
        EXPECT_EQ(menu->showDebriefing, 1);
        EXPECT_EQ(menu->debriefingHeading, text(c.heading)) << c.heading;
        EXPECT_EQ(menu->debriefingText, kv::ui::widenBytes(c.text)) << c.text;
    }
    EXPECT_NE(text("DEBRIEFING_RED_WINS"), text("DEBRIEFING_BLUE_WINS")) << "the lexicon has the texts";
}

// After the restart message the spawn screen opens for a player still waiting, not over one
// who is in play again; a screen still up from the wait closes when he spawns.
TEST_F(HudUpdateFixture, TheNextRoundsSpawnScreenIsForWaitingPlayersAndGoesAtTheSpawn)
{
    game->setGameState(GameState::Playing);
    for (const bool alive : {true, false})
    {
        local->setAlive(alive);
        menu->setSpawnSelectionMode(false);
        menu->spawnScreenAfterMessage = true;
        menu->statusMessageTimer = 1.05f;
        frame(0.1f);
        EXPECT_FALSE(menu->spawnScreenAfterMessage);
        EXPECT_EQ(menu->spawnSelection, !alive) << (alive ? "in play" : "waiting");
    }
    ASSERT_TRUE(menu->spawnSelection);
    local->setAlive(true);
    frame();
    EXPECT_FALSE(menu->spawnSelection) << "the screen stays over the new soldier";
}

// ---- team status and ticket alarms

class TeamStatus : public HudUpdateFixture
{
protected:
    void SetUp() override
    {
        HudUpdateFixture::SetUp();
        scores = kv::game::createScoreManager();
        ASSERT_NE(scores, nullptr);
        game->setGameState(GameState::Playing);
        menu->hudInitialised = true;
        menu->toolTip = true;
        menu->hudAlertSounds() = &alerts;
        menu->heartbeatSound() = &heart;
    }
    void TearDown() override
    {
        kv::game::releaseScoreManager();
        HudUpdateFixture::TearDown();
    }
    kv::game::ScoreManager* scores = nullptr;
    RecordingSoundGroup alerts;
    RecordingSoundGroup heart;
};

TEST_F(TeamStatus, TheTicketsAndRoundsOfBothTeamsAreShownNeverBelowZero)
{
    scores->getTeamScore(1).tickets = -4;
    scores->getTeamScore(2).tickets = 12;
    scores->getTeamScore(1).roundsWon = 2;
    menu->updateTeamStatus();
    EXPECT_EQ(menu->redTicket, "0");
    EXPECT_EQ(menu->blueTicket, "12");
    EXPECT_EQ(menu->redRoundWon, 2);
    EXPECT_EQ(menu->radioGameMode, 1);
    EXPECT_TRUE(menu->showMapCoordinates);
}

TEST_F(TeamStatus, LowTicketRatiosRaiseTheWarningTheHeartbeatAndTheTooltip)
{
    // 10 of 50 lies just above a fifth in single precision: nothing.
    menu->updateTicketAlarm(10.0f, 50.0f);
    EXPECT_EQ(menu->hudAlertsPlayed[3], 0);
    EXPECT_FALSE(menu->showToolTip);
    // 9 of 50: the warning once, and the tooltip.
    menu->updateTicketAlarm(9.0f, 50.0f);
    menu->updateTicketAlarm(9.0f, 50.0f);
    EXPECT_EQ(menu->hudAlertsPlayed[3], 1);
    EXPECT_TRUE(menu->showToolTip);
    EXPECT_EQ(menu->toolTipIndex, 29);
    EXPECT_EQ(menu->toolTipKeyString, text("TOOLTIP_TICKETLOW"));
    EXPECT_FALSE(heart.running);
}

TEST_F(TeamStatus, TheHeartbeatLevelRisesInStepsAndStopsWithoutTickets)
{
    struct Case
    {
        f32 tickets, start;
        f32 level; // -1: no heartbeat
    } cases[] = {
        {1.0f, 20.0f, -1.0f}, // one twentieth lies just above 0.05: the warning branch
        {2.0f, 50.0f, 0.6f},  // just below 0.04
        {1.0f, 25.0f, 0.6f},  // one twenty-fifth lies just below 0.04 in single precision
        {9.0f, 200.0f, 0.4f}, {1.0f, 100.0f, 1.0f}, // just below 0.01
        {7.0f, 250.0f, 0.7f},
    };
    for (const Case& c : cases)
    {
        heart.running = false;
        heart.controllers[0] = heart.controllers[1] = -1.0f;
        menu->updateTicketAlarm(c.tickets, c.start);
        if (c.level < 0.0f)
            EXPECT_FALSE(heart.running) << c.tickets << " of " << c.start;
        else
        {
            EXPECT_TRUE(heart.running) << c.tickets << " of " << c.start;
            EXPECT_FLOAT_EQ(heart.controllers[0], c.level) << c.tickets << " of " << c.start;
            EXPECT_FLOAT_EQ(heart.controllers[1], c.level);
        }
    }
    menu->showToolTip = false;
    menu->updateTicketAlarm(0.0f, 50.0f);
    EXPECT_FALSE(heart.running);
    EXPECT_FALSE(menu->showBlueTicketBlink);
    EXPECT_FALSE(menu->showRedTicketBlink);
}

TEST_F(TeamStatus, AStartOfNoTicketsAndAnotherGameStateRaiseNothing)
{
    menu->updateTicketAlarm(0.0f, 0.0f);
    EXPECT_EQ(menu->hudAlertsPlayed[3], 0);
    EXPECT_FALSE(menu->showToolTip);
    EXPECT_FALSE(heart.running);
    game->setGameState(GameState::Paused);
    menu->updateTicketAlarm(2.0f, 50.0f);
    EXPECT_FALSE(heart.running);
    // The loading screen stops a running heartbeat.
    game->setGameState(GameState::Playing);
    menu->updateTicketAlarm(2.0f, 50.0f);
    ASSERT_TRUE(heart.running);
    menu->showLoadingText = true;
    menu->updateTicketAlarm(2.0f, 50.0f);
    EXPECT_FALSE(heart.running);
}

TEST_F(TeamStatus, TheWarningReArmsOnlyAboveAFifth)
{
    for (f32 ratio : {0.3f, 0.15f, 0.25f, 0.15f})
        menu->updateTicketAlarm(ratio * 100.0f, 100.0f);
    EXPECT_EQ(menu->hudAlertsPlayed[3], 2);
    // Without the alerts' member the flag stays clear.
    menu->hudAlertSounds() = nullptr;
    menu->updateTicketAlarm(30.0f, 100.0f);
    menu->updateTicketAlarm(15.0f, 100.0f);
    EXPECT_FALSE(menu->lowTicketWarned);
}

TEST_F(TeamStatus, TheLocalTeamsStatusFeedsItsAlarmOnly)
{
    game->setGamePlayMode(kv::game::GPM_CQ);
    local->setTeam(2);
    scores->getTeamScore(2).tickets = 9;
    scores->getTeamScore(1).tickets = 1;
    game->setStartTickets(2, 50);
    game->setStartTickets(1, 50);
    menu->updateTeamStatus();
    EXPECT_EQ(menu->hudAlertsPlayed[3], 1);
    EXPECT_FALSE(heart.running) << "team 1's single ticket is not the local team's";
}

TEST_F(TeamStatus, BlinkRequestsWarnTheLocalSideOnce)
{
    game->setGamePlayMode(kv::game::GPM_CQ);
    menu->setRedTicketBlink(true);
    menu->setRedTicketBlink(true);
    menu->setBlueTicketBlink(true);
    EXPECT_TRUE(menu->showRedTicketBlink);
    EXPECT_TRUE(menu->showBlueTicketBlink);
    EXPECT_EQ(menu->hudAlertsPlayed[2], 1);
    menu->setRedTicketBlink(false);
    menu->setRedTicketBlink(true);
    EXPECT_EQ(menu->hudAlertsPlayed[2], 2);
    // Another play mode leaves the requests as they are.
    game->setGamePlayMode(kv::game::GPM_TDM);
    menu->setRedTicketBlink(false);
    EXPECT_TRUE(menu->showRedTicketBlink);
}

TEST_F(TeamStatus, TheDesertionWarningHasItsOwnAlertSound)
{
    menu->playDesertionSound();
    EXPECT_EQ(menu->hudAlertsPlayed[kv::ui::KVMenu::SoundDesertion], 1);
    EXPECT_EQ(menu->hudAlertsPlayed[2], 0) << "not the ticket warning";
    // Held back while the menu sounds are.
    menu->menuSoundsMuted = true;
    menu->playDesertionSound();
    menu->menuSoundsMuted = false;
    EXPECT_EQ(menu->hudAlertsPlayed[kv::ui::KVMenu::SoundDesertion], 1);
}

TEST_F(TeamStatus, TheControlPointBarFillsBlueFromTheLeftAndRedFromTheRight)
{
    struct Case
    {
        i32 changeable, blue, red;
        std::array<i32, 7> bar;
    } cases[] = {
        {5, 2, 1, {2, 2, 0, 0, 1, 9, 9}},
        {-1, 2, 1, {9, 9, 9, 9, 9, 9, 9}}, // not known yet: nothing is written
        {9, 8, 0, {2, 2, 2, 2, 2, 2, 2}},  // more points than slots: only the seven
        {3, 0, 3, {1, 1, 1, 9, 9, 9, 9}},
    };
    for (const Case& c : cases)
    {
        menu->controlPoints.fill(9);
        menu->fillControlPointBar(c.changeable, c.blue, c.red);
        EXPECT_EQ(menu->controlPoints, c.bar) << c.changeable << " " << c.blue << " " << c.red;
    }
}

// ---- the spawn screen's actions

TEST_F(HudUpdateFixture, TheSpawnScreenChoosesKitAndGroupAndCloses)
{
    menu->setSpawnSelectionMode(true);
    EXPECT_TRUE(menu->spawnSelection);
    EXPECT_TRUE(menu->inGameView);
    menu->selectedKit = 3;
    EXPECT_TRUE(menu->OnKitSelect());
    EXPECT_EQ(local->getKit(), 3);
    // Spawn with no point chosen: the screen stays up for the choice.
    EXPECT_TRUE(menu->DoneSpawnInterface());
    EXPECT_TRUE(menu->spawnSelection);
    EXPECT_FALSE(menu->spawnScreenDismissed);
    EXPECT_EQ(local->getSpawnGroup(), 0);
    EXPECT_EQ(setup->afterMenuGuardTicks, 0) << "the screen is still up";
    menu->selectedSpawnGroup = 2;
    menu->showLostSpawnPoint = true;
    EXPECT_TRUE(menu->DoneSpawnInterface());
    EXPECT_EQ(local->getSpawnGroup(), 2);
    EXPECT_EQ(local->getKit(), 3);
    EXPECT_FALSE(menu->showLostSpawnPoint);
    EXPECT_TRUE(menu->spawnScreenDismissed);
    EXPECT_FALSE(menu->spawnSelection);
    // The click on Spawn must not fire the new soldier's weapon: the guard holds the input.
    EXPECT_EQ(setup->afterMenuGuardTicks, kv::Setup::AfterMenuGuardLimit);

    setup->afterMenuGuardTicks = 0;
    menu->setSpawnSelectionMode(true);
    EXPECT_TRUE(menu->CloseSpawnInterface());
    EXPECT_FALSE(menu->spawnSelection);
    EXPECT_EQ(local->getSpawnGroup(), 2);
    EXPECT_EQ(setup->afterMenuGuardTicks, kv::Setup::AfterMenuGuardLimit);
    setup->afterMenuGuardTicks = 0;
}

// The committed choice is asked for again once a second while the player waits (a round
// reset clears it on the server), with the kit picked last, not while he lives, and no more
// once he changes team or the group is the other team's.
TEST_F(HudUpdateFixture, TheCommittedSpawnChoiceIsAskedForAgainWhileThePlayerWaits)
{
    lines("SpawnPointManager.group 2\nSpawnPointManager.groupTeam 1\n"
          "SpawnPointManager.group 3\nSpawnPointManager.groupTeam 2");
    ASSERT_NE(kv::game::getSpawnPointManager()->getGroup(2), nullptr);
    const auto commit = [&](i32 group)
    {
        menu->selectedKit = 4;
        menu->selectedSpawnGroup = group;
        ASSERT_TRUE(menu->DoneSpawnInterface());
    };
    // Cleared as a round reset clears it; `ticks` of a tenth of a second each.
    const auto resetAndTick = [&](int ticks)
    {
        local->setSpawnGroup(0);
        local->setKit(0);
        for (int n = 0; n < ticks; ++n)
            menu->repeatSpawnChoice(0.1f);
        return local->getSpawnGroup();
    };

    commit(2);
    EXPECT_EQ(resetAndTick(9), 0) << "asked again within the second";
    EXPECT_EQ(resetAndTick(2), 2);
    EXPECT_EQ(local->getKit(), 4);

    local->setAlive(true);
    EXPECT_EQ(resetAndTick(11), 0) << "not while he lives";
    local->setAlive(false);
    EXPECT_EQ(resetAndTick(11), 2) << "after a death or a round reset the choice holds";
    // A kit picked while he lives (on the screen F10 brings up) is the one the choice carries.
    local->setAlive(true);
    menu->selectedKit = 1;
    EXPECT_TRUE(menu->OnKitSelect());
    local->setAlive(false);
    EXPECT_EQ(resetAndTick(11), 2);
    EXPECT_EQ(local->getKit(), 1) << "the kit picked last";

    commit(2);
    menu->allowTeamChange = 1; // the question's Yes
    EXPECT_TRUE(menu->ChangeTeam());
    EXPECT_EQ(menu->allowTeamChange, 0) << "the answered question goes";
    local->setTeam(1);
    EXPECT_EQ(resetAndTick(11), 0) << "a team change drops the choice";

    commit(3);
    EXPECT_EQ(resetAndTick(11), 0) << "the other team's group is not asked for";

    const std::string level = game->levelPath;
    commit(2);
    game->levelPath = "Kv2031/Levels/Other/";
    EXPECT_EQ(resetAndTick(11), 0) << "another level drops the choice";
    game->levelPath = level;
    EXPECT_EQ(resetAndTick(11), 0) << "and it stays dropped";
}

// ---- the loading mode (the in-game menu key's page)

TEST_F(HudUpdateFixture, TheLoadingModeOfALivingSoldierShowsTheKitScreenAndPutsBackWhatItCleared)
{
    local->setAlive(true);
    frame();
    menu->fullscreenMap = true;
    menu->scopeIndex = 1;
    menu->showScoreBoard = true;
    menu->setLoadingMode(true);
    EXPECT_TRUE(menu->isLoadingMode());
    EXPECT_TRUE(menu->spawnSelection) << "the spawn screen with its kit choice";
    EXPECT_FALSE(menu->fullscreenMap);
    EXPECT_EQ(menu->scopeIndex, 0);
    EXPECT_FALSE(menu->showScoreBoard);
    for (int n = 0; n < 20; ++n)
        frame(0.1f);
    EXPECT_TRUE(menu->isLoadingMode()) << "opened in play, it stays until the player leaves it";
    menu->setLoadingMode(false);
    EXPECT_FALSE(menu->isLoadingMode());
    EXPECT_FALSE(menu->spawnSelection);
    EXPECT_TRUE(menu->fullscreenMap);
    EXPECT_EQ(menu->scopeIndex, 1);
    menu->setLoadingMode(false);
    EXPECT_TRUE(menu->fullscreenMap) << "a second leave changes nothing";
}

TEST_F(HudDeath, AtTheDeathTheLoadingModeWaitsForTheDeathCameraAndEndsWithTheRespawn)
{
    // The death as the game client reports it: before the HUD has seen it.
    menu->setLoadingMode(true);
    EXPECT_FALSE(menu->isLoadingMode()) << "the death camera first";
    EXPECT_FALSE(menu->spawnSelection);
    for (int n = 0; n < 45; ++n)
        frame(0.1f);
    EXPECT_FALSE(menu->spawnSelection);
    for (int n = 0; n < 10; ++n)
        frame(0.1f);
    EXPECT_TRUE(menu->spawnSelection) << "the page after the death camera";
    EXPECT_TRUE(menu->isLoadingMode());

    // The in-game menu key while dead: back to the death view, and the page again.
    menu->leaveLoadingMode();
    EXPECT_FALSE(menu->isLoadingMode());
    EXPECT_FALSE(menu->spawnSelection);
    EXPECT_EQ(setup->afterMenuGuardTicks, kv::Setup::AfterMenuGuardLimit);
    setup->afterMenuGuardTicks = 0;
    menu->setLoadingMode(true);
    EXPECT_TRUE(menu->spawnSelection) << "the death camera is over: the page at once";

    // Spawned (by the repeated choice, not from the page): in play again.
    local->setAlive(true);
    frame();
    EXPECT_FALSE(menu->isLoadingMode());
    EXPECT_FALSE(menu->spawnSelection);
}

TEST_F(HudDeath, TheHudsOwnOpeningsOfTheSpawnScreenAreTheLoadingMode)
{
    for (int n = 0; n < 60; ++n)
        frame(0.1f);
    ASSERT_TRUE(menu->spawnSelection);
    EXPECT_TRUE(menu->isLoadingMode());
    EXPECT_TRUE(menu->CloseSpawnInterface());
    EXPECT_FALSE(menu->isLoadingMode());
    setup->afterMenuGuardTicks = 0;
}

TEST_F(HudUpdateFixture, TheRoundOverScreenTheBriefingAndTheTooltipNotice)
{
    EXPECT_FALSE(menu->isDebriefingShown());
    menu->debriefing(2);
    EXPECT_TRUE(menu->isDebriefingShown());
    EXPECT_EQ(menu->debriefingResult, 2);
    game->setGameState(GameState::Playing);
    frame();
    EXPECT_FALSE(menu->isDebriefingShown()) << "the in-game screen again";

    EXPECT_FALSE(menu->isBriefingShown());
    menu->loadState = 4;
    EXPECT_TRUE(menu->isBriefingShown());
    menu->startingGame = 3;
    local->setAlive(true);
    menu->closeBriefing();
    EXPECT_EQ(menu->loadState, 3);
    EXPECT_EQ(menu->screenWanted, kv::ui::MenuScreenInGame);
    EXPECT_TRUE(menu->isLoadingMode());
    menu->setLoadingMode(false);
    local->setAlive(false);

    menu->showTooltip(L"Tooltips on", L"F1: Tooltips off");
    EXPECT_TRUE(menu->showToolTipText);
    EXPECT_EQ(menu->toolTipState, u"Tooltips on");
    EXPECT_EQ(menu->toolTipStateChange, u"F1: Tooltips off");

    menu->pendingTooltip = true;
    menu->pendingTooltipTime = 3.0f;
    menu->clearPendingTooltip();
    EXPECT_FALSE(menu->pendingTooltip);
    EXPECT_EQ(menu->pendingTooltipTime, 0.0f);
}

TEST_F(HudUpdateFixture, SpawnSelectionModeSavesAndRestoresTheIcons)
{
    menu->showVehicleIcon = true;
    menu->showRadioIcons = true;
    menu->setSpawnSelectionMode(true);
    EXPECT_FALSE(menu->showVehicleIcon);
    menu->showRadioIcons = false;
    menu->setSpawnSelectionMode(false);
    EXPECT_TRUE(menu->showVehicleIcon);
    EXPECT_TRUE(menu->showRadioIcons);
}

// ---- instruments without a world

TEST_F(HudUpdateFixture, TheDirectionBarMapsTheGunsAnglesOntoItsRange)
{
    struct Case
    {
        f32 x, y, xScale, rotate, yMin, yMax;
        f32 barX, barY;
    } cases[] = {
        {0.0f, -80.0f, 30.0f, 0.0f, -100.0f, -60.0f, 128.0f, 128.0f},
        {-10.0f, -80.0f, 30.0f, 5.0f, -100.0f, -60.0f, 106.666664f, 128.0f},
        {10.0f, -100.0f, 30.0f, 5.0f, -100.0f, -60.0f, 149.33333f, 0.0f},
    };
    for (const Case& c : cases)
    {
        menu->setDirectionBar(c.x, c.y, c.xScale, 10.0f, c.rotate, c.yMin, c.yMax);
        EXPECT_NEAR(menu->directionBarX, c.barX, 1e-3f) << c.x;
        EXPECT_NEAR(menu->directionBarY, c.barY, 1e-3f) << c.y;
        EXPECT_FLOAT_EQ(menu->directionBarYNormal, 64.0f);
    }
}

// The dive angle is the forward axis' angle above the horizontal, whatever the heading.
TEST(SubmarineDiveAngle, IsThePitchOfTheForwardAxisAtEveryHeading)
{
    constexpr f32 Degrees = 3.14159265f / 180.0f;
    const f32 pitches[] = {0.0f, 10.0f, -30.0f, 45.0f, -60.0f, 89.0f, -90.0f};
    const f32 headings[] = {0.0f, 37.0f, 90.0f, 180.0f, -120.0f};
    for (f32 pitch : pitches)
        for (f32 heading : headings)
        {
            const f32 p = pitch * Degrees, h = heading * Degrees;
            const vesk::tyr3::Vec3 forward(std::cos(p) * std::sin(h), std::sin(p), std::cos(p) * std::cos(h));
            EXPECT_NEAR(kv::ui::KVMenu::diveAngleOf(forward), p, 1e-4f) << pitch << " at " << heading;
            // A scaled axis dives at the same angle.
            EXPECT_NEAR(kv::ui::KVMenu::diveAngleOf(forward * 2.0f), p, 1e-4f) << pitch << " at " << heading;
        }
}

TEST_F(HudUpdateFixture, TheSubmarineDepthInstrumentsFollowThePeriscopeLimit)
{
    menu->guiIndex = 86;
    menu->maximumDepth = 40;
    menu->wantedDepth = 35.0f;
    menu->fullscreenMap = true;
    menu->setSubmarineDepth(12.0f, 30.0f, 10.0f);
    EXPECT_NEAR(menu->depth, 6.1f, 1e-5f);
    EXPECT_TRUE(menu->showDepthHud);
    EXPECT_FALSE(menu->showPeriscope);
    EXPECT_FLOAT_EQ(menu->wantedDepth, 30.0f);
    EXPECT_NEAR(menu->maxDepth, 24.1f, 1e-5f);
    // Risen 0.6 but still deeper than the limit: kept.
    menu->setSubmarineDepth(11.4f, 30.0f, 10.0f);
    EXPECT_TRUE(menu->showDepthHud);
    menu->setSubmarineDepth(9.0f, 30.0f, 10.0f);
    EXPECT_FALSE(menu->showDepthHud);
    EXPECT_TRUE(menu->showPeriscope);
    EXPECT_FALSE(menu->fullscreenMap);
    EXPECT_FLOAT_EQ(menu->depth, 3.1f);
    // Another screen takes the other offsets; a shallow depth shows 0.
    menu->guiIndex = 3;
    menu->setSubmarineDepth(1.0f, -1.0f, 10.0f);
    EXPECT_FLOAT_EQ(menu->depth, 0.0f);
    EXPECT_FLOAT_EQ(menu->maxDepth, 40.0f - 2.2f);
}

TEST_F(HudUpdateFixture, TheWantedDepthIsTheDiveOfTheVehiclesFloatNegated)
{
    static const bool vehicles =
        (vesk::tyr3::classRegistry().registerModule(vesk::tyr3::world::vehiclePhysicsModule()),
         vesk::tyr3::world::vehiclePhysicsModule()->init());
    ASSERT_TRUE(vehicles);
    lines("ObjectTemplate.create FloatingBundle diver\nObjectTemplate.maxRotation 0/45/0\n"
          "ObjectTemplate.create Bundle hull\nObjectTemplate.addTemplate diver\n"
          "ObjectTemplate.create Bundle boat");
    vesk::tyr3::world::IObject* boat = templates().findTemplate("boat")->createObject();
    vesk::tyr3::world::IObject* sub = templates().findTemplate("hull")->createObject();
    ASSERT_NE(boat, nullptr);
    ASSERT_NE(sub, nullptr);
    boat->init();
    sub->init();
    auto* diver = dynamic_cast<vesk::tyr3::world::FloatingBundle*>(sub->getFirstChild());
    ASSERT_NE(diver, nullptr);
    EXPECT_EQ(kv::ui::KVMenu::divingTargetOf(boat), 0.0f) << "no float, no dive";
    EXPECT_EQ(kv::ui::KVMenu::divingTargetOf(nullptr), 0.0f);
    diver->getRotation().y = 12.0f;
    diver->update(0.0f, 0);
    ASSERT_EQ(diver->getDiveOffset(), -12.0f);
    EXPECT_FLOAT_EQ(kv::ui::KVMenu::divingTargetOf(sub), 12.0f);
}

TEST_F(HudUpdateFixture, TheKitTeamIsTheTeamOfTheKitHeldElseThePlayers)
{
    static const bool classes = (vesk::tyr3::classRegistry().registerModule(kv::game::kvClassModule()), true);
    ASSERT_TRUE(classes);
    kv::game::kvClassModule()->init();
    lines("ObjectTemplate.create Kit redKit\nObjectTemplate.kitTeam 2\nObjectTemplate.create Kit anyKit");
    vesk::tyr3::world::IObject* red = templates().findTemplate("redKit")->createObject();
    vesk::tyr3::world::IObject* any = templates().findTemplate("anyKit")->createObject();
    ASSERT_NE(red, nullptr);
    ASSERT_NE(any, nullptr);
    red->init();
    any->init();
    EXPECT_EQ(kv::ui::KVMenu::kitTeamOf(i32(red->getObjectId()), 1), 2)
        << "a team-1 soldier with team 2's kit";
    EXPECT_EQ(kv::ui::KVMenu::kitTeamOf(i32(any->getObjectId()), 1), 1) << "a kit of no team";
    EXPECT_EQ(kv::ui::KVMenu::kitTeamOf(-1, 2), 2) << "no kit";
}

TEST_F(HudUpdateFixture, VehicleHitPointsCountAboveTheCriticalLevel)
{
    vesk::tyr3::world::IArmor* armor = vesk::tyr3::world::Armor::create(nullptr);
    ASSERT_NE(armor, nullptr);
    armor->setHitPoints(500.0f); // raises the maximum
    armor->setHitPoints(300.0f);
    armor->setCriticalDamage(100.0f);
    menu->setVehicleHitPoints(armor);
    EXPECT_FLOAT_EQ(menu->vehicleHitPoints, 200.0f);
    EXPECT_FLOAT_EQ(menu->vehicleMaxHitPoints, 400.0f);
    armor->release();
    menu->setVehicleHitPoints(nullptr);
    EXPECT_FLOAT_EQ(menu->vehicleHitPoints, 200.0f);
}
} // namespace
