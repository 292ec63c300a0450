// Small stand-ins for the AI parts' tests: bots with a side, a player id, an index and a
// vehicle that keep the danger events and memory entries they are given, a bot manager that
// lists them and finds them by object, and point objects filed in the AI handle table.
#pragma once

#include "AIInterfaces/AiHandleTable.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/BotMemoryRecords.h"
#include "AIInterfaces/IBotManager.h"
#include "NullBot.h"

#include <map>
#include <memory>
#include <vector>

namespace aitest
{
// An object of the handle table that stands at a point and belongs to a side.
class PointEntry final : public AiUnitEntry
{
public:
    PointEntry(const Vec3& position, i32 side) : position(position), side(side) {}
    Vec3 getPosition() const override { return position; }
    i32 getSide() const override { return side; }

    Vec3 position;
    i32 side;
};

class FakeBot : public NullBot
{
public:
    FakeBot(u32 index, u32 side, i32 playerId) : index(index), side(side), playerId(playerId) {}
    u32 getIndex() const override { return index; }
    u32 getSide() override { return side; }
    i32 getPlayerValueA() override { return playerId; }
    bool isOutOfPlay() override { return outOfPlay; }
    bool isDisabled() override { return disabled; }
    AiHandle getVehicleHandle() override { return vehicle; }
    // Keeps the danger events it receives (and deletes them), with their keys.
    u32 addDangerEvent(DangerEvent* event, u32 key) override
    {
        events.emplace_back(event, key);
        return u32(events.size());
    }
    KnownEntry* findKnownEntry(AiHandle handle) override
    {
        auto it = known.find(handle);
        return it == known.end() ? nullptr : &it->second;
    }
    void stampTime() override { ++stamps; }

    u32 index;
    u32 side;
    i32 playerId;
    bool outOfPlay = false;
    bool disabled = false;
    AiHandle vehicle = NoAiHandle;
    std::vector<std::pair<std::unique_ptr<DangerEvent>, u32>> events;
    std::map<AiHandle, KnownEntry> known;
    u32 stamps = 0;
};

// Lists the bots it is given (not owned), in order.
class FakeBotManager final : public IBotManager
{
public:
    std::vector<IBot*> bots;

    u32 getBotCount() override { return u32(bots.size()); }
    u32 getNumberOfActiveBots() override { return u32(bots.size()); }
    u32 getNumberOfDeactivedBots() override { return 0; }
    std::map<const IBase*, IBot*> byObject;

    IBot* getBotByObject(const IBase* object) override
    {
        auto it = byObject.find(object);
        return it == byObject.end() ? nullptr : it->second;
    }
    IBot* getBotAt(u32 i) override { return i < bots.size() ? bots[i] : nullptr; }
    IBot* getBot(u32 i) override { return getBotAt(i); }
    IBot* getBotByPlayerId(u32 id) override
    {
        for (IBot* b : bots)
            if (u32(b->getPlayerValueA()) == id) return b;
        return nullptr;
    }
    IBot* getBotByName(const std::string&) override { return nullptr; }
    IBot* getLastAddedBot() override { return nullptr; }
    void onPlayerEnteredObject(u32, world::IObject*) override {}
    void onBotKilled(u32) override {}
    void onBotSpawned(u32) override {}
    void addBotUpdateTime(f32, u32, u32) override {}
    world::IObject* getBotTrackedObject(IPlayer*) override { return nullptr; }
    void notifyBotOfTeammate(IPlayer*, IPlayer*) override {}
    bool reset() override { return true; }
    void setShowBotSense(bool on) override { showBotSense = on; }
    bool getShowBotSense() override { return showBotSense; }
    bool showBotSense = false;
    // Adds up per target bot; the last attacker of each.
    void addPendingDamage(f32 amount, i32 target, i32 attacker) override
    {
        pendingDamage[target] += amount;
        lastAttacker[target] = attacker;
    }
    std::map<i32, f32> pendingDamage;
    std::map<i32, i32> lastAttacker;
};

// Files a point object in the process-wide handle table; releasing the handle deletes it.
inline AiHandle filePoint(const Vec3& position, i32 side = 0)
{
    return aiHandleTable()->insert(new PointEntry(position, side));
}
} // namespace aitest
