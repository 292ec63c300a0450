// The members of the game's template and object consoles: each is a world console method
// (its argument texts converted by their type names) entered in the game class module's
// list, and registered when the module starts.
//
//   KV_CONSOLE_OBJECT(front, gameClassConsoleMethods, "ObjectTemplate", io::ConsoleAccess::Full);
//   KV_GAME_MEMBER(front, "healFactor", Kind::Property, "float", {"float"}, &isActive, &body);
#pragma once

#include "console/ConsoleBinding.h"
#include "game/classes/KVClassModule.h"
#include "world/WorldConsoleMethod.h"

namespace kv::game
{
using ConsoleKind = vesk::tyr3::io::ConsoleMethodKind;
using vesk::tyr3::world::WorldCall;
using vesk::tyr3::world::WorldMethod;
} // namespace kv::game

#define KV_GAME_MEMBER(...)                                                                                  \
    ::vesk::tyr3::world::WorldMethod* const KV_CONSOLE_LINK_NAME(kvGameMember_, __COUNTER__) =               \
        new ::vesk::tyr3::world::WorldMethod(__VA_ARGS__)
