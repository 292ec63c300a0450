// The records a bot keeps for its memory, contacts, danger reports and path requests. The
// operations that fill them come with sensing, memory and movement; a bot made today holds
// them in their construction state.
#pragma once

#include "AIInterfaces/AiHandleTable.h"
#include "AIInterfaces/IBot.h"
#include "AIInterfaces/MapPos.h"
#include "foundation/MathTypes.h"

#include <array>
#include <deque>

namespace vesk::tyr3::ai
{
// One object the bot remembers.
struct KnownEntry
{
    AiHandle handle = NoAiHandle;
};

// One contact the bot tracks.
struct ContactRecord
{
    AiHandle handle = NoAiHandle;
};

// A danger report: where it came from and went, its six danger values, whether it is heavy,
// when it happened and how fast it fades. The bot that receives it owns it.
struct DangerEvent
{
    Vec3 origin;
    Vec3 target;
    std::array<f32, 6> values{};
    bool heavy = false;
    f32 time = 0.0f;
    f32 decay = 0.0f;
};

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
