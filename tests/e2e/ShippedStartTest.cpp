// The shipped data as a new player meets it: a dedicated server of the sample level with a
// client that joins it and comes to its spawn screen, then the game started on its menu that
// hosts the sample level by Host and Host, and the level SampleRoam hosted from the map list.
// Every program runs with its debug output on (all log levels on its error output): neither
// that nor its log file holds an error line, and no picture the programs draw is the stand-in
// texture's magenta checkerboard.
#include "ReferencePictures.h"
#include "SampleLevelPeers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Named apart from the other end-to-end files' helpers, which share one unity source.
namespace shippedstart
{
// The lines of a log or an error output that tell of a fault: an error or assertion, a warning
// (but for this machine's missing sound device), a failed script line, a file not found or a
// library not loaded.
std::vector<std::string> errorLines(const std::string& text)
{
    static const std::regex fault(R"(\): (Error|Assert): |\): Warning: (?!sound: )|script error|Failed to load|not found)");
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (std::regex_search(line, fault)) found.push_back(line);
    return found;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// Pixels of the stand-in texture's magenta (blue, green, red near 255, 0, 255).
int magentaPixels(const kv::ScreenPicture& p)
{
    int count = 0;
    for (std::size_t i = 0; i + 3 < p.pixels.size(); i += 4)
        count += p.pixels[i] > 200 && p.pixels[i + 1] < 60 && p.pixels[i + 2] > 200;
    return count;
}

class ShippedStart : public e2etest::SampleLevelPeers
{
protected:
    void SetUp() override
    {
        SampleLevelPeers::SetUp();
        // The data exactly as shipped: its rain and its bots.
        keepRain();
        keepBots();
        const char* was = std::getenv("KV2031_DEBUG_OUTPUT");
        debugOutputWas = was ? std::optional<std::string>(was) : std::nullopt;
        setenv("KV2031_DEBUG_OUTPUT", "1", 1);
    }
    void TearDown() override
    {
        if (debugOutputWas)
            setenv("KV2031_DEBUG_OUTPUT", debugOutputWas->c_str(), 1);
        else
            unsetenv("KV2031_DEBUG_OUTPUT");
        SampleLevelPeers::TearDown();
    }
    // The peer's error output and the log of its program.
    std::string everythingOf(const e2etest::Peer& peer) const
    {
        return read(folderOf(peer) + "stderr.txt") + logOf(peer);
    }
    void expectNoErrorLine(const e2etest::Peer& peer) const
    {
        const std::vector<std::string> faults = errorLines(everythingOf(peer));
        EXPECT_TRUE(faults.empty()) << peer.name << ":\n" << joined(faults);
    }
    std::optional<std::string> debugOutputWas;
};

// From the centre of the menu space to the main menu's Host, then to the host page's Host
// (as HudSampleLevelTest.cpp moves).
const std::string ToHostButton = "0 -65";
const std::string ToHostPageHost = "142 228";

TEST_F(ShippedStart, ADedicatedServerItsClientAndAGameHostedFromTheMenuLogNoErrorLine)
{
    // A dedicated server and a client that joins it and comes to the spawn screen, whose map
    // is the level's.
    e2etest::Peer client{"client", "Joined as player"};
    ASSERT_TRUE(startServer());
    ASSERT_TRUE(join(client));
    ASSERT_TRUE(waitForTheSpawnScreen(client, 180)) << everythingOf(client);
    const kv::ScreenPicture spawnScreen = screenshotOf(client);
    ASSERT_GT(spawnScreen.width, 0u);
    EXPECT_LT(magentaPixels(spawnScreen), int(spawnScreen.pixels.size() / 4 / 1000))
        << "the spawn screen's map shows the stand-in texture";
    stop(client);
    stop(server);
    expectNoErrorLine(server);
    expectNoErrorLine(client);

    // The game on its menu, hosting the sample level by Host and Host.
    e2etest::Peer player{"player", "Hosting level"};
    ASSERT_TRUE(startPeer(player, {"+restart", "1"}, "offscreen"));
    ASSERT_TRUE(clickAfterMoveGroups(player, {{ToHostButton}, {ToHostPageHost}}, 180)) << everythingOf(player);
    ASSERT_TRUE(waitForTheSpawnScreen(player, 180)) << everythingOf(player);
    EXPECT_NE(logOf(player).find("Hosting level Sample on port"), std::string::npos) << logOf(player);
    stop(player);
    expectNoErrorLine(player);
}

TEST_F(ShippedStart, TheRoamTerrainLevelShowsItsGroundWaterAndMapWithoutAStandInTexture)
{
    ASSERT_FALSE(serveOnFreePort().empty());
    overwrite("Settings/maplist.con", "game.addLevel SampleRoam\ngame.setCurrentLevel SampleRoam\n");
    e2etest::Peer player{"player", "Hosting level"};
    ASSERT_TRUE(startPeer(player, {"+restart", "1", "+hostServer", "1"}, "offscreen"));
    ASSERT_TRUE(waitForTheSpawnScreen(player, 180)) << everythingOf(player);
    EXPECT_NE(logOf(player).find("Hosting level SampleRoam on port"), std::string::npos) << logOf(player);
    // The level and its lake behind the spawn screen, and the map on it.
    const kv::ScreenPicture shot = screenshotOf(player);
    ASSERT_GT(shot.width, 0u);
    EXPECT_LT(magentaPixels(shot), int(shot.pixels.size() / 4 / 1000)) << "a stand-in texture shows";
    stop(player);
    expectNoErrorLine(player);
}
} // namespace shippedstart
} // namespace
