// A dedicated server of the shipped sample level plays with bots, and a client joins it, as a
// server admin and a player see them: the AI starts with the level's settings, a script asks
// for a bot, the server fills both teams with bots that spawn at their teams' spawn points,
// the joined player sees their soldiers, a bot takes a move order, the bots die and respawn,
// and come back after the AI is reset and set up again. While nobody but bots plays, the
// server's game runs faster than the wall clock. The console's answers are read from the
// server's log.
#include "SampleLevelPeers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using e2etest::across;
using e2etest::ListedPlayer;
using e2etest::named;
using e2etest::Peer;
using e2etest::playersOf;
using e2etest::Position;
using e2etest::Snapshot;

// The spawn points of the level's conquest script.
const std::vector<Position> SpawnPoints[2] = {{{214, 23, 212}, {218, 24, 210}, {210, 23, 218}},
                                              {{298, 27, 302}, {302, 27, 294}, {294, 26, 300}}};

// The yard's, which its holder's players spawn at.
const std::vector<Position> YardSpawnPoints = {{246, 21, 246}, {264, 21, 256}};

bool nearItsSpawnPoint(const ListedPlayer& p, float within)
{
    if (p.team < 1 || p.team > 2) return false;
    for (const auto* points : {&SpawnPoints[p.team - 1], &YardSpawnPoints})
        for (const Position& point : *points)
            if (across(p.at, point) <= within) return true;
    return false;
}

// The settings of the level's AI script as aiSettings.showAISettings gives them: the script
// files behaviours, and no generator.
const std::string BehaviourBlock =
    "{\n  Avoid, HasGenerator=FALSE\n  MoveTo, HasGenerator=FALSE\n  Fire, HasGenerator=FALSE\n"
    "  Idle, HasGenerator=FALSE\n  BailOut, HasGenerator=FALSE\n  MoveToFixed, HasGenerator=FALSE\n"
    "  Roam, HasGenerator=FALSE\n  TakeCover, HasGenerator=FALSE\n  Change, HasGenerator=FALSE\n"
    "  Scout, HasGenerator=FALSE\n  MedicAssist, HasGenerator=FALSE";
const std::string SampleSettings =
    "Number of vehicle types: 5\nMaximum number of bots: 8\nNumber of behaviours: 11\n"
    "World size (x,z): (512, 512)\nVehicle 'kv_soldier'\n" +
    BehaviourBlock + "\nVehicle 'Tank'\n" + BehaviourBlock + "\nVehicle 'Car'\n" + BehaviourBlock +
    "\nVehicle 'Plane'\n" + BehaviourBlock + "\nVehicle 'Boat'\n" + BehaviourBlock;

class AiSampleLevelPlay : public e2etest::WithSmallPacedWindows<e2etest::SampleLevelPeers>
{
protected:
    // The server's frames are stepped, so that its game can run faster than the wall clock.
    AiSampleLevelPlay() { steppedDedicated = true; }

    std::vector<ListedPlayer> players()
    {
        snapshot(server);
        return playersOf(lastReply);
    }

    // Waits until the server's players satisfy the condition; the last list seen.
    std::optional<std::vector<ListedPlayer>>
    waitForPlayers(int seconds, const std::function<bool(const std::vector<ListedPlayer>&)>& ok)
    {
        std::optional<std::vector<ListedPlayer>> seen;
        const auto deadline = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < deadline)
        {
            seen = players();
            if (ok(*seen)) return seen;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        return std::nullopt;
    }

    // Both teams filled with the AI's 8 bots, each alive near a spawn point of his team.
    static bool botsStandAtTheirSpawnPoints(const std::vector<ListedPlayer>& list)
    {
        int bots = 0, team1 = 0, team2 = 0;
        for (const ListedPlayer& p : list)
        {
            if (!p.bot) continue;
            ++bots;
            if (!p.alive || !nearItsSpawnPoint(p, 10.0f)) return false;
            (p.team == 1 ? team1 : team2) += 1;
        }
        return bots == 8 && team1 > 0 && team2 > 0;
    }

    Peer client{"client", "Joined as player "};
};

TEST_F(AiSampleLevelPlay, BotsFillTheTeamsMeetAJoinedPlayerAndComeBackAfterTheirDeathAndAReset)
{
    keepBotsWithoutStrategies();
    // The test's script asks for a bot of team 2 once the level has loaded, before the round
    // fills the places.
    write(ServerAutoexec, "AI.spawnBot 2\n");
    ASSERT_TRUE(startServer()) << allLogs();
    ASSERT_TRUE(runTheGameAtSpeed(server, BotsAlone));
    EXPECT_NE(logOf(server).find("AIMain initiated."), std::string::npos);
    EXPECT_EQ(answerOf("aiSettings.showAISettings"), SampleSettings);

    // The script's bot came first, from the side's placement, with a generated name.
    const std::string allBots = answerOf("AI.getAllBots");
    ASSERT_EQ(allBots.rfind("0 ", 0), 0u) << allBots;
    const std::string botName = allBots.substr(2, allBots.find('\n') - 2);
    EXPECT_NE(botName, "Rifleman") << "renamed";
    EXPECT_EQ(answerOf("AI.getBotSide 0"), "2");

    // The server fills both teams up to the AI's limit; they spawn at their spawn points.
    auto list = waitForPlayers(90, botsStandAtTheirSpawnPoints);
    ASSERT_TRUE(list) << lastReply;
    const std::optional<ListedPlayer> bot = named(*list, botName);
    ASSERT_TRUE(bot && bot->team == 2) << lastReply;

    // A player joins on team 1 (the ratio sends a newcomer there) and spawns at his base; the
    // game runs at its own pace while he plays, and he need not wait for a spawn wave.
    ASSERT_TRUE(runTheGameAtSpeed(server, 1));
    ask(server, "game.setTeamRatio 2 1\ngame.spawnWaves 0");
    ASSERT_TRUE(join(client));
    list = waitForPlayers(
        90, [](const std::vector<ListedPlayer>& l)
        { return std::any_of(l.begin(), l.end(), [](const ListedPlayer& p) { return !p.bot; }); });
    ASSERT_TRUE(list) << lastReply;
    const ListedPlayer human =
        *std::find_if(list->begin(), list->end(), [](const ListedPlayer& p) { return !p.bot; });
    ASSERT_EQ(teamOf(server, human.id), 1) << lastReply;
    const int soldier = spawnAtTheBase(client, server, human.id);
    ASSERT_NE(soldier, 0) << lastReply << allLogs();
    ask(server, "game.spawnWaves 1");

    // His own snapshot holds the bots' soldiers, about where the server has them.
    list = players();
    const Snapshot seen = snapshot(client);
    for (const ListedPlayer& p : *list)
        if (p.bot && p.alive)
        {
            ASSERT_TRUE(seen.objects.count(p.controls)) << p.name << "\n" << lastReply;
            EXPECT_EQ(seen.objects.at(p.controls).templateName, "kv_soldier");
            EXPECT_LT(e2etest::distanceFrom(seen, p.controls, p.at), 8.0f) << p.name << "\n" << lastReply;
        }

    // A move order's goal, read in the frame the order is given: the bot may be dead by now
    // (the bots fight), and his spawn sets him up afresh to hold where he stands.
    EXPECT_EQ(answerOf("AI.botMoveTo 5 280/20/280 0\nAI.getBotGoalPosition 0"), "280/20/280");
    stop(client);

    // Killed, the bots wait for their spawn and come back through the game's spawn rules.
    ask(server, "AI.killAllBots");
    EXPECT_TRUE(waitForPlayers(30, [&](const std::vector<ListedPlayer>& l)
                               { return named(l, botName) && !named(l, botName)->alive; }))
        << lastReply;
    ASSERT_TRUE(runTheGameAtSpeed(server, BotsAlone));
    list = waitForPlayers(90, botsStandAtTheirSpawnPoints);
    EXPECT_TRUE(list) << lastReply;
    if (list)
    {
        EXPECT_NE(named(*list, botName)->controls, bot->controls) << "a new soldier";
    }
    EXPECT_NE(answerOf("AI.getBotVehicle 0"), "") << "set up for the new soldier";

    // Reset, the AI set up again by its scripts brings the bots back.
    ask(server, "AI.reset\nrun /Kv2031/Levels/Sample/objects/ai/AISettings.con\n"
                "run /Kv2031/Levels/Sample/objects/ai/Placements.con\n"
                "run /Kv2031/Levels/Sample/objects/ai/Strategy.con");
    EXPECT_TRUE(waitForPlayers(120, botsStandAtTheirSpawnPoints)) << lastReply;

    EXPECT_EQ(allLogs().find("AI::Allocation failed"), std::string::npos);
    stop(server);
}
} // namespace
