/*
 * Resolves the names used to configure the AI into objects and indexes, and passes them on to the
 * AI settings, the bot manager and the AI main object, which it owns. It keeps the interpreter
 * entries, made once at construction, and the personalities, which are arrays of weights indexed
 * by behaviour id. Order matters: the settings must know their behaviour count before a
 * personality can be created, and a personality must exist before a bot or a vehicle behaviour can
 * name it. Weights are edited through the active personality, so creating or selecting one
 * redirects the edits that follow.
 */
#include "ai/AIRegistry.h"

#include "AIPlanInterpreter/BAPInterpreterEntry.h"
#include "ai/AIMain.h"
#include "ai/AiBot.h"
#include "ai/MoralAdmin.h"
#include "AIInterfaces/IBotManager.h"
#include "game/Game.h"
#include "session/server/IGameServer.h"
#include "ai/BehaviourRegistry.h"
#include "AIInterfaces/InterpreterEntryFactories.h"
#include "foundation/Log.h"
#include "ai/strategic/SAIMap.h"
#include "world/IObjectManager.h"
#include "world/PlayerControl.h"

#include <cstdio>
#include <memory>
#include <new>
#include <utility>

namespace vesk::tyr3::ai
{
namespace
{
AIRegistry* registryInstance = nullptr;

// Entry names in registration order, each with the name whose factory makes it.
const std::vector<std::pair<std::string, std::string>>& entryTable()
{
    // Allocated once and never freed, so the references handed out stay valid even during static
    // destruction.
    static const auto* table = new std::vector<std::pair<std::string, std::string>>{
        {"TankMoveTo", "TankMoveTo"},
        {"TankMoveToObject", "TankMoveToObject"},
        {"TankMoveToDirection", "TankMoveToDirection"},
        {"TankResetControls", "TankResetControls"},
        {"CarMoveTo", "CarMoveTo"},
        {"CarMoveToDirection", "CarMoveToDirection"},
        {"CarMoveToObject", "CarMoveToObject"},
        {"CarResetControls", "CarResetControls"},
        {"PlaneMoveTo", "PlaneMoveTo"},
        {"PlaneMoveToDirection", "PlaneMoveToDirection"},
        {"PlaneMoveToObject", "PlaneMoveToObject"},
        {"PlaneAimAt", "PlaneAimAt"},
        {"PlaneResetControls", "PlaneResetControls"},
        {"PlaneRoll", "PlaneResetControls"}, // a second entry of the same class
        {"BoatMoveTo", "BoatMoveTo"},
        {"BoatMoveToObject", "BoatMoveToObject"},
        {"BoatMoveToDirection", "BoatMoveToDirection"},
        {"BoatResetControls", "BoatResetControls"},
        {"InfanteryMoveTo", "InfanteryMoveTo"},
        {"InfanteryMoveToObject", "InfanteryMoveToObject"},
        {"InfanteryMoveToDirection", "InfanteryMoveToDirection"},
        {"InfanteryResetControls", "InfanteryResetControls"},
        {"Trigger", "Trigger"},
        {"TriggerContinously", "TriggerContinously"},
        {"KeyTurretAimAt", "KeyTurretAimAt"},
        {"MouseTurretAimAt", "MouseTurretAimAt"},
        {"MouseTurretLookAt", "MouseTurretLookAt"},
        {"Sense", "Sense"},
        {"SoldierPose", "SoldierPose"},
        {"MoveToLight", "MoveToLight"},
        {"MoveToLightSoldier", "MoveToLightSoldier"},
        {"MoveToMedium", "MoveToMedium"},
        {"MoveToMediumBoat", "MoveToMediumBoat"},
        {"MoveToMediumSoldier", "MoveToMediumSoldier"},
        {"MoveToObjectMedium", "MoveToObjectMedium"},
        {"MoveToObjectMediumBoat", "MoveToObjectMediumBoat"},
        {"MoveToObjectMediumSoldier", "MoveToObjectMediumSoldier"},
        {"InfoWrapper", "InfoWrapper"},
    };
    return *table;
}

constexpr const char* NoEquipment = "NoEquipment";
} // namespace

const std::vector<std::string>& AIRegistry::entryNames()
{
    // Derived from the table, so the listed names cannot drift from the entries the constructor
    // makes.
    static const auto* names = []
    {
        auto* list = new std::vector<std::string>;
        for (const auto& [name, factory] : entryTable())
            list->push_back(name);
        return list;
    }();
    return *names;
}

AIRegistry::AIRegistry()
{
    // Published before the factories run, so an entry that asks for the instance while it is being
    // made gets this one.
    registryInstance = this;
    for (const auto& [name, factoryName] : entryTable())
    {
        // A name whose factory is not found still gets its key, with a null entry; getEntry then
        // answers null, just as for an unknown name.
        InterpreterEntryFactory factory = findInterpreterEntryFactory(factoryName);
        entries[name].reset(factory ? factory() : nullptr);
    }
}

AIRegistry::~AIRegistry()
{
    // The AI main object goes first, while the entries and personalities still exist for its
    // teardown. The clear() that follows finds no main object left to reset.
    aiMain.reset();
    clear();
    if (registryInstance == this) registryInstance = nullptr;
    entries.clear();
    personalities.clear();
}

AIRegistry* AIRegistry::getInstance()
{
    return registryInstance;
}

AIRegistry* AIRegistry::getIfAIActive()
{
    // The registry is handed out only while the current game is an AI level and has a game server;
    // otherwise callers get null although the instance may exist.
    kv::game::IGame* game = kv::game::currentGameObject();
    if (!game || !game->isAiLevel() || !kv::session::gameServerOf(game)) return nullptr;
    return registryInstance;
}

bool AIRegistry::clear()
{
    // setBasicBotWeights hands AiBot a pointer into personalities, so it is withdrawn before the
    // sets are freed.
    AiBot::setBasicBotWeights(nullptr);
    personalities.clear();
    activePersonality.clear();
    if (aiMain) aiMain->reset();
    return true;
}

// A second call keeps the existing main object and ignores its argument. When the allocation
// fails, the registry stays usable without a main object, and bot requests are then refused.
void AIRegistry::createAIMain(i32 argument)
{
    if (aiMainInterface()) return;
    aiMain.reset(new (std::nothrow) AIMain);
    if (!aiMain)
    {
        KV_LOG_ERROR << "AI::Allocation failed";
        return;
    }
    KV_LOG_AT(LogLog) << aiMain->init(argument);
}

BAPInterpreterEntry* AIRegistry::getEntry(const std::string& name) const
{
    auto it = entries.find(name);
    return it == entries.end() ? nullptr : it->second.get();
}

const BehaviourModifierSet* AIRegistry::findPersonality(const std::string& name) const
{
    auto it = personalities.find(name);
    return it == personalities.end() ? nullptr : &it->second;
}

bool AIRegistry::isSetUp()
{
    // A behaviour count of -1 means that the count is not set yet. Personalities take their size
    // from it, so the methods that create or edit them check this first.
    IAISettings* settings = getAISettings();
    return settings && settings->getNBehaviours() != -1;
}

// Checks a request and fills the three outputs, which are meaningful only after a true answer. The
// moral admin comes last on purpose: getMoralAdmin makes a new object, so no earlier refusal has
// one to free. After true the caller owns it until a bot takes it.
bool AIRegistry::checkBotRequest(const std::string& player, i32 team, const std::string& moralAdmin,
                                 const std::string& personality, IPlayer** playerOut, MoralAdmin** admin,
                                 const BehaviourModifierSet** weights)
{
    if (!aiMainInterface() || team < 0 || team > 2 || !isSetUp())
    {
        KV_LOG_AT(LogWarning) << "AI: no bot for " << player << ": the AI is not set up or team " << team
                              << " is not 0, 1 or 2";
        return false;
    }
    world::IPlayerManager* players = world::playerManager();
    *playerOut = players ? players->findPlayer(player) : nullptr;
    if (!*playerOut)
    {
        KV_LOG_AT(LogWarning) << "AI: no player " << player << " for a bot";
        return false;
    }
    *weights = findPersonality(personality);
    if (!*weights)
    {
        KV_LOG_AT(LogWarning) << "AI: no personality " << personality << " for bot " << player;
        return false;
    }
    *admin = getMoralAdmin(moralAdmin);
    if (!*admin)
    {
        KV_LOG_AT(LogWarning) << "AI: no moral admin " << moralAdmin << " for bot " << player;
        return false;
    }
    return true;
}

// Answers the new bot's index, or -1 when refused. The equipment is looked up before
// checkBotRequest, so an unknown object name returns while there is no moral admin to free yet.
i32 AIRegistry::addBot(const std::string& player, i32 team, const std::string& moralAdmin,
                       const std::string& personality, const std::string& equipment)
{
    world::IObject* object = nullptr;
    if (equipment != NoEquipment)
    {
        world::IObjectManager* objects = world::objectManager();
        object = objects ? objects->findObjectByName(equipment) : nullptr;
        if (!object)
        {
            KV_LOG_AT(LogWarning) << "AI: no object " << equipment << " for bot " << player;
            return -1;
        }
    }
    IPlayer* p = nullptr;
    MoralAdmin* admin = nullptr;
    const BehaviourModifierSet* weights = nullptr;
    if (!checkBotRequest(player, team, moralAdmin, personality, &p, &admin, &weights)) return -1;
    AIMain* ai = getAIMain();
    if (!ai || !ai->addBot(p, team, admin, weights, object))
    {
        // The bot manager owns the moral admin only from a true answer on, so after a refusal it
        // is still this method's to delete.
        delete admin;
        KV_LOG_AT(LogWarning) << "AI: the bot manager takes no bot for " << player;
        return -1;
    }
    // The new bot is taken to be the last one: with five bots held after the call the answer is 4.
    return i32(ai->getBotCount()) - 1;
}

// Differs from addBot in taking no equipment and in being refused at the settings' bot limit; the
// -1 answer and the ownership of the moral admin are the same.
i32 AIRegistry::addUnspawnedBot(const std::string& player, i32 team, const std::string& moralAdmin,
                                const std::string& personality)
{
    IPlayer* p = nullptr;
    MoralAdmin* admin = nullptr;
    const BehaviourModifierSet* weights = nullptr;
    if (!checkBotRequest(player, team, moralAdmin, personality, &p, &admin, &weights)) return -1;
    AIMain* ai = getAIMain();
    if (!ai || !ai->addUnspawnedBot(p, team, admin, weights))
    {
        delete admin;
        KV_LOG_AT(LogWarning) << "AI: the bot manager takes no bot for " << player;
        return -1;
    }
    return i32(ai->getBotCount()) - 1;
}

void AIRegistry::updateBot(i32 index)
{
    IBotManager* bots = aiMainInterface() ? botManager() : nullptr;
    // The sign is tested before the cast, as -1 would otherwise become the index 4294967295. An
    // index without a bot is ignored.
    if (IBot* bot = bots && index >= 0 ? bots->getBot(u32(index)) : nullptr) bot->setupForVehicle();
}

// The bot must not be null. The kill goes through the game by the player's id, not through the bot
// manager; name and id serve only the answer text, and without a current game the answer is the
// failure text.
std::string AIRegistry::killBot(IBot* bot, const std::string& name, const std::string& id)
{
    kv::game::IGame* game = kv::game::currentGameObject();
    const bool killed = game && game->killPlayerById(bot->getPlayerValueA());
    return killed ? "Bot " + name + " id: " + id + " has been killed." : "Failed to kill bot " + name + " id: " + id + ".";
}

std::string AIRegistry::killBotName(const std::string& name)
{
    IBotManager* bots = botManager();
    if (!bots) return "No active BotManager found.";
    IBot* bot = bots->getBotByName(name);
    if (!bot) return "Failed to find bot with name: " + name + ". Check caps.";
    // The text shows the bot's own index, since the caller gave only a name.
    return killBot(bot, name, std::to_string(bot->getIndex()));
}

std::string AIRegistry::killBotId(i32 index)
{
    IBotManager* bots = botManager();
    if (!bots) return "No active BotManager found.";
    IBot* bot = index >= 0 ? bots->getBot(u32(index)) : nullptr;
    if (!bot) return "Failed to find bot with id: " + std::to_string(index) + ".";
    return killBot(bot, bot->playerOperationB(), std::to_string(index));
}

void AIRegistry::killAllBots()
{
    IBotManager* bots = botManager();
    kv::game::IGame* game = kv::game::currentGameObject();
    if (!bots || !game) return;
    // Takes the same route through the game as killBot, but the results are dropped, so a failed
    // kill goes unreported.
    for (u32 i = 0; i < bots->getBotCount(); ++i)
        if (IBot* bot = bots->getBot(i)) game->killPlayerById(bot->getPlayerValueA());
}

// Creates a set of zeros, one per behaviour, and makes it the active one: with 40 behaviours it
// holds 40 times 0.0. For a name that already exists nothing happens at all, so its weights stay
// and it does not become active.
void AIRegistry::createBehaviourModifiers(const std::string& name)
{
    if (!isSetUp() || personalities.count(name)) return;
    personalities[name].assign(size_t(getAISettings()->getNBehaviours()), 0.0f);
    activePersonality = name;
}

std::string AIRegistry::getActiveBehaviourModifiers() const
{
    return isSetUp() ? activePersonality : std::string();
}

void AIRegistry::setActiveBehaviourModifiers(const std::string& name)
{
    // An unknown name leaves the previous personality active, so later edits still go to that one.
    if (isSetUp() && personalities.count(name)) activePersonality = name;
}

// Writes into the active personality in place. Without an active set, or for an unknown behaviour,
// the call is ignored without a log line.
void AIRegistry::setBehaviourModifier(const std::string& behaviour, f32 value)
{
    BehaviourRegistry* behaviours = BehaviourRegistry::getInstance();
    auto it = personalities.find(activePersonality);
    if (!isSetUp() || it == personalities.end() || !behaviours) return;
    const i32 id = behaviours->getBehaviourId(behaviour);
    if (id < 0) return;
    // The set's size was fixed when it was created, so an id can lie past its end if the behaviour
    // count was smaller then. With 40 entries, id 39 is the last one accepted.
    if (size_t(id) >= it->second.size())
    {
        KV_LOG_AT(LogWarning) << "aiSettings.setBehaviourModifier: behaviour " << behaviour << " (" << id
                              << ") is beyond the " << it->second.size() << " entries of " << it->first;
        return;
    }
    it->second[size_t(id)] = value;
}

// Answers 0.0 both for a stored zero and for anything that cannot be found, so the caller cannot
// tell the two apart.
f32 AIRegistry::getBehaviourModifier(const std::string& behaviour) const
{
    BehaviourRegistry* behaviours = BehaviourRegistry::getInstance();
    auto it = personalities.find(activePersonality);
    if (!isSetUp() || it == personalities.end() || !behaviours) return 0.0f;
    const i32 id = behaviours->getBehaviourId(behaviour);
    return id >= 0 && size_t(id) < it->second.size() ? it->second[size_t(id)] : 0.0f;
}

// Writes one line per behaviour id, with the weight read back by name, so a behaviour beyond the
// end of the set is listed as 0. The text is empty without an active personality.
std::string AIRegistry::listBehaviourModifiers() const
{
    BehaviourRegistry* behaviours = BehaviourRegistry::getInstance();
    if (!isSetUp() || !personalities.count(activePersonality) || !behaviours) return {};
    std::string text;
    const i32 count = getAISettings()->getNBehaviours();
    for (i32 i = 0; i < count; ++i)
    {
        const std::string name = behaviours->getBehaviourName(u32(i));
        // The longest f32 takes 49 bytes here: a sign, 39 digits, the point, 6 decimals, the line
        // break and the terminator.
        char value[64];
        std::snprintf(value, sizeof value, "%f\n", f64(getBehaviourModifier(name)));
        text += name + " = " + value;
    }
    return text;
}

// The settings receive a pointer to the set stored in personalities, not one made for them. An
// unknown set name or missing settings give false.
bool AIRegistry::setStandardPersonality(const std::string& set, i32 side)
{
    const BehaviourModifierSet* weights = findPersonality(set);
    IAISettingsSetup* setup = getAISettingsSetup();
    return weights && setup && setup->setStandardPersonality(weights, side);
}

bool AIRegistry::setStandardMoralAdmin(const std::string& name, i32 side)
{
    IAISettingsSetup* setup = getAISettingsSetup();
    // Each lookup makes a new moral admin, so it is done only when there is a setup to hand it to.
    MoralAdmin* admin = setup ? getMoralAdmin(name) : nullptr;
    return admin && setup->setStandardMoralAdmin(admin, side);
}

// Despite the lookup by name, this makes a new object on each successful call, sized by the
// behaviour count, and the caller has to pass it on or delete it. The one name it knows is
// "default"; other names give null.
MoralAdmin* AIRegistry::getMoralAdmin(const std::string& name) const
{
    IAISettings* settings = getAISettings();
    if (name != "default" || !settings || !isSetUp()) return nullptr;
    return makeDefaultMoralAdmin(settings->getNBehaviours());
}

void AIRegistry::setBasicBotWeights(const std::string& name)
{
    // An unknown name keeps the weights set before; clear() is what removes them.
    if (const BehaviourModifierSet* weights = findPersonality(name)) AiBot::setBasicBotWeights(weights);
}

void AIRegistry::addInterpreterEntry(const std::string& vehicle, const std::string& entry)
{
    addInterpreterEntryAtLevel(vehicle, entry, BLLFull);
}

namespace
{
// The settings' index of the vehicle name; -1 when the settings or the name are missing.
i32 vehicleIndex(const std::string& vehicle)
{
    // The setup interface is checked here as well, so callers that got an index other than -1 use
    // getAISettingsSetup() without testing it again.
    IAISettings* settings = getAISettings();
    return settings && getAISettingsSetup() ? settings->getVehicleIndex(vehicle) : -1;
}
} // namespace

// Puts a newly constructed behaviour into the vehicle's slot for it, or empties the slot. The
// vehicle and the modifiers are checked before the type is looked at, so even a call that empties
// a slot needs the name of an existing personality. A refusal leaves the slot as it was.
void AIRegistry::setVehicleBehaviour(const std::string& vehicle, const std::string& behaviour,
                                     const std::string& factory, const std::string& variant, i32 group,
                                     i32 mask, const std::string& curve, const std::string& modifiers)
{
    IAISettings* settings = getAISettings();
    BehaviourRegistry* behaviours = BehaviourRegistry::getInstance();
    if (!settings || !behaviours || settings->getMaxNBots() == -1) return;
    const i32 index = vehicleIndex(vehicle);
    const BehaviourModifierSet* set = findPersonality(modifiers);
    if (index == -1 || !set)
    {
        KV_LOG_AT(LogWarning) << "aiSettings.setVehicleBehaviour: " << behaviour << " refused: "
                              << (index == -1 ? "no vehicle type " + vehicle : "no behaviour modifiers " + modifiers);
        return;
    }
    // The type "NULL" empties the vehicle's slot of the behaviour.
    if (factory == "NULL")
    {
        const i32 id = behaviours->getBehaviourId(behaviour);
        if (id == -1)
            KV_LOG_AT(LogWarning) << "aiSettings.setVehicleBehaviour: no behaviour " << behaviour;
        else
            getAISettingsSetup()->setBehaviourObject(index, id, nullptr);
        return;
    }
    // Behaviours keep their evaluation group in a byte.
    if (group < 0 || group > 255)
    {
        KV_LOG_AT(LogWarning) << "aiSettings.setVehicleBehaviour: refused evaluation group " << group
                              << " of " << behaviour << " (from 0 to 255)";
        return;
    }
    std::string error;
    // The weights go in as a bare pointer without a length, so the set must cover the ids the
    // construction reads. The cast keeps the mask's bits: -1 sets all 32.
    IBehaviour* made = behaviours->constructBehaviour(behaviour, factory, variant, group, u32(mask), curve,
                                                      set->data(), error);
    if (!made)
    {
        // rfind from position 0 is a prefix test. The prefix is cut because the log line already
        // says "refused": "Error: bad curve" is logged as "bad curve".
        KV_LOG_AT(LogWarning) << "aiSettings.setVehicleBehaviour: " << behaviour << " of " << vehicle
                              << " refused: " << (error.rfind("Error: ", 0) == 0 ? error.substr(7) : error);
        return;
    }
    getAISettingsSetup()->setBehaviourObject(index, behaviours->getBehaviourId(behaviour), made);
}

// Unlike setVehicleBehaviour, this ignores an unknown vehicle or behaviour without a log line.
void AIRegistry::setVehicleDefaultBehaviour(const std::string& vehicle, const std::string& behaviour)
{
    IAISettings* settings = getAISettings();
    BehaviourRegistry* behaviours = BehaviourRegistry::getInstance();
    if (!settings || !behaviours || settings->getMaxNBots() == -1) return;
    const i32 index = vehicleIndex(vehicle);
    const i32 id = behaviours->getBehaviourId(behaviour);
    if (index != -1 && id != -1) getAISettingsSetup()->setDefaultBehaviour(index, id);
}

// The entry handed over still belongs to this registry, and vehicles given the same name share one
// object. An unknown vehicle or entry is ignored silently.
void AIRegistry::addInterpreterEntryAtLevel(const std::string& vehicle, const std::string& entry, i32 level)
{
    BAPInterpreterEntry* e = getEntry(entry);
    const i32 index = vehicleIndex(vehicle);
    if (e && index != -1) getAISettingsSetup()->addInterpreterEntryAtLevel(index, level, e);
}

void AIRegistry::removeInterpreterEntry(const std::string& vehicle, const std::string& entry, i32 level)
{
    // Entries are made once per registry, so the name yields the same pointer that was added, and
    // the settings can find it by address.
    BAPInterpreterEntry* e = getEntry(entry);
    const i32 index = vehicleIndex(vehicle);
    if (e && index != -1) getAISettingsSetup()->removeInterpreterEntry(index, level, e);
}

void AIRegistry::activateDefaultInterpreter(const std::string& vehicle, BAPStatementType type, i32 level)
{
    const i32 index = vehicleIndex(vehicle);
    if (index != -1) getAISettingsSetup()->activateDefaultInterpreter(index, type, level);
}
namespace
{
SAIMap* strategicMapOf(i32 side)
{
    // Null at each step is normal: there may be no main object, no strategic AI for the side, or
    // no map.
    AIMain* ai = getAIMain();
    ISAI* sai = ai ? ai->getStrategicAI(side) : nullptr;
    return sai ? sai->getMap() : nullptr;
}
} // namespace

void AIRegistry::setThresholdSpeed(f32 speed)
{
    // Both maps are fetched before either is changed, so the two sides get the speed together or
    // not at all.
    SAIMap* first = strategicMapOf(1);
    SAIMap* second = strategicMapOf(2);
    if (!first || !second) return;
    first->setThresholdSpeed(speed);
    second->setThresholdSpeed(speed);
}

f32 AIRegistry::getThresholdSpeed() const
{
    // Reads side 1 alone, as setThresholdSpeed gives both sides the same value. The answer -1
    // means that there is no map.
    const SAIMap* map = strategicMapOf(1);
    return map ? map->getThresholdSpeed() : -1.0f;
}
} // namespace vesk::tyr3::ai
