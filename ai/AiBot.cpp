/*
 * Holds the state of one bot: its plan, paths, orders, behaviour weights, inputs and the unit it
 * operates. Refreshing the vehicle compares the unit under the bot's control with the stored
 * handle and, on a change, drops what belonged to the old one; setting up for the vehicle then
 * picks the interpreter and behaviours from that stored handle, so it has to come second. Other
 * entries are likewise kept as handles and looked up at each use, since they can go stale. The
 * effective behaviour weights are a stored product, and a changed factor counts only after they
 * are recomputed.
 */
#include "ai/AiBot.h"

#include "AIInterfaces/IAIMain.h"
#include "AIBotActionPlan/BAPStatement.h"
#include "AIPlanInterpreter/BAPInterpreter.h"
#include "AIPlanInterpreter/BAPPlanState.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/IAISettings.h"
#include "ai/AiObjectHandle.h"
#include "ai/AiPhysicalInstance.h"
#include "ai/AiUnit.h"
#include "ai/BotOrders.h"
#include "ai/behaviours/BehaviourBase.h"
#include "ai/planbuilders/PlanBuilderBase.h"
#include "world/IPlayer.h"
#include "ai/BehaviourSelector.h"
#include "ai/MoralAdmin.h"
#include "foundation/Log.h"
#include "game/KVPlayer.h"

#include <algorithm>
#include <new>

namespace vesk::tyr3::ai
{
namespace
{
// Shared by all bots. The constructor sizes its arrays from this count, so it must be set before a
// bot is made; a later change does not resize the bots that exist.
u8 classBehaviourCount = 0;
const std::vector<f32>* classBasicWeights = nullptr;

// Entry i of a weight array; 1.0 for a missing array or an entry beyond its end.
f64 weightAt(const std::vector<f32>* weights, u32 i)
{
    return weights && i < weights->size() ? f64((*weights)[i]) : 1.0;
}

u64 bit(io::PlayerInputId id)
{
    // The one is widened before the shift, because input ids may exceed the width of a plain int.
    // An id has to stay below 64.
    return u64(1) << id;
}
} // namespace

u64 AiBot::controlledMask()
{
    u64 mask = bit(io::c_PIYaw) | bit(io::c_PIPitch) | bit(io::c_PIRoll) | bit(io::c_PIThrottle) |
               bit(io::c_PIMouseLookX) | bit(io::c_PIMouseLookY) | bit(io::c_PIFire) | bit(io::c_PIUse) |
               bit(io::c_PIAltFire) | bit(io::c_PIReload) | bit(PILie) | bit(PICrouch);
    // The upper end is included, so nine menu inputs enter the mask. resetInputs releases just the
    // first six of them.
    for (io::PlayerInputId id = io::c_PIMenuSelect1; id <= io::c_PIMenuSelect9; ++id) mask |= bit(id);
    return mask;
}

u8 AiBot::getBehaviourCount()
{
    return classBehaviourCount;
}

void AiBot::setBehaviourCount(u8 count)
{
    classBehaviourCount = count;
}

void AiBot::setBasicBotWeights(const std::vector<f32>* weights)
{
    classBasicWeights = weights;
}

// The bot takes over the body, the behaviour state and the morale model and destroys them with
// itself. The weight vector, the interpreter and the selector are merely pointed to, so they must
// outlive it.
AiBot::AiBot(AiObjectHandle* body, u32 index, const std::vector<f32>* behaviourWeights, f32 moraleRate,
             f32 creatorFactor, u32 creatorWord, f32 morale, const BotModifierSet* modifierSet,
             MoralAdmin* moraleModel, BehaviourState* behaviourState, BAPInterpreter* interpreter, u32 side,
             BehaviourSelector* selector, IBehaviour** selectorBehaviours)
    : index(index), behaviourWeights(behaviourWeights), moraleRate(moraleRate), creatorFactor(creatorFactor),
      creatorWord(creatorWord), side(side), morale(morale), behaviourState(behaviourState),
      moraleModel(moraleModel), interpreter(interpreter), selector(selector), selectorBehaviours(selectorBehaviours),
      selectorBehaviourCount(classBehaviourCount), body(body)
{
    for (auto& request : pathRequests) request = std::make_unique<BotPathRequest>();
    currentPath = pathRequests[0].get();

    const u32 count = classBehaviourCount;
    ownModifierWeights.assign(count, 1.0f);
    // This set points into ownModifierWeights, so that vector must not be resized while the set is
    // in use.
    modifierWeights = {ownModifierWeights.data(), count, 255};
    effectiveWeights.assign(count, 0.0f);
    behaviours.assign(count, nullptr);

    if (behaviourState)
    {
        behaviourState->setCurrentBehaviourId(-1);
        behaviourState->setChosenTime(0.0);
    }
    // The parameter has the same name as the member, hence the explicit this. The model receives
    // the whole bot, so the arrays and the behaviour state are filled in before it runs.
    if (this->moraleModel) this->moraleModel->evaluate(*this);
    if (modifierSet) installModifierSet(*modifierSet);
    // installModifierSet recomputes nothing while useModifiers is off; this call covers that case
    // for a bot with a morale model.
    if (this->moraleModel && modifierSet) recomputeWeights();

    inputs.mappedMask = controlledMask();
    handedInputs.mappedMask = controlledMask();
    neighbourTime = aiClockTime();
}

AiBot::~AiBot()
{
    // The bot owns its plan and the nodes its builders registered.
    deleteStatement(currentPlan);
    clearOwnedList(planNodes);
    releasePathSearch();
    clearPotentialObstacles();
    clearMemory();
    delete behaviourState;
    // The body goes last, after the plan, searches and memory, and leaves the game before it is
    // deleted.
    if (body)
    {
        body->removeFromGame();
        delete body;
    }
}

void AiBot::updateMorale(f32 dt)
{
    // Morale drifts linearly with time: a rate of 0.01 over 10 seconds adds 0.1. No limit is
    // applied here.
    morale += dt * moraleRate;
    if (moraleModel) moraleModel->evaluate(*this);
}

void AiBot::resetPaths()
{
    // The running search is released before the requests are cleared. Afterwards the current path
    // is the first request again, whichever was in use.
    releasePathSearch();
    for (auto& request : pathRequests) request->reset();
    currentPath = pathRequests[0].get();
    routeMode = 0;
    stuckCounters = {};
}

void AiBot::resetState()
{
    stepFlag = false;
    if (currentPlan)
    {
        deleteStatement(currentPlan);
        currentPlan = nullptr;
        // A new plan is asked for only if one was dropped here; without a plan the flag keeps its
        // value.
        needNewPlan = true;
    }
    modifierIds.clear();
    modifierBehaviour = 255;
    // An entry is null where no behaviour suits the vehicle, and a behaviour may have no plan
    // builder.
    for (BehaviourBase* b : behaviours)
        if (b && b->getPlanBuilder()) b->getPlanBuilder()->disable(this);
    resetPaths();
    clearPotentialObstacles();
    clearMemory();
    auxList.clear();
    debugPoints.clear();
    senseCandidates.clear();
    senseCursor = sensePhase = 0;
    // Puts the last sweep so far into the past that a wait measured from it counts as over. The
    // cast makes the subtraction run in double precision.
    lastSenseSweep = f64(aiClockTime()) - 1000000.0;
    clearAssignedEntry();
    scoutPointReached = false;
}

void AiBot::clearAssignedEntry()
{
    assignedEntry = NoAiHandle;
    // A time far in the past stands for "not lately", as it does for the left vehicle, the vehicle
    // request and a missing event.
    assignedTime = -1000.0f;
}

void AiBot::noteLeftVehicle()
{
    // The vehicle left behind: the change rating keeps the bot from boarding it again at once.
    AiUnitEntry* old = lookupAiHandle(vehicleHandle);
    // Leaving something that is no vehicle, such as the bot's own soldier, keeps the earlier
    // record instead of wiping it.
    if (!old || !old->isVehicle()) return;
    leftVehicle = vehicleHandle;
    leftVehicleTime = aiClockTime();
}

void AiBot::forgetLeftVehicle()
{
    leftVehicle = NoAiHandle;
    leftVehicleTime = -1000.0f;
}

AiHandle AiBot::getSoldierEntry()
{
    AiUnit* soldier = body ? interfaceCast<AiUnit>(body->getAiUnit()) : nullptr;
    return soldier ? soldier->getEntry(i32(side)) : NoAiHandle;
}

AiUnit* AiBot::operatedUnit() const
{
    return body ? interfaceCast<AiUnit>(body->getOperatedAiUnit()) : nullptr;
}

bool AiBot::refreshVehicle(bool* changed)
{
    AiUnit* unit = operatedUnit();
    // These are set before the units are compared, so even a call that finds no change and returns
    // false asks for a new plan.
    replanRequested = true;
    needNewPlan = true;
    usingDefaultPlan = false;
    if (!unit)
    {
        resetPaths();
        noteLeftVehicle();
        vehicleHandle = NoAiHandle;
        if (changed) *changed = true;
        return true;
    }
    // The flag reports true only when the bot operates nothing. A switch to another unit shows in
    // the return value instead.
    if (changed) *changed = false;
    // What the bot operates fights on its side: its own soldier from the spawn on, a vehicle
    // from the moment the bot takes it.
    if (unit->getSide() != i32(side)) unit->setSide(i32(side));
    const AiHandle h = unit->getEntry(i32(side));
    // A unit without an entry for this side never counts as unchanged, even when the stored handle
    // is empty too.
    if (h != NoAiHandle && h == vehicleHandle) return false;

    vehicleFlag = false;
    vehicleRadius = 0.0f;
    AiUnitEntry* old = lookupAiHandle(vehicleHandle);
    constexpr u32 leaveBits = AiUnitEntry::MovingUnitFlag | (1u << 10);
    // Both bits must be set, which is why the masked value is compared with the whole mask. If the
    // bot still lives, the vehicle it leaves has sleeping physics woken, on behalf of the side
    // that vehicle belongs to.
    if (old && body && body->isAlive() && old->isVehicle() && (old->getViewFlags() & leaveBits) == leaveBits)
        if (AiUnit* oldUnit = old->getUnit())
            if (auto* physical = instanceAs<AiPhysicalInstance>(oldUnit->getInstance(AiPlugInType::Physical));
                physical && !physical->isPhysicsAwake())
                physical->wakeForSide(oldUnit->getSide());
    lastVehicleChange = aiClockTime();
    // This reads vehicleHandle, so it has to run before the new handle replaces the old one.
    noteLeftVehicle();
    AiUnitEntry* now = lookupAiHandle(h);
    resetPaths();
    if (!now)
    {
        vehicleHandle = NoAiHandle;
        return true;
    }
    if (auto* physical = instanceAs<AiPhysicalInstance>(unit->getInstance(AiPlugInType::Physical));
        physical && !physical->isPhysicsAwake())
        physical->wakeForSide(i32(side));
    vehicleHandle = h;
    // A seat in anything but a soldier is the place the game assigned the bot.
    if (now->isVehicle())
    {
        assignedEntry = h;
        assignedTime = aiClockTime();
    }
    setPlanFlag(false);
    stepFlag = false;
    // Comes after the new handle is stored, because resetInputs decides by the controlled object:
    // it is the new vehicle that determines whether the throttle is kept.
    resetInputs(true, true, true);
    return true;
}

i32 AiBot::vehicleTypeOf(const AiUnitEntry* view)
{
    IAISettings* settings = getAISettings();
    AiUnit* unit = view ? view->getUnit() : nullptr;
    return settings && unit ? settings->getVehicleIndex(unit->getObjectTemplateName()) : -1;
}

bool AiBot::setupForVehicle()
{
    AiUnitEntry* view = lookupAiHandle(vehicleHandle);
    const i32 type = vehicleTypeOf(view);
    // Only a crewable object (one whose unit has a vehicle type) is set up.
    if (type < 0) return false;
    // No null checks are needed from here on: a type of zero or more is returned only if the
    // settings, the entry and its unit were all found.
    IAISettings* settings = getAISettings();
    interpreter = settings->getInterpreter(type);
    behaviourVehicleType = type;
    // The weapons were collected when the unit was made; a soldier gets his kit after that.
    if (AiUnit* unit = view->getUnit())
        if (AiPlugInInstance* armament = unit->getInstance(AiPlugInType::Armament)) armament->reset();

    // The smaller count wins, since the settings and this bot's array may differ in length.
    const i32 count = std::min<i32>(settings->getNBehaviours(), i32(behaviours.size()));
    for (i32 i = 0; i < count; ++i)
    {
        auto* b = dynamic_cast<BehaviourBase*>(settings->getBehaviour(type, i));
        // A behaviour that refuses the object is passed on as null, so index i is still handled
        // for this vehicle.
        if (b && !b->acceptsObject(view)) b = nullptr;
        if (b) b->reset(this);
        addBehaviour(b, u32(i));
        if (b && b->getPlanBuilder()) b->getPlanBuilder()->disable(this);
    }
    if (selector) selector->select(this);
    if (behaviourState) behaviourState->reset();

    // The first order keeps the bot where it is: an aircraft at (10, 20, 30) is sent to (10, 120,
    // 30), and anything else holds its present position.
    const Vec3 position = view->getPosition();
    BotOrder* fresh = nullptr;
    if (view->getViewFlags() & AiUnitEntry::AircraftFlag)
        fresh = new (std::nothrow) FlyToOrder(1.0f, 1.0f, 25.0f, 1, {position + Vec3(0.0f, 100.0f, 0.0f)});
    else
        fresh = new (std::nothrow) HoldPositionGoal(position);
    if (!fresh) KV_LOG_ERROR << "AI::Allocation failed";
    setOrder(fresh);
    return true;
}

bool AiBot::installModifierSet(const BotModifierSet& set, const std::list<u32>& ids)
{
    if (!useModifiers) return false;
    // Copies the set but not the weights it points to, so the array behind it must live as long as
    // the set is installed.
    modifierWeights = set;
    modifierBehaviour = set.behaviour;
    modifierIds = ids;
    recomputeWeights();
    return true;
}

bool AiBot::installModifierSet(const BotModifierSet& set)
{
    return installModifierSet(set, {});
}

std::list<u32>& AiBot::getIdList(u8 behaviour)
{
    // Returns the list itself, so edits take effect directly. All behaviours other than the
    // modifier's share one list.
    return behaviour == modifierBehaviour ? modifierIds : otherIds;
}

bool AiBot::isModifierId(u32 id, u8 behaviour)
{
    if (!useModifiers || modifierIds.empty() || behaviour != modifierBehaviour) return false;
    for (u32 v : modifierIds)
        if (v == id) return true;
    return false;
}

void AiBot::setWatchedValue(i32 value)
{
    // The time moves only when the value differs, so it tells since when the present value has
    // held. The comparison must precede the assignment.
    if (value != watchedValue) watchedValueTime = aiClockTime();
    watchedValue = value;
}

i32 AiBot::getPlayerValueA()
{
    IPlayer* p = body ? body->getPlayer() : nullptr;
    return p ? p->getPlayerId() : -1;
}

i32 AiBot::getPlayerValueB()
{
    IPlayer* p = body ? body->getPlayer() : nullptr;
    return p ? p->getInputId() : -1;
}

u32 AiBot::applyInputs(bool stopFiring)
{
    // Firing is released even if the bot has no player and nothing is handed over below.
    if (stopFiring)
    {
        inputs.setInput(PILie, 0.0f);
        inputs.setInput(io::c_PIFire, 0.0f);
        inputs.setInput(io::c_PIAltFire, 0.0f);
        inputs.setInput(io::c_PIReload, 0.0f);
    }
    if (!body || !body->getPlayer()) return 0;
    const u64 mask = controlledMask();
    // Only inputs in the mask are copied; other values in handedInputs stay as they were. The
    // result is 1 when inputs were handed over and 0 without a player.
    for (u32 id = 0; id < io::PlayerInputSnapshot::Count; ++id)
        if ((mask >> id) & 1u) handedInputs.values[id] = inputs.values[id];
    handedInputs.mappedMask = mask;
    return 1;
}

bool AiBot::isOutOfPlay()
{
    return disabled || !body || !body->isAlive();
}

bool AiBot::setSide(u32 s)
{
    // The operated unit changes side along with the bot. vehicleHandle is not touched;
    // refreshVehicle asks for the new side's entry at its next call.
    if (AiUnitEntry* view = lookupAiHandle(vehicleHandle))
        if (AiUnit* unit = view->getUnit()) unit->setSide(i32(s));
    side = s;
    if (body) body->setTeam(i32(s));
    return true;
}

bool AiBot::playerOperationA(const std::string& name)
{
    if (body) body->setName(name);
    return body && body->getPlayer();
}

const std::string& AiBot::playerOperationB()
{
    static const std::string none;
    IPlayer* p = body ? body->getPlayer() : nullptr;
    return p ? p->getName() : none;
}

u32 AiBot::getSpawnGroup()
{
    kv::game::KVPlayer* p = kv::game::KVPlayer::from(body ? body->getPlayer() : nullptr);
    return p ? u32(p->getSpawnGroup()) : 0;
}

u32 AiBot::getKit()
{
    kv::game::KVPlayer* p = kv::game::KVPlayer::from(body ? body->getPlayer() : nullptr);
    return p ? u32(p->getKit()) : 0;
}

void AiBot::getSpawnGroupAndKit(u32* spawnGroup, u32* kit)
{
    if (spawnGroup) *spawnGroup = getSpawnGroup();
    if (kit) *kit = getKit();
}

void AiBot::setSpawnGroupAndKit(u32 spawnGroup, u32 kit)
{
    if (kv::game::KVPlayer* p = kv::game::KVPlayer::from(body ? body->getPlayer() : nullptr))
    {
        p->setSpawnGroup(i32(spawnGroup));
        p->setKit(i32(kit));
    }
}

bool AiBot::isBodyAlive()
{
    return body && body->isAlive();
}

bool AiBot::isDeadOrJustSpawned()
{
    // The latch makes the answer stay true for one call after the body is alive again: alive,
    // dead, alive, alive gives false, true, true, false. Asking uses the latch up, so a second
    // caller in the same update would miss the spawn.
    if (!body || !body->isAlive())
    {
        bodyDeadLatch = true;
        return true;
    }
    if (bodyDeadLatch)
    {
        bodyDeadLatch = false;
        return true;
    }
    return false;
}

void AiBot::enableScriptDebugger(bool on)
{
    if (!on)
    {
        scriptDebugger.reset();
        return;
    }
    // Switching on twice keeps the existing debugger and its state.
    if (scriptDebugger) return;
    scriptDebugger.reset(new (std::nothrow) BAPPlanState);
    if (!scriptDebugger) KV_LOG_ERROR << "AI::Allocation failed";
}

u32 AiBot::addDangerEvent(DangerEvent* event, u32 key)
{
    dangerEvents.push_back({event, key});
    // Returns the new number of events, not an index: the first event gives 1.
    return u32(dangerEvents.size());
}

bool AiBot::getStuckTicks(u32* total)
{
    if (total) *total = stuckCounters.total;
    // Exactly 3000 does not yet count as stuck; 3001 does.
    return stuckCounters.total > 3000;
}

void AiBot::updateVehicleFlag()
{
    AiUnitEntry* view = lookupAiHandle(vehicleHandle);
    vehicleFlag = view && (view->getViewFlags() & AiUnitEntry::AircraftFlag);
}

void AiBot::onTeammateWantsVehicle(IPlayer* player)
{
    if (!player || player->getTeam() != i32(side)) return;
    AiUnit* unit = operatedUnit();
    if (!unit) return;
    // Records the unit this bot operates at the time of the request. Requests from players of
    // another side were turned away above.
    vehicleRequestHandle = unit->getEntry(i32(side));
    vehicleRequestTime = aiClockTime();
}

void AiBot::clearVehicleRequest()
{
    vehicleRequestHandle = NoAiHandle;
    vehicleRequestTime = -1000.0f;
}

IBAPInterpreter* AiBot::getInterpreter() const
{
    return interpreter;
}

bool AiBot::getLatestEventTime(u32 key, f32* time)
{
    // The binary search needs latestEventByKey sorted by ascending key; an insertion out of order
    // would make events unfindable. A key filed with a null event counts as missing. The caller's
    // time is written on both paths, so the pointer must not be null.
    auto it = std::lower_bound(latestEventByKey.begin(), latestEventByKey.end(), key,
                               [](const auto& filed, u32 wanted) { return filed.first < wanted; });
    if (it == latestEventByKey.end() || it->first != key || !it->second)
    {
        *time = -1000.0f;
        return false;
    }
    *time = it->second->time;
    return true;
}

void AiBot::stampTime()
{
    lastStamp = aiClockTime();
}

void AiBot::setTargetHandle(AiHandle handle)
{
    // Setting the same target again must not restart the aiming time.
    if (handle == targetHandle) return;
    targetHandle = handle;
    aimTime = aiClockTime();
}

BehaviourBase* AiBot::getActiveBehaviour()
{
    const i32 id = behaviourState ? behaviourState->getCurrentBehaviourId() : -1;
    // Covers the id -1 for no choice and ids beyond the array. The entry found may itself be null.
    return id >= 0 && size_t(id) < behaviours.size() ? behaviours[size_t(id)] : nullptr;
}

void AiBot::recomputeWeights()
{
    const u32 count = u32(effectiveWeights.size());
    for (u32 i = 0; i < count; ++i)
    {
        const f64 modifier = modifierWeights.weights && i < modifierWeights.length ? f64(modifierWeights.weights[i]) : 1.0;
        const f64 mood = weightAt(moodWeights, i);
        // Missing factors count as 1 and leave the product alone. With modifier 2, mood 0.5, basic
        // weight 1.5 and own weight 1 the result is 1.5; with useModifiers off the modifier drops
        // out and it is 0.75.
        const f64 m = useModifiers ? modifier * mood : mood;
        effectiveWeights[i] = f32(m * weightAt(classBasicWeights, i) * weightAt(behaviourWeights, i));
    }
}

void AiBot::beginUpdate()
{
    requestedVehicle = NoAiHandle;
    scouted = false;
    // A running average: a fifth of the sum gathered since the last update is mixed into the old
    // value. A steady sum of 1 starting from 0 gives 0.2, then 0.36. The sums are cleared
    // afterwards, so each update's demand counts once.
    moveDemand = 0.8f * moveDemand + 0.2f * moveDemandSum;
    fireDemand = 0.8f * fireDemand + 0.2f * fireDemandSum;
    moveDemandSum = fireDemandSum = 0.0f;
}

void AiBot::resetInputs(bool axes, bool look, bool buttons)
{
    // A stale vehicle handle counts as no controlled object: everything is released.
    const AiUnitEntry* controlled = lookupAiHandle(vehicleHandle);
    const bool footSoldier = controlled && controlled->hasInformationType(ITSoldier);
    // An aircraft keeps its throttle: the throttle controller would ramp up from 0 again.
    const bool aircraft = controlled && controlled->hasInformationType(ITAir);
    if (axes)
    {
        inputs.setInput(io::c_PIYaw, 0.0f);
        inputs.setInput(io::c_PIPitch, 0.0f);
        inputs.setInput(io::c_PIRoll, 0.0f);
        if (!aircraft) inputs.setInput(io::c_PIThrottle, 0.0f);
    }
    if (look)
    {
        inputs.setInput(io::c_PIMouseLookX, 0.0f);
        inputs.setInput(io::c_PIMouseLookY, 0.0f);
    }
    if (buttons)
    {
        inputs.setInput(io::c_PIFire, 0.0f);
        inputs.setInput(io::c_PIAltFire, 0.0f);
        for (io::PlayerInputId id = io::c_PIMenuSelect1; id < io::c_PIMenuSelect1 + 6; ++id) inputs.setInput(id, 0.0f);
        // A foot soldier in play keeps his stance, so clearing the buttons does not make him stand
        // up. In a vehicle, or out of play, crouching and lying are released too.
        if (isOutOfPlay() || !footSoldier)
        {
            inputs.setInput(PICrouch, 0.0f);
            inputs.setInput(PILie, 0.0f);
        }
        inputs.setInput(io::c_PIUse, 0.0f);
        inputs.setInput(io::c_PIReload, 0.0f);
    }
}

void AiBot::setMood(const std::vector<f32>* weights, bool use)
{
    // Keeps the pointer, so the vector must stay alive. The effective weights follow at the next
    // recomputeWeights.
    moodWeights = weights;
    useModifiers = use;
}

void AiBot::setMoraleModel(MoralAdmin* model)
{
    // Takes ownership and destroys the former model. The new one is first evaluated by the next
    // updateMorale.
    moraleModel.reset(model);
}
} // namespace vesk::tyr3::ai
