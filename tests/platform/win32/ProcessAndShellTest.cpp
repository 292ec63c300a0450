#include "platform/win32/MessageBox.h"
#include "platform/win32/ProcessStart.h"
#include "platform/win32/Shell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform::win32;
namespace fs = std::filesystem;

namespace
{
TEST(ProcessStart, RunsAProgramWithItsArgumentsUntouched)
{
    fs::path marker = fs::temp_directory_path() / ("kv2031-spawn-" + std::to_string(getpid()));
    fs::remove(marker);
    // Arguments reach the program as they are: no shell splits or expands them.
    ProcessStart started = startProcess(
        "/bin/sh", {"-c", "printf '%s|' \"$@\" > \"$0\"", marker.string(), "a b", "$HOME", ";x"});
    ASSERT_TRUE(started.ok()) << started.error;
    int exitCode = -1;
    ASSERT_TRUE(waitForProcess(started.pid, exitCode));
    EXPECT_EQ(exitCode, 0);
    std::ifstream in(marker);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "a b|$HOME|;x|");
    fs::remove(marker);

    ProcessStart failing = startProcess("false", {});
    ASSERT_TRUE(failing.ok()) << failing.error;
    ASSERT_TRUE(waitForProcess(failing.pid, exitCode));
    EXPECT_EQ(exitCode, 1);
}

TEST(ProcessStart, MissingProgramsAreErrors)
{
    const char* missing[] = {"/nonexistent/dimcover", "kv2031-no-such-program", ""};
    for (const char* path : missing)
    {
        ProcessStart started = startProcess(path, {"+restart", "1"});
        EXPECT_FALSE(started.ok()) << path;
        EXPECT_FALSE(started.error.empty()) << path;
    }
    ProcessStart folder = startProcess("/tmp", {});
    EXPECT_FALSE(folder.ok());
    int exitCode = 0;
    std::string error;
    EXPECT_FALSE(waitForProcess(1, exitCode, &error)); // not our child
    EXPECT_FALSE(error.empty());
}

// A process that asks for a program to start once it has ended, then waits for a byte on
// `go` before it ends: the started program's pid comes back through `answer` (0: refused).
// This test process adopts the orphaned watcher, so it can wait for the program.
class StartAfterEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        folder = fs::temp_directory_path() / ("kv2031-after-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        prctl(PR_SET_CHILD_SUBREAPER, 0);
        fs::remove_all(folder);
    }

    // The descriptors open in this process.
    static std::vector<int> openDescriptors()
    {
        std::vector<int> open;
        for (const auto& entry : fs::directory_iterator("/proc/self/fd"))
            open.push_back(std::atoi(entry.path().filename().c_str()));
        return open;
    }

    // Forks the asking process; answers its pid and the started program's. With `heldLock` the
    // asker holds a lock on that file to its end, and before it ends it closes its end of the
    // watcher's pipe and lingers: its files close one by one as it ends, the lock maybe last.
    std::pair<pid_t, int> ask(const std::string& path, const std::vector<std::string>& args,
                              const std::string& failureLog = {}, const fs::path* heldLock = nullptr)
    {
        int goPipe[2], answerPipe[2];
        if (pipe(goPipe) != 0 || pipe(answerPipe) != 0) return {0, 0};
        const pid_t asker = fork();
        if (asker == 0)
        {
            close(goPipe[1]);
            close(answerPipe[0]);
            // The program finds the asker's working folder.
            if (chdir(folder.c_str()) != 0) _exit(3);
            const int lock = heldLock ? open(heldLock->c_str(), O_RDWR | O_CREAT, 0644) : -1;
            if (heldLock && (lock < 0 || flock(lock, LOCK_EX) != 0)) _exit(6);
            const std::vector<int> before = openDescriptors();
            const ProcessStart started = startProcessAfterThisEnds(path, args, failureLog);
            const std::vector<int> after = openDescriptors();
            const int pid = started.ok() ? started.pid : 0;
            if (write(answerPipe[1], &pid, sizeof pid) != sizeof pid) _exit(4);
            char byte;
            if (read(goPipe[0], &byte, 1) < 0) _exit(5);
            if (heldLock)
            {
                for (int fd : after)
                    if (std::find(before.begin(), before.end(), fd) == before.end()) close(fd);
                usleep(300 * 1000);
            }
            _exit(0);
        }
        close(goPipe[0]);
        close(answerPipe[1]);
        go = goPipe[1];
        int pid = 0;
        if (read(answerPipe[0], &pid, sizeof pid) != sizeof pid) pid = 0;
        close(answerPipe[0]);
        return {asker, pid};
    }
    // Lets the asking process end and waits for it.
    void endAsker(pid_t asker)
    {
        if (write(go, "x", 1) != 1) ADD_FAILURE() << "the asker did not take its signal";
        close(go);
        int status = 0;
        waitpid(asker, &status, 0);
    }
    std::string text(const fs::path& file) const
    {
        std::ifstream in(file);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }

    fs::path folder;
    int go = -1;
};

TEST_F(StartAfterEnd, TheProgramStartsOnlyOnceTheAskerHasEndedInItsFolderAndEnvironment)
{
    setenv("KV2031_AFTER_TEST", "kept", 1);
    const fs::path marker = folder / "started";
    const auto [asker, pid] =
        ask("/bin/sh", {"-c", "echo \"$$ $PWD $KV2031_AFTER_TEST $0\" > started", "a b"});
    unsetenv("KV2031_AFTER_TEST");
    ASSERT_GT(asker, 0);
    ASSERT_GT(pid, 0);
    // While the asker runs nothing has started: the watcher waits.
    EXPECT_EQ(kill(pid, 0), 0);
    EXPECT_FALSE(fs::exists(marker));
    int status = 0;
    endAsker(asker);
    // The watcher, now ours, becomes the program: its pid is the program's.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(text(marker), std::to_string(pid) + " " + fs::canonical(folder).string() + " kept a b\n");
}

TEST_F(StartAfterEnd, TheProgramFindsNothingTheAskerHeldStillHeld)
{
    const fs::path lock = folder / "log.lock";
    const auto [asker, pid] =
        ask("/bin/sh", {"-c", "if flock -n log.lock true; then echo free; else echo held; fi > started"}, {},
            &lock);
    ASSERT_GT(asker, 0);
    ASSERT_GT(pid, 0);
    endAsker(asker);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(text(folder / "started"), "free\n") << "started before the asker had gone";
}

TEST_F(StartAfterEnd, AProgramThatCannotStartIsRefusedOrLogged)
{
    for (const char* path : {"", "/nonexistent/KV2031", "/tmp"})
    {
        const ProcessStart refused = startProcessAfterThisEnds(path, {"+restart", "1"});
        EXPECT_FALSE(refused.ok()) << path;
        EXPECT_FALSE(refused.error.empty()) << path;
    }
    // The program goes away before the asker ends: the watcher says so in the log given.
    const fs::path program = folder / "gone";
    std::ofstream(program) << "#!/bin/sh\n";
    fs::permissions(program, fs::perms::owner_all);
    const fs::path log = folder / "log.txt";
    const auto [asker, pid] = ask(program.string(), {}, log.string());
    ASSERT_GT(pid, 0);
    fs::remove(program);
    endAsker(asker);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 127);
    EXPECT_NE(text(log).find("The program could not be started again: " + program.string() + " (error "),
              std::string::npos)
        << text(log);
}

TEST(ProcessStart, KnowsItsOwnExecutable)
{
    std::string path = executablePath();
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(fs::path(path).parent_path().string(), executableDirectory());
    EXPECT_EQ(currentProcessId(), int(getpid()));
}

class Headless : public ::testing::Test
{
protected:
    void SetUp() override { setenv("SDL_VIDEODRIVER", "offscreen", 1); }
};

TEST_F(Headless, ShellOpenIsOffAndRefusesOptionsAndControlCharacters)
{
    ShellResult r = shellOpen("https://example.org/");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("off"), std::string::npos);
    const char* refused[] = {"", "--help", "-x", "http://a\nb", "a\x1b"};
    for (const char* target : refused)
    {
        ShellResult refusal = shellOpen(target);
        EXPECT_FALSE(refusal.ok);
        EXPECT_NE(refusal.error.find("refused"), std::string::npos) << refusal.error;
    }
}

TEST_F(Headless, MessageBoxGoesToStderrWithoutABox)
{
    ::testing::internal::CaptureStderr();
    MessageBoxResult r =
        messageBox("Debug asertion failed!", "Kv2031 Error", MB_ABORTRETRYIGNORE | MB_ICONSTOP);
    std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.answer, 0);
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(printed, "Kv2031 Error: Debug asertion failed!\n");
}
} // namespace
