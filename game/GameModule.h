// The game library's class-registry module: the game's player class and the console
// objects "game" and "KVPlayer". The program installs it in the game slot of its module
// list; its start-up names the player class for the player manager ("KVPlayer") and
// enters the console members.
#pragma once

#include "console/ConsoleMethod.h"
#include "foundation/ClassRegistry.h"

namespace kv::game
{
vesk::tyr3::ModuleClassList& gameClasses();
vesk::tyr3::ClassModule* gameModule();
vesk::tyr3::io::ConsoleMethodList& gameConsoleMethods();
} // namespace kv::game
