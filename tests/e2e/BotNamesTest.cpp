// The names in a single-player game of the sample level, started from the menus as a player
// does it: the bots that fill the game take names of their own (a first and a second name of
// their army), so the player keeps the default name "Player" and no bot carries it or a
// numbered form of it.
#include "SampleLevelPeers.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace
{
// Named apart from the other end-to-end files' helpers, which share one unity source.
namespace botnames
{
using namespace e2etest;

constexpr int HostPlayer = 255;

std::string namesOf(const std::vector<ListedPlayer>& players)
{
    std::string text;
    for (const ListedPlayer& p : players)
        text += std::to_string(p.id) + " \"" + p.name + "\" team " + std::to_string(p.team) +
                (p.bot ? " bot" : "") + "\n";
    return text;
}

class BotNames : public SampleLevelPeers
{
protected:
    Peer player{"player", "Hosting level"};
};

TEST_F(BotNames, TheSampleLevelsBotsTakeNamesOfTheirOwnAndThePlayerKeepsTheDefaultName)
{
    keepBots();
    ASSERT_FALSE(serveOnFreePort().empty());
    ASSERT_TRUE(startPeer(player, {"+restart", "1"}, "offscreen"));
    // Single player on the main menu, then Start.
    ASSERT_TRUE(clickAfterMoveGroups(player, {{"-2000 -2000", "333 135"}, {"2000 2000", "-192 -90"}}, 180))
        << allLogs();
    std::vector<ListedPlayer> players;
    ASSERT_TRUE(waitFor(player, 180,
                        [&](const Snapshot&)
                        {
                            players = playersOf(lastReply);
                            int bots = 0;
                            for (const ListedPlayer& p : players)
                                bots += p.bot;
                            return bots >= 4;
                        }))
        << "no bots joined\n"
        << lastReply << allLogs();

    const std::optional<ListedPlayer> host = named(players, "Player");
    ASSERT_TRUE(host) << namesOf(players);
    EXPECT_EQ(host->id, HostPlayer);
    EXPECT_FALSE(host->bot);
    const std::regex defaultName("Player[_0-9]*", std::regex::icase);
    const std::regex armyName("[A-Z][a-z]+ [A-Z][a-z]+");
    std::set<std::string> names;
    for (const ListedPlayer& p : players)
    {
        EXPECT_TRUE(names.insert(p.name).second) << "two players named " << p.name;
        if (!p.bot) continue;
        EXPECT_FALSE(std::regex_match(p.name, defaultName)) << "a bot has the players' name: " << p.name;
        EXPECT_TRUE(std::regex_match(p.name, armyName)) << "a bot without an army's name: " << p.name;
    }
    stop(player);
}
} // namespace botnames
} // namespace
