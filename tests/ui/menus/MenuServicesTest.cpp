// The menu host's small services: blend factor names, languages, the every-third counter,
// bearings, the state queries the shell asks, and the "game" console members it backs.
#include "MenuHostFixture.h"

#include "ui/hud/HudNode.h"
#include "ui/menuhost/MenuServices.h"
#include "ui/nodes/KvListBoxData.h"

#include "console/ConsoleRegistry.h"
#include "support/LogCapture.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
using kv::ui::bearingBetween;
using kv::ui::blendFuncFromString;
using kv::ui::blendFuncToString;
using menutest::MenuHostFixture;

// Upper and lower case are the same here, but the whole name has to match: "ONE " with a space at
// its end is unknown and gives 0, the number for no factor.
TEST(MenuServices, BlendFactorNamesAndNumbers)
{
    const std::pair<const char*, int> names[] = {{"ZERO", 1},
                                                 {"ONE", 2},
                                                 {"src_color", 3},
                                                 {"One_Minus_Src_Color", 4},
                                                 {"DST_COLOR", 5},
                                                 {"ONE_MINUS_DST_COLOR", 6},
                                                 {"src_alpha", 7},
                                                 {"ONE_MINUS_SRC_ALPHA", 8},
                                                 {"DST_ALPHA", 9},
                                                 {"ONE_MINUS_DST_ALPHA", 10},
                                                 {"SRC_ALPHA_SATURATE", 11},
                                                 {"ONE ", 0},
                                                 {"", 0},
                                                 {"ALPHA", 0}};
    for (const auto& [name, number] : names)
        EXPECT_EQ(blendFuncFromString(name), number) << '"' << name << '"';
    // Going to the name and back must return the same number, which also shows that no two of the
    // eleven numbers share a name.
    for (int n = 1; n <= 11; ++n)
        EXPECT_EQ(blendFuncFromString(blendFuncToString(n)), n);
    EXPECT_EQ(blendFuncToString(7), "SRC_ALPHA");
    // Numbers just outside 1 to 11, and negative ones, answer an empty name and do not read past
    // the table.
    EXPECT_EQ(blendFuncToString(0), "");
    EXPECT_EQ(blendFuncToString(12), "");
    EXPECT_EQ(blendFuncToString(-1), "");
}

// Of these languages only Japanese and German keep menus of their own; the others fall back to
// UsEnglish. The comparison minds upper and lower case, so "german" falls back too.
TEST(MenuServices, MenuLanguageOfTheInstalledLanguage)
{
    const std::pair<const char*, const char*> cases[] = {{"Japanese", "Japanese"},
                                                         {"German", "German"},
                                                         {"French", "UsEnglish"},
                                                         {"English", "UsEnglish"},
                                                         {"german", "UsEnglish"}};
    for (const auto& [installed, menu] : cases)
        EXPECT_EQ(kv::ui::menuLanguageFor(installed), menu) << installed;
}

// Unlike the installed language, template names are compared without regard to case. A template
// that has no language answers an empty string, which leaves the choice to the caller.
TEST(MenuServices, VoiceLanguageOfSoldierTemplates)
{
    const std::pair<const char*, const char*> cases[] = {
        {"NorthSoldier", "German"}, {"northdesertsoldier", "German"},
        {"IsleSoldier", "English"}, {"WESTSOLDIER", "UsEnglish"},
        {"EastSoldier", "Russian"}, {"CoastSoldier", "Japanese"},
        {"PilotSoldier", ""},       {"", ""}};
    for (const auto& [name, language] : cases)
        EXPECT_EQ(kv::ui::voiceLanguageOfTemplate(name), language) << name;
}

// The side matters as much as the soldier. On the red side CoastSoldier has voice 4 and the other
// rows share 3; on the blue side IsleSoldier has 1, EastSoldier 2, and the rest, even an empty
// name, fall back to 0.
TEST(MenuServices, EachSidesArmySpeaksWithItsOwnSetOfVoices)
{
    struct Case
    {
        const char* soldier;
        bool red;
        int voice;
    };
    const Case cases[] = {{"NorthSoldier", true, 3},  {"NorthDesertSoldier", true, 3}, {"CoastSoldier", true, 4},
                          {"kv_soldier", true, 3},    {"WestSoldier", true, 3},        {"WestSoldier", false, 0},
                          {"IsleSoldier", false, 1},  {"EastSoldier", false, 2},       {"CoastSoldier", false, 0},
                          {"kv_soldier", false, 0},   {"", false, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(kv::ui::armyRadioVoice(c.soldier, c.red), c.voice) << c.soldier << (c.red ? " red" : " blue");
}

TEST(MenuServices, BearingsAroundTheFirstPoint)
{
    constexpr float Pi = 3.1415927f;
    struct Case
    {
        float x, z, bearing;
    };
    // The angle starts at the direction of negative x and grows towards positive z: (-1, 1) is a
    // quarter of Pi and (1, 1) three quarters. The last row has a slope of tan(Pi / 8) and so
    // gives Pi / 8. With equal x there is no slope to take, and both such rows give 3 * Pi / 2.
    for (const Case& c :
         {Case{-1.0f, 1.0f, Pi / 4}, Case{1.0f, 1.0f, 3 * Pi / 4}, Case{1.0f, -1.0f, 5 * Pi / 4},
          Case{-1.0f, -1.0f, 7 * Pi / 4}, Case{0.0f, 0.0f, 3 * Pi / 2}, Case{0.0f, 1.0f, 3 * Pi / 2},
          Case{-2.0f, 2.0f * std::tan(Pi / 8), Pi / 8}})
        EXPECT_NEAR(bearingBetween(0.0f, 5.0f, 0.0f, c.x, -3.0f, c.z), c.bearing, 1e-6f)
            << c.x << ", " << c.z;
    // The y values play no part; the result is single precision.
    EXPECT_EQ(bearingBetween(0, 0, 0, 0, 0, 0), 1.5707964f * 3.0f);
    // Both calls have the second point one to the left and one further in z; only the heights
    // differ. The results are compared exactly, so y must not enter the calculation even as a
    // rounding error.
    EXPECT_EQ(bearingBetween(2, 9, 1, 2 - 1, -9, 1 + 1), bearingBetween(2, 0, 1, 1, 0, 2));
}

// The cycle is three calls long and starts one call in: calls 2 and 5 answer 1, the others 0. A
// caller that needs the first hit on the third call cannot use it as it is.
TEST_F(MenuHostFixture, EveryThirdCallAnswersOneOnTheSecondAndThenEveryThird)
{
    std::vector<int> answers;
    for (int i = 0; i < 6; ++i)
        answers.push_back(menu->everyThirdCall());
    EXPECT_EQ(answers, (std::vector<int>{0, 1, 0, 0, 1, 0}));
}

// The template decides first, and one without a language of its own ("AnyoneElse") gets the menu's
// language.
TEST_F(MenuHostFixture, VoiceLanguageFollowsTheMenuWhenDialogIsLocalised)
{
    EXPECT_EQ(menu->getVoiceLanguage("WestSoldier"), "UsEnglish");
    EXPECT_EQ(menu->getVoiceLanguage("EastSoldier"), "Russian");
    EXPECT_EQ(menu->getVoiceLanguage("AnyoneElse"), kv::ui::KVMenu::getMenuLanguage());
    // From here the template no longer counts: EastSoldier, Russian just above, now speaks the
    // menu's language.
    menu->localizedDialog = true;
    EXPECT_EQ(menu->getVoiceLanguage("EastSoldier"), kv::ui::KVMenu::getMenuLanguage());
    EXPECT_EQ(kv::ui::KVMenu::getMenuLanguage(), "UsEnglish") << "English is installed";
}

TEST_F(MenuHostFixture, StartModeQueries)
{
    struct Case
    {
        int mode;
        bool hosting, startMode, joiningOrHosting, local;
    };
    // Mode -1 means that no game is being started. Modes 2 and 3 are the network ones, and only 3
    // hosts; 0, 1 and 4 are local. In each row with a start mode exactly one of local and
    // joiningOrHosting is true.
    for (const Case& c : {Case{-1, false, false, false, false}, Case{0, false, true, false, true},
                          Case{1, false, true, false, true}, Case{2, false, true, true, false},
                          Case{3, true, true, true, false}, Case{4, false, true, false, true}})
    {
        menu->startingGame = c.mode;
        EXPECT_EQ(menu->isHosting(), c.hosting) << c.mode;
        EXPECT_EQ(menu->hasStartMode(), c.startMode) << c.mode;
        EXPECT_EQ(menu->isJoiningOrHosting(), c.joiningOrHosting) << c.mode;
        EXPECT_EQ(menu->isLocalGame(), c.local) << c.mode;
    }
    // The range takes in -1, no screen, and 2, which does not count as an active menu.
    for (int screen = -1; screen <= 3; ++screen)
    {
        menu->screenShown = screen;
        EXPECT_EQ(menu->isMenuActive(), screen == 0 || screen == 1 || screen == 3) << screen;
    }
}

TEST_F(MenuHostFixture, SmallSettersAndTheShellsView)
{
    EXPECT_TRUE(menu->setScoreBoard(true));
    EXPECT_TRUE(menu->showScoreBoard);
    menu->setShowScoreBoard(false);
    EXPECT_FALSE(menu->showScoreBoard);
    // The one setter is read back in two places, through its getter and in the hudMap field.
    menu->setUseThumbnailMap(false);
    EXPECT_FALSE(menu->getUseThumbnailMap());
    EXPECT_FALSE(menu->hudMap);
    // The toggle answers the new value of the HUD node's debug map.
    ASSERT_NE(menu->getHudNode(), nullptr);
    // The starting value is read and not assumed. Two toggles have to bring it back, so the test
    // holds whichever way the debug map starts.
    const bool before = menu->getHudNode()->isDebugMap();
    EXPECT_EQ(menu->toggleHudDebugMap(), !before);
    EXPECT_EQ(menu->toggleHudDebugMap(), before);
    EXPECT_EQ(menu->getHudNode()->isDebugMap(), before);
    EXPECT_TRUE(menu->resetInitEffect());
    EXPECT_EQ(menu->initEffect, 0);
    EXPECT_EQ(menu->getMasterVolume(), 100);
    // Without menu files nothing covers the world.
    setup->menusActive = true;
    // menusActive is set to true just before, so the false afterwards must come from this call.
    menu->loadMenuFiles(7);
    EXPECT_FALSE(setup->menusActive);

    std::string text;
    menu->readDataString(
        find("Options/Profile") ? static_cast<vesk::quil::Data*>(find("Options/Profile")) : nullptr, text);
    EXPECT_EQ(text, "Custom");
    // The string still holds "Custom" from the call before, so this shows that a null item empties
    // the output and does not leave it untouched.
    menu->readDataString(nullptr, text);
    EXPECT_EQ(text, "");
}

TEST_F(MenuHostFixture, GameMessagesKeepTheLastSixLines)
{
    for (int i = 0; i < 8; ++i)
        menu->addGameMessage(u"line " + std::u16string(1, char16_t(u'0' + i)), 0);
    ASSERT_EQ(menu->messageList->getNumRows(), 6);
    EXPECT_EQ(menu->messageList->getColumn(1)->cells.front().wideText, u"line 2");
    EXPECT_EQ(menu->messageList->getColumn(1)->cells.back().wideText, u"line 7");
    // Without a local player the address is not shown.
    menu->joinedServerAddress = "127.0.0.1:14567";
    menu->printIp();
    menu->printLevelName();
    EXPECT_EQ(menu->messageList->getColumn(1)->cells.back().wideText, u"line 7");
}

std::string callGame(const char* member, std::vector<std::string> arguments)
{
    vesk::tyr3::io::ConsoleMethod* method = vesk::tyr3::io::consoleRegistry().findMethod("game", member);
    if (!method) return "<none>";
    return method->invoke(arguments.data(), int(arguments.size()));
}

// Called without an argument the member reports the factor in use; with one it sets the factor
// first and then reports it. Names are stored as the numbers of the table above, so "one" is kept
// as 2 and comes back as "ONE".
TEST_F(MenuHostFixture, ChatBlendFactorsAreSetAndReportedByName)
{
    EXPECT_EQ(callGame("chatSrcBlendFunc", {}), "SRC_ALPHA");
    EXPECT_EQ(callGame("chatDstBlendFunc", {}), "ONE_MINUS_SRC_ALPHA");
    EXPECT_EQ(callGame("chatSrcBlendFunc", {"one"}), "ONE");
    EXPECT_EQ(menu->messageList->textQuadParams.sourceBlend, 2);
    EXPECT_EQ(callGame("chatDstBlendFunc", {"Dst_Color"}), "DST_COLOR");
    EXPECT_EQ(menu->messageList->textQuadParams.destBlend, 5);
    // An unknown name changes nothing.
    EXPECT_EQ(callGame("chatSrcBlendFunc", {"ONE "}), "ONE");
    // The stored number is checked as well as the answer: the refused name must not have replaced
    // the 2 with the 0 that stands for an unknown factor.
    EXPECT_EQ(menu->messageList->textQuadParams.sourceBlend, 2);
    // The other two answer nothing and show nothing without a local player.
    EXPECT_EQ(callGame("getIp", {}), "");
    EXPECT_EQ(callGame("getLevelName", {}), "");
    // The round-over screen by the console, with the score manager's result.
    callGame("debriefing", {"3"});
    EXPECT_TRUE(menu->isDebriefingShown());
    // The console passes text, so "3" has to arrive as the number 3.
    EXPECT_EQ(menu->debriefingResult, 3);
    // Without a menu host the members are not active.
    setup->menu = nullptr;
    // Only the setup's pointer is cleared, while the fixture's menu still exists; the lookup
    // therefore depends on that pointer.
    EXPECT_EQ(callGame("chatSrcBlendFunc", {}), "<none>");
}

// The item keys' members are there to call and answer nothing; like the others they need
// the menu host.
TEST_F(MenuHostFixture, TheItemMembersAreCallableGameMembers)
{
    for (const char* member : {"nextItem", "previousItem"})
    {
        vesk::tyr3::io::ConsoleMethod* method = vesk::tyr3::io::consoleRegistry().findMethod("game", member);
        ASSERT_NE(method, nullptr) << member;
        // A maximum of zero means the members take no arguments, which is why the null array in
        // the next call is enough.
        EXPECT_EQ(method->getMaxArguments(), 0) << member;
        EXPECT_EQ(method->invoke(nullptr, 0), "") << member;
        // An empty answer alone could also come from a call that was turned down, so the refusal
        // is asked for separately.
        EXPECT_FALSE(method->wasRefused()) << member;
    }
    setup->menu = nullptr;
    EXPECT_EQ(callGame("nextItem", {}), "<none>");
    EXPECT_EQ(callGame("previousItem", {}), "<none>");
}
} // namespace
