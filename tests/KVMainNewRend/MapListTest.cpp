#include "AppTestSupport.h"

#include "KVMainNewRend/SettingsPaths.h"

#include "console/IConsole.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace kv;

namespace
{
constexpr const char* MapList = "Settings/maplist.con";
// Where the program writes it: the per-user folder, on disk and as a game path.
constexpr const char* UserMapList = "home/Settings/maplist.con";
constexpr const char* UserMapListPath = "user:/Settings/maplist.con";

class MapListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.write("Settings/Default.con", "");
        vesk::tyr3::io::mainConsole->setUseRelativePaths(false);
    }
    void levels(std::vector<std::string> names, const std::string& current)
    {
        setup.mapList = std::move(names);
        setup.currentLevel = current;
    }
    std::string runScript(const std::string& path)
    {
        std::string result;
        vesk::tyr3::io::mainConsole->run(path, vesk::tyr3::io::ScriptArguments{}, result);
        return result;
    }

    apptest::ProgramFolder folder;
    apptest::SubsystemScope subsystems;
    apptest::FakeSession session;
    kv::ScopedSubsystem<kv::INetworkService, kv::NullNetworkService> installed{&session};
    kv::Setup setup;
};

TEST_F(MapListTest, NextLevel)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> list;
        std::string current;
        std::string withWrap;
        std::string withoutWrap;
    };
    const std::vector<Case> cases = {
        {"Middle", {"A", "B", "C"}, "B", "C", "C"},
        {"LastWraps", {"A", "B", "C"}, "C", "A", ""},
        {"NotInList", {"A", "B"}, "Z", "A", ""},
        {"EmptyList", {}, "A", "", ""},
        {"FirstOccurrenceCounts", {"A", "B", "A", "C"}, "A", "B", "B"},
        {"CaseCounts", {"A", "B"}, "a", "A", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        levels(c.list, c.current);
        EXPECT_EQ(setup.getNextLevel(true), c.withWrap);
        EXPECT_EQ(setup.getNextLevel(false), c.withoutWrap);
    }
}

TEST_F(MapListTest, SavedListRunsBack)
{
    levels({"Sample", "Ridge", "Sample"}, "Ridge");
    setup.saveMapList("");
    EXPECT_EQ(folder.read(UserMapList), "game.addLevel Sample\ngame.addLevel Ridge\ngame.addLevel Sample\n"
                                    "game.setCurrentLevel Sample\n");
    levels({}, "");
    runScript(UserMapListPath);
    EXPECT_EQ(setup.mapList, (std::vector<std::string>{"Sample", "Ridge", "Sample"}));
    EXPECT_EQ(setup.getCurrentLevel(), "Sample");
    EXPECT_EQ(setup.gameLevelPath, "Kv2031/Levels/Sample/");
}

TEST_F(MapListTest, EmptyListWritesAnEmptyCurrentLevel)
{
    levels({}, "A");
    setup.saveMapList("");
    EXPECT_EQ(folder.read(UserMapList), "game.setCurrentLevel \n");
    runScript(UserMapListPath);
    EXPECT_EQ(setup.getCurrentLevel(), "");
}

// Level names become paths and script words: anything but letters, digits, '_' and '-'
// is refused, from the script as from code.
TEST_F(MapListTest, UnsafeLevelNamesAreRefused)
{
    testsupport::LogCapture log;
    for (const char* bad : {"../Settings", "a b", "x\"y", "a/b", "C:x", ""})
        EXPECT_FALSE(setup.addLevel(bad)) << bad;
    EXPECT_TRUE(setup.mapList.empty());
    setup.setCurrentLevel("Good_1-a");
    setup.setCurrentLevel("../../etc");
    EXPECT_EQ(setup.getCurrentLevel(), "Good_1-a");
    EXPECT_EQ(setup.gameLevelPath, "Kv2031/Levels/Good_1-a/");
    folder.write("Settings/bad.con", "game.addLevel ..\\x\ngame.addLevel Fine\n");
    runScript("Settings/bad.con");
    EXPECT_EQ(setup.mapList, std::vector<std::string>{"Fine"});
    EXPECT_TRUE(log.contains("Level name refused"));
}

TEST_F(MapListTest, CurrentLevelWithoutArchiveIsAccepted)
{
    setup.setCurrentLevel("Nowhere");
    EXPECT_EQ(setup.getCurrentLevel(), "Nowhere");
}

TEST_F(MapListTest, LevelChangesNeedAPresentLevel)
{
    levels({"Ridge", "Harbour"}, "Ridge");
    EXPECT_FALSE(setup.setNextLevel("Harbour"));
    EXPECT_FALSE(setup.runLevel("Harbour"));
    EXPECT_FALSE(folder.exists(UserMapList));
    EXPECT_EQ(session.levelChanges, 0);

    // Present as an archive or as an unpacked level folder.
    folder.write("Archives/Kv2031/Levels/Harbour.tya", "archive");
    folder.write("Kv2031/Levels/Ridge/Init.con", "rem level\n");
    EXPECT_TRUE(setup.runLevel("Harbour"));
    EXPECT_EQ(session.levelChanges, 1);
    EXPECT_EQ(splitLines(folder.read(UserMapList)).back(), "game.setCurrentLevel Harbour");
    EXPECT_EQ(setup.getCurrentLevel(), "Ridge"); // the running game keeps its level

    setup.restartServer();
    EXPECT_EQ(session.levelChanges, 2);
    EXPECT_EQ(splitLines(folder.read(UserMapList)).back(), "game.setCurrentLevel Ridge");
    setup.runNextLevel();
    EXPECT_EQ(session.levelChanges, 3);
}

TEST_F(MapListTest, BanListIsWrittenFromTheServer)
{
    session.banList = {"10.0.0.7", "bad\nadmin.quit", "192.168.1.20:14567", "10.0.0.8:", "10.0.0.9:1:2",
                       ":80",      "10.0.0.9:12a",    "10.0.0.9:123456"};
    setup.saveBanList();
    EXPECT_EQ(folder.read("home/Settings/banlist.con"),
              "admin.addAddressToBanList 10.0.0.7\nadmin.addAddressToBanList 192.168.1.20:14567\n");
    EXPECT_FALSE(folder.exists("home/Settings/banlist.con.tmp"));
}

TEST_F(MapListTest, NoGameServerNoBanListFile)
{
    kv::ScopedSubsystem<kv::INetworkService, kv::NullNetworkService> none(nullptr);
    setup.saveBanList();
    EXPECT_FALSE(folder.exists("home/Settings/banlist.con"));
    EXPECT_FALSE(setup.runLevel("Anything"));
}
} // namespace
