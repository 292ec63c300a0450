// The sample level played over loopback: a dedicated server and a client on the offscreen
// device. Each program runs the console lines the test hands it in a file (keys injected,
// Debug.logNetworkObjects), and the test reads the replicated objects and players back from
// its log.
#include "ProgramRun.h"
#include "support/ProgramInstall.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <csignal>

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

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
};

Snapshot parseSnapshot(const std::string& text)
{
    Snapshot s;
    static const std::regex object(R"(Network object (\d+) (\S+) at (-?[\d.]+)/(-?[\d.]+)/(-?[\d.]+))");
    static const std::regex player(R"(Network player (\d+) \S+ team (\d+) in (\d+))");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), object); it != std::sregex_iterator(); ++it)
        s.objects[std::stoi((*it)[1])] = {(*it)[2],
                                          {std::stof((*it)[3]), std::stof((*it)[4]), std::stof((*it)[5])}};
    for (auto it = std::sregex_iterator(text.begin(), text.end(), player); it != std::sregex_iterator(); ++it)
        s.players.push_back({std::stoi((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[3])});
    return s;
}

// One running program: its home folder, the line its log is known by and its command folder.
struct Peer
{
    std::string name, logMark;
    pid_t pid = 0;
};

class SampleLevelPlay : public e2etest::ProgramRun
{
protected:
    // The test's conquest script: one spawn point a team with a tank spawner for that team
    // beside it.
    void writeConquestScript()
    {
        std::ofstream(fs::path(install) / "Kv2031/Levels/Sample/conquest.con", std::ios::trunc)
            << "game.setTeamSkin 1 kv_soldier\ngame.setTeamSkin 2 kv_soldier\n"
               "game.setKit 1 0 kv_assault_kit\ngame.setKit 2 0 kv_assault_kit\n"
               "if v_arg1 == host\ngame.setNumberOfTickets 1 100\ngame.setNumberOfTickets 2 100\nendIf\n"
               "Object.create Team1Base 216/22.64/216\n"
               "Object.create Team1Spawn 214/23.30/212\n"
               "Object.create TankSpawner 217/23.45/212\nObject.setTeam 1\nObject.setOSId 2\n"
               "Object.create Team2Base 296/24.62/296\n"
               "Object.create Team2Spawn 298/26.64/302\n"
               "Object.create TankSpawner 301/26.97/302\nObject.setTeam 2\nObject.setOSId 3\n";
    }

    std::string folderOf(const Peer& peer) const { return "Tests/" + peer.name + "/"; }

    // Every few frames the program takes Next.con (moved to Now.con), runs it and deletes it
    // (a script runs other scripts by paths relative to its own folder).
    bool startPeer(Peer& peer, const std::vector<std::string>& arguments, const std::string& videoDriver)
    {
        const std::string folder = folderOf(peer);
        const std::string home = root + "/home-" + peer.name;
        fs::create_directories(fs::path(home) / "Settings");
        fs::create_directories(fs::path(install) / folder);
        std::ofstream(fs::path(install) / (folder + "Poll.con"))
            << "FileManager.moveFile " << folder << "Next.con " << folder << "Now.con\n"
            << "if FileManager.fileExists " << folder << "Now.con\n"
            << "run Now.con\nFileManager.deleteFile " << folder << "Now.con\nendIf\n"
            << "Debug.runScriptAfterFrames 3 " << folder << "Poll.con\n";
        std::ofstream(fs::path(home) / "Settings/Default.con")
            << read("Settings/Default.con") << "\nDebug.runScriptAfterFrames 3 " << folder << "Poll.con\n";
        peer.pid = testsupport::startProgram(program, arguments, {root, install, home}, videoDriver,
                                             (folder + "stderr.txt").c_str());
        return peer.pid != 0;
    }

    // Hands the peer console lines and waits until it ran them.
    bool ask(Peer& peer, const std::string& lines)
    {
        const fs::path folder = fs::path(install) / folderOf(peer);
        const auto done = [&] { return !fs::exists(folder / "Next.con") && !fs::exists(folder / "Now.con"); };
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (!done() && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ofstream(folder / "Next.tmp") << lines << "\n";
        fs::rename(folder / "Next.tmp", folder / "Next.con");
        while (!done() && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return done();
    }

    // The log of the peer: the one that holds its mark.
    std::string logOf(const Peer& peer) const
    {
        for (const auto& entry : fs::directory_iterator(fs::path(install) / "Logs"))
        {
            const std::string text = read("Logs/" + entry.path().filename().string());
            if (text.find(peer.logMark) != std::string::npos) return text;
        }
        return {};
    }

    Snapshot snapshot(Peer& peer)
    {
        if (!ask(peer, "Debug.logNetworkObjects")) return {};
        const std::string log = logOf(peer);
        const std::size_t last = log.rfind("Network snapshot");
        lastReply = last == std::string::npos ? log : log.substr(last);
        return parseSnapshot(lastReply);
    }

    // Asks again every half second until the snapshot satisfies the condition.
    std::optional<Snapshot> waitFor(Peer& peer, int seconds, const std::function<bool(const Snapshot&)>& ok)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < deadline)
        {
            Snapshot s = snapshot(peer);
            if (ok(s)) return s;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        return std::nullopt;
    }

    void stop(Peer& peer)
    {
        if (peer.pid == 0) return;
        kill(peer.pid, SIGTERM);
        const e2etest::RunResult result = ProgramRun::waitFor(peer.pid, 120);
        EXPECT_EQ(result.exitCode, 0) << peer.name;
        peer.pid = 0;
    }

    void TearDown() override
    {
        for (Peer* p : {&clientA, &server})
            if (p->pid != 0)
            {
                kill(p->pid, SIGKILL);
                ProgramRun::waitFor(p->pid, 30);
            }
        ProgramRun::TearDown();
    }

    std::string allLogs() const
    {
        std::string text;
        for (const auto& entry : fs::directory_iterator(fs::path(install) / "Logs"))
            text += read("Logs/" + entry.path().filename().string());
        return text;
    }

    // The peer's spawn screen (up five seconds after joining) picks the team's spawn point on
    // its map and spawns. The pointer has not moved since the start, so it stands at the
    // centre (400, 300) of the 800 x 600 menu space, on the row of the screen's Spawn; it
    // moves about 1.2 pixels a count, a little more or less from run to run, so the moves go
    // to the point (494, 328 or 578, 244) and on to Spawn (705, 299) with counts that add up
    // to almost no vertical move. Clicks are ten frames long, a step every 40 frames. A later
    // attempt starts from Spawn.
    void spawnFromTheSpawnScreen(Peer& peer, int team, bool firstAttempt)
    {
        const std::string toSpawn = team == 1 ? "176 -24" : "106 46";
        const std::string toPoint = !firstAttempt ? (team == 1 ? "-176 24" : "-106 -46")
                                    : team == 1   ? "78 23"
                                                  : "148 -47";
        const std::vector<std::string> steps = {
            "Debug.injectMouseMove " + toPoint, "Debug.injectMouseButton 0 1", "Debug.injectMouseButton 0 0",
            "Debug.injectMouseMove " + toSpawn, "Debug.injectMouseButton 0 1", "Debug.injectMouseButton 0 0"};
        const std::string folder = folderOf(peer);
        for (std::size_t i = 0; i < steps.size(); ++i)
        {
            std::ofstream step(fs::path(install) / (folder + "Spawn" + std::to_string(i) + ".con"));
            step << steps[i] << "\n";
            if (i + 1 < steps.size())
                step << "Debug.runScriptAfterFrames " << (i == 1 || i == 4 ? 10 : 40) << " " << folder
                     << "Spawn" << i + 1 << ".con\n";
        }
        ask(peer, "Debug.runScriptAfterFrames 400 " + folder + "Spawn0.con");
    }

    Peer server{"server", "Dedicated server"}, clientA{"a", "Joined as player 0 "};
    // The last answer to Debug.logNetworkObjects, for the failure messages.
    std::string lastReply;
};

// A client spawns and walks on injected keys, seen on the server; it leaves and the server
// says so.
TEST_F(SampleLevelPlay, AJoinedPlayerSpawnsAndWalksOnTheServer)
{
    const std::uint16_t gamePort = e2etest::freeLoopbackPort();
    ASSERT_NE(gamePort, 0);
    const std::string address = "127.0.0.1:" + std::to_string(gamePort);
    // The sample's settings (short start delays) on a free loopback port.
    write("Settings/ServerSettings.con", read("Settings/ServerSettings.con") +
                                             "\ngame.setServerIP 127.0.0.1\ngame.setServerPort " +
                                             std::to_string(gamePort) + "\n");
    writeConquestScript();

    ASSERT_TRUE(startPeer(server, {"+restart", "1", "+dedicated", "1"}, "kv2031-no-video"));
    // The clients join once the server hosts (its first answer comes after that).
    // Without spawn waves a joined player spawns after the spawn delay.
    ASSERT_TRUE(ask(server, "game.spawnWaves 0\nDebug.logNetworkObjects")) << allLogs();
    ASSERT_TRUE(startPeer(clientA, {"+restart", "1", "+joinServer", address}, "offscreen"));
    // Client A's player, once on the server with a team, spawns from his spawn screen.
    const std::optional<Snapshot> joined =
        waitFor(server, 60, [](const Snapshot& s) { return s.player(0) && s.player(0)->team != 0; });
    ASSERT_TRUE(joined) << lastReply << allLogs();
    // Under load the screen may come up late: the clicks are tried again.
    std::optional<Snapshot> spawned;
    for (int attempt = 0; attempt < 3 && !spawned; ++attempt)
    {
        spawnFromTheSpawnScreen(clientA, joined->player(0)->team, attempt == 0);
        spawned = waitFor(server, 40,
                          [](const Snapshot& s)
                          {
                              const auto p = s.player(0);
                              return p && p->controls != 0 && s.objects.count(p->controls) &&
                                     s.objects.at(p->controls).templateName == "kv_soldier";
                          });
    }
    ASSERT_TRUE(spawned) << lastReply << read(folderOf(clientA) + "stderr.txt") << allLogs();
    const int soldier = spawned->player(0)->controls;
    // Walking: a step to the left, seen on the server.
    const Position start = spawned->objects.at(soldier).at;
    ask(clientA, "Debug.injectKey A 1");
    const bool walked =
        waitFor(server, 30,
                [&](const Snapshot& s)
                { return s.objects.count(soldier) && s.objects.at(soldier).at.distance(start) > 1.0f; })
            .has_value();
    ask(clientA, "Debug.injectKey A 0");
    EXPECT_TRUE(walked) << "A's soldier did not move on the server";
    stop(clientA);
    const auto leftCount = [this]
    {
        const std::string logs = allLogs();
        std::size_t count = 0;
        for (std::size_t at = logs.find(" left the game"); at != std::string::npos;
             at = logs.find(" left the game", at + 1))
            ++count;
        return count;
    };
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (leftCount() < 1 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop(server);
    EXPECT_EQ(leftCount(), 1u) << allLogs();
}
} // namespace
