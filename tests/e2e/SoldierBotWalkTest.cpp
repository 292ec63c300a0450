// Soldier bots on a dedicated server of the sample level, ordered from the server's console as
// a host orders them: a bot walks to a point past the house and stays there, its plan written
// to the log while plan tracing is on.
#include "LoopbackPeers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace soldierbotwalktest
{
using e2etest::Position;

struct BotPlayer
{
    std::string name;
    int team = 0;
    int controls = 0;
    Position at;
    bool alive = false;
};

// The bots of the last Debug.logNetworkObjects reply.
std::vector<BotPlayer> botsOf(const std::string& reply)
{
    static const std::regex line(R"(Network player \d+ (\S*) team (\d+) in (\d+) at (-?[\d.]+)/(-?[\d.]+)/(-?[\d.]+))"
                                 R"( alive (\d) group \d+ wait \S+ bot 1)");
    std::vector<BotPlayer> bots;
    for (auto it = std::sregex_iterator(reply.begin(), reply.end(), line); it != std::sregex_iterator(); ++it)
        bots.push_back({(*it)[1], std::stoi((*it)[2]), std::stoi((*it)[3]),
                        {std::stof((*it)[4]), std::stof((*it)[5]), std::stof((*it)[6])},
                        (*it)[7] == "1"});
    return bots;
}

float horizontal(const Position& a, const Position& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
}

class SoldierBotWalk : public e2etest::LoopbackPeers
{
protected:
    // A dedicated server of the sample level with its bots, tracing their plans; false when
    // it did not come up.
    bool startServer()
    {
        if (serveOnFreePort().empty()) return false;
        keepBots();
        return startPeer(server, {"+restart", "1", "+dedicated", "1"}, "kv2031-no-video") &&
               ask(server, "AIBotManager.enableBotScriptDebugger 1");
    }
    // The bots once all of them are alive; empty after the time-out.
    std::vector<BotPlayer> aliveBots(int seconds)
    {
        std::vector<BotPlayer> bots;
        waitFor(server, seconds,
                [&](const e2etest::Snapshot&)
                {
                    bots = botsOf(lastReply);
                    for (const BotPlayer& b : bots)
                        if (!b.alive) return false;
                    return !bots.empty();
                });
        return bots;
    }
    // The index (as the AI console counts bots) of the first bot of the team and its player,
    // matched by where AI.getBotPosition puts it; -1 when none matches.
    int botOfTeam(const std::vector<BotPlayer>& bots, int team, BotPlayer& player)
    {
        for (int index = 0; index < int(bots.size()); ++index)
        {
            const std::optional<Position> at = consolePosition(index);
            if (!at) continue;
            for (const BotPlayer& b : bots)
                if (b.team == team && horizontal(b.at, *at) < 0.5f)
                {
                    player = b;
                    return index;
                }
        }
        return -1;
    }
    std::optional<BotPlayer> botNamed(const std::string& name)
    {
        snapshot(server);
        for (const BotPlayer& b : botsOf(lastReply))
            if (b.name == name) return b;
        return std::nullopt;
    }
    // What AI.getBotPosition answers for the bot, as the console shows it (its answer, then
    // the edit line).
    std::optional<Position> consolePosition(int index)
    {
        ask(server, "var v_p = none\nAI.getBotPosition " + std::to_string(index) +
                        " -> v_p\necho v_p\nDebug.logConsoleLines 2");
        const std::string log = logOf(server);
        const std::string mark = "Console shows: Echo: ";
        const std::size_t last = log.rfind(mark);
        if (last == std::string::npos) return std::nullopt;
        const std::size_t from = last + mark.size();
        const std::vector<double> v = e2etest::numbersOf(log.substr(from, log.find('\n', from) - from));
        if (v.size() != 3) return std::nullopt;
        return Position{float(v[0]), float(v[1]), float(v[2])};
    }

    e2etest::Peer server{"server", "Dedicated server"};
};

// Off for now: since the bots sense and fire at each other, the ordered bot often stops on its
// way to fight, and the walk needs a server whose bots leave it alone.
TEST_F(SoldierBotWalk, DISABLED_ABotOrderedFromTheConsoleWalksPastTheHouseToItsPoint)
{
    ASSERT_TRUE(startServer()) << allLogs();
    const std::vector<BotPlayer> bots = aliveBots(180);
    ASSERT_FALSE(bots.empty()) << lastReply;
    BotPlayer start;
    const int index = botOfTeam(bots, 1, start);
    ASSERT_GE(index, 0) << lastReply;
    const Position target{250.0f, 20.0f, 244.0f};
    EXPECT_GT(horizontal(start.at, target), 30.0f) << "from its spawn points";

    const std::string order = "AI.botMoveTo 2.0 250/20/244 " + std::to_string(index);
    ASSERT_TRUE(ask(server, order));
    std::optional<BotPlayer> there;
    waitFor(server, 120,
            [&](const e2etest::Snapshot&)
            {
                there.reset();
                for (const BotPlayer& b : botsOf(lastReply))
                    if (b.name == start.name && b.alive && horizontal(b.at, target) < 5.0f) there = b;
                return there.has_value();
            });
    ASSERT_TRUE(there) << "the bot did not reach the point: " << lastReply;
    // It stays there: a few seconds on it is still about there, also as the AI answers it (a
    // bot that arrived at the edge of its reach may still take a step while it stops).
    std::this_thread::sleep_for(std::chrono::seconds(3));
    constexpr float Settled = 6.0f;
    const std::optional<BotPlayer> later = botNamed(start.name);
    ASSERT_TRUE(later);
    EXPECT_LT(horizontal(later->at, target), Settled) << lastReply;
    const std::optional<Position> answered = consolePosition(index);
    ASSERT_TRUE(answered);
    EXPECT_LT(horizontal(*answered, target), Settled) << answered->x << "/" << answered->z;

    // The trace of the walk: the bot's move-to plan, its sequence with the pose and the move
    // one level below it; the wrapper does not show.
    const std::string log = logOf(server);
    const std::string head = "Plan of bot " + std::to_string(index) + " \"" + start.name + "\", behaviour MoveTo:";
    const std::size_t at = log.find(head);
    ASSERT_NE(at, std::string::npos) << log;
    std::istringstream lines(log.substr(at));
    std::vector<std::string> trace;
    for (std::string line; std::getline(lines, line) && trace.size() < 4;)
        trace.push_back(line);
    ASSERT_EQ(trace.size(), 4u);
    EXPECT_EQ(trace[1], "BAPSTSerial");
    EXPECT_EQ(trace[2], "  BAPSTSoldierPose");
    EXPECT_EQ(trace[3], "  BAPSTMoveTo");
    EXPECT_EQ(log.find("BAPSTInfoWrapper"), std::string::npos);
    EXPECT_EQ(log.find("setInput out of range"), std::string::npos);
    EXPECT_EQ(log.find("AI::Allocation failed"), std::string::npos);
}

} // namespace soldierbotwalktest
