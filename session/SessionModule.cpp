/*
 * Builds the session library's class module on first use and installs it in the game slot during
 * static initialisation, together with an init callback that enters the console types and methods
 * into the registry the first time it runs. The class and console lists are filled by the
 * registration macros.
 */
#include "session/SessionModule.h"

#include "KVMainNewRend/ModuleList.h"
#include "console/ConsoleBinding.h"
#include "console/ConsoleRegistry.h"
#include "session/client/GameClient.h"
#include "session/server/GameServer.h"

namespace kv::session
{
KV_MODULE_CLASS_LIST(sessionClasses)
KV_CONSOLE_METHOD_LIST(sessionConsoleMethods)

namespace
{
KV_REGISTER_CLASS(sessionClasses, GameServer, GameServer::ClassId, "vesk.kv.gameServer");
KV_REGISTER_CLASS(sessionClasses, GameClient, GameClient::ClassId, "vesk.kv.gameClient");

// After the game library's module, which owns the "game" object's first members.
constexpr int SessionPlace = 10;

bool sessionModuleInit()
{
    // The registry keeps descriptors until it goes: entered once per process.
    static const bool registered = []
    {
        registerAdminConsoleTypes();
        // The comma expression yields true once the methods are registered, so later calls return
        // that same true without registering again.
        return vesk::tyr3::io::consoleRegistry().registerMethods(sessionConsoleMethods()), true;
    }();
    return registered;
}

const bool sessionModuleInstalled = []
{
    kv::installModule(kv::ModuleSlot::Game, sessionModule(), SessionPlace);
    return true;
}();
} // namespace

bool& secureConnections()
{
    // The console variable and GameClient::connect share this one flag by reference; connect reads
    // it while setting up a transport, so a change takes effect with the next connection.
    static bool on = false;
    return on;
}

namespace
{
KV_CONSOLE_OBJECT(sessionSettingsObject, sessionConsoleMethods, "Game", vesk::tyr3::io::ConsoleAccess::Full);
KV_CONSOLE_VARIABLE(sessionSettingsObject, "secureConnections", secureConnections());
} // namespace

vesk::tyr3::ClassModule* sessionModule()
{
    // Built on the first call, so the static initialiser that installs the module gets a finished
    // object whatever ran before it.
    static vesk::tyr3::ClassModule* module =
        new vesk::tyr3::StandardClassModule(sessionClasses(), &sessionModuleInit);
    return module;
}
} // namespace kv::session
