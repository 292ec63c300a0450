// The menu host's request pass: requests that menu actions and console members leave in the
// host are carried out one per frame, after the frame render; and the launch settings and
// display modes the pass and the screens use.
#include "ui/menuhost/KVMenu.h"

#include "ui/menuhost/MatchmakingFront.h"
#include "ui/menuhost/MenuSessionLink.h"

#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/SubShaderBuilderInterfaces.h"
#include "KVMainNewRend/AppSettingsConsole.h"
#include "KVMainNewRend/GraphicsSide.h"
#include "KVMainNewRend/Setup.h"
#include "foundation/Log.h"
#include "gui/backend/Tyr3System.h"
#include "gui/core/Action.h"

#include <utility>

namespace kv::ui
{
namespace
{
struct TextureDetailRow
{
    u32 detailReduction;
    f32 mipMapBias;
};
// By texture detail 1 to 5.
constexpr TextureDetailRow TextureDetails[] = {{3, 0.0f}, {2, 0.0f}, {1, 0.0f}, {0, 0.0f}, {0, -1.5f}};

constexpr u32 VideoApplyTextureDetail = 2;
constexpr u32 VideoApplyLightmaps = 4;
} // namespace

void KVMenu::processRequests()
{
    if (matchmakingFront) matchmakingFront->update();
    if (skipFrameRequest)
    {
        skipFrameRequest = false;
        return;
    }
    if (startGameRequest)
    {
        startCampaignGame();
        startGameRequest = false;
        return;
    }
    if (hostRequest)
    {
        hostRequest = false;
        hostChosenLevel();
        return;
    }
    if (reconnectRequest)
    {
        reconnectToServer();
        reconnectRequest = false;
        return;
    }
    if (videoApplyMask != 0)
    {
        applyVideoRequest();
        return;
    }
    if (soundApplyRequest != 0)
    {
        applySoundSettings();
        closeMessageBox();
        if (soundApplyRequest == 2) showMessageBox("CONFIRMATION_SAVE_RESTART_GAME");
        soundApplyRequest = 0;
    }
}

void KVMenu::startCampaignGame()
{
    i32 firstSide = 1, secondSide = 1, lives = 0;
    f32 aiSkill = 0.5f;
    getLocalGameSettings(true, firstSide, secondSide, lives, aiSkill);
    if (campaignTeam == 1) std::swap(firstSide, secondSide);
    // The program's local-game start takes these and does nothing with them.
    loadingLevelName = lexiconText(chosenLevelKey.c_str());
    pushText(loadingLevelNameData, loadingLevelName);
    transitionEffect = 5;
    loadState = 2;
    if (theSetup) AppSettingsConsole(*theSetup).toggleGamePause(true);
}

void KVMenu::reconnectToServer()
{
    if (!menuSessionLink().reconnect(std::string(newPassword))) return;
    i32 connectionClass = 0;
    if (!internetJoin)
        connectionClass = LanConnectionClass;
    else if (lineSpeed >= 0 && lineSpeed <= 3)
        connectionClass = lineSpeed + 2;
    if (connectionClass != 0) menuSessionLink().setConnectionClass(connectionClass);
    afterConnect();
    if (theSetup) theSetup->menusActive = false;
}

void KVMenu::joinFromCommandLine(const std::string& address)
{
    if (!theSetup) return;
    // A joined game: Escape puts the in-game menu up over it, as after a join from the menus.
    if (theSetup->joinServer(address, getPlayerName(), getSkirmishTeam(), commandLineJoinPassword))
        startingGame = 2;
}

void KVMenu::joinLanServer(const std::string& address)
{
    joinFromCommandLine(address);
    if (startingGame == 2 && menuSessionLink().hasGame())
        menuSessionLink().setConnectionClass(LanConnectionClass);
}

void KVMenu::hostFromCommandLine()
{
    if (!theSetup) return;
    theSetup->startServerFromSettings();
    // A hosted game: Escape puts the menus up over it.
    if (theSetup->gameRunning)
    {
        startingGame = StartModeHost;
        return;
    }
    // The level could not be hosted: the main menu says so, and why.
    screenWanted = MenuScreenMain;
    showHostFailure();
}

void KVMenu::applyVideoRequest()
{
    if ((videoApplyMask & VideoApplyTextureDetail) && textureDetail >= 1 && textureDetail <= 5)
    {
        // A detail outside the table keeps the texture settings in force.
        const TextureDetailRow& row = TextureDetails[textureDetail - 1];
        vesk::tyr3::rend::ITextureManager* textures = vesk::tyr3::rend::getTextureManager();
        if (textures) textures->setSkipMipmaps(row.detailReduction);
        if (GraphicsSide* side = graphicsSide()) side->settings.setMipMapBias(row.mipMapBias);
        if (textures) textures->reloadAll();
    }
    if (videoApplyMask & VideoApplyLightmaps)
        if (vesk::tyr3::rend::IStandardMeshSubShaderBuilder* meshes =
                vesk::tyr3::rend::getStandardMeshBuilder())
            meshes->setLightmapEnable(lightmaps);
    closeMessageBox();
    appliedTextureDetail = textureDetail;
    appliedLightmaps = lightmaps;
    videoApplyMask = 0;
}

void KVMenu::getLocalGameSettings(bool campaign, i32& firstSide, i32& secondSide, i32& lives,
                                  f32& aiSkill) const
{
    const i32 skill = campaign ? campaignAiSkill : skirmishAiSkill;
    const i32 ratio = campaign ? campaignBotRatio : skirmishBotRatio;
    aiSkill = skill == 1 ? 0.25f : skill == 3 ? 0.75f : skill == 4 ? 1.0f : 0.5f;
    firstSide = ratio == 2 ? 3 : 1;
    secondSide = ratio == 2 ? 4 : ratio == 3 ? 2 : ratio == 4 ? 3 : 1;
    lives = campaign ? campaignNrOfLives : skirmishNrOfLives;
}

void KVMenu::useMenuDisplayMode()
{
    currentDisplayMode = {800, 600, 32, 0};
    applyVideoSettings();
}

void KVMenu::useGameDisplayMode()
{
    currentDisplayMode = gameDisplayMode;
    applyVideoSettings();
}

bool KVMenu::runAction(const char* page, const char* name)
{
    if (!guiSystem || !name) return false;
    const std::string path = page && *page ? std::string(page) + "/" + name : std::string(name);
    auto* function = dynamic_cast<vesk::quil::Function*>(guiSystem->findNamedObject(path.c_str()));
    return function && function->call(guiSystem.get());
}
} // namespace kv::ui
