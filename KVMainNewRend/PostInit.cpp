#include "KVMainNewRend/AppGraphics.h"
#include "KVMainNewRend/GraphicsSide.h"
#include "KVMainNewRend/SettingsPaths.h"
#include "KVMainNewRend/Setup.h"
#include "KVMainNewRend/services/GameService.h"
#include "KVMainNewRend/services/InputService.h"
#include "KVMainNewRend/services/MenuService.h"
#include "KVMainNewRend/services/MeshRenderingService.h"
#include "KVMainNewRend/services/SoundService.h"
#include "KVMainNewRend/services/WorldSceneService.h"

#include "console/IConsole.h"
#include "foundation/Log.h"
#include "foundation/Timer.h"

namespace kv
{
using namespace vesk::tyr3;

void Setup::runSettingsScript(const std::string& path)
{
    std::string result;
    if (!io::mainConsole->run(path, io::ScriptArguments{}, result))
        KV_LOG_AT(LogLog) << "Settings script skipped: " << (result.empty() ? path : result);
}

// The second half of the start-up, step by step.
bool Setup::postInit()
{
    if (graphics && !graphics->createFonts()) return failStart(FatalFailure::NoFonts);
    soundStarted = soundSystem().startSound();
    if (!soundStarted) KV_LOG_AT(LogLog) << "Sound does not run";
    loadSettingsScripts();
    soundSystem().applySoundOutput();
    initTime();
    startMenus();
    if (menu) menu->loadLevelsAndProfile();

    if (!currentGame() && (dedicated || !graphicsEnabled))
    {
        startServerFromSettings();
        // A server nobody can join, or one more open than its settings say, does not run on.
        if (!hostFailure.empty()) return failStart(hostFailureKind, hostFailure);
        return true;
    }

    if (gameRunning || !useMenu || !menu) return true;
    handOverCommandLineRequest(*menu);
    return true;
}

void Setup::handOverCommandLineRequest(IMenuService& host)
{
    if (continueSkirmish)
    {
        continueSkirmish = false;
        host.setStartMode(StartModeSkirmish);
        host.Exit();
    }
    else if (continueCampaign)
    {
        continueCampaign = false;
        host.continueCampaign(campaignProfile, campaignId, newCampaign);
    }
    else if (joinRequested)
    {
        joinRequested = false;
        if (!password.empty()) host.setJoinPassword(password);
        host.setStartMode(joinIsInternet ? StartModeJoinInternet : StartModeJoinLan);
        if (joinIsInternet)
            host.joinInternetServer(joinAddress);
        else
            host.joinLanServer(joinAddress);
    }
    else if (hostServer && !dedicated)
    {
        hostServer = false;
        host.setStartMode(StartModeHost);
        host.hostFromCommandLine();
    }
    else if (goToInterface >= 0)
    {
        host.goToInterface(goToInterface);
        goToInterface = -1;
    }
}

bool Setup::loadSettingsScripts()
{
    prepareProfiles();
    clearReadOnlyFiles(resolveReadPath("Settings/"));
    clearReadOnlyFiles(resolveReadPath("Settings/Restart/"));
    runSettingsScript(resolveReadPath("Settings/Default.con"));
    runSettingsScript(resolveReadPath("Settings/Profile.con"));

    if (menu)
        menu->loadProfileOptions();
    else
        loadProfileControls();
    if (!playerName.empty() && menu) menu->setPlayerName(playerName);
    if (threadedInput) threadedInput->setGameControlMap("defaultGameControlMap");
    return true;
}

bool Setup::startMenus()
{
    if (!useMenu)
    {
        if (menu) menu->loadMenuSounds();
        menusActive = false;
        return true;
    }
    // Without a menu host there is no menu to show: the world is drawn from the start.
    menusActive = menu != nullptr;
    if (!menu) return true;
    menu->loadMenuFiles(restartFlag ? 6 : 7);
    menu->loadMenuSounds();
    return true;
}

void Setup::runGameInitScript(const std::string& /*unused*/)
{
    if (gameRunning) stopGame();
    forgetScriptedWorld();
    gameRunning = true;
    meshRendering().prepareTrees();
    runSettingsScript("Kv2031/Game/Init.con");
    runSettingsScript("Animations/AnimationStates.con");
}

void Setup::forgetScriptedWorld()
{
    // Objects and object templates first: they hold the geometry templates' instances.
    worldScene().clearTemplates();
    meshRendering().forgetGeometryTemplates();
}

bool Setup::stopGame()
{
    if (!gameRunning) return false;
    gameRunning = false;
    IGameService* game = currentGame();
    if (game) game->endGame();
    // The next level builds its own sky: no cloud or sun of this one stays.
    worldScene().clearSky();
    worldScene().clearWorld();
    soundSystem().clearLevelSounds();
    if (game)
    {
        game->afterEndGame();
        setCurrentGame(nullptr);
    }
    // The players of this machine went with the game: a game started after it makes its own.
    localPlayers.clear();
    newestLocalPlayer = -1;
    // The menus' frames are drawn again: none is dropped for the game's last tick.
    if (GraphicsSide* side = graphicsSide()) side->views.forgetExtrapolatedFrame();
    return true;
}
} // namespace kv
