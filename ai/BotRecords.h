// The records a bot keeps for its stuck counts; its memory, contact and danger records are in
// AIInterfaces/BotMemoryRecords.h, its path requests in ai/BotPathRequest.h.
#pragma once

#include "AIInterfaces/AiHandleTable.h"
#include "AIInterfaces/BotMemoryRecords.h"
#include "AIInterfaces/IBot.h"
#include "AIInterfaces/MapPos.h"
#include "foundation/MathTypes.h"

#include <deque>

namespace vesk::tyr3::ai
{
// Follow steps without progress.
struct StuckCounters
{
    u32 recent = 0;
    u32 total = 0;
};
} // namespace vesk::tyr3::ai
