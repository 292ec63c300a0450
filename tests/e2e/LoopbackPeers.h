// Programs played over loopback: a dedicated server and its clients, each a KV2031 run in the
// test's install folder with a home of its own. Every few frames a program runs the console
// lines the test hands it in a file (keys injected, Debug.logNetworkObjects), and the test
// reads the replicated objects and players back from that program's log.
//
//   Peer server{"server", "Dedicated server"};
//   startPeer(server, {"+restart", "1", "+dedicated", "1"}, "kv2031-no-video");
//   Snapshot s = snapshot(server);          // the objects by network id, the players
#pragma once

#include "ProgramRun.h"

#include "KVMainNewRend/FrameLoop.h"
#include "ReferencePictures.h"
#include "support/ProgramInstall.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>

namespace e2etest
{
struct Position
{
    float x = 0, y = 0, z = 0;
    float distance(const Position& o) const
    {
        return std::sqrt((x - o.x) * (x - o.x) + (y - o.y) * (y - o.y) + (z - o.z) * (z - o.z));
    }
};

struct NetObject
{
    std::string templateName;
    Position at;
};

struct NetPlayer
{
    int id = -1;
    int team = 0;
    int controls = 0;
};

// What one program reports of its replicated objects (by network id) and its players.
struct Snapshot
{
    std::map<int, NetObject> objects;
    std::vector<NetPlayer> players;

    std::optional<NetPlayer> player(int id) const
    {
        for (const NetPlayer& p : players)
            if (p.id == id) return p;
        return std::nullopt;
    }

    // The network id of the one object of the template; 0 when there is none or several.
    int onlyObjectOf(const std::string& templateName) const
    {
        int found = 0;
        for (const auto& [id, o] : objects)
            if (o.templateName == templateName)
            {
                if (found != 0) return 0;
                found = id;
            }
        return found;
    }
};

inline Snapshot parseSnapshot(const std::string& text)
{
    Snapshot s;
    static const std::regex object(R"(Network object (\d+) (\S+) at (-?[\d.]+)/(-?[\d.]+)/(-?[\d.]+))");
    static const std::regex player(R"(Network player (\d+) .*? ?team (\d+) in (\d+))");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), object); it != std::sregex_iterator(); ++it)
        s.objects[std::stoi((*it)[1])] = {(*it)[2],
                                          {std::stof((*it)[3]), std::stof((*it)[4]), std::stof((*it)[5])}};
    for (auto it = std::sregex_iterator(text.begin(), text.end(), player); it != std::sregex_iterator(); ++it)
        s.players.push_back({std::stoi((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[3])});
    return s;
}

// One running program: its name (home and command folder) and the line its log is known by.
// A peer the case stops (SIGSTOP) starts in a process group of its own (startProgram's ownGroup).
struct Peer
{
    std::string name, logMark;
    pid_t pid = 0;
    bool ownGroup = false;
};

// How far apart two places are on the ground.
inline float across(const Position& a, const Position& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

class LoopbackPeers : public ProgramRun
{
protected:
    using Clock = std::chrono::steady_clock;

    std::string folderOf(const Peer& peer) const { return "Tests/" + peer.name + "/"; }
    // The peer's home folder, where it writes its log, screenshots and settings.
    std::string homeOf(const Peer& peer) const { return root + "/home-" + peer.name; }

    // Every few frames the program takes Next.con (moved to Now.con), runs it and deletes it (a
    // script runs other scripts by paths relative to its own folder): a program with a window
    // every frame (its frame is long on the software device, and each frame the test waits
    // for costs a core), a dedicated server without one every third (its frames are short, and
    // a look every frame would cost more than it saves). Its output and error output go to
    // stdout.txt and stderr.txt of its command folder.
    bool startPeer(Peer& peer, const std::vector<std::string>& arguments, const std::string& videoDriver)
    {
        namespace fs = std::filesystem;
        const std::string folder = folderOf(peer);
        const std::string home = homeOf(peer);
        const std::string every = videoDriver == "kv2031-no-video" ? "3" : "1";
        fs::create_directories(fs::path(home) / "Settings");
        fs::create_directories(fs::path(install) / folder);
        // (A condition holds no path: its slashes would read as divisions.)
        std::ofstream(fs::path(install) / (folder + "Poll.con"))
            << "FileManager.moveFile " << folder << "Next.con " << folder << "Now.con\n"
            << "var v_pollNow\nFileManager.fileExists " << folder << "Now.con -> v_pollNow\n"
            << "if v_pollNow == 1\nrun Now.con\nFileManager.deleteFile " << folder << "Now.con\nendIf\n"
            << "Debug.runScriptAfterFrames " << every << " " << folder << "Poll.con\n";
        std::ofstream(fs::path(home) / "Settings/Default.con")
            << read("Settings/Default.con") << "\n"
            << (videoDriver == "kv2031-no-video" ? "" : windowLines) << "Debug.runScriptAfterFrames " << every
            << " " << folder << "Poll.con\n";
        const bool stepped = steppedDedicated &&
                             std::find(arguments.begin(), arguments.end(), "+dedicated") != arguments.end();
        if (stepped) setenv(kv::SteppedFramesVariable, "1", 1);
        peer.pid = testsupport::startProgram(program, arguments, {root, install, home}, videoDriver,
                                             (folder + "stderr.txt").c_str(), (folder + "stdout.txt").c_str(),
                                             launcher, peer.ownGroup);
        if (stepped) unsetenv(kv::SteppedFramesVariable);
        if (peer.pid != 0) started.push_back(&peer);
        return peer.pid != 0;
    }

    // For a case that reads what its game windows hold from their logs, not from their
    // pictures: windows of 640 x 480 (smallGameWindow) at ten frames a second at most, the pace
    // at which the software device draws the sample level at 1024 x 768, so that a window that
    // waits costs half the processor time.
    void smallPacedWindows()
    {
        smallGameWindow();
        windowLines = "Renderer.lockFps 10\n";
    }
    // Settings lines of the peers with a window.
    std::string windowLines;
    // The command the peers start through (OwnNetwork::launcher); empty: none.
    std::vector<std::string> launcher;

    // Whether the peer's program still runs (an ended one is left for waitFor to collect).
    static bool running(const Peer& peer)
    {
        siginfo_t info{};
        return peer.pid != 0 && waitid(P_PID, id_t(peer.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == 0;
    }

    // Hands the peer console lines and waits until it ran them; false at once when its program
    // ended. The first lines wait for the program's start, which a loaded machine (or a
    // sanitizer build) can make long: the time-out is only reached when something is wrong.
    bool ask(Peer& peer, const std::string& lines)
    {
        namespace fs = std::filesystem;
        const fs::path folder = fs::path(install) / folderOf(peer);
        const auto done = [&] { return !fs::exists(folder / "Next.con") && !fs::exists(folder / "Now.con"); };
        const auto deadline = Clock::now() + std::chrono::seconds(AskSeconds);
        while (!done() && running(peer) && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ofstream(folder / "Next.tmp") << lines << "\n";
        std::error_code handed;
        fs::rename(folder / "Next.tmp", folder / "Next.con", handed);
        if (handed)
        {
            ADD_FAILURE() << "the lines could not be handed to " << peer.name << ": " << handed.message()
                          << " (" << (fs::exists(folder / "Next.tmp") ? "" : "no ") << "Next.tmp, "
                          << (fs::exists(folder) ? "" : "no ") << "folder)";
            return false;
        }
        while (!done() && running(peer) && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return done();
    }
    static constexpr int AskSeconds = 300;

    // The dedicated server's game at `times` its own pace: Renderer.lockFps of a server whose
    // frames are stepped (steppedDedicated), a frame an input tick. Nobody but bots plays: eight
    // times. A joined client whose player stands keeps up with four times: he sees a walking
    // soldier within a metre or two of where the server has it.
    bool runTheGameAtSpeed(Peer& dedicated, int times)
    {
        return ask(dedicated, "Renderer.lockFps " + std::to_string(int(kv::tickRate) * times));
    }
    static constexpr int BotsAlone = 8, ClientWatching = 4;
    // Dedicated servers start with stepped frames (at their own pace until a test speeds them up).
    bool steppedDedicated = false;

    // Hands the peer console lines that run one after the other: the first `afterFrames`
    // frames from now, each of the others as many frames after the one before as its step
    // says (files <name><i>.con of the peer's command folder).
    void runInTurn(Peer& peer, const std::string& name, const std::vector<ProgramStep>& steps,
                   int afterFrames)
    {
        if (steps.empty()) return;
        const std::string folder = folderOf(peer);
        for (std::size_t i = 0; i < steps.size(); ++i)
        {
            std::ofstream step(std::filesystem::path(install) / (folder + name + std::to_string(i) + ".con"));
            step << steps[i].lines << "\n";
            if (i + 1 < steps.size())
                step << "Debug.runScriptAfterFrames " << steps[i].framesAfter << " " << folder << name
                     << i + 1 << ".con\n";
        }
        ask(peer,
            "Debug.runScriptAfterFrames " + std::to_string(afterFrames) + " " + folder + name + "0.con");
    }

    // Hands the peer console lines that run one after the other as the program takes them in
    // (writeChain: files <name><i>.con of the peer's command folder); once the last
    // step ran, the peer leaves the marker file (chainDone). The first step runs `afterFrames`
    // frames from now.
    void runChain(Peer& peer, const std::string& name, const std::vector<std::string>& steps,
                  const std::string& marker, int afterFrames = 0)
    {
        const std::string folder = folderOf(peer);
        std::filesystem::remove(std::filesystem::path(install) / (folder + marker));
        const std::string first = writeChain(
            install, folder + name, steps, "FileManager.copyFile " + folder + "Poll.con " + folder + marker);
        ask(peer, "Debug.runScriptAfterFrames " + std::to_string(afterFrames) + " " + first);
    }

    // Waits until the chain that leaves the marker has run; false when it did not within the time.
    bool chainDone(Peer& peer, const std::string& marker, int seconds)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(seconds);
        const auto file = std::filesystem::path(install) / (folderOf(peer) + marker);
        while (!std::filesystem::exists(file) && running(peer) && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return std::filesystem::exists(file);
    }

    // Presses and lets go of the key as a quick press does: down over three frames (as many
    // input ticks as a frame holds: about a tenth of a second on the software device); true
    // once the program has handled its release.
    bool tap(Peer& peer, const std::string& key)
    {
        runChain(peer, "Tap",
                 {"Debug.injectKey " + key + " 1", pauseFrames(2), "Debug.injectKey " + key + " 0"},
                 "Tapped.txt");
        return chainDone(peer, "Tapped.txt", AskSeconds);
    }

    // The use key on `keys` until `watched`'s snapshot satisfies `done`: a player may use
    // something only a while after spawning or getting in.
    std::optional<Snapshot> useUntil(Peer& keys, Peer& watched,
                                     const std::function<bool(const Snapshot&)>& done)
    {
        std::optional<Snapshot> s;
        for (int attempt = 0; attempt < 20 && !s; ++attempt)
        {
            tap(keys, "E");
            s = waitFor(watched, 3, done);
        }
        return s;
    }

    // Hands the peer lines that inject input and waits until the program has handled that
    // input; false when it did not within the time (or the program ended).
    bool inputHandled(Peer& peer, const std::string& lines, int seconds = 60)
    {
        runChain(peer, "Input", {lines}, "InputHandled.txt");
        return chainDone(peer, "InputHandled.txt", seconds);
    }

    // The steps of clicks as a player clicks: once the menus show the pointer, for each group
    // of pointer moves the pointer moves by the counts given (from where it stands: at the
    // centre, 400, 300 of the 800 x 600 menu space, while it has not moved; about 1.2 pixels a
    // count, a little more or less from run to run), then the button goes down and comes up,
    // each step once the program took the one before in.
    static std::vector<std::string> clickSteps(const std::vector<std::vector<std::string>>& groups)
    {
        std::vector<std::string> steps{WhenPointerShown};
        for (const auto& moves : groups)
        {
            for (const std::string& move : moves)
                steps.push_back("Debug.injectMouseMove " + move);
            steps.push_back(Press);
            steps.push_back(Release);
        }
        return steps;
    }

    // A click after each pointer move (clickSteps), the first `afterFrames` frames from now;
    // once the last click is done the peer leaves Clicked.txt in its command folder
    // (clicksDone).
    void clickAfterMoves(Peer& peer, const std::vector<std::string>& moves, int afterFrames = 0)
    {
        std::vector<std::vector<std::string>> groups;
        for (const std::string& move : moves)
            groups.push_back({move});
        runChain(peer, "Click", clickSteps(groups), "Clicked.txt", afterFrames);
    }

    // A click after each group of pointer moves (clickSteps); false when the clicks were not
    // done within the time.
    bool clickAfterMoveGroups(Peer& peer, const std::vector<std::vector<std::string>>& groups, int seconds)
    {
        runChain(peer, "Click", clickSteps(groups), "Clicked.txt");
        return clicksDone(peer, seconds);
    }

    // Waits until the peer's last clicks are done; false when they were not within the time.
    bool clicksDone(Peer& peer, int seconds) { return chainDone(peer, "Clicked.txt", seconds); }

    // A screenshot of the peer, empty when none was written in time.
    kv::ScreenPicture screenshotOf(Peer& peer)
    {
        // The shot is taken at the next frame's end under a name the folder did not hold: the
        // program numbers its shots past the files there. (A file's time tells nothing here:
        // the kernel dates a write by its coarse clock, up to a tick before the moment asked.)
        namespace fs = std::filesystem;
        const fs::path folder = fs::path(homeOf(peer)) / "ScreenShots";
        std::set<fs::path> before;
        std::error_code listed;
        for (fs::directory_iterator entry(folder, listed), end; !listed && entry != end;
             entry.increment(listed))
            before.insert(entry->path());
        ask(peer, e2etest::Shot);
        kv::ScreenPicture shot;
        for (int look = 0; look < 30 && shot.width == 0; ++look)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::error_code error;
            for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
                 entry.increment(error))
                if (!before.count(entry->path()) && levelimages::readPicture(entry->path(), shot)) break;
        }
        return shot;
    }

    // Pictures from `take` until one satisfies the condition; the last one taken when none did
    // within the time.
    static kv::ScreenPicture pictureUntil(int seconds, const std::function<kv::ScreenPicture()>& take,
                                          const std::function<bool(const kv::ScreenPicture&)>& ok)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(seconds);
        kv::ScreenPicture shot;
        do
            shot = take();
        while (!(shot.width != 0 && ok(shot)) && Clock::now() < deadline);
        return shot;
    }

    // Whether the peer shows its spawn screen, as a player sees it: on a screenshot its Spawn
    // button stands on the right, a light frame around a dark flat fill.
    bool showsTheSpawnScreen(Peer& peer)
    {
        // A shot not written in time is no screen without it: the peer is asked again.
        const kv::ScreenPicture shot = pictureUntil(
            60, [&] { return screenshotOf(peer); }, [](const kv::ScreenPicture&) { return true; });
        if (shot.width == 0)
        {
            ADD_FAILURE() << "no screenshot of " << peer.name;
            return false;
        }
        // Down a column through Spawn: its light frame above and below its dark fill (blue,
        // green, red); under the pointer both are lighter. The button's label crosses some
        // columns (where depends on the font's size at the screen's size): one clear of it is
        // enough, so columns near either end of the button are looked at too.
        const auto near = [](const kv::u8* p, int b, int g, int r, int by)
        { return std::abs(p[0] - b) <= by && std::abs(p[1] - g) <= by && std::abs(p[2] - r) <= by; };
        for (const std::size_t column : {81, 85, 95})
        {
            int frame = 0, fill = 0;
            for (std::size_t y = shot.height * 44 / 100; y < shot.height * 54 / 100; ++y)
            {
                const kv::u8* p = &shot.pixels[(y * shot.width + shot.width * column / 100) * 4];
                frame += near(p, 89, 133, 115, 16) || near(p, 153, 230, 217, 16); // lit under the pointer
                fill += near(p, 38, 54, 43, 10) || near(p, 66, 117, 97, 10);      // lit under the pointer
            }
            if (frame >= 2 && fill * 100 >= int(shot.height) * 3) return true;
        }
        return false;
    }

    bool waitForTheSpawnScreen(Peer& peer, int seconds)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < deadline)
        {
            if (showsTheSpawnScreen(peer)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        return false;
    }

    // Once the peer's spawn screen is up, picks a spawn point on its map and spawns: the
    // pointer moves by `toPoint`, clicks, moves by `toSpawn` to the screen's Spawn (705, 299)
    // and clicks. Moves that add up to almost no vertical move reach Spawn's row from the
    // centre.
    void spawnFromTheSpawnScreen(Peer& peer, const std::string& toPoint, const std::string& toSpawn)
    {
        if (!waitForTheSpawnScreen(peer, 90)) ADD_FAILURE() << "no spawn screen on " << peer.name;
        clickAfterMoves(peer, {toPoint, toSpawn});
        if (!clicksDone(peer, 90)) ADD_FAILURE() << peer.name << " did not click";
    }

    // The log of the peer: the one that holds its mark.
    std::string logOf(const Peer& peer) const
    {
        for (const std::filesystem::path& file : logFiles())
        {
            const std::string text = readFile(file);
            if (text.find(peer.logMark) != std::string::npos) return text;
        }
        return {};
    }

    // The logs of the peer's home, one after the other: its program's (and a later one's, when
    // it started again), also when another program's log holds its mark too.
    std::string logsInHomeOf(const Peer& peer) const
    {
        std::string text;
        const std::filesystem::path home = std::filesystem::path(homeOf(peer)).lexically_normal();
        for (const std::filesystem::path& file : logFiles())
            if (file.parent_path().parent_path().lexically_normal() == home) text += readFile(file);
        return text;
    }

    Snapshot snapshot(Peer& peer)
    {
        if (!ask(peer, "Debug.logNetworkObjects")) return {};
        const std::string log = logOf(peer);
        const std::size_t last = log.rfind("Network snapshot");
        lastReply = last == std::string::npos ? log : log.substr(last);
        return parseSnapshot(lastReply);
    }

    // Asks again every `pause` (half a second unless given) until the snapshot satisfies the
    // condition.
    std::optional<Snapshot> waitFor(Peer& peer, int seconds, const std::function<bool(const Snapshot&)>& ok,
                                    std::chrono::milliseconds pause = std::chrono::milliseconds(500))
    {
        const auto deadline = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < deadline)
        {
            Snapshot s = snapshot(peer);
            if (ok(s)) return s;
            std::this_thread::sleep_for(pause);
        }
        return std::nullopt;
    }

    // Ends the peer as a user would and expects a clean exit.
    void stop(Peer& peer)
    {
        if (peer.pid == 0) return;
        kill(peer.pid, SIGTERM);
        const RunResult result = ProgramRun::waitFor(peer.pid, 120);
        EXPECT_EQ(result.exitCode, 0) << peer.name;
        peer.pid = 0;
    }

    void TearDown() override
    {
        // Clients first, then the server.
        for (auto it = started.rbegin(); it != started.rend(); ++it)
            if ((*it)->pid != 0)
            {
                kill((*it)->pid, SIGKILL);
                ProgramRun::waitFor((*it)->pid, 30);
                (*it)->pid = 0;
            }
        ProgramRun::TearDown();
    }

    // Holds the key down until the peer's snapshot satisfies the condition, then lets it go.
    bool holdKeyUntil(Peer& keys, const std::string& key, Peer& watched, int seconds,
                      const std::function<bool(const Snapshot&)>& ok,
                      std::chrono::milliseconds pause = std::chrono::milliseconds(500))
    {
        return holdKeysUntil(keys, {key}, watched, seconds, ok, pause);
    }
    // The same for keys held together (W and D: a walk at a slant).
    bool holdKeysUntil(Peer& keys, const std::vector<std::string>& held, Peer& watched, int seconds,
                       const std::function<bool(const Snapshot&)>& ok,
                       std::chrono::milliseconds pause = std::chrono::milliseconds(500))
    {
        const auto lines = [&](const char* state)
        {
            std::string text;
            for (const std::string& key : held)
                text += "Debug.injectKey " + key + " " + state + "\n";
            return text;
        };
        ask(keys, lines("1"));
        const bool reached = waitFor(watched, seconds, ok, pause).has_value();
        ask(keys, lines("0"));
        return reached;
    }

    // Where the object stands in the watched peer's snapshot; none when it is not there.
    std::optional<Position> placeOn(Peer& watched, int id)
    {
        const Snapshot s = snapshot(watched);
        if (!s.objects.count(id)) return std::nullopt;
        return s.objects.at(id).at;
    }

    // The way on the ground a key moves the soldier: tapped until he moved half a metre.
    std::optional<Position> wayOf(Peer& keys, Peer& watched, const std::string& key, int soldier)
    {
        const std::optional<Position> from = placeOn(watched, soldier);
        for (int taps = 0; from && taps < 60; ++taps)
        {
            tap(keys, key);
            const std::optional<Position> at = placeOn(watched, soldier);
            if (!at) return std::nullopt;
            const float moved = across(*at, *from);
            if (moved > 0.5f) return Position{(at->x - from->x) / moved, 0.0f, (at->z - from->z) / moved};
        }
        return std::nullopt;
    }

    // Walks the soldier to within `within` metres of the place on the ground, as a player walks
    // without turning: W and S along his facing, D and A across it. The longer way goes first,
    // held until it is no longer than the other, then both at once (at a slant) until one of
    // them is within two metres, then the other; the last two metres of each in taps. The
    // watched peer's snapshots tell where he stands. False when he could not get there.
    bool walkTo(Peer& keys, Peer& watched, int soldier, const Position& place, float within)
    {
        const std::optional<Position> forward = wayOf(keys, watched, "W", soldier);
        const std::optional<Position> right = wayOf(keys, watched, "D", soldier);
        if (!forward || !right) return false;
        // What is left of the way along a direction.
        const auto left = [&](const Position& at, const Position& way)
        { return (place.x - at.x) * way.x + (place.z - at.z) * way.z; };
        constexpr float Tapped = 2.0f;
        struct Way
        {
            Position direction;
            float remaining = 0.0f, until = 0.0f;
            std::string key;
        };
        std::optional<Position> before;
        int stuck = 0;
        for (int leg = 0; leg < 300 && stuck < 20; ++leg)
        {
            const std::optional<Position> at = placeOn(watched, soldier);
            if (!at) return false;
            if (across(*at, place) <= within) return true;
            stuck = before && across(*at, *before) < 0.05f ? stuck + 1 : 0;
            before = at;
            const float ahead = left(*at, *forward), aside = left(*at, *right);
            Way longer{*forward, ahead, 0.0f, ahead > 0 ? "W" : "S"};
            Way shorter{*right, aside, 0.0f, aside > 0 ? "D" : "A"};
            if (std::fabs(aside) > std::fabs(ahead)) std::swap(longer, shorter);
            if (std::fabs(longer.remaining) <= Tapped)
            {
                tap(keys, longer.key);
                continue;
            }
            std::vector<Way> held{longer};
            if (std::fabs(shorter.remaining) <= Tapped ||
                std::fabs(longer.remaining) > std::fabs(shorter.remaining) + Tapped)
                held.back().until = std::max(std::fabs(shorter.remaining), Tapped);
            else
            {
                held.back().until = Tapped;
                held.push_back(shorter);
                held.back().until = Tapped;
            }
            std::vector<std::string> heldKeys;
            for (const Way& way : held)
                heldKeys.push_back(way.key);
            holdKeysUntil(
                keys, heldKeys, watched, 10,
                [&](const Snapshot& s)
                {
                    if (!s.objects.count(soldier)) return true;
                    for (const Way& way : held)
                    {
                        const float now = left(s.objects.at(soldier).at, way.direction);
                        if (std::fabs(now) <= way.until || (now > 0) != (way.remaining > 0)) return true;
                    }
                    return false;
                },
                std::chrono::milliseconds(50));
        }
        return false;
    }

    // The last answer to Debug.logNetworkObjects, for the failure messages.
    std::string lastReply;

private:
    std::vector<Peer*> started;
};

// A case of `Peers` that reads what its game windows hold from their logs alone: its windows
// are small and paced (smallPacedWindows).
template <typename Peers> class WithSmallPacedWindows : public Peers
{
protected:
    void SetUp() override
    {
        Peers::SetUp();
        this->smallPacedWindows();
    }
};
} // namespace e2etest
