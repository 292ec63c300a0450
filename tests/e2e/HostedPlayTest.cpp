// The sample level hosted by the program as a new player starts it ("+hostServer 1"): until
// the round lets him spawn he flies his free camera from his team's waiting place with the
// keys pushed into the program and turns it with mouse moves. The program logs the camera's
// place (Debug.logNetworkObjects) between the steps of its start-up script.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

namespace
{
struct Place
{
    float x = 0, y = 0, z = 0;
};

// The places of one network object in the order the log gives them.
std::vector<Place> placesOf(const std::string& log, const std::string& templateName)
{
    std::vector<Place> places;
    const std::regex line("Network object \\d+ " + templateName + " at (-?[\\d.]+)/(-?[\\d.]+)/(-?[\\d.]+)");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
        places.push_back({std::stof((*it)[1]), std::stof((*it)[2]), std::stof((*it)[3])});
    return places;
}

class HostedPlay : public e2etest::ProgramRun
{
};

TEST_F(HostedPlay, BeforeSpawningTheFreeCameraFliesOnTheKeysAndTurnsWithTheMouse)
{
    // A round that starts long after the test is over: the player stays unspawned.
    write("Settings/ServerSettings.con", "\ngame.serverGameStartDelay 3600\ngame.setServerPort " +
                                             std::to_string(e2etest::freeLoopbackPort()) + "\n");
    // Each step logs the camera, then changes the input and hands over to the next.
    const std::vector<std::string> steps = {
        "Debug.injectKey W 1",                                    // forward
        "Debug.injectKey W 0\nDebug.injectMouseMove 300 0",        // turn right
        "Debug.injectKey W 1",                                    // forward again
        "Debug.injectKey W 0",
    };
    for (std::size_t i = 0; i < steps.size(); ++i)
    {
        std::string text = "Debug.logNetworkObjects\n" + steps[i] + "\n";
        text += i + 1 < steps.size() ? "Debug.runScriptAfterFrames 15 Tests/Step" + std::to_string(i + 1) + ".con\n"
                                     : "quit\n";
        write("Tests/Step" + std::to_string(i) + ".con", text);
    }
    write("Settings/Default.con", "\nDebug.runScriptAfterFrames 10 Tests/Step0.con\n");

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
} // namespace
