// The AI debug tools in the program hosting the shipped sample level with its bots
// ("+hostServer 1"), switched on by the lines of a script (a typed "game." line is refused as
// privileged). Each test waits until the round has brought the bots in, then looks at the
// host's view: with the sensing tool on in mode 2 each bot's view frustum is drawn in yellow,
// and nothing of it once the tool is off; a typed "game.showAIStats 1" is refused and leaves
// the view as it was, while the same line from a script shows blocks of text over the bots.
#include "ReferencePictures.h"
#include "SampleLevelPeers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Named apart from the other end-to-end files' helpers, which share one unity source.
namespace aidebugtools
{
using e2etest::ListedPlayer;
using e2etest::Peer;

// Pixels of the view (between the HUD's top row and its bottom displays) that are nearly
// black: the overlay's text; the level itself has next to none.
std::size_t blackPixels(const kv::ScreenPicture& picture)
{
    std::size_t black = 0;
    for (unsigned y = picture.height / 10; y < picture.height * 8 / 10; ++y)
        for (unsigned x = 0; x < picture.width; ++x)
        {
            const kv::u8* p = &picture.pixels[(std::size_t(y) * picture.width + x) * 4];
            if (p[0] < 16 && p[1] < 16 && p[2] < 16) ++black;
        }
    return black;
}

class AiDebugToolsHost : public e2etest::SampleLevelPeers
{
protected:
    // Hosts the sample level with its bots, which spawn as soon as they may; false when the
    // host did not come up. The waiting view looks north from south of the yard, with both
    // teams' bases and the yard between them in view.
    bool hostWithBots()
    {
        keepBots();
        placeWaitingView("256/35/150");
        write("Kv2031/Levels/Sample/conquest.con",
              "\nif v_arg1 == host\ngame.spawnWaves 0\ngame.spawnDelay 0\nendIf\n");
        write("Settings/ServerSettings.con", "\ngame.serverGameStartDelay 0\n");
        return !serveOnFreePort().empty() && startPeer(host, {"+restart", "1", "+hostServer", "1"}, "offscreen");
    }

    // Waits until that many bots are alive; false when they were not within the time.
    bool waitForLivingBots(std::size_t count, int seconds)
    {
        const auto living = [&](const e2etest::Snapshot&)
        {
            const std::vector<ListedPlayer> players = e2etest::playersOf(lastReply);
            return std::size_t(std::count_if(players.begin(), players.end(), [](const ListedPlayer& p)
                                             { return p.bot && p.alive; })) >= count;
        };
        return waitFor(host, seconds, living).has_value();
    }

    Peer host{"host", "Hosting level"};
};

TEST_F(AiDebugToolsHost, TheSensingToolDrawsTheBotsFrustaWhileOn)
{
    ASSERT_TRUE(hostWithBots());
    ASSERT_TRUE(waitForLivingBots(4, 120)) << lastReply << allLogs();
    ASSERT_TRUE(ask(host, "Debug.showMenus 0\nAITools.sensingMode 2\ngame.aiSensingDebuggingActive 1"));
    const kv::ScreenPicture on = screenshotOf(host);
    ASSERT_TRUE(ask(host, "game.aiSensingDebuggingActive 0"));
    const kv::ScreenPicture off = screenshotOf(host);
    ASSERT_GT(on.height, 0u);
    ASSERT_GT(off.height, 0u);
    const std::size_t drawn = levelimages::pixelsOfColour(on, 0xFFFF00);
    const std::size_t left = levelimages::pixelsOfColour(off, 0xFFFF00);
    EXPECT_GT(drawn, 500u) << "no frusta drawn";
    EXPECT_LT(left, 50u) << "frusta drawn while the tool is off";
    stop(host);
}

TEST_F(AiDebugToolsHost, TheTypedSettingIsRefusedAndTheSettingsLineShowsTheBotsBlocks)
{
    ASSERT_TRUE(hostWithBots());
    ASSERT_TRUE(waitForLivingBots(4, 120)) << lastReply << allLogs();
    ASSERT_TRUE(ask(host, "Debug.showMenus 0"));
    const kv::ScreenPicture before = screenshotOf(host);
    // Typed as a player types it, with the console opened and closed by its key.
    std::vector<e2etest::ProgramStep> steps;
    e2etest::pressKey(steps, "`");
    e2etest::typeLine(steps, "game.showaistats 1");
    steps.push_back({"Debug.logConsoleLines 40", 2});
    e2etest::pressKey(steps, "`");
    steps.push_back({"FileManager.copyFile " + folderOf(host) + "Poll.con " + folderOf(host) + "Clicked.txt", 10});
    runInTurn(host, "Typed", steps, 3);
    ASSERT_TRUE(clicksDone(host, 60));
    const kv::ScreenPicture typed = screenshotOf(host);
    // As the player's settings script turns it on.
    ASSERT_TRUE(ask(host, "game.showAIStats 1"));
    const kv::ScreenPicture shown = screenshotOf(host);
    ASSERT_GT(shown.height, 0u);
    // Ended, the program has written all of its log.
    stop(host);

    // The typed line: the console names it, then (a line or two on) its refusal.
    const std::string log = logOf(host);
    const std::size_t line = log.find("game.showaistats 1\n", log.find("Console shows: "));
    ASSERT_NE(line, std::string::npos) << log;
    const std::size_t refusal = log.find("Console shows: Error : Unauthorised method!", line);
    EXPECT_LT(refusal, line + 120) << log.substr(line, 200);

    const std::size_t beforeBlack = blackPixels(before), typedBlack = blackPixels(typed),
                      shownBlack = blackPixels(shown);
    EXPECT_LT(typedBlack, beforeBlack + 200) << "the refused line showed the overlay";
    EXPECT_GT(shownBlack, typedBlack + 200)
        << "no bot's block over the view: " << beforeBlack << " " << typedBlack << " " << shownBlack;
}
} // namespace aidebugtools
} // namespace
