// The sample level's car over loopback: a dedicated server and a client on the offscreen device
// both make the car the level stands in the yard; the client's player spawns beside its entry,
// gets in with the use key, drives it off with the throttle key and turns it with the steering
// key, and the car moves on the server and on the client.
#include "VehicleDrivePeers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace cardrivetest
{
using e2etest::Position;
using e2etest::Snapshot;

// Where the level's StaticObjects.con stands the car (it drops a metre onto its wheels).
const Position StandingCar{272.0f, 20.0f, 234.0f};

bool inCar(const Snapshot& s, int playerId)
{
    const auto p = s.player(playerId);
    if (!p || p->controls == 0 || !s.objects.count(p->controls)) return false;
    const std::string& in = s.objects.at(p->controls).templateName;
    return in == "Car" || in == "CarDriverSeat";
}

// The ground heading of the move from a to b, in degrees.
float headingOf(const Position& a, const Position& b)
{
    return std::atan2(b.x - a.x, b.z - a.z) * 180.0f / 3.14159265f;
}

float turnBetween(float from, float to)
{
    float d = std::fmod(to - from + 540.0f, 360.0f) - 180.0f;
    return std::fabs(d);
}

class SampleLevelCarDrive : public e2etest::WithSmallPacedWindows<e2etest::VehicleDrivePeers>
{
protected:
    // Each team's base and one spawn point at the car's entry on its left, the yard's control
    // point by it; no spawner.
    void writeCarConquestScript()
    {
        writeConquestScript("Object.create Team1Base 216/22.64/216\n"
                            "Object.create Team1Spawn 271.5/21/236.3\nObject.rotation 90/0/0\n"
                            "Object.create Team2Base 296/24.62/296\n"
                            "Object.create Team2Spawn 272.5/21/236.3\nObject.rotation 90/0/0\n"
                            "Object.create YardPoint 256/20/256\n");
    }

    // The car's place on the peer once it has moved more than `beyond` from `from`.
    std::optional<Position> movedFrom(e2etest::Peer& peer, int car, const Position& from, float beyond)
    {
        const std::optional<Snapshot> s =
            waitFor(peer, 60,
                    [&](const Snapshot& s)
                    { return s.objects.count(car) && s.objects.at(car).at.distance(from) > beyond; });
        if (!s) return std::nullopt;
        return s->objects.at(car).at;
    }
};

TEST_F(SampleLevelCarDrive, AJoinedPlayerEntersTheYardsCarAndDrivesAndTurnsIt)
{
    const std::string address = serveOnFreePort();
    ASSERT_FALSE(address.empty());
    writeCarConquestScript();

    ASSERT_TRUE(startPeer(server, {"+restart", "1", "+dedicated", "1"}, "kv2031-no-video"));
    ASSERT_TRUE(ask(server, "game.spawnWaves 0")) << allLogs();
    const Snapshot hosted = snapshot(server);
    const int car = hosted.onlyObjectOf("Car");
    ASSERT_NE(car, 0) << "one car on the level\n" << lastReply;
    const std::optional<Snapshot> settled =
        waitFor(server, 30,
                [&](const Snapshot& s)
                { return s.objects.count(car) && s.objects.at(car).at.distance(StandingCar) < 1.5f; });
    ASSERT_TRUE(settled) << "it stands on its wheels where the level put it\n" << lastReply;
    const Position parked = settled->objects.at(car).at;

    ASSERT_TRUE(startPeer(client, {"+restart", "1", "+joinServer", address}, "offscreen"));
    const std::optional<Snapshot> joined = waitFor(client, 90,
                                                   [&](const Snapshot& s)
                                                   {
                                                       return s.objects.count(car) &&
                                                              s.objects.at(car).templateName == "Car" &&
                                                              s.objects.at(car).at.distance(parked) < 1.0f;
                                                   });
    ASSERT_TRUE(joined) << "the client knows the car under the server's id\n" << lastReply << allLogs();
    EXPECT_EQ(joined->onlyObjectOf("Car"), car) << lastReply;

    // The spawn screen's map shows the world a pixel a metre from (280, 30) of the menu space:
    // either team's spawn point stands at about (552, 306). The clicks are tried again from
    // Spawn when the screen came up late.
    const std::optional<Snapshot> spawned = spawnInSoldier("127 5", "-128 6", "128 -6");
    ASSERT_TRUE(spawned) << lastReply << allLogs();
    EXPECT_LT(spawned->objects.at(spawned->player(0)->controls).at.distance(parked), 4.0f) << lastReply;

    // The use key seats him in the car, once he may use something after spawning.
    const std::optional<Snapshot> seated = useUntil([](const Snapshot& s) { return inCar(s, 0); });
    ASSERT_TRUE(seated) << lastReply << allLogs();
    ASSERT_TRUE(waitFor(client, 60, [](const Snapshot& s) { return inCar(s, 0); }))
        << "the client sees him in the car\n"
        << lastReply;

    // The throttle key drives it off, on the server and on the client.
    ask(client, "Debug.injectKey W 1");
    const std::optional<Position> ahead = movedFrom(server, car, parked, 4.0f);
    ASSERT_TRUE(ahead) << "the car did not move on the server\n" << lastReply << allLogs();
    EXPECT_TRUE(movedFrom(client, car, parked, 4.0f)) << "the car did not move on the client\n" << lastReply;
    const float straight = headingOf(parked, *ahead);

    // With the steering key held as well it bends away from the line it drove.
    ask(client, "Debug.injectKey D 1");
    const std::optional<Snapshot> turned =
        waitFor(server, 60,
                [&](const Snapshot& s)
                {
                    if (!s.objects.count(car)) return false;
                    const Position at = s.objects.at(car).at;
                    return at.distance(*ahead) > 6.0f && turnBetween(straight, headingOf(*ahead, at)) > 10.0f;
                });
    ask(client, "Debug.injectKey D 0");
    ask(client, "Debug.injectKey W 0");
    ASSERT_TRUE(turned) << "the car did not turn on the server\n" << lastReply;
    EXPECT_TRUE(movedFrom(client, car, *ahead, 6.0f)) << "the client does not see it go on\n" << lastReply;

    // Once it stands again, both put it at one place.
    std::string serverReply;
    const bool there = bothPutItAtOnePlace(car, serverReply);
    EXPECT_TRUE(there) << "client and server disagree on where the car is\nclient: " << lastReply
                       << "\nserver: " << serverReply;

    stop(client);
    stop(server);
}
} // namespace cardrivetest
