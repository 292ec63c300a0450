#include "KVMainNewRend/AppGraphics.h"
#include "KVMainNewRend/SettingsPaths.h"
#include "KVMainNewRend/Setup.h"

#include "console/IConsole.h"
#include "foundation/Log.h"
#include "foundation/Timer.h"

namespace kv
{
using namespace vesk::tyr3;

namespace
{
// Menu start modes of the command-line requests.
constexpr i32 StartModeSkirmish = 0;
constexpr i32 StartModeHost = 3;
constexpr i32 StartModeJoinInternet = 6;
constexpr i32 StartModeJoinLan = 7;
} // namespace

void Setup::runSettingsScript(const std::string& path)
{
    std::string result;
    if (!io::mainConsole->run(path, io::ScriptArguments{}, result))
        KV_LOG_AT(LogLog) << "Settings script skipped: " << (result.empty() ? path : result);
}

bool Setup::postInit()
{
    AppHooks& hooks = appHooks();
    if (graphics && !graphics->createFonts(*this)) return false;
    if (hooks.sound.start) hooks.sound.start();
    loadSettingsScripts();
    if (hooks.sound.applyOutput) hooks.sound.applyOutput();
    initTime();
    startMenus();
    if (menu && hooks.menu.loadLevelsAndProfile) hooks.menu.loadLevelsAndProfile(menu);

    const bool gameExists = hooks.game.exists && hooks.game.exists();
    if (!gameExists && (dedicated || !graphicsEnabled))
    {
        if (hooks.game.startServerFromSettings)
            hooks.game.startServerFromSettings(*this);
        else
            KV_LOG_AT(LogLog) << "No game server in this build: the server is not started";
        return true;
    }

    if (gameRunning || !useMenu) return true;
    const MenuHooks& menus = hooks.menu;
    if (continueSkirmish)
    {
        continueSkirmish = false;
        if (menu && menus.setStartMode) menus.setStartMode(menu, StartModeSkirmish);
        if (menu && menus.exit) menus.exit(menu);
    }
    else if (continueCampaign)
    {
        continueCampaign = false;
        if (menu && menus.continueCampaign)
            menus.continueCampaign(menu, campaignProfile, campaignId, newCampaign);
    }
    else if (joinRequested)
    {
        joinRequested = false;
        if (!password.empty() && menu && menus.setJoinPassword) menus.setJoinPassword(menu, password);
        if (menu && menus.setStartMode)
            menus.setStartMode(menu, joinIsInternet ? StartModeJoinInternet : StartModeJoinLan);
        if (menu && menus.joinServer) menus.joinServer(menu, joinAddress, joinIsInternet);
    }
    else if (hostServer && !dedicated)
    {
        hostServer = false;
        if (menu && menus.setStartMode) menus.setStartMode(menu, StartModeHost);
        if (menu && menus.hostFromCommandLine) menus.hostFromCommandLine(menu);
    }
    else if (goToInterface >= 0)
    {
        if (menu && menus.goToInterface) menus.goToInterface(menu, goToInterface);
        goToInterface = -1;
    }
    return true;
}

bool Setup::loadSettingsScripts()
{
    prepareProfiles();
    clearReadOnlyFiles(resolveReadPath("Settings/"));
    clearReadOnlyFiles(resolveReadPath("Settings/Restart/"));
    runSettingsScript(resolveReadPath("Settings/Default.con"));
    runSettingsScript(resolveReadPath("Settings/Profile.con"));

    const AppHooks& hooks = appHooks();
    if (menu && hooks.menu.loadProfileOptions) hooks.menu.loadProfileOptions(menu);
    if (!playerName.empty() && menu && hooks.menu.setPlayerName) hooks.menu.setPlayerName(menu, playerName);
    if (threadedInput && hooks.input.setGameControlMap)
        hooks.input.setGameControlMap(threadedInput, "defaultGameControlMap");
    return true;
}

bool Setup::startMenus()
{
    const MenuHooks& menus = appHooks().menu;
    if (!useMenu)
    {
        if (menu && menus.loadMenuSounds) menus.loadMenuSounds(menu);
        menusActive = false;
        return true;
    }
    menusActive = true;
    if (menu && menus.loadMenuFiles) menus.loadMenuFiles(menu, restartFlag ? 6 : 7);
    if (menu && menus.loadMenuSounds) menus.loadMenuSounds(menu);
    return true;
}

void Setup::runGameInitScript(const std::string& /*unused*/)
{
    if (gameRunning) stopGame();
    gameRunning = true;
    if (auto prepare = appHooks().game.prepareTrees) prepare();
    runSettingsScript("Kv2031/Game/Init.con");
    runSettingsScript("Animations/AnimationStates.con");
}

bool Setup::stopGame()
{
    if (!gameRunning) return false;
    gameRunning = false;
    if (auto end = appHooks().game.endGame) end();
    return true;
}
} // namespace kv
