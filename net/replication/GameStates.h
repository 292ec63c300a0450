// The game's states as the game object holds them and the GameState message carries them.
#pragma once

#include "foundation/Types.h"

namespace vesk::tyr3::net::GameState
{
constexpr i32 Playing = 1;
constexpr i32 RoundEnded = 2;
constexpr i32 BeforeRound = 3;
constexpr i32 Paused = 4;
} // namespace vesk::tyr3::net::GameState
