// The bot manager: owns every bot of the game. It keeps the table of bots (a bot's record
// position never changes), binds bots to the players the game or a script gives it, takes
// them out of play when their players leave and reuses them for new players, answers
// lookups by position, player id, player name and controlled object, follows the game's
// spawn, death and boarding notifications, and stores the "AIBotManager" tuning values.
//
//   BotManager bots;                                   // blank bots for the maximum
//   bots.addUnspawnedBot(player, 1, admin, weights);   // the bot owns the admin
//   bots.onBotKilled(player->getPlayerId());           // waiting for spawn
//
// Positions and bot indexes are kept apart: the lists and the player-id map hold record
// positions, and every bot has an index no other live bot has (a blank bot keeps the one it
// was made with). Main thread only.
#pragma once

#include "AIInterfaces/IBotManager.h"
#include "ai/AiBot.h"

#include <list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace vesk::tyr3::ai
{
class BehaviourSelector;
class IBehaviour;
class MoralAdmin;

class BotManager final : public IBotManager, public IBotManagerSettings
{
public:
    BotManager();
    ~BotManager() override;

    // ---- IBotManager
    u32 getBotCount() override { return u32(records.size()); }
    u32 getNumberOfActiveBots() override { return u32(records.size() - deactivatedBots.size()); }
    u32 getNumberOfDeactivedBots() override { return u32(deactivatedBots.size()); }
    AiBot* getBotByObject(const IBase* object) override;
    // A bad position is refused with a log line (null).
    AiBot* getBotAt(u32 index) override;
    AiBot* getBot(u32 index) override;
    AiBot* getBotByPlayerId(u32 id) override;
    AiBot* getBotByName(const std::string& name) override;
    AiBot* getLastAddedBot() override { return lastAddedBot; }
    void onPlayerEnteredObject(u32 playerId, world::IObject* object) override;
    void onBotKilled(u32 playerId) override;
    void onBotSpawned(u32 playerId) override;
    void addBotUpdateTime(f32 seconds, u32 index, u32 value) override;
    world::IObject* getBotTrackedObject(IPlayer* player) override;
    void notifyBotOfTeammate(IPlayer* player, IPlayer* other) override;
    bool reset() override;
    void setShowBotSense(bool on) override { showBotSense = on; }
    bool getShowBotSense() override { return showBotSense; }
    void addPendingDamage(f32 amount, i32 targetBotId, i32 attackerBotId) override;
    // The damage waiting for the bot of the index and its last attacker (-1: none yet).
    f32 getPendingDamage(i32 botId) const;
    i32 getLastAttacker(i32 botId) const;
    u32 getBotRecordCounter(u32 index);

    // ---- IBotManagerSettings
    void setLodLevelTicks(u32 full, u32 medium, u32 light) override;
    void setLodLevelPriority(u32 full, u32 medium, u32 light) override;
    void setPlannedDecisionMakingThreshold(const f64& full, const f64& medium, const f64& light) override;
    void setUnplannedDecisionMakingThreshold(const f64& full, const f64& medium, const f64& light) override;
    void setDecisionMakingInterleave(u32 planned, u32 unplanned) override;
    void setSensingQuotient(u32 sensing, u32 memoryUpdate) override;
    void setSystemQuotient(u32 decisionMaking, u32 pathfinding, u32 sensing) override;
    u32 getLodLevelFullTicks() override { return lodTicks[0]; }
    u32 getLodLevelMediumTicks() override { return lodTicks[1]; }
    u32 getLodLevelLightTicks() override { return lodTicks[2]; }
    u32 getLodLevelFullPriority() override { return lodPriority[0]; }
    u32 getLodLevelMediumPriority() override { return lodPriority[1]; }
    u32 getLodLevelLightPriority() override { return lodPriority[2]; }
    f64 getPlannedDecisionMakingThresholdFull() override { return plannedThreshold[0]; }
    f64 getPlannedDecisionMakingThresholdMedium() override { return plannedThreshold[1]; }
    f64 getPlannedDecisionMakingThresholdLight() override { return plannedThreshold[2]; }
    f64 getUnplannedDecisionMakingThresholdFull() override { return unplannedThreshold[0]; }
    f64 getUnplannedDecisionMakingThresholdMedium() override { return unplannedThreshold[1]; }
    f64 getUnplannedDecisionMakingThresholdLight() override { return unplannedThreshold[2]; }
    u32 getPlannedDecisionMakingInterleave() override { return plannedInterleave; }
    u32 getUnplannedDecisionMakingInterleave() override { return unplannedInterleave; }
    f64 getSensingQuotient() override { return sensingQuotient; }
    f64 getMemoryUpdateQuotient() override { return memoryUpdateQuotient; }
    f64 getSystemDecisionMakingQuotient() override { return decisionMakingQuotient; }
    f64 getSystemPathfindingQuotient() override { return pathfindingQuotient; }
    f64 getSystemSensingQuotient() override { return 1.0 - pathfindingQuotient - decisionMakingQuotient; }
    void resetBotStatistics(u32 index) override;
    void resetAllBotStatistics() override;
    u32 getBotCounter2(u32 index) override;
    u32 getBotCounter3(u32 index) override;
    u32 getBotCounter4(u32 index) override;
    f64 getBotTime1(u32 index) override;
    f64 getBotTime2(u32 index) override;
    f64 getBotTime3(u32 index) override;
    bool getBotPathfinding(u32 index) override;
    bool getBotFullUpdate(u32 index) override;
    bool getBotStalled(u32 index) override;
    f64 getBotLastUpdateTime(u32 index) override;
    void enableBotScriptDebugger(bool on) override;

    // ---- the AI main object's operations
    // The bot takes ownership of moraleModel whenever it returns true; on false the caller
    // keeps it. weights are not owned. boardObject: the object to put the player in first.
    bool addBot(IPlayer* player, u32 side, MoralAdmin* moraleModel, const std::vector<f32>* weights,
                world::IObject* boardObject);
    bool addUnspawnedBot(IPlayer* player, u32 side, MoralAdmin* moraleModel, const std::vector<f32>* weights);
    bool reactivateBot(IPlayer* player, u32 side, const std::string& name);
    // The position of the bot taken out of play; -1 when none qualifies.
    // The bot's player id goes to *playerId.
    i32 deactivateBotOfSide(u32 side, u32* playerId = nullptr);
    i32 deactivateBot(u32 playerId);
    // The player leaves the game: its bot is taken out of play whatever its state, so no bot
    // keeps the freed player.
    void onPlayerLeaving(IPlayer* player);
    // The vehicle type's behaviour id gets fresh (may be null) in place of old, which the
    // settings free next: every bot, in play or not, lets go of old (AiBot::replaceBehaviour).
    void replaceBehaviour(i32 vehicleType, u32 id, const IBehaviour* old, IBehaviour* fresh);
    // Every bot's player leaves the game through the game server (the AI stops): the bots stay,
    // out of play, until the manager goes.
    void removeBotsFromGame();
    // The bot's player left the object: the object no longer finds the bot.
    void onBotLeftObject(u32 playerId);
    // The inputs the bot of the player last handed on; false for a player without a bot.
    bool takeBotInput(u32 playerId, io::PlayerInputSnapshot& out);
    // The record position of the bot; -1 when it has none.
    i32 positionOf(const IBot* bot) const;
    u32 getFreeBotCount() const { return u32(freeBots.size()); }
    // Forgets the last added bot, so that a later answer names a bot added since.
    void clearLastAddedBot() { lastAddedBot = nullptr; }

private:
    // A bot with the selector, selector array and modifier weights made for it.
    struct BotSlot
    {
        std::vector<IBehaviour*> selectorBehaviours;
        std::unique_ptr<BehaviourSelector> selector;
        std::vector<f32> modifierWeights;
        std::unique_ptr<AiBot> bot; // last: goes first
    };
    struct BotRecord
    {
        std::unique_ptr<BotSlot> slot;
        bool pathfinding = false;
        u32 counters[4] = {};
        f64 times[3] = {};
        bool fullUpdate = true;
        bool stalled = false;
        f64 lastUpdateTime = 0.0;
        f32 accumulatedTime = 0.0f;
        u32 updateValue = 0;
    };

    std::unique_ptr<BotSlot> makeSlot(IPlayer* player, u32 index, const std::vector<f32>* weights,
                                      MoralAdmin* moraleModel, u32 side, bool withModifierSet);
    // An index no live bot holds: the record count when free, dropping a blank bot that
    // holds it; else the lowest index no bound bot holds.
    u32 newBotIndex();
    BotModifierSet idleModifierSet(BotSlot& slot);
    void appendRecord(std::unique_ptr<BotSlot> slot, std::list<u32>& list, IPlayer* player);
    BotRecord* record(u32 position);
    // What read answers for the record; the zero value for a bad position.
    template <class Read> auto fromRecord(u32 position, Read read) -> decltype(read(std::declval<const BotRecord&>()))
    {
        const BotRecord* r = record(position);
        return r ? read(*r) : decltype(read(*r)){};
    }
    // The record position of the player id; -1 for none.
    i32 positionOfPlayer(u32 id) const;
    void unbind(u32 position, u32 playerId);
    void forgetObjects(u32 position);
    void rememberObjects(u32 position);
    void setDefaults();

    struct PendingDamage
    {
        f32 amount = 0.0f;
        i32 lastAttacker = -1;
    };
    std::map<i32, PendingDamage> pendingDamage;
    std::list<std::unique_ptr<BotSlot>> freeBots;
    std::vector<std::unique_ptr<BotRecord>> records;
    std::list<u32> placedBots;
    std::list<u32> waitingBots;
    std::list<u32> deactivatedBots;
    std::map<u32, u32> playerIndex;
    std::map<const IBase*, u32> objectIndex;
    AiBot* lastAddedBot = nullptr;
    bool showBotSense = false;
    // enableBotScriptDebugger's switch, given to bots added later.
    bool planTracing = false;

    u32 lodTicks[3] = {};
    u32 lodPriority[3] = {};
    u32 plannedInterleave = 0;
    u32 unplannedInterleave = 0;
    f64 plannedThreshold[3] = {};
    f64 unplannedThreshold[3] = {};
    f64 decisionMakingQuotient = 0.0;
    f64 pathfindingQuotient = 0.0;
    f64 sensingQuotient = 0.0;
    f64 memoryUpdateQuotient = 0.0;
};
} // namespace vesk::tyr3::ai
