// The terminal of a player who starts the game as run.sh does (scripts/run-game.sh) and leaves a
// hosted game from the menus: the program starts again in a new process, and the script stays
// until that one has ended, so the prompt comes back only then and Ctrl+C reaches the game.
// Neither run prints the sound libraries' complaints. (That the host start's level load is no
// time the server owes ticks for is a wall-clock matter here: HostAndJoinTest checks it.)
#include "ProcessEnvironment.h"
#include "RelaunchFollower.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>

namespace
{
// Named apart from the other end-to-end files' helpers, which share one unity source.
namespace relaunchterminal
{
using namespace e2etest::menuclicks;
using e2etest::ProgramStep;
namespace fs = std::filesystem;

class RelaunchTerminal : public e2etest::RelaunchFollower
{
protected:
    // Host game, Host, then the steps; a hosted game left from its menus starts the program
    // again, whose steps are the ones given.
    void hostThenLeave(const std::vector<ProgramStep>& relaunchedSteps)
    {
        ASSERT_FALSE(serveOnFreePort().empty());
        std::vector<ProgramStep> steps = fromCentre(ToHostButton);
        click(steps, ToBottomRight, ToRightBottomButton);
        steps.back().framesAfter = 90;
        leaveTheGameThenShoot(steps, relaunchedSteps);
    }
    // The launcher run.sh hands the program to, started in the install folder with its
    // terminal output (both streams, as a terminal shows them) in stderr.txt.
    pid_t startLauncher()
    {
        const std::string launcher =
            (fs::path(KV_DATA_DIR).parent_path() / "scripts/run-game.sh").lexically_normal().string();
        const pid_t pid = testsupport::startProgram(
            "/bin/bash", {"-c", "exec \"$0\" \"$@\" 2>&1", launcher, program, "+restart", "1"}, *this,
            "offscreen", nullptr, "stderr.txt");
        if (pid == 0) ADD_FAILURE() << "could not start " << launcher;
        return pid;
    }
    // Waits for the launcher, keeping the first run's log (the hosting one) as it grows: the
    // relaunched run writes its log over it.
    std::optional<int> waitForLauncher(pid_t launcher, int seconds)
    {
        return testsupport::waitForProgram(launcher, std::chrono::seconds(seconds),
                                           std::chrono::milliseconds(50),
                                           [&]
                                           {
                                               const std::string log = logText();
                                               if (log.find("Hosting level") != std::string::npos)
                                                   firstLog = log;
                                           });
    }
    // Whether the process (a child of this test since its parent ended) has ended; it is reaped.
    static bool hasEnded(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == pid; }
    pid_t relaunched()
    {
        std::string arguments;
        return relaunchedPid(arguments);
    }
};

TEST_F(RelaunchTerminal, TheLauncherReturnsOnlyWhenTheRelaunchedGameEndsAndTheTerminalStaysQuiet)
{
    // A player's environment: none of the sound library's own settings, and an ALSA library
    // that complains of every device it cannot open (a configuration that names none).
    write("Tests/alsa.conf", "");
    e2etest::EnvironmentWithout plain({"ALSOFT_DRIVERS", "ALSOFT_LOGLEVEL", "ALSOFT_CONF",
                                       "KV2031_QUIET_SOUND_LIBRARIES", "ALSA_CONFIG_PATH"});
    e2etest::EnvironmentWith complaining(
        {{"ALSA_CONFIG_PATH", (fs::path(install) / "Tests/alsa.conf").string()}});
    hostThenLeave({});
    const pid_t launcher = startLauncher();
    const std::optional<int> status = waitForLauncher(launcher, 240);
    ASSERT_TRUE(status.has_value()) << "the launcher did not end";
    EXPECT_EQ(*status, 0);
    const std::string terminal = read("stderr.txt");
    const pid_t second = relaunched();
    ASSERT_NE(second, 0) << "no relaunch:\n" << terminal;
    EXPECT_TRUE(hasEnded(second)) << "the launcher returned while the relaunched game still ran";
    EXPECT_TRUE(fs::exists(shotFile(0))) << "the relaunched run did not reach its end";
    for (const char* noise : {"ALSA lib", "AL lib"})
        EXPECT_EQ(terminal.find(noise), std::string::npos) << noise << " on the terminal:\n" << terminal;
    ASSERT_NE(firstLog.find("Hosting level Sample"), std::string::npos) << firstLog;
}

TEST_F(RelaunchTerminal, CtrlCOnTheLauncherEndsTheRelaunchedGame)
{
    // The relaunched run says it is up, then plays on until it is stopped.
    write("Tests/Up.txt", "up\n");
    hostThenLeave({{"FileManager.copyFile Tests/Up.txt Tests/RelaunchedUp.txt", 36000}});
    const pid_t launcher = startLauncher();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(200);
    while (!fs::exists(fs::path(install) / "Tests/RelaunchedUp.txt") &&
           std::chrono::steady_clock::now() < deadline && waitpid(launcher, nullptr, WNOHANG) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(fs::exists(fs::path(install) / "Tests/RelaunchedUp.txt")) << read("stderr.txt");
    const pid_t second = relaunched();
    ASSERT_NE(second, 0);
    ASSERT_FALSE(hasEnded(second));

    // Ctrl+C in the terminal: SIGINT to the launcher, which the player's shell waits for.
    ASSERT_EQ(kill(launcher, SIGINT), 0) << "the launcher had already returned";
    const std::optional<int> status = waitForLauncher(launcher, 60);
    ASSERT_TRUE(status.has_value()) << "Ctrl+C did not end the game";
    const auto secondDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool ended = hasEnded(second);
    while (!ended && std::chrono::steady_clock::now() < secondDeadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ended = hasEnded(second);
    }
    EXPECT_TRUE(ended) << "the relaunched game still runs after Ctrl+C";
}
} // namespace relaunchterminal
} // namespace
