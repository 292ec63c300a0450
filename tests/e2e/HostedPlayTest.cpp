// The sample level hosted by the program as a new player starts it ("+hostServer 1"): until
// the round lets him spawn he flies his free camera from his team's waiting place with the
// keys pushed into the program and turns it with mouse moves; spawned beside the level's
// standing tank, the use key seats him and the throttle drives it. The program logs the
// objects' places and the players' vehicles (Debug.logNetworkObjects) between the steps of
// its start-up script.
#include "ProgramRun.h"
#include "ReferencePictures.h"

#include "KVMainNewRend/ScreenShot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

using e2etest::Place;
using e2etest::placesOf;

// The network id of the first object of that template in the log, or -1.
int networkIdOf(const std::string& log, const std::string& templateName)
{
    std::smatch m;
    const std::regex line("Network object (\\d+) " + templateName + " at");
    return std::regex_search(log, m, line) ? std::stoi(m[1]) : -1;
}

// The network ids of the objects the local player controls, one a snapshot.
std::vector<int> vehiclesOfPlayers(const std::string& log)
{
    std::vector<int> ids;
    const std::regex line("Network player \\d+ \\S* ?team \\d+ in (\\d+)");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
        ids.push_back(std::stoi((*it)[1]));
    return ids;
}

class HostedPlay : public e2etest::ProgramRun
{
protected:
    // The round spawns the player a metre out from the standing tank's entry: every spawn
    // point of the level's game type moved there, no waiting, and the spawn screen's clicks
    // 140 frames into the run; the steps of writeLoggedSteps start at frame 200.
    void spawnBesideTheTank()
    {
        // Every spawn point of the level's game type stands a metre out from the standing tank's
        // entry (the yard's spawner may make a second tank).
        const std::string script = "Kv2031/Levels/Sample/conquest.con";
        std::istringstream shipped(read(script));
        std::string changed;
        for (std::string line; std::getline(shipped, line);)
        {
            if (line.rfind("Object.create Team1Spawn ", 0) == 0 ||
                line.rfind("Object.create Team2Spawn ", 0) == 0)
                line = line.substr(0, line.rfind(' ')) + " 264.5/21.5/244";
            changed += line + "\n";
        }
        // No waiting to spawn once the spawn screen has picked the point.
        changed += "if v_arg1 == host\ngame.spawnWaves 0\ngame.spawnDelay 0\nendIf\n";
        std::ofstream(fs::path(install) / script, std::ios::trunc) << changed;
        // At most 20 frames a second: 200 frames outlast the round's start and the spawn.
        write("Settings/ServerSettings.con",
              "\ngame.setServerPort " + std::to_string(e2etest::freeLoopbackPort()) + "\n");
        write("Settings/Default.con", "\nRenderer.lockFps 20\n");
        // The spawn screen (up five seconds into the round) picks the point, on the row of its
        // Spawn at (544, 298) of the menu space, and spawns: moves from the pointer's start at
        // the centre, clicks three frames long.
        const std::vector<std::string> spawnClicks = {
            "Debug.injectMouseMove 120 -2", "Debug.injectMouseButton 0 1", "Debug.injectMouseButton 0 0",
            "Debug.injectMouseMove 134 2",  "Debug.injectMouseButton 0 1", "Debug.injectMouseButton 0 0"};
        for (std::size_t i = 0; i < spawnClicks.size(); ++i)
            write("Tests/Spawn" + std::to_string(i) + ".con",
                  spawnClicks[i] + "\n" +
                      (i + 1 < spawnClicks.size()
                           ? "Debug.runScriptAfterFrames " + std::string(i == 1 || i == 4 ? "3" : "8") +
                                 " Tests/Spawn" + std::to_string(i + 1) + ".con\n"
                           : std::string()));
        write("Settings/Default.con", "\nDebug.runScriptAfterFrames 140 Tests/Spawn0.con\n");
    }
};

TEST_F(HostedPlay, BeforeSpawningTheFreeCameraFliesOnTheKeysAndTurnsWithTheMouse)
{
    // A round that starts long after the test is over: the player stays unspawned.
    write("Settings/ServerSettings.con", "\ngame.serverGameStartDelay 3600\ngame.setServerPort " +
                                             std::to_string(e2etest::freeLoopbackPort()) + "\n");
    writeLoggedSteps(10, {
                       {"Debug.injectKey W 1", 15},                              // forward
                       {"Debug.injectKey W 0\nDebug.injectMouseMove 300 0", 15}, // turn right
                       {"Debug.injectKey W 1", 15},                              // forward again
                       {"Debug.injectKey W 0", 0},
                   });

    const e2etest::RunResult result = run({"+restart", "1", "+hostServer", "1"}, 170);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    const std::string log = logText();
    const std::vector<Place> camera = placesOf(log, "RidezUrezirFreeCamera");
    ASSERT_EQ(camera.size(), 4u) << log;

    // The sample level's waiting place of team 1 or 2, looking along +z.
    const bool teamOne = std::fabs(camera[0].x - 230.0f) < 0.01f && std::fabs(camera[0].z - 190.0f) < 0.01f;
    const bool teamTwo = std::fabs(camera[0].x - 280.0f) < 0.01f && std::fabs(camera[0].z - 230.0f) < 0.01f;
    EXPECT_TRUE(teamOne || teamTwo) << camera[0].x << "/" << camera[0].y << "/" << camera[0].z;
    EXPECT_NEAR(camera[0].y, 40.0f, 0.01f);

    // W flies it forward, level.
    EXPECT_GT(camera[1].z - camera[0].z, 1.0f);
    EXPECT_NEAR(camera[1].x, camera[0].x, 0.01f);
    EXPECT_NEAR(camera[1].y, camera[0].y, 0.01f);

    // Turned right by the mouse, forward leads to the right as well.
    const float dx = camera[3].x - camera[2].x, dz = camera[3].z - camera[2].z;
    EXPECT_GT(std::hypot(dx, dz), 1.0f);
    EXPECT_GT(dx, 0.2f * std::fabs(dz)) << dx << " " << dz;
}
TEST_F(HostedPlay, BesideTheStandingTankTheUseKeySeatsTheSpawnedSoldierAndTheThrottleDrivesIt)
{
    spawnBesideTheTank();
    writeLoggedSteps(200, {
                        {"Debug.injectKey E 1", 2},
                        {"Debug.injectKey E 0", 5},
                        {"Debug.injectKey W 1", 30},
                        {"Debug.injectKey W 0", 0},
                    });

    captureErrors = true; // a sanitizer's report
    const e2etest::RunResult result = run({"+restart", "1", "+hostServer", "1"}, 170);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << read("stderr.txt");
    const std::string log = logText();
    const int tank = networkIdOf(log, "Tank");
    ASSERT_GT(tank, 0) << log;
    const std::vector<int> vehicles = vehiclesOfPlayers(log);
    const std::vector<Place> tankPlaces = placesOf(log, "Tank", tank);
    ASSERT_EQ(vehicles.size(), 4u) << log;
    ASSERT_EQ(tankPlaces.size(), 4u) << log;
    EXPECT_NE(vehicles[0], tank) << "he spawned on foot";
    EXPECT_EQ(vehicles[2], tank) << "the use key seated him in the tank";
    EXPECT_EQ(vehicles[3], tank);
    EXPECT_LT(std::hypot(tankPlaces[2].x - 268.0f, tankPlaces[2].z - 244.0f), 0.5f) << "it stood still";
    EXPECT_GT(std::hypot(tankPlaces[3].x - tankPlaces[2].x, tankPlaces[3].z - tankPlaces[2].z), 1.0f)
        << "the throttle drove it";
}

TEST_F(HostedPlay, TheSpawnedSoldierStrafesRightOnDAndLeftOnA)
{
    spawnBesideTheTank();
    writeLoggedSteps(200, {
                        {"Debug.injectKey D 1", 20},
                        {"Debug.injectKey D 0", 10},
                        {"Debug.injectKey A 1", 20},
                        {"Debug.injectKey A 0", 10},
                        {"", 0},
                    });
    const e2etest::RunResult result = run({"+restart", "1", "+hostServer", "1"}, 170);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    const std::string log = logText();
    const std::vector<Place> soldier = placesOf(log, "kv_soldier");
    ASSERT_EQ(soldier.size(), 5u) << log;
    // D slides him one way and A the other, by more than a step each; the mouse is left alone.
    const float rightX = soldier[2].x - soldier[0].x, rightZ = soldier[2].z - soldier[0].z;
    const float leftX = soldier[4].x - soldier[2].x, leftZ = soldier[4].z - soldier[2].z;
    EXPECT_GT(std::hypot(rightX, rightZ), 0.5f) << "D did not move him";
    EXPECT_GT(std::hypot(leftX, leftZ), 0.5f) << "A did not move him";
    const float cosine =
        (rightX * leftX + rightZ * leftZ) / (std::hypot(rightX, rightZ) * std::hypot(leftX, leftZ));
    EXPECT_LT(cosine, -0.8f) << "A and D moved him the same way";
}

// The share of the picture's middle rows (the level, above the HUD's bottom displays) that
// is nearly black.
double darkShare(const kv::ScreenPicture& picture)
{
    std::size_t dark = 0, all = 0;
    for (unsigned y = picture.height / 10; y < picture.height * 8 / 10; ++y)
        for (unsigned x = 0; x < picture.width; ++x, ++all)
        {
            const kv::u8* p = &picture.pixels[(std::size_t(y) * picture.width + x) * 4];
            if (p[0] < 24 && p[1] < 24 && p[2] < 24) ++dark;
        }
    return all ? double(dark) / double(all) : 1.0;
}

TEST_F(HostedPlay, CrouchingAndLyingDownKeepTheLevelInView)
{
    spawnBesideTheTank();
    const std::string shot = "renderer.createBackBufferImage";
    writeLoggedSteps(200, {
                        {shot + "\nDebug.injectKey \"Left Ctrl\" 1", 3},
                        {"Debug.injectKey \"Left Ctrl\" 0", 30},
                        {shot + "\nDebug.injectKey Z 1", 3},
                        {"Debug.injectKey Z 0", 40},
                        {shot, 5},
                        {"", 0},
                    });
    const e2etest::RunResult result = run({"+restart", "1", "+hostServer", "1"}, 170);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    const char* stances[] = {"standing", "crouching", "lying"};
    for (int i = 0; i < 3; ++i)
    {
        kv::ScreenPicture picture;
        ASSERT_TRUE(levelimages::readPicture(fs::path(install) / kv::ScreenShots::fileName(i), picture)) << i;
        EXPECT_LT(darkShare(picture), 0.2) << "the view is black while " << stances[i];
    }
}

// Shares of the picture's rows from `top` to `bottom` (0 .. 1) that are blue (blue well above
// red and above green) and that are near white.
struct WaterShares
{
    double blue = 0.0, white = 0.0;
};
WaterShares waterShares(const kv::ScreenPicture& picture, double top, double bottom)
{
    std::size_t blue = 0, white = 0, all = 0;
    for (unsigned y = unsigned(picture.height * top); y < unsigned(picture.height * bottom); ++y)
        for (unsigned x = 0; x < picture.width; ++x, ++all)
        {
            const kv::u8* p = &picture.pixels[(std::size_t(y) * picture.width + x) * 4];
            const int b = p[0], g = p[1], r = p[2]; // stored blue, green, red
            if (b > r + 40 && b > g) ++blue;
            if (r > 200 && g > 200 && b > 200) ++white;
        }
    return all ? WaterShares{double(blue) / double(all), double(white) / double(all)} : WaterShares{};
}

// The lake of the hosted level is blue as it is in the level's show: the hosted game's video
// settings draw the water's specular pass, which the show leaves off, over the lake's colours.
TEST_F(HostedPlay, TheLakeIsBlueInTheHostedGame)
{
    // The view waits above the lake's north shore looking south over it (both teams), in a
    // round that starts long after the test is over.
    placeWaitingView("143/25/115");
    write("Settings/ServerSettings.con", "\ngame.serverGameStartDelay 3600\ngame.setServerPort " +
                                             std::to_string(e2etest::freeLoopbackPort()) + "\n");
    // The menus (the spawn screen) give way to the view.
    writeLoggedSteps(100, {
                              {"Debug.showMenus 0", 10},
                              {"renderer.createBackBufferImage", 5},
                              {"", 0},
                          });
    const e2etest::RunResult result = run({"+restart", "1", "+hostServer", "1"}, 170);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    kv::ScreenPicture picture;
    ASSERT_TRUE(levelimages::readPicture(fs::path(install) / kv::ScreenShots::fileName(0), picture));
    // The lake fills the bottom third of the view.
    const WaterShares lake = waterShares(picture, 0.7, 0.95);
    EXPECT_GT(lake.blue, 0.8) << "the lake is not blue";
    EXPECT_LT(lake.white, 0.02) << "the lake is white";
}
} // namespace
