// The fixture of the end-to-end tests: a copy of the shipped data in a temporary folder, the
// KV2031 program run in it headless with a time-out, and its log file and output files read.
#pragma once

#include "KVMainNewRend/FrameLoop.h"
#include "KVMainNewRend/ScreenShot.h"
#include "platform/win32/Registry.h"
#include "support/FolderChanges.h"
#include "support/ProgramInstall.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace e2etest
{
namespace fs = std::filesystem;

struct RunResult
{
    bool finished = false;
    int exitCode = -1000;
};

struct Place
{
    float x = 0, y = 0, z = 0;
};

// The places of the network objects of a template (of one network id when given) in the
// order the log gives them (Debug.logNetworkObjects).
inline std::vector<Place> placesOf(const std::string& log, const std::string& templateName,
                                   int networkId = -1)
{
    std::vector<Place> places;
    const std::string id = networkId < 0 ? std::string("\\d+") : std::to_string(networkId);
    const std::regex line("Network object " + id + " " + templateName +
                          " at (-?[\\d.]+)/(-?[\\d.]+)/(-?[\\d.]+)");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
        places.push_back({std::stof((*it)[1]), std::stof((*it)[2]), std::stof((*it)[3])});
    return places;
}

// The numbers of a console value such as "1/2.5/-3" (any one separator between them).
inline std::vector<double> numbersOf(const std::string& text)
{
    std::vector<double> v;
    std::istringstream in(text);
    double x;
    char separator;
    while (in >> x)
    {
        v.push_back(x);
        in >> separator;
    }
    return v;
}

// One step of a run driven by injected input: its console lines and the frames until the
// next step (frames are paced at 60 a second at most, so a count of frames is also a least
// time; clicks need the button down over a few input ticks).
struct ProgramStep
{
    std::string lines;
    int framesAfter = 10;
};

// A step of a chain (writeChain) that waits until the menus show their pointer.
inline const std::string WhenPointerShown = "(when the menus show the pointer)";
// A step of runSteps that waits until the menus are down (a game runs, the menus not over it).
inline const std::string WhenMenusDown = "(when the menus are down)";
// A step of a chain that waits until the menus show a message box the player closes.
inline const std::string WhenMessageBoxShown = "(when the menus show a message box)";
// A step of runSteps that waits until the spawn screen is up.
inline const std::string WhenSpawnScreenShown = "(when the spawn screen is up)";

// A script that looks every frame whether the Debug value `value` is `wanted` and once it is
// runs `then`; `self` is the script's own file.
inline std::string waitScript(const std::string& value, int wanted, const std::string& self,
                              const std::string& then)
{
    return "var v_wait\nDebug." + value + " -> v_wait\nif v_wait == " + std::to_string(wanted) + "\n" + then +
           "\nelse\nDebug.runScriptAfterFrames 1 " + self + "\nendIf\n";
}

// A step of a chain that waits the frames given (for what comes over the network).
inline std::string pauseFrames(int frames)
{
    return "(pause " + std::to_string(frames) + " frames)";
}

// Frames within which the input a step injected reaches an input tick, and so the menus, the
// game and the tools: the program starts its frames at most 100 a second (its frame lock; the
// menus alone wait longer between frames) and samples its input 30 times a second, so five
// frames hold a whole input tick. A slower machine only makes them longer.
inline constexpr int InputTakenFrames = 5;

// A key held down over that many frames (steps of a chain), then let go: over as many input
// ticks and a few more in a run of stepped frames (steppedFrames), over one tick at least in
// any run.
inline std::vector<std::string> holdKey(const std::string& name, int frames)
{
    return {"Debug.injectKey " + name + " 1", pauseFrames(std::max(frames, InputTakenFrames)),
            "Debug.injectKey " + name + " 0"};
}

// Console lines of the injected input.
inline const std::string Press = "Debug.injectMouseButton 0 1";
inline const std::string Release = "Debug.injectMouseButton 0 0";
inline const std::string Shot = "renderer.createBackBufferImage";

// One key pressed and let go, a couple of frames each.
inline void pressKey(std::vector<ProgramStep>& steps, const std::string& name)
{
    steps.push_back({"Debug.injectKey " + name + " 1", 2});
    steps.push_back({"Debug.injectKey " + name + " 0", 2});
}

// A click: the pointer moved to a corner, then to the target, the button down over a few ticks.
inline void clickFrom(std::vector<ProgramStep>& steps, const std::string& corner, const std::string& target)
{
    steps.push_back({corner});
    steps.push_back({target});
    steps.push_back({Press});
    steps.push_back({Release, 20});
}

// A line typed as a player types it (letters in lower case), then Return.
inline void typeLine(std::vector<ProgramStep>& steps, const std::string& text)
{
    for (char c : text)
        pressKey(steps, c == ' ' ? std::string("Space") : std::string(1, c));
    pressKey(steps, "Return");
}

// Writes console steps that run one after the other, in files <prefix><i>.con of the install
// folder: each step InputTakenFrames after the step before, once the input that step injected
// has been handled; a WhenPointerShown (WhenMessageBoxShown) step once the menus show their
// pointer (a message box the player closes), a pauseFrames step after its frames, a Shot one
// frame after the step before (the page a click brought up has been drawn) and the next step a
// frame after the shot. After the last step the lines `end` run. Answers the first step's file.
inline std::string writeChain(const std::filesystem::path& install, const std::string& prefix,
                              const std::vector<std::string>& steps, const std::string& end)
{
    const auto file = [&](std::size_t i) { return prefix + std::to_string(i) + ".con"; };
    const auto store = [&](const std::string& name, const std::string& text)
    {
        std::filesystem::create_directories((install / name).parent_path());
        std::ofstream(install / name, std::ios::binary | std::ios::trunc) << text;
    };
    if (steps.empty())
    {
        store(file(0), end + "\n");
        return file(0);
    }
    const std::regex pause(R"(\(pause (\d+) frames\))");
    for (std::size_t i = 0; i < steps.size(); ++i)
    {
        const std::string next = i + 1 < steps.size() ? file(i + 1) : file(i) + ".end";
        std::smatch frames;
        if (steps[i] == WhenPointerShown || steps[i] == WhenMessageBoxShown)
            // Looked at every frame until the pointer (or the box) is up.
            store(file(i),
                  waitScript(steps[i] == WhenPointerShown ? "menuPointerShown" : "menuMessageBoxShown", 1,
                             file(i), "Debug.runScriptAfterFrames 0 " + next));
        else if (std::regex_match(steps[i], frames, pause))
            store(file(i), "Debug.runScriptAfterFrames " + frames[1].str() + " " + next + "\n");
        else if (steps[i] == Shot)
        {
            store(file(i), "Debug.runScriptAfterFrames 1 " + file(i) + ".shot\n");
            store(file(i) + ".shot", Shot + "\nDebug.runScriptAfterFrames 1 " + next + "\n");
        }
        else
            store(file(i), steps[i] + "\nDebug.runScriptAfterFrames " + std::to_string(InputTakenFrames) +
                               " " + next + "\n");
    }
    store(file(steps.size() - 1) + ".end", end + "\n");
    return file(0);
}

class ProgramRun : public ::testing::Test, protected testsupport::ProgramInstall
{
protected:
    // The copy's sample level keeps its rain layer but does not draw it: falling streaks would
    // make the screenshots of every run different. A test of the rain calls keepRain().
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::makeProgramInstall("kv2031-e2e", *this));
        write(SampleWeather, "WPart.active 0\n");
        // The sample level is an AI level: its games fill free places with bots. The copy's
        // level is not one, so its games run no AI; a test of the bots calls keepBots().
        std::string init = read(SampleInit);
        const std::size_t mark = init.find(AiLevelMark);
        if (mark != std::string::npos)
        {
            init.erase(mark, std::string(AiLevelMark).size());
            overwrite(SampleInit, init);
        }
        // The copy's LAN listings (a client's LAN page, the menu it comes back to) ask the
        // loopback network: nothing the programs send leaves this machine. A case of the
        // shipped broadcast, to every host of the machine's network, calls keepShippedBroadcast()
        // and runs its programs in a network of its own (OwnNetwork.h).
        write(MatchmakingSettings, "\nlan.broadcastAddress=127.255.255.255;\n");
    }
    // The shipped file of the data, relative to data/, over the copy's.
    void keepShipped(const char* relative)
    {
        fs::copy_file(fs::path(KV_DATA_DIR) / relative, fs::path(install) / relative,
                      fs::copy_options::overwrite_existing);
    }
    void keepShippedBroadcast() { keepShipped(MatchmakingSettings); }
    static constexpr const char* MatchmakingSettings = "RidezurezirServers/MatchmakingSettings.ini";
    // The sample level as shipped, an AI level (before any other change to its Init.con).
    void keepBots() { keepShipped(SampleInit); }
    // The copy's sides get no strategies: their strategic AI still chooses the bots' spawn
    // groups but sends no bot anywhere, so that the bots stay where they spawn.
    void keepBotsWithoutStrategies()
    {
        keepBots();
        std::istringstream shipped(read(SampleStrategy));
        std::string kept;
        for (std::string line; std::getline(shipped, line);)
            if (line.rfind("AI.addSAIStrategy ", 0) != 0) kept += line + "\n";
        overwrite(SampleStrategy, kept);
    }
    // No side of the copy knows of its empty tanks: a bot that knows of one may fire at it or go
    // to board it instead of doing what a test watches.
    void keepTanksUnknown()
    {
        std::string templates = read(SampleAiTemplates);
        const std::size_t tank = templates.find("AITemplate.create Tank\n");
        const std::string common = "AITemplate.commonKnowledge 1\n";
        const std::size_t at = tank == std::string::npos ? tank : templates.find(common, tank);
        ASSERT_NE(at, std::string::npos);
        ASSERT_LT(at, templates.find("AITemplate.create ", tank + 1));
        templates.erase(at, common.size());
        overwrite(SampleAiTemplates, templates);
    }
    static constexpr const char* SampleAiTemplates = "Kv2031/Levels/Sample/objects/ai/Templates.con";
    // The copy's AI runs at most `bots` bots (the shipped level's limit is 8).
    void limitBots(int bots)
    {
        replaceAiSettingsLine("aiSettings.setMaxNBots 8\n", "aiSettings.setMaxNBots " + std::to_string(bots) + "\n");
    }
    // The copy's AI settings with another line in place of a shipped one (given with its line end).
    void replaceAiSettingsLine(const std::string& shipped, const std::string& line)
    {
        std::string settings = read(SampleAiSettings);
        const std::size_t at = settings.find(shipped);
        ASSERT_NE(at, std::string::npos) << shipped;
        settings.replace(at, shipped.size(), line);
        overwrite(SampleAiSettings, settings);
    }
    static constexpr const char* SampleAiSettings = "Kv2031/Levels/Sample/objects/ai/AISettings.con";
    static constexpr const char* SampleStrategy = "Kv2031/Levels/Sample/objects/ai/Strategy.con";
    static constexpr const char* SampleInit = "Kv2031/Levels/Sample/Init.con";
    static constexpr const char* AiLevelMark = "game.isAiLevel 1\n";
    static constexpr const char* ServerAutoexec = "Settings/ServerAutoexec.con";
    void keepRain() { keepShipped(SampleWeather); }
    static constexpr const char* SampleWeather = "Kv2031/Levels/Sample/Weather.con";
    // The games of the copy's new profiles run in a window of 640 x 480 (the low level's mode)
    // instead of the machine's level's: for a case that reads the game's state, not its
    // pictures. The software device draws a frame of the sample level in about half the time.
    void smallGameWindow()
    {
        for (const char* level : {"Low", "Medium", "High"})
        {
            const std::string file = std::string("Settings/Default/Video") + level + ".con";
            std::istringstream shipped(read(file));
            std::string video;
            for (std::string line; std::getline(shipped, line);)
                video += (line.rfind("game.setGameDisplayMode ", 0) == 0 ? "game.setGameDisplayMode 640 480 32 0" : line) +
                         "\n";
            overwrite(file, video);
        }
    }
    void TearDown() override { testsupport::removeProgramInstall(*this); }

    // Appends the text to the copy's file (made when missing).
    void write(const std::string& relative, const std::string& text) { store(relative, text, std::ios::app); }
    // The copy's file holds the text alone.
    void overwrite(const std::string& relative, const std::string& text) { store(relative, text, std::ios::trunc); }
    void store(const std::string& relative, const std::string& text, std::ios::openmode mode)
    {
        const fs::path p = fs::path(install) / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary | mode) << text;
    }

    // Both teams' waiting views on the sample level at the position ("x/y/z"); they look
    // along +z.
    void placeWaitingView(const std::string& position)
    {
        std::istringstream shipped(read("Kv2031/Levels/Sample/Init.con"));
        std::string init;
        for (std::string line; std::getline(shipped, line);)
        {
            if (line.rfind("game.setBeforeSpawnCameraPosition ", 0) == 0)
                line = line.substr(0, line.rfind(' ')) + " " + position;
            init += line + "\n";
        }
        overwrite(SampleInit, init);
    }

    // The sample level's conquest script of a test: both teams' soldier and the scout kit (the
    // rifle in hand), 100 tickets a team and the host's own lines, then the places (bases, spawn
    // points) given.
    void writeConquestScript(const std::string& places, const std::string& hostLines = "")
    {
        std::ofstream(fs::path(install) / "Kv2031/Levels/Sample/conquest.con", std::ios::trunc)
            << "game.setTeamSkin 1 kv_soldier\ngame.setTeamSkin 2 kv_soldier\n"
               "game.setKit 1 0 kv_scout_kit\ngame.setKit 2 0 kv_scout_kit\n"
               "if v_arg1 == host\ngame.setNumberOfTickets 1 100\ngame.setNumberOfTickets 2 100\n"
            << hostLines << "endIf\n"
            << places;
    }

    std::string read(const std::string& relative) const { return readFile(fs::path(install) / relative); }
    // A file of the home folder, where the program writes settings, profiles and what its
    // editors save.
    std::string readUser(const std::string& relative) const { return readFile(fs::path(home) / relative); }

    // The log files of the run's programs (in home/ or a peer's home-<name>/), sorted.
    std::vector<fs::path> logFiles() const { return testsupport::logFilesOf(*this); }
    static std::string readFile(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The log file of the run's program (the first when several ran).
    std::string logText() const
    {
        const std::vector<fs::path> files = logFiles();
        return files.empty() ? std::string() : readFile(files.front());
    }
    // Every log file of the run, one after the other.
    std::string allLogs() const
    {
        std::string text;
        for (const fs::path& file : logFiles())
            text += readFile(file);
        return text;
    }
    // Screenshot number `index` of the run's program, in its home folder.
    fs::path shotFile(int index) const { return fs::path(home) / kv::ScreenShots::fileName(index); }

    // Starts the program in the install folder; 0 when it could not be started.
    // When set, the started program's error output goes to stderr.txt in the install folder.
    bool captureErrors = false;
    // When set, the started program's frames are stepped: a frame an input tick.
    bool steppedFrames = false;

    pid_t start(const std::vector<std::string>& arguments, const std::string& videoDriver = "offscreen")
    {
        if (steppedFrames) setenv(kv::SteppedFramesVariable, "1", 1);
        const pid_t pid = testsupport::startProgram(program, arguments, *this, videoDriver,
                                                    captureErrors ? "stderr.txt" : nullptr);
        if (steppedFrames) unsetenv(kv::SteppedFramesVariable);
        if (pid == 0) ADD_FAILURE() << "could not start " << program;
        return pid;
    }

    // Waits for the started program to end, killing it after the time-out.
    RunResult waitFor(pid_t pid, int timeoutSeconds)
    {
        RunResult result;
        if (pid == 0) return result;
        const auto exitCode = testsupport::waitForProgram(pid, std::chrono::seconds(timeoutSeconds),
                                                          std::chrono::milliseconds(20), [] {});
        if (!exitCode)
        {
            ADD_FAILURE() << "KV2031 did not end within " << timeoutSeconds << " s";
            return result;
        }
        result.finished = true;
        result.exitCode = *exitCode;
        return result;
    }

    // Runs the program in the install folder with a time-out.
    RunResult run(const std::vector<std::string>& arguments, int timeoutSeconds = 60,
                  const std::string& videoDriver = "offscreen")
    {
        return waitFor(start(arguments, videoDriver), timeoutSeconds);
    }

    // Runs the program as run does on the install made read-only, but for the test's own
    // scripts (Tests/): the run leaves the install as it was.
    RunResult runReadOnly(const std::vector<std::string>& arguments, int timeoutSeconds = 60,
                          const std::string& videoDriver = "offscreen")
    {
        RunResult result;
        const auto start = [&] { result = run(arguments, timeoutSeconds, videoDriver); };
        EXPECT_EQ(testsupport::changesWhileReadOnly(install, "Tests", start), "")
            << "the run wrote into the install";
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

    // Console lines one after the other from the settings script, once the menus show their
    // pointer, each as soon as the program took in the one before (writeChain).
    void runLines(const std::vector<std::string>& lines)
    {
        std::vector<std::string> chain{WhenPointerShown};
        chain.insert(chain.end(), lines.begin(), lines.end());
        runPaced(chain);
    }
    // The steps of writeChain from the settings script, the first after that many frames.
    void runPaced(const std::vector<std::string>& steps, int afterFrames = 1)
    {
        write("Settings/Default.con", "\nDebug.runScriptAfterFrames " + std::to_string(afterFrames) + " " +
                                          writeChain(install, "Tests/Step", steps, "") + "\n");
    }
    // Runs the steps one after the other from the settings script, the first after a few frames.
    // A game hosted from the command line is up by then: it is hosted, its level loaded,
    // before the first frame. A WhenPointerShown, WhenMenusDown or WhenSpawnScreenShown step
    // hands over to the next its frames after the pointer, the menus' end or the spawn screen.
    void runSteps(const std::vector<ProgramStep>& list)
    {
        write("Settings/Default.con", "\nDebug.runScriptAfterFrames 5 Tests/Step0.con\n");
        for (std::size_t i = 0; i < list.size(); ++i)
        {
            const std::string file = "Tests/Step" + std::to_string(i) + ".con";
            const std::string next = i + 1 < list.size() ? "Debug.runScriptAfterFrames " +
                                                               std::to_string(list[i].framesAfter) +
                                                               " Tests/Step" + std::to_string(i + 1) + ".con"
                                                         : std::string("rem the last step");
            if (list[i].lines == WhenPointerShown)
                write(file, waitScript("menuPointerShown", 1, file, next));
            else if (list[i].lines == WhenMenusDown)
                write(file, waitScript("showMenus", 0, file, next));
            else if (list[i].lines == WhenSpawnScreenShown)
                write(file, waitScript("spawnScreenShown", 1, file, next));
            else
                write(file, list[i].lines + "\n" + (i + 1 < list.size() ? next + "\n" : std::string()));
        }
    }

    // Scripts Tests/Step<i>.con: each logs the network objects, runs its lines and hands over
    // to the next after that many frames; the last one quits. The first runs after `first`
    // frames.
    void writeLoggedSteps(int first, const std::vector<std::pair<std::string, int>>& steps)
    {
        for (std::size_t i = 0; i < steps.size(); ++i)
        {
            std::string text = "Debug.logNetworkObjects\n" + steps[i].first + "\n";
            text += i + 1 < steps.size() ? "Debug.runScriptAfterFrames " + std::to_string(steps[i].second) +
                                               " Tests/Step" + std::to_string(i + 1) + ".con\n"
                                         : "quit\n";
            write("Tests/Step" + std::to_string(i) + ".con", text);
        }
        write("Settings/Default.con",
              "\nDebug.runScriptAfterFrames " + std::to_string(first) + " Tests/Step0.con\n");
    }

    // The remote console port of the run's user settings.
    void useRemoteConsolePort(std::uint16_t port)
    {
        namespace pw = platform::win32;
        pw::Registry settings(home + "/registry.ini");
        pw::RegistryKey key;
        ASSERT_EQ(settings.createKey(pw::RegistryKey::currentUser(), "SOFTWARE\\Korvath 2031", key),
                  pw::RegistryResult::Success);
        ASSERT_EQ(settings.setDword(key, "RemoteConsolePort", port), pw::RegistryResult::Success);
    }

    // A server of this run on a free loopback port of its own: answers the address clients
    // join, empty when no port was free.
    std::string serveOnFreePort()
    {
        const std::uint16_t gamePort = testsupport::freeLoopbackPort();
        if (gamePort == 0) return {};
        write("Settings/ServerSettings.con",
              "\ngame.setServerIP 127.0.0.1\ngame.setServerPort " + std::to_string(gamePort) + "\n");
        return "127.0.0.1:" + std::to_string(gamePort);
    }

    // The "lan" query port a hosting program names on its error output (the install folder's
    // file given); 0 when it does not within the time.
    int lanQueryPort(const std::string& errorFile, std::chrono::seconds limit) const
    {
        const std::regex line("the \"lan\" host service answers queries on port (\\d+)");
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;)
        {
            std::smatch match;
            const std::string errors = read(errorFile);
            if (std::regex_search(errors, match, line)) return std::stoi(match[1]);
            if (std::chrono::steady_clock::now() >= deadline) return 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }

    std::string program = KV2031_PROGRAM;
};

using testsupport::freeLoopbackPort;
} // namespace e2etest
