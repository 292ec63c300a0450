// The AI's settings object: limits, world size, view distances, the per-vehicle-type tables
// (behaviours, default behaviours, generators, plan interpreters), vehicle names and groups and the
// standard personality and moral admin of each side. The AI scripts fill it through
// "aiSettings"; the AI reads it through IAISettings. The per-vehicle-type tables are made on
// their first write with the counts of that moment and keep their own size, so a count
// changed later never indexes past them.
//
//   aiSettings.setNVehiclesTypes 2
//   aiSettings.setVehicle 0 kv_soldier
//   aiSettings.showAISettings
#pragma once

#include "AIInterfaces/IAISettings.h"
#include "ai/AIRadio.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vesk::tyr3::ai
{
class AISettings final : public IAISettings, public IAISettingsSetup
{
public:
    // Counts refused above these sizes.
    static constexpr i32 MaxBotsLimit = 1024;
    static constexpr i32 MaxBehavioursLimit = 255; // bots keep a behaviour id in a byte
    static constexpr i32 MaxVehicleTypesLimit = 1024;
    static constexpr i32 MaxGridDimension = 4096;
    static constexpr f32 MaxWorldSize = 1048576.0f;
    // The strategic AI keeps three side slots.
    static constexpr i32 MaxSides = 2;

    AISettings();
    ~AISettings() override;

    // ---- IAISettings
    i32 getMaxNBots() override { return maxNBots; }
    i32 getNBehaviours() override { return nBehaviours; }
    f32 getWorldSizeX() override { return worldSizeX; }
    f32 getWorldSizeZ() override { return worldSizeZ; }
    IBehaviour* getBehaviour(i32 vehicle, i32 behaviour) override;
    IBehaviour* getDefaultBehaviour(i32 vehicle) override;
    BAPInterpreter* getInterpreter(i32 vehicle) override;
    BehaviourGenerator* getGenerator(i32 vehicle, i32 behaviour) override;
    f32 getViewDistance() override { return viewDistance; }
    f32 getStatsViewDistance() override { return statsViewDistance; }
    i32 getNumberOfCombatStrengthTypes() override { return i32(combatStrengthWeights.size()); }
    i32 getNumberOfStrategicStrengths() override { return 2; }
    i32 getInformationGridDimension() override { return informationGridDimension; }
    i32 getNSides() override { return nSides; }
    f32 getBotSkill() override { return botSkill; }
    f32 getSAIUpdateFrequency() override { return saiUpdateFrequency; }
    bool isRespawnAllowed() override { return respawnAllowed; }
    i32 getNVehiclesTypes() override { return nVehicleTypes; }
    i32 getVehicleIndex(const std::string& name) override;
    const std::string& getVehicle(i32 index) override;
    i32 getNumberOfVehicleGroups() override { return i32(vehicleGroupNames.size()); }
    i32 getVehicleGroupIndex(const std::string& group) override;
    i32 getVehicleGroup(i32 vehicle) override;
    const std::string& getVehicleGroupName(i32 group) override;
    const BehaviourModifierSet* getStandardPersonality(i32 side) override;
    MoralAdmin* getStandardMoralAdmin(i32 side) override;
    bool isGraphicsEnabled() override;
    bool reset() override;
    const f32* getCombatStrengthWeights() override { return combatStrengthWeights.data(); }
    f32 getCombatStrengthWeight(i32 type) override;

    // ---- IAISettingsSetup
    bool setMaxNBots(i32 n) override;
    bool setNBehaviours(i32 n) override;
    void setBehaviourObject(i32 vehicle, i32 behaviour, IBehaviour* object) override;
    void setDefaultBehaviour(i32 vehicle, i32 behaviour) override;
    bool addInterpreterEntryAtLevel(i32 vehicle, i32 level, BAPInterpreterEntry* entry) override;
    bool addInterpreterEntry(i32 vehicle, BAPInterpreterEntry* entry) override;
    bool removeInterpreterEntry(i32 vehicle, i32 level, BAPInterpreterEntry* entry) override;
    bool activateDefaultInterpreter(i32 vehicle, BAPStatementType type, i32 level) override;
    void setGenerator(i32 vehicle, i32 behaviour, BehaviourGenerator* record) override;
    void setWorldMapSize(f32 x, f32 z) override;
    void setViewDistance(f32 distance) override;
    void setStatsViewDistance(f32 distance) override { statsViewDistance = distance; }
    bool setInformationGridDimension(i32 n) override;
    void setNSides(i32 n) override;
    void setBotSkill(f32 skill) override { botSkill = skill; }
    void setSAIUpdateFrequency(f32 frequency) override { saiUpdateFrequency = frequency; }
    bool setStandardPersonality(const BehaviourModifierSet* set, i32 side) override;
    bool setStandardMoralAdmin(MoralAdmin* admin, i32 side) override;
    void setRespawnAllowed(bool allowed) override { respawnAllowed = allowed; }
    bool setNVehiclesTypes(i32 n) override;
    void setVehicle(i32 index, const std::string& name) override;
    void createVehicleGroup(const std::string& name) override;
    void addVehicleToVehicleGroup(i32 vehicle, const std::string& group) override;

    // The report of "aiSettings.showAISettings".
    std::string showAISettings();

private:
    // Index checks against a table's own size (negative values fail as large unsigned ones).
    static bool inside(i32 index, size_t size) { return u32(index) < size; }
    static bool isSide(i32 side) { return side == 1 || side == 2; }
    void makeBehaviourTables();
    void makeGeneratorTable();
    void makeInterpreters();
    // The vehicle type's interpreter, made with the others when needed; null (with a log line)
    // for a bad index or a level outside 0 to 2.
    BAPInterpreter* interpreterFor(i32 vehicle, i32 level);

    i32 maxNBots = -1;
    i32 nVehicleTypes = -1;
    i32 nBehaviours = -1;
    f32 worldSizeX = 0.0f;
    f32 worldSizeZ = 0.0f;
    f32 viewDistance = 600.0f;
    f32 statsViewDistance = 512.0f;
    f32 botSkill = 0.75f;
    f32 saiUpdateFrequency = 35.0f;
    i32 informationGridDimension = 32;
    i32 nSides = 0;
    bool respawnAllowed = true;

    // [vehicle type][behaviour id], owned; made together with the default ids.
    std::vector<std::vector<std::unique_ptr<IBehaviour>>> behaviourTable;
    // [vehicle type] default behaviour ids, -1 for none.
    std::vector<i32> defaultBehaviour;
    bool behaviourTablesMade = false;
    // [vehicle type][behaviour id].
    std::vector<std::vector<std::unique_ptr<BehaviourGenerator>>> generatorTable;
    bool generatorTableMade = false;
    std::vector<std::unique_ptr<BAPInterpreter>> interpreters;
    bool interpretersMade = false;

    std::vector<std::string> vehicleGroupNames;
    std::map<std::string, i32> vehicleGroupIndexByName;
    std::vector<i32> vehicleGroupOfType;
    // Owned: every bot of the side gets its own copy.
    std::array<std::unique_ptr<MoralAdmin>, 2> standardMoralAdmin;
    // Made anew by every setMaxNBots.
    std::unique_ptr<AIRadio> radio;
    std::array<const BehaviourModifierSet*, 2> standardPersonality{};
    std::map<std::string, i32> vehicleIndexByName;
    std::vector<std::string> vehicleNames;
    const std::string emptyName;
    const std::array<f32, 6> combatStrengthWeights{1.0f, 3.0f, 8.0f, 15.0f, 1.0f, 6.0f};
};
} // namespace vesk::tyr3::ai
