// The records of a bot's memory, as the bot's sensing and memory update fill them and the
// behaviours, plans and the event sink read them through IBot:
//   KnownEntry    one remembered object (getEnemyKnown, getNeutralKnown, findKnown);
//   ContactRecord one contact tracked by detection rolls (getTrackedContacts);
//   DangerEvent   one danger report handed to a bot with addDangerEvent;
//   SenseSample   the sample point of a sighting, handed to notifySensed.
// Entries, contacts and events come from fixed pools of their own (new and delete go to the
// pool; new answers null when the pool cannot give an item). The bot owns the entries and
// contacts of its memory and every event it received.
//
//   if (const KnownEntry* e = bot->findKnownEntry(h)) hits = e->hitCount;
//   auto* ev = new DangerEvent(from, to, part->getScaledBattleStrengths(), 1, now, 1.0f);
//   if (checkAiAllocation(ev)) bot->addDangerEvent(ev, key);
//
// Main thread only.
#pragma once

#include "AIInterfaces/AiFixedPool.h"
#include "AIInterfaces/AiHandleTable.h"
#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <array>
#include <span>

namespace vesk::tyr3::ai
{
// Weapon indexes of an armament part that the strength sums keep (0 to 7).
constexpr u32 StrengthSlotCount = 8;

// A sample point of a sighting, in the seen object's own frame.
struct SenseSample
{
    Vec3 local;
};

// One object the bot remembers.
struct KnownEntry
{
    KV_AI_POOLED_CLASS(KnownEntry, 64)
public:
    KnownEntry() = default;

    // The object, as seen by the bot's side.
    AiHandle handle = NoAiHandle;
    // The last sample point in sight, in the object's frame, and its part index (-1: not a
    // part point).
    Vec3 localSample;
    i32 partIndex = -1;
    // The last check failed; the AI time of the first failed check of the current run.
    bool unseen = false;
    // Whether the last check found the line to the object blocked (the plans' line of fire).
    bool isLineOfFireBlocked() const { return unseen; }
    f32 unseenSince = 0.0f;
    // localSample in world coordinates at the last sighting.
    Vec3 worldSample;
    // Free for the plans; false at creation. The fire plans set it once they have set
    // hitCount and fightMark to 0.
    bool entryFlag = false;
    // -100 once a fire plan found no weapon of the bot that can hurt the object.
    i32 fightMark = 0;
    // Hits scored on the object by units of the bot's side.
    u32 hitCount = 0;
    // Shots the bot's settled fire spent on the object, and whether it fired at it at all.
    u32 shotCount = 0;
    bool firedAt = false;
    // Strength fired at the object and strength credited by kills of it, per weapon index of
    // the shooter's armament part.
    std::array<f32, StrengthSlotCount> firedStrength{};
    std::array<f32, StrengthSlotCount> killStrength{};
    // Strength of the bot's settled hits on the object, per weapon index.
    std::array<f32, StrengthSlotCount> hitStrength{};
};

// One contact the bot tracks by detection rolls.
struct ContactRecord
{
    KV_AI_POOLED_CLASS(ContactRecord, 64)
public:
    ContactRecord() = default;
    ContactRecord(AiHandle handle, const Vec3& lastPosition, bool detected, f32 time)
        : handle(handle), lastPosition(lastPosition), detected(detected), time(time)
    {
    }

    AiHandle handle = NoAiHandle;
    Vec3 lastPosition;
    bool detected = false;
    // AI time of the last change of detection.
    f32 time = 0.0f;
};

// A danger report: where the danger came from (position) and where it went (secondPosition),
// one danger value per combat strength type, a flag (set: heavy), when it happened and how
// fast it fades. The bot that receives it owns it and gives it back with delete.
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
} // namespace vesk::tyr3::ai
