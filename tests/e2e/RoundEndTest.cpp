// The end of a round of the sample level as the host's player meets it, another player in the
// other team: his team's last ticket goes with his death, the debriefing names the winning team
// (and the level's words for his side) before the next round loads, and in the next round,
// where his spawn point brings him back by itself, the spawn screen does not come up over his
// soldier when the restart message goes. Input comes as injected mouse moves and clicks.
#include "ReferencePictures.h"
#include "SampleLevelPeers.h"
#include "ScreenSpots.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Named apart from the other end-to-end files' helpers, which share one unity source.
namespace roundend
{
using namespace e2etest;

constexpr int HostPlayer = 255;

// Bright text pixels (channels all 200 or more) in a rectangle of the menu space.
int brightTextIn(const kv::ScreenPicture& shot, const MenuArea& area)
{
    return pixelsIn(shot, area, [](int r, int g, int b) { return std::min({r, g, b}) >= 200; });
}

class RoundEnd : public SampleLevelPeers
{
protected:
    static std::filesystem::path reference(const std::string& name)
    {
        return std::filesystem::path(KV_TEST_DATA_DIR) / "e2e" / name;
    }
    // The debriefing's heading and text rows (800 x 30 at 0, 200 and 0, 260 of the menu space).
    static kv::ScreenPicture debriefingRows(const kv::ScreenPicture& shot)
    {
        const auto across = [&](unsigned x) { return x * shot.width / 800; };
        const auto down = [&](unsigned y) { return y * shot.height / 600; };
        return levelimages::crop(shot, across(100), down(200), across(600), down(90));
    }
    static bool showsTheDebriefing(const kv::ScreenPicture& rows)
    {
        kv::ScreenPicture expected;
        if (!levelimages::readPicture(reference("DebriefingBlueWins.tga"), expected)) return false;
        // Over the menu background: the rows are compared whole (shrunk), the winner's line with
        // them.
        const levelimages::Difference d = levelimages::compare(levelimages::shrink(rows), expected);
        return d.mean <= 4.0 && d.farShare <= 0.02;
    }
    bool alive(int seconds)
    {
        return waitFor(host, seconds, [](const Snapshot& s) { return soldierOf(s, HostPlayer) != 0; })
            .has_value();
    }

    Peer host{"host", "Hosting level"}, other{"other", "Joined as player"};
};

TEST_F(RoundEnd, TheDebriefingNamesTheWinnerAndTheNextRoundLeavesALiveSoldierItsView)
{
    // One ticket a team: the first death ends the round; rounds follow one another.
    writeOnePointConquestScript(0);
    write("Kv2031/Levels/Sample/conquest.con", "if v_arg1 == host\ngame.setNumberOfTickets 1 1\n"
                                               "game.setNumberOfTickets 2 1\nendIf\n");
    // A second player joins the other team: a game of two starts with the restart message.
    const std::string address = serveOnFreePort();
    ASSERT_FALSE(address.empty());
    ASSERT_TRUE(startPeer(host, {"+restart", "1", "+hostServer", "1"}, "offscreen"));
    ASSERT_TRUE(ask(host, "game.setTeam 1"));
    ASSERT_TRUE(startPeer(other, {"+restart", "1", "+joinServer", address}, "offscreen"));
    const auto started = Clock::now() + std::chrono::seconds(180);
    while (logOf(host).find("The game starts with 2 players") == std::string::npos && Clock::now() < started)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_NE(logOf(host).find("The game starts with 2 players"), std::string::npos) << allLogs();
    ASSERT_TRUE(waitForTheSpawnScreen(host, 120)) << allLogs();
    ASSERT_TRUE(clickTheOnlySpawnPointAndSpawn(host)) << allLogs();
    ASSERT_TRUE(alive(60)) << lastReply;

    // His death costs his team its last ticket: the other team wins the round.
    ASSERT_TRUE(ask(host, "Game.killPlayer " + std::to_string(HostPlayer)));
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (logOf(host).find("Round ended: team 2 wins") == std::string::npos && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_NE(logOf(host).find("Round ended: team 2 wins"), std::string::npos) << logOf(host);
    const kv::ScreenPicture rows = debriefingRows(pictureUntil(
        30, [&] { return screenshotOf(host); },
        [](const kv::ScreenPicture& shot) { return showsTheDebriefing(debriefingRows(shot)); }));
    levelimages::expectLikeReference(levelimages::shrink(rows), reference("DebriefingBlueWins.tga"));

    // The next round: his spawn point holds, and he is back in play by himself; the restart
    // message goes, and the spawn screen stays down over his soldier.
    ASSERT_TRUE(alive(120)) << "not in play in the next round\n" << lastReply;
    const MenuArea statusRow{200, 120, 600, 150};
    const kv::ScreenPicture after = pictureUntil(
        60, [&] { return screenshotOf(host); },
        [&](const kv::ScreenPicture& shot) { return brightTextIn(shot, statusRow) == 0; });
    ASSERT_EQ(brightTextIn(after, statusRow), 0) << "the restart message did not go";
    ASSERT_TRUE(alive(10));
    EXPECT_FALSE(showsTheSpawnScreen(host)) << "the spawn screen came up over a live soldier";
    stop(other);
    stop(host);
}
} // namespace roundend
} // namespace
