// Soldier bots on a dedicated server of the sample level, ordered from the server's console as
// a host orders them: a bot walks to a point past the house and stays there, its plan written
// to the log while plan tracing is on; a bot patrols between two points and a joined client
// sees its soldier move. The other side's bots are killed first and the AI respawns none, so
// that no enemy stops the ordered bot on its way.
#include "SampleLevelPeers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace soldierbotwalktest
{
using e2etest::across;
using e2etest::ListedPlayer;
using e2etest::named;
using e2etest::playersOf;
using e2etest::Position;
using e2etest::Snapshot;

// A bot of the AI: its index as the AI console counts bots, and its player's name.
struct OrderedBot
{
    int index = -1;
    std::string name;
};

class SoldierBotWalk : public e2etest::SampleLevelPeers
{
protected:
    // The shipped sample level with its bots, tracing their plans. Once all of them are alive,
    // respawning is switched off and the bots of team 2 are killed. Answers an alive bot of
    // team 1, none when the server did not get there.
    std::optional<OrderedBot> serverWithoutEnemies()
    {
        keepBots();
        if (!startServer() || !ask(server, "AIBotManager.enableBotScriptDebugger 1")) return std::nullopt;
        const auto allBotsAlive = [&](const Snapshot&)
        {
            int bots = 0;
            for (const ListedPlayer& p : playersOf(lastReply))
            {
                if (!p.bot) continue;
                if (!p.alive) return false;
                ++bots;
            }
            return bots > 0;
        };
        if (!waitFor(server, 120, allBotsAlive)) return std::nullopt;

        ask(server, "aiSettings.setRespawnAllowed 0");
        std::vector<OrderedBot> team1;
        std::istringstream all(answerOf("AI.getAllBots"));
        for (OrderedBot bot; all >> bot.index >> bot.name;)
        {
            const std::string side = answerOf("AI.getBotSide " + std::to_string(bot.index));
            if (side == "2")
                ask(server, "AI.killBotId " + std::to_string(bot.index));
            else if (side == "1")
                team1.push_back(bot);
        }
        std::optional<OrderedBot> chosen;
        waitFor(server, 30,
                [&](const Snapshot&)
                {
                    chosen.reset();
                    const std::vector<ListedPlayer> now = playersOf(lastReply);
                    for (const ListedPlayer& b : now)
                        if (b.bot && b.team == 2 && b.alive) return false;
                    for (const OrderedBot& candidate : team1)
                        if (const auto b = named(now, candidate.name); b && b->alive && !chosen) chosen = candidate;
                    return chosen.has_value();
                });
        return chosen;
    }

    // What AI.getBotPosition answers for the bot.
    std::optional<Position> consolePosition(int index)
    {
        const std::vector<double> v = e2etest::numbersOf(answerOf("AI.getBotPosition " + std::to_string(index)));
        if (v.size() != 3) return std::nullopt;
        return Position{float(v[0]), float(v[1]), float(v[2])};
    }

    std::optional<ListedPlayer> botNamed(const std::string& name)
    {
        snapshot(server);
        return named(playersOf(lastReply), name);
    }

    // Waits until the bot stands alive within `within` metres of the place on the ground; the
    // bot as the server last listed it.
    std::optional<ListedPlayer> waitUntilNear(const std::string& name, const Position& place, float within, int seconds)
    {
        std::optional<ListedPlayer> there;
        waitFor(server, seconds,
                [&](const Snapshot&)
                {
                    there = named(playersOf(lastReply), name);
                    return there && there->alive && across(there->at, place) < within;
                });
        return there && there->alive && across(there->at, place) < within ? there : std::nullopt;
    }

    // The lines the log holds for the bot's plan of the behaviour: the line naming the bot and
    // the behaviour, then the plan's tree.
    std::vector<std::string> planTrace(const OrderedBot& bot, const std::string& behaviour, std::size_t lines)
    {
        const std::string log = logOf(server);
        const std::string head =
            "Plan of bot " + std::to_string(bot.index) + " \"" + bot.name + "\", behaviour " + behaviour + ":";
        const std::size_t at = log.find(head);
        std::vector<std::string> trace;
        if (at == std::string::npos) return trace;
        std::istringstream text(log.substr(at));
        for (std::string line; trace.size() < lines && std::getline(text, line);)
            trace.push_back(line);
        return trace;
    }

    void expectNoInputOrAllocationFaults()
    {
        const std::string log = logOf(server);
        EXPECT_EQ(log.find("setInput out of range"), std::string::npos);
        EXPECT_EQ(log.find("AI::Allocation failed"), std::string::npos);
    }

    e2etest::Peer client{"client", "Joined as player "};
};

TEST_F(SoldierBotWalk, ABotOrderedFromTheConsoleWalksPastTheHouseToItsPoint)
{
    const std::optional<OrderedBot> bot = serverWithoutEnemies();
    ASSERT_TRUE(bot) << lastReply << allLogs();
    const std::optional<ListedPlayer> start = botNamed(bot->name);
    ASSERT_TRUE(start);
    const Position target{250.0f, 20.0f, 244.0f};
    EXPECT_GT(across(start->at, target), 30.0f) << "from its spawn points";

    ASSERT_TRUE(ask(server, "AI.botMoveTo 2.0 250/20/244 " + std::to_string(bot->index)));
    const std::optional<ListedPlayer> there = waitUntilNear(bot->name, target, 5.0f, 120);
    ASSERT_TRUE(there) << "the bot did not reach the point: " << lastReply;
    // It stays there: a few seconds on it is still about there, also as the AI answers it (a
    // bot that arrived at the edge of its reach may still take a step while it stops).
    std::this_thread::sleep_for(std::chrono::seconds(3));
    constexpr float Settled = 6.0f;
    const std::optional<ListedPlayer> later = botNamed(bot->name);
    ASSERT_TRUE(later);
    EXPECT_LT(across(later->at, target), Settled) << lastReply;
    const std::optional<Position> answered = consolePosition(bot->index);
    ASSERT_TRUE(answered);
    EXPECT_LT(across(*answered, target), Settled) << answered->x << "/" << answered->z;

    // The trace of the walk: the bot's move-to plan, its sequence with the pose and the move
    // one level below it; the wrapper does not show.
    const std::vector<std::string> trace = planTrace(*bot, "MoveTo", 4);
    ASSERT_EQ(trace.size(), 4u) << logOf(server);
    EXPECT_EQ(trace[1], "BAPSTSerial");
    EXPECT_EQ(trace[2], "  BAPSTSoldierPose");
    EXPECT_EQ(trace[3], "  BAPSTMoveTo");
    EXPECT_EQ(logOf(server).find("BAPSTInfoWrapper"), std::string::npos);
    expectNoInputOrAllocationFaults();
}

TEST_F(SoldierBotWalk, APatrollingBotReachesEachPointInTurnAndAJoinedClientSeesItWalk)
{
    const std::optional<OrderedBot> bot = serverWithoutEnemies();
    ASSERT_TRUE(bot) << lastReply << allLogs();
    // A player joins on team 1 (the ratio sends a newcomer there), the side of the bot.
    ask(server, "game.setTeamRatio 2 1");
    ASSERT_TRUE(join(client));
    ASSERT_TRUE(waitFor(client, 90, [](const Snapshot& s) { return !s.players.empty(); })) << allLogs();

    // The patrol's points: on the ground, where a soldier stands about a metre above it.
    const Position first{240.0f, 23.0f, 220.0f}, second{270.0f, 21.0f, 270.0f};
    ASSERT_TRUE(ask(server, "AI.botSetWaypoints_Patrol " + std::to_string(bot->index) +
                                " 3 2 240/23/220 270/21/270"));
    const std::optional<ListedPlayer> atFirst = waitUntilNear(bot->name, first, 4.0f, 90);
    ASSERT_TRUE(atFirst) << "the bot did not reach the first point: " << lastReply;
    const Snapshot seenAtFirst = snapshot(client);
    const std::optional<ListedPlayer> atSecond = waitUntilNear(bot->name, second, 4.0f, 90);
    ASSERT_TRUE(atSecond) << "the bot did not go on to the second point: " << lastReply;
    const Snapshot seenAtSecond = snapshot(client);
    EXPECT_TRUE(waitUntilNear(bot->name, first, 4.0f, 90)) << "and back to the first: " << lastReply;

    // The client saw the bot's soldier at both points.
    ASSERT_TRUE(seenAtFirst.objects.count(atFirst->controls)) << lastReply;
    ASSERT_TRUE(seenAtSecond.objects.count(atSecond->controls)) << lastReply;
    EXPECT_EQ(seenAtSecond.objects.at(atSecond->controls).templateName, "kv_soldier");
    EXPECT_LT(across(seenAtFirst.objects.at(atFirst->controls).at, first), 8.0f);
    EXPECT_LT(across(seenAtSecond.objects.at(atSecond->controls).at, second), 8.0f);

    const std::vector<std::string> trace = planTrace(*bot, "MoveTo", 2);
    ASSERT_EQ(trace.size(), 2u) << logOf(server);
    EXPECT_EQ(trace[1], "BAPSTSerial");
    expectNoInputOrAllocationFaults();
}

} // namespace soldierbotwalktest
