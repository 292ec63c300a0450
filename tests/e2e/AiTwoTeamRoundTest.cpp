// Two teams of bots play a round of the shipped sample level on a dedicated server, as a
// server admin watches it: both teams fill with bots at their spawn points, a joined player
// sees them move, the bots take the yard and a tank, fight, and the tickets run out. The
// test's server script gives small ticket counts and a fast bleed (the shipped 100 tickets
// and 2 a minute stay for players), so that the round ends about two minutes after one team
// holds the yard. Meanwhile the test asks the server's AI console where the bots stand and
// where their orders send them, which strategy each side plays and whose the yard's area is.
// What it accepts holds whatever the random draws: things happen within the time, in no
// fixed order.
#include "SampleLevelPeers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using e2etest::across;
using e2etest::ListedPlayer;
using e2etest::Peer;
using e2etest::playersOf;
using e2etest::Position;
using e2etest::Snapshot;

const Position Team1Spawns[] = {{214, 23, 212}, {218, 24, 210}, {210, 23, 218}};
const Position Team2Spawns[] = {{298, 27, 302}, {302, 27, 294}, {294, 26, 300}};

// The sample level's ground as its height map gives it: 256 x 256 samples 2 m apart (x along
// a row), a raw unit 1/1024 m; water at 13 m.
class SampleGround
{
public:
    explicit SampleGround(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
            samples.push_back(float(std::uint8_t(bytes[i]) | (std::uint8_t(bytes[i + 1]) << 8)) / 1024.0f);
    }
    bool loaded() const { return samples.size() == Side * Side; }

    // The ground's height under (x, z), between the four samples of its cell.
    float height(float x, float z) const
    {
        const Cell c = cellAt(x, z);
        return c.h00 + (c.h10 - c.h00) * c.fx + (c.h01 - c.h00) * c.fz +
               (c.h00 - c.h10 - c.h01 + c.h11) * c.fx * c.fz;
    }
    // The steepest slope of the cell under (x, z) in degrees: its two edges along each axis.
    float slope(float x, float z) const
    {
        const Cell c = cellAt(x, z);
        const float alongX = std::max(std::fabs(c.h10 - c.h00), std::fabs(c.h11 - c.h01)) / Spacing;
        const float alongZ = std::max(std::fabs(c.h01 - c.h00), std::fabs(c.h11 - c.h10)) / Spacing;
        return std::atan(std::hypot(alongX, alongZ)) * 180.0f / 3.14159265f;
    }
    static constexpr float WaterLevel = 13.0f;

private:
    static constexpr std::size_t Side = 256;
    static constexpr float Spacing = 2.0f;
    struct Cell
    {
        float h00, h10, h01, h11, fx, fz;
    };
    float sample(int i, int j) const
    {
        const auto clamp = [](int v) { return std::size_t(std::clamp(v, 0, int(Side) - 1)); };
        return samples[clamp(j) * Side + clamp(i)];
    }
    Cell cellAt(float x, float z) const
    {
        const float gx = x / Spacing, gz = z / Spacing;
        const int i = int(std::floor(gx)), j = int(std::floor(gz));
        return {sample(i, j),         sample(i + 1, j), sample(i, j + 1),
                sample(i + 1, j + 1), gx - float(i),    gz - float(j)};
    }
    std::vector<float> samples;
};

// A point of the AI's answers ("x/y/z"); nothing when the answer is none.
std::optional<Position> pointOf(const std::string& answer)
{
    float x = 0, y = 0, z = 0;
    char a = 0, b = 0;
    std::istringstream in(answer);
    if (!(in >> x >> a >> y >> b >> z) || a != '/' || b != '/') return std::nullopt;
    return Position{x, y, z};
}

// What the server's AI answered over the round: where the bots stood and where their orders
// sent them, the strategies each side played in turn, and the yard's area statuses.
struct AiSeen
{
    struct Point
    {
        Position at;
        std::string what;
    };
    std::vector<Point> points;
    std::map<int, std::vector<std::string>> strategies; // by side, each change once
    std::map<int, std::set<std::string>> yardStatus;    // by side
    int asked = 0, answered = 0;
};

// The round's game state line: state, tickets of team 1 and 2, winner.
struct RoundState
{
    int state = 0, tickets1 = -1, tickets2 = -1, winner = -1;
};

std::optional<RoundState> roundOf(const std::string& reply)
{
    static const std::regex line(R"(Network game state (\d+) tickets (-?\d+) (-?\d+) winner (\d+))");
    std::smatch m;
    if (!std::regex_search(reply, m, line)) return std::nullopt;
    return RoundState{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
}

// The team of the control point of the template, -1 when it is not listed.
int pointTeam(const std::string& reply, const std::string& point)
{
    const std::regex line("Network object \\d+ " + point + " at \\S+ team (\\d+)");
    std::smatch m;
    return std::regex_search(reply, m, line) ? std::stoi(m[1]) : -1;
}

bool atASpawnOf(const ListedPlayer& p)
{
    const auto& spawns = p.team == 1 ? Team1Spawns : Team2Spawns;
    return std::any_of(std::begin(spawns), std::end(spawns),
                       [&](const Position& s) { return across(p.at, s) <= 10.0f; });
}

// What the server showed of one round.
struct RoundSeen
{
    std::optional<RoundState> round;
    bool yardTaken = false, botInTank = false;
    int yardTeam = 0; // the team that took it first
    // The soldiers nobody controls (bodies) ever seen, the most lying at once, the most kits
    // at once and the most players listed.
    std::set<int> bodies;
    std::size_t mostBodies = 0, mostKits = 0, mostPlayers = 0;
};

class AiTwoTeamRound : public e2etest::WithSmallPacedWindows<e2etest::SampleLevelPeers>
{
protected:
    // The server's frames are stepped, so that its game can run faster than the wall clock.
    AiTwoTeamRound() { steppedDedicated = true; }

    std::vector<ListedPlayer> players()
    {
        snapshot(server);
        return playersOf(lastReply);
    }

    // The dedicated server of the sample level with small tickets and a fast bleed, both teams
    // filled with bots, alive at their own team's spawn points; its AI console shows the yard's
    // area. Fatal failures otherwise.
    void startTheRound()
    {
        keepBots();
        write(ServerAutoexec, "game.setNumberOfTickets 1 30\ngame.setNumberOfTickets 2 30\n"
                              "game.setCurrentNumberOfTickets 1 30\ngame.setCurrentNumberOfTickets 2 30\n"
                              "game.setTicketLostPerMin 1 15\ngame.setTicketLostPerMin 2 15\n"
                              // The ended round stays a while for the watch to see it.
                              "game.timeBeforeRestartMap 30\n");
        ASSERT_TRUE(startServer()) << allLogs();
        ASSERT_TRUE(ask(server, "AIStrategicArea.setActive YardArea"));
        std::set<int> spawnedTeams;
        const auto fillDeadline = Clock::now() + std::chrono::seconds(90);
        while (spawnedTeams.size() < 2 && Clock::now() < fillDeadline)
        {
            for (const ListedPlayer& p : players())
                if (p.bot && p.alive && atASpawnOf(p)) spawnedTeams.insert(p.team);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        ASSERT_EQ(spawnedTeams.size(), 2u) << lastReply;
    }

    // One look at the AI: every bot's position and order goal, each side's active strategy and
    // the yard area's status for each side.
    void lookAtTheAi(AiSeen& seen)
    {
        std::vector<std::string> lines;
        for (int bot = 0; bot < MaxBots; ++bot)
        {
            lines.push_back("AI.getBotPosition " + std::to_string(bot));
            lines.push_back("AI.getBotGoalPosition " + std::to_string(bot));
        }
        lines.insert(lines.end(), {"AI.getActiveStrategy 1", "AI.getActiveStrategy 2",
                                   "AIStrategicArea.getStatus 1", "AIStrategicArea.getStatus 2"});
        ++seen.asked;
        const std::vector<std::string> reply = answersOf(lines);
        if (reply.empty()) return;
        ++seen.answered;
        for (int bot = 0; bot < MaxBots; ++bot)
            for (int k = 0; k < 2; ++k)
            {
                const std::optional<Position> at = pointOf(reply[std::size_t(2 * bot + k)]);
                // Without a bot, a body or an order the answer is the origin.
                if (at && (at->x != 0.0f || at->y != 0.0f || at->z != 0.0f))
                    seen.points.push_back({*at, (k == 0 ? "bot " : "goal of bot ") + std::to_string(bot)});
            }
        const std::size_t tail = std::size_t(2 * MaxBots);
        for (int side = 1; side <= 2; ++side)
        {
            const std::string& strategy = reply[tail + std::size_t(side - 1)];
            auto& played = seen.strategies[side];
            if (played.empty() || played.back() != strategy) played.push_back(strategy);
            seen.yardStatus[side].insert(reply[tail + 2 + std::size_t(side - 1)]);
        }
    }

    // A snapshot of the server added to what was seen of the round: its state, the yard's
    // taker, a bot in a tank (the level's, or the one the yard's spawner gives its holder).
    // Answers the snapshot's players.
    std::vector<ListedPlayer> lookAtTheServer(RoundSeen& seen)
    {
        const Snapshot s = snapshot(server);
        seen.round = roundOf(lastReply);
        const int yard = pointTeam(lastReply, "YardPoint");
        if (!seen.yardTaken && (yard == 1 || yard == 2))
        {
            seen.yardTaken = true;
            seen.yardTeam = yard;
        }
        std::vector<ListedPlayer> listed = playersOf(lastReply);
        std::set<int> controlled;
        for (const ListedPlayer& p : listed)
        {
            controlled.insert(p.controls);
            seen.botInTank = seen.botInTank || (p.bot && s.objects.count(p.controls) &&
                                                s.objects.at(p.controls).templateName == "Tank");
        }
        std::size_t bodies = 0, kits = 0;
        for (const auto& [id, o] : s.objects)
        {
            if (o.templateName == "kv_soldier" && !controlled.count(id))
            {
                ++bodies;
                seen.bodies.insert(id);
            }
            // The sample kits: kv_scout_kit, kv_assault_kit, kv_at_kit, kv_medic_kit, kv_engineer_kit.
            static const std::regex kit("kv_[a-z]+_kit");
            if (std::regex_match(o.templateName, kit)) ++kits;
        }
        seen.mostBodies = std::max(seen.mostBodies, bodies);
        seen.mostKits = std::max(seen.mostKits, kits);
        seen.mostPlayers = std::max(seen.mostPlayers, listed.size());
        return listed;
    }

    // The server's game up to eight times as fast (nobody but bots plays), its snapshot and a
    // look at its AI every half second (four seconds of game time) until the round ends or 6
    // minutes have passed: within CTest's time-out, so that a round that stalls fails with
    // what was seen.
    void watchTheRound(RoundSeen& seen, AiSeen& ai)
    {
        ASSERT_TRUE(runTheGameAtSpeed(server, BotsAlone));
        const auto deadline = Clock::now() + std::chrono::minutes(6);
        while (Clock::now() < deadline)
        {
            lookAtTheServer(seen);
            if (seen.round && seen.round->state == 2) break;
            lookAtTheAi(ai);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    }

    static constexpr int MaxBots = 8; // the sample's AI settings
    Peer client{"client", "Joined as player "};
};

TEST_F(AiTwoTeamRound, BotsTakeTheYardFightAndTheRoundEnds)
{
    const SampleGround ground(install + "/Kv2031/Levels/Sample/Heightmap.raw");
    ASSERT_TRUE(ground.loaded());
    // (1) Both teams fill with bots at their own spawn points.
    startTheRound();
    ASSERT_FALSE(HasFatalFailure());
    AiSeen ai;
    RoundSeen seen;

    // (5) A player who joins on team 1 sees the bots' soldiers move between two of his
    // snapshots a few seconds apart. He does not spawn: nobody but bots stands in the yard.
    ask(server, "game.setTeamRatio 2 1");
    ASSERT_TRUE(join(client));
    bool seenMoving = false;
    for (int look = 0; look < 10 && !seenMoving; ++look)
    {
        const std::vector<ListedPlayer> bots = lookAtTheServer(seen);
        lookAtTheAi(ai);
        const Snapshot before = snapshot(client);
        std::this_thread::sleep_for(std::chrono::seconds(4));
        const Snapshot after = snapshot(client);
        for (const ListedPlayer& p : bots)
            if (p.bot && p.alive && before.objects.count(p.controls) && after.objects.count(p.controls) &&
                across(before.objects.at(p.controls).at, after.objects.at(p.controls).at) > 1.0f)
                seenMoving = true;
    }
    EXPECT_TRUE(seenMoving) << lastReply;
    stop(client);

    // (2), (3) The yard taken by a team's bots, then the round's end: a team out of tickets, the
    // winner.
    watchTheRound(seen, ai);
    ASSERT_TRUE(seen.round && seen.round->state == 2) << lastReply;
    EXPECT_TRUE(seen.round->tickets1 <= 0 || seen.round->tickets2 <= 0) << lastReply;
    EXPECT_TRUE(seen.round->winner == 1 || seen.round->winner == 2) << lastReply;
    EXPECT_TRUE(seen.yardTaken) << "the round ended with tickets " << seen.round->tickets1 << " and "
                                << seen.round->tickets2;
    // (4) A bot took a tank: the level's, or the one the yard's spawner gives its holder.
    EXPECT_TRUE(seen.botInTank);
    // The bodies leave the world some seconds after each death, their kits with them: never
    // more lie at once than there are players, however many died; each soldier, living or
    // dead, holds one kit.
    EXPECT_LE(seen.mostBodies, seen.mostPlayers) << seen.bodies.size() << " bodies in the round";
    EXPECT_LE(seen.mostKits, 2 * seen.mostPlayers) << seen.bodies.size() << " bodies in the round";

    // The AI's answers: the bots stood and were sent only where their search maps let them
    // (water at most 1 m deep, slopes up to 30 degrees); the side that took the yard owned its
    // area and turned from taking it to holding it, the other side to retaking it.
    EXPECT_GE(ai.answered, 3) << ai.asked << " looks";
    EXPECT_FALSE(ai.points.empty());
    for (const AiSeen::Point& p : ai.points)
    {
        EXPECT_GE(ground.height(p.at.x, p.at.z), SampleGround::WaterLevel - 1.0f)
            << p.what << " in the water at " << p.at.x << ", " << p.at.z;
        EXPECT_LE(ground.slope(p.at.x, p.at.z), 30.0f)
            << p.what << " on a steep slope at " << p.at.x << ", " << p.at.z;
    }
    const int taker = seen.yardTeam ? seen.yardTeam : seen.round->winner;
    if (taker == 1 || taker == 2)
    {
        EXPECT_EQ(ai.yardStatus[taker].count("Owned"), 1u) << "side " << taker;
        // The side played "TakeTheYard" and later `then`.
        const auto tookThen = [&](int side, const char* then)
        {
            const std::vector<std::string>& played = ai.strategies[side];
            const auto take = std::find(played.begin(), played.end(), "TakeTheYard");
            EXPECT_NE(std::find(take, played.end(), then), played.end())
                << "side " << side << " played " << ::testing::PrintToString(played);
        };
        tookThen(taker, "HoldTheYard");
        tookThen(3 - taker, "RetakeTheYard");
    }

    // (6) The server's log: kills, the round's end, no fault line.
    const std::string log = logOf(server);
    EXPECT_NE(log.find(" killed "), std::string::npos);
    EXPECT_NE(log.find("Round ended: team " + std::to_string(seen.round->winner) + " wins"),
              std::string::npos);
    for (const char* fault :
         {"setInput out of range", "AI::Allocation failed", "Internal error, unknown pose."})
    {
        EXPECT_EQ(allLogs().find(fault), std::string::npos) << fault;
    }
    stop(server);
}

} // namespace
