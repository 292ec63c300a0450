// The game session library's class-registry module: the game server class and the
// session's console members of "game". The program installs it in the game slot after
// the game library's module.
#pragma once

#include "console/ConsoleMethod.h"
#include "foundation/ClassRegistry.h"

namespace kv::session
{
vesk::tyr3::ModuleClassList& sessionClasses();
vesk::tyr3::ClassModule* sessionModule();
vesk::tyr3::io::ConsoleMethodList& sessionConsoleMethods();
// The console type "ConnectionType" of the Admin object's members.
void registerAdminConsoleTypes();
// Hosted games and joins use the transports' secure mode (console game.secureConnections,
// off at start): both ends must have it on.
bool& secureConnections();
} // namespace kv::session
