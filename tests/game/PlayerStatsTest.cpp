// Player statistics: the per-template tables, the round reset, the mission statistics file
// and its way back through "playerStats", and the game's members of "Player".
#include "GameTestSupport.h"

#include "game/KVPlayer.h"
#include "game/MissionStats.h"
#include "game/ScoreManager.h"
#include "support/LogCapture.h"

#include <filesystem>

using namespace vesk::tyr3;
using namespace kv::game;

namespace
{
class PlayerStatsTest : public gametest::GameFixture
{
protected:
    PlayerStatsTest()
    {
        // The record is shared by all tests of the program, so it is cleared before and after each
        // one. Values left by one test would otherwise show up in the next.
        missionStatsRecord() = MissionStatsRecord();
        player = KVPlayer::from(players().createPlayer(KVPlayer::ClassId, "Viper", -1));
        // Fatal assertions return from their function and cannot be used in a constructor, so the
        // failure is added by hand.
        if (!player) ADD_FAILURE() << "no player";
    }
    ~PlayerStatsTest() override { missionStatsRecord() = MissionStatsRecord(); }

    // The player's tables are keyed by template id, while the saved file and the record use names.
    // Tests that go through the file therefore need real templates.
    u32 templateId(const std::string& name)
    {
        lines("ObjectTemplate.create SimpleObject " + name);
        return templates().findTemplate(name)->getId();
    }
    // The file where the program folder or the per-user folder holds it.
    std::string savedFile(const std::string& relative)
    {
        // data/ is tried first. If neither folder holds the file the result is an empty string,
        // which fails the callers' comparisons.
        for (const char* root : {"data/", "user/"})
            if (tmp.exists(root + relative)) return tmp.read(root + relative);
        return {};
    }

    KVPlayer* player = nullptr;
};

TEST_F(PlayerStatsTest, TablesCountPerTemplateAndTheRoundResetKeepsTheTotals)
{
    // One call counts in the round table and in the total table, so two shots with template 12
    // give 2 in both.
    player->countBulletFired(12);
    player->countBulletFired(12);
    player->countVehicleDestroyed(40);
    player->countBulletGivingDamage(12);
    player->roundCounters().kills = 4;
    player->totalCounters().kills = 9;
    player->placeCount(2) = 1;
    player->setOutsideTime(3.0f);
    EXPECT_EQ(player->getRoundBulletsFired().at(12), 2);
    EXPECT_EQ(player->getTotalBulletsFired().at(12), 2);

    // Clears the round's tables and counters and the outside time. The totals and the place counts
    // have to survive, as they run over several rounds.
    player->resetRoundStats();
    EXPECT_TRUE(player->getRoundBulletsFired().empty());
    EXPECT_TRUE(player->getRoundVehiclesDestroyed().empty());
    EXPECT_TRUE(player->getRoundBulletsGivingDamage().empty());
    EXPECT_EQ(player->getTotalBulletsFired().at(12), 2);
    EXPECT_EQ(player->getTotalVehiclesDestroyed().at(40), 1);
    EXPECT_EQ(player->roundCounters().kills, 0);
    EXPECT_EQ(player->totalCounters().kills, 9);
    EXPECT_EQ(player->getSecondPlaces(), 1);
    EXPECT_EQ(player->getOutsideTime(), 0.0f);
    EXPECT_EQ(player->getLastKitActionTime(), -99999.0);

    // The setter writes the round table alone. The total table does not even gain an entry for 5.
    player->setRoundBulletsFired(5, 7);
    EXPECT_EQ(player->getRoundBulletsFired().at(5), 7);
    EXPECT_EQ(player->getTotalBulletsFired().count(5), 0u);

    // Counts stop at the top of their range.
    player->setRoundVehicleDestroyed(3, 65535);
    // One more than 65535 would be 0 in 16 bits; the count stays at its top instead.
    player->countVehicleDestroyed(3);
    EXPECT_EQ(player->getRoundVehiclesDestroyed().at(3), 65535);
}

TEST_F(PlayerStatsTest, TheMissionFileOfACampaignRunsBackThroughPlayerStats)
{
    // As a server the game puts the level, campaign and victory lines before the counters. Without
    // this flag the file begins with setDeaths.
    game->server = true;
    const u32 tank = templateId("tank_m1");
    const u32 rifle = templateId("rifle_m16");
    lines("ObjectTemplate.create SimpleObject gone");
    const u32 gone = templates().findTemplate("gone")->getId();
    // The values stand in the order in which the file lists them: deaths 2, kills 5, captures 1,
    // defences 0, attacks 3, team kills 1, score 27.
    player->roundCounters() = {2, 5, 1, 0, 3, 1, 27};
    player->countVehicleDestroyed(tank);
    player->countVehicleDestroyed(tank);
    player->countVehicleDestroyed(gone);
    player->countBulletFired(rifle);
    player->countBulletGivingDamage(rifle);
    scoreManager()->setVictoryType(VictoryType::Major);
    scoreManager()->setWinner(2);
    // Removed after its count was made, so the table still holds an id that no longer leads to a
    // name. The writer leaves such an entry out, and tank_m1 is the one vehicle line.
    templates().removeTemplateByName("gone");

    ASSERT_TRUE(player->writeMissionStats("Default", 3, "Bocage"));
    // Profile, number and mission name form the path. The level inside the file is the running
    // one, Test, and not the mission name Bocage.
    const std::string text = savedFile("save/Default/3/Bocage.con");
    EXPECT_EQ(text, "playerStats.setCurrentLevel Test\n"
                    "playerStats.setCampaignScores 0\n"
                    "playerStats.setMissionNr 0\n"
                    "playerStats.setVictoryType 2\n"
                    "playerStats.setWinner 2\n"
                    "playerStats.setDeaths 2\n"
                    "playerStats.setKills 5\n"
                    "playerStats.setCaptures 1\n"
                    "playerStats.setDefences 0\n"
                    "playerStats.setAttacks 3\n"
                    "playerStats.setTKs 1\n"
                    "playerStats.setScore 27\n"
                    "playerStats.setVehicleDestroyed tank_m1 2\n"
                    "playerStats.setBulletsFired rifle_m16 1\n"
                    "playerStats.setBulletsGivingDamage rifle_m16 1\n");

    testsupport::LogCapture log;
    lines(text);
    // The streamed front() is evaluated only if the check fails, so an empty list is never asked
    // for its first text.
    EXPECT_TRUE(log.texts().empty()) << log.texts().front();
    const MissionStatsRecord& r = missionStatsRecord();
    EXPECT_EQ(r.currentLevel, "Test");
    EXPECT_EQ(r.victoryType, 2);
    EXPECT_EQ(r.winner, 2);
    EXPECT_EQ(r.kills, 5);
    EXPECT_EQ(r.score, 27);
    EXPECT_EQ(r.teamKills, 1);
    EXPECT_EQ(r.vehiclesDestroyed, (MissionStatsRecord::Table{{"tank_m1", 2}}));
    EXPECT_EQ(r.bulletsFired, (MissionStatsRecord::Table{{"rifle_m16", 1}}));
}

TEST_F(PlayerStatsTest, OutsideAServerGameTheFileStartsWithTheCounters)
{
    ASSERT_TRUE(player->writeMissionStats("Default", 1, "Intro"));
    // Searching backwards from position 0 can match at the very start alone, which makes this a
    // prefix test.
    EXPECT_EQ(savedFile("save/Default/1/Intro.con").rfind("playerStats.setDeaths 0\n", 0), 0u);
}

TEST_F(PlayerStatsTest, NamesThatCouldLeaveTheSaveFolderOrBreakALineAreRefused)
{
    // The cases cover steps to a parent folder in either name, a line feed, a space, an empty
    // profile and a colon.
    const std::pair<const char*, const char*> names[] = {
        {"../escape", "Bocage"},
        {"Default", "../../Init"},
        {"Default", "a\nplayerStats.setKills 99"},
        {"De fault", "Bocage"},
        {"", "Bocage"},
        {"Default", "C:evil"},
    };
    for (const auto& [profile, mission] : names)
    {
        testsupport::LogCapture log;
        EXPECT_FALSE(player->writeMissionStats(profile, 1, mission)) << profile << " " << mission;
        EXPECT_TRUE(log.contains("bad profile or mission name"));
    }
    // A refusal must come before any folder is made, in both places where a save could land.
    EXPECT_FALSE(tmp.exists("data/save") || tmp.exists("user/save"));
}

TEST_F(PlayerStatsTest, PlayerStatsKeepsTheFirstEntryOfANameAndNeedsItsArguments)
{
    // The second count for tank does not replace the first, so 3 stays and 5 is ignored.
    lines("playerStats.setVehicleDestroyed tank 3\nplayerStats.setVehicleDestroyed tank 5\n"
          "playerStats.setTotBulletsFired rifle 8\nplayerStats.setDeaths 4\nplayerStats.setFirstPlace 2");
    testsupport::LogCapture quiet;
    // Neither command has all its arguments. The deaths keep the 4 set before, and a name without
    // a count adds no table entry.
    lines("playerStats.setDeaths\nplayerStats.setTotVehicleDestroyed tank");
    const MissionStatsRecord& r = missionStatsRecord();
    EXPECT_EQ(r.vehiclesDestroyed.at("tank"), 3);
    EXPECT_EQ(r.totBulletsFired.at("rifle"), 8);
    EXPECT_TRUE(r.totVehiclesDestroyed.empty());
    EXPECT_EQ(r.deaths, 4);
    EXPECT_EQ(r.firstPlaces, 2);
}

TEST_F(PlayerStatsTest, PlayerMembersActOnTheActivePlayer)
{
    EXPECT_NE(line("Player.team"), "1"); // no active player: unavailable
    player->setTeam(1);
    player->setSpawnGroup(6);
    players().setActivePlayer(player);
    lines("Player.team 2\nPlayer.kit 3\nPlayer.isAlive 1");
    EXPECT_EQ(line("Player.team"), "2");
    EXPECT_EQ(player->getTeam(), 2);
    // The group was 6 before the three commands and is 0 after them. A group has to be chosen
    // after these changes, as the next command does.
    EXPECT_EQ(line("Player.spawnGroup"), "0");
    lines("Player.spawnGroup 7");
    EXPECT_EQ(player->getSpawnGroup(), 7);
    EXPECT_EQ(player->getKit(), 3);
    EXPECT_TRUE(player->isAlive());
    EXPECT_EQ(line("Player.vehicleHp"), "-1");
    lines("Player.debugStats");
    // Undone here so that the player is not still the active one when the fixture is torn down.
    players().setActivePlayer(nullptr);
}
} // namespace
