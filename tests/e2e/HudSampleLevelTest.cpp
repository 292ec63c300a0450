// The sample level played from the shipped menus, as a new player would: Host on the main
// menu and on the host page, the spawn screen's map picks the team's spawn point, Spawn puts
// the soldier in with the HUD over the level, Escape shows the menus in place of the game and
// Escape again returns to it. Input comes as injected mouse moves, clicks and keys, the
// moves counted from the pointer's start at the screen's centre. The spawn screen and the
// HUD match their reference pictures; the soldier's health under his name reads as a percentage;
// the score board shows while Tab is held. The test hands the running program its input and
// waits for what each step checks.
#include "ReferencePictures.h"
#include "SampleLevelPeers.h"

#include "KVMainNewRend/ScreenShot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace
{
// Named apart from the other end-to-end files' helpers, which share one unity source.
namespace hudsample
{
namespace fs = std::filesystem;
using e2etest::Position;
using e2etest::Snapshot;
using e2etest::soldierOf;

class HudSampleLevel : public e2etest::SampleLevelPeers
{
protected:
    // Screenshots of the player until one, shrunk, satisfies the condition; the last one when
    // none did within the time.
    kv::ScreenPicture shotUntil(int seconds, const std::function<bool(const kv::ScreenPicture&)>& ok)
    {
        return pictureUntil(
            seconds, [this] { return screenshotOf(player); },
            [&](const kv::ScreenPicture& shot) { return ok(levelimages::shrink(shot)); });
    }
    // The picture with the parts of the level it must not depend on blanked: the before-spawn
    // camera and the standing soldier settle a little differently from run to run, which moves
    // the trees and the house. Blanked: pixels whose place (x, y in 0 .. 1) the test names.
    template <class Blank> static kv::ScreenPicture blanked(kv::ScreenPicture picture, Blank blank)
    {
        for (unsigned y = 0; y < picture.height; ++y)
            for (unsigned x = 0; x < picture.width; ++x)
                if (blank(float(x) / float(picture.width), float(y) / float(picture.height)))
                    std::fill_n(picture.pixels.begin() +
                                    std::ptrdiff_t((std::size_t(y) * picture.width + x) * 4),
                                3, kv::u8(0));
        return picture;
    }
    // The spawn screen without the level below the horizon beside and under its map.
    static kv::ScreenPicture spawnScreenOnly(const kv::ScreenPicture& picture)
    {
        return blanked(picture, [](float x, float y) { return y > 0.3f && (x < 0.35f || y > 0.9f); });
    }
    // The HUD without the level's middle band (rows 30 % to 85 %, the crosshair's too).
    static kv::ScreenPicture hudOnly(const kv::ScreenPicture& picture)
    {
        return blanked(picture, [](float, float y) { return y >= 0.3f && y < 0.85f; });
    }
    static fs::path reference(const std::string& name) { return fs::path(KV_TEST_DATA_DIR) / "e2e" / name; }
    std::string failureText() const { return lastReply + read(folderOf(player) + "stderr.txt") + allLogs(); }

    e2etest::Peer player{"player", "Hosting level"};
};

// The pointer starts at the centre (400, 300) of the menu space, on the row of the spawn
// screen's Spawn; it moves about 1.2 pixels a count, a little more or less from run to run,
// so the moves never stop at an edge and their counts add up to almost no vertical move at
// Spawn. From the centre to the main menu's Host (400, 222), on to the host page's Host
// (570, 493), to team 1's spawn point on the spawn screen's map (494, 328) and to Spawn
// (705, 299).
const std::string ToHostButton = "0 -65";
const std::string ToHostPageHost = "142 228";
const std::string ToTeam1SpawnPoint = "-63 -138";
const std::string ToSpawnButton = "176 -24";

TEST_F(HudSampleLevel, HostedFromTheMenuTheSpawnScreenSpawnsThePlayerUnderTheHud)
{
    ASSERT_FALSE(serveOnFreePort().empty());
    writeOnePointConquestScript(0);
    ASSERT_TRUE(startPeer(player, {"+restart", "1"}, "offscreen"));
    ASSERT_TRUE(clickAfterMoveGroups(player, {{ToHostButton}, {ToHostPageHost}}, 180)) << failureText();
    // The local player joins team 1 once he is in the game; the spawn screen opens after five
    // seconds of waiting.
    ASSERT_TRUE(waitFor(player, 180, [](const Snapshot& s) { return s.players.size() == 1; }))
        << failureText();
    ASSERT_TRUE(ask(player, "game.setTeam 1"));
    ASSERT_TRUE(waitForTheSpawnScreen(player, 120)) << failureText();
    const kv::ScreenPicture spawnScreen = shotUntil(
        60, [](const kv::ScreenPicture& small)
        { return levelimages::likeReference(spawnScreenOnly(small), reference("SpawnScreen.tga")); });
    levelimages::expectLikeReference(spawnScreenOnly(levelimages::shrink(spawnScreen)),
                                     reference("SpawnScreen.tga"));

    // The spawn point picked on the map, then Spawn: the player lives on team 1 in a soldier of
    // his own, at the spawn point picked.
    clickAfterMoves(player, {ToTeam1SpawnPoint, ToSpawnButton});
    ASSERT_TRUE(clicksDone(player, 120)) << failureText();
    const std::optional<Snapshot> alive = waitFor(
        player, 120,
        [](const Snapshot& s) { return s.players.size() == 1 && soldierOf(s, s.players[0].id) != 0; });
    ASSERT_TRUE(alive) << failureText();
    ASSERT_EQ(alive->players[0].team, 1) << lastReply;
    const Position at = alive->objects.at(alive->players[0].controls).at;
    EXPECT_NEAR(at.x, 214.0f, 3.0f) << lastReply;
    EXPECT_NEAR(at.z, 212.0f, 3.0f) << lastReply;

    // The HUD over the level.
    const auto showsTheHud = [](const kv::ScreenPicture& small)
    { return levelimages::likeReference(hudOnly(small), reference("HudSampleLevel.tga")); };
    const kv::ScreenPicture screen = shotUntil(60, showsTheHud);
    const kv::ScreenPicture hud = levelimages::shrink(screen);
    levelimages::expectLikeReference(hudOnly(hud), reference("HudSampleLevel.tga"));
    // His health, unshrunk: "100%" in the row of the HUD's menu space at (20, 540), 120 x 18,
    // not a raw number. The row is translucent over the scene, which differs from run to run:
    // only its bright text is compared.
    const auto across = [&](unsigned x) { return x * screen.width / 800; };
    const auto down = [&](unsigned y) { return y * screen.height / 600; };
    levelimages::expectTextLikeReference(levelimages::crop(screen, across(20), down(540), across(120), down(18)),
                                         reference("HudSoldierHealth.tga"), 160);

    // Escape puts the menus up in place of the game (their last page, the host page); a second
    // Escape brings the game back.
    kv::ScreenPicture page;
    ASSERT_TRUE(levelimages::readPicture(reference("HostPage.tga"), page));
    ASSERT_TRUE(inputHandled(player, "Debug.injectKey Escape 1"));
    ASSERT_TRUE(inputHandled(player, "Debug.injectKey Escape 0"));
    const kv::ScreenPicture menus = levelimages::shrink(shotUntil(
        60, [&](const kv::ScreenPicture& small) { return levelimages::compare(small, page).mean < 8.0; }));
    EXPECT_GT(levelimages::compare(menus, hud).farShare, 0.5) << "the game still shows";
    EXPECT_LT(levelimages::compare(menus, page).mean, 8.0) << "the menus show their last page, the host page";
    ASSERT_TRUE(inputHandled(player, "Debug.injectKey Escape 1"));
    ASSERT_TRUE(inputHandled(player, "Debug.injectKey Escape 0"));
    levelimages::expectLikeReference(hudOnly(levelimages::shrink(shotUntil(60, showsTheHud))),
                                     reference("HudSampleLevel.tga"));

    // The score board while Tab is held: the player's row on the red team with his name, score,
    // kills, deaths and ping, the teams' totals below; released, the HUD alone again.
    ASSERT_TRUE(inputHandled(player, "Debug.injectKey Tab 1"));
    levelimages::expectLikeReference(
        hudOnly(levelimages::shrink(
            shotUntil(60, [](const kv::ScreenPicture& small)
                      { return levelimages::likeReference(hudOnly(small), reference("ScoreBoard.tga")); }))),
        reference("ScoreBoard.tga"));
    ASSERT_TRUE(inputHandled(player, "Debug.injectKey Tab 0"));
    levelimages::expectLikeReference(hudOnly(levelimages::shrink(shotUntil(60, showsTheHud))),
                                     reference("HudSampleLevel.tga"));
    stop(player);
    EXPECT_EQ(read(folderOf(player) + "stderr.txt").find("Sanitizer"), std::string::npos);
    EXPECT_NE(logOf(player).find("Hosting level Sample on port"), std::string::npos) << logOf(player);
}
} // namespace hudsample
} // namespace
