// The menu action table: every handler of the menu host as a named function under its page
// path, in table order, then the named data objects.
#include "ui/menus/MenuFunction.h"

#include "gui/backend/Tyr3System.h"

#include <new>

namespace kv::ui
{
namespace
{
// One row per action: registerActions turns each into a MenuFunction object and hands it to the
// GUI system under the row's page. A new action needs no more than a handler in KVMenu and a row
// here. Several rows may share a handler, as the single-player pages do with
// singlePlayerNotAvailable, because each row still gets a function object and a name of its own.
struct ActionRow
{
    // The name the function object is built with. It is separate from the handler's C++ name, and
    // the two may differ: SelectDisplayModeList runs playHighlightSound. Renaming a handler
    // therefore leaves the action's name alone, while changing this string changes what the action
    // is registered as.
    const char* name;
    // The path given to registerObject along with the function. Levels are parted by a slash, as
    // in Options/Controls/Air. Like the name it is a string literal, so the pointer stays valid
    // for the whole run and the row owns nothing.
    const char* page;
    // A pointer to a KVMenu member that takes no arguments and returns a bool. It holds no object;
    // the menu it runs on is supplied by MenuFunction when the action is called. An action that
    // needs to know what was selected has to read that from the menu's own state.
    KVMenu::Handler handler;
};

// The local-network page's post-hide handler has a name of its own: under the internet
// page's name it could never be found.
const ActionRow ActionTable[] = {
    {"Exit", "Exit", &KVMenu::Exit},
    {"ExitWhenError", "Error", &KVMenu::ExitWhenError},
    {"InitProfile", "Profile", &KVMenu::InitProfile},
    {"NewProfile", "Profile", &KVMenu::NewProfile},
    {"UseProfile", "Profile", &KVMenu::UseProfile},
    {"SelectProfile", "Profile", &KVMenu::SelectProfile},
    {"DeleteProfile", "Profile", &KVMenu::DeleteProfile},
    {"ScrollUpProfileList", "Profile", &KVMenu::ScrollUpProfileList},
    {"ScrollDownProfileList", "Profile", &KVMenu::ScrollDownProfileList},
    {"HostInternetGame", "Host/Internet", &KVMenu::HostInternetGame},
    {"HostLanGame", "Host/Lan", &KVMenu::HostLanGame},
    {"InitCreateGame", "Host/Create", &KVMenu::InitCreateGame},
    {"SelectGameType", "Host/Create", &KVMenu::SelectGameType},
    {"SelectLevel", "Host/Create", &KVMenu::SelectLevel},
    {"SelectSelectedLevel", "Host/Create", &KVMenu::SelectSelectedLevel},
    {"AddLevel", "Host/Create", &KVMenu::AddLevel},
    {"RemoveLevel", "Host/Create", &KVMenu::RemoveLevel},
    {"MoveUpLevelsList", "Host/Create", &KVMenu::MoveUpLevelsList},
    {"MoveDownLevelsList", "Host/Create", &KVMenu::MoveDownLevelsList},
    {"ScrollUpLevelsList", "Host/Create", &KVMenu::ScrollUpLevelsList},
    {"ScrollDownLevelsList", "Host/Create", &KVMenu::ScrollDownLevelsList},
    {"ScrollUpSelectedLevelsList", "Host/Create", &KVMenu::ScrollUpSelectedLevelsList},
    {"ScrollDownSelectedLevelsList", "Host/Create", &KVMenu::ScrollDownSelectedLevelsList},
    {"StartInternetJoin", "Join/Internet", &KVMenu::StartInternetJoin},
    {"UpdateInternetServers", "Join/Internet", &KVMenu::UpdateInternetServers},
    {"RefreshInternetServers", "Join/Internet", &KVMenu::RefreshInternetServers},
    {"JoinInternetGame", "Join/Internet", &KVMenu::JoinInternetGame},
    {"SelectInternetServer", "Join/Internet", &KVMenu::SelectInternetServer},
    {"PostHideInternetServers", "Join/Internet", &KVMenu::PostHideInternetServers},
    {"LoadInternetServers", "Join/Internet", &KVMenu::LoadInternetServers},
    {"ScrollUpInternetServerList", "Join/Internet", &KVMenu::ScrollUpInternetServerList},
    {"ScrollDownInternetServerList", "Join/Internet", &KVMenu::ScrollDownInternetServerList},
    {"StartLanJoin", "Join/Lan", &KVMenu::StartLanJoin},
    {"UpdateLanServers", "Join/Lan", &KVMenu::UpdateLanServers},
    {"JoinLanGame", "Join/Lan", &KVMenu::JoinLanGame},
    {"SelectLanServer", "Join/Lan", &KVMenu::SelectLanServer},
    {"ClearLanServers", "Join/Lan", &KVMenu::ClearLanServers},
    {"ScrollUpLanServerList", "Join/Lan", &KVMenu::ScrollUpLanServerList},
    {"ScrollDownLanServerList", "Join/Lan", &KVMenu::ScrollDownLanServerList},
    {"PostHideLanServers", "Join/Lan", &KVMenu::PostHideLanServers},
    {"JoinPassword", "Password", &KVMenu::JoinPassword},
    {"CancelPassword", "Password", &KVMenu::CancelPassword},
    {"ContinueLoading", "", &KVMenu::doNothing},
    {"CancelLoading", "", &KVMenu::CancelLoading},
    {"PostShowEvent", "", &KVMenu::PostShowEvent},
    {"ReplaySkirmish", "", &KVMenu::singlePlayerNotAvailable},
    {"DoneSkirmish", "", &KVMenu::singlePlayerNotAvailable},
    {"NextSkirmish", "", &KVMenu::singlePlayerNotAvailable},
    {"ReplayCampaign", "", &KVMenu::singlePlayerNotAvailable},
    {"DoneCampaign", "", &KVMenu::singlePlayerNotAvailable},
    {"NextCampaign", "", &KVMenu::singlePlayerNotAvailable},
    {"LoadSinglePlayer", "", &KVMenu::LoadSinglePlayer},
    {"StartSinglePlayer", "", &KVMenu::StartSinglePlayer},
    {"CancelSinglePlayer", "", &KVMenu::CancelSinglePlayer},
    {"PlayIntro", "", &KVMenu::doNothing},
    {"AddServer", "Join/AddServer", &KVMenu::AddServer},
    {"JoinAddServer", "Join/AddServer", &KVMenu::JoinAddServer},
    {"FailedToJoin", "Join", &KVMenu::FailedToJoin},
    {"UpdateVersion", "Join", &KVMenu::UpdateVersion},
    {"StartChat", "Join", &KVMenu::doNothing},
    {"Disconnect", "Join/Disconnect", &KVMenu::Disconnect},
    {"ShowServerInfo", "ServerInfo", &KVMenu::ShowServerInfo},
    {"HideServerInfo", "ServerInfo", &KVMenu::HideServerInfo},
    {"ScrollUpPlayerInfoList", "ServerInfo", &KVMenu::ScrollUpPlayerInfoList},
    {"ScrollDownPlayerInfoList", "ServerInfo", &KVMenu::ScrollDownPlayerInfoList},
    {"ScrollUpRulesList", "ServerInfo", &KVMenu::ScrollUpRulesList},
    {"ScrollDownRulesList", "ServerInfo", &KVMenu::ScrollDownRulesList},
    {"ScrollUpLanPlayerInfoList", "ServerInfo", &KVMenu::ScrollUpLanPlayerInfoList},
    {"ScrollDownLanPlayerInfoList", "ServerInfo", &KVMenu::ScrollDownLanPlayerInfoList},
    {"ScrollUpLanRulesList", "ServerInfo", &KVMenu::ScrollUpLanRulesList},
    {"ScrollDownLanRulesList", "ServerInfo", &KVMenu::ScrollDownLanRulesList},
    {"SendChat", "Chat", &KVMenu::doNothing},
    {"ScrollUpChatList", "Chat", &KVMenu::scrollUpChatList},
    {"ScrollDownChatList", "Chat", &KVMenu::scrollDownChatList},
    {"ScrollUpUserList", "Chat", &KVMenu::scrollUpUserList},
    {"ScrollDownUserList", "Chat", &KVMenu::scrollDownUserList},
    {"SayAll", "Chat", &KVMenu::sayAll},
    {"SayTeam", "Chat", &KVMenu::sayTeam},
    {"ScrollUpDisplayModeList", "Options/Video", &KVMenu::ScrollUpDisplayModeList},
    {"ScrollDownDisplayModeList", "Options/Video", &KVMenu::ScrollDownDisplayModeList},
    {"LoadVideoOptions", "Options/Video", &KVMenu::LoadVideoOptions},
    {"SaveVideoOptions", "Options/Video", &KVMenu::SaveVideoOptions},
    {"ResetVideoOptions", "Options/Video", &KVMenu::ResetVideoOptions},
    {"DefaultVideoOptions", "Options/Video", &KVMenu::DefaultVideoOptions},
    {"ChangeVideoPerformance", "Options/Video", &KVMenu::ChangeVideoPerformance},
    {"SelectDisplayModeList", "Options/Video", &KVMenu::playHighlightSound},
    {"ScrollUpCampaignLevelsList", "Campaign", &KVMenu::singlePlayerNotAvailable},
    {"ScrollDownCampaignLevelsList", "Campaign", &KVMenu::singlePlayerNotAvailable},
    {"ScrollUpCampaignStatisticsList", "Campaign", &KVMenu::singlePlayerNotAvailable},
    {"ScrollDownCampaignStatisticsList", "Campaign", &KVMenu::singlePlayerNotAvailable},
    {"InitCampaign", "Campaign", &KVMenu::singlePlayerNotAvailable},
    {"StartCampaign", "Campaign", &KVMenu::singlePlayerNotAvailable},
    {"SelectCampaignLevel", "Campaign", &KVMenu::singlePlayerNotAvailable},
    {"SelectCampaign", "Campaign", &KVMenu::singlePlayerNotAvailable},
    {"NewCampaign", "Campaign", &KVMenu::singlePlayerNotAvailable},
    {"ContinueCampaign", "Campaign", &KVMenu::singlePlayerNotAvailable},
    {"ScrollUpSkirmishLevelsList", "Skirmish", &KVMenu::singlePlayerNotAvailable},
    {"ScrollDownSkirmishLevelsList", "Skirmish", &KVMenu::singlePlayerNotAvailable},
    {"InitSkirmish", "Skirmish", &KVMenu::singlePlayerNotAvailable},
    {"StartSkirmish", "Skirmish", &KVMenu::singlePlayerNotAvailable},
    {"SelectSkirmishLevel", "Skirmish", &KVMenu::singlePlayerNotAvailable},
    {"SortServerAsc", "Headings", &KVMenu::SortServerAsc},
    {"SortServerDesc", "Headings", &KVMenu::SortServerDesc},
    {"SortPlayersAsc", "Headings", &KVMenu::SortPlayersAsc},
    {"SortPlayersDesc", "Headings", &KVMenu::SortPlayersDesc},
    {"SortPingAsc", "Headings", &KVMenu::SortPingAsc},
    {"SortPingDesc", "Headings", &KVMenu::SortPingDesc},
    {"SortGameAsc", "Headings", &KVMenu::SortGameAsc},
    {"SortGameDesc", "Headings", &KVMenu::SortGameDesc},
    {"SortMapAsc", "Headings", &KVMenu::SortMapAsc},
    {"SortMapDesc", "Headings", &KVMenu::SortMapDesc},
    {"LoadSoundOptions", "Options/Sound", &KVMenu::LoadSoundOptions},
    {"SaveSoundOptions", "Options/Sound", &KVMenu::SaveSoundOptions},
    {"ResetSoundOptions", "Options/Sound", &KVMenu::ResetSoundOptions},
    {"DefaultSoundOptions", "Options/Sound", &KVMenu::DefaultSoundOptions},
    {"LoadGeneralOptions", "Options/General", &KVMenu::LoadGeneralOptions},
    {"SaveGeneralOptions", "Options/General", &KVMenu::SaveGeneralOptions},
    {"DefaultGeneralOptions", "Options/General", &KVMenu::DefaultGeneralOptions},
    {"Filter", "Filter", &KVMenu::Filter},
    {"PrimaryMouseButton", "Options/Controls", &KVMenu::PrimaryMouseButton},
    {"SaveAllControls", "Options/Controls", &KVMenu::SaveAllControls},
    {"LoadAllControls", "Options/Controls", &KVMenu::LoadAllControls},
    {"DefaultAllControls", "Options/Controls", &KVMenu::DefaultAllControls},
    {"SaveCommonControls", "Options/Controls/Common", &KVMenu::SaveCommonControls},
    {"LoadCommonControls", "Options/Controls/Common", &KVMenu::LoadCommonControls},
    {"ResetCommonControls", "Options/Controls/Common", &KVMenu::ResetCommonControls},
    {"DefaultCommonControls", "Options/Controls/Common", &KVMenu::DefaultCommonControls},
    {"SaveInfantryControls", "Options/Controls/Infantry", &KVMenu::SaveInfantryControls},
    {"LoadInfantryControls", "Options/Controls/Infantry", &KVMenu::LoadInfantryControls},
    {"ResetInfantryControls", "Options/Controls/Infantry", &KVMenu::ResetInfantryControls},
    {"DefaultInfantryControls", "Options/Controls/Infantry", &KVMenu::DefaultInfantryControls},
    {"SaveLandSeaControls", "Options/Controls/LandSea", &KVMenu::SaveLandSeaControls},
    {"LoadLandSeaControls", "Options/Controls/LandSea", &KVMenu::LoadLandSeaControls},
    {"ResetLandSeaControls", "Options/Controls/LandSea", &KVMenu::ResetLandSeaControls},
    {"DefaultLandSeaControls", "Options/Controls/LandSea", &KVMenu::DefaultLandSeaControls},
    {"SaveAirControls", "Options/Controls/Air", &KVMenu::SaveAirControls},
    {"LoadAirControls", "Options/Controls/Air", &KVMenu::LoadAirControls},
    {"ResetAirControls", "Options/Controls/Air", &KVMenu::ResetAirControls},
    {"DefaultAirControls", "Options/Controls/Air", &KVMenu::DefaultAirControls},
    {"PlayMenuOk", "Sound", &KVMenu::PlayMenuOk},
    {"PlayMenuCancel", "Sound", &KVMenu::PlayMenuCancel},
    {"PlayMenuCheck", "Sound", &KVMenu::PlayMenuCheck},
    {"PlayMenuHighLight", "Sound", &KVMenu::PlayMenuHighLight},
    {"PlayMenuInvalid", "Sound", &KVMenu::PlayMenuInvalid},
    {"PlayMenuUnCheck", "Sound", &KVMenu::PlayMenuUnCheck},
    {"PlayMenuStartGame", "Sound", &KVMenu::PlayMenuStartGame},
    {"PlayLoadMenuOk", "Sound", &KVMenu::PlayLoadMenuOk},
    {"PlayLoadMenuCancel", "Sound", &KVMenu::PlayLoadMenuCancel},
    {"PlayLoadMenuHighLight", "Sound", &KVMenu::PlayLoadMenuHighLight},
    {"PlayLoadMenuStartGame", "Sound", &KVMenu::PlayLoadMenuStartGame},
    {"SendRadioMessage", "Radio", &KVMenu::sendRadioMessage},
    {"SendLocalMessage", "Radio", &KVMenu::sendLocalMessage},
    {"TimeOutCommandInterface", "Radio", &KVMenu::timeOutCommandInterface},
    {"OnKitMouseOver", "Kit", &KVMenu::playHighlightSound},
    {"OnKitSelect", "Kit", &KVMenu::OnKitSelect},
    {"OnSpawnButtonMouseOver", "Kit", &KVMenu::playHighlightSound},
    {"DoneSpawnInterface", "Kit", &KVMenu::DoneSpawnInterface},
    {"CloseSpawnInterface", "Kit", &KVMenu::CloseSpawnInterface},
    {"ChangeTeam", "ChangeTeam", &KVMenu::ChangeTeam},
    {"Suicide", "Suicide", &KVMenu::Suicide},
    {"ShowDepthHudDone", "Submarine", &KVMenu::ShowDepthHudDone},
    {"DeActivateInfoMenu", "InfoMenu", &KVMenu::DeActivateInfoMenu},
    {"SplashscreenURL", "Splashscreen", &KVMenu::SplashscreenURL},
};
} // namespace

// Ties one handler to one menu. The name goes to the Function base, while the host and the handler
// are kept for call. The host is held as a plain pointer, so the menu must live for as long as the
// GUI system can still call the function. Making the object registers nothing; registerActions
// does that as a second step.
MenuFunction::MenuFunction(KVMenu* host, KVMenu::Handler handler, const char* name)
    : Function(name), host(host), handler(handler)
{
}

// The entry point for the GUI system when a page triggers the action. The system argument is left
// unnamed because the handlers work on the menu itself. The handler's result is passed back
// unchanged, so false can mean that the handler reported failure as well as that there was nothing
// to call.
bool MenuFunction::call(vesk::quil::System*)
{
    // Calling a member through a null object would be undefined, so a function without a menu
    // reports false.
    if (!host) return false;
    // The null test comes first, and the && keeps an empty handler from being called. The brackets
    // around host->*handler are required, because the call operator binds tighter than ->* and the
    // expression would not compile without them.
    return handler && (host->*handler)();
}

// Registers everything the menu pages can refer to by name: first the functions of the table, then
// the data objects. The answer says only whether the data went in. A function that was refused
// does not show in it, so a caller that sees true cannot conclude that each action exists.
bool KVMenu::MenuActionTable()
{
    // The result is dropped because registerActions returns true on every path; refusals show up
    // in the log instead.
    registerActions();
    // Last, so that its result becomes the result of the whole registration.
    return registerData();
}

// Makes one function object per row and offers it to the GUI system. The rows stand alone: if the
// one for Exit is refused, ExitWhenError is still tried next. Each run makes new objects for the
// whole table and checks nothing about an earlier run, so a second call would offer every name
// again.
bool KVMenu::registerActions()
{
    // Goes by reference to avoid copying rows, and from top to bottom, so the order of the table
    // is the order of registration.
    for (const ActionRow& row : ActionTable)
    {
        // The nothrow form yields null when memory runs out instead of throwing out of the loop.
        // That null is passed to registerObject like any other object, and the later test of
        // function keeps destroy from being called on it. An accepted object is not touched again
        // here; a refused one is still ours and is released through destroy rather than delete.
        auto* function = new (std::nothrow) MenuFunction(this, row.handler, row.name);
        // A refused registration (a null object included) is logged by the GUI system and
        // leaves the action out.
        if (!guiSystem->registerObject(function, row.page) && function) function->destroy();
    }
    // Reached after all rows have been tried, however many were refused, so the value carries no
    // count and no error. It gives the method the same bool form as registerData.
    return true;
}
} // namespace kv::ui
