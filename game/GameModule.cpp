#include "game/GameModule.h"

#include "KVMainNewRend/ModuleList.h"
#include "console/ConsoleRegistry.h"
#include "game/KVPlayer.h"
#include "world/PlayerControl.h"

namespace kv::game
{
KV_MODULE_CLASS_LIST(gameClasses)
KV_CONSOLE_METHOD_LIST(gameConsoleMethods)

namespace
{
KV_REGISTER_CLASS(gameClasses, KVPlayer, KVPlayer::ClassId, "vesk.kv.KVPlayer");

bool gameModuleInit()
{
    if (auto* players = vesk::tyr3::world::playerManager())
        players->setClassName(KVPlayer::ClassId, "KVPlayer");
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
    static vesk::tyr3::ClassModule* module =
        new vesk::tyr3::StandardClassModule(gameClasses(), &gameModuleInit);
    return module;
}
} // namespace kv::game
