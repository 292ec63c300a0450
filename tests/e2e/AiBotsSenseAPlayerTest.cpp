// A bot of team 2 on a dedicated server of the sample level senses a joined player of team 1
// and turns to fire at him, as a player meets it: the player spawns behind the house at
// (250, 262), out of the bot's sight, and the bot does not fire; he walks out into the open
// yard, by injected keys, to about 30 m in front of the bot, and within two seconds the bot's
// fire behaviour scores and takes over. With the bot looking away from the yard he walks out
// unseen, and his own shot, passing 5 m beside the bot, makes its take-cover behaviour score.
// The AI console's answers are read from the server's log.
#include "SampleLevelPeers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace aibotssenseaplayer
{
namespace fs = std::filesystem;
using e2etest::across;
using e2etest::ListedPlayer;
using e2etest::playersOf;
using e2etest::Position;

// The bot's place on the yard, 7 m north of the house at (250, 262), which is its cover; it
// faces east-south-east, towards the yard (the spawn points of team 2 are moved here), or
// west-north-west, away from it.
const Position BotPlace{250.0f, 20.0f, 272.0f};
constexpr int BotFacing = 109;
constexpr int BotFacingAway = 289;
// Behind that house as the bot sees it, out in the yard south of it. Team 1 spawns here,
// facing west (a little north).
const Position BehindTheHouse{252.0f, 20.0f, 255.0f};
constexpr int PlayerFacing = 280;
// In the open, 30 m in front of the bot (or behind it when it looks away): a shot straight
// ahead, as the player faces, passes 5 m south of the bot and north of the house.
const Position InTheOpen{279.0f, 20.0f, 262.0f};

// One reading of the bot's behaviours on the server: the active behaviour's id and the
// utilities of the fire and take-cover behaviours.
struct Reading
{
    int active = -1;
    float fire = 0.0f, takeCover = 0.0f;
    std::string raw;
};

class AiBotsSenseAPlayer : public e2etest::WithSmallPacedWindows<e2etest::SampleLevelPeers>
{
protected:
    // The shipped level with one bot, of team 2, spawned by the server's script once the level
    // is up; both teams spawn at once, team 2 at the bot's place and team 1 behind the house.
    void oneBotLevel(int botFacing)
    {
        // The bot stays where it is held: its side's strategic AI sends it nowhere, and it knows
        // of no empty tank to rate as a target.
        keepBotsWithoutStrategies();
        keepTanksUnknown();
        ASSERT_FALSE(HasFatalFailure());
        limitBots(1);
        if (HasFatalFailure()) return;

        const std::string conquest = "Kv2031/Levels/Sample/conquest.con";
        std::istringstream shipped(read(conquest));
        std::string changed;
        const auto at = [](const Position& p)
        { return std::to_string(p.x) + "/" + std::to_string(p.y + 1.0f) + "/" + std::to_string(p.z); };
        int turned = 0; // the facing for the line after a moved spawn point
        for (std::string line; std::getline(shipped, line);)
        {
            if (turned != 0 && line.rfind("Object.rotation ", 0) == 0)
                line = "Object.rotation " + std::to_string(turned) + "/0/0";
            turned = 0;
            if (line.rfind("Object.create Team1Spawn ", 0) == 0)
            {
                line = "Object.create Team1Spawn " + at(BehindTheHouse);
                turned = PlayerFacing;
            }
            if (line.rfind("Object.create Team2Spawn ", 0) == 0)
            {
                line = "Object.create Team2Spawn " + at(BotPlace);
                turned = botFacing;
            }
            changed += line + "\n";
        }
        changed += "if v_arg1 == host\ngame.spawnWaves 0\ngame.spawnDelay 0\nendIf\n";
        std::ofstream(fs::path(install) / conquest, std::ios::trunc) << changed;
        write(ServerAutoexec, "AI.spawnBot 2\n");
        // The soldiers outlast the bot's bursts: the player stays to fire his own shot.
        const std::string soldier = "Objects/Soldiers/Soldier.con";
        std::string body = read(soldier);
        for (const char* hitPoints : {"ObjectTemplate.maxHitPoints 100\n", "ObjectTemplate.hitPoints 100\n"})
        {
            const std::size_t at = body.find(hitPoints);
            ASSERT_NE(at, std::string::npos) << hitPoints;
            body.insert(at + std::string(hitPoints).size() - 1, "000");
        }
        std::ofstream(fs::path(install) / soldier, std::ios::trunc) << body;
    }

    // The id of the named behaviour in the bot's list; -1 when it has none.
    int behaviourId(const std::string& name)
    {
        std::istringstream list(answerOf("AI.getBotBehaviourList 0"));
        int id = -1;
        for (std::string listed; list >> id >> listed;)
            if (listed == name) return id;
        return -1;
    }

    // The bot's behaviours read every `every` frames of the server, `count` times in a row,
    // starting at the next frames; none when the log does not hold them all.
    std::vector<Reading> readEveryFrames(int count, int every)
    {
        const std::string fire = std::to_string(fireId), cover = std::to_string(takeCoverId);
        const std::string tag = "r" + std::to_string(++readings) + "_";
        std::vector<e2etest::ProgramStep> steps{{"Console.echo 1", 1}};
        for (int i = 0; i < count; ++i)
            steps.push_back({"var v_a\nvar v_f\nvar v_c\nAI.getActiveBehaviour 0 -> v_a\nAI.getBehaviourInfo 0 " + fire +
                                 " -> v_f\nAI.getBehaviourInfo 0 " + cover + " -> v_c\necho " + tag +
                                 std::to_string(i) + "\necho v_a\necho v_f\necho v_c\nDebug.logConsoleLines 6",
                             every});
        runInTurn(server, "Read" + std::to_string(readings) + "_", steps, 1);
        // Waits until the last reading is in the log.
        const std::string last = "Console shows: Echo: " + tag + std::to_string(count - 1) + "\n";
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (logOf(server).find(last) == std::string::npos && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));

        const std::string log = logOf(server);
        std::vector<Reading> result(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            const std::string head = "Console shows: Echo: " + tag + std::to_string(i) + "\n";
            const std::size_t start = log.find(head);
            if (start == std::string::npos)
            {
                ADD_FAILURE() << "no reading " << tag << i << " in the log:\n"
                              << log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
                return {};
            }
            std::istringstream rest(log.substr(start + head.size()));
            std::vector<std::string> values;
            for (std::string line; values.size() < 3 && std::getline(rest, line);)
                if (line.rfind("Console shows: Echo: ", 0) == 0) values.push_back(line.substr(21));
            if (values.size() < 3)
            {
                ADD_FAILURE() << "reading " << tag << i << " incomplete";
                return {};
            }
            Reading& r = result[std::size_t(i)];
            r.active = std::atoi(values[0].c_str());
            r.fire = std::strtof(values[1].c_str(), nullptr);
            r.takeCover = std::strtof(values[2].c_str(), nullptr);
            r.raw = values[1] + " | " + values[2];
        }
        return result;
    }

    static std::string shown(const std::vector<Reading>& list)
    {
        std::ostringstream out;
        for (const Reading& r : list)
            out << r.active << " " << r.fire << " " << r.takeCover << " [" << r.raw << "]\n";
        return out.str();
    }

    std::optional<ListedPlayer> listed(bool bot)
    {
        snapshot(server);
        for (const ListedPlayer& p : playersOf(lastReply))
            if (p.bot == bot) return p;
        return std::nullopt;
    }

    // The server with its one bot holding its place, facing as given; the player joins on
    // team 1 and spawns behind the house. Fatal failures otherwise.
    void playerSpawnsBehindTheHouse(int botFacing)
    {
        oneBotLevel(botFacing);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(startServer()) << allLogs();
        ASSERT_TRUE(waitFor(server, 90,
                            [&](const e2etest::Snapshot&)
                            {
                                for (const ListedPlayer& p : playersOf(lastReply))
                                    if (p.bot && p.alive && across(p.at, BotPlace) < 3.0f) return true;
                                return false;
                            }))
            << "the bot did not spawn at its place\n"
            << lastReply;
        EXPECT_EQ(answerOf("AI.getBotSide 0"), "2");
        fireId = behaviourId("Fire");
        takeCoverId = behaviourId("TakeCover");
        ASSERT_GE(fireId, 0);
        ASSERT_GE(takeCoverId, 0);
        // The bot holds its place.
        ASSERT_TRUE(ask(server, "AI.botMoveTo 5 " + std::to_string(BotPlace.x) + "/20/" +
                                    std::to_string(BotPlace.z) + " 0"));

        // The player joins on team 1 and spawns behind the house.
        ask(server, "game.setTeamRatio 2 1");
        ASSERT_TRUE(join(client));
        ASSERT_TRUE(waitFor(server, 90, [&](const e2etest::Snapshot&) { return listed(false).has_value(); }))
            << lastReply;
        const int playerId = listed(false)->id;
        ASSERT_EQ(teamOf(server, playerId), 1) << lastReply;
        soldier = spawnAtTheBase(client, server, playerId);
        ASSERT_NE(soldier, 0) << lastReply << allLogs();
        ASSERT_LT(across(*placeOnServer(soldier), BehindTheHouse), 3.0f) << lastReply;
    }

    // The player, spawned behind the house, where the bot does not fire for three seconds, walks
    // out into the open in front of it, where the bot turns to fire within two seconds. Fatal
    // failures otherwise.
    void playerStepsOutInFrontOfTheBot()
    {
        playerSpawnsBehindTheHouse(BotFacing);
        if (HasFatalFailure()) return;

        // Behind the house, for three seconds (30 frames a second): the bot does not fire.
        const std::vector<Reading> hidden = readEveryFrames(10, 9);
        ASSERT_FALSE(hidden.empty());
        for (const Reading& r : hidden)
        {
            EXPECT_NE(r.active, fireId) << shown(hidden);
            EXPECT_LE(r.fire, 0.0f) << shown(hidden);
        }

        // Out in the open: within two seconds the bot's fire behaviour scores and takes over.
        ASSERT_TRUE(walkTo(client, soldier, InTheOpen, 1.5f)) << lastReply;
        const Position standing = *placeOnServer(soldier);
        EXPECT_NEAR(across(standing, BotPlace), 30.0f, 2.0f);
        const std::vector<Reading> seen = readEveryFrames(10, 6);
        const auto firing = std::find_if(seen.begin(), seen.end(),
                                         [&](const Reading& r) { return r.active == fireId && r.fire > 0.0f; });
        ASSERT_NE(firing, seen.end()) << "active, fire, take cover:\n" << shown(seen);
    }

    int fireId = -1, takeCoverId = -1, readings = 0;
    int soldier = 0;
    e2etest::Peer client{"client", "Joined as player "};
};

TEST_F(AiBotsSenseAPlayer, TheBotFiresAtAPlayerInTheOpenButNotBehindTheHouse)
{
    playerStepsOutInFrontOfTheBot();
    if (HasFatalFailure()) return;
    EXPECT_EQ(allLogs().find("AI::Allocation failed"), std::string::npos);
    stop(client);
    stop(server);
}

// The bot looks away from the yard; the player walks out behind it, unseen, and fires a short
// burst straight ahead, 5 m past the bot: its take-cover behaviour scores.
TEST_F(AiBotsSenseAPlayer, APlayersShotPassingTheBotRaisesItsTakeCoverUtility)
{
    playerSpawnsBehindTheHouse(BotFacingAway);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(walkTo(client, soldier, InTheOpen, 1.5f)) << lastReply;
    const std::vector<Reading> before = readEveryFrames(3, 3);
    ASSERT_FALSE(before.empty());
    runInTurn(client, "Shoot", {{e2etest::Press, 8}, {e2etest::Release, 1}}, 1);
    const std::vector<Reading> after = readEveryFrames(10, 3);
    ASSERT_FALSE(after.empty());
    float coverBefore = 0.0f, coverAfter = 0.0f;
    for (const Reading& r : before)
        coverBefore = std::max(coverBefore, r.takeCover);
    for (const Reading& r : after)
        coverAfter = std::max(coverAfter, r.takeCover);
    EXPECT_EQ(coverBefore, 0.0f) << "unseen, the player is no danger yet:\n" << shown(before);
    EXPECT_GT(coverAfter, coverBefore) << "before:\n" << shown(before) << "after:\n" << shown(after);

    EXPECT_EQ(allLogs().find("AI::Allocation failed"), std::string::npos);
    stop(client);
    stop(server);
}
} // namespace aibotssenseaplayer
