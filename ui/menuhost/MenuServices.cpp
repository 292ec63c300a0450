/*
 * Supplies the menu host's lookups, message lines and page actions. Free functions turn names into
 * blend factor numbers, languages and radio voices, and KVMenu members build on them. The state of
 * play is read from startingGame, where -1 means that no start mode is set, 2 joining, 3 hosting,
 * and 0, 1 and 4 a local game. Quitting is a request: the actions set a flag on theSetup and
 * return. Hosting first passes through a confirmation value when a game is already under way.
 */
#include "ui/menuhost/MenuServices.h"

#include "ui/menuhost/KVMenu.h"
#include "ui/menuhost/MenuSessionLink.h"

#include "foundation/Timer.h"
#include "ui/nodes/KvListBoxData.h"

#include "KVMainNewRend/Language.h"
#include "KVMainNewRend/Setup.h"
#include "console/ConsoleBinding.h"
#include "console/ConsoleRegistry.h"
#include "foundation/Log.h"
#include "foundation/StringHelpers.h"
#include "game/Game.h"
#include "gui/backend/Tyr3System.h"
#include "gui/classes/ValueData.h"
#include "platform/win32/Shell.h"
#include "ui/hud/HudNode.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace kv::ui
{
namespace quil = vesk::quil;
using vesk::tyr3::f32;
using vesk::tyr3::i32;

namespace
{
// The order is the numbering: index 0 is number 1, so DST_COLOR at index 4 is 5, and 0 stays free
// for an unknown name. Inserting a name shifts the numbers of those after it.
constexpr const char* BlendFactorNames[] = {"ZERO",
                                            "ONE",
                                            "SRC_COLOR",
                                            "ONE_MINUS_SRC_COLOR",
                                            "DST_COLOR",
                                            "ONE_MINUS_DST_COLOR",
                                            "SRC_ALPHA",
                                            "ONE_MINUS_SRC_ALPHA",
                                            "DST_ALPHA",
                                            "ONE_MINUS_DST_ALPHA",
                                            "SRC_ALPHA_SATURATE"};

struct VoiceRow
{
    const char* templateName;
    const char* language;
};
// voiceLanguageOfTemplate() returns the language as written here, and armyRadioVoice() compares it
// exactly, so a change of spelling must be made in both.
constexpr VoiceRow VoiceLanguages[] = {
    {"NorthSoldier", "German"},   {"NorthDesertSoldier", "German"}, {"IsleSoldier", "English"},
    {"WestSoldier", "UsEnglish"}, {"EastSoldier", "Russian"},       {"CoastSoldier", "Japanese"},
};

// Single precision, as the HUD's bearings have always been computed.
constexpr f32 HalfPi = 1.5707964f;
constexpr f32 Pi = 3.1415927f;

// The page "SplashscreenURL" opens (console variable Menu.publisherUrl).
std::string& publisherUrl()
{
    // A function-local static is built on first use, so the string exists even if console
    // registration asks for it during static initialisation.
    static std::string url = "https://kv2031.example.org/";
    return url;
}

KV_CONSOLE_METHOD_LIST(menuHostConsoleMethods)
KV_CONSOLE_OBJECT(menuSettingsObject, menuHostConsoleMethods, "Menu", vesk::tyr3::io::ConsoleAccess::Full);
KV_CONSOLE_VARIABLE(menuSettingsObject, "publisherUrl", publisherUrl());
const bool menuHostConsoleRegistered =
    vesk::tyr3::io::consoleRegistry().registerMethods(menuHostConsoleMethods());

void requestQuit()
{
    if (theSetup) theSetup->quitRequested = true;
}

} // namespace

// The cast to unsigned char matters where char is signed: byte 0xE9 becomes 0x00E9, while a direct
// conversion would give 0xFFE9.
std::u16string widenBytes(const std::string& text)
{
    std::u16string wide;
    wide.reserve(text.size());
    for (char c : text)
        wide.push_back(char16_t(static_cast<unsigned char>(c)));
    return wide;
}

std::string logText(const std::u16string& text)
{
    std::string shown;
    shown.reserve(text.size());
    for (char16_t c : text)
        shown += c == u'\n' ? ' ' : c < 0x80 ? char(c) : '?';
    return shown;
}

KVMenu* programMenuHost()
{
    return theSetup ? dynamic_cast<KVMenu*>(theSetup->getMenu()) : nullptr;
}

bool hasProgramMenuHost()
{
    return programMenuHost() != nullptr;
}

i32 blendFuncFromString(const std::string& name)
{
    for (i32 i = 0; i < i32(std::size(BlendFactorNames)); ++i)
        if (vesk::tyr3::equalsNoCase(name, BlendFactorNames[i])) return i + 1;
    return 0;
}

std::string blendFuncToString(i32 number)
{
    if (number < 1 || number > i32(std::size(BlendFactorNames))) return {};
    return BlendFactorNames[number - 1];
}

std::string menuLanguageFor(const std::string& installedLanguage)
{
    if (installedLanguage == "Japanese" || installedLanguage == "German") return installedLanguage;
    return "UsEnglish";
}

std::string voiceLanguageOfTemplate(const std::string& soldierTemplateName)
{
    for (const VoiceRow& row : VoiceLanguages)
        if (vesk::tyr3::equalsNoCase(soldierTemplateName, row.templateName)) return row.language;
    return {};
}

// IsleSoldier gives 1 on the blue side but 3 on the red, which has just 3 and 4. A template
// outside the table has an empty language and ends at 3 or 0.
i32 armyRadioVoice(const std::string& soldierTemplateName, bool redSide)
{
    const std::string language = voiceLanguageOfTemplate(soldierTemplateName);
    if (redSide) return language == "Japanese" ? 4 : 3;
    if (language == "English") return 1;
    if (language == "Russian") return 2;
    return 0;
}

// Angles run from the negative x axis through positive z, a quarter turn for each quadrant. From
// (0, 0) to (1, 1) in x/z, dx and dz are 1, the base is pi / 4 and HalfPi is added, giving 3 pi /
// 4. The heights are not used.
f32 bearingBetween(f32 x1, f32, f32 z1, f32 x2, f32, f32 z2)
{
    const f32 dx = std::fabs(x1 - x2);
    const f32 dz = std::fabs(z1 - z2);
    const bool upLeft = x2 < x1 && z2 > z1;
    const bool downRight = x2 > x1 && z2 < z1;
    f32 base = 0.0f;
    if (dz != 0.0f) base = upLeft || downRight ? std::atan(dz / dx) : std::atan(dx / dz);
    if (upLeft) return base;
    if (x2 > x1 && z2 > z1) return base + HalfPi;
    if (downRight) return base + Pi;
    return base + 3.0f * HalfPi;
}

// ---- the host's services

std::string KVMenu::getMenuLanguage()
{
    return menuLanguageFor(getInstalledLanguageName());
}

// With localizedDialog set, all soldiers speak the menu language; otherwise the template decides,
// and one outside the table falls back to the menu language.
std::string KVMenu::getVoiceLanguage(const std::string& soldierTemplateName)
{
    if (localizedDialog) return getMenuLanguage();
    std::string language = voiceLanguageOfTemplate(soldierTemplateName);
    return language.empty() ? getMenuLanguage() : language;
}

bool KVMenu::setScoreBoard(bool on)
{
    showScoreBoard = on;
    return on;
}

// Counting from 0, returns 0 on two calls and 1 on the third: the counter runs 0, 1, 2, and (old +
// 1) / 3 in whole numbers is 1 for 2 alone.
i32 KVMenu::everyThirdCall()
{
    const i32 old = everyThirdCounter;
    everyThirdCounter = (everyThirdCounter + 1) % 3;
    return (old + 1) / 3;
}

// A delay that is already set is left as it is, so showing another page does not restart it.
bool KVMenu::armMenuDelay()
{
    if (menuDelay == 0.0f && !isMainMenu) menuDelay = MenuDelaySeconds;
    return true;
}

bool KVMenu::resetInitEffect()
{
    initEffect = 0;
    return true;
}

bool KVMenu::isHosting()
{
    return startingGame == 3;
}

bool KVMenu::hasStartMode()
{
    return startingGame != -1;
}

bool KVMenu::isMenuActive()
{
    // The main menu, the in-game menu and the loading screen: the screens the console may
    // open over.
    return screenShown == MenuScreenMain || screenShown == MenuScreenInGame ||
           screenShown == MenuScreenLoading;
}

bool KVMenu::isJoiningOrHosting()
{
    return startingGame == 2 || startingGame == 3;
}

bool KVMenu::isLocalGame() const
{
    return startingGame == 0 || startingGame == 1 || startingGame == 4;
}

bool KVMenu::toggleHudDebugMap()
{
    hud::HudNode* node = getHudNode();
    if (!node) return false;
    node->toggleDebugMap();
    return node->isDebugMap();
}

void KVMenu::readDataString(quil::Data* data, std::string& out)
{
    char buffer[256] = {};
    if (data && guiSystem) data->getString(guiSystem.get(), buffer, int(sizeof buffer));
    out = buffer;
}

void KVMenu::printIp()
{
    if (!game::getLocalPlayer()) return;
    addGameMessage(widenBytes(joinedServerAddress), 0);
}

void KVMenu::printLevelName()
{
    if (!game::getLocalPlayer() || !levelNameKey) return;
    addGameMessage(lexiconText(levelNameKey), 0);
}

// messageTimes gets one time for each message in the order of the rows, so a removal at the top
// must take both. The second parameter is not used, and without a list the text is neither shown
// nor logged.
void KVMenu::addGameMessage(const std::u16string& text, i32)
{
    if (!messageList) return;
    // The log keeps what the player was shown: the kill, death and chat lines.
    KV_LOG_AT(vesk::tyr3::LogLog) << "Game message: " << logText(text);
    // Column 0 stays empty; the text stands in column 1 at the list's text offset.
    messageList->addTextCell(0, std::string(), 1.0f, 1.0f, 1.0f, 1.0f);
    messageList->addWideTextCell(1, text, 1.0f, 1.0f, 1.0f, 1.0f);
    messageTimes.push_back(vesk::tyr3::getTime());
    while (messageList->getNumRows() > MessageLineLimit)
    {
        messageList->removeRow(0);
        if (!messageTimes.empty()) messageTimes.erase(messageTimes.begin());
    }
}

void KVMenu::showNotAvailableBox()
{
    static constexpr const char* Key = "INFO_MESSAGE_NOT_AVAILABLE";
    std::u16string text = lexiconText(Key);
    // Getting the key itself back is taken as a missing lexicon entry, and the English text is
    // shown instead.
    if (text == widenBytes(Key)) text = u"Not available";
    infoText = text;
    pushText(infoTextData, infoText);
    showInfoText = 1;
}

// ---- menu actions

bool KVMenu::Exit()
{
    saveServerList();
    requestQuit();
    return true;
}

// Quits without saving the server list, in contrast to Exit().
bool KVMenu::ExitWhenError()
{
    requestQuit();
    return true;
}

// A page that does not open is just logged; the wait, the save and the quit follow either way. The
// wait blocks the calling thread for one second.
bool KVMenu::SplashscreenURL()
{
    const platform::win32::ShellResult opened = platform::win32::shellOpen(publisherUrl());
    if (!opened.ok) KV_LOG_AT(vesk::tyr3::LogLog) << "The publisher's page was not opened: " << opened.error;
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    saveServerList();
    requestQuit();
    return true;
}

bool KVMenu::PostShowEvent()
{
    return armMenuDelay();
}

bool KVMenu::HostInternetGame()
{
    return hostGame(true);
}

bool KVMenu::HostLanGame()
{
    return hostGame(false);
}

// True tells the caller to stop, since the question has now been raised. The first call over a
// game moves confirmation from 0 to 1; once it has become 2, the next call sets it back to 0 and
// returns false, so the action goes ahead.
bool KVMenu::askToLeaveRunningGame(i32& confirmation)
{
    // Our load state is back to 0 once the game runs: a running game asks as a loading one does.
    if (hasStartMode() && (loadState != 0 || menuSessionLink().hasGame()) && confirmation == 0)
    {
        confirmation = 1;
        PlayMenuCancel();
        return true;
    }
    if (confirmation == 2) confirmation = 0;
    return false;
}

bool KVMenu::hostGame(bool internet)
{
    if (askToLeaveRunningGame(internet ? showInternetHostDisconnectConfirm : showLanHostDisconnectConfirm))
        return true;
    // Set before hostLevel(), since startServerReporting() reads internetHost while
    // hostPageStarting is set.
    internetHost = internet;
    return hostLevel();
}

bool KVMenu::singlePlayerNotAvailable()
{
    showNotAvailableBox();
    return true;
}

bool KVMenu::doNothing()
{
    return true;
}

bool KVMenu::playHighlightSound()
{
    return PlayMenuHighLight();
}

void KVMenu::showSelectedItem(i32 slot)
{
    if (theSetup) theSetup->selectedItemNumber = slot;
}

// Both join modes become startingGame 2; internetJoin keeps them apart, and reconnectToServer()
// reads it to choose the connection class. Other modes leave internetJoin unchanged.
void KVMenu::setStartMode(i32 mode)
{
    if (mode == StartModeJoinInternet || mode == StartModeJoinLan)
    {
        internetJoin = mode == StartModeJoinInternet;
        startingGame = 2;
        return;
    }
    startingGame = mode;
}

bool KVMenu::DeActivateInfoMenu()
{
    infoMenuHeading.clear();
    infoMenuGameType.clear();
    pushText(infoMenuHeadingData, infoMenuHeading);
    pushText(infoMenuGameTypeData, infoMenuGameType);
    setStringData(infoMenuObjectivesData, infoMenuObjectives = std::string());
    // One index serves four arrays, so the other three must be at least as long as
    // infoMenuGeneralInfo.
    for (std::size_t i = 0; i < infoMenuGeneralInfo.size(); ++i)
    {
        infoMenuGeneralInfo[i].clear();
        pushText(infoMenuGeneralInfoData[i], {});
        infoMenuComments[i].clear();
        setStringData(infoMenuCommentData[i], {});
    }
    if (theSetup && theSetup->gameRunning) theSetup->menusActive = false;
    return PlayMenuOk();
}
} // namespace kv::ui
