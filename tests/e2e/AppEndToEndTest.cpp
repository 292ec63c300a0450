// Runs the KV2031 program on a copy of the shipped data in a temporary folder, headless,
// and checks its log file, the files it writes and its exit code.
#include "KVMainNewRend/ScreenShot.h"
#include "ProcessEnvironment.h"
#include "ProgramRun.h"
#include "ReferencePictures.h"
#include "platform/win32/Registry.h"
#include "support/FileSizeLimit.h"
#include "support/ProgramInstall.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;
using e2etest::freeLoopbackPort;
using e2etest::ProgramRun;
using e2etest::RunResult;

TEST_F(ProgramRun, StartsRunsItsScriptsTurnsFramesAndQuits)
{
    quitAfterFrames(5);
    // A broken line in a settings script is reported by the console and skipped.
    write("Settings/Default.con", "this.is notAMethod\n");
    const RunResult result = run({"+restart", "1"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);

    const std::string log = logText();
    EXPECT_EQ(log.rfind("Version KV2031 (Ver:25929/2002-08-28, 16:04)\nLog created ", 0), 0u) << log;
    for (const char* line : {"SystemInfo:\n", "Cpu:\n", "Renderer:\n", "Shutdown complete\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << " missing in:\n" << log;
    EXPECT_EQ(log.find("Debug asertion failed!"), std::string::npos) << log;

    EXPECT_EQ(read("Tests/Done.txt"), "frames turned\n"); // the frame loop ran the quit script
    // The profiles are made in the home folder; the install stays as shipped.
    EXPECT_TRUE(fs::exists(fs::path(home) / "Settings/Profiles/Default/Controls/Air.con"));
    EXPECT_TRUE(fs::exists(fs::path(home) / "Settings/Profile.con"));
    EXPECT_FALSE(fs::exists(fs::path(install) / "Settings/Profiles"));
    EXPECT_FALSE(fs::exists(fs::path(install) / "Settings/TempFileName"));
}

TEST_F(ProgramRun, TheWorldGeometryAndEffectsConsoleObjectsAnswerScripts)
{
    // Each line reaches a console object of a module the program installs: the geometry
    // templates (a StandardMesh and a terrain template), the object templates and the sky;
    // the saved scripts (in the home folder) show that each of them took its lines.
    write("Settings/Default.con", "\nDebug.runScriptAfterFrames 2 Tests/Modules.con\n");
    write("Tests/Modules.con", "GeometryTemplate.create StandardMesh Crate\n"
                               "GeometryTemplate.create PatchTerrain Ground\n"
                               "GeometryTemplate.worldSize 512\n"
                               "GeometryTemplate.saveAll Tests/Geometry.con\n"
                               "Sky.initSky\n"
                               "Sky.setRotAngle 30\n"
                               "Sky.saveAll Tests/Sky.con\n"
                               "quit\n");
    const RunResult result = run({"+restart", "1"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    const std::string geometry = readUser("Tests/Geometry.con");
    EXPECT_NE(geometry.find("GeometryTemplate.create StandardMesh Crate"), std::string::npos) << geometry;
    EXPECT_NE(geometry.find("GeometryTemplate.create PatchTerrain Ground"), std::string::npos) << geometry;
    EXPECT_NE(geometry.find("GeometryTemplate.worldSize 512"), std::string::npos) << geometry;
    const std::string sky = readUser("Tests/Sky.con");
    EXPECT_NE(sky.find("Sky.setRotAngle 30"), std::string::npos) << sky;
    EXPECT_NE(logText().find("Shutdown complete\n"), std::string::npos);
}

// The sample level seen headless from two fixed cameras, each picture compared with its
// reference under tests/data/e2e.
TEST_F(ProgramRun, TheSampleLevelRendersLikeItsReferenceImagesFromTwoCameras)
{
    // The level and its camera, a picture, the camera moved to the hill in the north-east
    // looking back over the yard and the lake, a second picture, the end.
    write("Settings/Default.con", "\nDebug.runScriptAfterFrames 1 Kv2031/Levels/Sample/Show.con\n"
                                  "Debug.runScriptAfterFrames 4 Tests/View1.con\n");
    write("Tests/View1.con", "renderer.createBackBufferImage\nDebug.runScriptAfterFrames 2 Tests/Move.con\n");
    write("Tests/Move.con", "Object.absolutePosition 330/75/340\nObject.rotation 215/22/0\n"
                            "Debug.runScriptAfterFrames 2 Tests/View2.con\n");
    write("Tests/View2.con", "renderer.createBackBufferImage\nDebug.runScriptAfterFrames 2 Tests/End.con\n");
    write("Tests/End.con", "quit\n");
    captureErrors = true;
    const RunResult result = run({"+restart", "1"}, 120);
    const std::string errors = read("stderr.txt");
    std::cerr << errors;
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    // Nothing is released while the device still holds it, up to the very end of the program.
    for (const std::string& text : {logText(), errors})
    {
        EXPECT_EQ(text.find("Debug asertion failed!"), std::string::npos) << text;
        EXPECT_EQ(text.find("release error"), std::string::npos) << text;
    }

    const fs::path references = fs::path(KV_TEST_DATA_DIR) / "e2e";
    for (int view = 0; view < 2; ++view)
    {
        SCOPED_TRACE(view);
        kv::ScreenPicture shot;
        ASSERT_TRUE(levelimages::readPicture(shotFile(view), shot));
        ASSERT_GE(shot.width, 320u);
        const kv::ScreenPicture small = levelimages::shrink(shot);
        // The scene is there: far more than the clear colour and a sky.
        std::set<kv::u32> colours;
        for (std::size_t i = 0; i + 3 < small.pixels.size(); i += 4)
            colours.insert(kv::u32(small.pixels[i]) | kv::u32(small.pixels[i + 1]) << 8 |
                           kv::u32(small.pixels[i + 2]) << 16);
        EXPECT_GT(colours.size(), 200u);

        levelimages::expectLikeReference(small, references /
                                                    ("SampleLevel-view" + std::to_string(view + 1) + ".tga"));
    }
}

TEST_F(ProgramRun, StartsQuietlyWhateverSoundAndDisplayItFinds)
{
    // The sound library on its own choice of output and every video driver tried in turn,
    // with no runtime folder: the sound and windowing libraries' complaints stay off the
    // terminal.
    e2etest::EnvironmentWithout plainEnvironment({"ALSOFT_DRIVERS", "ALSOFT_LOGLEVEL", "ALSOFT_CONF",
                                                  "XDG_RUNTIME_DIR", "WAYLAND_SOCKET",
                                                  "KV2031_DEBUG_OUTPUT"});
    quitAfterFrames(3);
    captureErrors = true;
    const RunResult result = run({"+restart", "1"}, 60, "");
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    const std::string errors = read("stderr.txt");
    for (const char* noise : {"ALSA lib", "AL lib", "XDG_RUNTIME_DIR"})
        EXPECT_EQ(errors.find(noise), std::string::npos) << noise << " in:\n" << errors;
    EXPECT_EQ(read("Tests/Done.txt"), "frames turned\n");
}

TEST_F(ProgramRun, StartsWithSoundOnTheWaveFileOutputAndClosesItCleanly)
{
    // OpenAL Soft writes the program's mix to a WAV file; the file's sizes are written when
    // the output closes, so a whole header shows a clean shut-down.
    const std::string mix = (fs::path(install) / "Tests/mix.wav").string();
    write("Tests/alsoft.conf",
          "[general]\ndrivers=wave\nchannels=stereo\nsample-type=int16\nfrequency=22050\n"
          "[wave]\nfile=" +
              mix + "\n");
    e2etest::EnvironmentWith waveOutput({{"ALSOFT_DRIVERS", "wave"},
                                         {"ALSOFT_CONF", (fs::path(install) / "Tests/alsoft.conf").string()},
                                         {"ALSOFT_LOGLEVEL", "1"}});
    quitAfterFrames(30);
    const RunResult result = run({"+restart", "1"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    const std::string log = logText();
    EXPECT_EQ(log.find("No sound output"), std::string::npos) << log;
    EXPECT_NE(log.find("Shutdown complete\n"), std::string::npos) << log;

    const std::string wave = read("Tests/mix.wav");
    ASSERT_GE(wave.size(), 44u) << "the wave output was opened";
    auto le32 = [&](std::size_t at)
    {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | std::uint8_t(wave[at + std::size_t(i)]);
        return v;
    };
    EXPECT_EQ(wave.substr(0, 4), "RIFF");
    EXPECT_EQ(wave.substr(8, 4), "WAVE");
    EXPECT_EQ(le32(4), wave.size() - 8) << "the sizes were written when the output closed";
    const std::size_t data = wave.find("data");
    ASSERT_NE(data, std::string::npos);
    EXPECT_EQ(le32(data + 4), wave.size() - data - 8);
    EXPECT_GT(le32(data + 4), 0u) << "the program mixed while it ran";
}

TEST_F(ProgramRun, NetworkableInfoLinesRunWithoutARefusal)
{
    // A script declaring a networkable info as template scripts do. Each line hands its
    // answer to a variable that names the script Refused.con before; a refused line leaves
    // that name, so the script runs and leaves a file for the line.
    const std::vector<std::string> lines = {
        "NetworkableInfo.createNewInfo Tank",      "NetworkableInfo.setPredictionMode PMLinear",
        "NetworkableInfo.setBasePriority 3",       "NetworkableInfo.setIsUnique 1",
        "NetworkableInfo.setForceNetworkableId 1", "NetworkableInfo.enableSpringFix 0",
        "NetworkableInfo.enableSpringFix"};
    std::string script;
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        const std::string n = std::to_string(i);
        script += "var v_line" + n + " = Refused.con\n" + lines[i] + " -> v_line" + n +
                  "\nConsole.run v_line" + n + " Tests/Refused" + n + ".txt\n";
    }
    // The last line reads back the switch the line before it turned off.
    script += "if v_line6 == 0\nFileManager.copyFile Tests/Marker.txt Tests/SpringFixOff.txt\nendIf\n";
    write("Tests/Networkables.con", script);
    write("Tests/Refused.con", "FileManager.copyFile Tests/Marker.txt v_arg1\n");
    write("Settings/Default.con", "\nDebug.runScriptAfterFrames 1 Tests/Networkables.con\n");
    quitAfterFrames(3);

    const RunResult result = run({"+restart", "1"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(read("Tests/Done.txt"), "frames turned\n");
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_FALSE(fs::exists(fs::path(install) / ("Tests/Refused" + std::to_string(i) + ".txt")))
            << lines[i];
    EXPECT_TRUE(fs::exists(fs::path(install) / "Tests/SpringFixOff.txt"));
}

TEST_F(ProgramRun, DedicatedServerStartsWithoutMenusAndQuits)
{
    quitAfterFrames(3);
    // A port of its own: the shipped one may be taken by a server the user runs.
    const std::uint16_t port = freeLoopbackPort();
    ASSERT_NE(port, 0);
    write("Settings/ServerSettings.con",
          "game.setServerIP 127.0.0.1\ngame.setServerPort " + std::to_string(port) + "\n");
    // A video driver that does not exist: opening any window or graphics context would fail,
    // so the run shows that the dedicated server needs neither.
    const RunResult result = run({"+restart", "1", "+dedicated", "1"}, 60, "kv2031-no-video");
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    const std::string log = logText();
    EXPECT_NE(log.find("Dedicated server: no window, null renderer"), std::string::npos) << log;
    EXPECT_EQ(log.find("Error opening window"), std::string::npos) << log;
    EXPECT_EQ(log.find("No renderer in this run"), std::string::npos) << log;
    EXPECT_EQ(log.find("font description refused"), std::string::npos) << log;
    EXPECT_NE(log.find("Shutdown complete"), std::string::npos) << log;
    EXPECT_EQ(read("Tests/Done.txt"), "frames turned\n");
}

TEST_F(ProgramRun, DedicatedServerHostsTheMapListsLevelAndMovesTheListOn)
{
    quitAfterFrames(3);
    const std::uint16_t port = freeLoopbackPort();
    ASSERT_NE(port, 0);
    write("Settings/ServerSettings.con",
          "game.setServerIP 127.0.0.1\ngame.setServerPort " + std::to_string(port) + "\n");
    fs::remove(fs::path(install) / "Settings/maplist.con");
    write("Settings/maplist.con", "game.addLevel Sample\ngame.addLevel Other\ngame.setCurrentLevel Sample\n");
    const RunResult result = run({"+restart", "1", "+dedicated", "1"}, 60, "kv2031-no-video");
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    const std::string log = logText();
    EXPECT_NE(log.find("Hosting level Sample on port " + std::to_string(port)), std::string::npos) << log;
    EXPECT_EQ(log.find("server not started"), std::string::npos) << log;
    // The next start goes on with the following level.
    EXPECT_EQ(readUser("Settings/maplist.con"),
              "game.addLevel Sample\ngame.addLevel Other\ngame.setCurrentLevel Other\n");
    EXPECT_EQ(read("Tests/Done.txt"), "frames turned\n");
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
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(logText().find("Settings script skipped: "), std::string::npos) << logText();
    EXPECT_EQ(read("Tests/Done.txt"), "frames turned\n");
}
// A disk that fills up during the first start: the profile's files come out whole or not at
// all, never cut short, and the next start completes them.
TEST_F(ProgramRun, AFullDiskAtTheFirstStartLeavesNoProfileFileCutShort)
{
    quitAfterFrames(3);
    const std::string controls = "Settings/Profiles/Default/Controls/";
    pid_t pid = 0;
    {
        testsupport::FileSizeLimit full(2048);
        pid = start({"+restart", "1"});
    }
    ASSERT_TRUE(waitFor(pid, 120).finished);
    for (const std::string name : {"Common.con", "Infantry.con"})
    {
        const std::string shipped = read("Settings/Default/Controls/" + name);
        ASSERT_GT(shipped.size(), 2048u) << name;
        if (fs::exists(fs::path(home) / (controls + name)))
        {
            EXPECT_EQ(readUser(controls + name), shipped) << name << " was cut short";
        }
    }
    ASSERT_TRUE(run({"+restart", "1"}).finished);
    for (const std::string name : {"Common.con", "Infantry.con"})
        EXPECT_EQ(readUser(controls + name), read("Settings/Default/Controls/" + name)) << name;
}

// A loopback client of the remote console, with blocking calls bounded by a deadline.
class RemoteConsoleClient
{
public:
    ~RemoteConsoleClient()
    {
        if (socket >= 0) ::close(socket);
    }

    // Tries to connect until the deadline (the program may still be starting).
    bool connect(std::uint16_t port, std::chrono::steady_clock::time_point deadline)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        while (std::chrono::steady_clock::now() < deadline)
        {
            socket = ::socket(AF_INET, SOCK_STREAM, 0);
            if (socket < 0) return false;
            if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return true;
            ::close(socket);
            socket = -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // Sends a request: line count, then per line its length with the zero byte, the text, 0.
    bool send(const std::vector<std::string>& lines)
    {
        std::string bytes;
        auto putU32 = [&](std::uint32_t v)
        {
            for (int i = 0; i < 4; ++i)
                bytes += char((v >> (8 * i)) & 0xff);
        };
        putU32(std::uint32_t(lines.size()));
        for (const std::string& line : lines)
        {
            putU32(std::uint32_t(line.size() + 1));
            bytes += line;
            bytes += '\0';
        }
        return sendBytes(bytes);
    }
    // Bytes as they are, a part of a request for instance.
    bool sendBytes(const std::string& bytes)
    {
        return ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    }

    // The reply's lines; false when it does not come whole before the deadline.
    bool receive(std::vector<std::string>& lines, std::chrono::steady_clock::time_point deadline)
    {
        lines.clear();
        std::uint32_t count = 0;
        if (!readU32(count, deadline)) return false;
        for (std::uint32_t i = 0; i < count; ++i)
        {
            std::uint32_t length = 0;
            std::string text;
            if (!readU32(length, deadline) || length == 0 || !readBytes(text, length, deadline)) return false;
            lines.push_back(text.substr(0, length - 1));
        }
        return true;
    }

private:
    bool readBytes(std::string& out, std::size_t size, std::chrono::steady_clock::time_point deadline)
    {
        out.clear();
        while (out.size() < size)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{socket, POLLIN, 0};
            if (::poll(&p, 1, int(left.count())) <= 0) continue;
            char buffer[4096];
            const ssize_t got = ::recv(socket, buffer, std::min(sizeof buffer, size - out.size()), 0);
            if (got <= 0) return false;
            out.append(buffer, std::size_t(got));
        }
        return true;
    }
    bool readU32(std::uint32_t& value, std::chrono::steady_clock::time_point deadline)
    {
        std::string bytes;
        if (!readBytes(bytes, 4, deadline)) return false;
        value = 0;
        for (int i = 3; i >= 0; --i)
            value = (value << 8) | std::uint8_t(bytes[std::size_t(i)]);
        return true;
    }

    int socket = -1;
};

TEST_F(ProgramRun, RemoteConsoleSwitchedOnBySettingsAnswersALoopbackClient)
{
    // The port comes from the user's settings so that parallel runs do not meet; the switch
    // is a settings line.
    const std::uint16_t port = freeLoopbackPort();
    ASSERT_NE(port, 0);
    useRemoteConsolePort(port);
    if (HasFatalFailure()) return;
    write("Settings/Default.con", "\nDebug.remoteConsoleEnabled 1\n");

    const pid_t pid = start({"+restart", "1"});
    ASSERT_NE(pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    RemoteConsoleClient client;
    bool connected = client.connect(port, deadline);
    EXPECT_TRUE(connected) << "nothing listens on 127.0.0.1:" << port;

    // Type a command key by key into the remote console; Enter runs it.
    // A member a remote line may read (end-user access).
    const std::string command = "Console.showFPS";
    std::vector<std::string> reply;
    bool answered = connected;
    for (std::size_t i = 0; answered && i < command.size(); ++i)
    {
        answered =
            client.send({"ConsoleRun 0", std::string(1, command[i])}) && client.receive(reply, deadline);
        if (answered)
        {
            EXPECT_EQ(reply, (std::vector<std::string>{command.substr(0, i + 1)}));
        }
    }
    answered = answered && client.send({"ConsoleRun 0", "\r"}) && client.receive(reply, deadline);
    EXPECT_TRUE(answered) << "the remote console did not answer";
    if (answered)
    {
        EXPECT_EQ(reply, (std::vector<std::string>{"", "> " + command, "0"}));
    }

    // A command line without a reply ends the program.
    if (!answered || !client.send({"ConsoleMessage 1", "quit"})) kill(pid, SIGTERM);
    const RunResult result = waitFor(pid, 90);
    ASSERT_TRUE(result.finished);
    if (answered)
    {
        EXPECT_EQ(result.exitCode, 0);
    }
    const std::string log = logText();
    EXPECT_NE(log.find("Remote console listening on 127.0.0.1:" + std::to_string(port)), std::string::npos)
        << log;
    EXPECT_NE(log.find("Shutdown complete"), std::string::npos) << log;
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
    EXPECT_EQ(result.exitCode, 0);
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
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(logText().find("Shutdown complete"), std::string::npos) << logText();

    // The marker's write dropped the unreadable lines and kept the readable value.
    const std::string written = registryFileOf(home);
    EXPECT_NE(written.find(InitiatedKey), std::string::npos) << written;
    EXPECT_NE(written.find("PatchAvailable=dword:00000001"), std::string::npos) << written;
    EXPECT_EQ(written.find("garbage"), std::string::npos) << written;
    EXPECT_EQ(written.find("Broken"), std::string::npos) << written;
}

// The sibling program a start without "+restart 1" hands over to is not part of this system:
// the game starts itself and shows its main menu, even with a program of that name beside it.
TEST_F(ProgramRun, WithoutRestartOptionTheGameStartsItself)
{
    const fs::path bin = fs::path(root) / "bin";
    fs::create_directories(bin);
    fs::copy_file(KV2031_PROGRAM, bin / "KV2031");
    const fs::path marker = fs::path(root) / "sibling-started";
    std::ofstream(bin / "Serverhall") << "#!/bin/sh\ntouch '" << marker.string() << "'\n";
    fs::permissions(bin / "Serverhall", fs::perms::owner_all);
    program = (bin / "KV2031").string();

    runLines({e2etest::Shot, "quit"});
    const RunResult result = run({"+playerName", "Jo"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << logText();
    EXPECT_NE(logText().find("Shutdown complete"), std::string::npos) << logText();
    EXPECT_FALSE(fs::exists(marker));
    kv::ScreenPicture picture;
    ASSERT_TRUE(levelimages::readPicture(shotFile(0), picture));
    levelimages::expectLikeReference(levelimages::shrink(picture),
                                     fs::path(KV_TEST_DATA_DIR) / "e2e" / "MainMenu.tga");
}

// The program with its remote console on a free loopback port, for the probes below: each
// probe talks to it, then a quit line ends it.
class RemoteProgramRun : public ProgramRun
{
protected:
    void TearDown() override
    {
        if (pid != 0) finish();
        ProgramRun::TearDown();
    }

    // Starts the program and connects the first client; false when that failed.
    bool startWithRemoteConsole()
    {
        port = freeLoopbackPort();
        if (port == 0) return false;
        {
            namespace pw = platform::win32;
            pw::Registry settings(home + "/registry.ini");
            pw::RegistryKey key;
            if (settings.createKey(pw::RegistryKey::currentUser(), "SOFTWARE\\Korvath 2031", key) !=
                    pw::RegistryResult::Success ||
                settings.setDword(key, "RemoteConsolePort", port) != pw::RegistryResult::Success)
                return false;
        }
        write("Settings/Default.con", "\nDebug.remoteConsoleEnabled 1\n");
        pid = start({"+restart", "1"});
        deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        return pid != 0 && client.connect(port, deadline);
    }

    // The results of console lines run through one request of the client.
    std::vector<std::string> ask(RemoteConsoleClient& through, const std::vector<std::string>& lines)
    {
        std::vector<std::string> request = {"ConsoleMessage 0"};
        request.insert(request.end(), lines.begin(), lines.end());
        std::vector<std::string> reply;
        if (!through.send(request) || !through.receive(reply, deadline)) return {"<no reply>"};
        return reply;
    }

    // Ends the program with a quit line (a signal when the line does not get through).
    RunResult finish()
    {
        RemoteConsoleClient last;
        if (!last.connect(port, deadline) || !last.send({"ConsoleMessage 1", "quit"})) kill(pid, SIGTERM);
        const RunResult result = waitFor(pid, 120);
        pid = 0;
        return result;
    }

    std::uint16_t port = 0;
    pid_t pid = 0;
    std::chrono::steady_clock::time_point deadline;
    RemoteConsoleClient client;
};

// A link inside the install folder leads only where the folder's own paths may lead.
TEST_F(RemoteProgramRun, AnIncludeFollowsNoLinkOutOfTheGameFolders)
{
    std::ofstream(fs::path(root) / "outside.con") << "v_result = leaked\n";
    write("t/inside.con", "v_result = inside\n");
    fs::create_symlink(fs::path(root) / "outside.con", fs::path(install) / "t/link.con");
    fs::create_symlink(fs::path(root), fs::path(install) / "t/up");
    fs::create_symlink("inside.con", fs::path(install) / "t/alias.con");
    ASSERT_TRUE(startWithRemoteConsole());
    const auto reply = ask(client, {"include t/alias.con", "include t/link.con", "include t/up/outside.con"});
    ASSERT_EQ(reply.size(), 3u);
    EXPECT_EQ(reply[0], "inside");
    for (std::size_t i = 1; i < reply.size(); ++i)
        EXPECT_EQ(reply[i].rfind("Refused script path: ", 0), 0u) << reply[i];
    EXPECT_EQ(reply[1], "Refused script path: t/link.con (leads out of the install and user folders)!");
    ASSERT_TRUE(finish().finished);
}

// Line ends inside one request line make as many console lines, and the request's line limit
// holds for them: the client is dropped, the others are still answered.
TEST_F(RemoteProgramRun, LineEndsInsideARequestLineCountAgainstItsLineLimit)
{
    ASSERT_TRUE(startWithRemoteConsole());
    std::string many;
    for (int i = 0; i < 2400; ++i) // one line of 64800 bytes
        many += "Debug.remoteConsoleEnabled\n";
    std::vector<std::string> reply;
    EXPECT_TRUE(client.send({"ConsoleMessage 0", many}));
    EXPECT_FALSE(client.receive(reply, deadline)) << "2401 lines were run for one request";
    RemoteConsoleClient other;
    ASSERT_TRUE(other.connect(port, deadline));
    EXPECT_EQ(ask(other, {"Console.showFPS"}), (std::vector<std::string>{"0"}));
    ASSERT_TRUE(finish().finished);
}

// A remote client may ask for report files as often as it likes: at most 100 are kept, in
// the per-user folder (the install folder is the program's to read only).
TEST_F(RemoteProgramRun, ReportFilesStopAtAHundred)
{
    ASSERT_TRUE(startWithRemoteConsole());
    const std::vector<std::string> lines(150, "Profiler.reportFile");
    const auto reply = ask(client, lines);
    ASSERT_EQ(reply, std::vector<std::string>(150, "1"));
    ASSERT_TRUE(finish().finished);
    const auto reportsIn = [](const std::string& folder)
    {
        int reports = 0;
        for (const auto& entry : fs::directory_iterator(folder))
            reports += entry.path().filename().string().rfind("Profile", 0) == 0 &&
                       entry.path().extension() == ".txt";
        return reports;
    };
    EXPECT_EQ(reportsIn(home), 100);
    EXPECT_FALSE(fs::exists(fs::path(home) / "Profile101.txt"));
    EXPECT_EQ(reportsIn(install), 0);
}

// A script larger than the limit is refused before any of it is read.
TEST_F(RemoteProgramRun, AHugeScriptIsRefusedUnread)
{
    write("t/huge.con", "v_result = read\n");
    fs::resize_file(fs::path(install) / "t/huge.con", 64u << 20); // sparse
    ASSERT_TRUE(startWithRemoteConsole());
    EXPECT_EQ(
        ask(client, {"include t/huge.con"}),
        (std::vector<std::string>{"Script file too large: t/huge.con (67108864 bytes, at most 16777216)!"}));
    ASSERT_TRUE(finish().finished);
}

// Twelve clients that each send one byte of a request and wait cannot keep others out: new
// clients are answered while those bytes are still fresh, and so is a client that asks on.
TEST_F(RemoteProgramRun, HalfSentRequestsCannotKeepNewClientsOut)
{
    ASSERT_TRUE(startWithRemoteConsole());
    const std::vector<std::string> fps{"0"};
    std::vector<std::unique_ptr<RemoteConsoleClient>> holders;
    for (int i = 0; i < 12; ++i)
    {
        holders.push_back(std::make_unique<RemoteConsoleClient>());
        ASSERT_TRUE(holders.back()->connect(port, deadline));
        ASSERT_TRUE(holders.back()->sendBytes(std::string(1, '\x02')));
        // The program has taken the holder in once it answers the next request.
        ASSERT_EQ(ask(client, {"Console.showFPS"}), fps) << i;
    }
    for (int i = 0; i < 3; ++i)
    {
        RemoteConsoleClient newcomer;
        ASSERT_TRUE(newcomer.connect(port, deadline));
        EXPECT_EQ(ask(newcomer, {"Console.showFPS"}), fps) << i;
    }
    EXPECT_EQ(ask(client, {"Console.showFPS"}), fps);
    holders.clear();
    ASSERT_TRUE(finish().finished);
}

// Eight clients that each asked once and then wait cannot keep a ninth out.
TEST_F(RemoteProgramRun, WaitingClientsGiveTheirPlacesToNewOnes)
{
    ASSERT_TRUE(startWithRemoteConsole());
    std::vector<std::unique_ptr<RemoteConsoleClient>> waiting;
    for (int i = 1; i < 8; ++i)
    {
        waiting.push_back(std::make_unique<RemoteConsoleClient>());
        ASSERT_TRUE(waiting.back()->connect(port, deadline));
    }
    EXPECT_EQ(ask(client, {"Console.showFPS"}), (std::vector<std::string>{"0"}));
    for (auto& other : waiting)
        EXPECT_EQ(ask(*other, {"Console.showFPS"}), (std::vector<std::string>{"0"}));
    // Longer than the yield time of one second: every place may now be given up.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    RemoteConsoleClient newcomer;
    ASSERT_TRUE(newcomer.connect(port, deadline));
    EXPECT_EQ(ask(newcomer, {"Console.showFPS"}), (std::vector<std::string>{"0"}));
    waiting.clear();
    ASSERT_TRUE(finish().finished);
}
} // namespace
