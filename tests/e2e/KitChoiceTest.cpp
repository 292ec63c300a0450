// The kits of the sample level as a player meets them, hosting it ("+hostServer 1"): spawned
// with the first kit, the scout's, his HUD names it and the number keys bring the weapons its
// tooltip lists to his hands; the in-game menu key (F10) brings up the spawn screen, a click on
// the anti-tank kit gives his soldier that kit, and back in the game the HUD names it and its
// keys bring its weapons to hand, the rocket launcher among them, whose rockets break the tank
// ahead of him: it goes from his view. The kit's name and each weapon in hand are read from
// the screen (reference pictures under tests/data/e2e); input comes as injected keys, mouse
// moves and clicks.
#include "ReferencePictures.h"
#include "SampleLevelPeers.h"
#include "ScreenSpots.h"

#include "KVMainNewRend/ScreenShot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Named apart from the other end-to-end files' helpers, which share one unity source.
namespace kitchoice
{
namespace fs = std::filesystem;
using e2etest::MenuArea;
using e2etest::MenuPoint;
using e2etest::Position;
using e2etest::Snapshot;

// Where the level's StaticObjects.con stands its tank.
const Position StandingTank{268.0f, 20.0f, 244.0f};

// A weapon of a kit: the number key that brings it to hand and the reference picture of it
// there (the bottom right of the view, with the HUD's rounds).
struct Weapon
{
    const char* key;
    const char* picture;
};

class KitChoice : public e2etest::SampleLevelPeers
{
protected:
    // Every spawn point of the level's game type stands 18 m west of the standing tank, facing
    // it, and no waiting to spawn once the spawn screen has picked the point; the yard's tank
    // spawner is left out, so that no second tank stands between them.
    void spawnFacingTheTank()
    {
        const std::string script = "Kv2031/Levels/Sample/conquest.con";
        std::istringstream shipped(read(script));
        std::string changed;
        bool spawnPoint = false, spawner = false;
        for (std::string line; std::getline(shipped, line);)
        {
            if (spawnPoint && line.rfind("Object.rotation ", 0) == 0) line = "Object.rotation 90/0/0";
            if (spawner && line.rfind("Object.setOSId ", 0) == 0) continue;
            spawnPoint = line.rfind("Object.create Team1Spawn ", 0) == 0 ||
                         line.rfind("Object.create Team2Spawn ", 0) == 0;
            spawner = line.rfind("Object.create TankSpawner ", 0) == 0;
            if (spawner) continue;
            if (spawnPoint) line = line.substr(0, line.rfind(' ')) + " 250/21.5/244";
            changed += line + "\n";
        }
        changed += "if v_arg1 == host\ngame.spawnWaves 0\ngame.spawnDelay 0\nendIf\n";
        overwrite(script, changed);
    }

    // Hosts the level; the host's player id once the game gave him a team, -1 when it did not.
    int hostTheLevel()
    {
        if (serveOnFreePort().empty() || !startPeer(host, {"+restart", "1", "+hostServer", "1"}, "offscreen"))
            return -1;
        const std::optional<Snapshot> hosting = waitFor(
            host, 120, [](const Snapshot& s) { return s.players.size() == 1 && s.players[0].team != 0; });
        return hosting ? hosting->players[0].id : -1;
    }

    static fs::path reference(const std::string& name) { return fs::path(KV_TEST_DATA_DIR) / "e2e" / name; }
    // The part of a screenshot in a rectangle of the 800 x 600 menu space.
    static kv::ScreenPicture part(const kv::ScreenPicture& shot, const MenuArea& area)
    {
        const auto across = [&](float v) { return unsigned(v * float(shot.width) / 800.0f); };
        const auto down = [&](float v) { return unsigned(v * float(shot.height) / 600.0f); };
        return levelimages::crop(shot, across(area.left), down(area.top), across(area.right - area.left),
                                 down(area.bottom - area.top));
    }
    // The kit's name on the HUD, over the scene: its bright letters.
    static kv::ScreenPicture kitName(const kv::ScreenPicture& shot)
    {
        return part(shot, {20, 486, 140, 502});
    }
    static bool namesKit(const kv::ScreenPicture& shot, const fs::path& picture)
    {
        kv::ScreenPicture expected;
        return levelimages::readPicture(picture, expected) &&
               levelimages::compare(levelimages::brightOnly(kitName(shot), 160),
                                    levelimages::brightOnly(expected, 160))
                       .farShare <= 0.02;
    }
    // The HUD names the kit as the reference shows it (screenshots until it does).
    void expectKitName(const char* name)
    {
        SCOPED_TRACE(name);
        const fs::path picture = reference(name);
        const kv::ScreenPicture shot = pictureUntil(
            60, [this] { return screenshotOf(host); },
            [&](const kv::ScreenPicture& s) { return namesKit(s, picture); });
        levelimages::expectTextLikeReference(kitName(shot), picture, 160);
    }
    // The weapon in his hands and the HUD's rounds beside it: the view's bottom right, shrunk.
    static kv::ScreenPicture inHand(const kv::ScreenPicture& shot)
    {
        return levelimages::shrink(part(shot, {400, 330, 800, 600}));
    }
    // Each weapon's key brings it to hand: the bottom right of the view shows it as its
    // reference does once the key is pressed.
    void expectWeaponsOnTheirKeys(const std::vector<Weapon>& weapons)
    {
        for (const Weapon& w : weapons)
        {
            SCOPED_TRACE(w.picture);
            ASSERT_TRUE(tap(host, w.key));
            const fs::path picture = reference(w.picture);
            const kv::ScreenPicture shot = pictureUntil(
                30, [this] { return screenshotOf(host); },
                [&](const kv::ScreenPicture& s) { return levelimages::likeReference(inHand(s), picture); });
            levelimages::expectLikeReference(inHand(shot), picture);
        }
    }

    // The share of the rectangle's pixels (of the menu space) in the tank's camouflage: olive
    // and brown, green above blue and red about as green.
    static double camouflageShare(const kv::ScreenPicture& shot, const MenuArea& area)
    {
        const kv::ScreenPicture p = part(shot, area);
        std::size_t all = 0, found = 0;
        for (std::size_t i = 0; i + 3 < p.pixels.size(); i += 4, ++all)
        {
            const int b = p.pixels[i], g = p.pixels[i + 1], r = p.pixels[i + 2];
            found += g - b > 10 && std::abs(r - g) < 30 && r < 150;
        }
        return all ? double(found) / double(all) : 0.0;
    }

    std::string failureText() const { return lastReply + read(folderOf(host) + "stderr.txt") + allLogs(); }

    e2etest::Peer host{"host", "Hosting level"};
};

// The number of objects of the template in the snapshot.
int countOf(const Snapshot& s, const std::string& templateName)
{
    int n = 0;
    for (const auto& [id, o] : s.objects)
        n += o.templateName == templateName;
    return n;
}

// The tank of the level that stands nearest the standing tank's place; 0 when there is none.
int standingTankOf(const Snapshot& s)
{
    int found = 0;
    for (const auto& [id, o] : s.objects)
        if (o.templateName == "Tank" &&
            (found == 0 ||
             e2etest::across(o.at, StandingTank) < e2etest::across(s.objects.at(found).at, StandingTank)))
            found = id;
    return found;
}

TEST_F(KitChoice, TheKitClickedOnTheSpawnScreenIsTheOneTheHudNamesAndItsKeysBringItsWeaponsToHand)
{
    spawnFacingTheTank();
    captureErrors = true; // a sanitizer's report
    const int player = hostTheLevel();
    ASSERT_GE(player, 0) << failureText();
    // The spawn screen's map shows the moved points at (530, 298), left of Spawn on its row.
    const int soldier = spawnAtThePoint(host, host, player, "108 -2", "146 1");
    ASSERT_NE(soldier, 0) << "he did not spawn\n" << failureText();
    const Snapshot spawned = snapshot(host);
    const int tank = standingTankOf(spawned);
    ASSERT_NE(tank, 0) << lastReply;
    EXPECT_EQ(countOf(spawned, "kv_scout_kit"), 1) << "he spawned with the first kit";

    // The scout: knife, pistol, rifle, grenades, binoculars, on the keys 1 to 5.
    expectKitName("HudKitScout.tga");
    expectWeaponsOnTheirKeys({{"1", "HeldKnife.tga"},
                              {"2", "HeldPistol.tga"},
                              {"3", "HeldRifle.tga"},
                              {"4", "HeldGrenade.tga"},
                              {"5", "HeldBinoculars.tga"}});
    if (HasFatalFailure()) return;

    // F10 brings up the spawn screen over his soldier; its kit buttons run down a column on the
    // right, the scout's on top, the anti-tank kit's third.
    ASSERT_TRUE(tap(host, "F10"));
    ASSERT_TRUE(waitForTheSpawnScreen(host, 30)) << "F10 did not bring up the kit choice";
    const MenuPoint antiTankKit{705, 163};
    ASSERT_TRUE(clickAfterMoveGroups(
        host, {{e2etest::FromAnywhereToTopRight, e2etest::movesFromTopRightTo(antiTankKit)}}, 60))
        << "the click was not done";
    const std::optional<Snapshot> changed =
        waitFor(host, 30, [&](const Snapshot& s) { return countOf(s, "kv_at_kit") == 1; });
    ASSERT_TRUE(changed) << "his soldier did not take the anti-tank kit\n" << lastReply;
    EXPECT_EQ(e2etest::soldierOf(*changed, player), soldier) << "the same soldier, a new kit";

    // F10 again: back in the game, the HUD names the new kit and its keys bring its knife,
    // pistol, grenades and rocket launcher to hand.
    ASSERT_TRUE(tap(host, "F10"));
    expectKitName("HudKitAntiTank.tga");
    expectWeaponsOnTheirKeys({{"1", "HeldKnife.tga"},
                              {"2", "HeldPistol.tga"},
                              {"4", "HeldGrenade.tga"},
                              {"3", "HeldRocketLauncher.tga"}});
    if (HasFatalFailure()) return;

    // The tank ahead of him, filling the middle of his view, breaks under the rockets he fires
    // with the left button and leaves the game: the middle of his view shows the level behind.
    const MenuArea middle{330, 240, 470, 320};
    const kv::ScreenPicture before = screenshotOf(host);
    EXPECT_GT(camouflageShare(before, middle), 0.3) << "the tank in the middle of his view";
    ASSERT_TRUE(inputHandled(host, e2etest::Press));
    const std::optional<Snapshot> broken =
        waitFor(host, 60, [&](const Snapshot& s) { return s.objects.count(tank) == 0; });
    ASSERT_TRUE(inputHandled(host, e2etest::Release));
    ASSERT_TRUE(broken) << "the tank did not break\n" << lastReply;
    const kv::ScreenPicture after = pictureUntil(
        30, [this] { return screenshotOf(host); },
        [&](const kv::ScreenPicture& s) { return camouflageShare(s, middle) < 0.05; });
    EXPECT_LT(camouflageShare(after, middle), 0.05) << "the tank still in his view";
    stop(host);
    EXPECT_EQ(read(folderOf(host) + "stderr.txt").find("Sanitizer"), std::string::npos);
}
} // namespace kitchoice
} // namespace
