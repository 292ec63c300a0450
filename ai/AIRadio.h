// The AI radio: the radio messages players send become a heard level per bot index and
// message, which the bots' behaviours read as a factor of their weights. The AI scripts pick
// the messages the bots listen to ("AIRadio.subscribeToMessage"); the game server offers
// every message of a living player through broadcastRadioMessage. A whole-side message adds
// the subscription's gain of what is left up to 1, a local one that step scaled by radius
// over distance. Only reset lowers a level.
//
//   AIRadio radio;                                   // rows for getMaxNBots() bot indexes
//   radio.subscribeToMessage(kv::game::RMArmorSpotted);
//   radio.broadcastRadioMessage(id, side, senderId, origin, 70.0f, true);
//   f32 heard = radio.getMessageValue(id, bot->getIndex());
//
// Ids of 60 and more and bot indexes beyond the rows are dropped with a log line. At most
// one radio is current (aiRadio()); the AI settings make it in setMaxNBots. Main thread only.
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <array>
#include <vector>

namespace vesk::tyr3::ai
{
class AIRadio
{
public:
    static constexpr u32 MessageCount = 60;
    // A local message from closer than this counts as from this distance.
    static constexpr f32 MinLocalDistance = 1.0f;

    struct MessageSubscription
    {
        bool enabled = false;
        f32 rate = 0.1f; // 1 / the subscription time; kept, read by nothing
        f32 gain = 0.5f;
    };

    // One row per bot index below getMaxNBots() of the AI settings (none without settings);
    // becomes the current radio.
    AIRadio();
    explicit AIRadio(u32 rowCount);
    // Clears the current radio when it is this one.
    ~AIRadio();
    AIRadio(const AIRadio&) = delete;
    AIRadio& operator=(const AIRadio&) = delete;

    // Every subscription disabled, every level 0.0.
    bool reset();
    void setTime(f32 t) { time = t; }
    f64 getTime() const { return time; }

    void subscribeToMessage(u32 id);
    void subscribeToMessage(u32 id, f32 subscriptionTime);
    void subscribeToMessage(u32 id, f32 subscriptionTime, f32 gain);
    // The default subscription for an id outside the table.
    const MessageSubscription& getSubscription(u32 id) const;

    // The heard level; 0.0 for an id or bot index outside the tables.
    f32 getMessageValue(u32 id, u32 botIndex) const;
    // Sets the heard level directly; ids and bot indexes outside the tables are ignored.
    void setMessageValue(u32 id, u32 botIndex, f32 level);
    // Raises the levels of the in-play bots of the side, except the sender's own.
    void broadcastRadioMessage(u32 id, u32 side, u32 senderId, const Vec3& origin, f32 radius, bool toWholeSide);

    u32 getRowCount() const { return u32(levels.size()); }

private:
    bool acceptId(u32 id, const char* operation) const;

    std::array<MessageSubscription, MessageCount> subscriptions{};
    std::vector<std::array<f32, MessageCount>> levels;
    f64 time = 0.0;
};

// The current radio; null while none exists.
AIRadio* aiRadio();
} // namespace vesk::tyr3::ai
