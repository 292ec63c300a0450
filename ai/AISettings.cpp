/*
 * Holds the AI's configuration in tables indexed by vehicle type and behaviour id, and owns the
 * behaviours, generators and plan interpreters stored there. The counts of vehicle types and
 * behaviours come first, because the first setter that needs a table makes it with the counts of
 * that moment, and a later count does not resize it until reset has run. Getters make no tables
 * and answer null, -1, 0 or an empty name for an index outside them. Setters that touch running
 * bots reach them through the AI main object's bot manager, so the same calls work before the AI
 * exists and while it runs.
 */
#include "ai/AISettings.h"

#include "AIPlanInterpreter/BAPInterpreter.h"
#include "KVMainNewRend/services/AIDebugService.h"
#include "ai/AIMain.h"
#include "ai/AiBot.h"
#include "ai/BehaviourRegistry.h"
#include "ai/BotManager.h"
#include "ai/LODManager.h"
#include "ai/MoralAdmin.h"
#include "foundation/Log.h"

#include <algorithm>
#include <sstream>

namespace vesk::tyr3::ai
{
namespace
{
// A count that is -1 (not set) or from 0 to limit; anything else is refused with a log line.
bool acceptCount(const char* method, i32 n, i32 limit)
{
    // With a limit of 10, the values -1, 0 and 10 pass, while -2 and 11 are refused and the caller
    // keeps its old count.
    if (n == -1 || (n >= 0 && n <= limit)) return true;
    KV_LOG_AT(LogWarning) << "aiSettings." << method << ": refused count " << n << " (from -1 to " << limit
                          << ")";
    return false;
}

// The table owns its objects, so clearing it or overwriting a slot frees what was there.
template <class T> using VehicleTable = std::vector<std::vector<std::unique_ptr<T>>>;

// [vehicle type][behaviour id] of a table, all null.
template <class T> void makeTable(VehicleTable<T>& table, i32 vehicles, i32 behaviours)
{
    // A count that is not set (-1) must become 0 before the cast, since size_t(-1) would ask for
    // an enormous table. The rows are resized rather than filled with a copy because unique_ptr
    // cannot be copied.
    table.resize(size_t(std::max(vehicles, 0)));
    for (auto& row : table)
        row.resize(size_t(std::max(behaviours, 0)));
}

// The entry of a table; null outside it (negative values fail as large unsigned ones).
template <class T> T* entryOf(const VehicleTable<T>& table, i32 vehicle, i32 behaviour)
{
    if (u32(vehicle) >= table.size()) return nullptr;
    const auto& row = table[size_t(vehicle)];
    return u32(behaviour) < row.size() ? row[size_t(behaviour)].get() : nullptr;
}

// Stores the object in the table, which owns it from then on; outside the table it is dropped
// with a log line.
template <class T>
void storeEntry(VehicleTable<T>& table, i32 vehicle, i32 behaviour, std::unique_ptr<T> object,
                const char* what)
{
    if (u32(vehicle) >= table.size() || u32(behaviour) >= table[size_t(vehicle)].size())
    {
        KV_LOG_AT(LogWarning) << "aiSettings: no " << what << " slot " << vehicle << ", " << behaviour;
        return;
    }
    // The move frees the slot's previous object, so whoever still uses that one must have been
    // told before this point.
    table[size_t(vehicle)][size_t(behaviour)] = std::move(object);
}

// The name the behaviour registry bound to the id; "" without a registry.
std::string behaviourName(i32 id)
{
    BehaviourRegistry* registry = BehaviourRegistry::getInstance();
    return registry ? registry->getBehaviourName(u32(id)) : std::string();
}
} // namespace

AISettings::AISettings() = default;

// The behaviour count is kept by AiBot outside this object and reset leaves it alone, so it is put
// back to 0 here.
AISettings::~AISettings()
{
    reset();
    AiBot::setBehaviourCount(0);
}

IBehaviour* AISettings::getBehaviour(i32 vehicle, i32 behaviour)
{
    return entryOf(behaviourTable, vehicle, behaviour);
}

// Stores an id, not a pointer, and looks it up on each call, so a replaced behaviour is picked up
// at once. A default of 3 answers null for as long as slot 3 of the vehicle type is empty.
IBehaviour* AISettings::getDefaultBehaviour(i32 vehicle)
{
    if (!inside(vehicle, defaultBehaviour.size())) return nullptr;
    const i32 id = defaultBehaviour[size_t(vehicle)];
    return id == -1 ? nullptr : getBehaviour(vehicle, id);
}

BAPInterpreter* AISettings::getInterpreter(i32 vehicle)
{
    return inside(vehicle, interpreters.size()) ? interpreters[size_t(vehicle)].get() : nullptr;
}

BehaviourGenerator* AISettings::getGenerator(i32 vehicle, i32 behaviour)
{
    return entryOf(generatorTable, vehicle, behaviour);
}

i32 AISettings::getVehicleIndex(const std::string& name)
{
    auto it = vehicleIndexByName.find(name);
    return it == vehicleIndexByName.end() ? -1 : it->second;
}

// The reference points into vehicleNames, so a later setVehicle or reset can invalidate it; copy
// the name to keep it. The check against nVehicleTypes hides names left beyond a count that was
// lowered afterwards.
const std::string& AISettings::getVehicle(i32 index)
{
    if (nVehicleTypes == -1 || !inside(index, vehicleNames.size()) || index >= nVehicleTypes)
        return emptyName;
    return vehicleNames[size_t(index)];
}

i32 AISettings::getVehicleGroupIndex(const std::string& group)
{
    auto it = vehicleGroupIndexByName.find(group);
    return it == vehicleGroupIndexByName.end() ? -1 : it->second;
}

i32 AISettings::getVehicleGroup(i32 vehicle)
{
    return inside(vehicle, vehicleGroupOfType.size()) ? vehicleGroupOfType[size_t(vehicle)] : -1;
}

const std::string& AISettings::getVehicleGroupName(i32 group)
{
    return inside(group, vehicleGroupNames.size()) ? vehicleGroupNames[size_t(group)] : emptyName;
}

// Sides count from 1 and the array from 0, so side 1 reads slot 0.
const BehaviourModifierSet* AISettings::getStandardPersonality(i32 side)
{
    return isSide(side) ? standardPersonality[size_t(side - 1)] : nullptr;
}

MoralAdmin* AISettings::getStandardMoralAdmin(i32 side)
{
    return isSide(side) ? standardMoralAdmin[size_t(side - 1)].get() : nullptr;
}

bool AISettings::isGraphicsEnabled()
{
    return kv::graphicsFlag().isGraphicsEnabled();
}

// Each made flag is cleared together with its table. Were one left true, the next setter would
// skip making the table and its objects would be refused as outside it. The counts, vehicle
// groups, standard personalities and moral admins stay as they are.
bool AISettings::reset()
{
    if (radio) radio->reset();
    behaviourTable.clear();
    defaultBehaviour.clear();
    behaviourTablesMade = false;
    generatorTable.clear();
    generatorTableMade = false;
    interpreters.clear();
    interpretersMade = false;
    vehicleIndexByName.clear();
    vehicleNames.clear();
    return true;
}

f32 AISettings::getCombatStrengthWeight(i32 type)
{
    return inside(type, combatStrengthWeights.size()) ? combatStrengthWeights[size_t(type)] : 0.0f;
}

// An accepted count replaces the radio with a new one, even when the number is unchanged, so
// pointers to the old radio do not outlive this call. The value -1 gives a radio for 0 bots.
bool AISettings::setMaxNBots(i32 n)
{
    if (!acceptCount("setMaxNBots", n, MaxBotsLimit)) return false;
    maxNBots = n;
    radio = std::make_unique<AIRadio>(u32(std::max(n, 0)));
    return true;
}

bool AISettings::setNBehaviours(i32 n)
{
    if (!acceptCount("setNBehaviours", n, MaxBehavioursLimit)) return false;
    nBehaviours = n;
    // The bots get 0 for a count that is not set, while nBehaviours itself keeps the -1.
    AiBot::setBehaviourCount(u8(std::max(n, 0)));
    return true;
}

// The flag, not the table's size, marks it as made: with no vehicle types set the tables are made
// empty and stay so until reset.
void AISettings::makeBehaviourTables()
{
    if (behaviourTablesMade) return;
    behaviourTablesMade = true;
    makeTable(behaviourTable, nVehicleTypes, nBehaviours);
    defaultBehaviour.assign(size_t(std::max(nVehicleTypes, 0)), -1);
}

void AISettings::makeGeneratorTable()
{
    if (generatorTableMade) return;
    generatorTableMade = true;
    makeTable(generatorTable, nVehicleTypes, nBehaviours);
}

// Makes one interpreter per vehicle type, in index order, so that the vehicle type is also the
// position in the vector. A count of -1 or 0 makes none.
void AISettings::makeInterpreters()
{
    if (interpretersMade) return;
    interpretersMade = true;
    for (i32 i = 0; i < nVehicleTypes; ++i)
        interpreters.push_back(std::make_unique<BAPInterpreter>(BAPStatementTypeCount));
}

// Shared entry check of the interpreter setters. The level is tested before anything is made, and
// the unsigned cast refuses negative levels too. The level does not select the interpreter: a
// vehicle type has a single one for all levels, and the callers pass the level on to it.
BAPInterpreter* AISettings::interpreterFor(i32 vehicle, i32 level)
{
    // A script word that names no level (BLLNone and every unknown word) reaches no table.
    if (u32(level) >= BotLodLevelCount)
    {
        KV_LOG_AT(LogWarning) << "aiSettings: no plan interpreter level " << level;
        return nullptr;
    }
    makeInterpreters();
    BAPInterpreter* interpreter = getInterpreter(vehicle);
    if (!interpreter) KV_LOG_AT(LogWarning) << "aiSettings: no vehicle type " << vehicle;
    return interpreter;
}

// Takes ownership of the object at once, so it is freed on any path that does not store it.
// Storing the object already in the slot must release it again, or it would be freed while the
// table still holds it. A null object empties the slot.
void AISettings::setBehaviourObject(i32 vehicle, i32 behaviour, IBehaviour* object)
{
    std::unique_ptr<IBehaviour> owned(object);
    makeBehaviourTables();
    IBehaviour* old = getBehaviour(vehicle, behaviour);
    if (object && old == object)
    {
        (void)owned.release(); // the slot's already
        return;
    }
    // The bots let go of the object replaced before it is freed, and take the new one.
    const bool slot =
        inside(vehicle, behaviourTable.size()) && inside(behaviour, behaviourTable[size_t(vehicle)].size());
    // Bots are told only when the slot exists, because an object for a slot outside the table is
    // about to be dropped and they must not receive it. Null over null changes nothing and is not
    // reported.
    if (slot && (old || object))
        if (AIMain* ai = getAIMain())
            if (BotManager* bots = ai->getBotManager())
                bots->replaceBehaviour(vehicle, u32(behaviour), old, object);
    storeEntry(behaviourTable, vehicle, behaviour, std::move(owned), "behaviour");
}

// The value -1 removes the default. The behaviour need not be stored yet, only its id must lie
// below the behaviour count; with 5 behaviours, ids 0 to 4 are accepted.
void AISettings::setDefaultBehaviour(i32 vehicle, i32 behaviour)
{
    makeBehaviourTables();
    if (!inside(vehicle, defaultBehaviour.size()) ||
        (behaviour != -1 && !inside(behaviour, size_t(std::max(nBehaviours, 0)))))
    {
        KV_LOG_AT(LogWarning) << "aiSettings: refused default behaviour " << behaviour << " of vehicle type "
                              << vehicle;
        return;
    }
    defaultBehaviour[size_t(vehicle)] = behaviour;
}

// A null entry answers false before the interpreter is asked, which covers registry entries whose
// class has no factory.
bool AISettings::addInterpreterEntryAtLevel(i32 vehicle, i32 level, BAPInterpreterEntry* entry)
{
    BAPInterpreter* interpreter = interpreterFor(vehicle, level);
    return interpreter && entry && interpreter->addEntry(level, entry);
}

bool AISettings::addInterpreterEntry(i32 vehicle, BAPInterpreterEntry* entry)
{
    return addInterpreterEntryAtLevel(vehicle, BLLFull, entry);
}

bool AISettings::removeInterpreterEntry(i32 vehicle, i32 level, BAPInterpreterEntry* entry)
{
    BAPInterpreter* interpreter = interpreterFor(vehicle, level);
    return interpreter && entry && interpreter->removeEntry(level, entry);
}

bool AISettings::activateDefaultInterpreter(i32 vehicle, BAPStatementType type, i32 level)
{
    // Tested before interpreterFor, so a refused type does not cause the interpreters to be made.
    if (u32(type) >= u32(BAPStatementTypeCount))
    {
        KV_LOG_AT(LogWarning) << "aiSettings.activateDefaultInterpreter: no statement type " << i32(type);
        return false;
    }
    BAPInterpreter* interpreter = interpreterFor(vehicle, level);
    return interpreter && interpreter->allowType(type, level);
}

// Takes ownership of the record, and a null record empties the slot. Unlike setBehaviourObject it
// does not notify the bots when a record is replaced.
void AISettings::setGenerator(i32 vehicle, i32 behaviour, BehaviourGenerator* record)
{
    std::unique_ptr<BehaviourGenerator> owned(record);
    makeGeneratorTable();
    storeEntry(generatorTable, vehicle, behaviour, std::move(owned), "generator");
}

void AISettings::setWorldMapSize(f32 x, f32 z)
{
    // Negative sizes are refused; a size of 0 leaves the map without cells.
    if (!(x >= 0.0f && x <= MaxWorldSize && z >= 0.0f && z <= MaxWorldSize))
    {
        KV_LOG_AT(LogWarning) << "aiSettings.setWorldMapSize: refused size " << x << " " << z;
        return;
    }
    worldSizeX = x;
    worldSizeZ = z;
}

void AISettings::setViewDistance(f32 distance)
{
    viewDistance = distance;
    // Running bots see with the new range at once.
    if (AIMain* ai = getAIMain())
        if (BotManager* bots = ai->getBotManager())
            for (u32 i = 0; i < bots->getBotCount(); ++i)
                if (AiBot* bot = bots->getBot(i); bot && !bot->isDisabled() && bot->getBody())
                    bot->getBody()->setViewDistance(distance);
    if (LODManager* lod = LODManager::getInstance()) lod->setViewDistance(distance);
}

bool AISettings::setInformationGridDimension(i32 n)
{
    if (n < 0 || n > MaxGridDimension)
    {
        KV_LOG_AT(LogWarning) << "aiSettings.setInformationGridDimension: refused dimension " << n;
        return false;
    }
    informationGridDimension = n;
    return true;
}

// An out-of-range number is clamped rather than refused, unlike the other counts: -3 is logged and
// stored as 0.
void AISettings::setNSides(i32 n)
{
    if (n < 0 || n > MaxSides)
        KV_LOG_AT(LogWarning) << "aiSettings.setNSides: " << n << " kept within 0 to " << MaxSides;
    nSides = std::clamp(n, 0, MaxSides);
}

// Keeps the pointer without owning the set, so the set must outlive its use here. Null removes the
// side's standard personality.
bool AISettings::setStandardPersonality(const BehaviourModifierSet* set, i32 side)
{
    if (!isSide(side)) return false;
    standardPersonality[size_t(side - 1)] = set;
    return true;
}

// Owns the admin from the call on, even when the side is refused, so the caller must not delete it
// or use it after a false. A new admin frees the side's previous one.
bool AISettings::setStandardMoralAdmin(MoralAdmin* admin, i32 side)
{
    if (!isSide(side))
    {
        delete admin;
        return false;
    }
    standardMoralAdmin[size_t(side - 1)].reset(admin);
    return true;
}

bool AISettings::setNVehiclesTypes(i32 n)
{
    if (!acceptCount("setNVehiclesTypes", n, MaxVehicleTypesLimit)) return false;
    nVehicleTypes = n;
    // Vehicle types already present keep their group and new ones start in group 0. Going from 2
    // to 4 types leaves types 0 and 1 alone and puts 2 and 3 in group 0.
    vehicleGroupOfType.resize(size_t(std::max(n, 0)), 0);
    return true;
}

void AISettings::setVehicle(i32 index, const std::string& name)
{
    // The number of vehicle types must be set first; with 3 types, indexes 0 to 2 are taken and
    // others are ignored without a log line.
    if (nVehicleTypes == -1 || index < 0 || index >= nVehicleTypes) return;
    vehicleIndexByName[name] = index;
    vehicleNames.resize(size_t(index) + 1);
    vehicleNames[size_t(index)] = name;
}

// A group's index is its position in order of creation. For a repeated name the lookup keeps the
// first index, because emplace does not overwrite.
void AISettings::createVehicleGroup(const std::string& name)
{
    const i32 index = i32(vehicleGroupNames.size());
    vehicleGroupNames.push_back(name);
    vehicleGroupIndexByName.emplace(name, index);
}

// Both the vehicle type count and the group must have been set up earlier, since a missing group
// is refused and not created here.
void AISettings::addVehicleToVehicleGroup(i32 vehicle, const std::string& group)
{
    if (!inside(vehicle, vehicleGroupOfType.size()))
    {
        KV_LOG_AT(LogWarning) << "aiSettings.addVehicleToVehicleGroup: no vehicle type " << vehicle;
        return;
    }
    const i32 index = getVehicleGroupIndex(group);
    if (index == -1)
    {
        KV_LOG_AT(LogWarning) << "aiSettings.addVehicleToVehicleGroup: no vehicle group '" << group << "'";
        return;
    }
    vehicleGroupOfType[size_t(vehicle)] = index;
}

// Counts that are not set print as -1 and their loops do not run. Before the generator table is
// made, every behaviour reports no generator.
std::string AISettings::showAISettings()
{
    std::ostringstream out;
    out << "Number of vehicle types: " << getNVehiclesTypes() << "\n";
    out << "Maximum number of bots: " << getMaxNBots() << "\n";
    out << "Number of behaviours: " << getNBehaviours() << "\n";
    out << "World size (x,z): (" << getWorldSizeX() << ", " << getWorldSizeZ() << ")\n";
    for (i32 i = 0; i < getNVehiclesTypes(); ++i)
    {
        out << "Vehicle '" << getVehicle(i) << "'\n";
        out << "{\n";
        for (i32 j = 0; j < getNBehaviours(); ++j)
            out << "  " << behaviourName(j) << ", "
                << (getGenerator(i, j) ? "HasGenerator=TRUE" : "HasGenerator=FALSE") << "\n";
    }
    return out.str();
}
} // namespace vesk::tyr3::ai
