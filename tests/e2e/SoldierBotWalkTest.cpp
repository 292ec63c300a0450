// Soldier bots on a dedicated server of the sample level, ordered from the server's console as
// a host orders them: a bot walks to a point past the house and stays there, its plan written
// to the log while plan tracing is on; a bot patrols between two points and a joined client
// sees its soldier move. The other side's bots are killed first and the AI respawns none, so
// that no enemy stops the ordered bot on its way. The ordered bot is given a set of behaviour
// modifiers that leaves it only its move (and idling once there): near its goal the move's
// urgency falls, and looking around where danger is likeliest would win and stop it short.
#include "SampleLevelPeers.h"

#include <gtest/gtest.h>

#include <algorithm>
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

class SoldierBotWalk : public e2etest::WithSmallPacedWindows<e2etest::SampleLevelPeers>
{
protected:
    // The server's frames are stepped, so that its game can run faster than the wall clock.
    SoldierBotWalk() { steppedDedicated = true; }

    // The shipped sample level with its bots (without strategies), tracing their plans, its
    // game faster than the wall clock. Once all of them are alive, respawning is switched off
    // and the bots of team 2 are killed. Answers an alive bot of team 1, none when the server
    // did not get there.
    std::optional<OrderedBot> serverWithoutEnemies()
    {
        // The bots follow the console's orders alone: the sides' strategic AI sends them nowhere.
        keepBotsWithoutStrategies();
        if (!startServer() || !ask(server, "AIBotManager.enableBotScriptDebugger 1") ||
            !runTheGameAtSpeed(server, BotsAlone))
            return std::nullopt;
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
        for (const auto& [name, index] : botIndexes())
        {
            const OrderedBot bot{index, name};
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
                        if (const auto b = named(now, candidate.name); b && b->alive && !chosen)
                            chosen = candidate;
                    return chosen.has_value();
                });
        return chosen;
    }

    // The bot follows its orders only: its move, idling (weakly) once it is there, avoiding
    // and bailing out; the other behaviours weigh nothing. A behaviour of no weight is not
    // evaluated and keeps its last score, so the bot is set up afresh for its soldier, which
    // clears its behaviours' scores (and gives it an order to hold where it stands).
    bool followOrdersOnly(const OrderedBot& bot)
    {
        const std::string index = std::to_string(bot.index);
        return ask(server, "aiSettings.createBehaviourModifiers OrdersOnly\n"
                           "aiSettings.setBehaviourModifier Avoid 1\n"
                           "aiSettings.setBehaviourModifier MoveTo 1\n"
                           "aiSettings.setBehaviourModifier Idle 0.1\n"
                           "aiSettings.setBehaviourModifier BailOut 1\n"
                           "AI.botGiveOrder " +
                               index + " MoveTo OrdersOnly\nAI.updateBot " + index);
    }

    // The position the console answers to the query for the bot (AI.getBotPosition,
    // AI.getBotGoalPosition).
    std::optional<Position> consolePosition(const std::string& query, int index)
    {
        const std::vector<double> v = e2etest::numbersOf(answerOf(query + " " + std::to_string(index)));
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
    std::optional<ListedPlayer> waitUntilNear(const std::string& name, const Position& place, float within,
                                              int seconds)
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

    std::vector<std::string> planTrace(const OrderedBot& bot, const std::string& behaviour, std::size_t lines)
    {
        return e2etest::planTrace(logOf(server), bot.index, bot.name, behaviour, lines);
    }

    void expectNoInputOrAllocationFaults()
    {
        const std::string log = logOf(server);
        EXPECT_EQ(log.find("setInput out of range"), std::string::npos);
        EXPECT_EQ(log.find("AI::Allocation failed"), std::string::npos);
    }

    e2etest::Peer client{"client", "Joined as player "};
};

// The order of radius 2.0 is raised to 5 m, the least an order takes, and counts the
// soldier's own radius (1 to 2 m by its bounds): the bot has arrived, and stops, within 7 m
// of the point.
constexpr float OrderReach = 7.0f;

TEST_F(SoldierBotWalk, ABotOrderedFromTheConsoleWalksPastTheHouseToItsPoint)
{
    const std::optional<OrderedBot> bot = serverWithoutEnemies();
    ASSERT_TRUE(bot) << lastReply << allLogs();
    const std::optional<ListedPlayer> start = botNamed(bot->name);
    ASSERT_TRUE(start);
    const Position target{250.0f, 20.0f, 244.0f};
    EXPECT_GT(across(start->at, target), 30.0f) << "from its spawn points";

    ASSERT_TRUE(followOrdersOnly(*bot));
    ASSERT_TRUE(ask(server, "AI.botMoveTo 2.0 250/20/244 " + std::to_string(bot->index)));
    const std::optional<ListedPlayer> there = waitUntilNear(bot->name, target, OrderReach, 120);
    ASSERT_TRUE(there) << "the bot did not reach the point: " << lastReply;
    // It stays there: a few seconds on it is still about there, also as the AI answers it (a
    // bot that arrived at the edge of its reach may still take a step while it stops).
    ASSERT_TRUE(waitForGameTime(3.0));
    constexpr float Settled = OrderReach + 0.5f;
    const std::optional<ListedPlayer> later = botNamed(bot->name);
    ASSERT_TRUE(later);
    EXPECT_LT(across(later->at, target), Settled) << lastReply;
    const std::optional<Position> answered = consolePosition("AI.getBotPosition", bot->index);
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

// A patrol between two points: the bot heads for each in turn (its order turns to the next
// point once it is within the order's radius), and a client joined on its side sees its
// soldier where the server has it, first at one point, then at the other.
TEST_F(SoldierBotWalk, APatrollingBotReachesEachPointInTurnAndAJoinedClientSeesItWalk)
{
    const std::optional<OrderedBot> bot = serverWithoutEnemies();
    ASSERT_TRUE(bot) << lastReply << allLogs();
    // The bot walks to the yard between the patrol's points first (it may have been pushed down
    // a slope while it fought), while nobody but bots plays.
    ASSERT_TRUE(followOrdersOnly(*bot));
    ASSERT_TRUE(ask(server, "AI.botMoveTo 2.0 250/20/244 " + std::to_string(bot->index)));
    ASSERT_TRUE(waitUntilNear(bot->name, {250.0f, 20.0f, 244.0f}, OrderReach, 120)) << lastReply;

    // A player joins on team 1 (the ratio sends a newcomer there), the side of the bot, and
    // spawns at his base; the game runs at its own pace while he joins, and he need not wait
    // for a spawn wave.
    ASSERT_TRUE(runTheGameAtSpeed(server, 1));
    ask(server, "game.setTeamRatio 2 1\ngame.spawnWaves 0");
    ASSERT_TRUE(join(client));
    const auto human = [&]() -> std::optional<ListedPlayer>
    {
        for (const ListedPlayer& p : playersOf(lastReply))
            if (!p.bot) return p;
        return std::nullopt;
    };
    ASSERT_TRUE(waitFor(server, 90, [&](const Snapshot&) { return human().has_value(); })) << lastReply;
    const int playerId = human()->id;
    ASSERT_EQ(teamOf(server, playerId), 1) << lastReply;
    ASSERT_NE(spawnAtTheBase(client, server, playerId), 0) << lastReply;

    // The patrol's points and the order's radius, 12 m: the soldier's search map has (270, 270)
    // itself blocked, and the walk there ends at the nearest free place, nearly 10 m off.
    constexpr float PatrolRadius = 12.0f;
    // The bot turns within the order's reach plus its own radius; listed every few of the
    // server's frames, a walking soldier is seen up to a couple of metres further out than
    // where it turned.
    constexpr float PatrolReach = PatrolRadius + 2.0f;
    constexpr float ListingStep = 2.0f;
    constexpr int ListEvery = 10;
    const Position first{240.0f, 21.2f, 220.0f}, second{270.0f, 21.0f, 270.0f};
    // The patrol at four times the pace, which the client keeps up with. The server lists its
    // players every few of its own frames, however fast its game runs and whenever the test
    // looks: the bot's places along its legs.
    ASSERT_TRUE(runTheGameAtSpeed(server, ClientWatching));
    ASSERT_TRUE(watchEvery(server, "Debug.logNetworkObjects", ListEvery));
    ASSERT_TRUE(ask(server, "AI.botSetWaypoints_Patrol " + std::to_string(bot->index) +
                                " 12 2 240/21.2/220 270/21/270"));
    // The legs of the patrol as the bot's goal turns: each leg's goal, the part of the server's
    // log from when the test saw the leg begin until it saw the next one, and where the server
    // and the client had the bot's soldier once it had turned to the next point (taken at the
    // game's own pace, so that the bot walks little between the two looks).
    struct Leg
    {
        Position goal;
        std::size_t logFrom = 0, logTo = 0;
        std::optional<Position> onServer, onClient;
    };
    std::vector<Leg> legs;
    std::ostringstream walked; // for the failure message: the goals as they turned
    const auto deadline = Clock::now() + std::chrono::seconds(240);
    while (legs.size() < 3 && Clock::now() < deadline)
    {
        const std::optional<Position> goal = consolePosition("AI.getBotGoalPosition", bot->index);
        if (!goal || (!legs.empty() && across(*goal, legs.back().goal) <= 1.0f)) continue;
        const std::size_t now = logOf(server).size();
        walked << "goal " << goal->x << "/" << goal->z << "\n";
        if (!legs.empty())
        {
            legs.back().logTo = now;
            ASSERT_TRUE(runTheGameAtSpeed(server, 1));
            const std::optional<ListedPlayer> listed = botNamed(bot->name);
            const Snapshot seen = snapshot(client);
            if (listed && listed->alive && seen.objects.count(listed->controls))
            {
                legs.back().onServer = listed->at;
                legs.back().onClient = seen.objects.at(listed->controls).at;
            }
            ASSERT_TRUE(runTheGameAtSpeed(server, ClientWatching));
        }
        legs.push_back({*goal, now, 0, std::nullopt, std::nullopt});
    }
    stopWatching(server);
    ASSERT_EQ(legs.size(), 3u) << "the patrol did not turn twice:\n" << walked.str() << lastReply;
    const std::string log = logOf(server);
    const Position expected[] = {first, second};
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE("leg " + std::to_string(i));
        EXPECT_LT(across(legs[i].goal, expected[i]), 0.1f);
        // The closest the server listed the bot to the leg's point before it turned.
        float closest = 1e9f;
        std::ostringstream places;
        for (const ListedPlayer& p : playersOf(log.substr(legs[i].logFrom, legs[i].logTo - legs[i].logFrom)))
            if (p.name == bot->name && p.alive)
            {
                closest = std::min(closest, across(p.at, expected[i]));
                places << p.at.x << "/" << p.at.z << " ";
            }
        EXPECT_LT(closest, PatrolReach + ListingStep) << places.str();
        ASSERT_TRUE(legs[i].onServer && legs[i].onClient) << lastReply;
        EXPECT_LT(across(*legs[i].onClient, *legs[i].onServer), 8.0f);
    }
    EXPECT_LT(across(legs[2].goal, first), 0.1f) << "back to the first point";
    EXPECT_GT(across(*legs[0].onClient, *legs[1].onClient), 30.0f) << "the client saw the soldier walk";

    const std::vector<std::string> trace = planTrace(*bot, "MoveTo", 2);
    ASSERT_EQ(trace.size(), 2u) << logOf(server);
    EXPECT_EQ(trace[1], "BAPSTSerial");
    expectNoInputOrAllocationFaults();
}

} // namespace soldierbotwalktest
