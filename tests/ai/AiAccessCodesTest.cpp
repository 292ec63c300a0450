/*
 * Types access codes into the console of a test server and compares three results together: the
 * answer, the change in game state and the price in tickets. The fixture makes a local player on
 * team 1 and marks the level as an AI level; tests then set a ticket count, send a code and read
 * tickets and team kills back. Game, scores and the statistics switch are shared state behind
 * global functions, so the destructor puts back what a test may leave changed.
 */
#include "AiTestSupport.h"

#include "KVMainNewRend/services/AIDebugService.h"
#include "ai/AIAccessCodes.h"
#include "ai/AIMain.h"
#include "ai/AIRegistry.h"
#include "ai/BotManager.h"
#include "ai/LODManager.h"
#include "game/KVPlayer.h"
#include "game/ScoreManager.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

namespace
{
class AiAccessCodesTest : public aitest::AiServerFixture
{
protected:
    // A constructor cannot use the ASSERT macros, so without a server it just leaves me null. The
    // tests therefore start with ASSERT_NE(me, nullptr).
    AiAccessCodesTest()
    {
        if (!server) return;
        const i32 id = server->createPlayer("Me", 1, nullptr, Vec3(), false);
        me = kv::game::KVPlayer::from(players().getPlayer(id));
        players().setLocalPlayer(me);
        scores().resetRound();
        kv::game::currentGameObject()->setIsAiLevel(true);
    }
    // The game object is tested for null because the refusal test releases it before this runs.
    ~AiAccessCodesTest() override
    {
        if (kv::game::IGame* game = kv::game::currentGameObject()) game->setIsAiLevel(false);
        players().setLocalPlayer(nullptr);
        kv::aiStatsSwitch().setShowAIStats(false);
    }

    static kv::game::ScoreManager& scores() { return *kv::game::scoreManager(); }
    void setTickets(i32 n) { scores().getTeamScore(1).setTickets(n); }
    i32 tickets() { return scores().getTeamScore(1).tickets; }
    i32 teamKills() { return me->roundCounters().teamKills; }
    std::string code(const std::string& text) { return line("aiCheats.code " + text); }

    kv::game::KVPlayer* me = nullptr;
};

// The rows share one server and run in order, so switches carry over: Guard.Immortals goes on in
// one row and off in the next, and the three spellings of Think.Longplanners flip one switch to 1,
// 0 and 1. A known code leaves a share of the tickets with the fraction dropped, so 9 become 4 at
// one half. A wrong code leaves one ticket, or none if there was none. Case counts:
// guard.immortals is punished as wrong.
TEST_F(AiAccessCodesTest, EveryUseCostsTicketsBookedAsTeamKills)
{
    ASSERT_NE(me, nullptr);
    line("AI.init 0");
    server->setGameState(kv::game::GameState::Playing);
    struct Case
    {
        const char* code;
        i32 before;
        i32 after;
        const char* message;
    } const cases[] = {
        {"Wrong", 300, 1, "Trying to cheat? \nShame on you! \n Feel my Wrath."},
        {"Wrong", 1, 1, "Trying to cheat? \nShame on you! \n Feel my Wrath."},
        {"Wrong", 0, 0, "Trying to cheat? \nShame on you! \n Feel my Wrath."},
        {"guard.immortals", 50, 1, "Trying to cheat? \nShame on you! \n Feel my Wrath."},
        {"Guard.Immortals", 10, 2, "Turning GOD MODE 1"},
        {"Guard.Immortals", 2, 0, "Turning GOD MODE 0"},
        {"Think.Longplanners", 5, 1, "Turning SAI 1"},
        {"Think.L\xC3\xB6ngplanners", 5, 1, "Turning SAI 0"},
        {"Think.L\xF6ngplanners", 3, 0, "Turning SAI 1"},
        {"UnitsMayFibAlso", 100, 75, "The bots are now CHEATING, be aware."},
        {"StridingMakesLegsSorely", 10, 8,
         "SPAWNING AT CAMERA position is enabled. Let's have a nice gathering - right HERE!"},
        {"StridingMakesLegsSorely", 10, 8, "SPAWNING AT CAMERA position is disabled."},
        {"Storm.OverTheValley", 9, 4, "All ENEMY BOTS KILLED. Have a nice day."},
    };
    for (const Case& c : cases)
    {
        setTickets(c.before);
        // Team kills pile up over the rows, so the check takes the difference: 300 tickets down to
        // 1 must add 299.
        const i32 kills = teamKills();
        EXPECT_EQ(code(c.code), c.message) << c.code;
        EXPECT_EQ(tickets(), c.after) << c.code << " with " << c.before;
        EXPECT_EQ(teamKills() - kills, c.before - c.after) << "one team kill per lost ticket: " << c.code;
    }
    EXPECT_FALSE(server->getGodMode()) << "the second use switched it off";
}

TEST_F(AiAccessCodesTest, TheStatisticsCodeSwitchesTheDisplaysOnAndOff)
{
    ASSERT_NE(me, nullptr);
    line("AI.init 0");
    AIMain& ai = *getAIMain();
    ai.showSAIStats = true;
    ai.showBotSpawnCoord = true;
    setTickets(100);
    EXPECT_EQ(code("ButOnlyWizardsMayPeekInsideRobot"),
              "AI STATS are turned on. Behold the inner workings of the AI.");
    EXPECT_TRUE(kv::aiStatsSwitch().getShowAIStats());
    EXPECT_TRUE(ai.showBotStats && ai.showBotUrgencies && ai.showStrategies && ai.showStrategicAreas);
    // This flag was true before the code ran, so the code sets its own selection of displays
    // instead of adding to those already on.
    EXPECT_FALSE(ai.showSAIStats);
    EXPECT_EQ(tickets(), 50);
    EXPECT_EQ(code("ButOnlyWizardsMayPeekInsideRobot"), "AI STATS are turned off.");
    EXPECT_FALSE(kv::aiStatsSwitch().getShowAIStats());
    EXPECT_EQ(tickets(), 25);
}

TEST_F(AiAccessCodesTest, TheKillCodeKillsOnlyEnemyBotsOfARunningGame)
{
    ASSERT_NE(me, nullptr);
    aitest::BotBodies bodies;
    lines("aiSettings.setMaxNBots 4\naiSettings.setNBehaviours 4\naiSettings.setBehaviour 0 Idle\n"
          "aiSettings.createBehaviourModifiers Pers\nAI.init 0");
    // Friend shares team 1 with the local player, Enemy does not. Both need a body before
    // AI.addBot, and both are set alive so that a wrongly killed friend would show.
    for (auto [name, team] : {std::pair{"Friend", 1}, std::pair{"Enemy", 2}})
    {
        IPlayer* p = players().getPlayer(server->createPlayer(name, team, nullptr, Vec3(), true));
        bodies.give(p);
        ASSERT_NE(
            line(std::string("AI.addBot ") + name + " " + std::to_string(team) + " default Pers NoEquipment"),
            "-1");
        kv::game::KVPlayer::from(p)->setAlive(true);
    }
    setTickets(40);
    server->setGameState(kv::game::GameState::BeforeRound);
    EXPECT_EQ(code("Storm.OverTheValley"), "Error, game must be running for this command.");
    EXPECT_EQ(tickets(), 40) << "no penalty";
    EXPECT_EQ(teamKills(), 0);

    server->setGameState(kv::game::GameState::Playing);
    EXPECT_EQ(code("Storm.OverTheValley"), "All ENEMY BOTS KILLED. Have a nice day.");
    EXPECT_FALSE(kv::game::KVPlayer::from(players().findPlayer("Enemy"))->isAlive());
    EXPECT_TRUE(kv::game::KVPlayer::from(players().findPlayer("Friend"))->isAlive());
    EXPECT_EQ(tickets(), 20);
}

TEST_F(AiAccessCodesTest, RefusedOffAGameServerOffAnAiLevelWithOrdinaryRightsAndWithoutALocalPlayer)
{
    ASSERT_NE(me, nullptr);
    setTickets(30);
    std::string result;
    console.executeLine("aiCheats.code Wrong", result, io::ConsoleAccess::EndUser);
    EXPECT_EQ(tickets(), 30) << "ordinary rights: " << result;

    players().setLocalPlayer(nullptr);
    EXPECT_EQ(code("Wrong"), "Error, could not find local player.");
    EXPECT_EQ(tickets(), 30);
    // Put back at once, or the refusals below could come from the missing player instead of the
    // condition under test.
    players().setLocalPlayer(me);

    // A level without the AI has no access codes.
    kv::game::currentGameObject()->setIsAiLevel(false);
    code("Wrong");
    EXPECT_EQ(tickets(), 30) << "refused off an AI level";
    EXPECT_EQ(AIRegistry::getIfAIActive(), nullptr);
    kv::game::currentGameObject()->setIsAiLevel(true);
    EXPECT_NE(AIRegistry::getIfAIActive(), nullptr);

    // Without the AI main object the codes that need it answer an error and still cost.
    EXPECT_EQ(code("Think.Longplanners"), "Error, no game server active.");
    // The 30 tickets set at the start were still whole; this code leaves three tenths of them,
    // hence 9.
    EXPECT_EQ(tickets(), 9);

    // A code is never written to the log.
    {
        testsupport::LogCapture log;
        code("Secret.Guess");
        code("Guard.Immortals");
        EXPECT_FALSE(log.contains("Secret.Guess"));
        EXPECT_FALSE(log.contains("Guard.Immortals"));
    }

    // Comes last because the game is gone afterwards. The score manager has to outlive it, since
    // the ticket helpers still use it below.
    kv::game::releaseGameInstance();
    server = nullptr;
    setTickets(30);
    code("Wrong");
    EXPECT_EQ(tickets(), 30) << "refused without a game server";
}

TEST(AiAccessCodeForms, Latin1FormOfTheDiacriticCode)
{
    // Two UTF-8 bytes fold into one: the low bits of C3 are 3, shifted left by six gives C0, and
    // the low six bits of B6, 36, make it F6.
    EXPECT_EQ(toLatin1("Think.L\xC3\xB6ngplanners"), "Think.L\xF6ngplanners");
    EXPECT_EQ(toLatin1("plain"), "plain");
    EXPECT_EQ(toLatin1("cut\xC3"), "cut\xC3") << "a lone lead byte stays";
}
} // namespace
