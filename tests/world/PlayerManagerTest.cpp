/*
 * Tests the player manager directly: ids, names, the active and local player, suspension, ranking,
 * team choice and the saved script. Players come either from createPlayer, which can refuse and
 * return null, or as fakes with fixed values through addPlayer. Both make the new player the
 * active one, a state that several tests follow through refusals and removals. removePlayer only
 * takes a player out of the manager, so the tests release it themselves afterwards.
 */
#include "FakePlayers.h"
#include "PlayerTestSupport.h"

#include "io/FileManager.h"
#include "io/Stream.h"

#include <algorithm>
#include <set>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;

namespace
{
class PlayerManagerTest : public worldtest::PlayerFixture
{
protected:
    // The default id of -1 asks for the lowest free one. The result is null when the name or the
    // id is taken.
    IPlayer* make(const std::string& name, i32 id = -1)
    {
        return players().createPlayer(Player::ClassId, name, id);
    }
    // A player with ranking values, owned by the manager's clean-up.
    worldtest::FakePlayer* ranked(i32 id, PlayerRanking ranking, i32 team = 1)
    {
        auto* p = new worldtest::FakePlayer(id, team);
        p->ranking = ranking;
        players().addPlayer(p);
        return p;
    }
    // Keeps the order of the list, so an expected ranking can be written as plain ids.
    std::vector<i32> ids(const std::vector<IPlayer*>& list)
    {
        std::vector<i32> out;
        for (IPlayer* p : list)
            out.push_back(p->getPlayerId());
        return out;
    }
};

TEST_F(PlayerManagerTest, FreeIdsCountFromZeroAndTheLowestFreedOneIsReused)
{
    EXPECT_EQ(make("a")->getPlayerId(), 0);
    IPlayer* b = make("b");
    EXPECT_EQ(b->getPlayerId(), 1);
    EXPECT_EQ(make("c")->getPlayerId(), 2);
    // Frees id 1 while 0 and 2 stay taken, so the next player gets 1 and not 3.
    players().removePlayer(b);
    b->release();
    EXPECT_EQ(make("d")->getPlayerId(), 1);
    EXPECT_EQ(make("e", 7)->getPlayerId(), 7);
    EXPECT_EQ(make("f", 7), nullptr) << "a taken id";
}

TEST_F(PlayerManagerTest, NamesAreFoundAndRefusedWithoutRegardToCase)
{
    IPlayer* viper = make("Viper");
    EXPECT_EQ(players().findPlayer("VIPER"), viper);
    EXPECT_EQ(players().getActivePlayer(), viper);
    EXPECT_EQ(make("viper"), nullptr);
    EXPECT_EQ(players().getActivePlayer(), nullptr) << "a refused name leaves no active player";
    EXPECT_EQ(players().findPlayer("nobody"), nullptr);
    // The refused player is not counted.
    EXPECT_EQ(players().getNumberOfPlayers(), 1);
}

TEST_F(PlayerManagerTest, NextPlayerWrapsAroundTheIds)
{
    make("a", 0);
    IPlayer* three = make("b", 3);
    make("c", 7);
    EXPECT_EQ(players().getNextPlayer(0), three);
    EXPECT_EQ(players().getNextPlayer(7)->getPlayerId(), 0);
    // The given id has to belong to a player. 5 lies between 3 and 7, but the answer is null and
    // not the player with 7.
    EXPECT_EQ(players().getNextPlayer(5), nullptr);
}

TEST_F(PlayerManagerTest, ClassNamesAndCreationByTheirBeginning)
{
    EXPECT_EQ(players().getClassName(Player::ClassId), "Player");
    EXPECT_EQ(players().getClassName(12345), "UnknownPlayerClass");
    IPlayer* p = players().createPlayerByClassName("play", "Viper", -1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getClassId(), Player::ClassId);
    // The given text must be a beginning of the class name, not the other way round: "play" fits
    // "Player", while "Playerx" is longer than the name and fits nothing.
    EXPECT_EQ(players().createPlayerByClassName("Playerx", "Other", -1), nullptr);
    EXPECT_EQ(players().getActivePlayer(), p) << "an unknown class leaves the active player";
    std::vector<std::pair<i32, std::string>> names;
    players().getClassNames(names);
    EXPECT_NE(std::find(names.begin(), names.end(), std::pair<i32, std::string>(50151, "Player")),
              names.end());
}

TEST_F(PlayerManagerTest, AnUnknownClassIsRefused)
{
    // This registers a name only. The lookup can find Ghost, but no player can be made for its
    // class id, so creation returns null.
    players().setClassName(99123, "Ghost");
    EXPECT_EQ(players().createPlayerByClassName("Ghost", "g", -1), nullptr);
    EXPECT_EQ(players().getActivePlayer(), nullptr);
}

// The local player is cleared on both ways out, suspension for a and removal for b. b was created
// last and so is also the active player, which its removal clears too.
TEST_F(PlayerManagerTest, RemovingOrSuspendingTheLocalPlayerLeavesNone)
{
    IPlayer* a = make("a");
    IPlayer* b = make("b");
    players().setLocalPlayerById(a->getPlayerId());
    EXPECT_EQ(players().getLocalPlayer(), a);
    ASSERT_TRUE(players().suspendPlayer(a->getPlayerId()));
    EXPECT_EQ(players().getLocalPlayer(), nullptr);
    players().setLocalPlayer(b);
    players().removePlayer(b);
    b->release();
    EXPECT_EQ(players().getLocalPlayer(), nullptr);
    EXPECT_EQ(players().getActivePlayer(), nullptr);
}

TEST_F(PlayerManagerTest, ASuspendedPlayerKeepsItsNameAndComesBack)
{
    IPlayer* a = make("a");
    make("b");
    ASSERT_TRUE(players().suspendPlayer(a->getPlayerId()));
    EXPECT_FALSE(players().suspendPlayer(a->getPlayerId())) << "not among the players any more";
    EXPECT_EQ(players().getPlayer(a->getPlayerId()), nullptr);
    EXPECT_EQ(players().getNumberOfPlayers(), 1);
    EXPECT_EQ(players().findPlayer("A"), a) << "the name stays registered";
    // The name of a suspended player is still taken, so nobody else can have it before the player
    // returns.
    EXPECT_EQ(make("a"), nullptr);
    EXPECT_FALSE(players().resumePlayer(42));
    ASSERT_TRUE(players().resumePlayer(a->getPlayerId()));
    // The player is no longer suspended, so a second resume fails, just as for the unknown id 42.
    EXPECT_FALSE(players().resumePlayer(a->getPlayerId()));
    EXPECT_EQ(players().getPlayer(a->getPlayerId()), a);
    // Resuming does not restore the old place: the order was a, b and is now b, a.
    EXPECT_EQ(players().getPlayers().back(), a) << "appended again";
}

TEST_F(PlayerManagerTest, RenamingMovesTheNameEntry)
{
    IPlayer* a = make("a");
    make("b");
    // "B" clashes with the existing "b", and the refused rename must leave both names as they
    // were.
    EXPECT_FALSE(players().renamePlayer(a, "B"));
    ASSERT_TRUE(players().renamePlayer(a, "Alpha"));
    EXPECT_EQ(a->getName(), "Alpha");
    EXPECT_EQ(players().findPlayer("alpha"), a);
    EXPECT_EQ(players().findPlayer("a"), nullptr);
}

// Unlike createPlayer, addPlayer does not refuse a taken id. Both players are in the list and the
// newer one becomes active, but lookup by id keeps returning the first.
TEST_F(PlayerManagerTest, TheFirstPlayerOfAnIdKeepsIt)
{
    auto* first = new worldtest::FakePlayer(4, 1);
    auto* second = new worldtest::FakePlayer(4, 1);
    second->name = "other";
    players().addPlayer(first);
    players().addPlayer(second);
    EXPECT_EQ(players().getPlayer(4), first);
    EXPECT_EQ(players().getActivePlayer(), second);
    EXPECT_EQ(players().getNumberOfPlayers(), 2);
}

// Higher wins for the first, second and fourth values, lower for the third. Among the players with
// 20, number 5 leads with 6 in the second value; then 1 has the lowest third value, 4 beats 3 by
// the fourth, and 2 comes last with a third value of 3.
TEST_F(PlayerManagerTest, RankingComparesTheFourValuesInTurn)
{
    ranked(0, {10, 0, 0, 0.0});
    ranked(1, {20, 5, 0, 0.0});
    ranked(2, {20, 5, 3, 0.0});
    ranked(3, {20, 5, 1, 0.0});
    ranked(4, {20, 5, 1, 2.0});
    ranked(5, {20, 6, 9, 0.0});
    ranked(6, {10, 0, 0, 0.0}); // ties go to the earlier player
    EXPECT_EQ(ids(players().getRankedPlayers()), (std::vector<i32>{5, 1, 4, 3, 2, 0, 6}));
}

// Such a player is left out and not placed last, so the ranked list can be shorter than the list
// of players.
TEST_F(PlayerManagerTest, PlayersBelowTheVirtualPlayerAreNeverRanked)
{
    ranked(0, {-1000000, 0, 0, 0.0});
    ranked(1, {0, 0, 0, 0.0});
    EXPECT_EQ(ids(players().getRankedPlayers()), (std::vector<i32>{1}));
}

TEST_F(PlayerManagerTest, TeamCountsAndTeamChoice)
{
    struct Case
    {
        i32 team1, team2;
        f32 weight1, weight2;
        i32 expected; // 0: either team
    };
    // With equal weights the smaller team is chosen. With equal counts the higher weight wins, as
    // in the third case, where weights 2 and 1 give team 1.
    const Case cases[] = {
        {2, 1, 1.0f, 1.0f, 2}, {1, 2, 1.0f, 1.0f, 1}, {1, 1, 2.0f, 1.0f, 1},
        {3, 0, 1.0f, 3.0f, 2}, {1, 1, 1.0f, 1.0f, 0}, {0, 0, 1.0f, 1.0f, 0},
    };
    for (const Case& c : cases)
    {
        PlayerManager& m = players();
        std::vector<IPlayer*> made;
        i32 id = 0;
        for (i32 i = 0; i < c.team1; ++i)
            made.push_back(ranked(id++, {}, 1));
        for (i32 i = 0; i < c.team2; ++i)
            made.push_back(ranked(id++, {}, 2));
        EXPECT_EQ(m.getNumberOfPlayersOnTeam(1), c.team1);
        EXPECT_EQ(m.getNumberOfPlayersOnTeam(2), c.team2);
        std::set<i32> seen;
        // One draw could not tell a fixed choice from a random one. If both teams are equally
        // likely, 64 draws miss one of them with a chance of only 2 in 2^64.
        for (int draw = 0; draw < 64; ++draw)
            seen.insert(m.chooseTeam(c.weight1, c.weight2));
        if (c.expected)
            EXPECT_EQ(seen, std::set<i32>{c.expected}) << c.team1 << "/" << c.team2;
        else
            EXPECT_EQ(seen, (std::set<i32>{1, 2})) << c.team1 << "/" << c.team2 << " choose at random";
        // Each case counts its ids from 0 and expects exact team sizes, so the players of the last
        // one have to be gone first.
        for (IPlayer* p : made)
        {
            m.removePlayer(p);
            p->release();
        }
    }
}

TEST_F(PlayerManagerTest, TheScriptHasOneToThreeLinesPerPlayer)
{
    make("Plain");
    IPlayer* both = make("Both");
    // Two calls with one flag each, and both lines appear in the script, so setFlags adds to the
    // flags already set.
    both->setFlags(PlayerFlags::isAi);
    both->setFlags(PlayerFlags::isNetwork);
    ASSERT_TRUE(players().saveScript("players.con"));
    EXPECT_EQ(tmp.read("data/players.con"), "Player.create Player Plain\n"
                                            "Player.create Player Both\nPlayer.isAi 1\nPlayer.isNetwork 1\n");
    tmp.write("data/blocker", "a file, not a folder");
    EXPECT_FALSE(players().saveScript("blocker/players.con"));
}

// A script is run line by line, so a line break inside a name would end the create command and
// turn the rest into a command of its own. A blank would split the name into two arguments.
TEST_F(PlayerManagerTest, NamesLoseBlanksAndControlCharactersInTheScript)
{
    IPlayer* p = make("x");
    ASSERT_TRUE(players().renamePlayer(p, "Evil\nrun boom.con Name\t"));
    ASSERT_TRUE(players().saveScript("players.con"));
    EXPECT_EQ(tmp.read("data/players.con"), "Player.create Player Evilrunboom.conName\n");
}

TEST_F(PlayerManagerTest, GroupNotificationsReachOnlyTheGroup)
{
    IPlayer* p = make("p");
    p->setUserValue(3);
    players().forwardToGroup(1, 3, 2); // the plain player ignores it; nothing breaks
    EXPECT_EQ(p->getUserValue(), 3u);
}
} // namespace
