// A dedicated server on the sample level made an AI level: the level's AI script sets the AI
// up and makes the AI main object, which the server's log records; the game runs on.
#include "ProgramRun.h"

#include <gtest/gtest.h>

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
    write("Kv2031/Levels/Sample/Init.con", "\ngame.isAiLevel 1\n");
    const RunResult result = run({"+restart", "1", "+dedicated", "1"}, 90, "kv2031-no-video");
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(read("Tests/Done.txt"), "frames turned\n") << "the game ran its frames";
    const std::string log = logText();
    EXPECT_NE(log.find("Hosting level"), std::string::npos) << log;
    EXPECT_NE(log.find("AIMain initiated."), std::string::npos) << log;
}

TEST_F(ProgramRun, TheSampleLevelAsShippedStartsNoAi)
{
    quitAfterFrames(3);
    const std::uint16_t port = freeLoopbackPort();
    ASSERT_NE(port, 0);
    write("Settings/ServerSettings.con",
          "game.setServerIP 127.0.0.1\ngame.setServerPort " + std::to_string(port) + "\n");
    const RunResult result = run({"+restart", "1", "+dedicated", "1"}, 90, "kv2031-no-video");
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(logText().find("AIMain initiated."), std::string::npos);
}
} // namespace
