// Runs the KV2031 program on a copy of the shipped data in a temporary folder, headless,
// and checks its log file, the files it writes and its exit code.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
namespace fs = std::filesystem;

struct RunResult
{
    bool finished = false;
    int exitCode = -1000;
};

class ProgramRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "kv2031-e2e-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        ASSERT_NE(mkdtemp(buffer.data()), nullptr);
        root = buffer.data();
        install = root + "/install";
        home = root + "/home";
        fs::copy(KV_DATA_DIR, install, fs::copy_options::recursive);
        // Runtime output of someone's earlier run of the shipped folder does not count.
        for (const char* generated : {"Logs", "cache", "ScreenShots", "Settings/Profiles"})
            fs::remove_all(fs::path(install) / generated);
        fs::create_directories(home);
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    void write(const std::string& relative, const std::string& text)
    {
        const fs::path p = fs::path(install) / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary | std::ios::app) << text;
    }

    std::string read(const std::string& relative) const
    {
        std::ifstream in(fs::path(install) / relative, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The log file of this computer (the only one in Logs/).
    std::string logText() const
    {
        const fs::path logs = fs::path(install) / "Logs";
        if (!fs::exists(logs)) return {};
        for (const auto& entry : fs::directory_iterator(logs))
            if (entry.path().filename().string().rfind("KvLog_", 0) == 0)
                return read("Logs/" + entry.path().filename().string());
        return {};
    }

    // Runs the program in the install folder with a time-out.
    RunResult run(const std::vector<std::string>& arguments, int timeoutSeconds = 60)
    {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
        {
            const std::string entry = *e;
            if (entry.rfind("KV2031_HOME=", 0) == 0 || entry.rfind("SDL_VIDEODRIVER=", 0) == 0 ||
                entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0)
                continue;
            env.push_back(entry);
        }
        env.push_back("KV2031_HOME=" + home);
        env.push_back("SDL_VIDEODRIVER=offscreen");
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        std::vector<std::string> args = {program};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        const fs::path previous = fs::current_path();
        fs::current_path(install);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data());
        fs::current_path(previous);
        RunResult result;
        if (spawned != 0)
        {
            ADD_FAILURE() << "could not start " << argv[0];
            return result;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0)
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                ADD_FAILURE() << "KV2031 did not end within " << timeoutSeconds << " s";
                return result;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        result.finished = true;
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return result;
    }

    // A settings line that quits once `frames` frames have turned, leaving a marker file.
    void quitAfterFrames(int frames)
    {
        write("Settings/Default.con",
              "\nDebug.runScriptAfterFrames " + std::to_string(frames) + " Tests/Quit.con\n");
        write("Tests/Marker.txt", "frames turned\n");
        write("Tests/Quit.con", "rem Leaves a marker, then ends the run.\n"
                                "FileManager.copyFile Tests/Marker.txt Tests/Done.txt\n"
                                "quit\n");
    }

    std::string root, install, home;
    std::string program = KV2031_PROGRAM;
};

TEST_F(ProgramRun, StartsRunsItsScriptsTurnsFramesAndQuits)
{
    quitAfterFrames(5);
    // A broken line in a settings script is reported by the console and skipped.
    write("Settings/Default.con", "this.is notAMethod\n");
    const RunResult result = run({"+restart", "1"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 1);

    const std::string log = logText();
    EXPECT_EQ(log.rfind("Version KV2031 (Ver:25929/2002-08-28, 16:04)\nLog created ", 0), 0u) << log;
    for (const char* line : {"SystemInfo:\n", "Cpu:\n", "Renderer:\n", "Shutdown complete\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << " missing in:\n" << log;
    EXPECT_EQ(log.find("Debug asertion failed!"), std::string::npos) << log;

    EXPECT_EQ(read("Tests/Done.txt"), "frames turned\n"); // the frame loop ran the quit script
    EXPECT_TRUE(fs::exists(fs::path(install) / "Settings/Profiles/Default/Controls/Air.con"));
    EXPECT_TRUE(fs::exists(fs::path(install) / "Settings/Profile.con"));
    EXPECT_FALSE(fs::exists(fs::path(install) / "Settings/TempFileName"));
}

TEST_F(ProgramRun, DedicatedServerStartsWithoutMenusAndQuits)
{
    quitAfterFrames(3);
    const RunResult result = run({"+restart", "1", "+dedicated", "1"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 1);
    const std::string log = logText();
    EXPECT_NE(log.find("Shutdown complete"), std::string::npos) << log;
    EXPECT_EQ(read("Tests/Done.txt"), "frames turned\n");
}

TEST_F(ProgramRun, WithoutRestartOptionItHandsOverAndEnds)
{
    quitAfterFrames(3);
    const RunResult result = run({"+playerName", "Jo"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(logText(), ""); // the game itself never started
    EXPECT_FALSE(fs::exists(fs::path(install) / "Tests/Done.txt"));
}

TEST_F(ProgramRun, MissingSettingsScriptsDoNotStopTheStart)
{
    fs::remove(fs::path(install) / "Settings/Default.con");
    fs::remove_all(fs::path(install) / "Settings/Default");
    write("Settings/Profile.con", "game.setProfile \"\n"); // damaged
    // The quit comes from the profile script this time.
    write("Settings/Profile.con", "Debug.runScriptAfterFrames 2 Tests/Quit.con\n");
    write("Tests/Marker.txt", "frames turned\n");
    write("Tests/Quit.con", "FileManager.copyFile Tests/Marker.txt Tests/Done.txt\nquit\n");
    const RunResult result = run({"+restart", "1"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(logText().find("Settings script skipped: "), std::string::npos) << logText();
    EXPECT_EQ(read("Tests/Done.txt"), "frames turned\n");
}
// The registry file of the run's user: $KV2031_HOME/registry.ini.
std::string registryFileOf(const std::string& home)
{
    std::ifstream in(fs::path(home) / "registry.ini", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

const char* const InitiatedKey = "[HKEY_CURRENT_USER\\SOFTWARE\\Korvath 2031\\Initiated]";

TEST_F(ProgramRun, TheGameWindowMarksTheProfileInTheRegistry)
{
    quitAfterFrames(3);
    const RunResult result = run({"+restart", "1"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(registryFileOf(home).find(InitiatedKey), std::string::npos) << registryFileOf(home);
}

TEST_F(ProgramRun, ADamagedRegistryFileIsSurvivedAndWrittenClean)
{
    quitAfterFrames(3);
    const char unreadable[] = "\0\xFF\xFEgarbage\n[\n]]]\n=\n";
    const std::string damaged = std::string(unreadable, sizeof unreadable - 1) +
                                "[HKEY_CURRENT_USER\\SOFTWARE\\Korvath 2031]\n"
                                "PatchAvailable=dword:00000001\n"
                                "Broken=dword:xyz\n";
    std::ofstream(fs::path(home) / "registry.ini", std::ios::binary) << damaged;
    const RunResult result = run({"+restart", "1"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(logText().find("Shutdown complete"), std::string::npos) << logText();

    // The marker's write dropped the unreadable lines and kept the readable value.
    const std::string written = registryFileOf(home);
    EXPECT_NE(written.find(InitiatedKey), std::string::npos) << written;
    EXPECT_NE(written.find("PatchAvailable=dword:00000001"), std::string::npos) << written;
    EXPECT_EQ(written.find("garbage"), std::string::npos) << written;
    EXPECT_EQ(written.find("Broken"), std::string::npos) << written;
}

TEST_F(ProgramRun, WithoutRestartOptionItStartsTheSiblingBesideIt)
{
    // A copy of the program with a stand-in sibling beside it that leaves a marker.
    const fs::path bin = fs::path(root) / "bin";
    fs::create_directories(bin);
    fs::copy_file(KV2031_PROGRAM, bin / "KV2031");
    const fs::path marker = fs::path(root) / "sibling-started";
    std::ofstream(bin / "Serverhall")
        << "#!/bin/sh\necho \"started with [$*]\" > '" << marker.string() << "'\n";
    fs::permissions(bin / "Serverhall", fs::perms::owner_all);
    program = (bin / "KV2031").string();

    quitAfterFrames(3);
    const RunResult result = run({"+playerName", "Jo"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(logText(), ""); // the game itself never started
    // The sibling runs on its own: wait for its marker.
    for (int i = 0; i < 500 && !fs::exists(marker); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream in(marker);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "started with []");
    EXPECT_FALSE(fs::exists(fs::path(install) / "Tests/Done.txt"));
}
} // namespace
