/*
 * Sends lines to the console object "game" and checks what reaches the current game. The fixture
 * supplies that game, and line() runs one line and returns its answer. Plain settings are read
 * back through the console, the other members mostly through the game's getters. Once the instance
 * is released, only the switch for the script cache still answers.
 */
#include "GameTestSupport.h"

#include "game/KVPlayer.h"

using namespace vesk::tyr3;
using namespace kv::game;

namespace
{
using GameConsoleTest = gametest::GameFixture;

TEST_F(GameConsoleTest, SettingsReadBackWhatWasSet)
{
    struct Case
    {
        const char* member;
        const char* value;
        const char* answer;
    };
    // Time limits are whole and not negative: 90.7 is cut to 90 and -5 becomes 0.
    const Case cases[] = {
        {"spawnAtCameraPosition", "1", "1"}, {"isAiLevel", "1", "1"},   {"isAiLevel", "0", "0"},
        {"randomNames", "1", "1"},           {"randomNames", "0", "0"}, {"maxNrOfPlayers", "24", "24"},
        {"timeLimit", "90.7", "90"},         {"timeLimit", "-5", "0"},  {"enableConFileCache", "0", "0"},
    };
    for (const Case& c : cases)
    {
        line(std::string("game.") + c.member + " " + c.value);
        EXPECT_EQ(line(std::string("game.") + c.member), c.answer) << c.member << " " << c.value;
    }
    // The last row switched the cache off, and the free function has to see the same switch.
    EXPECT_FALSE(getEnableConFileCache());
}

TEST_F(GameConsoleTest, MembersReachTheCurrentGame)
{
    lines("game.setTeamSkin 1 desert\ngame.setKit 2 3 MedicKit\ngame.addFirstNameOnTeam 1 Ann\n"
          "game.addSecondNameOnTeam 2 Smith\ngame.setActiveCombatArea 1 2 3 4");
    EXPECT_EQ(game->getTeamSkin(1), "desert");
    // The two numbers share one key, here 2 * 256 + 3 = 515.
    EXPECT_EQ(game->getKitTemplates().at(2 * 256 + 3), "MedicKit");
    EXPECT_EQ(game->getFirstNames(1), std::vector<std::string>{"Ann"});
    EXPECT_EQ(game->getSecondNames(2), std::vector<std::string>{"Smith"});
    EXPECT_TRUE(game->getUseActiveCombatArea());
    line("game.setUseActiveCombatArea 0");
    EXPECT_FALSE(game->getUseActiveCombatArea());
    EXPECT_EQ(line("game.getGameLevelPath"), "Kv2031/Levels/Test/");
    EXPECT_EQ(line("game.enableRemoteAdmin secret12"), "1");
    EXPECT_TRUE(game->checkRemoteAdminPassword("secret12"));
    // Eleven characters, over the limit of eight that "secret12" just meets.
    EXPECT_EQ(line("game.enableRemoteAdmin toolongpass"), "0");
    line("game.disableRemoteAdmin");
    EXPECT_FALSE(game->isRemoteAdminEnabled());
    players().createPlayer(KVPlayer::ClassId, "Alpha", -1);
    EXPECT_EQ(line("game.listPlayers"), "id:0 Alpha is local \n");
    EXPECT_EQ(line("game.spawnTemplateName 0 WestSoldier"), "1");
    EXPECT_EQ(line("game.spawnTemplateName 3 WestSoldier"), "0");
}

// A quoted password reaches the game with '_' for its blanks: the admin who types the blanks
// (at another console, or sent over the network) is let in; another password is not.
TEST_F(GameConsoleTest, AnAdminPasswordWrittenWithBlanksIsTheOneAnAdminTypes)
{
    // The blanks count, so this password has exactly the eight characters allowed.
    EXPECT_EQ(line("game.enableRemoteAdmin \"kv sec 1\""), "1");
    for (const char* typed : {"kv sec 1", "kv_sec_1"})
        EXPECT_TRUE(game->checkRemoteAdminPassword(typed)) << typed;
    // Blanks match underscores one for one; a dropped or an added blank makes another password.
    for (const char* typed : {"kv sec 2", "kvsec1", "kv sec 1 ", ""})
        EXPECT_FALSE(game->checkRemoteAdminPassword(typed)) << typed;
    line("game.disableRemoteAdmin");
}

TEST_F(GameConsoleTest, WithoutAGameTheMembersAreNotFound)
{
    releaseGameInstance();
    EXPECT_EQ(line("game.isAiLevel"), "Unknown object or method!");
    EXPECT_EQ(line("game.enableRemoteAdmin x"), "Unknown object or method!");
    EXPECT_EQ(line("game.enableConFileCache"), "1") << "the loader's switch stays";
}
} // namespace
