// A client that leaves a server by the menus comes back to the main menu with no box over it:
// nothing for the player to close, and the menu takes clicks.
#include "ReferencePictures.h"
#include "SampleLevelPeers.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
// Named apart from the other end-to-end files' helpers, which share one unity source.
namespace leavegameclient
{
using e2etest::Peer;

class LeaveGameClient : public e2etest::SampleLevelPeers
{
protected:
    Peer client{"client", "Joined as player 0 "};
};

TEST_F(LeaveGameClient, AClientThatLeavesComesBackToTheMainMenuWithNoBox)
{
    ASSERT_TRUE(startServer()) << allLogs();
    ASSERT_TRUE(join(client));
    ASSERT_NE(teamOf(server, 0), 0) << allLogs();
    ASSERT_TRUE(leaveByTheMenu(client)) << logOf(client);

    // The pointer out of the way, in the top-left corner: no button lit.
    runInTurn(client, "Corner", {{"Debug.injectMouseMove -2000 -2000", 10}}, 30);
    kv::ScreenPicture mainMenu;
    const std::filesystem::path reference =
        std::filesystem::path(KV_TEST_DATA_DIR) / "e2e" / "MainMenuAfterLeave.tga";
    levelimages::readPicture(reference, mainMenu); // a missing one is written below
    const kv::ScreenPicture shot = pictureUntil(
        60, [&] { return screenshotOf(client); },
        [&](const kv::ScreenPicture& p) { return levelimages::compare(levelimages::shrink(p), mainMenu).farShare < 0.02; });
    ASSERT_NE(shot.width, 0u) << "no screenshot";
    const kv::ScreenPicture small = levelimages::shrink(shot);
    levelimages::expectLikeReference(small, reference);
    // The band where a message box stands is the menu's own.
    const unsigned top = small.height * 220 / 600, band = small.height * 180 / 600;
    EXPECT_LT(levelimages::compare(levelimages::crop(small, 0, top, small.width, band),
                                   levelimages::crop(mainMenu, 0, top, mainMenu.width, band))
                  .farShare,
              0.02)
        << "a box stands over the menu";
    EXPECT_TRUE(waitFor(server, 60, [](const e2etest::Snapshot& s) { return s.players.empty(); })) << lastReply;
    EXPECT_TRUE(running(client));
    stop(client);
}
} // namespace leavegameclient
} // namespace
