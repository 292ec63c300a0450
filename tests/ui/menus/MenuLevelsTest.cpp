// The menus' level data from a levels folder the test writes (thumbnails, game types and the
// level's menu script with the `game` setters), folder names that must not become paths,
// and the start-up load of levels and profile.
#include "MenuHostFixture.h"

#include "ui/nodes/KvEditNodes.h"
#include "ui/nodes/KvListBoxData.h"

#include "console/ConsoleRegistry.h"
#include "platform/win32/Registry.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
using menutest::MenuHostFixture;
using testsupport::LogCapture;
namespace fs = std::filesystem;

class MenuLevels : public MenuHostFixture
{
protected:
    // Not part of SetUp, because other tests need a levels folder with different contents. The two
    // levels differ on purpose: Alpha has both thumbnail formats and a type that is not offered,
    // while Bravo has a TGA alone and sets other texts.
    void writeLevels() const
    {
        const std::string alpha = "Kv2031/Levels/Alpha_One_Two/";
        folder->write(alpha + "Menu/thumbnail.tga", "tga");
        folder->write(alpha + "Menu/thumbnail.dds", "dds");
        folder->write(alpha + "GameTypes/Conquest.con", "");
        folder->write(alpha + "GameTypes/CTF.con", "");
        // Shows that the extension is not looked at and that case does not matter for being
        // offered: this file yields the type "conquest", spelled as the file is.
        folder->write(alpha + "GameTypes/conquest.bak", "");
        folder->write(alpha + "Menu/init.con", "game.setBlueHints HINTS_ALPHA\n"
                                               "game.setLoadPicture Menu/loading_alpha.tga\n"
                                               "game.setLocalized 1\n"
                                               "game.setRidezurezirBriefingMapType MAP_TYPE\n");
        const std::string bravo = "Kv2031/Levels/Bravo/";
        folder->write(bravo + "Menu/thumbnail.tga", "tga");
        folder->write(bravo + "GameTypes/Conquest.con", "");
        folder->write(bravo + "Menu/init.con", "game.setRedObjectives OBJECTIVES_BRAVO\n"
                                               "game.setBlueDebriefingMinorDefeat DEFEAT_BRAVO\n");
    }
    // Finds the record number which, counted from zero, among those with this folder name. The
    // counter goes down on a matching name alone: for record("Bravo", 1) the first Bravo takes it
    // from 1 to 0 and the second is returned. With too few matches the result is null. The pointer
    // leads into the host's list, so look the record up again after another load.
    const kv::ui::LevelMenuInfo* record(const std::string& level, int which = 0) const
    {
        for (const kv::ui::LevelMenuInfo& info : menu->levelMenuInfos)
            if (info.levelName == level && which-- == 0) return &info;
        return nullptr;
    }
    static std::string callGame(const char* member, std::vector<std::string> arguments)
    {
        vesk::tyr3::io::ConsoleMethod* method = vesk::tyr3::io::consoleRegistry().findMethod("game", member);
        if (!method) return "<none>";
        return method->invoke(arguments.data(), int(arguments.size()));
    }
};

TEST_F(MenuLevels, EveryLevelOfTheFolderGetsItsRecord)
{
    writeLevels();
    menu->initLevels("Kv2031/Levels/");
    ASSERT_EQ(menu->levelMenuInfos.size(), 2u);

    const kv::ui::LevelMenuInfo* alpha = record("Alpha_One_Two");
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->displayName, "Alpha One Two");
    EXPECT_EQ(alpha->rootPath, "Kv2031/Levels/");
    EXPECT_EQ(alpha->thumbnailPath, "../../Kv2031/Levels/Alpha_One_Two/Menu/thumbnail.dds") << "DDS wins";
    EXPECT_EQ(alpha->blueHints, "HINTS_ALPHA");
    EXPECT_EQ(alpha->loadPicture, "Menu/loading_alpha.tga");
    EXPECT_TRUE(alpha->localized);
    EXPECT_EQ(alpha->briefingMapType, "MAP_TYPE");
    EXPECT_TRUE(alpha->redObjectives.empty());
    std::vector<std::string> alphaTypes = alpha->gameTypes;
    // Sorted because the order in which a folder is listed is not fixed. Capitals sort before
    // small letters, hence "Conquest" first.
    std::sort(alphaTypes.begin(), alphaTypes.end());
    EXPECT_EQ(alphaTypes, (std::vector<std::string>{"Conquest", "conquest"})) << "CTF is not offered";

    const kv::ui::LevelMenuInfo* bravo = record("Bravo");
    ASSERT_NE(bravo, nullptr);
    EXPECT_EQ(bravo->displayName, "Bravo");
    EXPECT_EQ(bravo->thumbnailPath, "../../Kv2031/Levels/Bravo/Menu/thumbnail.tga");
    EXPECT_EQ(bravo->redObjectives, "OBJECTIVES_BRAVO");
    EXPECT_EQ(bravo->blueMinorDefeat, "DEFEAT_BRAVO");
    EXPECT_TRUE(bravo->blueHints.empty());
    EXPECT_FALSE(bravo->localized);
    EXPECT_EQ(bravo->gameTypes, (std::vector<std::string>{"Conquest"}));

    // The common list is the union of the levels' types: Bravo's "Conquest" is already there from
    // Alpha, so three entries give two. Doubles are told apart by case, so both spellings stay.
    std::vector<std::string> all = menu->allGameTypes;
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<std::string>{"Conquest", "conquest"}));

    // Loading again adds records but no game type twice.
    menu->initLevels("Kv2031/Levels/");
    EXPECT_EQ(menu->levelMenuInfos.size(), 4u);
    // Index 1 is the second Bravo, the one this load added; the first record stays beside it.
    ASSERT_NE(record("Bravo", 1), nullptr);
    EXPECT_EQ(menu->allGameTypes.size(), 2u);

    // A setter outside a load changes the record loaded last.
    kv::ui::LevelMenuInfo* last = menu->getLoadingLevelInfo();
    // The record is taken from the host and not by name, because the listing order decides which
    // level was loaded last.
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(callGame("setRedHints", {"LATE_HINT"}), "");
    EXPECT_EQ(last->redHints, "LATE_HINT");
}

TEST_F(MenuLevels, ALevelWithoutItsFilesHasEmptyTextsAndNoThumbnail)
{
    folder->write("Kv2031/Levels/Bare/readme.txt", "nothing else");
    // Lies directly in the levels folder; since it is not a folder, it must not become a record.
    folder->write("Kv2031/Levels/notALevel.txt", "a file, not a folder");
    LogCapture log;
    menu->initLevels("Kv2031/Levels/");
    ASSERT_EQ(menu->levelMenuInfos.size(), 1u);
    const kv::ui::LevelMenuInfo& bare = menu->levelMenuInfos.front();
    EXPECT_EQ(bare.levelName, "Bare");
    EXPECT_TRUE(bare.thumbnailPath.empty());
    EXPECT_TRUE(bare.gameTypes.empty());
    EXPECT_TRUE(bare.blueCampaign.empty());
    EXPECT_TRUE(menu->allGameTypes.empty());
    // Missing thumbnails, types and scripts are a normal case and leave nothing in the log.
    EXPECT_TRUE(log.texts().empty());
    // A missing levels folder gives no record at all.
    menu->initLevels("Kv2031/Elsewhere/");
    // Still the one record from the first load: a missing folder adds none and removes none.
    EXPECT_EQ(menu->levelMenuInfos.size(), 1u);
}

TEST_F(MenuLevels, FolderNamesThatWouldLeaveTheFolderOrBreakALineAreSkipped)
{
    // Two names begin with a dot and two contain a control character. Each folder gets a script
    // with BAD, so a wrongly accepted one would show in the record count and in its hints.
    for (const char* name : {".hidden", "..dots", "Line\nBreak", "Bell\x07"})
    {
        fs::create_directories(fs::path(folder->path()) / "Kv2031/Levels" / name / "Menu");
        folder->write(std::string("Kv2031/Levels/") + name + "/Menu/init.con", "game.setBlueHints BAD\n");
    }
    folder->write("Kv2031/Levels/Good/Menu/init.con", "game.setBlueHints GOOD\n");
    LogCapture log;
    menu->initLevels("Kv2031/Levels/");
    ASSERT_EQ(menu->levelMenuInfos.size(), 1u);
    EXPECT_EQ(menu->levelMenuInfos.front().blueHints, "GOOD");
    // Counts the messages about skipped folders. The four bad names give two: the line break and
    // the bell are reported, while the dotted names never reach that check.
    int skipped = 0;
    for (const auto& message : log.messages())
        if (message.text.find("Level folder skipped") != std::string::npos) ++skipped;
    EXPECT_EQ(skipped, 2) << "the listing already leaves out names with a leading dot";
    // A root that leaves the program's folders is refused.
    log.clear();
    menu->initLevels("../Levels/");
    EXPECT_TRUE(log.contains("Levels folder refused"));
    EXPECT_EQ(menu->levelMenuInfos.size(), 1u);
}

TEST_F(MenuLevels, WithoutTheProfileScriptTheProgramIsAskedToQuit)
{
    LogCapture log;
    menu->loadLevelsAndProfile();
    EXPECT_TRUE(log.contains("Failed to load profile"));
    EXPECT_TRUE(setup->quitRequested);
    // The flag says that the profile half has been gone through, not that the script was found. A
    // failed profile asks for the quit but does not break off the rest of the load.
    EXPECT_TRUE(menu->profileLoaded) << "the rest of the profile half ran";
    EXPECT_TRUE(menu->levelsInitialised);
    setup->quitRequested = false;
}

TEST_F(MenuLevels, TheProfileRunsOnceAndTheEditFieldsAreSetUp)
{
    folder->write("Kv2031/Levels/Bravo/Menu/init.con", "");
    folder->write("Settings/Profile.con", "game.setKoreanYTextOffset 3.0\n");
    LogCapture log;
    // Both offsets are non-zero, this one here and the Korean one through the profile, so a list
    // that took either would not stay at 0 below.
    menu->chineseTextOffset = 7.0f;
    menu->loadLevelsAndProfile();
    EXPECT_FALSE(log.contains("Failed to load profile"));
    EXPECT_FALSE(setup->quitRequested);
    EXPECT_EQ(menu->koreanTextOffset, 3.0f) << "the profile ran";
    EXPECT_EQ(menu->levelMenuInfos.size(), 1u);
    EXPECT_EQ(menu->menuFontNames[1], "Trebuchet MS11.dif");
    // English is installed: the offsets of the other languages stay off the lists.
    for (vesk::quil::KvListBoxData* list :
         {menu->levelsList, menu->selectedLevelsList, menu->gameTypeList, menu->skirmishLevelsList,
          menu->campaignStatisticsList, menu->campaignLevelsList})
    {
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->textOffsetY, 0.0f);
    }
    // The port field takes whole numbers, while the player name stays free text.
    EXPECT_TRUE(menu->confirmEditJoinServerPort->integerMode);
    EXPECT_FALSE(menu->confirmEditPlayerName->integerMode);

    // A second call only chooses the fonts again.
    folder->write("Settings/Profile.con", "game.setKoreanYTextOffset 9.0\n");
    menu->loadLevelsAndProfile();
    EXPECT_EQ(menu->koreanTextOffset, 3.0f);
    EXPECT_EQ(menu->levelMenuInfos.size(), 1u);
}

// Sets the installed language for the life of the object, and puts the registry back.
class InstalledLanguage
{
public:
    explicit InstalledLanguage(const char* language)
    {
        namespace pw = platform::win32;
        // Asked first, because creating the key or setting the value may create the file, and the
        // destructor has to know whether it was there before.
        hadFile = fs::exists(registry.filePath());
        // EXPECT and not ASSERT, because a fatal assertion returns from its function and cannot be
        // used in a constructor.
        EXPECT_EQ(registry.createKey(pw::RegistryKey::localMachine(), "SOFTWARE\\VI VADOZ\\Korvath 2031", key),
                  pw::RegistryResult::Success);
        // The old value is read before it is overwritten. Whether the query succeeded is kept too,
        // since previous alone cannot tell a missing value from an empty one.
        hadValue = registry.queryString(key, "LANGUAGE", previous) == pw::RegistryResult::Success;
        registry.setString(key, "LANGUAGE", language);
    }
    // Undoes the constructor's steps backwards: first the value is restored or deleted, then a
    // file that did not exist before is removed. The removal comes last because changing the value
    // may write the file again.
    ~InstalledLanguage()
    {
        if (hadValue)
            registry.setString(key, "LANGUAGE", previous);
        else
            registry.deleteValue(key, "LANGUAGE");
        if (!hadFile) fs::remove(registry.filePath());
    }

private:
    platform::win32::Registry& registry = platform::win32::Registry::user();
    platform::win32::RegistryKey key;
    std::string previous;
    bool hadFile = false, hadValue = false;
};

TEST_F(MenuLevels, TheInstalledLanguageChoosesTheListsTextOffset)
{
    // Has to exist before the load, which reads the language, and lives to the end of the test.
    InstalledLanguage korean("Korean");
    folder->write("Settings/Profile.con", "");
    // The two offsets differ, so a list with 7 would reveal that the wrong language's offset was
    // taken. The profile script is empty and leaves both as set here.
    menu->chineseTextOffset = 7.0f;
    menu->koreanTextOffset = 3.0f;
    menu->loadLevelsAndProfile();
    for (vesk::quil::KvListBoxData* list :
         {menu->levelsList, menu->selectedLevelsList, menu->gameTypeList, menu->skirmishLevelsList,
          menu->campaignStatisticsList, menu->campaignLevelsList})
        EXPECT_EQ(list->textOffsetY, 3.0f);
}

TEST_F(MenuLevels, LanguagesWithMoreThanAsciiLettersChooseTheLatinMenuFonts)
{
    struct Case
    {
        const char* language;
        const char* small;
        const char* large;
    };
    // Korean is in the table to show that it keeps the same fonts as English; French and German
    // take the Latin ones.
    for (const Case& c : {Case{"English", "standard6.dif", "Trebuchet MS18.dif"},
                          Case{"Korean", "standard6.dif", "Trebuchet MS18.dif"},
                          Case{"French", "standard6 - Latin.dif", "Trebuchet MS18 - Latin.dif"},
                          Case{"German", "standard6 - Latin.dif", "Trebuchet MS18 - Latin.dif"}})
    {
        // Made anew in each pass and destroyed at its end, so the previous registry state is back
        // before the next language is set.
        InstalledLanguage language(c.language);
        folder->write("Settings/Profile.con", "");
        // The host is the same in all passes. From the second pass on, this call does nothing but
        // choose the fonts again, which is enough to follow the changed language.
        menu->loadLevelsAndProfile();
        EXPECT_EQ(menu->menuFontNames[0], c.small) << c.language;
        EXPECT_EQ(menu->menuFontNames[3], c.large) << c.language;
    }
}
} // namespace
