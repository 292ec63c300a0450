// The AI's global configuration as the AI reads it (IAISettings) and as the AI scripts fill
// it through the console object "aiSettings" (IAISettingsSetup). One settings object exists
// at a time; each base publishes itself while it exists:
//
//   if (IAISettings* s = getAISettings()) limit = s->getMaxNBots();   // -1: not set up
//   getAISettingsSetup()->setNVehiclesTypes(2);
//
// Vehicle indexes run from 0 to getNVehiclesTypes() - 1, behaviour ids from 0 to
// getNBehaviours() - 1, sides are 1 and 2; every operation checks them. Main thread only.
#pragma once

#include "AIInterfaces/AiEnumerations.h"
#include "AIInterfaces/IBehaviour.h"
#include "foundation/Types.h"

#include <string>
#include <vector>

namespace vesk::tyr3::ai
{
class BAPInterpreter;
class BAPInterpreterEntry;
class MoralAdmin;

// A personality: one modifier per behaviour id (kept by the AI registry).
using BehaviourModifierSet = std::vector<f32>;

// The record that generates the plan of a vehicle type's behaviour. Nothing files one yet:
// the settings keep the table and the dump reports whether an entry exists.
struct BehaviourGenerator
{
};

class IAISettings
{
public:
    IAISettings();
    virtual ~IAISettings();
    IAISettings(const IAISettings&) = delete;
    IAISettings& operator=(const IAISettings&) = delete;

    virtual i32 getMaxNBots() = 0;
    virtual i32 getNBehaviours() = 0;
    virtual f32 getWorldSizeX() = 0;
    virtual f32 getWorldSizeZ() = 0;
    // The behaviour object a vehicle type uses for a behaviour id; null for none.
    virtual IBehaviour* getBehaviour(i32 vehicle, i32 behaviour) = 0;
    // The behaviour object at the vehicle type's default id; null while it has none.
    virtual IBehaviour* getDefaultBehaviour(i32 vehicle) = 0;
    // The vehicle type's plan interpreter; null before the interpreters are made.
    virtual BAPInterpreter* getInterpreter(i32 vehicle) = 0;
    virtual BehaviourGenerator* getGenerator(i32 vehicle, i32 behaviour) = 0;
    virtual f32 getViewDistance() = 0;
    virtual f32 getStatsViewDistance() = 0;
    virtual i32 getNumberOfCombatStrengthTypes() = 0;
    virtual i32 getNumberOfStrategicStrengths() = 0;
    virtual i32 getInformationGridDimension() = 0;
    virtual i32 getNSides() = 0;
    virtual f32 getBotSkill() = 0;
    virtual f32 getSAIUpdateFrequency() = 0;
    virtual bool isRespawnAllowed() = 0;
    virtual i32 getNVehiclesTypes() = 0;
    // -1 for a name never given to setVehicle.
    virtual i32 getVehicleIndex(const std::string& name) = 0;
    // The empty name for a bad index or a missing name.
    virtual const std::string& getVehicle(i32 index) = 0;
    virtual i32 getNumberOfVehicleGroups() = 0;
    // -1 for a name never created.
    virtual i32 getVehicleGroupIndex(const std::string& group) = 0;
    virtual i32 getVehicleGroup(i32 vehicle) = 0;
    virtual const std::string& getVehicleGroupName(i32 group) = 0;
    virtual const BehaviourModifierSet* getStandardPersonality(i32 side) = 0;
    virtual MoralAdmin* getStandardMoralAdmin(i32 side) = 0;
    // The application's display flag: true at start, false for a dedicated server.
    virtual bool isGraphicsEnabled() = 0;
    virtual bool reset() = 0;
    virtual const f32* getCombatStrengthWeights() = 0;
    // 0 for a type outside the six.
    virtual f32 getCombatStrengthWeight(i32 type) = 0;
};

class IAISettingsSetup
{
public:
    IAISettingsSetup();
    virtual ~IAISettingsSetup();
    IAISettingsSetup(const IAISettingsSetup&) = delete;
    IAISettingsSetup& operator=(const IAISettingsSetup&) = delete;

    // The counts refuse negatives other than -1 and absurd sizes (false, with a log line).
    virtual bool setMaxNBots(i32 n) = 0;
    virtual bool setNBehaviours(i32 n) = 0;
    // Files the behaviour object (null empties the entry); the settings own it from then on,
    // also when the entry is refused.
    virtual void setBehaviourObject(i32 vehicle, i32 behaviour, IBehaviour* object) = 0;
    virtual void setDefaultBehaviour(i32 vehicle, i32 behaviour) = 0;
    virtual bool addInterpreterEntryAtLevel(i32 vehicle, i32 level, BAPInterpreterEntry* entry) = 0;
    virtual bool addInterpreterEntry(i32 vehicle, BAPInterpreterEntry* entry) = 0;
    virtual bool removeInterpreterEntry(i32 vehicle, i32 level, BAPInterpreterEntry* entry) = 0;
    virtual bool activateDefaultInterpreter(i32 vehicle, BAPStatementType type, i32 level) = 0;
    // The settings own the record from then on.
    virtual void setGenerator(i32 vehicle, i32 behaviour, BehaviourGenerator* record) = 0;
    virtual void setWorldMapSize(f32 x, f32 z) = 0;
    virtual void setViewDistance(f32 distance) = 0;
    virtual void setStatsViewDistance(f32 distance) = 0;
    virtual bool setInformationGridDimension(i32 n) = 0;
    virtual void setNSides(i32 n) = 0;
    virtual void setBotSkill(f32 skill) = 0;
    virtual void setSAIUpdateFrequency(f32 frequency) = 0;
    virtual bool setStandardPersonality(const BehaviourModifierSet* set, i32 side) = 0;
    // The settings own the admin from then on (also on a refusal, which deletes it).
    virtual bool setStandardMoralAdmin(MoralAdmin* admin, i32 side) = 0;
    virtual void setRespawnAllowed(bool allowed) = 0;
    virtual bool setNVehiclesTypes(i32 n) = 0;
    virtual void setVehicle(i32 index, const std::string& name) = 0;
    virtual void createVehicleGroup(const std::string& name) = 0;
    virtual void addVehicleToVehicleGroup(i32 vehicle, const std::string& group) = 0;
    virtual bool reset() = 0;
};

// The published settings; null while none exist.
IAISettings* getAISettings();
IAISettingsSetup* getAISettingsSetup();
} // namespace vesk::tyr3::ai
