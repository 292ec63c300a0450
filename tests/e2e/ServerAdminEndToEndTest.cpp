// The dedicated server's saved ban list: run back through the Admin object when the server
// starts, without being rewritten meanwhile, and saved again after the next change.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using e2etest::freeLoopbackPort;
using e2etest::ProgramRun;
using e2etest::RunResult;

TEST_F(ProgramRun, DedicatedServerRunsItsBanListBack)
{
    quitAfterFrames(3);
    write("Tests/Quit.con", "admin.addAddressToBanList 10.0.0.9\n"
                            "FileManager.copyFile Tests/Marker.txt Tests/Done.txt\n"
                            "quit\n");
    const std::uint16_t port = freeLoopbackPort();
    ASSERT_NE(port, 0);
    write("Settings/ServerSettings.con",
          "game.setServerIP 127.0.0.1\ngame.setServerPort " + std::to_string(port) + "\n");
    write("Settings/banlist.con", "admin.addAddressToBanList 10.0.0.7:1234\n");
    const RunResult result = run({"+restart", "1", "+dedicated", "1"}, 60, "kv2031-no-video");
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(read("Tests/Done.txt"), "frames turned\n");
    // The address of the file reached the server: the save after the new entry holds both.
    EXPECT_EQ(read("Settings/banlist.con"),
              "admin.addAddressToBanList 10.0.0.7:1234\nadmin.addAddressToBanList 10.0.0.9:0\n");
}
} // namespace
