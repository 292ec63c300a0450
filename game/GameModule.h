// The game library's class-registry module: the game's player class and the console
// objects "game" and "KVPlayer", the spawn and score rules. The program installs it in the game slot of its
// module list; its start-up names the player class for the player manager ("KVPlayer") and enters the console
// members.
#pragma once

#include "console/ConsoleMethod.h"
#include "foundation/ClassRegistry.h"

namespace kv::game
{
vesk::tyr3::ModuleClassList& gameClasses();
vesk::tyr3::ClassModule* gameModule();
vesk::tyr3::io::ConsoleMethodList& gameConsoleMethods();
// The rules' start-up: "SpawnPoint" makes the game's spawn point, the game's spawn point
// manager replaces the world's and the score manager is made (each when not yet done).
void startGameRules();
} // namespace kv::game
