// The name tags on the screen of a hosting player (the program started with "+hostServer 1"
// on the offscreen device) while a second program joined over loopback plays on the other
// team. The two spawn points face each other across open ground, so the host looks straight
// at his enemy. The test hands each program console lines in a file, reads the players back
// from the host's Debug.logNetworkObjects and counts tag pixels in the host's screenshots.
#include "LoopbackPeers.h"

#include "KVMainNewRend/ScreenShot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <csignal>

namespace nametag_e2e
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Player
{
    int id = -1;
    int team = 0;
    int controls = 0;
    float x = 0, y = 0, z = 0;
};

std::vector<Player> playersIn(const std::string& snapshot)
{
    std::vector<Player> players;
    static const std::regex line(R"(Network player (\d+) .*? ?team (\d+) in (\d+) at (-?[\d.]+)/(-?[\d.]+)/(-?[\d.]+))");
    for (auto it = std::sregex_iterator(snapshot.begin(), snapshot.end(), line); it != std::sregex_iterator(); ++it)
        players.push_back({std::stoi((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[3]), std::stof((*it)[4]),
                           std::stof((*it)[5]), std::stof((*it)[6])});
    return players;
}

// Pixels of a tag in a team's colour (red for team 1, blue for team 2) or, for no team,
// near black.
bool inTagColour(const kv::u8* bgr, int team)
{
    const int b = bgr[0], g = bgr[1], r = bgr[2];
    if (team == 1) return r > 170 && g < 100 && b < 100 && r - g > 100;
    if (team == 2) return b > 170 && r < 100 && g < 120 && b - r > 100;
    return r < 30 && g < 30 && b < 30;
}

// Tag pixels of the team in a box of the screenshot, given in shares of its size.
int tagPixels(const kv::ScreenPicture& shot, int team, float left, float top, float right, float bottom)
{
    int count = 0;
    for (unsigned y = unsigned(top * shot.height); y < unsigned(bottom * shot.height); ++y)
        for (unsigned x = unsigned(left * shot.width); x < unsigned(right * shot.width); ++x)
            count += inTagColour(&shot.pixels[(std::size_t(y) * shot.width + x) * 4], team);
    return count;
}

class NameTagEndToEnd : public e2etest::LoopbackPeers
{
protected:
    // Team 1 spawns at the west end, team 2 at the east end of a stretch of the sample level's
    // open ground, 20 m apart and each facing the other. The level's standing tank (268/244) is
    // in sight from the west end and to the right, close by, at the east end.
    void writeFacingConquestScript()
    {
        writeConquestScript("Object.create Team1Base 216/22.64/216\n"
                            "Object.create Team1Spawn 250/21.5/236\nObject.rotation 90/0/0\n"
                            "Object.create Team2Base 296/24.62/296\n"
                            "Object.create Team2Spawn 270/21.5/236\nObject.rotation 270/0/0\n");
    }

    // Lets the peer turn that many frames: a script that runs after them leaves a file.
    bool waitFrames(e2etest::Peer& peer, int frames)
    {
        const fs::path marker = fs::path(install) / folderOf(peer) / "Waited.txt";
        fs::remove(marker);
        std::ofstream(fs::path(install) / (folderOf(peer) + "Wait.con"))
            << "FileManager.copyFile " << folderOf(peer) << "Poll.con " << folderOf(peer) << "Waited.txt\n";
        if (!ask(peer, "Debug.runScriptAfterFrames " + std::to_string(frames) + " " + folderOf(peer) + "Wait.con"))
            return false;
        const auto deadline = Clock::now() + std::chrono::seconds(120);
        while (!fs::exists(marker) && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return fs::exists(marker);
    }

    // The host's screenshots until one satisfies the condition; the last one taken when none
    // did within the time.
    kv::ScreenPicture screenshotUntil(int seconds, const std::function<bool(const kv::ScreenPicture&)>& ok)
    {
        return pictureUntil(
            seconds, [this] { return screenshot(); }, ok);
    }

    std::vector<Player> players()
    {
        if (!ask(host, "Debug.logNetworkObjects")) return {};
        const std::string log = logOf(host);
        const std::size_t last = log.rfind("Network snapshot");
        lastReply = last == std::string::npos ? log : log.substr(last);
        return playersIn(lastReply);
    }

    // Asks again every half second until the players satisfy the condition.
    std::optional<std::vector<Player>> waitForPlayers(int seconds,
                                                      const std::function<bool(const std::vector<Player>&)>& ok)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < deadline)
        {
            std::vector<Player> now = players();
            if (ok(now)) return now;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        return std::nullopt;
    }

    // The host's next screenshot: the file written after the request (the spawn screens'
    // checks took shots there too).
    kv::ScreenPicture screenshot()
    {
        kv::ScreenPicture shot;
        const fs::path folder = fs::path(homeOf(host)) / fs::path(kv::ScreenShots::fileName(0)).parent_path();
        const auto asked = fs::file_time_type::clock::now();
        if (!ask(host, "renderer.createBackBufferImage") || !waitFrames(host, 3))
        {
            ADD_FAILURE() << "the host took no screenshot";
            return shot;
        }
        // Written at the end of a frame: looked for until it reads whole.
        fs::path file;
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (shot.width == 0 && Clock::now() < deadline)
        {
            auto newest = asked;
            if (fs::exists(folder))
                for (const auto& entry : fs::directory_iterator(folder))
                    if (entry.last_write_time() >= newest) newest = entry.last_write_time(), file = entry.path();
            const std::string bytes = file.empty() ? std::string() : read(fs::relative(file, install).string());
            if (!kv::decodeTarga(std::vector<kv::u8>(bytes.begin(), bytes.end()), shot))
            {
                shot = {};
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        if (shot.width == 0) ADD_FAILURE() << "no new screenshot in " << folder;
        // For a look at the pictures: KV_KEEP_SHOTS names a folder they are copied to.
        if (const char* keep = std::getenv("KV_KEEP_SHOTS"); keep && !file.empty())
            fs::copy_file(file, fs::path(keep) / file.filename(), fs::copy_options::overwrite_existing);
        return shot;
    }

    e2etest::Peer host{"host", "Hosting level"}, client{"client", "Joined as player"};
};

TEST_F(NameTagEndToEnd, AnAimedEnemyIsTaggedInHisTeamsColourAndTheDebugSwitchTagsTheTank)
{
    const std::uint16_t gamePort = e2etest::freeLoopbackPort();
    ASSERT_NE(gamePort, 0);
    write("Settings/ServerSettings.con", "\ngame.setServerIP 127.0.0.1\ngame.setServerPort " +
                                             std::to_string(gamePort) + "\n");
    writeFacingConquestScript();

    ASSERT_TRUE(startPeer(host, {"+restart", "1", "+hostServer", "1"}, "offscreen"));
    // The host's aim reaches 10 m only: the enemy 20 m ahead is never aimed at.
    ASSERT_TRUE(ask(host, "game.spawnWaves 0\ngame.setNameTagDistance 5 10\nDebug.logNetworkObjects"));
    ASSERT_TRUE(startPeer(client, {"+restart", "1", "+joinServer", "127.0.0.1:" + std::to_string(gamePort)},
                          "offscreen"));
    // The joined player starts the game over (two players are needed): both spawn in the new
    // round.
    const auto deadline = Clock::now() + std::chrono::seconds(180);
    while (logOf(host).find("The game starts with 2 players") == std::string::npos && running(host) &&
           Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_NE(logOf(host).find("The game starts with 2 players"), std::string::npos)
        << read(folderOf(client) + "stderr.txt");
    // Both spawn screens pick the point nearest the map's spot of 264/244, their team's.
    spawnFromTheSpawnScreen(host, "120 -2", "134 2");
    spawnFromTheSpawnScreen(client, "120 -2", "134 2");

    // Both spawned on different teams in a round under way.
    const auto bothSpawned = [this](const std::vector<Player>& ps)
    {
        return ps.size() == 2 && ps[0].controls != 0 && ps[1].controls != 0 && ps[0].team != ps[1].team &&
               std::fabs(ps[0].x - ps[1].x) > 15.0f && lastReply.find("Network game state 1") != std::string::npos &&
               std::regex_search(lastReply, std::regex(" alive 1 [\\s\\S]* alive 1 "));
    };
    const auto spawned = waitForPlayers(120, bothSpawned);
    ASSERT_TRUE(spawned) << lastReply << read(folderOf(client) + "stderr.txt");
    const std::vector<Player> ps = *spawned;
    // The client's player is the one that joined.
    const std::string joined = [&]
    {
        std::smatch m;
        for (const fs::path& file : logFiles())
        {
            const std::string text = readFile(file);
            if (std::regex_search(text, m, std::regex(R"(Joined as player (\d+) )"))) return m[1].str();
        }
        return std::string();
    }();
    ASSERT_FALSE(joined.empty());
    const Player enemy = ps[0].id == std::stoi(joined) ? ps[0] : ps[1];
    const Player self = ps[0].id == std::stoi(joined) ? ps[1] : ps[0];
    SCOPED_TRACE("enemy team " + std::to_string(enemy.team) + ", snapshot " + lastReply);
    // The host's aim runs along the line of the two spawn points.
    ASSERT_LT(std::fabs(enemy.z - self.z), 0.3f) << "the enemy stands off the host's aim";

    // The tag goes above the enemy's head, at the middle of the screen when he is aimed at.
    const auto tagNear = [&](const kv::ScreenPicture& shot)
    { return tagPixels(shot, enemy.team, 0.35f, 0.25f, 0.65f, 0.55f); };
    const kv::ScreenPicture neverAimed = screenshot();
    const int before = tagNear(neverAimed);

    // Aimed at: tagged.
    ASSERT_TRUE(ask(host, "game.setNameTagDistance 75 300"));
    const kv::ScreenPicture aimed =
        screenshotUntil(60, [&](const kv::ScreenPicture& shot) { return tagNear(shot) > before + 20; });
    const int tagged = tagNear(aimed);
    EXPECT_GT(tagged, before + 20) << "no tag in the enemy's colour when aimed at";
    EXPECT_LT(before, 20);
    EXPECT_LT(tagPixels(aimed, 3 - enemy.team, 0.35f, 0.25f, 0.65f, 0.55f), 20) << "the tag has the host's colour";

    // The host turns his aim off the enemy: the tag fades.
    const auto gone = [&](const kv::ScreenPicture& shot)
    { return tagPixels(shot, enemy.team, 0.1f, 0.2f, 0.9f, 0.6f) < 20; };
    ASSERT_TRUE(inputHandled(host, "Debug.injectMouseMove 60 0"));
    const kv::ScreenPicture left = screenshotUntil(60, gone);
    EXPECT_TRUE(gone(left)) << "the tag stayed after the aim left";

    // Turned back (and, at the east end, right towards the level's standing tank), the debug
    // switch tags the tank with its template name in black (it has no team): dark pixels
    // appear where none were.
    const int towardsTank = self.x > 260.0f ? 270 : 0;
    ASSERT_TRUE(inputHandled(host, "Debug.injectMouseMove " + std::to_string(towardsTank - 60) + " 0"));
    const kv::ScreenPicture turnedBack = screenshot();
    ASSERT_TRUE(ask(host, "game.debugShowAllVehicleNameTags 1"));
    const auto brightest = [](const kv::u8* bgr) { return std::max({bgr[0], bgr[1], bgr[2]}); };
    const auto newlyBlack = [&](const kv::ScreenPicture& vehicles)
    {
        int count = 0;
        if (vehicles.pixels.size() != turnedBack.pixels.size()) return count;
        for (std::size_t i = 0; i + 3 < vehicles.pixels.size(); i += 4)
            count += brightest(&vehicles.pixels[i]) < 70 && brightest(&turnedBack.pixels[i]) >= 110;
        return count;
    };
    const kv::ScreenPicture vehicles =
        screenshotUntil(60, [&](const kv::ScreenPicture& shot) { return newlyBlack(shot) > 20; });
    ASSERT_EQ(vehicles.pixels.size(), turnedBack.pixels.size());
    // The thin letters blend with what is behind them: a pixel counts when it turned dark.
    EXPECT_GT(newlyBlack(vehicles), 20) << "no black vehicle tag";
}
} // namespace nametag_e2e
