// The menu host: its initial state, the data objects bound to its fields, the action table
// and the actions built so far, the initialisation's failures and the shell's slot.
#include "MenuHostFixture.h"

#include "ui/hud/NameTags.h"
#include "ui/menuhost/GuiMenuSystem.h"
#include "ui/menuhost/MatchmakingFront.h"
#include "ui/menus/MenuFunction.h"
#include "ui/nodes/KvLocale.h"

#include "GuiScreenSupport.h"

#include "gui/classes/NumberData.h"
#include "gui/classes/ValueData.h"
#include "gui/core/Action.h"
#include "input/InputVocabulary.h"
#include "support/LogCapture.h"

#include <cstdlib>
#include <functional>
#include <string>

namespace
{
using menutest::MenuHostFixture;
namespace quil = vesk::quil;
using vesk::tyr3::menu::Tyr3System;

// The buffer starts zeroed, so the result is a terminated, empty string even if the data writes
// nothing. Texts up to 255 characters fit with their terminator.
std::u16string wideText(quil::System* gui, quil::Data* data)
{
    char16_t buffer[256] = {};
    data->getWideString(gui, buffer, 256);
    return buffer;
}

} // namespace

TEST_F(MenuHostFixture, AFreshHostHasItsInitialFields)
{
    // For the start mode, -1 means that none is set: the hosting actions then go ahead without
    // asking for confirmation, as a later test shows.
    EXPECT_EQ(menu->startingGame, -1);
    EXPECT_EQ(menu->screenShown, -1);
    EXPECT_EQ(menu->screenWanted, -1);
    EXPECT_TRUE(menu->hudMap);
    EXPECT_TRUE(menu->isMainMenu);
    EXPECT_EQ(menu->initEffect, -1);
    EXPECT_EQ(menu->lineSpeed, 2);
    EXPECT_EQ(menu->currentProfile, "Custom");
    EXPECT_EQ(menu->defaultLevel, "Red_Canyon");
    EXPECT_EQ(menu->textureDetail, 1);
    EXPECT_EQ(menu->campaignTeam, 2);
    EXPECT_TRUE(menu->newCampaignFlag);
    // Set while the objects are registered.
    EXPECT_EQ(menu->inhibitMenuBehavior, 4);
    EXPECT_FALSE(menu->isSplashscreen);
    // The texts the objects start with.
    char text[64] = {};
    findAs<quil::Data>("Options/Profile")->getString(gui(), text, sizeof text);
    EXPECT_STREQ(text, "Custom");
    findAs<quil::Data>("Version")->getString(gui(), text, sizeof text);
    EXPECT_EQ(std::string(text), "KV2031 Ridezurezir Zeve zeve v1.1");
    // text still holds the Version object's string here, because the shared buffer was filled from
    // that object last. Reading another object in between would break the comparison.
    EXPECT_EQ(menu->versionTitle, text);
    // The lexicon hookup and the join services.
    ASSERT_NE(menu->localeData, nullptr);
    // This compares addresses: the locale data must refer to the very object registered under the
    // path, not to an equal one.
    EXPECT_EQ(menu->localeData->valid, find("Locale/Valid"));
    ASSERT_NE(menu->matchmakingFront, nullptr);
    EXPECT_EQ(menu->matchmakingFront->getOwner(), menu.get());
    menu->matchmakingFront->update(); // no list loaded: nothing to update
    // The HUD node, made last.
    EXPECT_NE(menu->getHudNode(), nullptr);
}

TEST_F(MenuHostFixture, BoundDataObjectsReadAndWriteTheFieldInPlace)
{
    struct Case
    {
        const char* path;
        float written;
        // field reads the host's member and store changes it from the host's side. Both go through
        // float, the type the data objects are read and written with here, so int and bool members
        // fit the same table.
        std::function<float()> field;
        std::function<void()> store;
        float stored;
    };
    // The lambdas capture by reference and read the member at the time of the call. Paths count
    // from one and the arrays from zero: ControlPoint7 is controlPoints[6], and Conflict1 is
    // primaryConflicts[0]. The written and stored values differ in each row, so a stale value
    // shows.
    const Case cases[] = {
        {"Load/LoadState", 5.0f, [&] { return float(menu->loadState); }, [&] { menu->loadState = 2; }, 2.0f},
        {"StartingGame", 3.0f, [&] { return float(menu->startingGame); }, [&] { menu->startingGame = -1; },
         -1.0f},
        {"Options/Video/Shadows", 1.0f, [&] { return float(menu->shadows); }, [&] { menu->shadows = false; },
         0.0f},
        {"Options/Controls/Air/AirMouseSensitivity", 0.75f, [&] { return menu->airMouseSensitivity; },
         [&] { menu->airMouseSensitivity = 0.25f; }, 0.25f},
        {"ControlPoint/ControlPoint7", 2.0f, [&] { return float(menu->controlPoints[6]); },
         [&] { menu->controlPoints[6] = 1; }, 1.0f},
        {"Options/Controls/Common/PrimaryConflict/Conflict1", 1.0f,
         [&] { return float(menu->primaryConflicts[0]); }, [&] { menu->primaryConflicts[0] = false; }, 0.0f},
    };
    for (const Case& c : cases)
    {
        quil::Data* data = findAs<quil::Data>(c.path);
        ASSERT_NE(data, nullptr) << c.path;
        // First the object is written and the member read, then the member is written and the
        // object read. Nothing is called in between to pass the value on, so an object that kept a
        // copy of its own would fail the second half.
        ASSERT_TRUE(data->setFloat(gui(), c.written)) << c.path;
        EXPECT_EQ(c.field(), c.written) << c.path;
        c.store();
        EXPECT_EQ(data->getFloat(gui()), c.stored) << c.path;
    }
}

// A screen whose Select press copies "DetailTexture" into a data of its own, raises the
// detail by two (up to 5) and calls "ContinueLoading" for a result. The file holds a
// stand-in of the host's object under its path; the load takes the registered one.
TEST_F(MenuHostFixture, AMenuFileReadsAndWritesTheHostsFieldsAndCallsItsActions)
{
    // The order of the list matters: the copy into "Test/Seen" comes before the change, so it
    // holds the old value while "DetailTexture" holds the new one. The names with @ refer to
    // objects instead of defining them.
    const char* source = R"(
vesk::quil::CullEventActionNode "Test/Screen" {
    Event = vesk::quil::ButtonEvent {
        Event type = ButtonPress
        Button type = Select
    }
    Action = vesk::quil::ActionListAction {
        Action list = [
            vesk::quil::SetVariableAction {
                Variable = vesk::quil::FloatData "Test/Seen" {
                }
                Data = vesk::quil::IntData "Options/Video/DetailTexture" {
                }
            }
            vesk::quil::ModifyVariableAction {
                Variable = @"Options/Video/DetailTexture"
                Modify value = 2
                Limit value = 5
            }
            vesk::quil::CallFunctionVariableAction {
                Function = @"ContinueLoading" vesk::quil::Function
                Result data = vesk::quil::FloatData "Test/Result" {
                }
            }
        ]
    }
}
)";
    std::string errors;
    // The return value is a size, and zero means that the screen did not compile; errors then
    // tells why.
    ASSERT_GT(kvtest::writeCompiledScreen(*folder, source, errors), 0u) << errors;
    ASSERT_TRUE(gui()->loadFile("Test/Screen", nullptr));
    ASSERT_NE(gui()->getStartNode(), nullptr);

    // Four is chosen so that the limit takes effect: 4 + 2 = 6 is held at 5. From the initial 1
    // the result would be 3 and the limit would stay untested.
    menu->textureDetail = 4;
    auto* system = menu->getGuiSystem();
    vesk::tyr3::io::GameInputSnapshot press;
    press.set(vesk::tyr3::io::c_GIOk, 1.0f);
    // The snapshot has to be in place before update, which turns the press into the event and runs
    // the whole action list in the same call. The results can therefore be read right after it.
    system->setInputSnapshot(press, 0);
    ASSERT_TRUE(system->update(0.1f));

    EXPECT_EQ(menu->textureDetail, 5) << "raised by two, held at the limit";
    auto* seen = findAs<quil::Data>("Test/Seen");
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->getFloat(gui()), 4.0f) << "the value the host stored";
    auto* result = findAs<quil::Data>("Test/Result");
    ASSERT_NE(result, nullptr);
    // The action's answer true arrives in the result data as 1.
    EXPECT_EQ(result->getFloat(gui()), 1.0f);
}

TEST_F(MenuHostFixture, TheActionTableRegistersEveryActionUnderItsPage)
{
    const auto functions = registered<kv::ui::MenuFunction>();
    // This counts the registered objects of the host's own function type. Adding an action to the
    // table or removing one changes the number, and this line has to follow.
    EXPECT_EQ(functions.size(), 163u);
    for (const char* path :
         {"Exit/Exit", "Error/ExitWhenError", "Splashscreen/SplashscreenURL", "ContinueLoading",
          "PostShowEvent", "Options/Video/SaveVideoOptions", "Join/Internet/PostHideInternetServers",
          "Join/Lan/PostHideLanServers", "Headings/SortMapDesc", "Sound/PlayLoadMenuStartGame",
          "Options/Controls/Air/DefaultAirControls", "InfoMenu/DeActivateInfoMenu"})
    {
        auto* function = findAs<kv::ui::MenuFunction>(path);
        ASSERT_NE(function, nullptr) << path;
        EXPECT_EQ(function->getHost(), menu.get());
        // The objects are MenuFunctions but report the class info of the base class, which is the
        // type the menu file above names for "ContinueLoading".
        EXPECT_EQ(function->getClassInfo(), quil::Function::classInfo()) << path;
    }
    // An action is found under its own page alone: PostHideLanServers exists under "Join/Lan", and
    // the same name under the internet page finds nothing.
    EXPECT_EQ(find("Join/Internet/PostHideLanServers"), nullptr);
    EXPECT_EQ(find("NoSuchAction"), nullptr);
}

TEST_F(MenuHostFixture, ExitAndExitWhenErrorSetTheQuitRequest)
{
    for (const char* path : {"Exit/Exit", "Error/ExitWhenError"})
    {
        // Cleared for each path; otherwise the second action would pass on the request left by the
        // first.
        setup->quitRequested = false;
        auto* function = findAs<quil::Function>(path);
        ASSERT_NE(function, nullptr);
        EXPECT_TRUE(function->call(gui()));
        EXPECT_TRUE(setup->quitRequested) << path;
    }
}

TEST_F(MenuHostFixture, SplashscreenUrlOpensThePageAndQuits)
{
    // Headless: the page is not opened, and the run says so.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    // The text is copied because the setenv below may invalidate the pointer that getenv returned.
    // After that, driver serves just to tell whether the variable was set at all.
    const std::string previous = driver ? driver : "";
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    testsupport::LogCapture log;
    EXPECT_TRUE(findAs<quil::Function>("Splashscreen/SplashscreenURL")->call(gui()));
    // Quitting does not depend on the page: the request is made although nothing could be opened.
    EXPECT_TRUE(setup->quitRequested);
    EXPECT_TRUE(log.contains("shell open is off without a display: https://kv2031.example.org/"));
    // A variable that was unset is removed again instead of being set to an empty text, since
    // later tests in this process see the same environment.
    if (driver)
        ::setenv("SDL_VIDEODRIVER", previous.c_str(), 1);
    else
        ::unsetenv("SDL_VIDEODRIVER");
}

TEST_F(MenuHostFixture, CampaignAndSkirmishShowNotAvailableAndKeepRunning)
{
    for (const char* path :
         {"Campaign/StartCampaign", "NextSkirmish", "ReplayCampaign",
          "Campaign/ScrollDownCampaignStatisticsList", "Skirmish/ScrollUpSkirmishLevelsList"})
    {
        // Back to zero for each action, so that each has to raise the info box itself. The check
        // below reads it through the bound "ShowInfoText" object, as a menu file would.
        menu->showInfoText = 0;
        auto* function = findAs<quil::Function>(path);
        ASSERT_NE(function, nullptr) << path;
        EXPECT_TRUE(function->call(gui())) << path;
        EXPECT_FALSE(setup->quitRequested) << path;
        EXPECT_EQ(findAs<quil::Data>("ShowInfoText")->getFloat(gui()), 1.0f) << path;
        EXPECT_EQ(wideText(gui(), findAs<quil::Data>("InfoText")), u"Not available") << path;
    }
}

TEST_F(MenuHostFixture, SharedAndDoNothingActionsAnswerTrue)
{
    // The highlight-sound rows share the highlight sound.
    EXPECT_TRUE(findAs<quil::Function>("Options/Video/SelectDisplayModeList")->call(gui()));
    // These answer true without a visible effect, so a menu file that stores the result reads 1
    // and not a failure.
    for (const char* path : {"ContinueLoading", "Join/StartChat", "Chat/SendChat", "PlayIntro"})
        EXPECT_TRUE(findAs<quil::Function>(path)->call(gui())) << path;
    EXPECT_FALSE(setup->quitRequested);
}

TEST_F(MenuHostFixture, PostShowEventArmsTheDelayOnlyOutsideTheMainMenuAndWhenIdle)
{
    // The action answers true in all three situations; whether it armed the delay shows in
    // menuDelay alone.
    auto* post = findAs<quil::Function>("PostShowEvent");
    EXPECT_TRUE(post->call(gui()));
    EXPECT_EQ(menu->menuDelay, 0.0f) << "the main menu shows";
    menu->isMainMenu = false;
    EXPECT_TRUE(post->call(gui()));
    EXPECT_EQ(menu->menuDelay, 2.0f);
    // Half a unit lies between idle (0) and freshly armed (2), so a restarted delay would show as
    // 2 and a cancelled one as 0.
    menu->menuDelay = 0.5f;
    EXPECT_TRUE(post->call(gui()));
    EXPECT_EQ(menu->menuDelay, 0.5f) << "a running delay stays";
}

TEST_F(MenuHostFixture, HostingOverARunningGameAsksForConfirmationFirst)
{
    // A start mode together with a load in progress counts as a running game, even though no game
    // is marked present yet. The first call then just raises the question: it answers true and
    // hosts nothing.
    menu->startingGame = 2;
    menu->loadState = 3;
    EXPECT_TRUE(findAs<quil::Function>("Host/Lan/HostLanGame")->call(gui()));
    EXPECT_EQ(menu->showLanHostDisconnectConfirm, 1);
    EXPECT_EQ(menu->showInternetHostDisconnectConfirm, 0);

    // The start mode and load state from above still hold, so it is the 2 that lets this call past
    // the question. The call uses the answer up: the field is 0 afterwards, and the next attempt
    // would have to ask again.
    menu->showInternetHostDisconnectConfirm = 2; // confirmed
    // The internet host goes the LAN host's way: with no level chosen it stops at the level.
    testsupport::LogCapture log;
    EXPECT_FALSE(findAs<quil::Function>("Host/Internet/HostInternetGame")->call(gui()));
    EXPECT_TRUE(log.contains("Host page: no level chosen"));
    EXPECT_EQ(menu->showInternetHostDisconnectConfirm, 0);
    EXPECT_TRUE(menu->internetHost);

    // A hosted game that runs (its loading over) asks too; without a start mode nothing asks.
    menu->startingGame = 3;
    menu->loadState = 0;
    menu->showLanHostDisconnectConfirm = 0;
    restarts.gamePresent = true;
    EXPECT_TRUE(findAs<quil::Function>("Host/Lan/HostLanGame")->call(gui()));
    EXPECT_EQ(menu->showLanHostDisconnectConfirm, 1);
    // The game is still marked present here. Without a start mode that is not enough to ask, so
    // the call goes straight on to the level check and fails there.
    menu->startingGame = -1;
    menu->showLanHostDisconnectConfirm = 0;
    EXPECT_FALSE(findAs<quil::Function>("Host/Lan/HostLanGame")->call(gui())) << "no level chosen";
    EXPECT_EQ(menu->showLanHostDisconnectConfirm, 0);
}

namespace
{
// Stands for a maker that cannot deliver a system at all. It differs from refusingSystem below,
// which delivers one whose init fails.
Tyr3System* noSystem(float, float)
{
    return nullptr;
}

// A real system object in every respect but init. The inherited constructors let the maker pass
// its two sizes on unchanged.
class RefusingSystem : public Tyr3System
{
public:
    using Tyr3System::Tyr3System;
    bool init() override { return false; }
};

Tyr3System* refusingSystem(float w, float h)
{
    return new RefusingSystem(w, h);
}

// Compares whole texts and counts them, so the tests can require that a failure is reported
// exactly once and not again further up.
int initFailureLines(const testsupport::LogCapture& log)
{
    int lines = 0;
    for (const std::string& text : log.texts())
        if (text == "KvMenu init fails") ++lines;
    return lines;
}
} // namespace

TEST(MenuHostInit, WithoutItsGuiSystemTheProgramRunsWithoutMenus)
{
    // These tests do without the fixture because they need to choose how the host is made.
    apptest::ProgramFolder folder;
    testsupport::LogCapture log;
    kv::ui::GuiMenuSystem& system = kv::ui::guiMenuSystem();
    system.setGuiSystemMaker(&noSystem);
    kv::IMenuService* menu = system.createMenu();
    // The maker is kept in the one shared menu system, so null puts the usual one back before
    // anything is checked. With noSystem left in place, later createMenu calls in this process
    // would give no menu either.
    system.setGuiSystemMaker(nullptr);
    EXPECT_EQ(menu, nullptr);
    EXPECT_EQ(initFailureLines(log), 1);
}

TEST(MenuHostInit, AFailedSystemInitIsLoggedAndTheHostGoesOn)
{
    apptest::ProgramFolder folder;
    testsupport::LogCapture log;
    // Declared last, so the host is destroyed first, while the program folder and the log capture
    // still exist.
    kv::ui::KVMenu menu(&refusingSystem);
    EXPECT_EQ(initFailureLines(log), 1);
    ASSERT_NE(menu.getGuiSystem(), nullptr);
    // Nothing could be registered; the host keeps its objects and frees them.
    EXPECT_NE(menu.loadStateData, nullptr);
    // The 4 is set during the registration of the objects, so that step was still gone through
    // after the failed init.
    EXPECT_EQ(menu.inhibitMenuBehavior, 4);
}

TEST(MenuHostInit, TheShellsMenuSlotMakesThisHost)
{
    apptest::ProgramFolder folder;
    // Both names have to lead to the same object, which is why addresses are compared. What is set
    // on guiMenuSystem() therefore also applies to menus the shell makes.
    EXPECT_EQ(&kv::menuSystem(), &kv::ui::guiMenuSystem());
    std::unique_ptr<kv::IMenuService> menu(kv::menuSystem().createMenu());
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(dynamic_cast<kv::ui::KVMenu*>(menu.get()), nullptr);
    // The name-tag drawer is the HUD's, with the shell's two distances.
    std::unique_ptr<kv::NameTagRenderer> tags(kv::menuSystem().createNameTags(75.0f, 300.0f));
    // The concrete drawer is needed to read the distances back. They differ, so swapped arguments
    // would be noticed.
    auto* hudTags = dynamic_cast<kv::ui::hud::NameTagRenderer*>(tags.get());
    ASSERT_NE(hudTags, nullptr);
    EXPECT_EQ(hudTags->getNameTagDistance(), 75.0f);
    EXPECT_EQ(hudTags->getScopeDistance(), 300.0f);
}

namespace menutest
{
namespace
{
// A continued campaign file sets the campaign options again through "game".
TEST_F(MenuHostFixture, TheCampaignFileSetsTheCampaignOptions)
{
    // Each setter gets a different number, so one that wrote into a neighbour's field would be
    // caught.
    folder->write("Campaign.con", "game.setCampaignAiSkill 3\ngame.setCampaignBotRatio 4\n"
                                  "game.setCampaignNrOfLives 5\ngame.setCampaignDifficulty 6\n"
                                  "game.setCampaignPercentageOfBots 7\ngame.setCampaignPercentageOfCpu 8\n");
    std::string result;
    vesk::tyr3::io::mainConsole->run("Campaign.con", {}, result);
    // Fetched after the script has run, because the options are taken as a value that later
    // setters would not change.
    const kv::CampaignOptions options = menu->getCampaignOptions();
    EXPECT_EQ(options.aiSkill, 3);
    EXPECT_EQ(options.botRatio, 4);
    EXPECT_EQ(options.nrOfLives, 5);
    EXPECT_EQ(options.difficulty, 6);
    EXPECT_EQ(options.percentageOfBots, 7);
    EXPECT_EQ(options.percentageOfCpu, 8);
}
} // namespace
} // namespace menutest
