// Chat between two players as they type it: the host of the command line ("+hostServer 1") and
// a player who joined him. The joined player opens his say box with T, types a line with
// injected keys (the window's text input gives the letters, as a keyboard does) and sends it
// with Enter: the letters show in his box as he types, the line shows in the host's message
// list with his name, and the server's log keeps it. He chats so on his spawn screen too, while
// he waits to spawn and once F10 brought it up in play, and the screen takes his clicks
// afterwards. The pictures compare only the bright text of their rows: the scene behind them
// differs from run to run.
#include "ReferencePictures.h"
#include "SampleLevelPeers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <thread>

namespace
{
// Named apart from the other end-to-end files' helpers, which share one unity source.
namespace chatline
{
namespace fs = std::filesystem;
using e2etest::Peer;
using e2etest::Snapshot;

class ChatEndToEnd : public e2etest::SampleLevelPeers
{
protected:
    static fs::path reference(const std::string& name) { return fs::path(KV_TEST_DATA_DIR) / "e2e" / name; }

    // The row of the menu space from (left, top), width x height, of the picture unshrunk.
    static kv::ScreenPicture row(const kv::ScreenPicture& shot, unsigned left, unsigned top, unsigned width,
                                 unsigned height)
    {
        const auto across = [&](unsigned x) { return x * shot.width / 800; };
        const auto down = [&](unsigned y) { return y * shot.height / 600; };
        return levelimages::crop(shot, across(left), down(top), across(width), down(height));
    }
    // The bright text of the row matches the reference's, on one of the peer's screenshots
    // within the time; the last one taken is compared for the failure's picture.
    void expectTextOnScreen(Peer& peer,
                            const std::function<kv::ScreenPicture(const kv::ScreenPicture&)>& rowOf,
                            const std::string& name)
    {
        kv::ScreenPicture expected;
        // A missing reference is written below from the first picture.
        const bool known = levelimages::readPicture(reference(name), expected);
        const kv::ScreenPicture shot = pictureUntil(
            known ? 30 : 0, [&] { return screenshotOf(peer); },
            [&](const kv::ScreenPicture& p)
            {
                const levelimages::Difference d =
                    levelimages::compare(levelimages::brightOnly(rowOf(p), TextFloor),
                                         levelimages::brightOnly(expected, TextFloor));
                return d.mean <= 4.0 && d.farShare <= 0.02;
            });
        ASSERT_NE(shot.width, 0u) << "no screenshot of " << peer.name;
        levelimages::expectTextLikeReference(rowOf(shot), reference(name), TextFloor);
    }
    static constexpr kv::u8 TextFloor = 200;
    // The spawn screen's Close, below its Spawn.
    static constexpr e2etest::MenuPoint CloseButton{705, 363};

    // The first group of the expression's first match in the peer's log, once the log has one;
    // empty when it has none within the time.
    // Whether the peer's log holds the text `count` times within the time.
    bool logHolds(const Peer& peer, const std::string& text, std::size_t count)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        for (;;)
        {
            const std::string log = logOf(peer);
            std::size_t found = 0;
            for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
                ++found;
            if (found >= count) return true;
            if (Clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    // On the peer's spawn screen: T opens his box to all, the letters of "ready" stand in it
    // (its row left of the screen's map) and Enter sends the line.
    void sayReadyOnTheSpawnScreen(Peer& peer)
    {
        ASSERT_TRUE(tap(peer, "T"));
        for (const char* key : {"r", "e", "a", "d", "y"})
            ASSERT_TRUE(tap(peer, key));
        expectTextOnScreen(
            peer, [](const kv::ScreenPicture& shot) { return row(shot, 0, 528, 270, 17); },
            "ChatLineTypedOnTheSpawnScreen.tga");
        ASSERT_TRUE(tap(peer, "Return"));
    }

    std::string logMatch(const Peer& peer, const std::regex& line)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        for (;;)
        {
            std::smatch match;
            const std::string log = logOf(peer);
            if (std::regex_search(log, match, line)) return match[1];
            if (Clock::now() >= deadline) return {};
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    Peer host{"host", "Hosting level"}, client{"client", "Joined as player 0 "};
};

TEST_F(ChatEndToEnd, ALineAJoinedPlayerTypesShowsInHisBoxThenOnTheHostsHudAndInTheServersLog)
{
    // One spawn point a team and no spawn waves: both are in play as soon as they click.
    writeOnePointConquestScript(0);
    serverAddress = serveOnFreePort();
    ASSERT_FALSE(serverAddress.empty());
    ASSERT_TRUE(startPeer(host, {"+restart", "1", "+hostServer", "1"}, "offscreen"));
    const std::optional<Snapshot> hosting =
        waitFor(host, 120, [](const Snapshot& s) { return s.players.size() == 1 && s.players[0].team != 0; });
    ASSERT_TRUE(hosting) << allLogs();
    const int hostPlayer = hosting->players[0].id;
    ASSERT_TRUE(join(client));
    // His join starts the round over, which clears the message lists: he speaks once it runs.
    ASSERT_TRUE(waitFor(host, 120,
                        [&](const Snapshot& s) {
                            return s.players.size() == 2 &&
                                   lastReply.find("Network game state 1") != std::string::npos;
                        }))
        << lastReply;
    // His name, as his log gives it once it has the join.
    const std::string name = logMatch(client, std::regex(R"(Joined as player 0 \((.+)\) on team)"));
    ASSERT_FALSE(name.empty()) << logOf(client);
    // Waiting on his spawn screen he says he is ready: the server has his line, and the screen
    // still takes the clicks that spawn him.
    ASSERT_TRUE(waitForTheSpawnScreen(client, 120)) << allLogs();
    ASSERT_NO_FATAL_FAILURE(sayReadyOnTheSpawnScreen(client));
    EXPECT_TRUE(logHolds(host, "Chat: " + name + ": ready", 1)) << logOf(host);
    // Both play.
    for (Peer* player : {&client, &host})
    {
        ASSERT_TRUE(waitForTheSpawnScreen(*player, 120)) << player->name << "\n" << allLogs();
        ASSERT_TRUE(clickTheOnlySpawnPointAndSpawn(*player)) << player->name << "\n" << allLogs();
    }
    ASSERT_TRUE(waitFor(host, 60,
                        [&](const Snapshot& s)
                        { return e2etest::soldierOf(s, 0) != 0 && e2etest::soldierOf(s, hostPlayer) != 0; }))
        << "they did not spawn\n"
        << lastReply;

    // T opens his box to all; the letters he types stand in it, right of its "Say:".
    ASSERT_TRUE(tap(client, "T"));
    for (char c : std::string("hello there"))
        ASSERT_TRUE(tap(client, c == ' ' ? std::string("Space") : std::string(1, c)));
    expectTextOnScreen(
        client, [](const kv::ScreenPicture& shot) { return row(shot, 0, 528, 540, 22); },
        "ChatLineTyped.tga");

    // Enter sends it: the host reads it in his message list, after the name, and the server's log
    // has it.
    ASSERT_TRUE(tap(client, "Return"));
    EXPECT_EQ(logMatch(host, std::regex("Chat: (" + name + ": hello there)")), name + ": hello there")
        << logOf(host);
    expectTextOnScreen(
        host, [](const kv::ScreenPicture& shot) { return row(shot, 0, 416, 540, 20); },
        "ChatLineOnTheHud.tga");

    // F2 opens the radio's first category, F2 again sends its Roger to his team: his message
    // list reads the call once, with its grid square and a single "!".
    ASSERT_TRUE(tap(client, "F2"));
    ASSERT_TRUE(tap(client, "F2"));
    expectTextOnScreen(
        client, [](const kv::ScreenPicture& shot) { return row(shot, 0, 435, 540, 18); },
        "RadioRogerOnTheHud.tga");
    // Right of its "!" the row is clear: no second one (a text of the call's own ended in one).
    const kv::ScreenPicture afterCall =
        levelimages::brightOnly(row(screenshotOf(client), 147, 435, 60, 18), TextFloor);
    EXPECT_EQ(levelimages::pixelsOfColour(afterCall, 0xFFFFFF), 0u) << "a second \"!\" after the call";

    // Alive, F10 brings up his spawn screen, where he chats as he did while he waited; then its
    // Close takes it down.
    ASSERT_TRUE(tap(client, "F10"));
    ASSERT_TRUE(waitForTheSpawnScreen(client, 30)) << "F10 did not bring up the spawn screen";
    ASSERT_NO_FATAL_FAILURE(sayReadyOnTheSpawnScreen(client));
    EXPECT_TRUE(logHolds(host, "Chat: " + name + ": ready", 2)) << logOf(host);
    ASSERT_TRUE(clickAfterMoveGroups(
        client, {{e2etest::FromAnywhereToTopRight, e2etest::movesFromTopRightTo(CloseButton)}}, 60));
    const auto closed = Clock::now() + std::chrono::seconds(30);
    while (showsTheSpawnScreen(client) && Clock::now() < closed)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(showsTheSpawnScreen(client)) << "Close did not take the spawn screen down";
    stop(client);
    stop(host);
}
} // namespace chatline
} // namespace
