// A bot drives one of the sample level's vehicles along an ordered route on a dedicated server,
// and a joined client sees the vehicle go. The bot gets in as a game brings it there: a player
// of its team spawned beside the vehicle gets in with the use key, calls "get in" on the radio
// by its keys, and gets out again; the bot beside him takes the empty vehicle. Out on the lake
// the bot spawns into the boat from a spawn point of its own group. Then the host
// orders the bot to a point of the route (AI.botMoveTo) and the vehicle reaches it, on the
// server and on the client; while it goes, the player stands and the game runs faster than the
// wall clock. The level's sides have no strategies and one bot only.
#include "RadioCall.h"
#include "SampleLevelPeers.h"
#include "SceneSteps.h"
#include "VehicleDrivePeers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace botvehicleroutetest
{
using e2etest::across;
using e2etest::ListedPlayer;
using e2etest::playersOf;
using e2etest::Position;
using e2etest::Snapshot;

// One vehicle's scene: the level's vehicle and the templates a player in it controls, the
// places of the test's conquest script (a spawn point of each team beside the vehicle's
// entry), the spawn screen's pointer moves to that point (see spawnInSoldier), and the
// route's point with the distance within which the vehicle counts as there. A bot called in
// by the radio stands beside the vehicle; a bot seated on spawn comes from a spawn point that
// puts it in the vehicle (the places give it), and the player stays at his base.
struct Route
{
    std::string vehicle;
    std::vector<std::string> seats;
    std::string places;
    std::string toPoint, back, toSpawn;
    Position target;
    float within = 0.0f;
    bool seatedOnSpawn = false;
    // Where the player who called the bot in walks once he is out: away from the vehicle's
    // turning circle (none: he stays where he got out).
    std::optional<Position> aside;
};

// A vehicle the bot spawns into: team 1's base and its spawn point as the shipped level has
// them, only for players, with the spawn screen's moves to it; the bot's spawn group (4, team
// 1's, the only one left to bots) seats it in the vehicle whose entry lies beside its point at
// `at`.
Route seatedOnSpawn(const std::string& vehicle, const std::vector<std::string>& seats, const std::string& at,
                    const Position& target, float within)
{
    return {vehicle,
            seats,
            e2etest::BotSeatSpawnGroup +
                "Object.create Team1Base 216/22.64/216\n"
                "Object.create Team1Spawn 214/23.30/212\nObject.rotation 45/0/0\n"
                "Object.create Team2Base 296/24.62/296\n"
                "Object.create Team2Spawn 298/26.64/302\nObject.rotation 225/0/0\n"
                "Object.create YardPoint 256/20/256\n"
                "Object.create VehicleSpawn " +
                at + "\n",
            "78 23",
            "-176 24",
            "176 -24",
            target,
            within,
            true,
            std::nullopt};
}

// The order's reach; the move ends within it of the vehicle's edge (the vehicle's radius and
// the rounding of the search map's cells on top).
constexpr float OrderReach = 5.0f;

class BotVehicleRoute : public e2etest::WithSmallPacedWindows<e2etest::VehicleDrivePeers>
{
protected:
    // The server's frames are stepped, so that its game can run faster than the wall clock.
    BotVehicleRoute() { steppedDedicated = true; }

    // The copy: at most one bot, and sides without strategies; no spawn waves; the radio keys
    // bound in the vehicles' control map.
    void oneBotBesideTheVehicle(const Route& route)
    {
        // On land the bot learns of the vehicle only from the player who drove it: the tanks are
        // not known to every side here, so the radio call is what brings the bot in.
        keepBotsWithoutStrategies();
        keepTanksUnknown();
        limitBots(1);
        if (HasFatalFailure()) return;
        writeConquestScript(route.places, "game.spawnWaves 0\ngame.spawnDelay 0\n");
        // Every player and the level's bot join team 1.
        write("Settings/ServerSettings.con", "\ngame.serverRedTeamRatio 1\ngame.serverBlueTeamRatio 0\n");
    }

    // Whether the player (or bot) of the listing controls a seat of the vehicle.
    static bool seatedIn(const Snapshot& s, int controls, const Route& route)
    {
        if (controls == 0 || !s.objects.count(controls)) return false;
        const std::string& in = s.objects.at(controls).templateName;
        return std::find(route.seats.begin(), route.seats.end(), in) != route.seats.end();
    }

    std::optional<ListedPlayer> listed(bool bot)
    {
        for (const ListedPlayer& p : playersOf(lastReply))
            if (p.bot == bot) return p;
        return std::nullopt;
    }

    // The player in the vehicle calls "get in" by the radio keys and gets out with the use key.
    // Whether the bot then sat in the vehicle within the time; tried three times.
    bool callTheBotIn(const Route& route, int playerId)
    {
        for (int call = 0; call < 3; ++call)
        {
            const auto playerIn = [&](const Snapshot& s)
            { return s.player(playerId) && seatedIn(s, s.player(playerId)->controls, route); };
            if (!useUntil(playerIn)) return false;
            for (const std::string& key : e2etest::GetInFromAVehicle)
                tap(client, key);
            if (!useUntil([&](const Snapshot& s) { return !playerIn(s); })) return false;
            if (waitFor(server, 40,
                        [&](const Snapshot& s)
                        {
                            const std::optional<ListedPlayer> bot = listed(true);
                            return bot && seatedIn(s, bot->controls, route);
                        }))
                return true;
        }
        return false;
    }

    // The scene up to the bot in the vehicle: the server with the vehicle, the player joined and
    // spawned, the bot seated. Fatal failures on the way.
    void botInTheVehicle(const Route& route)
    {
        oneBotBesideTheVehicle(route);
        if (HasFatalFailure()) return;
        const std::string address = serveOnFreePort();
        ASSERT_FALSE(address.empty());
        ASSERT_TRUE(startPeer(server, {"+restart", "1", "+dedicated", "1"}, "kv2031-no-video")) << allLogs();
        // The level's AI heeds "get in" from a teammate beside it; plans are traced.
        ASSERT_TRUE(ask(server, "AIBotManager.enableBotScriptDebugger 1"));
        const Snapshot hosted = snapshot(server);
        vehicle = hosted.onlyObjectOf(route.vehicle);
        ASSERT_NE(vehicle, 0) << lastReply;

        // The player joins and spawns, beside the vehicle where the bot stands, or at his base.
        ASSERT_TRUE(startPeer(client, {"+restart", "1", "+joinServer", address}, "offscreen"));
        ASSERT_TRUE(waitFor(server, 90,
                            [&](const Snapshot&)
                            {
                                const std::optional<ListedPlayer> player = listed(false);
                                return player && player->team != 0;
                            }))
            << lastReply;
        const int playerId = listed(false)->id;
        ASSERT_EQ(listed(false)->team, 1) << lastReply;
        ASSERT_TRUE(spawnInSoldier(route.toPoint, route.back, route.toSpawn, playerId))
            << lastReply << allLogs();
        if (route.seatedOnSpawn)
        {
            ASSERT_TRUE(waitFor(server, 60,
                                [&](const Snapshot& s)
                                {
                                    const std::optional<ListedPlayer> bot = listed(true);
                                    return bot && bot->alive && bot->team == 1 &&
                                           seatedIn(s, bot->controls, route);
                                }))
                << "the bot did not spawn in the vehicle\n"
                << lastReply << allLogs();
        }
        else
        {
            ASSERT_TRUE(waitFor(server, 60,
                                [&](const Snapshot& s)
                                {
                                    const std::optional<ListedPlayer> bot = listed(true);
                                    return bot && bot->alive && bot->team == 1 && s.objects.count(vehicle) &&
                                           across(bot->at, s.objects.at(vehicle).at) < 15.0f;
                                }))
                << "the bot did not spawn beside the vehicle\n"
                << lastReply;
            ASSERT_TRUE(callTheBotIn(route, playerId)) << "the bot did not get in\n"
                                                       << lastReply << allLogs();
            if (route.aside)
            {
                const std::optional<e2etest::NetPlayer> player = snapshot(server).player(playerId);
                ASSERT_TRUE(player && walkTo(client, server, player->controls, *route.aside, 2.0f))
                    << "he did not step aside\n"
                    << lastReply;
            }
        }
        botName = listed(true)->name;
    }

    // The host's order to the bot (AI.botMoveTo with the order's reach); the game runs faster
    // until the test looked at what came of it.
    void orderTo(const Position& target, float reach = OrderReach)
    {
        ASSERT_TRUE(runTheGameAtSpeed(server, ClientWatching));
        ASSERT_TRUE(ask(server, "AI.botMoveTo " + std::to_string(reach) + " " + std::to_string(target.x) +
                                    "/" + std::to_string(target.y) + "/" + std::to_string(target.z) + " " +
                                    std::to_string(BotIndex)));
    }

    // The whole scene; fatal failures on the way.
    void botDrivesTheRoute(const Route& route)
    {
        botInTheVehicle(route);
        if (HasFatalFailure()) return;
        driveTheRoute(route);
        if (HasFatalFailure()) return;
        stop(client);
        stop(server);
    }

    // The bot in the vehicle drives it to the route's point; fatal failures on the way.
    void driveTheRoute(const Route& route)
    {
        const std::size_t ordered = logOf(server).size();
        const std::optional<Snapshot> standing = waitFor(server, 5, [](const Snapshot&) { return true; });
        ASSERT_TRUE(standing && standing->objects.count(vehicle));
        const Position start = standing->objects.at(vehicle).at;

        // The host's order; the vehicle goes there, as the server and the client see it.
        orderTo(route.target);
        if (HasFatalFailure()) return;
        // The closest approach, from snapshots a fifth of a second apart: a vehicle that reaches
        // its point at speed may pass it and roll back, and a second apart the snapshots could
        // miss the pass.
        float closest = across(start, route.target);
        std::ostringstream driven; // for the failure message: where the vehicle stood
        const bool arrived = waitFor(
                                 server, 150,
                                 [&](const Snapshot& s)
                                 {
                                     if (!s.objects.count(vehicle)) return false;
                                     const Position at = s.objects.at(vehicle).at;
                                     driven << at.x << "/" << at.z << " ";
                                     closest = std::min(closest, across(at, route.target));
                                     return closest < route.within;
                                 },
                                 std::chrono::milliseconds(200))
                                 .has_value();
        EXPECT_TRUE(arrived) << "it came within " << closest << " m of its point: " << driven.str();
        expectSeenGoingWithTheBotIn(route, start);
        std::string serverReply;
        EXPECT_TRUE(bothPutItAtOnePlace(vehicle, serverReply))
            << "client and server disagree on where it is\nclient: " << lastReply
            << "\nserver: " << serverReply;

        // The vehicle's move plan: the move and the look along the way side by side.
        const std::vector<std::string> trace =
            e2etest::planTrace(logOf(server).substr(ordered), BotIndex, botName, "MoveTo", 4);
        ASSERT_EQ(trace.size(), 4u) << logOf(server);
        EXPECT_EQ(trace[1], "BAPSTParallel");
        EXPECT_EQ(trace[2], "  BAPSTMoveTo");
        EXPECT_EQ(trace[3], "  BAPSTLookAt");
        expectNoFaultLines();
    }

    // Ordered onto the land south of the lake, the boat stays afloat where it was; fatal
    // failures on the way.
    void orderedOntoTheLand(const Route& route)
    {
        const std::size_t ordered = logOf(server).size();
        const Position start = snapshot(server).objects.at(vehicle).at;
        orderTo({100.0f, 25.0f, 70.0f});
        if (HasFatalFailure()) return;
        // Twenty seconds of play: the boat neither runs ashore nor leaves the water.
        std::optional<double> from, now;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!(from && now && *now - *from >= 20.0))
        {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the server's game stands still";
            const Snapshot s = snapshot(server);
            now = e2etest::gameTimeOf(lastReply);
            if (!from) from = now;
            ASSERT_TRUE(s.objects.count(vehicle)) << lastReply;
            const Position at = s.objects.at(vehicle).at;
            EXPECT_LT(across(at, start), 10.0f) << at.x << "/" << at.z;
            EXPECT_NEAR(at.y, start.y, 0.5f) << "afloat";
            if (HasFailure()) break;
        }
        const std::vector<std::string> trace =
            e2etest::planTrace(logOf(server).substr(ordered), BotIndex, botName, "MoveTo", 4);
        ASSERT_EQ(trace.size(), 4u) << "the order was taken up";
        EXPECT_EQ(trace[2], "  BAPSTMoveTo");
        const Snapshot onServer = snapshot(server);
        const std::optional<ListedPlayer> bot = listed(true);
        EXPECT_TRUE(bot && seatedIn(onServer, bot->controls, route)) << lastReply;
        expectNoFaultLines();
    }

    // The client sees the vehicle more than 20 m from its start, and on the server the bot is
    // still in it.
    void expectSeenGoingWithTheBotIn(const Route& route, const Position& start)
    {
        EXPECT_TRUE(waitFor(client, 60,
                            [&](const Snapshot& s) {
                                return s.objects.count(vehicle) &&
                                       across(s.objects.at(vehicle).at, start) > 20.0f;
                            }))
            << "the client did not see it go\n"
            << lastReply;
        const Snapshot onServer = snapshot(server);
        const std::optional<ListedPlayer> bot = listed(true);
        EXPECT_TRUE(bot && seatedIn(onServer, bot->controls, route)) << "with the bot in it\n" << lastReply;
    }

    void expectNoFaultLines()
    {
        const std::string log = logOf(server);
        EXPECT_EQ(log.find("setInput out of range"), std::string::npos);
        EXPECT_EQ(log.find("AI::Allocation failed"), std::string::npos);
    }

    // The AI counts its one bot as bot 0.
    static constexpr int BotIndex = 0;
    int vehicle = 0;
    std::string botName;
};

// The car in the yard, its entry on its left (see SampleLevelCarDrive): up the southern hill.
TEST_F(BotVehicleRoute, ABotCalledIntoTheCarDrivesItUpTheHillAndAJoinedClientSeesItGo)
{
    botDrivesTheRoute({"Car",
                       {"Car", "CarDriverSeat"},
                       "Object.create Team1Base 216/22.64/216\n"
                       "Object.create Team1Spawn 271.5/21/236.3\nObject.rotation 90/0/0\n"
                       "Object.create Team2Base 296/24.62/296\n"
                       "Object.create Team2Spawn 272.5/21/236.3\nObject.rotation 90/0/0\n"
                       "Object.create YardPoint 256/20/256\n",
                       "127 5",
                       "-128 6",
                       "128 -6",
                       {265.0f, 24.0f, 180.0f},
                       11.0f,
                       false,
                       std::nullopt});
}

// The tank in the yard, its entry beside it (see SampleLevelDrive): turned round and up the
// southern hill, between the car and the house at (232, 236), on the level as shipped: the tank's
// search map leaves out the gap between the house and the birch at (244, 230), which it does not
// fit through. The player steps 9 m north once he is out: where he got out, the tank turning
// round catches him and shoves him before it down the yard, and where it jams him at the foot of
// the hill it crawls for minutes.
TEST_F(BotVehicleRoute, ABotCalledIntoTheTankDrivesItUpTheHillAndAJoinedClientSeesItGo)
{
    botDrivesTheRoute({"Tank",
                       {"Tank", "TankDriverSeat"},
                       "Object.create Team1Base 216/22.64/216\n"
                       "Object.create Team1Spawn 264.3/21/243\nObject.rotation 90/0/0\n"
                       "Object.create Team2Base 296/24.62/296\n"
                       "Object.create Team2Spawn 264.3/21/245\nObject.rotation 90/0/0\n"
                       "Object.create YardPoint 266/20/244\n",
                       "121 0",
                       "-133 0",
                       "133 0",
                       {252.0f, 24.0f, 180.0f},
                       13.0f,
                       false,
                       Position{266.0f, 0.0f, 254.0f}});
}

// The boat moored off the lake's east shore, heading west: a bot of the player's team spawns
// into it, and sails it across the lake's deep water to the west.
const Route BoatAcrossTheLake =
    seatedOnSpawn("Boat", {"Boat", "BoatDriverSeat"}, "180/14.25/170", {95.0f, 13.0f, 170.0f}, 12.0f);

// One scene for the boat, two steps. Ordered onto the land south of the lake, where the sea
// search map has no free cell, the boat gets no route: it stays afloat where it was, and the AI
// logs no fault. Then ordered across the lake's deep water to the west, it sails there.
TEST_F(BotVehicleRoute, ABoatOrderedOntoTheLandStaysAfloatAndSailsAcrossTheLakeAndAJoinedClientSeesItGo)
{
    botInTheVehicle(BoatAcrossTheLake);
    if (HasFatalFailure()) return;
    e2etest::SceneSteps step;
    step("ordered onto the land, the boat stays afloat on the lake", [&] { orderedOntoTheLand(BoatAcrossTheLake); });
    step("the bot sails the boat across the lake and the joined client sees it go",
         [&] { driveTheRoute(BoatAcrossTheLake); });
    if (HasFatalFailure()) return;
    stop(client);
    stop(server);
}

// The plane at the south end of its strip, heading north: a bot spawns into it and, ordered to
// a point 330 m off, ahead and to the right, takes off and flies over it. To a flying bot the
// order's reach (40 m) is the horizontal radius, the vertical tolerance and the clearance it
// keeps alike. The snapshots come half a second of game time or so apart, some 20 m of flight:
// the plane counts as over the point within the reach and 40 m.
TEST_F(BotVehicleRoute, ABotFliesThePlaneOverAPointAndAJoinedClientSeesItGo)
{
    const Route plane =
        seatedOnSpawn("Plane", {"Plane", "PlanePilotSeat"}, "172/22.20/210", {390.0f, 60.0f, 460.0f}, 40.0f);
    botInTheVehicle(plane);
    if (HasFatalFailure()) return;
    const Position start = snapshot(server).objects.at(vehicle).at;
    orderTo(plane.target, plane.within);
    if (HasFatalFailure()) return;
    const float over = plane.within + 40.0f;
    float closest = across(start, plane.target), highest = start.y;
    std::ostringstream flown; // for the failure message
    const bool arrived = waitFor(
                             server, 150,
                             [&](const Snapshot& s)
                             {
                                 if (!s.objects.count(vehicle)) return false;
                                 const Position at = s.objects.at(vehicle).at;
                                 flown << at.x << "/" << at.y << "/" << at.z << " ";
                                 highest = std::max(highest, at.y);
                                 closest = std::min(closest, across(at, plane.target));
                                 return closest < over && highest > start.y + 20.0f;
                             },
                             std::chrono::milliseconds(60))
                             .has_value();
    EXPECT_TRUE(arrived) << "it came within " << closest << " m of its point, " << highest
                         << " m high at most: " << flown.str();
    expectSeenGoingWithTheBotIn(plane, start);
    // The plane's move plan: one move that flies it.
    const std::vector<std::string> trace = e2etest::planTrace(logOf(server), BotIndex, botName, "MoveTo", 3);
    ASSERT_EQ(trace.size(), 3u) << logOf(server);
    EXPECT_EQ(trace[1], "BAPSTMoveTo");
    EXPECT_NE(trace[2].rfind("  BAPST", 0), 0u) << trace[2];
    expectNoFaultLines();
    stop(client);
    stop(server);
}
} // namespace botvehicleroutetest
