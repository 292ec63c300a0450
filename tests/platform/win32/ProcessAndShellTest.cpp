#include "platform/win32/MessageBox.h"
#include "platform/win32/ProcessStart.h"
#include "platform/win32/Shell.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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
