// The benchmark tool on the sample level hosted as a player starts it ("+hostServer 1"): the
// shipped route script, the tool's activation and the start run as console lines. The view
// (the unspawned player's free camera) then flies the route, and the finished flight's overlay
// line reaches the log.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

namespace
{
using BenchmarkTool = e2etest::ProgramRun;
} // namespace

TEST_F(BenchmarkTool, TheRouteScriptFliesTheViewAlongTheRouteWithTheOverlay)
{
    // A round that starts long after the test is over: the player stays in his free camera.
    write("Settings/ServerSettings.con", "\ngame.serverGameStartDelay 3600\ngame.setServerPort " +
                                             std::to_string(e2etest::freeLoopbackPort()) + "\n");
    // A quicker flight than the shipped route's.
    write("Kv2031/Levels/Sample/BenchmarkRoute.con", "toolBenchmark.setSpeed 4\n");
    smallGameWindow();
    writeLoggedSteps(5, {
                             {"Debug.runScriptAfterFrames 1 Kv2031/Levels/Sample/BenchmarkRoute.con", 3},
                             {"ToolHandler.setToolActive Benchmark 1\ntoolBenchmark.start 0", 30},
                             {"", 150},
                             {"", 0},
                         });
    const e2etest::RunResult result = run({"+restart", "1", "+hostServer", "1"}, 170);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    const std::string log = logText();

    // 30 frames into the flight the view is on the route, away from the waiting place.
    const std::vector<e2etest::Place> camera = e2etest::placesOf(log, "RidezUrezirFreeCamera");
    ASSERT_EQ(camera.size(), 4u) << log;
    const e2etest::Place& flying = camera[2];
    EXPECT_GT(std::abs(flying.x - camera[0].x) + std::abs(flying.z - camera[0].z), 1.0f);
    EXPECT_GE(flying.x, 219.0f);
    EXPECT_LE(flying.x, 301.0f);
    EXPECT_GE(flying.y, 49.0f);
    EXPECT_LE(flying.y, 61.0f);
    EXPECT_GE(flying.z, 179.0f);
    EXPECT_LE(flying.z, 261.0f);

    // The finished flight's overlay line.
    std::smatch m;
    const std::regex overlay("Tool Benchmark (\\d+\\.\\d\\d)% FPS A=(\\d+\\.\\d\\d) B=(\\d+\\.\\d\\d) W=(\\d+\\.\\d\\d)");
    ASSERT_TRUE(std::regex_search(log, m, overlay)) << log;
    EXPECT_GE(std::stof(m[1]), 100.0f);
    EXPECT_GT(std::stof(m[2]), 0.0f);
    EXPECT_GE(std::stof(m[3]), std::stof(m[2]));
    EXPECT_LE(std::stof(m[4]), std::stof(m[2]));
}
