// A dedicated server on the sample level, an AI level: the level's AI script sets the AI up and
// makes the AI main object, which the server's log records, and the game runs on; "AI.kill" in
// the server start script plays the level without bots, and the player's own copy of that
// script (in the per-user folder) is the one that runs.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
using e2etest::freeLoopbackPort;
using e2etest::ProgramRun;
using e2etest::RunResult;

TEST_F(ProgramRun, AnAiLevelStartsTheAiOnTheDedicatedServer)
{
    quitAfterFrames(30);
    const std::uint16_t port = freeLoopbackPort();
    ASSERT_NE(port, 0);
    write("Settings/ServerSettings.con",
          "game.setServerIP 127.0.0.1\ngame.setServerPort " + std::to_string(port) + "\n");
    keepBots();
    const RunResult result = run({"+restart", "1", "+dedicated", "1"}, 90, "kv2031-no-video");
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(read("Tests/Done.txt"), "frames turned\n") << "the game ran its frames";
    const std::string log = logText();
    EXPECT_NE(log.find("Hosting level"), std::string::npos) << log;
    EXPECT_NE(log.find("AIMain initiated."), std::string::npos) << log;
}

class AiServerRun : public ProgramRun
{
protected:
    // A dedicated server of the shipped (AI) level runs 600 frames and logs its network
    // objects: the AI was set up, the level's objects are there, and no player took a place.
    void expectNoBotsTakeAPlace()
    {
        const std::uint16_t port = freeLoopbackPort();
        ASSERT_NE(port, 0);
        write("Settings/ServerSettings.con",
              "game.setServerIP 127.0.0.1\ngame.setServerPort " + std::to_string(port) + "\n");
        writeLoggedSteps(600, {{"", 0}});
        const RunResult result = run({"+restart", "1", "+dedicated", "1"}, 90, "kv2031-no-video");
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 0);
        const std::string log = logText();
        EXPECT_NE(log.find("AIMain initiated."), std::string::npos) << log;
        EXPECT_NE(log.find("Network object"), std::string::npos) << log;
        EXPECT_EQ(log.find("Network player"), std::string::npos) << "bots play\n" << log;
    }
};

// "AI.kill" in the server's start script kills the AI once the level has loaded: the level's
// objects are there, and no bot takes a place however long the server runs.
TEST_F(AiServerRun, AServerThatKillsTheAiAtItsStartFillsNoPlaces)
{
    keepBots();
    write(ServerAutoexec, "AI.kill\n");
    expectNoBotsTakeAPlace();
}

// The per-user copy of the server start script is read before the install's: its "AI.kill"
// plays the level without bots although the install's copy lets them play.
TEST_F(AiServerRun, TheServerStartScriptOfThePerUserFolderIsTheOneThatRuns)
{
    keepBots();
    write(ServerAutoexec, "rem the install's copy: the bots play\n");
    std::filesystem::create_directories(std::filesystem::path(home) / "Settings");
    std::ofstream(std::filesystem::path(home) / ServerAutoexec) << "AI.kill\n";
    expectNoBotsTakeAPlace();
}
} // namespace
