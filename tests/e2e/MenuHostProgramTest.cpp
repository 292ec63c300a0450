// The program with its menu host: the host is made at start-up (its "game" console members
// answer), and frames and scripts still run while no menu file exists.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
namespace fs = std::filesystem;
using e2etest::ProgramRun;
using e2etest::RunResult;

class MenuHostProgram : public ProgramRun
{
protected:
    void probeAfterFrames(int probeFrame, int quitFrame)
    {
        quitAfterFrames(quitFrame);
        write("Settings/Default.con", "\nDebug.runScriptAfterFrames " + std::to_string(probeFrame) +
                                          " Tests/Probe.con\nDebug.runScriptAfterFrames " +
                                          std::to_string(quitFrame) + " Tests/Quit.con\n");
        // The probe sets the chat text's source blend factor through the menu host and copies
        // the marker to a file named by the answer: "ONE" when the host answered, else the
        // name the variable started with.
        write("Tests/Probe.con", "var v_blend = Refused.txt\n"
                                 "game.chatSrcBlendFunc one -> v_blend\n"
                                 "FileManager.copyFile Tests/Marker.txt v_blend\n");
    }
};

TEST_F(MenuHostProgram, TheProgramStartsWithItsMenuHost)
{
    probeAfterFrames(1, 3);
    const RunResult result = run({"+restart", "1"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(read("Tests/Done.txt"), "frames turned\n") << "frames turned and scripts ran";
    EXPECT_EQ(read("ONE"), "frames turned\n") << "the menu host answered";
    EXPECT_FALSE(fs::exists(fs::path(install) / "Refused.txt"));
    const std::string log = logText();
    EXPECT_EQ(log.find("KvMenu init fails"), std::string::npos) << log;
}

} // namespace
