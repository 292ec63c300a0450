// The AI debug tools in the program hosting the shipped sample level with its bots
// ("+hostServer 1"), switched on by the lines of a script (a typed "game." line is refused as
// privileged). The test waits until the round has brought the bots in, then looks at the
// host's view: with the sensing tool on in mode 2 each bot's view frustum is drawn in yellow,
// and nothing of it once the tool is off.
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

class AiDebugToolsHost : public e2etest::SampleLevelPeers
{
protected:
    // Hosts the sample level with its bots, which spawn as soon as they may; false when the
    // host did not come up.
    bool hostWithBots()
    {
        keepBots();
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
} // namespace aidebugtools
} // namespace
