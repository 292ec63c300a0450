// The program under conditions a player or a host meets: a stop signal, damaged content
// files, an error in full screen, a renderer that cannot start, an install it cannot write to, a busy remote
// console port, no data folder and a second run on the same folders. Each run checks what the program says,
// that it goes on where it can, and its exit code.
#include "ProgramRun.h"
#include "StrangerPeer.h"

#include "support/TestVideo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;
using e2etest::ProgramRun;
using e2etest::RunResult;

// Paths in the log are compared without regard to letter case or slash direction:
// "Kv2031\Levels\Sample\Heightmap.raw" becomes "kv2031/levels/sample/heightmap.raw". Text searched
// for in a lowered log has to be lower case itself.
std::string lowered(std::string text)
{
    // The parameter is an unsigned char because std::tolower is undefined for negative values,
    // which a plain char above 127 can have.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// Each case starts from the fresh install that ProgramRun::SetUp makes. A case first writes its
// scripts and settings, then starts the program, then reads what it left. As write() appends,
// several writes to Settings/Default.con in one case add up and keep their order.
class ProgramConditions : public ProgramRun
{
protected:
    // Waits until the file exists in the install folder (false after the time-out).
    bool waitForFile(const std::string& relative, int seconds)
    {
        // The steady clock keeps the time-out right even when the machine's clock is set while
        // waiting.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        // The file is looked for before the time is checked, so it is looked for at least once
        // even with zero seconds. Its existence is the whole test: its text may not be written
        // yet.
        while (!fs::exists(fs::path(install) / relative))
        {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    // Keeps the first `bytes` bytes of a shipped file.
    void truncate(const std::string& relative, std::size_t bytes)
    {
        // The text is read before the stream below opens, since opening with trunc empties the
        // file.
        const std::string text = read(relative);
        // A file of `bytes` bytes or fewer would stay whole and the case would damage nothing. The
        // assertion leaves this helper alone: the calling test records the failure and goes on.
        ASSERT_GT(text.size(), bytes) << relative;
        std::ofstream(fs::path(install) / relative, std::ios::binary | std::ios::trunc)
            << text.substr(0, bytes);
    }

    // The sample level shown, then the end after `frames` frames.
    void showLevelThenQuit(int frames)
    {
        // The text begins with a line end because write() appends: a last line without one would
        // otherwise run into this command. Show.con comes after one frame, so `frames` has to be
        // larger than 1 for the level to be shown before the quit.
        write("Settings/Default.con", "\nDebug.runScriptAfterFrames 1 Kv2031/Levels/Sample/Show.con\n");
        quitAfterFrames(frames);
    }

    // The text holds no device release fault and no sanitizer's finding.
    static void expectNoCrashFaults(const std::string& text)
    {
        // "Sanitizer" is part of the names the sanitizers report under, such as AddressSanitizer;
        // "runtime error" is how the undefined behaviour sanitizer words its findings.
        for (const char* fault : {"release error", "Sanitizer", "runtime error"})
            EXPECT_EQ(text.find(fault), std::string::npos) << fault << " in:\n" << text;
    }
    // Neither the log nor the error output holds a report or one of those faults.
    void expectNoFaults(const std::string& errors)
    {
        // logText() is the first log of the run, so with several programs the others' logs are not
        // looked at here. Cases that provoke a script or start error call expectNoCrashFaults
        // instead, which leaves out the report checked below.
        for (const std::string& text : {logText(), errors})
        {
            EXPECT_EQ(text.find("Debug asertion failed!"), std::string::npos) << text;
            expectNoCrashFaults(text);
        }
    }
};

TEST_F(ProgramConditions, StopSignalsEndTheRunLikeAQuitEvenInsideALongScript)
{
    // Three nested loops of a thousand passes each: far longer than any test waits.
    write("Tests/Started.txt.src", "started\n");
    // The copy comes before the loops, so Started.txt appears when the script is under way and the
    // signal can be sent into it. The loops' condition stays true; at a thousand passes each the
    // innermost line would run 1000 x 1000 x 1000 times.
    write("Tests/Long.con",
          "FileManager.copyFile Tests/Started.txt.src Tests/Started.txt\n"
          "while 1 == 1\nwhile 1 == 1\nwhile 1 == 1\nrem busy\nendWhile\nendWhile\nendWhile\n");
    write("Settings/Default.con", "\nDebug.runScriptAfterFrames 2 Tests/Long.con\n");
    for (int signal : {SIGTERM, SIGINT})
    {
        SCOPED_TRACE(signal);
        // The pass before left its marker in the same install; with it still there waitForFile
        // would answer at once and the signal could come before the script.
        fs::remove(fs::path(install) / "Tests/Started.txt");
        const pid_t pid = start({"+restart", "1"});
        // A pid of 0 must not reach kill(), which would then signal the whole process group, this
        // test included.
        ASSERT_NE(pid, 0);
        // The result is expected, not asserted: leaving the test here would leave the program
        // running, while going on stops it and waits for it.
        const bool started = waitForFile("Tests/Started.txt", 90);
        EXPECT_TRUE(started) << "the long script never started";
        kill(pid, signal);
        const RunResult result = waitFor(pid, 90);
        ASSERT_TRUE(result.finished);
        // A program ended by the signal's default action would have no exit code 0, so this shows
        // that the signal was handled.
        EXPECT_EQ(result.exitCode, 0);
        const std::string log = logText();
        EXPECT_NE(log.find("Stop signal received: quitting"), std::string::npos) << log;
        EXPECT_NE(log.find("Shutdown complete"), std::string::npos) << log;
    }
}

TEST_F(ProgramConditions, PacingValuesOutOfRangeAreBoundedAndTheRunGoesOn)
{
    // A lock of one frame in 1e30 seconds and an engine speed of 1e30: both bounded.
    write("Settings/Default.con", "\nRenderer.lockFps 1e-30\nConsole.engineSpeed 1e30\n");
    // The quit script is also the proof of the bound: at 1e-30 frames a second the three frames
    // would never turn within the time-out, while at the bounded 1 they take seconds.
    quitAfterFrames(3);
    const RunResult result = run({"+restart", "1"}, 90);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    const std::string log = logText();
    // The message gives the value as read, the range and the value put in its place; the lower
    // bound 1 is what the lock ends up at.
    EXPECT_NE(log.find("Renderer.lockFps: 1e-30 is out of range (1 to inf), set to 1"), std::string::npos)
        << log;
    EXPECT_NE(log.find("Console.engineSpeed: 1e+30 is out of range (0 to 10), set to 10"), std::string::npos)
        << log;
    // Done.txt is a copy made by the quit script just before it quits, so its text shows that the
    // frames turned and that the run was not ended by something else.
    EXPECT_EQ(read("Tests/Done.txt"), "frames turned\n");
}

TEST_F(ProgramConditions, DamagedContentFilesAreLoggedAndSkippedAndTheLevelPlaysOn)
{
    // One run: `what` names it in failure messages, `damaged` lists the files to cut, relative to
    // the install, and `video` adds a short clip played from the settings.
    struct Case
    {
        const char* what;
        std::vector<std::string> damaged;
        bool video;
    };
    const Case cases[] = {
        {"meshes, textures, shadow bits and a video",
         {"StandardMesh/Sample/Crate.sm", "TreeMesh/Samples/Pine.tm",
          "Kv2031/Levels/Sample/Textures/Bricks.tga", "Kv2031/Levels/Sample/Textures/Tile01x01.dds",
          "Kv2031/Levels/Sample/Textures/LightmapShadowBits.lsb"},
         true},
        {"the height map", {"Kv2031/Levels/Sample/Heightmap.raw"}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The cut files and appended settings of the case before would otherwise carry over. The
        // new install is made directly, without the changes SetUp makes to its own: the level's
        // weather, AI mark and broadcast address are as makeProgramInstall leaves them.
        testsupport::removeProgramInstall(*this);
        ASSERT_TRUE(testsupport::makeProgramInstall("kv2031-e2e", *this));
        for (const std::string& file : c.damaged)
            truncate(file, 100);
        if (c.video)
        {
            // Four frames at 20 a second make a clip of 0.2 seconds.
            testsupport::TestVideoSpec spec;
            spec.frames = 4;
            spec.framesPerSecond = 20;
            std::string error;
            fs::create_directories(fs::path(install) / "Movies");
            ASSERT_TRUE(testsupport::writeTestVideo(install + "/Movies/Clip.bik", spec, error)) << error;
            write("Settings/Default.con", "\nrenderer.playBink Movies/Clip.bik 0\n");
        }
        // This goes after the video's line in the settings, so the clip is asked for before the
        // level's script is put in line.
        showLevelThenQuit(20);
        // start() reads this flag when it starts the program, so it has to be set before run().
        captureErrors = true;
        const RunResult result = run({"+restart", "1"}, 120);
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(read("Tests/Done.txt"), "frames turned\n") << "the game did not go on";
        // Both the log and the file names are lowered, so that "StandardMesh/Sample/Crate.sm" is
        // found as "damaged file standardmesh/sample/crate.sm skipped: " however the program
        // writes the path.
        const std::string log = lowered(logText());
        for (const std::string& file : c.damaged)
            EXPECT_NE(log.find("damaged file " + lowered(file) + " skipped: "), std::string::npos)
                << file << " in:\n"
                << log;
        // The program loads the video libraries itself when the video opens.
        if (c.video)
        {
            EXPECT_EQ(log.find("videos cannot play"), std::string::npos) << log;
        }
        // This reads the log again as written, not the lowered copy, because the faults it looks
        // for hold capital letters.
        expectNoFaults(read("stderr.txt"));
    }
}

TEST_F(ProgramConditions, AnErrorInFullScreenIsLoggedAndTheRunGoesOn)
{
    // No template has this name, so the command fails when the script runs; the name is then
    // looked for in the messages.
    write("Tests/Error.con", "Object.create NoSuchTemplate 1/1/1\n");
    write("Settings/Default.con", "\nDebug.runScriptAfterFrames 1 Kv2031/Levels/Sample/Show.con\n"
                                  "Debug.runScriptAfterFrames 4 Tests/Error.con\n");
    // The error comes after 4 frames, three after the level's script, which leaves 26 more frames
    // for the run to show that it goes on.
    quitAfterFrames(30);
    captureErrors = true;
    const RunResult result = run({"+restart", "1"}, 120);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(read("Tests/Done.txt"), "frames turned\n") << "the game did not go on";
    const std::string errors = read("stderr.txt");
    EXPECT_NE(errors.find("NoSuchTemplate not found"), std::string::npos) << errors;
    // The log and error output are meant to hold an error here, so the check is for crash faults
    // alone.
    expectNoCrashFaults(errors);
    EXPECT_NE(logText().find("NoSuchTemplate not found"), std::string::npos) << logText();
    EXPECT_NE(logText().find("Shutdown complete"), std::string::npos) << logText();
}

TEST_F(ProgramConditions, ARendererThatCannotStartEndsTheStartWithOneMessage)
{
    // A display mode that no adapter offers, in full screen.
    write("Settings/Profile.con", "\ngame.setProfile Custom\n");
    // The file lies in the folder of the profile chosen above; the name Custom has to be the same
    // in both for the mode to be taken up.
    write("Settings/Profiles/Custom/Video.con", "game.setDisplayMode 123 45 32\n");
    // Should the renderer start after all, the run still ends after three frames and leaves
    // Done.txt, which the check below then finds.
    quitAfterFrames(3);
    captureErrors = true;
    const RunResult result = run({"+restart", "1"}, 120);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_FALSE(fs::exists(fs::path(install) / "Tests/Done.txt"));
    const std::string errors = read("stderr.txt");
    EXPECT_NE(errors.find("Invalid videomode specified"), std::string::npos) << errors;
    // The message has to be there exactly once. The second search starts one character after the
    // first hit: found at 40, it goes on from 41. The assertion comes first because npos + 1 wraps
    // to 0, which would search from the beginning again.
    const std::string told = "Kv2031 Error: The renderer could not be started";
    ASSERT_NE(errors.find(told), std::string::npos) << errors;
    EXPECT_EQ(errors.find(told, errors.find(told) + 1), std::string::npos) << "told twice:\n" << errors;
    const std::string log = logText();
    // The reason is searched for from this position on, so it has to stand after the shutdown
    // line: an earlier mention alone does not pass.
    const std::size_t shutdown = log.find("Shutdown complete");
    ASSERT_NE(shutdown, std::string::npos) << log;
    EXPECT_NE(log.find("Start failed: The renderer could not be started", shutdown), std::string::npos)
        << log;
    expectNoCrashFaults(errors);
}

TEST_F(ProgramConditions, CompiledShaderProgramsThatCannotBeWrittenBesideTheirSourceGoToTheUserCache)
{
    // A folder where each compiled program would go: nothing can write it, not even root.
    std::vector<fs::path> compiled;
    // The paths are gathered first and changed in a second loop, since it is unspecified whether a
    // directory iterator sees entries added or removed while it runs. Sprite.vs gives Sprite.vso,
    // and a .ps file gives .pso.
    for (const auto& entry : fs::recursive_directory_iterator(install))
    {
        const std::string extension = entry.path().extension().string();
        if (extension == ".vs" || extension == ".ps")
            compiled.push_back(fs::path(entry.path()).replace_extension(extension + "o"));
    }
    // Without a shader source in the install nothing would be blocked and the case would pass
    // without testing anything.
    ASSERT_FALSE(compiled.empty());
    for (const fs::path& p : compiled)
    {
        // A compiled file already there has to go before a folder can take its name; removing one
        // that is missing is no error.
        fs::remove(p);
        fs::create_directories(p);
    }
    quitAfterFrames(3);
    const RunResult result = run({"+restart", "1"}, 90);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(read("Tests/Done.txt"), "frames turned\n");
    EXPECT_EQ(logText().find("Debug asertion failed!"), std::string::npos) << logText();
    // One program stands for all: its file in the home folder's cache has to be a regular file, as
    // a folder of that name would not do.
    EXPECT_TRUE(fs::is_regular_file(fs::path(home) / "cache/Shaders/Sprite.vso"));
}

TEST_F(ProgramConditions, ADamagedCompiledShaderProgramNewerThanItsSourceIsRefusedAndTheSourceUsed)
{
    const fs::path program = fs::path(install) / "Shaders/Sprite.vso";
    // The length is given: four bytes and the 13 characters of " random bytes" make 17. The blank
    // after the last escape also ends it, as a hex escape takes in every hex digit that follows.
    std::ofstream(program, std::ios::binary | std::ios::trunc)
        << std::string("\x13\x57\x9b\xdf random bytes", 17);
    // The time is set from the source's own, one hour later, so the compiled file is the newer one
    // whatever times the copying gave the two.
    fs::last_write_time(program,
                        fs::last_write_time(fs::path(install) / "Shaders/Sprite.vs") + std::chrono::hours(1));
    quitAfterFrames(3);
    const RunResult result = run({"+restart", "1"}, 90);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(read("Tests/Done.txt"), "frames turned\n");
    const std::string log = logText();
    EXPECT_NE(log.find("Shader program Shaders/Sprite.vso is no compiled vertex shader: refused"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Debug asertion failed!"), std::string::npos) << log;
}

TEST_F(ProgramConditions, ABusyRemoteConsolePortLeavesTheGameWithoutARemoteConsole)
{
    const std::uint16_t port = e2etest::freeLoopbackPort();
    ASSERT_NE(port, 0);
    // This socket plays the other program. It listens but accepts nobody, and it stays open until
    // the run has ended, so the port is taken for the whole run.
    const int blocker = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(blocker, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(blocker, 1), 0);
    // The port is stored in the registry file of the home folder, so this has to come before the
    // start.
    useRemoteConsolePort(port);
    write("Settings/Default.con", "\nDebug.remoteConsoleEnabled 1\n");
    quitAfterFrames(3);
    const RunResult result = run({"+restart", "1"}, 90);
    ::close(blocker);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(read("Tests/Done.txt"), "frames turned\n");
    const std::string log = logText();
    EXPECT_NE(log.find("Remote console disabled: port " + std::to_string(port) +
                       " on 127.0.0.1 is in use by another program"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Debug asertion failed!"), std::string::npos) << log;
}

TEST_F(ProgramConditions, WithoutItsDataFolderTheProgramSaysWhereItLookedAndWritesNothing)
{
    // The folder itself is made again, empty: the program is started in it and its error output
    // goes there.
    fs::remove_all(install);
    fs::create_directories(install);
    captureErrors = true;
    const RunResult result = run({"+restart", "1"}, 60);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 2);
    const std::string errors = read("stderr.txt");
    EXPECT_NE(errors.find("The data folder was not found: it was looked for in " + install),
              std::string::npos)
        << errors;
    // Both places are checked: the install for a Logs folder, and the home folder, through
    // logFiles(), for a log.
    EXPECT_FALSE(fs::exists(fs::path(install) / "Logs"));
    EXPECT_TRUE(logFiles().empty());
}

TEST_F(ProgramConditions, ASecondRunOnTheSameFoldersSaysSoAndKeepsALogOfItsOwn)
{
    write("Tests/Mark.src", "running\n");
    write("Tests/Mark.con", "FileManager.copyFile Tests/Mark.src Tests/Running.txt\n");
    write("Settings/Default.con", "\nDebug.runScriptAfterFrames 2 Tests/Mark.con\n");
    // The first program has to have turned its frames before the second starts, so that it is the
    // one that holds the plain log name.
    const pid_t first = start({"+restart", "1"});
    ASSERT_NE(first, 0);
    const bool firstRunning = waitForFile("Tests/Running.txt", 90);
    EXPECT_TRUE(firstRunning);
    // Both runs use the same script and marker. The first has made its copy and does not repeat
    // it, so the file's next appearance is the second run's.
    fs::remove(fs::path(install) / "Tests/Running.txt");
    // Set after the first start, so stderr.txt holds the second run's output alone.
    captureErrors = true;
    const pid_t second = start({"+restart", "1"});
    // A failed second start is not asserted, because leaving here would leave the first program
    // running; the && spares the wait.
    const bool secondRunning = second != 0 && waitForFile("Tests/Running.txt", 90);
    EXPECT_TRUE(secondRunning);
    if (second != 0) kill(second, SIGTERM);
    kill(first, SIGTERM);
    // For a pid of 0 waitFor answers at once with exit code -1000, so a second program that did
    // not start fails the check below.
    const RunResult secondResult = waitFor(second, 90), firstResult = waitFor(first, 90);
    EXPECT_EQ(firstResult.exitCode, 0);
    EXPECT_EQ(secondResult.exitCode, 0) << read("stderr.txt");

    const std::vector<fs::path> logs = logFiles();
    // The logs are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(logs.size(), 2u);
    const std::string firstLog = readFile(logs[0]), secondLog = readFile(logs[1]);
    const std::string firstName = logs[0].filename().string();
    // The last four characters, ".log", are cut off: "a.log" gives "a_2.log". In the sorted list
    // the plain name comes first, since '.' sorts before '_'.
    EXPECT_EQ(logs[1].filename().string(), firstName.substr(0, firstName.size() - 4) + "_2.log");
    const std::string note = "Another KV2031 is running on these folders and writes " + logs[0].string() +
                             "; this one logs to " + logs[1].string();
    EXPECT_NE(secondLog.find(note), std::string::npos) << secondLog;
    EXPECT_NE(read("stderr.txt").find(note), std::string::npos);
    // The first run's log is whole: its own start and its own end.
    EXPECT_EQ(firstLog.rfind("Version KV2031", 0), 0u) << firstLog;
    EXPECT_EQ(firstLog.find("Another KV2031"), std::string::npos) << firstLog;
    EXPECT_NE(firstLog.find("Shutdown complete"), std::string::npos) << firstLog;
}
} // namespace

namespace
{
// A dedicated server on the loopback port, started and running (the runs of the install leave
// Tests/Running.txt a few frames after their start; the server's is removed).
class DedicatedServerRun : public ProgramConditions
{
protected:
    // `settings`: more lines of its settings file.
    pid_t startDedicatedServer(std::uint16_t port, const std::string& settings = "")
    {
        // The extra lines follow directly, so `settings` needs a line end after each of its own.
        write("Settings/ServerSettings.con",
              "game.setServerIP 127.0.0.1\ngame.setServerPort " + std::to_string(port) + "\n" + settings);
        write("Tests/Mark.src", "running\n");
        write("Tests/Mark.con", "FileManager.copyFile Tests/Mark.src Tests/Running.txt\n");
        write("Settings/Default.con", "\nDebug.runScriptAfterFrames 2 Tests/Mark.con\n");
        const pid_t server = start({"+restart", "1", "+dedicated", "1"}, "kv2031-no-video");
        // A failure is recorded but does not leave the helper; the caller gets the pid, 0 after a
        // failed start, and has to assert it before using it with kill().
        EXPECT_TRUE(server != 0 && waitForFile("Tests/Running.txt", 90));
        // The client runs from the same install and settings and leaves the same marker, so the
        // server's has to be gone before a test waits for the client's.
        fs::remove(fs::path(install) / "Tests/Running.txt");
        return server;
    }
};

// The server's password is written in quotes with blanks: a connect without it, or with
// another, is refused; the player who gives it as written, blanks and all, joins.
TEST_F(DedicatedServerRun, ASecondProgramJoinsTheDedicatedServerOverLoopbackAndLeavesIt)
{
    const std::uint16_t port = e2etest::freeLoopbackPort();
    ASSERT_NE(port, 0);
    const std::string address = "127.0.0.1:" + std::to_string(port);
    const pid_t server = startDedicatedServer(port, "game.serverPassword \"kv secret 9\"\n");
    ASSERT_NE(server, 0);
    // No password, one that differs in its last character, and the right one without its blanks:
    // the last would get in if blanks were dropped on either side.
    for (const char* wrong : {"", "kv secret 8", "kvsecret9"})
    {
        e2etest::Stranger stranger(port);
        // The expected answer is the negated code for a wrong password, so a join that fails for
        // another reason does not pass.
        EXPECT_EQ(stranger.joinWithin(30, wrong), -int(vesk::tyr3::net::NetWrongPassword)) << wrong;
    }
    // The join, and the server's player made for it, happen before the first frame of the client.
    const pid_t client = start({"+restart", "1", "+joinServer", address, "+password", "kv secret 9"});
    EXPECT_TRUE(client != 0 && waitForFile("Tests/Running.txt", 150));
    // Ended, the client leaves: the server lets his player go before it is stopped itself.
    if (client != 0) kill(client, SIGTERM);
    // The client's exit is waited for while the server still runs, so the server is there to take
    // note of the leaving.
    EXPECT_EQ(waitFor(client, 90).exitCode, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    // All logs are searched, as the two programs each write one. When the time runs out the loop
    // just ends: the server is still stopped and the check after it reports the failure.
    while (allLogs().find(" left the game") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(server, SIGTERM);
    EXPECT_EQ(waitFor(server, 90).exitCode, 0);
    const std::string logs = allLogs();
    EXPECT_NE(logs.find(" left the game"), std::string::npos) << "the server did not let him go\n" << logs;
    EXPECT_NE(logs.find("Hosting level Sample on port " + std::to_string(port)), std::string::npos) << logs;
    EXPECT_NE(logs.find("Joined the server at " + address), std::string::npos) << logs;
    // Both sides name the player's id and team; the client's player id is its connection id.
    const std::size_t joined = logs.find(" joined on connection 0 on team ");
    ASSERT_NE(joined, std::string::npos) << logs;
    // The character right after the phrase is the team: " joined on connection 0 on team 2" gives
    // '2'. The client's line must then name the same team. The assertion above keeps npos out of
    // the index.
    const char team = logs[joined + std::strlen(" joined on connection 0 on team ")];
    EXPECT_NE(logs.find("Joined as player 0 ("), std::string::npos) << logs;
    EXPECT_NE(logs.find(std::string(") on team ") + team), std::string::npos) << logs;
}

TEST_F(DedicatedServerRun, AClientThatCannotLoadTheServersLevelLeavesTheJoinAndRunsOn)
{
    const std::uint16_t port = e2etest::freeLoopbackPort();
    ASSERT_NE(port, 0);
    const std::string address = "127.0.0.1:" + std::to_string(port);
    const pid_t server = startDedicatedServer(port);
    ASSERT_NE(server, 0);
    // The client's copy of the level is damaged after the server has loaded its own, and the
    // client marks a run that went on well after its join.
    write("Kv2031/Levels/Sample/Init.con", std::string("\x01\x02garbage\n"));
    std::ofstream(fs::path(install) / "Tests/Mark.con", std::ios::trunc)
        << "Debug.runScriptAfterFrames 120 Tests/Late.con\n";
    write("Tests/Late.con", "FileManager.copyFile Tests/Mark.src Tests/Running.txt\n");
    // The server was started before this, so stderr.txt is the client's alone.
    captureErrors = true;
    const pid_t client = start({"+restart", "1", "+joinServer", address});
    EXPECT_TRUE(client != 0 && waitForFile("Tests/Running.txt", 120)) << "the client did not go on";
    if (client != 0) kill(client, SIGTERM);
    kill(server, SIGTERM);
    EXPECT_EQ(waitFor(client, 90).exitCode, 0) << read("stderr.txt");
    EXPECT_EQ(waitFor(server, 90).exitCode, 0);
    const std::string logs = allLogs();
    // The byte named is the first of the two control characters appended to the script above.
    EXPECT_NE(logs.find("Not a script file: Kv2031/Levels/Sample/Init.con holds the byte 1"),
              std::string::npos)
        << logs;
    EXPECT_NE(logs.find("cannot be loaded here"), std::string::npos) << logs;
    // The client gave up before it became a player: the line that a finished join writes must be
    // in neither log.
    EXPECT_EQ(logs.find("Joined as player"), std::string::npos) << logs;
    expectNoCrashFaults(read("stderr.txt"));
}
} // namespace
