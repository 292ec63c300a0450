/*
 * Keeps the bots of a game and ties each to a player and to the objects that player controls. A
 * bot's record is addressed by its position in records; the waiting, placed and deactivated lists,
 * playerIndex and objectIndex all store that position. Records are therefore appended and reused
 * but not erased one by one, and only reset and destruction empty the table. A bot leaves play by
 * moving to the deactivated list, from which reactivateBot gives it a new player. Player events
 * look the bot up by player id, refresh its objects and pass the change on to its side's strategic
 * AI.
 */
#include "ai/BotManager.h"

#include "AIInterfaces/IAIMain.h"
#include "AIInterfaces/IAISettings.h"
#include "AIInterfaces/ISAI.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "ai/AiObjectHandle.h"
#include "ai/AiPhysicalInstance.h"
#include "ai/AiUnit.h"
#include "ai/BehaviourRegistry.h"
#include "ai/BehaviourSelector.h"
#include "ai/MoralAdmin.h"
#include "foundation/Log.h"
#include "game/Game.h"
#include "game/KVPlayer.h"
#include "world/IObject.h"
#include "world/PlayerControl.h"

#include <algorithm>
#include <cmath>

namespace vesk::tyr3::ai
{
namespace
{
// Without settings, or with a negative count, the limit is 0: the constructor then prepares no
// free bots and addBot refuses every player.
i32 maxBots()
{
    IAISettings* s = getAISettings();
    return s ? std::max(s->getMaxNBots(), 0) : 0;
}

// The answer tells whether the value was in the list, which callers use to learn which state a bot
// was in while taking it out of it.
bool removeFrom(std::list<u32>& list, u32 value)
{
    auto it = std::find(list.begin(), list.end(), value);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

// A null player gets the id 0xFFFFFFFF, so onPlayerLeaving can look one up without a null test of
// its own.
u32 playerIdOf(IPlayer* player)
{
    return player ? u32(player->getPlayerId()) : 0xFFFFFFFFu;
}

// The bot's side's strategic AI while the strategic AI runs.
ISAI* activeStrategicAI(AiBot& bot)
{
    IAIMain* ai = aiMainInterface();
    return ai && ai->isSAIEnabled() ? ai->getStrategicAI(i32(bot.getSide())) : nullptr;
}
} // namespace

// The free bots are built ahead with indexes 0 to n - 1 but no player, weights, morale model or
// modifier set; addBot fills these in when it takes one.
BotManager::BotManager()
{
    setDefaults();
    const i32 n = maxBots();
    records.reserve(size_t(n));
    for (i32 i = 0; i < n; ++i) freeBots.push_back(makeSlot(nullptr, u32(i), nullptr, nullptr, 0, false));
}

BotManager::~BotManager()
{
    // The players leave through the server while the table is torn down: forget them first.
    playerIndex.clear();
    objectIndex.clear();
    records.clear();
    freeBots.clear();
}

void BotManager::setDefaults()
{
    setLodLevelTicks(3, 2, 1);
    setLodLevelPriority(3, 2, 1);
    setDecisionMakingInterleave(2, 2);
    setPlannedDecisionMakingThreshold(0.5, 1.0, 3.0);
    setUnplannedDecisionMakingThreshold(0.3, 0.8, 2.0);
    setSensingQuotient(1, 1);
    setSystemQuotient(20, 40, 40);
}

// The slot owns the storage its parts point into. The selector and the bot receive the same
// selectorBehaviours array, so a behaviour written there by one is seen by the other.
std::unique_ptr<BotManager::BotSlot> BotManager::makeSlot(IPlayer* player, u32 index,
                                                          const std::vector<f32>* weights,
                                                          MoralAdmin* moraleModel, u32 side, bool withModifierSet)
{
    auto slot = std::make_unique<BotSlot>();
    const u8 count = AiBot::getBehaviourCount();
    // Sized before data() is taken and not to be resized later: a reallocation would leave the
    // selector and the bot with a dangling array.
    slot->selectorBehaviours.assign(count, nullptr);
    slot->selector = std::make_unique<BehaviourSelector>(count, 0u, slot->selectorBehaviours.data());
    BotModifierSet set = idleModifierSet(*slot);
    slot->bot = std::make_unique<AiBot>(new AiObjectHandle(player), index, weights, 1.0f, 1.0f, 0u, 0.5f,
                                        withModifierSet ? &set : nullptr, moraleModel, new BehaviourState, nullptr,
                                        side, slot->selector.get(), slot->selectorBehaviours.data());
    return slot;
}

// Gives every behaviour the weight 1.0 and names "Idle" as the set's behaviour, or 255 when there
// is no registry or that name is not bound. The set points into the slot's own weights, so it must
// not outlive the slot.
BotModifierSet BotManager::idleModifierSet(BotSlot& slot)
{
    slot.modifierWeights.assign(AiBot::getBehaviourCount(), 1.0f);
    BehaviourRegistry* registry = BehaviourRegistry::getInstance();
    const i32 idle = registry ? registry->getBehaviourId("Idle") : -1;
    return {slot.modifierWeights.data(), u32(slot.modifierWeights.size()), u8(idle < 0 ? 255 : idle)};
}

// Prefers the next position as the index, and otherwise takes the lowest index no record holds.
// With two records holding indexes 2 and 1, the size 2 is taken, so the scan from 0 answers 0. The
// scan ends because n records cannot hold all of 0 to n.
u32 BotManager::newBotIndex()
{
    auto heldByRecord = [this](u32 index) {
        return std::any_of(records.begin(), records.end(),
                           [index](const auto& r) { return r->slot->bot->getIndex() == index; });
    };
    u32 index = u32(records.size());
    if (heldByRecord(index))
        for (index = 0; heldByRecord(index); ++index) {}
    // A free bot prepared with the same index is dropped, or addBot could later bring a second bot
    // with that index into the table.
    freeBots.remove_if([index](const auto& s) { return s->bot->getIndex() == index; });
    return index;
}

// Callers check first that the player has no bot: emplace would keep an existing playerIndex entry
// and leave the new record unreachable by player id.
void BotManager::appendRecord(std::unique_ptr<BotSlot> slot, std::list<u32>& list, IPlayer* player)
{
    // Both the position and the bot pointer are read before the moves below; afterwards the size
    // has grown and slot is empty.
    const u32 position = u32(records.size());
    AiBot* bot = slot->bot.get();
    auto r = std::make_unique<BotRecord>();
    r->slot = std::move(slot);
    // A bot added while tracing is on is traced too.
    bot->enableScriptDebugger(planTracing);
    records.push_back(std::move(r));
    list.push_back(position);
    playerIndex.emplace(playerIdOf(player), position);
    // Needs the record in the table already, because it finds the bot through records[position].
    rememberObjects(position);
    lastAddedBot = bot;
}

// Puts a player's bot straight into play, after seating the player in boardObject when one is
// given. Deactivated bots keep their records and so count against the limit too.
bool BotManager::addBot(IPlayer* player, u32 side, MoralAdmin* moraleModel, const std::vector<f32>* weights,
                        world::IObject* boardObject)
{
    if (!player || records.size() >= size_t(maxBots())) return false;
    if (positionOfPlayer(playerIdOf(player)) >= 0) return false;
    lastAddedBot = nullptr;

    if (boardObject)
    {
        kv::game::KVPlayer* p = kv::game::KVPlayer::from(player);
        kv::game::IGame* game = kv::game::currentGameObject();
        if (!p || player->getClassId() != kv::game::KVPlayer::ClassId || !game) return false;
        // A player already in a vehicle leaves it before entering another; the secondary object
        // does not count as a vehicle to leave.
        if (p->getVehicle() && p->getVehicle() != p->getSecondaryObject()) game->exitVehicle(player);
        world::IObject* seatOwner = boardObject;
        while (seatOwner && !seatOwner->queryInterface(world::IPlayerControlObject::IID)) seatOwner = seatOwner->getParent();
        // The walk up the parents only establishes that something above the object can be
        // controlled. The player enters boardObject itself, not the owner that was found.
        if (!seatOwner) return false;
        game->enterVehicle(player, boardObject, 0);
    }
    // The bot drives what its player controls: that object needs an AI unit.
    world::IObject* controlled = player->getVehicle();
    // Tested after boarding, since boarding decides what the player controls.
    if (!controlled || !controlled->getComponent(world::ComponentId::AiUnitPart, world::ComponentId::AiUnitPart))
    {
        KV_LOG_AT(LogWarning) << "AI: " << player->getName() << " controls no object with an AI unit";
        return false;
    }

    std::unique_ptr<BotSlot> slot;
    // A free bot was built for nobody, so everything makeSlot would take as arguments is set here
    // instead. The weights are recomputed last, once the morale model, behaviour weights and
    // modifier set of this player are in place.
    if (!freeBots.empty())
    {
        slot = std::move(freeBots.front());
        freeBots.pop_front();
        AiBot& bot = *slot->bot;
        bot.getBody()->setPlayer(player);
        bot.setSide(side);
        bot.setMoraleModel(moraleModel);
        bot.setBehaviourWeights(weights);
        bot.setDisabled(false);
        BotModifierSet set = idleModifierSet(*slot);
        bot.updateMorale(0.0f);
        bot.installModifierSet(set);
        bot.recomputeWeights();
    }
    else
    {
        slot = makeSlot(player, newBotIndex(), weights, moraleModel, side, true);
        if (IAISettings* s = getAISettings()) slot->bot->getBody()->setViewDistance(s->getViewDistance());
    }
    // Both paths meet here: the bot first picks up its player's current vehicle and is then set up
    // for it. Entering an object and spawning use the same pair in the same order.
    slot->bot->refreshVehicle(nullptr);
    slot->bot->setupForVehicle();
    appendRecord(std::move(slot), placedBots, player);
    return true;
}

// Adds a bot whose player need not control anything yet. It goes to the waiting list, and its
// vehicle setup is left to onBotSpawned, which acts once the bot is flagged as waiting for its
// spawn.
bool BotManager::addUnspawnedBot(IPlayer* player, u32 side, MoralAdmin* moraleModel, const std::vector<f32>* weights)
{
    lastAddedBot = nullptr;
    if (!player || positionOfPlayer(playerIdOf(player)) >= 0) return false;
    auto slot = makeSlot(player, newBotIndex(), weights, moraleModel, side, true);
    // The bot decides from its first update on: its weights cannot wait for a morale change.
    slot->bot->recomputeWeights();
    appendRecord(std::move(slot), waitingBots, player);
    return true;
}

// Gives the bot that has been deactivated longest to a new player: unbind appends at the back and
// this takes from the front. The record keeps its position and the bot its index. False when no
// bot is deactivated or the player already has one.
bool BotManager::reactivateBot(IPlayer* player, u32 side, const std::string& name)
{
    if (deactivatedBots.empty() || !player || positionOfPlayer(playerIdOf(player)) >= 0) return false;
    const u32 position = deactivatedBots.front();
    AiBot& bot = *records[position]->slot->bot;
    bot.getBody()->setPlayer(player);
    bot.setSide(side);
    bot.playerOperationA(name);
    bot.setDisabled(false);
    bot.setWaitingForSpawn(false);
    bot.resetState();
    playerIndex.emplace(playerIdOf(player), position);
    waitingBots.push_back(position);
    deactivatedBots.pop_front();
    // Comes after setPlayer, because the objects are read from the bot's present player.
    rememberObjects(position);
    return true;
}

// The caller must have taken the position out of the waiting or placed list, or it would stand in
// two lists at once. The player id is passed in because the bot no longer has a player to ask once
// setPlayer(nullptr) has run.
void BotManager::unbind(u32 position, u32 playerId)
{
    AiBot& bot = *records[position]->slot->bot;
    forgetObjects(position);
    bot.setDisabled(true);
    bot.getBody()->setPlayer(nullptr);
    playerIndex.erase(playerId);
    deactivatedBots.push_back(position);
}

// Deactivates the first waiting bot of the side in list order and answers its position, or -1 with
// playerId left untouched when there is none.
i32 BotManager::deactivateBotOfSide(u32 side, u32* playerId)
{
    for (u32 position : waitingBots)
    {
        AiBot& bot = *records[position]->slot->bot;
        if (bot.getSide() != side) continue;
        // Erasing inside the loop is allowed only because the function returns before the loop
        // advances; position is a copy and outlives the erased node.
        removeFrom(waitingBots, position);
        const u32 id = playerIdOf(bot.getBody()->getPlayer());
        if (playerId) *playerId = id;
        unbind(position, id);
        return i32(position);
    }
    return -1;
}

i32 BotManager::deactivateBot(u32 playerId)
{
    const i32 position = positionOfPlayer(playerId);
    if (position < 0) return -1;
    AiBot& bot = *records[u32(position)]->slot->bot;
    // A waiting bot can go at once, a placed one only when it is out of play. The out-of-play test
    // must stand before removeFrom: the other way round, a bot still playing would lose its list
    // entry although the call answers -1.
    if (removeFrom(waitingBots, u32(position)) ||
        (bot.isOutOfPlay() && removeFrom(placedBots, u32(position))))
    {
        unbind(u32(position), playerId);
        return position;
    }
    return -1;
}

// Unlike deactivateBot, this also takes a bot that is still in play, since its player is going
// regardless.
void BotManager::onPlayerLeaving(IPlayer* player)
{
    const i32 position = positionOfPlayer(playerIdOf(player));
    if (position < 0) return;
    if (removeFrom(waitingBots, u32(position)) || removeFrom(placedBots, u32(position)))
    {
        AiBot& bot = *records[u32(position)]->slot->bot;
        // Asked directly and not through activeStrategicAI, so the side's AI drops the unit even
        // while the strategic AI is disabled.
        if (ISAI* sai = aiMainInterface() ? aiMainInterface()->getStrategicAI(i32(bot.getSide())) : nullptr)
            sai->removeUnit(&bot);
        unbind(u32(position), playerIdOf(player));
    }
}

void BotManager::replaceBehaviour(i32 vehicleType, u32 id, const IBehaviour* old, IBehaviour* fresh)
{
    for (const auto& r : records)
        r->slot->bot->replaceBehaviour(vehicleType, id, old, fresh);
    // The free bots are told as well, or one taken later by addBot could still hold the old
    // behaviour.
    for (const auto& slot : freeBots)
        slot->bot->replaceBehaviour(vehicleType, id, old, fresh);
}

void BotManager::removeBotsFromGame()
{
    // The server's leaving hook takes each bot out of play on the way (onPlayerLeaving).
    for (const auto& r : records)
    {
        AiObjectHandle* body = r->slot->bot->getBody();
        IPlayer* player = body->getPlayer();
        // The name is copied first: during removal onPlayerLeaving unbinds the bot, and its body
        // then has no player to ask. The loop stays valid because unbinding moves positions
        // between lists and leaves records as it is.
        const std::string name = player ? player->getName() : std::string();
        if (body->removeFromGame()) KV_LOG_AT(LogLog) << "AI stopped: bot " << name << " left";
    }
}

i32 BotManager::positionOfPlayer(u32 id) const
{
    auto it = playerIndex.find(id);
    return it == playerIndex.end() || it->second >= records.size() ? -1 : i32(it->second);
}

i32 BotManager::positionOf(const IBot* bot) const
{
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i]->slot->bot.get() == bot) return i32(i);
    return -1;
}

// Logs a warning for a position past the end, where getBot quietly answers null. Use getBot when a
// missing bot is an ordinary case.
BotManager::BotRecord* BotManager::record(u32 position)
{
    if (position < records.size()) return records[position].get();
    KV_LOG_AT(LogWarning) << "AIBotManager: no bot at " << position << " (" << records.size() << " bots)";
    return nullptr;
}

// Looks up by address alone, so either the world object or its AI unit finds the bot. A stale
// entry would name the wrong bot, which is why the event handlers rebuild the entries.
AiBot* BotManager::getBotByObject(const IBase* object)
{
    auto it = objectIndex.find(object);
    return it == objectIndex.end() ? nullptr : getBot(it->second);
}

AiBot* BotManager::getBotAt(u32 index)
{
    BotRecord* r = record(index);
    return r ? r->slot->bot.get() : nullptr;
}

AiBot* BotManager::getBot(u32 index)
{
    return index < records.size() ? records[index]->slot->bot.get() : nullptr;
}

AiBot* BotManager::getBotByPlayerId(u32 id)
{
    const i32 position = positionOfPlayer(id);
    return position < 0 ? nullptr : getBot(u32(position));
}

// Answers the first match in record order. Deactivated bots have no player and are passed over.
AiBot* BotManager::getBotByName(const std::string& name)
{
    for (const auto& r : records)
    {
        IPlayer* p = r->slot->bot->getBody()->getPlayer();
        if (p && p->getName() == name) return r->slot->bot.get();
    }
    return nullptr;
}

void BotManager::forgetObjects(u32 position)
{
    // The map is keyed by object, so finding one bot's entries means walking all of it; erase
    // hands back the next iterator to continue from.
    for (auto it = objectIndex.begin(); it != objectIndex.end();)
        it = it->second == position ? objectIndex.erase(it) : std::next(it);
}

// Rebuilds the bot's entries from what its player has now. A vehicle and a different secondary
// object, each with an AI unit, give four keys to the same position; a dead player gives none.
void BotManager::rememberObjects(u32 position)
{
    forgetObjects(position);
    AiBot& bot = *records[position]->slot->bot;
    kv::game::KVPlayer* p = kv::game::KVPlayer::from(bot.getBody()->getPlayer());
    if (!p || !p->isAlive()) return;
    for (world::IObject* object : {p->getVehicle(), p->getSecondaryObject()})
        if (object)
        {
            // Assignment replaces another bot's entry: of two bots sharing an object, the one
            // remembered last is found by it.
            objectIndex[object] = position;
            if (IBase* unit = object->getComponent(world::ComponentId::AiUnitPart, world::ComponentId::AiUnitPart))
                objectIndex[unit] = position;
        }
}

void BotManager::onPlayerEnteredObject(u32 playerId, world::IObject* object)
{
    const i32 position = positionOfPlayer(playerId);
    if (position < 0) return;
    // A visible object's physics wakes for its side as the bot takes it.
    AiUnit* unit = object && (object->flags & world::ObjectFlags::IsVisible) ? AiUnit::of(object) : nullptr;
    if (auto* physical =
            unit ? instanceAs<AiPhysicalInstance>(unit->getInstance(AiPlugInType::Physical)) : nullptr)
        physical->wakeForSide(unit->getSide());
    rememberObjects(u32(position));
    AiBot& bot = *records[u32(position)]->slot->bot;
    // The object index is already up to date here. A bot still waiting for its spawn gets its
    // vehicle setup from onBotSpawned instead.
    if (bot.isWaitingForSpawn() || bot.isOutOfPlay()) return;
    bot.refreshVehicle(nullptr);
    bot.setupForVehicle();
    bot.requestNewPlan();
    // The strategic AI places the unit again by its new vehicle.
    if (ISAI* sai = activeStrategicAI(bot)) sai->relocateUnit(i32(bot.getIndex()));
}

void BotManager::onBotLeftObject(u32 playerId)
{
    const i32 position = positionOfPlayer(playerId);
    if (position >= 0) rememberObjects(u32(position));
}

// The bot keeps its record, its list entry and its player; only its objects are forgotten until
// onBotSpawned brings it back.
void BotManager::onBotKilled(u32 playerId)
{
    const i32 position = positionOfPlayer(playerId);
    if (position < 0) return;
    forgetObjects(u32(position));
    AiBot& bot = *records[u32(position)]->slot->bot;
    bot.setWaitingForSpawn(true);
    // The strategic AI is given the bot's index, which can differ from its position in records
    // (see newBotIndex).
    if (ISAI* sai = activeStrategicAI(bot)) sai->killUnit(i32(bot.getIndex()));
}

void BotManager::onBotSpawned(u32 playerId)
{
    const i32 position = positionOfPlayer(playerId);
    if (position < 0) return;
    rememberObjects(u32(position));
    AiBot& bot = *records[u32(position)]->slot->bot;
    // A spawn reported for a bot that is not waiting only refreshes the object index, so its
    // vehicle setup and revival are not repeated.
    if (!bot.isWaitingForSpawn()) return;
    bot.setWaitingForSpawn(false);
    bot.refreshVehicle(nullptr);
    bot.setupForVehicle();
    // Read after refreshVehicle so that the handle is the new vehicle's; if it does not resolve,
    // the spawn position stays as it was.
    if (AiUnitEntry* vehicle = lookupAiHandle(bot.getVehicleHandle()))
    {
        const Vec3 spawned = vehicle->getPosition();
        bot.setSpawnPosition(&spawned);
    }
    if (ISAI* sai = activeStrategicAI(bot)) sai->reviveUnit(i32(bot.getIndex()));
}

// Time adds up over calls, while value replaces the one before.
void BotManager::addBotUpdateTime(f32 seconds, u32 index, u32 value)
{
    if (BotRecord* r = record(index))
    {
        r->accumulatedTime += seconds;
        r->updateValue = value;
    }
}

world::IObject* BotManager::getBotTrackedObject(IPlayer* player)
{
    if (!player || !player->isBot()) return nullptr;
    AiBot* bot = getBotByPlayerId(playerIdOf(player));
    AiUnitEntry* followed = bot && !bot->isOutOfPlay() ? lookupAiHandle(bot->getFollowHandle()) : nullptr;
    return followed ? followed->getWorldObject() : nullptr;
}

// Passes the request on only within one team and only to a bot that is in play; human players are
// ignored.
void BotManager::notifyBotOfTeammate(IPlayer* player, IPlayer* other)
{
    if (!player || !other || !player->isBot() || player->getTeam() != other->getTeam()) return;
    AiBot* bot = getBotByPlayerId(playerIdOf(player));
    if (bot && !bot->isOutOfPlay()) bot->onTeammateWantsVehicle(other);
}

bool BotManager::reset()
{
    lastAddedBot = nullptr;
    // With the index emptied first, a player leaving while the records are torn down is not found,
    // and onPlayerLeaving returns at once.
    playerIndex.clear();
    objectIndex.clear();
    placedBots.clear();
    waitingBots.clear();
    deactivatedBots.clear();
    records.clear();
    pendingDamage.clear();
    setDefaults();
    return true;
}

// Damage adds up per target, but only the latest attacker is kept: 10 from bot 4 and then 15 from
// bot 7 add 25 and leave 7 as the attacker.
void BotManager::addPendingDamage(f32 amount, i32 targetBotId, i32 attackerBotId)
{
    PendingDamage& pending = pendingDamage[targetBotId];
    pending.amount += amount;
    pending.lastAttacker = attackerBotId;
}

f32 BotManager::getPendingDamage(i32 botId) const
{
    // Uses find, not the index operator, so that asking about an unharmed bot does not create an
    // entry for it.
    auto it = pendingDamage.find(botId);
    return it == pendingDamage.end() ? 0.0f : it->second.amount;
}

i32 BotManager::getLastAttacker(i32 botId) const
{
    auto it = pendingDamage.find(botId);
    return it == pendingDamage.end() ? -1 : it->second.lastAttacker;
}

u32 BotManager::getBotRecordCounter(u32 index)
{
    return fromRecord(index, [](const BotRecord& r) { return r.counters[0]; });
}

// Index 0 is full, 1 medium and 2 light; the priorities and both threshold tables use the same
// order.
void BotManager::setLodLevelTicks(u32 full, u32 medium, u32 light)
{
    lodTicks[0] = full;
    lodTicks[1] = medium;
    lodTicks[2] = light;
}

void BotManager::setLodLevelPriority(u32 full, u32 medium, u32 light)
{
    lodPriority[0] = full;
    lodPriority[1] = medium;
    lodPriority[2] = light;
}

void BotManager::setPlannedDecisionMakingThreshold(const f64& full, const f64& medium, const f64& light)
{
    // The sign is dropped, so -0.5 is stored as 0.5.
    plannedThreshold[0] = std::fabs(full);
    plannedThreshold[1] = std::fabs(medium);
    plannedThreshold[2] = std::fabs(light);
}

void BotManager::setUnplannedDecisionMakingThreshold(const f64& full, const f64& medium, const f64& light)
{
    unplannedThreshold[0] = std::fabs(full);
    unplannedThreshold[1] = std::fabs(medium);
    unplannedThreshold[2] = std::fabs(light);
}

void BotManager::setDecisionMakingInterleave(u32 planned, u32 unplanned)
{
    plannedInterleave = planned;
    unplannedInterleave = unplanned;
}

// Stores shares that add up to 1: 1 and 3 give 0.25 and 0.75. Two zeros would divide by zero, so
// they leave the former shares in place. Converting before adding keeps large u32 values from
// wrapping.
void BotManager::setSensingQuotient(u32 sensing, u32 memoryUpdate)
{
    const f64 sum = f64(sensing) + f64(memoryUpdate);
    if (sum == 0.0) return;
    sensingQuotient = f64(sensing) / sum;
    memoryUpdateQuotient = 1.0 - sensingQuotient;
}

// Turns three weights into shares: 20, 40 and 40 give 0.2 for decision making and 0.4 for
// pathfinding. The sensing share is not stored; it is what remains to 1.
void BotManager::setSystemQuotient(u32 decisionMaking, u32 pathfinding, u32 sensing)
{
    const f64 sum = f64(decisionMaking) + f64(pathfinding) + f64(sensing);
    if (sum == 0.0) return;
    decisionMakingQuotient = f64(decisionMaking) / sum;
    pathfindingQuotient = f64(pathfinding) / sum;
}

// Clears the counters and times only; the accumulated update time and the state flags stay.
void BotManager::resetBotStatistics(u32 index)
{
    if (BotRecord* r = record(index))
    {
        std::fill(std::begin(r->counters), std::end(r->counters), 0u);
        std::fill(std::begin(r->times), std::end(r->times), 0.0);
    }
}

void BotManager::resetAllBotStatistics()
{
    for (u32 i = 0; i < records.size(); ++i) resetBotStatistics(i);
}

// The numbers in these names count from 1, so this reads counters[1]; counters[0] belongs to
// getBotRecordCounter.
u32 BotManager::getBotCounter2(u32 index)
{
    return fromRecord(index, [](const BotRecord& r) { return r.counters[1]; });
}

u32 BotManager::getBotCounter3(u32 index)
{
    return fromRecord(index, [](const BotRecord& r) { return r.counters[2]; });
}

u32 BotManager::getBotCounter4(u32 index)
{
    return fromRecord(index, [](const BotRecord& r) { return r.counters[3]; });
}

f64 BotManager::getBotTime1(u32 index)
{
    return fromRecord(index, [](const BotRecord& r) { return r.times[0]; });
}

f64 BotManager::getBotTime2(u32 index)
{
    return fromRecord(index, [](const BotRecord& r) { return r.times[1]; });
}

f64 BotManager::getBotTime3(u32 index)
{
    return fromRecord(index, [](const BotRecord& r) { return r.times[2]; });
}

bool BotManager::getBotPathfinding(u32 index)
{
    return fromRecord(index, [](const BotRecord& r) { return r.pathfinding; });
}

bool BotManager::getBotFullUpdate(u32 index)
{
    return fromRecord(index, [](const BotRecord& r) { return r.fullUpdate; });
}

bool BotManager::getBotStalled(u32 index)
{
    return fromRecord(index, [](const BotRecord& r) { return r.stalled; });
}

f64 BotManager::getBotLastUpdateTime(u32 index)
{
    return fromRecord(index, [](const BotRecord& r) { return r.lastUpdateTime; });
}

void BotManager::enableBotScriptDebugger(bool on)
{
    // Remembered for bots added later; free bots are not told here, as appendRecord hands them the
    // setting.
    planTracing = on;
    for (const auto& r : records) r->slot->bot->enableScriptDebugger(on);
}

// When the player has no bot, out is left untouched and the answer is false.
bool BotManager::takeBotInput(u32 playerId, io::PlayerInputSnapshot& out)
{
    AiBot* bot = getBotByPlayerId(playerId);
    if (!bot) return false;
    out = bot->getHandedInputs();
    return true;
}
} // namespace vesk::tyr3::ai
