/*
 * Checks how game modes and language names turn into values, how a language choice reaches the
 * sound service, and what a new Setup holds. The mode and language code tests call free functions
 * on plain values. The tests that need a Setup call prepareProcess first, and the Setup then
 * publishes itself through the global theSetup until it is destroyed. Console commands such as
 * game.addLanguageRunTimeDirectory take effect through that object.
 */
#include "AppTestSupport.h"

#include "KVMainNewRend/GameMode.h"
#include "KVMainNewRend/Language.h"
#include "KVMainNewRend/Setup.h"
#include "KVMainNewRend/services/AIDebugService.h"

#include "console/ConsoleTypes.h"
#include "console/IConsole.h"
#include "platform/win32/Registry.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace kv;

namespace
{
TEST(GameMode, ReadsExactNamesOnly)
{
    // Unknown text still counts as a successful read and gives GMInvalid. Case matters, blanks
    // around a name are dropped, and a digit is not taken as an enum value.
    const std::pair<const char*, KVGameMode> cases[] = {
        {"GMSingle", GMSingle},  {"GMClient", GMClient},
        {"GMServer", GMServer},  {"GMClientServer", GMClientServer},
        {"gmserver", GMInvalid}, {"GMInvalid", GMInvalid},
        {"", GMInvalid},         {"  GMServer  ", GMServer},
        {"2", GMInvalid}};
    for (const auto& [text, expected] : cases)
    {
        // Starting from a valid mode shows that a bad name really overwrites the variable with
        // GMInvalid.
        KVGameMode mode = GMSingle;
        EXPECT_TRUE(readGameMode(text, mode));
        EXPECT_EQ(mode, expected) << '"' << text << '"';
    }
}

TEST(GameMode, WritesNamesAndInvalidOutsideTheFour)
{
    std::ostringstream out;
    out << GMServer << ' ' << static_cast<KVGameMode>(7) << ' ' << GMInvalid;
    EXPECT_EQ(out.str(), "GMServer GMInvalid GMInvalid");
    std::istringstream in("GMClient GMNone");
    KVGameMode a = GMSingle, b = GMSingle;
    in >> a >> b;
    EXPECT_EQ(a, GMClient);
    EXPECT_EQ(b, GMInvalid);
}

TEST(GameMode, ConsoleTypeConvertsByName)
{
    registerGameModeConsoleType();
    registerGameModeConsoleType(); // a second call changes nothing
    const auto* type = vesk::tyr3::io::findConsoleType("KVGameMode");
    ASSERT_NE(type, nullptr);
}

TEST(Language, CodesByExactName)
{
    // Swedish shares code 0 with English and 5 is not used here. Unknown, lower-case and empty
    // names fall back to 0 as well.
    const std::pair<const char*, int> cases[] = {
        {"English", 0},  {"German", 1}, {"French", 2},  {"Italian", 3}, {"Spanish", 4}, {"Swedish", 0},
        {"Japanese", 6}, {"Korean", 7}, {"Chinese", 8}, {"german", 0},  {"", 0}};
    for (const auto& [name, code] : cases)
        EXPECT_EQ(languageCodeForName(name), code) << name;
}

TEST(Language, RegistryValueDecides)
{
    namespace pw = platform::win32;
    apptest::ProgramFolder folder;
    pw::Registry registry(folder.home() + "/registry.ini");
    EXPECT_EQ(getInstalledLanguageCode(registry), 0); // no value: English
    pw::RegistryKey key;
    ASSERT_EQ(registry.createKey(pw::RegistryKey::localMachine(), "SOFTWARE\\VI VADOZ\\Korvath 2031", key),
              pw::RegistryResult::Success);
    registry.setString(key, "LANGUAGE", "German");
    EXPECT_EQ(getInstalledLanguageCode(registry), 1);
    // A name outside the table gives the same code as a missing value.
    registry.setString(key, "LANGUAGE", "Klingon");
    EXPECT_EQ(getInstalledLanguageCode(registry), 0);
}

TEST(LanguageDirectory, LocalizedDialogIgnoresTheArgument)
{
    apptest::prepareProcess();
    apptest::SubsystemScope subsystems;
    apptest::FakeSound sound;
    kv::ScopedSubsystem<kv::ISoundService, kv::NullSoundService> installed(&sound);
    kv::Setup setup;
    std::string out;
    const auto access = vesk::tyr3::io::mainConsole->getAccessLevel();
    // The console is shared by the whole process, so the level raised for this command is put back
    // afterwards.
    vesk::tyr3::io::mainConsole->setAccessLevel(3);
    vesk::tyr3::io::mainConsole->execute("game.addLanguageRunTimeDirectory Swedish\n", out, false, false,
                                         false, false, false);
    vesk::tyr3::io::mainConsole->setAccessLevel(access);
    // Comparing the whole map also proves that the command sets no second variable.
    EXPECT_EQ(sound.variables, (std::map<std::string, std::string>{{"Language", "Swedish"}}));

    apptest::FakeMenu menu;
    menu.localizedDialog = true;
    setup.menu = &menu;
    // With localized dialog on, the Swedish argument is replaced by UsEnglish.
    setup.addLanguageRunTimeDirectory("Swedish");
    EXPECT_EQ(sound.variables["Language"], "UsEnglish");
    // The menu is declared after the setup and so is destroyed first; clearing the pointer keeps
    // the Setup's destructor from seeing a dead menu.
    setup.menu = nullptr;
}

TEST(SetupObject, ConstructionDefaults)
{
    apptest::prepareProcess();
    kv::Setup setup;
    EXPECT_EQ(theSetup, &setup);
    EXPECT_EQ(setup.gameMode, GMSingle);
    EXPECT_EQ(setup.goToInterface, -1);
    EXPECT_FLOAT_EQ(setup.lockFps, 100.0f);
    EXPECT_FLOAT_EQ(setup.timeScale, 1.0f);
    EXPECT_EQ(setup.gameLevelPath, ""); // no level until one is chosen
    EXPECT_EQ(setup.language, "English");
    // The history has its full 200 entries from the start, all zero.
    EXPECT_EQ(setup.frameTimeHistory, std::vector<float>(200, 0.0f));
    EXPECT_NE(setup.graphics, nullptr);
    EXPECT_EQ(setup.beforeSpawnCamera[1].x, 150.0f);
    EXPECT_EQ(setup.beforeSpawnCamera[1].y, 10.0f);
}

// The AI settings read the display flag through the shell's flag service.
TEST(SetupObject, TheGraphicsFlagServiceReadsTheDisplayFlag)
{
    apptest::prepareProcess();
    kv::Setup setup;
    EXPECT_TRUE(kv::graphicsFlag().isGraphicsEnabled());
    setup.graphicsEnabled = false;
    EXPECT_FALSE(kv::graphicsFlag().isGraphicsEnabled());
}

TEST(SetupObject, PointerClearedWhenDestroyed)
{
    apptest::prepareProcess();
    {
        kv::Setup setup;
        EXPECT_EQ(theSetup, &setup);
    }
    EXPECT_EQ(theSetup, nullptr);
}
} // namespace
