// The records a bot keeps for its memory, contacts, danger reports and path requests. The
// operations that fill them come with sensing, memory and movement; a bot made today holds
// them in their construction state.
#pragma once

#include "AIInterfaces/AiFixedPool.h"
#include "AIInterfaces/AiHandleTable.h"
#include "AIInterfaces/IBot.h"
#include "AIInterfaces/MapPos.h"
#include "foundation/MathTypes.h"

#include <array>
#include <deque>
#include <span>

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

// A danger report: where the danger was perceived and a second position (where it went),
// one danger value per combat strength type, a flag (set: heavy), when it happened and how
// fast it fades. Made from a fixed pool of its own; the bot that receives it owns it and
// gives it back with delete.
//
//   auto* e = new DangerEvent(from, to, unitComponent->getScaledBattleStrengths(), 1, now, 1.0f);
//   if (checkAiAllocation(e)) bot->addDangerEvent(e, key);
struct DangerEvent
{
    KV_AI_POOLED_CLASS(DangerEvent, 64)
public:
    static constexpr i32 ValueCount = 6; // one per combat strength type

    DangerEvent() = default;
    // Copies up to ValueCount values; missing ones are 0.
    DangerEvent(const Vec3& position, const Vec3& secondPosition, std::span<const f32> source, u8 flag,
                f32 time, f32 decay);

    bool isHeavy() const { return flag != 0; }

    u8 flag = 0;
    std::array<f32, ValueCount> values{};
    Vec3 position;
    Vec3 secondPosition;
    f32 time = 0.0f;
    f32 decay = 0.0f;
};

// Follow steps without progress.
struct StuckCounters
{
    u32 recent = 0;
    u32 total = 0;
};
} // namespace vesk::tyr3::ai
