// The records a bot keeps for its path requests and stuck counts; its memory, contact and
// danger records are in AIInterfaces/BotMemoryRecords.h.
#pragma once

#include "AIInterfaces/AiHandleTable.h"
#include "AIInterfaces/BotMemoryRecords.h"
#include "AIInterfaces/IBot.h"
#include "AIInterfaces/MapPos.h"
#include "foundation/MathTypes.h"

#include <deque>

namespace vesk::tyr3::ai
{
// One path request of a bot: idle, with empty waypoint queues, until a search fills it.
struct BotPathRequest
{
    std::deque<MapPos> localWaypoints;
    std::deque<MapPos> routeWaypoints;
    u32 lookahead = 0;
    bool active = false;
};

// Follow steps without progress.
struct StuckCounters
{
    u32 recent = 0;
    u32 total = 0;
};
} // namespace vesk::tyr3::ai
