// A bot: drives one player the way a human does, through the 21 player inputs it controls
// (the rest of its input record is never set). The bot manager makes, binds and deletes
// bots; the AI update calls updateMorale and applyInputs every frame, and the server takes
// the handed inputs as the player's input of the tick. Sensing, memory, decisions, plans and
// movement live in the AiBot*.cpp files of their own.
//
//   AiBot::setBehaviourCount(n);                       // by the AI settings, before bots exist
//   bot->updateMorale(dt);                             // morale state -> mood weights
//   bot->getInputs().setInput(io::c_PIFire, 1.0f);
//   bot->applyInputs(false);                           // hands the record to the player
//
// Main thread only.
#pragma once

#include "AIInterfaces/AiEnumerations.h"
#include "AIInterfaces/BotOrder.h"
#include "AIInterfaces/IBot.h"
#include "ai/BotPathRequest.h"
#include "ai/BotRecords.h"
#include "ai/PotentialObstacle.h"
#include "foundation/BoundingVolumes.h"
#include "foundation/Random.h"
#include "input/PlayerInputSnapshot.h"

#include <deque>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

namespace vesk::tyr3::world
{
class IObject;
}

namespace vesk::tyr3::ai
{
class AiCpuStopwatch;
class AiObjectHandle;
class AiUnit;
class BAPInterpreter;
class BehaviourBase;
class BehaviourSelector;
class BehaviourState;
class IBehaviour;
class ISearchMapQueries;
class MoralAdmin;
class PlanBuilderBase;

class AiBot final : public IBot
{
public:
    // The inputs the bot drives, and the word ids of lie and crouch.
    static constexpr io::PlayerInputId PILie = 28;
    static constexpr io::PlayerInputId PICrouch = 29;
    static u64 controlledMask();

    // Class-wide: the behaviour count of every bot made from now on, and the basic weight per
    // behaviour id (not owned; null counts as all 1.0).
    static u8 getBehaviourCount();
    static void setBehaviourCount(u8 count);
    static void setBasicBotWeights(const std::vector<f32>* weights);

    // body, behaviourState and moraleModel are owned from here on; behaviourWeights, the
    // modifier set's weights, the interpreter, the selector and its array are not.
    // selectorBehaviours holds getBehaviourCount() entries.
    AiBot(AiObjectHandle* body, u32 index, const std::vector<f32>* behaviourWeights, f32 moraleRate,
          f32 creatorFactor, u32 creatorWord, f32 morale, const BotModifierSet* modifierSet,
          MoralAdmin* moraleModel, BehaviourState* behaviourState, BAPInterpreter* interpreter, u32 side,
          BehaviourSelector* selector, IBehaviour** selectorBehaviours);
    ~AiBot() override;
    AiBot(const AiBot&) = delete;
    AiBot& operator=(const AiBot&) = delete;

    // ---- IBot, in slot order
    void setControlMode(u32 level) override { controlMode = level; }
    u32 getControlMode() const override { return controlMode; }
    // One step of the current plan (a default plan for the vehicle type when none runs);
    // true while a plan runs afterwards.
    bool executePlan(u32) override;
    // The behaviours bid (full evaluations within the budget, light ones after), the selector
    // picks a winner and the winner's plan becomes the current plan; answers the number of
    // full evaluations (0 when the bot waits for something to control).
    u32 decide(const f64* budget) override;
    void onIdle() override {}
    void updateMorale(f32 dt) override;
    void sense(const f64* budget) override;
    void updateMemory(const f64* budget) override;
    bool updatePathSearch(const f64* budget, bool* pending, bool* noSearchFree) override;
    void resetState() override;
    bool refreshVehicle(bool* changed) override;
    bool setupForVehicle() override;
    f32 getWeightScale() override { return weightScale; }
    f32* getModifierWeights() override { return modifierWeights.weights; }
    BotOrder* getOrder() override { return order.get(); }
    void setOrder(BotOrder* o) override { order.reset(o); }
    bool installModifierSet(const BotModifierSet& set, const std::list<u32>& ids) override;
    bool installModifierSet(const BotModifierSet& set) override;
    std::list<u32>& getIdList(u8 behaviour) override;
    bool isPlanRunning() override { return !needNewPlan; }
    bool isUsingDefaultPlan() override { return usingDefaultPlan; }
    void requestNewPlan() override { needNewPlan = true; }
    BAPStatement* getCurrentPlan() override { return currentPlan; }
    void setCurrentPlan(BAPStatement* plan) override { currentPlan = plan; }
    bool getPlanFlag() override { return planFlag; }
    bool setPlanFlag(bool on) override { return planFlag = on; }
    bool getUseModifiers() override { return useModifiers; }
    bool isModifierBehaviour(u8 behaviour) override { return behaviour == modifierBehaviour; }
    bool isModifierId(u32 id, u8 behaviour) override;
    void setWatchedValue(i32 value) override;
    i32 getWatchedValue() override { return watchedValue; }
    f32 getWatchedValueTime() override { return watchedValueTime; }
    KnownEntryList& getEnemyKnown() override { return enemyKnown; }
    AiHandle findKnown(AiHandle handle) override { return knownObjects.count(handle) ? handle : 0; }
    KnownEntryList& getNeutralKnown() override { return neutralKnown; }
    DangerEventList& getDangerEvents() override { return dangerEvents; }
    f32 getDangerAll() override { return dangerAll; }
    f32 getDangerToVehicle() override { return dangerToVehicle; }
    f32 getDangerRecent() override { return dangerRecent; }
    ContactList& getTrackedContacts() override { return trackedSnapshot; }
    AiHandleList& getAuxList() override { return auxList; }
    // Points any AI code wants shown for this bot; drawn while the bot statistics are on,
    // dropped when the bot's state is reset.
    void addDebugPoint(const Vec3& p) { debugPoints.push_back(p); }
    void clearDebugPoints() { debugPoints.clear(); }
    const std::list<Vec3>& getDebugPoints() const { return debugPoints; }
    i32 getPlayerValueA() override;
    i32 getPlayerValueB() override;
    AiObjectHandle* getBody() override { return body; }
    u32 applyInputs(bool stopFiring) override;
    bool isOutOfPlay() override;
    bool setSide(u32 s) override;
    bool playerOperationA(const std::string& name) override;
    bool isDisabled() override { return disabled; }
    bool setDisabled(bool on) override { return disabled = on; }
    AiHandle getVehicleHandle() override { return vehicleHandle; }
    void setVehicleHandle(AiHandle handle) override { vehicleHandle = handle; }
    u32 getSide() override { return side; }
    bool isPlaceholder() override { return false; }
    u32 getIndex() const override { return index; }
    BehaviourState* getBehaviourState() override { return behaviourState; }
    const std::string& playerOperationB() override;
    // Kinds 0, 1 and 2 use requests 0, 1 and 2, kind 3 request 2 in mode 2; false for a kind
    // above 3, for a target off the map or start or goal cells without a free cell.
    bool requestRoute(const Vec3* target, u32 kind, f32 minDistance) override;
    bool advanceRoute() override;
    bool followRoute(bool* onLastLeg, MapPos* waypoint) override;
    f32 getVehicleRadius() override;
    u32 getLocalWaypointCount() override { return u32(currentPath->localQueue.size()); }
    i32 getLocalWaypointStart() override { return currentPath->localQueue.empty() ? -1 : 0; }
    // Null for an index outside the queue.
    MapPos* getLocalWaypoint(i32 i) override;
    u32 getRouteWaypointCount() override { return u32(currentPath->routeQueue.size()); }
    i32 getRouteWaypointStart() override;
    MapPos* getRouteWaypoint(i32 i) override;
    Vec2* getRouteTarget() override { return &currentPath->target; }
    bool isOnLastLeg() override;
    u32 getRouteMode() override { return routeMode; }
    bool addPotentialObstacle(AiHandle handle) override;
    void getPotentialObstacles(AiHandleList& out) override;
    u32 getSpawnGroup() override;
    u32 getKit() override;
    void getSpawnGroupAndKit(u32* spawnGroup, u32* kit) override;
    void setSpawnGroupAndKit(u32 spawnGroup, u32 kit) override;
    bool isDeadOrJustSpawned() override;
    bool isBodyAlive() override;
    void enableScriptDebugger(bool on) override;
    BAPPlanState* getScriptDebugger() override { return scriptDebugger.get(); }
    PlanNodeList* getPlanNodes() override { return &planNodes; }
    u32 addDangerEvent(DangerEvent* event, u32 key) override;
    void reportContact(AiHandle handle) override;
    bool isWaitingForSpawn() override { return waitingForSpawn; }
    bool setWaitingForSpawn(bool on) override { return waitingForSpawn = on; }
    void addDecisionCost(f32 v) override { decisionCostSum += v; }
    void addDecisionCount(f32 v) override { decisionCountSum += v; }
    f32 getDecisionCost() override { return decisionCost; }
    f32 getDecisionCount() override { return decisionCount; }
    bool getStuckTicks(u32* total) override;
    // The objects without a movement part whose circles overlap the vehicle's.
    AiUnitList& collectNearbyObjects() override;
    // Ignored while a change of pose is under way.
    void requestPose(u32 pose) override;
    void updateVehicleFlag() override;
    bool getVehicleFlag() override { return vehicleFlag; }
    void clearVehicleRequest() override;
    // A teammate of the bot's side asks for what the bot operates: its view and the time.
    void onTeammateWantsVehicle(IPlayer* player) override;
    AiHandle getVehicleRequestHandle() override { return vehicleRequestHandle; }
    f32 getVehicleRequestTime() override { return vehicleRequestTime; }
    f32 getLastVehicleChange() const { return lastVehicleChange; }
    void setFollowHandle(AiHandle handle) override { followHandle = handle; }
    AiHandle getFollowHandle() override { return followHandle; }
    void setStepFlag() override { stepFlag = true; }
    bool getStepFlag() override { return stepFlag; }
    void notifySensed(AiHandle handle, const SenseSample& sample, i32 partIndex,
                      AiUnitEntry* object) override;
    KnownEntry* findKnownEntry(AiHandle handle) override;
    IBAPInterpreter* getInterpreter() const override;
    io::PlayerInputSnapshot& getInputs() override { return inputs; }
    void requestVehicleCheck() override { vehicleCheckPending = true; }
    void requestVehicleChange(AiHandle vehicle) override { requestedVehicle = vehicle; }
    AiHandle getRequestedVehicle() override { return requestedVehicle; }
    void markScouted() override { scouted = true; }
    bool hasScouted() override { return scouted; }
    void setLandingZone(ILandingZone* zone) override { landingZone = zone; }
    ILandingZone* getLandingZone() override { return landingZone; }
    AiHandle getTargetHandle() override { return targetHandle; }
    f32 getAimTime() override { return aimTime; }
    void setLastPreciseAimTime(f32 time) override { lastPreciseAimTime = time; }
    f32 getLastPreciseAimTime() override { return lastPreciseAimTime; }
    void addMoveDemand(f32 v) override { moveDemandSum += v; }
    void addFireDemand(f32 v) override { fireDemandSum += v; }
    f32 getMoveDemand() override { return moveDemand; }
    f32 getFireDemand() override { return fireDemand; }
    // A new target restarts the aim at the AI time; the same target keeps its aim time.
    void setTargetHandle(AiHandle handle) override;
    // 103: the time of the key's newest danger event; -1000.0 and false when it has none.
    bool getLatestEventTime(u32 key, f32* time) override;
    // 104
    void stampTime() override;

    // ---- routes, path search and potential obstacles
    // Mode 0 to 3 selects request 0, 1, 2, 2; mode 4 request 3 and saves the mode in force.
    void setRouteMode(u32 mode);
    bool planRoute(BotPathRequest* request, const Vec3* target, u32 mode, f32 minDistance);
    // The vehicle's position, followed by a way around the nearest potential obstacle for a
    // soldier; false when no way round was found (out holds the points built so far).
    bool buildAvoidancePoints(std::vector<Vec3>& out);
    bool setupPathRequest(BotPathRequest* request, const std::vector<Vec3>& corridor, const Vec3* target,
                          u32 mode, f32 minDistance);
    bool canKeepRoute(BotPathRequest* request, const MapPos* goalFreeCell, const Vec3* target);
    void resetPathRequest(BotPathRequest* request) { request->reset(); }
    // Prunes the obstacles and rebuilds the circles; marks the order blocked by them.
    void updatePotentialObstacles();
    BotPathRequest* getPathRequest(u32 i) { return pathRequests[i].get(); }
    BotPathRequest* getCurrentPath() { return currentPath; }
    u32 getSavedRouteMode() const { return savedRouteMode; }
    i32 getPathSearch() const { return pathSearch; }
    bool isRouteArrived() const { return routeArrived; }
    bool haveObstaclesChanged() const { return obstaclesChanged; }
    const std::vector<ObstacleCircle>& getObstacleCircles() const { return obstacleCircles; }
    const PotentialObstacle* findPotentialObstacle(AiHandle handle) const;
    const StuckCounters& getStuckCounters() const { return stuckCounters; }

    i32 getStrengthThreshold() override { return strengthThreshold; }
    void setStrengthThreshold(i32 value) { strengthThreshold = value; }
    AiHandle getAssignedEntry() override { return assignedEntry; }
    f32 getAssignedTime() override { return assignedTime; }
    void clearAssignedEntry() override;
    f32 getControlChangeTime() override { return lastVehicleChange; }
    AiHandle getApproachEntry() override { return approachEntry; }
    void setApproachEntry(AiHandle handle) override { approachEntry = handle; }
    i32 getLinkValue() override { return linkValue; }
    void setLinkValue(i32 value) override { linkValue = value; }
    AiHandle getLeftVehicle() override { return leftVehicle; }
    f32 getLeftVehicleTime() override { return leftVehicleTime; }
    void forgetLeftVehicle() override;
    AiHandle getSoldierEntry() override;
    f32 getUnwatchedTime(u32 direction) override { return getLookAroundAge(direction); }
    void clearUnwatchedTime(u32 direction) override { resetLookAroundAge(direction); }
    bool isScoutPointReached() override { return scoutPointReached; }
    void setScoutPointReached(bool on) override { scoutPointReached = on; }
    f32 getSenseValue() override { return senseValue; }
    f32 setSenseValue(f32 v) override { return senseValue = v; }

    // ---- the bot's own operations
    bool isVehicleCheckPending() const { return vehicleCheckPending; }
    // The start of the bot's update: what plan commands told the bot for one update goes
    // (the vehicle change request and the scouted mark) and the demands are smoothed.
    void beginUpdate();
    // Installs b (null: none) under the id and files the id in b's evaluation group.
    void addBehaviour(BehaviourBase* b, u32 id);
    // The settings give the vehicle type's behaviour id a new object (fresh, null for none) in
    // place of old, which they free next: a bot that holds old or was set up for the type ends
    // a plan of the id, lets go of old everywhere (selector, state, builder) and takes fresh as
    // setupForVehicle does, or none when fresh does not accept what the bot controls.
    void replaceBehaviour(i32 vehicleType, u32 id, const IBehaviour* old, IBehaviour* fresh);
    // The behaviour ids of each evaluation group, in evaluation order.
    const std::vector<std::deque<u16>>& getBehaviourGroups() const { return behaviourGroups; }
    // The behaviour of the running behaviour id; null while none runs.
    BehaviourBase* getActiveBehaviour();
    IBehaviour** getSelectorBehaviours() { return selectorBehaviours; }
    BehaviourSelector* getSelector() { return selector; }
    // Effective weight i = modifier (when modifiers are used) x mood x basic x own weight,
    // multiplied in double; a missing array or entry counts as 1.0.
    void recomputeWeights();
    void resetInputs(bool axes, bool look, bool buttons) override;
    const f32* getEffectiveWeights() const { return effectiveWeights.data(); }
    u32 getEffectiveWeightCount() const { return u32(effectiveWeights.size()); }

    // The interpreter of the bot's vehicle type (not owned); null runs no plan statement.
    void setInterpreter(BAPInterpreter* vehicleInterpreter) { interpreter = vehicleInterpreter; }

    // The record last handed to its player (the bot's own record is getInputs).
    const io::PlayerInputSnapshot& getHandedInputs() const { return handedInputs; }

    // Morale and the morale model's view of the bot.
    f32 getMorale() const { return morale; }
    void setMorale(f32 m) { morale = m; }
    f32 getMoraleRate() const { return moraleRate; }
    u8 getMoraleState() const { return moraleState; }
    void setMoraleState(u8 s) { moraleState = s; }
    // The mood weights (not owned) and whether modifiers are used with them.
    void setMood(const std::vector<f32>* weights, bool use);
    const std::vector<f32>* getMoodWeights() const { return moodWeights; }
    MoralAdmin* getMoraleModel() { return moraleModel.get(); }
    // The bot owns the model from here on; the previous one is deleted.
    void setMoraleModel(MoralAdmin* model);
    void setBehaviourWeights(const std::vector<f32>* weights) { behaviourWeights = weights; }
    u8 getModifierBehaviour() const { return modifierBehaviour; }

    // Look-around ages of the eight direction sectors (0 to 3 axis, 4 to 7 quadrant sectors):
    // seconds since the bot last looked that way. updateLookAround runs with every sensing
    // call; a sector outside 0..7 reads 0.
    void updateLookAround();
    f32 getLookAroundAge(u32 sector) const { return sector < 8 ? lookAroundAges[sector] : 0.0f; }
    void resetLookAroundAge(u32 sector)
    {
        if (sector < 8) lookAroundAges[sector] = 0.0f;
    }
    f32 getFtsTime() const { return ftsTime; }
    // The view category of the sensing cones and the current shell.
    u32 getViewCategory() const { return viewCategory; }
    void setViewCategory(u32 category) { viewCategory = category; }
    u32 getSenseStep() const { return senseStep; }
    // The wide sensing cone the memory check tests remembered objects against.
    Frustum& getViewFrustum() { return viewFrustum; }
    // The entries in filing order, oldest first.
    const KnownEntryList& getKnownOrder() const { return knownOrder; }
    const std::set<AiHandle>& getTrackedSet() const { return trackedSet; }
    // The detection roll's generator, its own sequence.
    static RandomGenerator& detectionRandom();

    // The pose step of every plan step: presses crouch or lie for one update to bring the
    // soldier into the wanted pose (the soldier changes stance at each tick either is down),
    // releases them otherwise; a bot that is not a soldier wants to stand.
    void updatePose();
    u32 getDesiredPose() const { return desiredPose; }
    bool isPoseChanging() const { return poseChanging; }
    f32 getPoseInputTime() const { return poseInputTime; }

    const Vec3* getSpawnPosition() const { return &spawnPosition; }
    void setSpawnPosition(const Vec3* p) { spawnPosition = *p; }

private:
    void resetPaths();
    void releasePathSearch();
    void clearPotentialObstacles();
    void markObstaclesChanged();
    // Takes a search record for pathSearch; false, with noSearchFree set, when none is free.
    bool acquirePathSearch(ISearchMapQueries& maps, bool* noSearchFree);
    bool strategicStep(BotPathRequest& r, bool* pending, bool* noSearchFree);
    bool localStep(BotPathRequest& r, bool* pending, bool* noSearchFree);
    u32 waypointReachState(const BotPathRequest& request, const Vec2& reference, f32 radius) const;
    void popReachedWaypoint(BotPathRequest& request);
    bool abandonRequest(BotPathRequest& request);
    // Memory: the entry leaves order, map and pool; the cursor moves past it.
    void forgetEntry(KnownEntryList::iterator place);
    // Takes the entry out of the order and files it again as the newest.
    void refileEntry(KnownEntryList::iterator place);
    void checkKnownObjects(f64 start, f64 budget);
    void sortKnownObjects();
    void sumDanger();
    void updateTrackedContacts(f64 budget);
    bool rollDetection(AiUnitEntry* object);
    void clearMemory();
    // The sensing phases of one call, checked against allowed seconds on watch.
    void senseWithin(const AiCpuStopwatch& watch, f64 allowed);
    // Sensing phases: the shell's candidates, and the sight test of one candidate.
    void collectSenseCandidates(AiUnitEntry* vehicle);
    void testSenseCandidate(AiHandle handle, AiUnitEntry* vehicle, const Vec3& eye);
    // A sighting handed to the other bots of the crew: those driving the bot's vehicle (the
    // vehicle a turret or gun station belongs to) and its turrets and gun stations.
    void reportToCrew(AiHandle handle, const SenseSample& sample, i32 partIndex, AiUnitEntry* object);
    // Queues a tested line of sight while the bot manager shows what bots sense.
    static void showSightLine(const Vec3& eye, const Vec3& target, bool clear);
    // The AI unit of what the player operates (his vehicle, else his living soldier).
    AiUnit* operatedUnit() const;
    // The AI settings' vehicle type of the view's unit; -1 when it has none.
    static i32 vehicleTypeOf(const AiUnitEntry* view);
    // Deletes the current plan, if any.
    void dropCurrentPlan();
    // The weight of behaviour b in the decision: effective weight, and while a plan runs the
    // running behaviour's persistence and transition factors.
    f32 decisionWeight(u32 b, f64 now) const;
    // The vehicle type's default behaviour; null without one.
    static BehaviourBase* defaultBehaviourOf(i32 vehicleType);
    // The world object the bot's player controls; null without one.
    world::IObject* controlledObject();

    io::PlayerInputSnapshot inputs;
    io::PlayerInputSnapshot handedInputs;
    PlanNodeList planNodes;
    std::unique_ptr<BAPPlanState> scriptDebugger;
    u32 controlMode = BLLFull;
    bool needNewPlan = true;
    bool usingDefaultPlan = false;
    u32 index;
    const std::vector<f32>* behaviourWeights;
    f32 moraleRate;
    f32 creatorFactor;
    f32 weightScale = 1.0f;
    u32 creatorWord;
    u32 side;
    f32 epsilon = 0.01f;
    f32 senseValue = 0.0f;
    f32 morale;
    u8 moraleState = 255;
    // The installed set's weights (the bot's own all-1.0 array until a set is installed).
    BotModifierSet modifierWeights;
    std::vector<f32> ownModifierWeights;
    const std::vector<f32>* moodWeights = nullptr;
    BehaviourState* behaviourState;
    bool useModifiers = false;
    u32 clearedWord = 0;
    bool vehicleCheckPending = false;
    AiHandle requestedVehicle = NoAiHandle;
    bool scouted = false;
    ILandingZone* landingZone = nullptr;
    AiHandle targetHandle = NoAiHandle;
    f32 aimTime = 0.0f;
    f32 lastPreciseAimTime = 0.0f;
    bool waitPlanActive = false;
    bool replanRequested = false;
    bool waitingForSpawn = false;
    bool disabled = false;
    std::vector<f32> effectiveWeights;
    std::vector<BehaviourBase*> behaviours;
    std::vector<std::deque<u16>> behaviourGroups;
    // The vehicle type setupForVehicle took the behaviours of; -1 before the first.
    i32 behaviourVehicleType = -1;
    BAPStatement* currentPlan = nullptr;
    bool planFlag = false;
    std::unique_ptr<BotOrder> order;
    std::unique_ptr<MoralAdmin> moraleModel;
    std::list<u32> modifierIds;
    std::list<u32> otherIds;
    u8 modifierBehaviour = 255;
    AiHandle vehicleHandle = NoAiHandle;
    BAPInterpreter* interpreter;
    BehaviourSelector* selector;
    IBehaviour** selectorBehaviours;
    u32 selectorBehaviourCount;
    AiObjectHandle* body;
    Vec3 auxPoint;
    std::list<Vec3> debugPoints;
    std::unordered_map<AiHandle, KnownEntryList::iterator> knownObjects;
    KnownEntryList knownOrder;
    KnownEntryList::iterator knownCursor = knownOrder.end();
    Frustum viewFrustum;
    Frustum shellFrustum;
    u32 viewCategory = 0;
    // {squared distance, handle for the bot's side}, nearest first after the sort.
    std::vector<std::pair<f32, AiHandle>> senseCandidates;
    std::vector<AiHandle> senseQueryResults;
    KnownEntryList enemyKnown;
    KnownEntryList neutralKnown;
    // Nodes the two lists gave back at their last rebuild, for the next one.
    KnownEntryList knownSpare;
    std::set<AiHandle> trackedSet;
    // {time of the last change, record} in checking order.
    std::deque<std::pair<f32, ContactRecord*>> trackedPairs;
    ContactList trackedSnapshot;
    f64 lastSenseSweep = -1000000.0;
    u32 senseStep = 0, sensePhase = 0, senseCursor = 0;
    // The last sensing call ran into its budget: the next one counts processor time.
    bool senseReachedBudget = false;
    f32 lastStamp = 0.0f;
    DangerEventList dangerEvents;
    f32 dangerAll = 0.0f;
    f32 dangerToVehicle = 0.0f;
    f32 dangerRecent = 0.0f;
    // The newest event of each key, by ascending key.
    std::vector<std::pair<u32, DangerEvent*>> latestEventByKey;
    AiHandleList auxList;
    u32 routeMode = 0;
    std::array<std::unique_ptr<BotPathRequest>, 4> pathRequests;
    BotPathRequest* currentPath;
    u32 savedRouteMode = 0;
    BotPathRequest* savedPath = nullptr;
    bool routeArrived = false;
    i32 lastFollowX = -1000000, lastFollowZ = -1000000;
    std::map<AiHandle, PotentialObstacle*> potentialObstacles;
    std::vector<ObstacleCircle> obstacleCircles;
    bool obstaclesChanged = false;
    f32 vehicleRadius = -1.0f;
    i32 pathSearch = -1;
    AiHandle followHandle = NoAiHandle;
    f32 decisionCost = 0.0f, decisionCount = 0.0f;
    f32 decisionCostSum = 1.0f, decisionCountSum = 1.0f;
    i32 watchedValue = -1;
    f32 watchedValueTime = 0.0f;
    f32 ftsTime = -3.4028235e38f;
    StuckCounters stuckCounters;
    // Where the vehicle stood when the follow steps without progress began counting.
    Vec2 stuckSince;
    f32 neighbourTime = 0.0f;
    AiUnitList neighbours;
    u32 desiredPose = 1;
    bool vehicleFlag = false;
    bool bodyDeadLatch = false;
    Vec3 spawnPosition;
    AiHandle vehicleRequestHandle = NoAiHandle;
    f32 vehicleRequestTime = -3.4028235e38f;
    bool stepFlag = false;
    std::array<f32, 8> lookAroundAges{};
    f32 lookAroundTime = -100.0f;
    f32 lastVehicleChange = 0.0f;
    f32 moveDemand = 0.0f, fireDemand = 0.0f;
    f32 moveDemandSum = 0.0f, fireDemandSum = 0.0f;
    f32 poseInputTime = -3.4028235e38f;
    bool poseChanging = false;
    i32 strengthThreshold = 0;
    AiHandle assignedEntry = NoAiHandle;
    f32 assignedTime = -1000.0f;
    AiHandle approachEntry = NoAiHandle;
    i32 linkValue = 0;
    bool scoutPointReached = false;
    // Called before the controlled entry changes.
    void noteLeftVehicle();
    AiHandle leftVehicle = NoAiHandle;
    f32 leftVehicleTime = -1000.0f;
};
} // namespace vesk::tyr3::ai
