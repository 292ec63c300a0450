// Joining a server of the internet or local-network page or one typed on the add-server
// page, adding a typed server to the internet list, the connect step with its loading
// screen, and the password page's answers. With a game made earlier in this run the join restarts the program
// into it; the address and port come from servers' answers, so they are checked and handed on as separate
// arguments.
#include "ui/menuhost/KVMenu.h"

#include "ui/menuhost/MenuSessionLink.h"
#include "ui/nodes/KvListBoxData.h"

#include "KVMainNewRend/ServerSettings.h"
#include "KVMainNewRend/Setup.h"
#include "KVMainNewRend/services/InputService.h"
#include "foundation/Log.h"
#include "gui/classes/ValueData.h"
#include "session/matchmaking/Matchmaking.h"
#include "session/matchmaking/PluginFiles.h"

#include <algorithm>
#include <string>

namespace kv::ui
{
namespace
{
// Attempts after which the password page gives up the join.
constexpr i32 MaxPasswordAttempts = 2;

// A decimal port of 1 to 65535.
bool isPortText(const std::string& text)
{
    if (text.empty() || text.size() > 5) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    long value = std::stol(text);
    return value >= 1 && value <= 65535;
}
} // namespace

void KVMenu::joinOrRelaunch(const std::string& address, const std::string& hostPort, bool internet)
{
    if (address.empty() || !isValidServerAddressText(address) || !isPortText(hostPort))
    {
        KV_LOG_AT(vesk::tyr3::LogLog) << "Not a server to join: \"" << scriptSafeText(address)
                                      << "\", port \"" << scriptSafeText(hostPort) << "\"";
        return;
    }
    const std::string target = address + ":" + hostPort;
    if (!menuSessionLink().hasGame())
    {
        connectToServer(target, internet);
        return;
    }
    startingGame = 2;
    if (theSetup) theSetup->dedicated = false;
    menuSessionLink().restartProgramWith({"+joinServer", target, "+isInternet", internet ? "1" : "0"});
}

bool KVMenu::JoinInternetGame()
{
    if (skipNextJoin)
    {
        skipNextJoin = false;
        return true;
    }
    joinSelectedServer(internetServerList, showInternetJoinDisconnectConfirm, true);
    return true;
}

void KVMenu::joinSelectedServer(vesk::quil::KvListBoxData* list, i32& confirm, bool internet)
{
    if (startingGame != -1 && confirm == 0)
    {
        confirm = 1;
        return;
    }
    if (confirm == 2) confirm = 0;
    if (list == nullptr) return;
    std::string address = list->getSelectedText(8);
    std::string hostPort = list->getSelectedText(9);
    if (address.empty()) return;
    saveGeneralOptions();
    if (!menuSessionLink().hasGame()) passwordAttempts = 0;
    joinOrRelaunch(address, hostPort, internet);
}

bool KVMenu::JoinAddServer()
{
    readDataString(ip1Data, ip1);
    std::string portText = std::to_string(port);
    if (startingGame != -1 && showInternetJoinAddDisconnectConfirm == 0)
    {
        showInternetJoinAddDisconnectConfirm = 1;
        return true;
    }
    if (showInternetJoinAddDisconnectConfirm == 2) showInternetJoinAddDisconnectConfirm = 0;
    if (ip1.empty())
    {
        showInternetJoinAddDisconnectConfirm = 0;
        menuDelay = MenuDelaySeconds;
        return true;
    }
    saveGeneralOptions();
    joinOrRelaunch(ip1, portText);
    return true;
}

bool KVMenu::AddServer()
{
    if (addServerWaiting) return true;
    readDataString(ip1Data, ip1);
    std::string portText = std::to_string(port);
    i32 listed = internetServerList ? internetServerList->findRow(8, ip1, 9, portText) : -1;
    if (listed >= 0)
    {
        // The matching row becomes the selection.
        internetServerList->setSelectedRow(listed);
        internetServerList->scrollToRow(listed);
        saveGeneralOptions();
        return true;
    }
    if (lanServerList && lanServerList->findRowByText(8, ip1) >= 0)
    {
        showPopupMessage("ADD_SERVER_ALREADY_EXISTS_LOCAL");
        return true;
    }
    saveGeneralOptions();
    addServerWaiting = true;
    addServerAddress = ip1;
    addServerPort = portText;
    if (vesk::matchmaking::JoinMatchmaking* join = joinMatchmaking())
        join->serverListAuxUpdate(kv::matchmaking::InternetServiceId, ip1, join->findServerId(ip1, portText),
                                  vesk::matchmaking::QuerySingleServer);
    return true;
}

void KVMenu::setDefaultIp(const std::string& address, i32 portNumber)
{
    ip1 = address;
    setStringData(ip1Data, ip1);
    port = portNumber;
}

void KVMenu::connectToServer(std::string address, bool internet)
{
    screenWanted = MenuScreenLoading;
    loadState = 1;
    internetPageActive = internet;
    internetJoin = internet;
    startingGame = 2;
    joining = true;
    LoadGeneralOptions();
    readDataString(playerNameData, playerName);
    if (loadingLevelInfo != nullptr)
    {
        escapeToCancel = lexiconText("LOADING_PRESS_ESCAPE_TO_CANCEL");
        pushText(escapeToCancelData, escapeToCancel);
        loadingLevelName = lexiconText("BRIEFING_CONNECT") + u" " + widenBytes(address);
        pushText(loadingLevelNameData, loadingLevelName);
        showDefaultLoadingPicture = true;
    }
    joinAddress = std::move(address);
    transitionEffect = 2;
    updateBriefing();
    beginJoin();
}

void KVMenu::beginJoin()
{
    bool joined = menuSessionLink().joinServer(joinAddress, playerName, std::string(newPassword));
    if (!joined || !menuSessionLink().hasGame()) return;
    if (!internetJoin)
        menuSessionLink().setConnectionClass(LanConnectionClass);
    else if (lineSpeed >= 1 && lineSpeed <= 4)
        menuSessionLink().setConnectionClass(lineSpeed + 1);
    if (startingGame == 2)
    {
        inGameView = false;
        return;
    }
    inGameView = true;
    if (theSetup && theSetup->threadedInput) theSetup->threadedInput->flush();
}

// ---- the password page

void KVMenu::setJoinPasswordPrompt(i32 state)
{
    showPassword = state;
    passwordPending = false;
}

bool KVMenu::JoinPassword()
{
    readDataString(newPasswordData, newPassword);
    showPassword = 0;
    if (++passwordAttempts > MaxPasswordAttempts) return CancelPassword();
    passwordPending = true;
    reconnectRequest = true;
    return true;
}

bool KVMenu::CancelPassword()
{
    endJoin();
    newPassword.clear();
    setStringData(newPasswordData, newPassword);
    return true;
}

void KVMenu::endJoin()
{
    showPassword = 0;
    passwordPending = false;
    passwordAttempts = 0;
    joining = false;
    showLoadingText = false;
    loadState = 0;
    startingGame = -1;
    screenWanted = MenuScreenMain;
}

// ---- the briefing of the game being joined or hosted

const char* KVMenu::gameTypeKey(i32 mode)
{
    switch (mode)
    {
    case ServerModeCtf:
        return "CTF";
    case ServerModeTdm:
        return "TDM";
    case ServerModeCoop:
        return "COOP";
    default:
        return "CONQUEST";
    }
}

void KVMenu::updateBriefing()
{
    const LevelMenuInfo* info = findLevelMenuInfo(chosenLevelKey);
    briefingText = lexiconText(gameTypeKey(gameType));
    infoMenuGameType = briefingText;
    // A quoted script argument keeps its blanks as '_': the player reads them as blanks.
    objectivesText = info ? widenBytes(info->briefingObjectives) : std::u16string();
    std::replace(objectivesText.begin(), objectivesText.end(), u'_', u' ');
    briefingPicture = info ? info->loadPicture : std::string();
    pushText(briefingTextData, briefingText);
    pushText(infoMenuGameTypeData, infoMenuGameType);
    pushText(objectivesTextData, objectivesText);
    setStringData(briefingPictureData, briefingPicture);
}

// ---- the loading screen and the join failure box

bool KVMenu::CancelLoading()
{
    // A join on its way is given up: its connection closes, the main menu comes back.
    if (joining) menuSessionLink().disconnectClient();
    hostRequest = false;
    endJoin();
    return PlayLoadMenuCancel();
}

bool KVMenu::FailedToJoin()
{
    showFailedToJoin = 0;
    endJoin();
    return true;
}

bool KVMenu::UpdateVersion()
{
    // The server runs another version: the program's patch check takes over.
    showFailedToJoin = 0;
    endJoin();
    saveGeneralOptions();
    menuSessionLink().restartProgramWith({"+checkForPatch", "1"});
    return true;
}

void KVMenu::afterConnect()
{
    // The password was taken: the page and its tries are done with.
    showPassword = 0;
    passwordPending = false;
    passwordAttempts = 0;
    showFailedToJoin = 0;
    startingGame = 2;
    inGameView = true;
    if (theSetup && theSetup->threadedInput) theSetup->threadedInput->flush();
}
} // namespace kv::ui
