// The sample level played from the shipped menus, as a new player would: Host on the main
// menu and on the host page, the spawn screen's map picks the team's spawn point, Spawn puts
// the soldier in with the HUD over the level, Escape shows the menus in place of the game and
// Escape again returns to it. Input comes as injected mouse moves, clicks and keys, the
// moves counted from the pointer's start at the screen's centre. The spawn screen and the
// HUD match their reference pictures; the soldier's health under his name reads as a percentage;
// the score board shows while Tab is held.
#include "ProgramRun.h"
#include "ReferencePictures.h"

#include "KVMainNewRend/ScreenShot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace
{
// Named apart from the other end-to-end files' helpers, which share one unity source.
namespace hudsample
{
namespace fs = std::filesystem;
using e2etest::ProgramRun;
using e2etest::RunResult;

class HudSampleLevel : public ProgramRun
{
protected:
    // The level's conquest script with one spawn point a team and no waiting to spawn, so that
    // the soldier's place and view are the same in every run.
    void writeOnePointConquestScript()
    {
        writeConquestScript("Object.create Team1Base 216/22.64/216\n"
                            "Object.create Team1Spawn 214/23.30/212\nObject.rotation 45/0/0\n"
                            "Object.create Team2Base 296/24.62/296\n"
                            "Object.create Team2Spawn 298/26.64/302\nObject.rotation 225/0/0\n",
                            "game.spawnWaves 0\ngame.spawnDelay 0\ngame.autoBalanceTeam 0\n");
    }
    kv::ScreenPicture fullShot(int index) const
    {
        kv::ScreenPicture picture;
        EXPECT_TRUE(levelimages::readPicture(fs::path(install) / kv::ScreenShots::fileName(index), picture))
            << "no screenshot " << index;
        return picture;
    }
    kv::ScreenPicture shot(int index) const { return levelimages::shrink(fullShot(index)); }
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
};

using e2etest::Press;
using e2etest::Release;
using e2etest::Shot;
const std::string EscapeDown = "Debug.injectKey Escape 1";
const std::string EscapeUp = "Debug.injectKey Escape 0";
// The pointer starts at the centre (400, 300) of the menu space, on the row of the spawn
// screen's Spawn; it moves about 1.2 pixels a count, a little more or less from run to run,
// so the moves never stop at an edge and their counts add up to almost no vertical move at
// Spawn. From the centre to the main menu's Host (400, 222), on to the host page's Host
// (570, 493), to team 1's spawn point on the spawn screen's map (494, 328) and to Spawn
// (705, 299).
const std::string ToHostButton = "Debug.injectMouseMove 0 -65";
const std::string ToHostPageHost = "Debug.injectMouseMove 142 228";
const std::string ToTeam1SpawnPoint = "Debug.injectMouseMove -63 -138";
const std::string ToSpawnButton = "Debug.injectMouseMove 176 -24";

TEST_F(HudSampleLevel, HostedFromTheMenuTheSpawnScreenSpawnsThePlayerUnderTheHud)
{
    ASSERT_FALSE(serveOnFreePort().empty());
    writeOnePointConquestScript();
    runSteps({
        {ToHostButton},
        {Press},
        {Release},
        {ToHostPageHost},
        {Press},
        {Release, 60},
        // The local player joins team 1; the spawn screen opens after five seconds of waiting.
        {"game.setTeam 1", 400},
        {Shot},
        {ToTeam1SpawnPoint},
        {Press},
        {Release},
        // The pointer comes to rest before the click: what moves after the spawn turns the soldier.
        {ToSpawnButton, 60},
        {Press},
        {Release, 120},
        {Shot + "\nDebug.logNetworkObjects"},
        {EscapeDown},
        {EscapeUp, 30},
        {Shot},
        {EscapeDown},
        {EscapeUp, 30},
        {Shot + "\nDebug.logNetworkObjects", 5},
        // Tab held shows the score board over the game; released, the HUD alone again.
        {"Debug.injectKey Tab 1", 10},
        {Shot},
        {"Debug.injectKey Tab 0", 10},
        {Shot},
        {"quit"},
    });
    captureErrors = true;
    const RunResult result = run({"+restart", "1"}, 300);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << read("stderr.txt");
    const std::string log = logText();
    ASSERT_NE(log.find("Hosting level Sample on port"), std::string::npos) << log;

    levelimages::expectLikeReference(spawnScreenOnly(shot(0)), reference("SpawnScreen.tga"));

    // The player lives on team 1 in a soldier of his own, at the spawn point picked on the map.
    static const std::regex alive(R"(Network player \d+ .* team 1 in \d+ at (\S+)/\S+/(\S+) alive 1)");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(log, match, alive)) << log;
    EXPECT_NEAR(std::stof(match[1]), 214.0f, 3.0f) << match[0];
    EXPECT_NEAR(std::stof(match[2]), 212.0f, 3.0f) << match[0];
    const kv::ScreenPicture hud = shot(1);
    levelimages::expectLikeReference(hudOnly(hud), reference("HudSampleLevel.tga"));
    // His health, unshrunk: "100%" in the row of the HUD's menu space at (20, 540), 120 x 18,
    // not a raw number. The row is translucent over the scene, which differs from run to run.
    const kv::ScreenPicture screen = fullShot(1);
    const auto across = [&](unsigned x) { return x * screen.width / 800; };
    const auto down = [&](unsigned y) { return y * screen.height / 600; };
    levelimages::expectLikeReference(levelimages::crop(screen, across(20), down(540), across(120), down(18)),
                                     reference("HudSoldierHealth.tga"), 16.0);

    // Escape puts the menus up in place of the game; a second Escape brings the game back.
    const levelimages::Difference menus = levelimages::compare(shot(2), hud);
    EXPECT_GT(menus.farShare, 0.5) << "the game still shows";
    kv::ScreenPicture page;
    ASSERT_TRUE(levelimages::readPicture(reference("HostPage.tga"), page));
    const levelimages::Difference hostPage = levelimages::compare(shot(2), page);
    EXPECT_LT(hostPage.mean, 8.0) << "the menus show their last page, the host page";
    levelimages::expectLikeReference(hudOnly(shot(3)), reference("HudSampleLevel.tga"));

    // The score board: the player's row on the red team with his name, score, kills, deaths
    // and ping, the teams' totals below.
    levelimages::expectLikeReference(hudOnly(shot(4)), reference("ScoreBoard.tga"));
    levelimages::expectLikeReference(hudOnly(shot(5)), reference("HudSampleLevel.tga"));
}
} // namespace hudsample
} // namespace
