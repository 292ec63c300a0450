// A car bot far from every player on a dedicated server is moved at medium detail with its
// physics still (frozen, or at rest as it was parked), and back at full detail it drives by its
// inputs. The copy's level-of-detail
// distance is 60 m (full detail within it of a player, medium within twice it). The bot spawns
// in the yard's car (a spawn point of its own beside the car's entry); the joined player spawns
// by the spawn screen's clicks at his team's one spawn point, west of the yard some 73 m from
// the car. The host orders the bot east, away from him: the car keeps between 60 and 120 m of
// him and gets there at medium detail. Then the player walks east by his keys until the car is
// well inside his 60 m: the bot is at full detail, and ordered on, it drives by its inputs with
// its physics awake. (A car driven into the sphere stalls at its edge for a while: its level
// changes back and forth with every few frames, and each medium update sets it down anew.) The
// server logs its objects, its game clock and its bots' detail (Debug.logBots) every few
// frames, so the limits count game time; while the car drives, the game runs faster than the
// wall clock.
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

namespace botreduceddetailroute
{
using e2etest::across;
using e2etest::ListedPlayer;
using e2etest::playersOf;
using e2etest::Position;

// One look at the server: where the car and the player's soldier stand, the bot's detail and
// the game clock.
struct Sample
{
    std::optional<Position> car, soldier;
    std::string detail, physics;
    float throttle = 0.0f;
    std::optional<double> time;
};

constexpr float LodDistance = 60.0f;
// The order's reach; the car counts as there within it plus its own radius (as BotVehicleRoute).
constexpr float OrderReach = 5.0f;
constexpr float Within = 11.0f;
// The frames between two looks.
constexpr int Every = 15;

// East of the yard, 100 m from the player; where the player walks to, some 45 m from the car
// there; and the yard's south-east corner, within 30 m of him.
const Position AwayFromThePlayer{300.0f, 24.6f, 222.0f};
const Position WalkedTo{245.0f, 21.9f, 222.0f};
const Position OnAtFullDetail{265.0f, 20.0f, 240.0f};

class BotReducedDetailRoute : public e2etest::WithSmallPacedWindows<e2etest::SampleLevelPeers>
{
protected:
    // The server's frames are stepped, so that its game can run faster than the wall clock.
    BotReducedDetailRoute() { steppedDedicated = true; }

    // The copy: one bot, on the player's team; the base's spawn group is for players only, so
    // the bot's side takes the group of a point beside the car's entry, which seats him in the
    // car (the player chooses the base on his spawn screen).
    void oneBotInTheCar()
    {
        keepBotsWithoutStrategies();
        keepTanksUnknown();
        limitBots(1);
        if (HasFatalFailure()) return;
        replaceAiSettingsLine("aiSettings.createLODManager 400 2\n",
                              "aiSettings.createLODManager " + std::to_string(LodDistance) + " 2\n");
        if (HasFatalFailure()) return;
        write("Kv2031/Levels/Sample/objects/GameRules.con", "\n" + e2etest::BotSeatSpawnGroup);
        // The player's point lies 16 m west of his base, which his spawn screen's clicks pick;
        // the car's entry is on its left (see SampleLevelCarDrive).
        writeConquestScript("Object.create Team1Base 216/22.64/216\n"
                            "Object.create Team1Spawn 200/22.76/222\nObject.rotation 90/0/0\n"
                            "Object.create Team2Base 296/24.62/296\n"
                            "Object.create Team2Spawn 298/26.64/302\nObject.rotation 225/0/0\n"
                            "Object.create VehicleSpawn 271.5/21/236.3\nObject.rotation 90/0/0\n",
                            "game.spawnWaves 0\ngame.spawnDelay 0\n");
        write("Settings/ServerSettings.con", "\ngame.serverRedTeamRatio 1\ngame.serverBlueTeamRatio 0\n");
    }

    // The looks logged after the offset of the server's log.
    std::vector<Sample> samplesFrom(std::size_t from)
    {
        static const std::regex botLine(R"(Bot 0 .* detail (\S+) physics (\S+) throttle (-?[\d.]+))");
        const std::string log = logOf(server);
        std::vector<Sample> samples;
        std::istringstream lines(from < log.size() ? log.substr(from) : std::string());
        for (std::string line; std::getline(lines, line);)
        {
            if (line.find("Network snapshot") != std::string::npos)
                samples.emplace_back();
            else if (samples.empty())
                continue;
            else if (line.find("Network object " + std::to_string(car) + " ") != std::string::npos)
                samples.back().car = e2etest::parseSnapshot(line).objects[car].at;
            else if (line.find("Network player " + std::to_string(playerId) + " ") != std::string::npos)
            {
                const std::vector<ListedPlayer> one = playersOf(line);
                if (!one.empty()) samples.back().soldier = one.front().at;
            }
            else if (const std::optional<double> time = e2etest::gameTimeOf(line))
                samples.back().time = time;
            else if (std::smatch m; std::regex_search(line, m, botLine))
            {
                samples.back().detail = m[1];
                samples.back().physics = m[2];
                samples.back().throttle = std::stof(m[3]);
            }
        }
        // Only the watch's looks (the last may be only partly written).
        samples.erase(
            std::remove_if(samples.begin(), samples.end(), [](const Sample& s) { return s.detail.empty(); }),
            samples.end());
        return samples;
    }

    // The host orders the bot to the point; the looks from the order until the car came within
    // reach of it, or until `seconds` of game time passed. The game runs four times as fast
    // meanwhile: the player stands.
    std::vector<Sample> drive(const Position& to, int seconds, bool& arrived)
    {
        const std::size_t from = logOf(server).size();
        std::ostringstream order;
        order << "AI.botMoveTo " << OrderReach << " " << to.x << "/" << to.y << "/" << to.z << " 0";
        arrived = false;
        if (!runTheGameAtSpeed(server, ClientWatching) || !ask(server, order.str())) return {};
        // Reached only when the game stalls: at its own pace it would take `seconds`.
        const auto deadline = Clock::now() + std::chrono::seconds(seconds + 60);
        std::vector<Sample> samples;
        const auto over = [&]
        {
            return samples.size() > 1 && samples.front().time && samples.back().time &&
                   *samples.back().time - *samples.front().time >= seconds;
        };
        while (Clock::now() < deadline && !over())
        {
            samples = samplesFrom(from);
            for (const Sample& s : samples)
                if (s.car && across(*s.car, to) < Within)
                {
                    arrived = true;
                    break;
                }
            if (arrived) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        runTheGameAtSpeed(server, 1);
        return samples;
    }

    static std::string shown(const std::vector<Sample>& samples)
    {
        std::ostringstream out;
        for (const Sample& s : samples)
        {
            if (s.car)
                out << s.car->x << "/" << s.car->y << "/" << s.car->z;
            else
                out << "-";
            out << " " << s.detail << " " << s.physics << " " << s.throttle;
            if (s.car && s.soldier) out << " " << int(across(*s.car, *s.soldier)) << " m";
            out << "\n";
        }
        return out.str();
    }

    Peer client{"a", "Joined as player 0 "};
    int car = 0;
    int playerId = -1;
};

TEST_F(BotReducedDetailRoute, ACarBotFarFromThePlayerMovesFrozenAtMediumDetailAndDrivesOnNearHim)
{
    oneBotInTheCar();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(startServer()) << allLogs();
    car = snapshot(server).onlyObjectOf("Car");
    ASSERT_NE(car, 0) << lastReply;
    const auto listed = [&](bool bot) -> std::optional<ListedPlayer>
    {
        for (const ListedPlayer& p : playersOf(lastReply))
            if (p.bot == bot) return p;
        return std::nullopt;
    };
    ASSERT_TRUE(join(client));
    ASSERT_TRUE(waitFor(server, 90, [&](const e2etest::Snapshot&) { return listed(false).has_value(); }))
        << lastReply;
    playerId = listed(false)->id;
    const int soldier = spawnAtTheBase(client, server, playerId);
    ASSERT_NE(soldier, 0) << lastReply << allLogs();
    ASSERT_TRUE(waitFor(server, 90,
                        [&](const e2etest::Snapshot& s)
                        {
                            const std::optional<ListedPlayer> bot = listed(true);
                            if (!bot || !bot->alive || !s.objects.count(bot->controls)) return false;
                            const std::string& in = s.objects.at(bot->controls).templateName;
                            return in == "Car" || in == "CarDriverSeat";
                        }))
        << "the bot is not in the car\n"
        << lastReply;
    const Position start = snapshot(server).objects.at(car).at;
    // The server logs its objects and bots every few frames until the test stops it.
    ASSERT_TRUE(watchEvery(server, "Debug.logNetworkObjects\nDebug.logBots", Every));

    // East, away from the player: at medium detail all the way, moved with its physics not
    // simulated (frozen, or left at rest as it was parked) and no throttle handed to the car.
    bool arrived = false;
    const std::vector<Sample> east = drive(AwayFromThePlayer, 120, arrived);
    EXPECT_TRUE(arrived) << shown(east);
    int movedAtMedium = 0;
    for (const Sample& s : east)
    {
        if (!s.car || across(*s.car, start) < 1.0f) continue;
        EXPECT_EQ(s.detail, "Medium") << shown(east);
        EXPECT_NE(s.physics, "awake") << shown(east);
        EXPECT_EQ(s.throttle, 0.0f) << shown(east);
        ++movedAtMedium;
    }
    EXPECT_GE(movedAtMedium, 3) << shown(east);

    // The player walks toward the car: with the car well inside his sphere the bot is at full
    // detail; ordered on, it drives by its inputs, its physics awake.
    const std::size_t walked = logOf(server).size();
    ASSERT_TRUE(walkTo(client, soldier, WalkedTo, 3.0f)) << lastReply;
    bool full = false;
    for (int look = 0; look < 40 && !full; ++look)
    {
        const std::vector<Sample> near = samplesFrom(walked);
        full = !near.empty() && near.back().detail == "Full";
        if (!full) std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    EXPECT_TRUE(full) << shown(samplesFrom(walked));
    const std::vector<Sample> on = drive(OnAtFullDetail, 120, arrived);
    stopWatching(server);
    EXPECT_TRUE(arrived) << shown(on);
    float drivenAwake = 0.0f;
    bool throttled = false;
    for (std::size_t i = 0; i < on.size(); ++i)
    {
        const Sample& s = on[i];
        ASSERT_TRUE(s.car && s.soldier) << shown(on);
        EXPECT_LT(across(*s.car, *s.soldier), LodDistance - 3.0f) << shown(on);
        EXPECT_EQ(s.detail, "Full") << shown(on);
        throttled = throttled || s.throttle != 0.0f;
        if (i > 0 && s.physics == "awake") drivenAwake += across(*s.car, *on[i - 1].car);
    }
    EXPECT_TRUE(throttled) << shown(on);
    EXPECT_GT(drivenAwake, 10.0f) << shown(on);

    const std::string log = logOf(server);
    EXPECT_EQ(log.find("setInput out of range"), std::string::npos);
    EXPECT_EQ(log.find("AI::Allocation failed"), std::string::npos);
    stop(client);
    stop(server);
}
} // namespace botreduceddetailroute
