// The sample level's vehicles found and boarded as a new player does it, hosting the level: the
// HUD's tooltip box names the use key exactly where the use key seats him. Spawned by the tank's
// rear corner, near its middle but out of its entry point's reach, the box shows something else;
// walked along its side to the entry, the box names the use key (once the tooltips before it are
// closed with their key), and the use key seats him in the tank. Spawned at his team's base, he
// walks down to the boat moored by the lake's shore, gets in, sails it off and gets out. Input
// comes as injected mouse moves, clicks and keys.
#include "ReferencePictures.h"
#include "SampleLevelPeers.h"
#include "ScreenSpots.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace
{
// Named apart from the other end-to-end files' helpers, which share one unity source.
namespace usehint
{
using namespace e2etest;

constexpr int HostPlayer = 255;

bool inTheTank(const Snapshot& s)
{
    return controlledOf(s, HostPlayer, {"Tank", "TankDriverSeat"}) != 0;
}

bool inTheBoat(const Snapshot& s)
{
    return controlledOf(s, HostPlayer, {"Boat", "BoatDriverSeat"}) != 0;
}

class VehicleUseHint : public SampleLevelPeers
{
protected:
    // The text (two lines) and the first key line of the HUD's tooltip box (the box is 270 x 218
    // at 4, 194 of the menu space) in a screenshot.
    static kv::ScreenPicture tooltipBox(const kv::ScreenPicture& shot)
    {
        const auto across = [&](unsigned x) { return x * shot.width / 800; };
        const auto down = [&](unsigned y) { return y * shot.height / 600; };
        return levelimages::crop(shot, across(12), down(218), across(254), down(52));
    }
    static std::filesystem::path reference(const std::string& name)
    {
        return std::filesystem::path(KV_TEST_DATA_DIR) / "e2e" / name;
    }
    static kv::ScreenPicture brightText(const kv::ScreenPicture& box)
    {
        return levelimages::brightOnly(box, 200);
    }
    // Whether the box shows a tooltip's text.
    static bool showsText(const kv::ScreenPicture& box)
    {
        return levelimages::pixelsOfColour(brightText(box), 0xFFFFFF) > 50;
    }
    static bool showsTheHint(const kv::ScreenPicture& box)
    {
        kv::ScreenPicture expected;
        if (!levelimages::readPicture(reference("VehicleUseHint.tga"), expected)) return false;
        const levelimages::Difference d = levelimages::compare(brightText(box), brightText(expected));
        return d.mean <= 4.0 && d.farShare <= 0.02;
    }

    // The tooltip key closes what the box shows until the box names the use key beside the
    // vehicle (the key is pressed only while the box shows a tooltip: pressed over an empty box it
    // would switch the tooltips off).
    void expectTheUseHint()
    {
        kv::ScreenPicture box;
        bool hint = false;
        for (int look = 0; look < 40 && !hint; ++look)
        {
            box = tooltipBox(screenshotOf(host));
            hint = showsTheHint(box);
            if (hint || !showsText(box)) continue;
            ASSERT_TRUE(tap(host, "F1"));
            const kv::ScreenPicture closed = box;
            pictureUntil(
                10, [&] { return screenshotOf(host); },
                [&](const kv::ScreenPicture& shot) {
                    return levelimages::compare(brightText(tooltipBox(shot)), brightText(closed)).mean > 4.0;
                });
        }
        levelimages::expectTextLikeReference(box, reference("VehicleUseHint.tga"), 200);
        EXPECT_TRUE(hint) << "the box never named the use key beside the vehicle";
    }

    // Hosts the level with team 1's one spawn point (the lines that make and turn it) and team
    // 2's, spawns the host's player there through the spawn screen and answers the first
    // snapshot with his soldier; none (with a failure) when he did not spawn.
    std::optional<Snapshot> spawnAt(const std::string& teamOneSpawn)
    {
        if (serveOnFreePort().empty()) return std::nullopt;
        writeConquestScript("Object.create Team1Base 216/22.64/216\n" + teamOneSpawn +
                                "Object.create Team2Base 296/24.62/296\n"
                                "Object.create Team2Spawn 298/26.64/302\nObject.rotation 225/0/0\n",
                            "game.spawnWaves 0\n");
        if (!startPeer(host, {"+restart", "1", "+hostServer", "1"}, "offscreen") ||
            !ask(host, "game.setTeam 1"))
            return std::nullopt;
        if (!waitForTheSpawnScreen(host, 120))
        {
            ADD_FAILURE() << "no spawn screen\n" << allLogs();
            return std::nullopt;
        }
        // The pointer (white in a black rim as well) goes off the map first.
        if (!clickTheOnlySpawnPointAndSpawn(host))
        {
            ADD_FAILURE() << allLogs();
            return std::nullopt;
        }
        std::optional<Snapshot> spawned =
            waitFor(host, 60, [](const Snapshot& s) { return soldierOf(s, HostPlayer) != 0; });
        if (!spawned) ADD_FAILURE() << "he did not spawn\n" << lastReply;
        return spawned;
    }

    Peer host{"host", "Hosting level"};
};

// Spawned at the tank's left rear corner, 4.5 m from its middle and 3.6 m from its entry point,
// the box shows no use hint; walked along the tank's left side to its entry point, the box names
// the use key and the use key seats him.
TEST_F(VehicleUseHint, TheTooltipNamesTheUseKeyExactlyWhereItSeatsThePlayerInTheTank)
{
    // The one spawn point of team 1 at the tank's left rear corner (the tank stands at 268, 244,
    // turned 30 degrees; its entry point 2.5 m left of its middle), facing back along it.
    const std::optional<Snapshot> spawned =
        spawnAt("Object.create Team1Spawn 263.86/21/242.23\nObject.rotation 210/0/0\n");
    ASSERT_TRUE(spawned);
    const int soldier = soldierOf(*spawned, HostPlayer);

    // By the corner the box shows the spawn's own tooltips, not the use hint: the use key would
    // not seat him there.
    const kv::ScreenPicture atTheCorner = tooltipBox(pictureUntil(
        30, [&] { return screenshotOf(host); },
        [](const kv::ScreenPicture& shot) { return showsText(tooltipBox(shot)); }));
    ASSERT_TRUE(showsText(atTheCorner)) << "no tooltip after the spawn";
    EXPECT_FALSE(showsTheHint(atTheCorner)) << "the box names the use key out of the entry point's reach";

    // Along the tank's left side to its entry point: 1 m behind it, a metre out from the track.
    ASSERT_TRUE(LoopbackPeers::walkTo(host, host, soldier, {265.12f, 20.0f, 244.51f}, 0.7f)) << lastReply;
    expectTheUseHint();
    ASSERT_TRUE(tap(host, "E"));
    EXPECT_TRUE(waitFor(host, 30, inTheTank)) << "the use key did not seat him in the tank\n" << lastReply;
    stop(host);
}

// Spawned at team 1's base where the level has its spawn point, he walks down to the lake's east
// shore and into the shallows beside the stern of the moored boat: the box names the use key and
// the use key seats him at its helm. The throttle key sails it off, astern stops it, and the use
// key puts him out beside it. (His way passes clear of the hull: a soldier who walks into the
// boat shoves it.)
TEST_F(VehicleUseHint, FromHisBaseHeWalksToTheBoatByTheShoreGetsInSailsItOffAndGetsOut)
{
    // Team 1's spawn point of the level, facing down to the shore south-east of the boat.
    const std::optional<Snapshot> spawned =
        spawnAt("Object.create Team1Spawn 214/23.30/212\nObject.rotation 208/0/0\n");
    ASSERT_TRUE(spawned);
    const int soldier = soldierOf(*spawned, HostPlayer);
    const int boat = spawned->onlyObjectOf("Boat");
    ASSERT_NE(boat, 0) << "the level's boat";
    const Position moored = spawned->objects.at(boat).at;

    // The boat lies bow west, stern to the shore; its entry point at the left of its stern, 3.2 m
    // astern of its middle and 2.2 m out. He comes straight down to the shore south-east of it
    // and walks on into the shallows until he stands a metre south of the entry point.
    ASSERT_TRUE(LoopbackPeers::walkTo(host, host, soldier, {moored.x + 10.0f, 14.0f, moored.z - 3.2f}, 0.5f))
        << lastReply;
    ASSERT_TRUE(LoopbackPeers::walkTo(host, host, soldier, {moored.x + 3.7f, 12.0f, moored.z - 3.2f}, 0.5f))
        << lastReply;
    expectTheUseHint();
    ASSERT_TRUE(tap(host, "E"));
    ASSERT_TRUE(waitFor(host, 30, inTheBoat)) << "the use key did not seat him in the boat\n" << lastReply;

    // The throttle sails it along the shore and off; astern stops it.
    const auto sailedFrom = [&](const Snapshot& s)
    { return s.objects.count(boat) && across(s.objects.at(boat).at, moored) > 10.0f; };
    EXPECT_TRUE(holdKeyUntil(host, "W", host, 60, sailedFrom)) << "the boat did not sail\n" << lastReply;
    std::optional<Position> last;
    const auto stopped = [&](const Snapshot& s)
    {
        if (!s.objects.count(boat)) return false;
        const bool still = last && across(s.objects.at(boat).at, *last) < 0.3f;
        last = s.objects.at(boat).at;
        return still;
    };
    EXPECT_TRUE(holdKeyUntil(host, "S", host, 30, stopped)) << "the boat did not stop\n" << lastReply;

    // The use key puts him out beside it, on foot again, clear of its hull.
    ASSERT_TRUE(tap(host, "E"));
    const auto apart = [&](const Snapshot& s)
    {
        return s.objects.count(boat) && s.objects.count(soldier)
                   ? across(s.objects.at(soldier).at, s.objects.at(boat).at)
                   : 0.0f;
    };
    const std::optional<Snapshot> out =
        waitFor(host, 30,
                [&](const Snapshot& s)
                { return controlledOf(s, HostPlayer, {"kv_soldier"}) == soldier && apart(s) > 2.0f; });
    ASSERT_TRUE(out) << "the use key did not put him out beside the boat\n" << lastReply;
    EXPECT_LT(apart(*out), 5.0f) << "beside the boat";
    stop(host);
}
} // namespace usehint
} // namespace
