// ScoreCounters: the seven counters of a round (or their running totals) that the score
// manager raises for a team and for a player.
#pragma once

#include "foundation/Types.h"

namespace kv::game
{
struct ScoreCounters
{
    vesk::tyr3::i32 deaths = 0;
    vesk::tyr3::i32 kills = 0;
    vesk::tyr3::i32 captures = 0;
    vesk::tyr3::i32 defences = 0;
    vesk::tyr3::i32 attacks = 0;
    vesk::tyr3::i32 teamKills = 0;
    vesk::tyr3::i32 score = 0;
};
} // namespace kv::game
