// The sample level's vehicles found and boarded as a new player does it, hosting the level: the
// HUD's tooltip box names the use key exactly where the use key seats him. Spawned by the tank's
// rear corner, near its middle but out of its entry point's reach, the box shows something else;
// walked along its side to the entry, the box names the use key (once the tooltips before it are
// closed with their key), and the use key seats him in the tank. Input comes as injected mouse
// moves, clicks and keys.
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
    // The text and the first key line of the HUD's tooltip box (the box is 270 x 200 at 4, 212
    // of the menu space) in a screenshot.
    static kv::ScreenPicture tooltipBox(const kv::ScreenPicture& shot)
    {
        const auto across = [&](unsigned x) { return x * shot.width / 800; };
        const auto down = [&](unsigned y) { return y * shot.height / 600; };
        return levelimages::crop(shot, across(12), down(236), across(254), down(34));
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

    Peer host{"host", "Hosting level"};
};

// Spawned at the tank's left rear corner, 4.5 m from its middle and 3.6 m from its entry point,
// the box shows no use hint; walked along the tank's left side to its entry point, the box names
// the use key and the use key seats him.
TEST_F(VehicleUseHint, TheTooltipNamesTheUseKeyExactlyWhereItSeatsThePlayerInTheTank)
{
    ASSERT_FALSE(serveOnFreePort().empty());
    // The one spawn point of team 1 at the tank's left rear corner (the tank stands at 268, 244,
    // turned 30 degrees; its entry point 2.5 m left of its middle), facing back along it.
    writeConquestScript("Object.create Team1Base 216/22.64/216\n"
                        "Object.create Team1Spawn 263.86/21/242.23\nObject.rotation 210/0/0\n"
                        "Object.create Team2Base 296/24.62/296\n"
                        "Object.create Team2Spawn 298/26.64/302\nObject.rotation 225/0/0\n",
                        "game.spawnWaves 0\n");
    ASSERT_TRUE(startPeer(host, {"+restart", "1", "+hostServer", "1"}, "offscreen"));
    ASSERT_TRUE(ask(host, "game.setTeam 1"));
    ASSERT_TRUE(waitForTheSpawnScreen(host, 120)) << allLogs();
    // The pointer (white in a black rim as well) goes off the map first.
    ASSERT_TRUE(clickTheOnlySpawnPointAndSpawn(host)) << allLogs();
    const std::optional<Snapshot> spawned =
        waitFor(host, 60, [](const Snapshot& s) { return soldierOf(s, HostPlayer) != 0; });
    ASSERT_TRUE(spawned) << lastReply;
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
} // namespace usehint
} // namespace
