// Every menu action under its page: the table below names them by page, as the menu files
// refer to them ("Join/Internet/JoinInternetGame"; the root's without a page).
#include "MenuHostFixture.h"

#include "ui/menus/MenuFunction.h"

#include <regex>
#include <sstream>

namespace
{
using menutest::MenuHostFixture;

// Proves that the menu host registers an action object for every path in the text table below. The
// table is plain text that the test parses: it cuts the text into lines, finds the page heads in a
// line, takes the backquoted names after each head and looks up page, slash and name. The layout
// therefore matters: a head ends in a colon and a space, and its names stand on the same line. Two
// totals at the end catch names lost in parsing and actions that the table does not list.
const char* const ActionsByPage = R"("Exit": `Exit`.
"Error": `ExitWhenError`.
"Profile": `InitProfile`, `NewProfile`, `UseProfile`, `SelectProfile`, `DeleteProfile`, `ScrollUpProfileList`, `ScrollDownProfileList`.
"Host/Internet": `HostInternetGame`. "Host/Lan": `HostLanGame`.
"Host/Create": `InitCreateGame`, `SelectGameType`, `SelectLevel`, `SelectSelectedLevel`, `AddLevel`, `RemoveLevel`, `MoveUpLevelsList`, `MoveDownLevelsList`, `ScrollUpLevelsList`, `ScrollDownLevelsList`, `ScrollUpSelectedLevelsList`, `ScrollDownSelectedLevelsList`.
"Join/Internet": `StartInternetJoin`, `UpdateInternetServers`, `RefreshInternetServers`, `JoinInternetGame`, `SelectInternetServer`, `PostHideInternetServers`, `LoadInternetServers`, `ScrollUpInternetServerList`, `ScrollDownInternetServerList`.
"Join/Lan": `StartLanJoin`, `UpdateLanServers`, `JoinLanGame`, `SelectLanServer`, `ClearLanServers`, `ScrollUpLanServerList`, `ScrollDownLanServerList`.
"Password": `JoinPassword`, `CancelPassword`.
no page (the root): `ContinueLoading`, `CancelLoading`, `PostShowEvent`, `ReplaySkirmish`, `DoneSkirmish`, `NextSkirmish`, `ReplayCampaign`, `DoneCampaign`, `NextCampaign`, `LoadSinglePlayer`, `StartSinglePlayer`, `CancelSinglePlayer`, `PlayIntro`.
"Join/AddServer": `AddServer`, `JoinAddServer`.
"Join": `FailedToJoin`, `UpdateVersion`, `StartChat`.
"Join/Disconnect": `Disconnect`.
"ServerInfo": `ShowServerInfo`, `HideServerInfo`, `ScrollUpPlayerInfoList`, `ScrollDownPlayerInfoList`, `ScrollUpRulesList`, `ScrollDownRulesList`, `ScrollUpLanPlayerInfoList`, `ScrollDownLanPlayerInfoList`, `ScrollUpLanRulesList`, `ScrollDownLanRulesList`.
"Chat": `SendChat`, `ScrollUpChatList`, `ScrollDownChatList`, `ScrollUpUserList`, `ScrollDownUserList`, `SayAll`, `SayTeam`.
"Options/Video": `ScrollUpDisplayModeList`, `ScrollDownDisplayModeList`, `LoadVideoOptions`, `SaveVideoOptions`, `ResetVideoOptions`, `DefaultVideoOptions`, `ChangeVideoPerformance`, `SelectDisplayModeList`.
"Campaign": `ScrollUpCampaignLevelsList`, `ScrollDownCampaignLevelsList`, `ScrollUpCampaignStatisticsList`, `ScrollDownCampaignStatisticsList`, `InitCampaign`, `StartCampaign`, `SelectCampaignLevel`, `SelectCampaign`, `NewCampaign`, `ContinueCampaign`.
"Skirmish": `ScrollUpSkirmishLevelsList`, `ScrollDownSkirmishLevelsList`, `InitSkirmish`, `StartSkirmish`, `SelectSkirmishLevel`.
"Headings": `SortServerAsc`, `SortServerDesc`, `SortPlayersAsc`, `SortPlayersDesc`, `SortPingAsc`, `SortPingDesc`, `SortGameAsc`, `SortGameDesc`, `SortMapAsc`, `SortMapDesc`.
"Options/Sound": `LoadSoundOptions`, `SaveSoundOptions`, `ResetSoundOptions`, `DefaultSoundOptions`.
"Options/General": `LoadGeneralOptions`, `SaveGeneralOptions`, `DefaultGeneralOptions`.
"Filter": `Filter`.
"Options/Controls": `PrimaryMouseButton`, `SaveAllControls`, `LoadAllControls`, `DefaultAllControls`.
"Options/Controls/Common": `SaveCommonControls`, `LoadCommonControls`, `ResetCommonControls`, `DefaultCommonControls`; "Options/Controls/Infantry": `SaveInfantryControls`, `LoadInfantryControls`, `ResetInfantryControls`, `DefaultInfantryControls`; "Options/Controls/LandSea": `SaveLandSeaControls`, `LoadLandSeaControls`, `ResetLandSeaControls`, `DefaultLandSeaControls`; "Options/Controls/Air": `SaveAirControls`, `LoadAirControls`, `ResetAirControls`, `DefaultAirControls`.
"Sound": `PlayMenuOk`, `PlayMenuCancel`, `PlayMenuCheck`, `PlayMenuHighLight`, `PlayMenuInvalid`, `PlayMenuUnCheck`, `PlayMenuStartGame`, `PlayLoadMenuOk`, `PlayLoadMenuCancel`, `PlayLoadMenuHighLight`, `PlayLoadMenuStartGame`.
"Radio": `SendRadioMessage`, `SendLocalMessage`, `TimeOutCommandInterface`.
"Kit": `OnKitMouseOver`, `OnKitSelect`, `OnSpawnButtonMouseOver`, `DoneSpawnInterface`, `CloseSpawnInterface`. "ChangeTeam": `ChangeTeam`. "Suicide": `Suicide`.
"Submarine": `ShowDepthHudDone`.
"InfoMenu": `DeActivateInfoMenu`.
"Splashscreen": `SplashscreenURL`.
)";

// Works in two passes over a line, heads first and then names, because a line may hold several
// pages. The lookups use EXPECT, so one run reports every missing path.
TEST_F(MenuHostFixture, EveryActionIsRegisteredUnderItsPage)
{
    std::istringstream lines(ActionsByPage);
    // The root's wording takes the second branch, where the group matches nothing. Its page is
    // then an empty string, which later selects a path without a slash.
    const std::regex head("(?:\"([^\"]+)\"|no page \\(the root\\)): ");
    const std::regex name("`([^`]+)`");
    int count = 0;
    for (std::string line; std::getline(lines, line);)
    {
        // Each page head, then its names up to the next head.
        std::vector<std::pair<std::string, std::size_t>> heads;
        // Stores the page with the offset just after its head, which is where its names begin. The
        // "Host/Internet" line gives two entries, the second for "Host/Lan".
        for (std::sregex_iterator it(line.begin(), line.end(), head), end; it != end; ++it)
            heads.push_back({(*it)[1], std::size_t(it->position() + it->length())});
        for (std::size_t h = 0; h < heads.size(); ++h)
        {
            // The next head's stored offset is its end, so this body also takes in the text of
            // that head. That does no harm, because heads have no backquotes and the name pattern
            // finds nothing in them.
            const std::size_t stop = h + 1 < heads.size() ? heads[h + 1].second : line.size();
            const std::string body = line.substr(heads[h].second, stop - heads[h].second);
            for (std::sregex_iterator n(body.begin(), body.end(), name), end; n != end; ++n)
            {
                // "Host/Lan" with `HostLanGame` gives "Host/Lan/HostLanGame", while the root's
                // `PlayIntro` stays "PlayIntro".
                const std::string path = heads[h].first.empty() ? std::string((*n)[1])
                                                                : heads[h].first + "/" + std::string((*n)[1]);
                EXPECT_NE(findAs<kv::ui::MenuFunction>(path), nullptr) << path;
                // Counts the names read, whether found or not, so the total below checks the
                // parsing and not the registration.
                ++count;
            }
        }
    }
    // With the local-network page's post-hide handler under its own name.
    EXPECT_EQ(count, 162);
    // This path is not in the table, so it is looked up by itself.
    EXPECT_NE(findAs<kv::ui::MenuFunction>("Join/Lan/PostHideLanServers"), nullptr);
    // The 162 names of the table and the one above make 163. An action added to the host without a
    // table entry fails here, so a new one needs its name in the table and both numbers raised.
    EXPECT_EQ(registered<kv::ui::MenuFunction>().size(), 163u);
}
} // namespace
