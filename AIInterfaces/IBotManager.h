// The bot manager as the game, the AI console and the AI parts reach it: the table of bots
// with its lookups and the game's notifications (IBotManager), and the tuning values the
// console object "AIBotManager" sets and reads (IBotManagerSettings). Each base publishes
// itself while it exists; every caller tests the pointer:
//
//   if (IBotManager* bots = botManager()) bots->onBotKilled(playerId);
//   botManagerSettings()->setSensingQuotient(1, 3);
//
// Other names: findBotByUnit = getBotByObject. Main thread only.
#pragma once

#include "foundation/Types.h"

#include <string>

namespace vesk::tyr3
{
class IBase;
class IPlayer;
}

namespace vesk::tyr3::world
{
class IObject;
}

namespace vesk::tyr3::ai
{
class IBot;

class IBotManager
{
public:
    IBotManager();
    virtual ~IBotManager();
    IBotManager(const IBotManager&) = delete;
    IBotManager& operator=(const IBotManager&) = delete;

    // 1 to 3: records, records not deactivated, deactivated records.
    virtual u32 getBotCount() = 0;
    virtual u32 getNumberOfActiveBots() = 0;
    virtual u32 getNumberOfDeactivedBots() = 0;
    // 4: the bot whose player controls the object (or whose object has this AI unit).
    virtual IBot* getBotByObject(const IBase* object) = 0;
    // 5, 6: the record's bot; getBot answers null for an index not below the count.
    virtual IBot* getBotAt(u32 index) = 0;
    virtual IBot* getBot(u32 index) = 0;
    // 7, 8: null when none.
    virtual IBot* getBotByPlayerId(u32 id) = 0;
    virtual IBot* getBotByName(const std::string& name) = 0;
    // 9: the bot of the most recent successful add; null after a failed one.
    virtual IBot* getLastAddedBot() = 0;
    // 10 to 12: the game's notifications, by player id.
    virtual void onPlayerEnteredObject(u32 playerId, world::IObject* object) = 0;
    virtual void onBotKilled(u32 playerId) = 0;
    virtual void onBotSpawned(u32 playerId) = 0;
    // 13
    virtual void addBotUpdateTime(f32 seconds, u32 index, u32 value) = 0;
    // 14: the object the player's bot follows; null for a player the AI does not control.
    virtual world::IObject* getBotTrackedObject(IPlayer* player) = 0;
    // 15: a teammate wants the vehicle of the player's bot.
    virtual void notifyBotOfTeammate(IPlayer* player, IPlayer* other) = 0;
    // 16: deletes every record's bot and restores the tuning defaults.
    virtual bool reset() = 0;
    // 17, 18
    virtual void setShowBotSense(bool on) = 0;
    virtual bool getShowBotSense() = 0;
    // Damage dealt by chance to the bot of targetBotId (a bot index), waiting to be applied;
    // the attacker becomes its last attacker.
    virtual void addPendingDamage(f32 amount, i32 targetBotId, i32 attackerBotId) = 0;
};

class IBotManagerSettings
{
public:
    IBotManagerSettings();
    virtual ~IBotManagerSettings();
    IBotManagerSettings(const IBotManagerSettings&) = delete;
    IBotManagerSettings& operator=(const IBotManagerSettings&) = delete;

    // 1 to 7
    virtual void setLodLevelTicks(u32 full, u32 medium, u32 light) = 0;
    virtual void setLodLevelPriority(u32 full, u32 medium, u32 light) = 0;
    // Thresholds are stored positive.
    virtual void setPlannedDecisionMakingThreshold(const f64& full, const f64& medium, const f64& light) = 0;
    virtual void setUnplannedDecisionMakingThreshold(const f64& full, const f64& medium, const f64& light) = 0;
    virtual void setDecisionMakingInterleave(u32 planned, u32 unplanned) = 0;
    // Shares of the sum; nothing changes when the sum is 0.
    virtual void setSensingQuotient(u32 sensing, u32 memoryUpdate) = 0;
    virtual void setSystemQuotient(u32 decisionMaking, u32 pathfinding, u32 sensing) = 0;
    // 8 to 26
    virtual u32 getLodLevelFullTicks() = 0;
    virtual u32 getLodLevelMediumTicks() = 0;
    virtual u32 getLodLevelLightTicks() = 0;
    virtual u32 getLodLevelFullPriority() = 0;
    virtual u32 getLodLevelMediumPriority() = 0;
    virtual u32 getLodLevelLightPriority() = 0;
    virtual f64 getPlannedDecisionMakingThresholdFull() = 0;
    virtual f64 getPlannedDecisionMakingThresholdMedium() = 0;
    virtual f64 getPlannedDecisionMakingThresholdLight() = 0;
    virtual f64 getUnplannedDecisionMakingThresholdFull() = 0;
    virtual f64 getUnplannedDecisionMakingThresholdMedium() = 0;
    virtual f64 getUnplannedDecisionMakingThresholdLight() = 0;
    virtual u32 getPlannedDecisionMakingInterleave() = 0;
    virtual u32 getUnplannedDecisionMakingInterleave() = 0;
    virtual f64 getSensingQuotient() = 0;
    virtual f64 getMemoryUpdateQuotient() = 0;
    virtual f64 getSystemDecisionMakingQuotient() = 0;
    virtual f64 getSystemPathfindingQuotient() = 0;
    // 1 - path-finding - decision-making.
    virtual f64 getSystemSensingQuotient() = 0;
    // 27 to 39; a record index at or beyond the count answers 0 or false.
    virtual u32 getBotCount() = 0;
    virtual void resetBotStatistics(u32 index) = 0;
    virtual void resetAllBotStatistics() = 0;
    virtual u32 getBotCounter2(u32 index) = 0;
    virtual u32 getBotCounter3(u32 index) = 0;
    virtual u32 getBotCounter4(u32 index) = 0;
    virtual f64 getBotTime1(u32 index) = 0;
    virtual f64 getBotTime2(u32 index) = 0;
    virtual f64 getBotTime3(u32 index) = 0;
    virtual bool getBotPathfinding(u32 index) = 0;
    virtual bool getBotFullUpdate(u32 index) = 0;
    virtual bool getBotStalled(u32 index) = 0;
    virtual f64 getBotLastUpdateTime(u32 index) = 0;
    // 40, 41
    virtual bool reset() = 0;
    virtual void enableBotScriptDebugger(bool on) = 0;
};

// The published bases; null while no bot manager exists.
IBotManager* botManager();
IBotManagerSettings* botManagerSettings();
} // namespace vesk::tyr3::ai
