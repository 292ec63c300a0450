/*
 * Turns radio messages into a heard level per bot and message. A subscription decides whether an
 * id counts and how strongly; broadcastRadioMessage then walks the bot manager's bots, picks the
 * listeners and raises their levels, which getMessageValue hands out. Subscriptions must come
 * before the broadcasts, since a valid id without one is dropped silently. The radio made last is
 * the current one.
 */
#include "ai/AIRadio.h"

#include "AIInterfaces/AiHandleTable.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/IAISettings.h"
#include "AIInterfaces/IBot.h"
#include "AIInterfaces/IBotManager.h"
#include "foundation/Log.h"

#include <algorithm>

namespace vesk::tyr3::ai
{
namespace
{
AIRadio*& currentRadio()
{
    static AIRadio* radio = nullptr;
    return radio;
}
} // namespace

AIRadio* aiRadio()
{
    return currentRadio();
}

namespace
{
u32 settingsRowCount()
{
    // The setting is signed: taken straight to u32, -1 would ask for 4294967295 rows, so negative
    // values become 0 first.
    IAISettings* settings = getAISettings();
    return settings ? u32(std::max(settings->getMaxNBots(), 0)) : 0u;
}
} // namespace

AIRadio::AIRadio() : AIRadio(settingsRowCount()) {}

AIRadio::AIRadio(u32 rowCount) : levels(rowCount)
{
    currentRadio() = this;
}

AIRadio::~AIRadio()
{
    // A newer radio may have become current meanwhile; destroying the older one must leave that
    // one published.
    if (currentRadio() == this) currentRadio() = nullptr;
}

bool AIRadio::reset()
{
    subscriptions.fill({});
    for (auto& row : levels) row.fill(0.0f);
    return true;
}

bool AIRadio::acceptId(u32 id, const char* operation) const
{
    if (id < MessageCount) return true;
    KV_LOG_AT(LogWarning) << "AIRadio." << operation << ": radio message " << id << " dropped (ids 0 to "
                          << MessageCount - 1 << ")";
    return false;
}

void AIRadio::subscribeToMessage(u32 id)
{
    if (acceptId(id, "subscribeToMessage")) subscriptions[id] = {true, 0.1f, 0.5f};
}

void AIRadio::subscribeToMessage(u32 id, f32 subscriptionTime)
{
    if (acceptId(id, "subscribeToMessage")) subscriptions[id] = {true, 1.0f / subscriptionTime, 0.5f};
}

void AIRadio::subscribeToMessage(u32 id, f32 subscriptionTime, f32 gain)
{
    if (acceptId(id, "subscribeToMessage")) subscriptions[id] = {true, 1.0f / subscriptionTime, gain};
}

const AIRadio::MessageSubscription& AIRadio::getSubscription(u32 id) const
{
    static const MessageSubscription none;
    return id < MessageCount ? subscriptions[id] : none;
}

f32 AIRadio::getMessageValue(u32 id, u32 botIndex) const
{
    return id < MessageCount && botIndex < levels.size() ? levels[botIndex][id] : 0.0f;
}

void AIRadio::setMessageValue(u32 id, u32 botIndex, f32 level)
{
    if (id < MessageCount && botIndex < levels.size()) levels[botIndex][id] = level;
}

void AIRadio::broadcastRadioMessage(u32 id, u32 side, u32 senderId, const Vec3& origin, f32 radius,
                                    bool toWholeSide)
{
    if (!acceptId(id, "broadcastRadioMessage") || !subscriptions[id].enabled) return;
    IBotManager* bots = botManager();
    if (!bots) return;
    const f32 gain = subscriptions[id].gain;
    for (u32 i = 0; i < bots->getBotCount(); ++i)
    {
        IBot* bot = bots->getBotAt(i);
        if (!bot || bot->getSide() != side || bot->isOutOfPlay() || u32(bot->getPlayerValueA()) == senderId)
            continue;
        if (bot->getIndex() >= levels.size())
        {
            KV_LOG_AT(LogWarning) << "AIRadio: bot index " << bot->getIndex() << " beyond the radio's "
                                  << levels.size() << " rows; message dropped for it";
            continue;
        }
        f32& level = levels[bot->getIndex()][id];
        if (toWholeSide)
        {
            // Each hearing closes the gain's share of the gap to 1: with gain 0.5 a level goes
            // from 0 to 0.5, then to 0.75.
            level = level + (1.0f - level) * gain;
            continue;
        }
        // The position is needed for local messages only, so a bot without a vehicle entry still
        // hears whole-side ones.
        AiUnitEntry* vehicle = lookupAiHandle(bot->getVehicleHandle());
        if (!vehicle) continue;
        const f32 d = (vehicle->getPosition() - origin).length();
        // Written as a negation so that a NaN distance is dropped too.
        if (!(d <= radius)) continue;
        // At the radius itself the step equals the whole-side one; at half the radius it is twice
        // that.
        level = level + (radius / std::max(d, MinLocalDistance)) * gain * (1.0f - level);
    }
}
} // namespace vesk::tyr3::ai
