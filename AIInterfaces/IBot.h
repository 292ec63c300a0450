// The bot as the rest of the AI sees it: one bot drives one player through the same player
// inputs a human's controls set. The bot manager makes bots; everything else reaches a bot
// through this interface. Operations keep the bot's slot order; the numbers in the comments
// are the slots (0 to 102; the bot adds 103 and 104).
//
// Other names of these operations (one name per operation; the others are aliases):
//   getLodLevel, getState                    = getControlMode
//   getMoveOrder                             = getOrder
//   getOrderTargets                          = getIdList
//   isCommanded, hasOrder                    = getUseModifiers
//   isOrderedBehaviour                       = isModifierBehaviour
//   isOrderedObject                          = isModifierId   (an order is the installed
//                                                              behaviour-modifier set)
//   remembers                                = findKnown
//   getTeam, getSideIndex                    = getSide
//   getBotId                                 = getIndex
//   getControlledHandle                      = getVehicleHandle
//   setDesiredPose                           = requestPose
//   senseObject                              = notifySensed
//   getSensingRecord                         = findKnownEntry (its shot counter: hitCount)
//   getOwnedPlanObjects, getPlanValues       = getPlanNodes
//   setPlanTracing, getPlanState,
//   getPlanDebugger                          = enableScriptDebugger, getScriptDebugger
//   setVehicleChanged, requestVehicleUpdate  = requestVehicleCheck
//   isPlanSuspended                          = isDeadOrJustSpawned
//   onPlanStep                               = onIdle
//   getBodyRadius                            = getVehicleRadius
//   getUnwatchedTime, clearUnwatchedTime     = the look-around ages of AiBot
//   setTurnLock, setPlanHeld / isPlanHeld    = setPlanFlag / getPlanFlag
//   addEvent                                 = addDangerEvent
//   getHandleList                            = getAuxList
//   requestPath                              = requestRoute
//   getNextWaypoint                          = followRoute
//   isOnLastWaypoint, isStatusRecordActive   = isOnLastLeg
//   getPathDestination                       = getRouteTarget
//   updatePathSearches                       = advanceRoute
//   getWaypointRadius                        = getVehicleRadius
//   getThreatLevel                           = getDangerAll
//   isAirborne, refreshAirborne              = getVehicleFlag, updateVehicleFlag
// Operations no slot holds follow the slots, under the names their callers give them.
#pragma once

#include "AIInterfaces/AiHandleTable.h"
#include "AIInterfaces/PlanNode.h"
#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <list>
#include <string>

namespace vesk::tyr3
{
class IPlayer;
}
namespace vesk::tyr3::io
{
struct PlayerInputSnapshot;
}

namespace vesk::tyr3::ai
{
class AiObjectHandle;
class AiUnitEntry;
class BAPPlanState;
class BAPStatement;
class BehaviourState;
class BotOrder;
class IBAPInterpreter;
class ILandingZone;
struct MapPos;

// The records of the bot's memory, contacts and danger (AIInterfaces/BotMemoryRecords.h).
struct KnownEntry;
struct ContactRecord;
struct DangerEvent;
struct SenseSample;

// A behaviour-modifier set as a bot receives it: one factor per behaviour id (length
// entries, not owned by the bot) and the behaviour the set belongs to.
struct BotModifierSet
{
    f32* weights = nullptr;
    u32 length = 0;
    u8 behaviour = 255;
};

// A danger report the bot received, with the key it came under.
struct DangerEventRecord
{
    DangerEvent* event = nullptr;
    u32 key = 0;
};

using KnownEntryList = std::list<KnownEntry*>;
using ContactList = std::list<ContactRecord*>;
using DangerEventList = std::list<DangerEventRecord>;
using AiHandleList = std::list<AiHandle>;
using AiUnitList = std::list<AiUnitEntry*>;

class IBot
{
public:
    // 0
    virtual ~IBot() = default;

    // 1, 2: the level of detail, a BotLodLevel.
    virtual void setControlMode(u32 level) = 0;
    virtual u32 getControlMode() const = 0;
    // 3: one step of the current plan; true while a plan runs. The argument is not used.
    virtual bool executePlan(u32 unused) = 0;
    // 4: behaviour selection within a budget in seconds; the behaviours evaluated in full.
    virtual u32 decide(const f64* budget) = 0;
    // 5: called by flow nodes before they run a child; the bot does nothing in it.
    virtual void onIdle() = 0;
    // 6: morale grows by dt times the bot's rate; the morale model may give new weights.
    virtual void updateMorale(f32 dt) = 0;
    // 7, 8: sensing and the memory check within a budget in seconds.
    virtual void sense(const f64* budget) = 0;
    virtual void updateMemory(const f64* budget) = 0;
    // 9: one step of the current path search within a budget in seconds. pending: the search
    // needs more calls; noSearchFree (may be null): no search could start. False while the
    // request is idle or abandoned or its search failed.
    virtual bool updatePathSearch(const f64* budget, bool* pending, bool* noSearchFree) = 0;
    // 10: drops plan, memory, paths and counters.
    virtual void resetState() = 0;
    // 11: re-reads the object the bot's player controls.
    virtual bool refreshVehicle(bool* changed) = 0;
    // 12: installs interpreter, behaviours and default order for the vehicle type.
    virtual bool setupForVehicle() = 0;
    // 13, 14
    virtual f32 getWeightScale() = 0;
    virtual f32* getModifierWeights() = 0;
    // 15, 16: the bot owns its order; setOrder deletes the previous one.
    virtual BotOrder* getOrder() = 0;
    virtual void setOrder(BotOrder* order) = 0;
    // 17, 18: false, installing nothing, while the bot does not use modifiers.
    virtual bool installModifierSet(const BotModifierSet& set, const std::list<u32>& ids) = 0;
    virtual bool installModifierSet(const BotModifierSet& set) = 0;
    // 19: the ids of the installed set for its behaviour; an empty list for the others.
    virtual std::list<u32>& getIdList(u8 behaviour) = 0;
    // 20 to 26: the plan.
    virtual bool isPlanRunning() = 0;
    virtual bool isUsingDefaultPlan() = 0;
    virtual void requestNewPlan() = 0;
    virtual BAPStatement* getCurrentPlan() = 0;
    // Stores without deleting the previous plan.
    virtual void setCurrentPlan(BAPStatement* plan) = 0;
    virtual bool getPlanFlag() = 0;
    virtual bool setPlanFlag(bool on) = 0;
    // 27 to 29: the installed modifier set.
    virtual bool getUseModifiers() = 0;
    virtual bool isModifierBehaviour(u8 behaviour) = 0;
    // True only while modifiers are used, the set's ids hold the id and the behaviour is the
    // set's.
    virtual bool isModifierId(u32 id, u8 behaviour) = 0;
    // 30 to 32
    virtual void setWatchedValue(i32 value) = 0;
    virtual i32 getWatchedValue() = 0;
    virtual f32 getWatchedValueTime() = 0;
    // 33 to 41: memory, danger and contacts.
    virtual KnownEntryList& getEnemyKnown() = 0;
    // The handle when the memory holds it, else 0.
    virtual AiHandle findKnown(AiHandle handle) = 0;
    virtual KnownEntryList& getNeutralKnown() = 0;
    virtual DangerEventList& getDangerEvents() = 0;
    virtual f32 getDangerAll() = 0;
    virtual f32 getDangerToVehicle() = 0;
    virtual f32 getDangerRecent() = 0;
    virtual ContactList& getTrackedContacts() = 0;
    virtual AiHandleList& getAuxList() = 0;
    // 42, 43: the player's id and its input id.
    virtual i32 getPlayerValueA() = 0;
    virtual i32 getPlayerValueB() = 0;
    // 44: the bot's own player.
    virtual AiObjectHandle* getBody() = 0;
    // 45: hands the bot's inputs to its player; with stopFiring lie, fire, alt-fire and
    // reload are released first.
    virtual u32 applyInputs(bool stopFiring) = 0;
    // 46: disabled, or the player is not alive.
    virtual bool isOutOfPlay() = 0;
    // 47
    virtual bool setSide(u32 side) = 0;
    // 48: renames the bot's player.
    virtual bool playerOperationA(const std::string& name) = 0;
    // 49, 50
    virtual bool isDisabled() = 0;
    virtual bool setDisabled(bool on) = 0;
    // 51, 52: the AI handle of the object the bot controls; NoAiHandle for none.
    virtual AiHandle getVehicleHandle() = 0;
    virtual void setVehicleHandle(AiHandle handle) = 0;
    // 53
    virtual u32 getSide() = 0;
    // 54: true for a stand-in, false for a bot.
    virtual bool isPlaceholder() { return true; }
    // 55: the bot's index in the bot manager.
    virtual u32 getIndex() const = 0;
    // 56: the running behaviour and the time it started.
    virtual BehaviourState* getBehaviourState() = 0;
    // 57: the player's name.
    virtual const std::string& playerOperationB() = 0;
    // 58 to 70: routes and path requests.
    virtual bool requestRoute(const Vec3* target, u32 kind, f32 minDistance) = 0;
    virtual bool advanceRoute() = 0;
    virtual bool followRoute(bool* onLastLeg, MapPos* waypoint) = 0;
    virtual f32 getVehicleRadius() = 0;
    virtual u32 getLocalWaypointCount() = 0;
    virtual i32 getLocalWaypointStart() = 0;
    virtual MapPos* getLocalWaypoint(i32 index) = 0;
    virtual u32 getRouteWaypointCount() = 0;
    virtual i32 getRouteWaypointStart() = 0;
    virtual MapPos* getRouteWaypoint(i32 index) = 0;
    virtual Vec2* getRouteTarget() = 0;
    virtual bool isOnLastLeg() = 0;
    virtual u32 getRouteMode() = 0;
    // 71, 72
    virtual bool addPotentialObstacle(AiHandle handle) = 0;
    virtual void getPotentialObstacles(AiHandleList& out) = 0;
    // 73 to 76: the player's spawn group and kit.
    virtual u32 getSpawnGroup() = 0;
    virtual u32 getKit() = 0;
    virtual void getSpawnGroupAndKit(u32* spawnGroup, u32* kit) = 0;
    virtual void setSpawnGroupAndKit(u32 spawnGroup, u32 kit) = 0;
    // 77: true while the bot's player is dead, and once more at the first call after it is
    // alive again; plans keep their place meanwhile.
    virtual bool isDeadOrJustSpawned() = 0;
    // 78: creates (on) or deletes (off) the bot's plan state.
    virtual void enableScriptDebugger(bool on) = 0;
    // 79: the plan state, null while tracing is off.
    virtual BAPPlanState* getScriptDebugger() = 0;
    // 80: the plan nodes the builders made for the bot's plans.
    virtual PlanNodeList* getPlanNodes() = 0;
    // 81: the bot owns the event from here; answers the new count.
    virtual u32 addDangerEvent(DangerEvent* event, u32 key) = 0;
    // 82
    virtual void reportContact(AiHandle handle) = 0;
    // 83, 84: set while the bot's player is dead.
    virtual bool isWaitingForSpawn() = 0;
    virtual bool setWaitingForSpawn(bool on) = 0;
    // 85 to 88: decision statistics.
    virtual void addDecisionCost(f32 value) = 0;
    virtual void addDecisionCount(f32 value) = 0;
    virtual f32 getDecisionCost() = 0;
    virtual f32 getDecisionCount() = 0;
    // 89: writes the total stuck count; true above 3000.
    virtual bool getStuckTicks(u32* total) = 0;
    // 90
    virtual AiUnitList& collectNearbyObjects() = 0;
    // 91: 1 stand, 2 crouch, 3 lie.
    virtual void requestPose(u32 pose) = 0;
    // 92, 93: the aircraft flag of the controlled object.
    virtual void updateVehicleFlag() = 0;
    virtual bool getVehicleFlag() = 0;
    // 94 to 97: a teammate's request for the bot's vehicle.
    virtual void clearVehicleRequest() = 0;
    virtual void onTeammateWantsVehicle(IPlayer* teammate) = 0;
    virtual AiHandle getVehicleRequestHandle() = 0;
    virtual f32 getVehicleRequestTime() = 0;
    // 98, 99
    virtual void setFollowHandle(AiHandle handle) = 0;
    virtual AiHandle getFollowHandle() = 0;
    // 100, 101
    virtual void setStepFlag() = 0;
    virtual bool getStepFlag() = 0;
    // 102
    virtual void notifySensed(AiHandle handle, const SenseSample& sample, i32 sampleIndex,
                              AiUnitEntry* object) = 0;

    // The interpreter of the bot's current vehicle type; null before the bot is set up.
    virtual IBAPInterpreter* getInterpreter() const = 0;

    // 103: the AI time of the key's newest danger event; -1000.0 and false when it has none.
    virtual bool getLatestEventTime(u32, f32* time)
    {
        *time = -1000.0f;
        return false;
    }
    // 104: the bot's last stamp becomes the AI time.
    virtual void stampTime() {}
    // The memory entry of a handle (as the bot's side sees the object); null when the memory
    // does not hold it.
    virtual KnownEntry* findKnownEntry(AiHandle) { return nullptr; }

    // ---- what plan commands tell the bot
    // The input record the bot hands to its player: only its mapped inputs take values.
    virtual io::PlayerInputSnapshot& getInputs() = 0;
    // Releases the chosen groups of the bot's inputs (axes, look axes, buttons), as a plan
    // builder does before it assembles a new plan. A stand-in releases nothing.
    virtual void resetInputs(bool, bool, bool) {}
    // The bot re-examines its vehicle at its next decision.
    virtual void requestVehicleCheck() = 0;
    // The vehicle the bot is to enter; kept until the bot's next update starts, which resets
    // it to none (NoAiHandle).
    virtual void requestVehicleChange(AiHandle vehicle) = 0;
    virtual AiHandle getRequestedVehicle() = 0;
    // Set by a scout command; read as true until the bot's next update starts.
    virtual void markScouted() = 0;
    virtual bool hasScouted() = 0;
    // The zone of the bot's landing order (not owned); null for none.
    virtual void setLandingZone(ILandingZone* zone) = 0;
    virtual ILandingZone* getLandingZone() = 0;

    // ---- what the trigger entries read
    // The bot's current target; NoAiHandle for none.
    virtual AiHandle getTargetHandle() { return NoAiHandle; }
    // The AI time from which the bot's aim at its target runs (handed to the weapon's spread).
    virtual f32 getAimTime() { return 0.0f; }

    // ---- what the aim-precision conditions tell the bot
    // The AI time at which the bot's aim was last found precise enough to fire.
    virtual void setLastPreciseAimTime(f32) {}
    virtual f32 getLastPreciseAimTime() { return 0.0f; }

    // ---- what the behaviours add and read each update
    // Sums of this update's movement and fire demands; the smoothed demands are 0.8 x old +
    // 0.2 x sum, taken when the bot's next update starts. A stand-in keeps none.
    virtual void addMoveDemand(f32) {}
    virtual void addFireDemand(f32) {}
    virtual f32 getMoveDemand() { return 0.0f; }
    virtual f32 getFireDemand() { return 0.0f; }

    // ---- what the behaviours read of the bot beside its slots
    // The value the bot was made with: a target group whose threat is at or below it is weak.
    virtual i32 getStrengthThreshold() { return 0; }
    // The entry of the vehicle place the game last seated the bot in (NoAiHandle: none) and
    // the AI time of that; cleared (time -1000.0) by the bot's reset and on request.
    virtual AiHandle getAssignedEntry() { return NoAiHandle; }
    virtual f32 getAssignedTime() { return -1000.0f; }
    virtual void clearAssignedEntry() {}
    // The AI time at which the controlled entry last changed.
    virtual f32 getControlChangeTime() { return 0.0f; }
    // The unit the bot heads for to get in; NoAiHandle for none.
    virtual AiHandle getApproachEntry() { return NoAiHandle; }
    virtual void setApproachEntry(AiHandle) {}
    f32 getBodyRadius() { return getVehicleRadius(); }
    // A value behaviours only test for nonzero; 0 until set.
    virtual i32 getLinkValue() { return 0; }
    virtual void setLinkValue(i32) {}
    // Seconds since the bot last looked towards horizontal direction d (0 +z, 1 +x, 2 -z,
    // 3 -x, 4 to 7 the quadrants between); 0 outside 0..7.
    virtual f32 getUnwatchedTime(u32) { return 0.0f; }
    virtual void clearUnwatchedTime(u32) {}
    // Set by a step of the scout plans; false after the bot's resets.
    virtual bool isScoutPointReached() { return false; }
    virtual void setScoutPointReached(bool) {}
    // 0 at construction; the sense step of the plans sets it to 0, the scout behaviour to 1.
    virtual f32 getSenseValue() { return 0.0f; }
    virtual f32 setSenseValue(f32 v) { return v; }

    // ---- what the fire behaviours tell the bot
    // Makes the handle the bot's current target (NoAiHandle for none).
    virtual void setTargetHandle(AiHandle) {}

    // ---- what the vehicle-change rating reads of the bot
    // The vehicle the bot last left (NoAiHandle: none) and the AI time it left it (-1000.0
    // when none); forgetLeftVehicle clears both.
    virtual AiHandle getLeftVehicle() { return NoAiHandle; }
    virtual f32 getLeftVehicleTime() { return -1000.0f; }
    virtual void forgetLeftVehicle() {}
    // The entry of the bot's own soldier as its side sees it; NoAiHandle without one.
    virtual AiHandle getSoldierEntry() { return NoAiHandle; }

    // ---- what the strategic AI reads of the bot
    // Whether the bot's player is alive now; unlike isDeadOrJustSpawned it leaves the spawn
    // pulse to the bot's plans.
    virtual bool isBodyAlive() = 0;
};
} // namespace vesk::tyr3::ai
