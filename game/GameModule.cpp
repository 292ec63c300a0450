/*
 * Hands the game's class module to the program during static initialization and leaves the real
 * set-up to the module's init function. That function needs the player manager only for naming the
 * player class; it then starts the rules and enters the console methods. Module and console entry
 * are each made once per process, while the rules' start-up may be repeated.
 */
#include "game/GameModule.h"

#include "KVMainNewRend/ModuleList.h"
#include "console/ConsoleRegistry.h"
#include "game/KVPlayer.h"
#include "game/KVSpawnPoint.h"
#include "game/KVSpawnPointManager.h"
#include "game/ScoreManager.h"
#include "world/ObjectTemplateManager.h"
#include "world/PlayerControl.h"
#include "world/WorldConsoleModule.h"

namespace kv::game
{
KV_MODULE_CLASS_LIST(gameClasses)
KV_CONSOLE_METHOD_LIST(gameConsoleMethods)

void startGameRules()
{
    namespace world = vesk::tyr3::world;
    if (world::ObjectTemplateManager* templates = world::objectTemplateManager())
        templates->registerTypeName(KVSpawnPoint::ClassId, "SpawnPoint");
    // Each manager is made only when absent, so a repeated call keeps the existing one.
    if (!getSpawnPointManager()) world::replaceSpawnPointManager(world::GameSpawnPointManagerClassId);
    if (!scoreManager()) createScoreManager();
}

namespace
{
KV_REGISTER_CLASS(gameClasses, KVPlayer, KVPlayer::ClassId, "vesk.kv.KVPlayer");

bool gameModuleInit()
{
    if (auto* players = vesk::tyr3::world::playerManager())
        players->setClassName(KVPlayer::ClassId, "KVPlayer");
    startGameRules();
    // The registry keeps descriptors until it goes: entered once per process.
    static const bool registered = []
    { return vesk::tyr3::io::consoleRegistry().registerMethods(gameConsoleMethods()), true; }();
    return registered;
}

const bool gameModuleInstalled = []
{
    kv::installModule(kv::ModuleSlot::Game, gameModule());
    return true;
}();
} // namespace

vesk::tyr3::ClassModule* gameModule()
{
    // Made on first use, so the installer above can ask for it while static data is still being
    // built.
    static vesk::tyr3::ClassModule* module =
        new vesk::tyr3::StandardClassModule(gameClasses(), &gameModuleInit);
    return module;
}
} // namespace kv::game
