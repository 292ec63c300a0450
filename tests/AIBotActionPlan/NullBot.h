// A bot that does nothing: every operation answers its neutral value. Test bots derive from
// it and override what their cases use.
#pragma once

#include "AIInterfaces/IBot.h"
#include "input/PlayerInputSnapshot.h"

#include <string>

namespace aitest
{
using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

// Gives each operation a body, so a derived test bot overrides just what its cases need. Neutral
// means 0, false, null, NoAiHandle or an empty container. Setters drop their argument, so a getter
// does not reflect an earlier set. Getters that return a reference cannot answer null and hand out
// the protected members instead.
class NullBot : public IBot
{
public:
    void setControlMode(u32) override {}
    // Stays 0 whatever setControlMode was given. TestBot answers its lod field here, which starts
    // as BLLFull.
    u32 getControlMode() const override { return 0; }
    bool executePlan(u32) override { return false; }
    u32 decide(const f64*) override { return 0; }
    // TestBot counts these calls, and the wrapper tests read that count.
    void onIdle() override {}
    void updateMorale(f32) override {}
    void sense(const f64*) override {}
    void updateMemory(const f64*) override {}
    // Returns false without writing either output flag, so a caller must set them beforehand.
    // refreshVehicle and followRoute leave their outputs alone in the same way.
    bool updatePathSearch(const f64*, bool*, bool*) override { return false; }
    void resetState() override {}
    bool refreshVehicle(bool*) override { return false; }
    bool setupForVehicle() override { return false; }
    // Zero, not one: a weight multiplied by this scale vanishes unless the derived bot overrides
    // it.
    f32 getWeightScale() override { return 0; }
    f32* getModifierWeights() override { return nullptr; }
    BotOrder* getOrder() override { return nullptr; }
    void setOrder(BotOrder*) override {}
    bool installModifierSet(const BotModifierSet&, const std::list<u32>&) override { return false; }
    bool installModifierSet(const BotModifierSet&) override { return false; }
    // The argument is ignored, so each value of it gets the same list, and ids added under one
    // show up under the others.
    std::list<u32>& getIdList(u8) override { return ids; }
    bool isPlanRunning() override { return false; }
    bool isUsingDefaultPlan() override { return false; }
    void requestNewPlan() override {}
    BAPStatement* getCurrentPlan() override { return nullptr; }
    // The plan is neither stored nor deleted. It stays with the caller, and getCurrentPlan goes on
    // answering null.
    void setCurrentPlan(BAPStatement*) override {}
    bool getPlanFlag() override { return false; }
    bool setPlanFlag(bool) override { return false; }
    bool getUseModifiers() override { return false; }
    bool isModifierBehaviour(u8) override { return false; }
    bool isModifierId(u32, u8) override { return false; }
    void setWatchedValue(i32) override {}
    i32 getWatchedValue() override { return 0; }
    f32 getWatchedValueTime() override { return 0; }
    // Shares one list with getNeutralKnown, so an entry added as an enemy is also seen as a
    // neutral. A test that needs them apart must override one.
    KnownEntryList& getEnemyKnown() override { return known; }
    // Does not search the known list, so it finds nothing even after a test has filled that list.
    AiHandle findKnown(AiHandle) override { return NoAiHandle; }
    KnownEntryList& getNeutralKnown() override { return known; }
    DangerEventList& getDangerEvents() override { return dangers; }
    // The three danger values are fixed and do not follow from the events in getDangerEvents.
    f32 getDangerAll() override { return 0; }
    f32 getDangerToVehicle() override { return 0; }
    f32 getDangerRecent() override { return 0; }
    ContactList& getTrackedContacts() override { return contacts; }
    AiHandleList& getAuxList() override { return handles; }
    i32 getPlayerValueA() override { return 0; }
    i32 getPlayerValueB() override { return 0; }
    AiObjectHandle* getBody() override { return nullptr; }
    u32 applyInputs(bool) override { return 0; }
    bool isOutOfPlay() override { return false; }
    bool setSide(u32) override { return false; }
    bool playerOperationA(const std::string&) override { return false; }
    bool isDisabled() override { return false; }
    bool setDisabled(bool) override { return false; }
    AiHandle getVehicleHandle() override { return NoAiHandle; }
    void setVehicleHandle(AiHandle) override {}
    u32 getSide() override { return 0; }
    BehaviourState* getBehaviourState() override { return nullptr; }
    const std::string& playerOperationB() override { return name; }
    bool requestRoute(const Vec3*, u32, f32) override { return false; }
    bool advanceRoute() override { return false; }
    bool followRoute(bool*, MapPos*) override { return false; }
    f32 getVehicleRadius() override { return 0; }
    // A count of 0 goes with the null waypoints below: a loop bounded by the count never asks for
    // one. A bot that overrides the count has to override the matching waypoint getter too.
    u32 getLocalWaypointCount() override { return 0; }
    i32 getLocalWaypointStart() override { return 0; }
    MapPos* getLocalWaypoint(i32) override { return nullptr; }
    u32 getRouteWaypointCount() override { return 0; }
    i32 getRouteWaypointStart() override { return 0; }
    MapPos* getRouteWaypoint(i32) override { return nullptr; }
    Vec2* getRouteTarget() override { return nullptr; }
    bool isOnLastLeg() override { return false; }
    u32 getRouteMode() override { return 0; }
    bool addPotentialObstacle(AiHandle) override { return false; }
    // The list passed in is neither filled nor cleared, so it keeps what the caller had in it.
    void getPotentialObstacles(AiHandleList&) override {}
    u32 getSpawnGroup() override { return 0; }
    u32 getKit() override { return 0; }
    // Unlike getSpawnGroup and getKit, which answer 0, this writes nothing, and the caller's two
    // variables keep their old values.
    void getSpawnGroupAndKit(u32*, u32*) override {}
    void setSpawnGroupAndKit(u32, u32) override {}
    bool isDeadOrJustSpawned() override { return false; }
    // The one yes-or-no answer here that is true, so code that asks whether the bot lives carries
    // on, although getBody answers null.
    bool isBodyAlive() override { return true; }
    void enableScriptDebugger(bool) override {}
    // Stays null even after enableScriptDebugger(true). TestBot creates a plan state there and
    // returns it.
    BAPPlanState* getScriptDebugger() override { return nullptr; }
    PlanNodeList* getPlanNodes() override { return nullptr; }
    // The event is not taken over: it does not reach the danger list and is not deleted here.
    u32 addDangerEvent(DangerEvent*, u32) override { return 0; }
    void reportContact(AiHandle) override {}
    bool isWaitingForSpawn() override { return false; }
    bool setWaitingForSpawn(bool) override { return false; }
    void addDecisionCost(f32) override {}
    void addDecisionCount(f32) override {}
    f32 getDecisionCost() override { return 0; }
    f32 getDecisionCount() override { return 0; }
    bool getStuckTicks(u32*) override { return false; }
    // Collects nothing and returns the stored list, so a derived bot can fill units beforehand to
    // place objects nearby.
    AiUnitList& collectNearbyObjects() override { return units; }
    void requestPose(u32) override {}
    void updateVehicleFlag() override {}
    bool getVehicleFlag() override { return false; }
    void clearVehicleRequest() override {}
    void onTeammateWantsVehicle(IPlayer*) override {}
    AiHandle getVehicleRequestHandle() override { return NoAiHandle; }
    f32 getVehicleRequestTime() override { return 0; }
    void setFollowHandle(AiHandle) override {}
    AiHandle getFollowHandle() override { return NoAiHandle; }
    void setStepFlag() override {}
    bool getStepFlag() override { return false; }
    void notifySensed(AiHandle, const SenseSample&, i32, AiUnitEntry*) override {}
    // PlanFixture::run calls through this pointer without a check, so a bot used there must
    // override it, as TestBot does.
    IBAPInterpreter* getInterpreter() const override { return nullptr; }
    u32 getIndex() const override { return 0; }
    io::PlayerInputSnapshot& getInputs() override { return inputs; }
    void requestVehicleCheck() override {}
    void requestVehicleChange(AiHandle) override {}
    AiHandle getRequestedVehicle() override { return NoAiHandle; }
    void markScouted() override {}
    bool hasScouted() override { return false; }
    void setLandingZone(ILandingZone*) override {}
    ILandingZone* getLandingZone() override { return nullptr; }

protected:
    // Protected so that derived bots can prepare what the getters hand out. Nothing here resets
    // these members, so changes made through a returned reference last as long as the bot.
    io::PlayerInputSnapshot inputs;
    std::list<u32> ids;
    KnownEntryList known;
    DangerEventList dangers;
    ContactList contacts;
    AiHandleList handles;
    AiUnitList units;
    std::string name;
};
} // namespace aitest
