#include "ai/AIRegistry.h"

#include "AIPlanInterpreter/BAPInterpreterEntry.h"
#include "ai/AIMain.h"
#include "ai/BehaviourRegistry.h"
#include "AIInterfaces/InterpreterEntryFactories.h"
#include "foundation/Log.h"
#include "world/IObjectManager.h"
#include "world/PlayerControl.h"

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
    registryInstance = this;
    for (const auto& [name, factoryName] : entryTable())
    {
        InterpreterEntryFactory factory = findInterpreterEntryFactory(factoryName);
        entries[name].reset(factory ? factory() : nullptr);
    }
}

AIRegistry::~AIRegistry()
{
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

bool AIRegistry::clear()
{
    personalities.clear();
    if (aiMain) aiMain->reset();
    return true;
}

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

bool AIRegistry::checkBotRequest(const std::string& player, i32 team, const std::string& moralAdmin,
                                 const std::string& personality)
{
    IAISettings* settings = getAISettings();
    if (!aiMainInterface() || team < 0 || team > 2 || !settings || settings->getNBehaviours() == -1)
        return false;
    world::IPlayerManager* players = world::playerManager();
    if (!players || !players->findPlayer(player)) return false;
    if (!findPersonality(personality)) return false;
    // Moral admins and the bot manager come with the bots: until then no bot is made.
    (void)moralAdmin;
    return false;
}

i32 AIRegistry::addBot(const std::string& player, i32 team, const std::string& moralAdmin,
                       const std::string& personality, const std::string& equipment)
{
    if (!checkBotRequest(player, team, moralAdmin, personality)) return -1;
    if (equipment != NoEquipment)
    {
        world::IObjectManager* objects = world::objectManager();
        if (!objects || !objects->findObjectByName(equipment)) return -1;
    }
    return -1;
}

i32 AIRegistry::addUnspawnedBot(const std::string& player, i32 team, const std::string& moralAdmin,
                                const std::string& personality)
{
    if (!checkBotRequest(player, team, moralAdmin, personality)) return -1;
    return -1;
}

void AIRegistry::updateBot(i32)
{
    // No bot manager holds bots yet.
}

std::string AIRegistry::killBotName(const std::string&)
{
    return "No active BotManager found.";
}

std::string AIRegistry::killBotId(i32)
{
    return "No active BotManager found.";
}

void AIRegistry::killAllBots() {}

void AIRegistry::addInterpreterEntry(const std::string& vehicle, const std::string& entry)
{
    addInterpreterEntryAtLevel(vehicle, entry, BLLFull);
}

namespace
{
// The settings' index of the vehicle name; -1 when the settings or the name are missing.
i32 vehicleIndex(const std::string& vehicle)
{
    IAISettings* settings = getAISettings();
    return settings && getAISettingsSetup() ? settings->getVehicleIndex(vehicle) : -1;
}
} // namespace

void AIRegistry::setVehicleDefaultBehaviour(const std::string& vehicle, const std::string& behaviour)
{
    IAISettings* settings = getAISettings();
    BehaviourRegistry* behaviours = BehaviourRegistry::getInstance();
    if (!settings || !behaviours || settings->getMaxNBots() == -1) return;
    const i32 index = vehicleIndex(vehicle);
    const i32 id = behaviours->getBehaviourId(behaviour);
    if (index != -1 && id != -1) getAISettingsSetup()->setDefaultBehaviour(index, id);
}

void AIRegistry::addInterpreterEntryAtLevel(const std::string& vehicle, const std::string& entry, i32 level)
{
    BAPInterpreterEntry* e = getEntry(entry);
    const i32 index = vehicleIndex(vehicle);
    if (e && index != -1) getAISettingsSetup()->addInterpreterEntryAtLevel(index, level, e);
}

void AIRegistry::removeInterpreterEntry(const std::string& vehicle, const std::string& entry, i32 level)
{
    BAPInterpreterEntry* e = getEntry(entry);
    const i32 index = vehicleIndex(vehicle);
    if (e && index != -1) getAISettingsSetup()->removeInterpreterEntry(index, level, e);
}

void AIRegistry::activateDefaultInterpreter(const std::string& vehicle, BAPStatementType type, i32 level)
{
    const i32 index = vehicleIndex(vehicle);
    if (index != -1) getAISettingsSetup()->activateDefaultInterpreter(index, type, level);
}
} // namespace vesk::tyr3::ai
