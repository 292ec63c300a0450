// The sample level's tank found and boarded as a new player does it, hosting the level: he
// spawns beside the tank's entry, the HUD's tooltip box tells him the use key that gets him in
// (once the tooltips before it are closed with their key), and the use key seats him in the
// tank. Input comes as injected mouse moves, clicks and keys.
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

    Peer host{"host", "Hosting level"};
};

// Spawned at the tank's left side, the player closes the tooltips that come first with the
// tooltip key until the box names the use key beside the vehicle; the use key seats him.
TEST_F(VehicleUseHint, BesideTheTanksEntryTheTooltipNamesTheUseKeyAndItSeatsThePlayer)
{
    ASSERT_FALSE(serveOnFreePort().empty());
    // The one spawn point of team 1 stands right beside the tank's entry, on its left.
    writeConquestScript("Object.create Team1Base 216/22.64/216\n"
                        "Object.create Team1Spawn 264.3/21/243\nObject.rotation 90/0/0\n"
                        "Object.create Team2Base 296/24.62/296\n"
                        "Object.create Team2Spawn 298/26.64/302\nObject.rotation 225/0/0\n",
                        "game.spawnWaves 0\n");
    ASSERT_TRUE(startPeer(host, {"+restart", "1", "+hostServer", "1"}, "offscreen"));
    ASSERT_TRUE(ask(host, "game.setTeam 1"));
    ASSERT_TRUE(waitForTheSpawnScreen(host, 120)) << allLogs();
    // The pointer (white in a black rim as well) goes off the map first.
    ASSERT_TRUE(clickTheOnlySpawnPointAndSpawn(host)) << allLogs();
    ASSERT_TRUE(waitFor(host, 60, [](const Snapshot& s) { return soldierOf(s, HostPlayer) != 0; }))
        << lastReply;

    // The tooltip key closes what the box shows; the hint beside the tank comes after the
    // spawn's own tooltips. The key is pressed only while the box shows a tooltip (pressed over
    // an empty box it would switch the tooltips off).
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
            [&](const kv::ScreenPicture& shot)
            { return levelimages::compare(brightText(tooltipBox(shot)), brightText(closed)).mean > 4.0; });
    }
    levelimages::expectTextLikeReference(box, reference("VehicleUseHint.tga"), 200);
    ASSERT_TRUE(hint) << "the box never named the use key beside the tank";

    ASSERT_TRUE(tap(host, "E"));
    EXPECT_TRUE(waitFor(host, 30, inTheTank)) << "the use key did not seat him in the tank\n" << lastReply;
    stop(host);
}
} // namespace usehint
} // namespace
