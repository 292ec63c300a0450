// The console object "aiSettings": the AI scripts' description of the AI's world, and the
// questions and report about it.
#include "AIInterfaces/IAISettings.h"
#include "ai/AILifecycle.h"
#include "ai/AIRegistry.h"
#include "ai/AISettings.h"
#include "ai/BehaviourRegistry.h"
#include "ai/LODManager.h"
#include "ai/console/AIConsoleMethods.h"
#include "console/ConsoleBinding.h"
#include "foundation/Log.h"

namespace vesk::tyr3::ai
{
namespace
{
namespace ConsoleAccess = io::ConsoleAccess;

// The settings are reached through two interfaces: setup() for the writing members and settings()
// for the reading ones. Each has its own accessor and its own test, so a new member must pair the
// test with the interface it uses.
bool hasSetup()
{
    return getAISettingsSetup() != nullptr;
}

// Guards the members that read through settings(). Members that run under hasRegistry cannot rely
// on it and have to test getAISettings() themselves, as setBehaviour and getBehaviour do.
bool hasSettings()
{
    return getAISettings() != nullptr;
}

// The test for the settings object itself, which showAISettings needs because it calls that object
// and neither of the two interfaces.
bool hasSettingsObject()
{
    return aiSettingsObject() != nullptr;
}

// No null test here: the caller's .active must be hasSetup.
IAISettingsSetup& setup()
{
    return *getAISettingsSetup();
}

// No null test here: the caller's .active must be hasSettings.
IAISettings& settings()
{
    return *getAISettings();
}

// Used in two ways: as the target test of the createUC methods, and as a plain call inside
// setBehaviour and getBehaviour, whose own target test covers only the AI registry.
bool hasBehaviourRegistry()
{
    return BehaviourRegistry::getInstance() != nullptr;
}

// Dereferences the instance, so hasBehaviourRegistry() has to have answered true first, either as
// the target test or earlier in the lambda.
BehaviourRegistry& behaviours()
{
    return *BehaviourRegistry::getInstance();
}

// True only once a LOD manager exists. createLODManager below must not use this test, since it
// would then be refused until the manager it makes was already there.
bool hasLODManager()
{
    return LODManager::getInstance() != nullptr;
}

KV_CONSOLE_OBJECT(settingsObject, aiConsoleMethods, "aiSettings", ConsoleAccess::Full);

// Registered in the order the console lists them.
KV_CONSOLE_METHOD(settingsObject, "setNVehiclesTypes", [](i32 n) { setup().setNVehiclesTypes(n); },
                  {.active = &hasSetup});
KV_CONSOLE_METHOD(settingsObject, "setMaxNBots", [](i32 n) { setup().setMaxNBots(n); },
                  {.active = &hasSetup});
KV_CONSOLE_METHOD(settingsObject, "setNBehaviours", [](i32 n) { setup().setNBehaviours(n); },
                  {.active = &hasSetup});
// The console takes whole numbers and the settings take floats. A 32-bit float holds whole numbers
// exactly up to 16777216, so a size such as 2048 arrives unchanged.
KV_CONSOLE_METHOD(settingsObject, "setWorldMapSize",
                  [](i32 x, i32 z) { setup().setWorldMapSize(f32(x), f32(z)); }, {.active = &hasSetup});
KV_CONSOLE_METHOD(settingsObject, "setViewDistance", [](f32 d) { setup().setViewDistance(d); },
                  {.active = &hasSetup});
KV_CONSOLE_METHOD(settingsObject, "setStatsViewDistance", [](f32 d) { setup().setStatsViewDistance(d); },
                  {.active = &hasSetup});
KV_CONSOLE_METHOD(settingsObject, "setInformationGridDimension",
                  [](i32 n) { setup().setInformationGridDimension(n); }, {.active = &hasSetup});
KV_CONSOLE_METHOD(settingsObject, "getInformationGridDimension",
                  [] { return settings().getInformationGridDimension(); }, {.active = &hasSettings});
KV_CONSOLE_METHOD(settingsObject, "getViewDistance", [] { return settings().getViewDistance(); },
                  {.active = &hasSettings});
KV_CONSOLE_METHOD(settingsObject, "getStatsViewDistance", [] { return settings().getStatsViewDistance(); },
                  {.active = &hasSettings});
// Eight arguments are passed through in the order they come in. Six are strings, so the compiler
// does not notice two of them exchanged; keep this list and the registry's in step.
KV_CONSOLE_METHOD(settingsObject, "setVehicleBehaviour",
                  [](const std::string& vehicle, const std::string& behaviour, const std::string& factory,
                     const std::string& variant, i32 group, i32 mask, const std::string& curve,
                     const std::string& modifiers) {
                      registry().setVehicleBehaviour(vehicle, behaviour, factory, variant, group, mask, curve,
                                                     modifiers);
                  },
                  {.active = &hasRegistry});
KV_CONSOLE_METHOD(settingsObject, "setVehicleDefaultBehaviour",
                  [](const std::string& vehicle, const std::string& behaviour)
                  { registry().setVehicleDefaultBehaviour(vehicle, behaviour); },
                  {.active = &hasRegistry});
// One member for two forms. The level has no value of its own that means "left out", so the number
// of arguments given decides and not the level.
KV_CONSOLE_METHOD(
    settingsObject, "addInterpreterEntry",
    [](io::ConsoleArgCount given, const std::string& vehicle, const std::string& entry, BotLodLevel level)
    {
        // With two arguments the level parameter holds nothing the caller chose and must not be
        // used. With three, the caller's level is passed as a number, even if it equals the value
        // a missing one would have.
        if (given.count == 2)
            registry().addInterpreterEntry(vehicle, entry);
        else
            registry().addInterpreterEntryAtLevel(vehicle, entry, i32(level));
    },
    {.minArguments = 2, .active = &hasRegistry, .argumentTypes = {nullptr, nullptr, "BotLodLevel"}});
// Removal has a single form: the level is required here, although addInterpreterEntry can go
// without it.
KV_CONSOLE_METHOD(settingsObject, "removeInterpreterEntry",
                  [](const std::string& vehicle, const std::string& entry, BotLodLevel level)
                  { registry().removeInterpreterEntry(vehicle, entry, i32(level)); },
                  {.active = &hasRegistry, .argumentTypes = {nullptr, nullptr, "BotLodLevel"}});
// The statement type is passed on as its enum, while the level is turned into a number, as in the
// two interpreter methods above.
KV_CONSOLE_METHOD(settingsObject, "activateDefaultInterpreter",
                  [](const std::string& vehicle, BAPStatementType type, BotLodLevel level)
                  { registry().activateDefaultInterpreter(vehicle, type, i32(level)); },
                  {.active = &hasRegistry, .argumentTypes = {nullptr, "BAPStatementType", "BotLodLevel"}});
KV_CONSOLE_METHOD(settingsObject, "setBasicBotWeights",
                  [](const std::string& name) { registry().setBasicBotWeights(name); },
                  {.active = &hasRegistry});
KV_CONSOLE_METHOD(settingsObject, "setVehicle",
                  [](i32 index, const std::string& name) { setup().setVehicle(index, name); },
                  {.active = &hasSetup});
// Offered whenever the registry exists, which is less than the body needs; the remaining
// conditions are tested inside, and a call that fails one of them does nothing and logs nothing.
KV_CONSOLE_METHOD(settingsObject, "setBehaviour",
                  [](i32 id, const std::string& name)
                  {
                      IAISettings* s = getAISettings();
                      // The settings are tested before they are asked for the count, and a count
                      // of -1 means that no name is stored. A count of 0 passes. The id is not
                      // compared with the count here but handed on as it is.
                      if (s && s->getNBehaviours() != -1 && hasBehaviourRegistry())
                          behaviours().setBehaviourName(id, name);
                  },
                  {.active = &hasRegistry});
KV_CONSOLE_METHOD(settingsObject, "getVehicle", [](i32 index) { return settings().getVehicle(index); },
                  {.active = &hasSettings});
// Mirrors the conditions of setBehaviour, but answers with an empty string where that one does
// nothing, so a caller cannot tell a missing registry from a negative id.
KV_CONSOLE_METHOD(settingsObject, "getBehaviour",
                  [](i32 id)
                  {
                      IAISettings* s = getAISettings();
                      // The id is tested for being negative before the cast below: -1 would
                      // otherwise become 4294967295. The empty result is written as std::string()
                      // because both returns of the lambda must have the same type.
                      if (!s || s->getNBehaviours() == -1 || !hasBehaviourRegistry() || id < 0)
                          return std::string();
                      return behaviours().getBehaviourName(u32(id));
                  },
                  {.active = &hasRegistry});
KV_CONSOLE_METHOD(settingsObject, "createBehaviourModifiers",
                  [](const std::string& name) { registry().createBehaviourModifiers(name); },
                  {.active = &hasRegistry});
// The property holds the name of a modifier set. setBehaviourModifier and getBehaviourModifier
// take a behaviour but no set name, so a script cannot tell them which set to use.
KV_CONSOLE_PROPERTY(
    settingsObject, "activeBehaviourModifiers", [] { return registry().getActiveBehaviourModifiers(); },
    [](const std::string& name) { registry().setActiveBehaviourModifiers(name); }, {.active = &hasRegistry});
KV_CONSOLE_METHOD(settingsObject, "setBehaviourModifier",
                  [](const std::string& behaviour, f32 value)
                  { registry().setBehaviourModifier(behaviour, value); },
                  {.active = &hasRegistry});
KV_CONSOLE_METHOD(settingsObject, "getBehaviourModifier",
                  [](const std::string& behaviour) { return registry().getBehaviourModifier(behaviour); },
                  {.active = &hasRegistry});
KV_CONSOLE_METHOD(settingsObject, "listBehaviourModifiers",
                  [] { return registry().listBehaviourModifiers(); }, {.active = &hasRegistry});
KV_CONSOLE_METHOD(settingsObject, "showAISettings", [] { return aiSettingsObject()->showAISettings(); },
                  {.active = &hasSettingsObject});
// The three createUC methods depend on the behaviour registry alone. They work without the AI
// registry or the settings being looked at, and differ in the number of coefficients: one, two and
// four.
KV_CONSOLE_METHOD(settingsObject, "createUCConstant",
                  [](const std::string& name, f32 k) { behaviours().createUCConstant(name, k); },
                  {.active = &hasBehaviourRegistry});
KV_CONSOLE_METHOD(settingsObject, "createUCLinear",
                  [](const std::string& name, f32 a, f32 b) { behaviours().createUCLinear(name, a, b); },
                  {.active = &hasBehaviourRegistry});
KV_CONSOLE_METHOD(settingsObject, "createUCXInverse",
                  [](const std::string& name, f32 a, f32 b, f32 c, f32 d)
                  { behaviours().createUCXInverse(name, a, b, c, d); },
                  {.active = &hasBehaviourRegistry});
// The call inside the lambda is the free function of the AI life cycle, not this member. It runs
// under hasRegistry because the manager does not have to exist yet; lodEnable and
// setBasicLODDistance become available once it does.
KV_CONSOLE_METHOD(settingsObject, "createLODManager",
                  [](f32 distance, f32 factor) { return createLODManager(distance, factor); },
                  {.active = &hasRegistry});
// Both a question and a switch. Without an argument it only reports the state; with one it sets
// the state first and then reports it.
KV_CONSOLE_METHOD(settingsObject, "lodEnable",
                  [](io::ConsoleArgCount given, bool on)
                  {
                      LODManager* lod = LODManager::getInstance();
                      // The argument count decides, not the value: a left-out bool cannot be told
                      // from one that was given, so testing it would change the state on a plain
                      // question.
                      if (given.count == 1) lod->setEnabled(on);
                      // Read back from the manager after the change, so the answer is the
                      // manager's state and not an echo of the argument.
                      return lod->isEnabled();
                  },
                  {.minArguments = 0, .active = &hasLODManager});
KV_CONSOLE_METHOD(settingsObject, "setBasicLODDistance",
                  [](f32 distance) { LODManager::getInstance()->setBasicLODDistance(distance); },
                  {.active = &hasLODManager});
KV_CONSOLE_METHOD(settingsObject, "setNSides", [](i32 n) { setup().setNSides(n); }, {.active = &hasSetup});
KV_CONSOLE_METHOD(settingsObject, "getNSides", [] { return settings().getNSides(); },
                  {.active = &hasSettings});
KV_CONSOLE_METHOD(settingsObject, "setBotSkill", [](f32 skill) { setup().setBotSkill(skill); },
                  {.active = &hasSetup});
KV_CONSOLE_METHOD(settingsObject, "getBotSkill", [] { return settings().getBotSkill(); },
                  {.active = &hasSettings});
KV_CONSOLE_METHOD(settingsObject, "getNumberOfVehicleGroups",
                  [] { return settings().getNumberOfVehicleGroups(); }, {.active = &hasSettings});
// The group number is returned in every case, so a script has to check for -1 itself; the warning
// only adds the vehicle number to the log.
KV_CONSOLE_METHOD(settingsObject, "getVehicleGroup",
                  [](i32 vehicle)
                  {
                      const i32 group = settings().getVehicleGroup(vehicle);
                      if (group == -1)
                          KV_LOG_AT(LogWarning) << "aiSettings.getVehicleGroup: no vehicle type " << vehicle;
                      return group;
                  },
                  {.active = &hasSettings});
KV_CONSOLE_METHOD(settingsObject, "getVehicleGroupName",
                  [](i32 group)
                  {
                      // Valid numbers run from 0 to one below the number of groups. With 3 groups,
                      // 0 to 2 pass, while -1 and 3 give a warning and an empty string. The test
                      // keeps getVehicleGroupName() from being asked for a group outside that
                      // range.
                      if (group < 0 || group >= settings().getNumberOfVehicleGroups())
                      {
                          KV_LOG_AT(LogWarning)
                              << "aiSettings.getVehicleGroupName: no vehicle group " << group;
                          return std::string();
                      }
                      return settings().getVehicleGroupName(group);
                  },
                  {.active = &hasSettings});
KV_CONSOLE_METHOD(settingsObject, "createVehicleGroup",
                  [](const std::string& name) { setup().createVehicleGroup(name); }, {.active = &hasSetup});
// The vehicle is given by number and the group by name, while getVehicleGroup and
// getVehicleGroupName work with group numbers.
KV_CONSOLE_METHOD(settingsObject, "addVehicleToVehicleGroup",
                  [](i32 vehicle, const std::string& group)
                  { setup().addVehicleToVehicleGroup(vehicle, group); },
                  {.active = &hasSetup});
KV_CONSOLE_METHOD(settingsObject, "getSAIUpdateFrequency", [] { return settings().getSAIUpdateFrequency(); },
                  {.active = &hasSettings});
KV_CONSOLE_METHOD(settingsObject, "setSAIUpdateFrequency",
                  [](f32 frequency) { setup().setSAIUpdateFrequency(frequency); }, {.active = &hasSetup});
// This and setStandardMoralAdmin take the name first and the side second, the reverse of
// AI.addSAIStrategy, which starts with the side.
KV_CONSOLE_METHOD(settingsObject, "setStandardPersonality",
                  [](const std::string& set, i32 side) { registry().setStandardPersonality(set, side); },
                  {.active = &hasRegistry});
KV_CONSOLE_METHOD(settingsObject, "setStandardMoralAdmin",
                  [](const std::string& name, i32 side) { registry().setStandardMoralAdmin(name, side); },
                  {.active = &hasRegistry});
// Written through the setup and read by isRespawnAllowed through the settings, so the two members
// can be available independently of each other.
KV_CONSOLE_METHOD(settingsObject, "setRespawnAllowed",
                  [](bool allowed) { setup().setRespawnAllowed(allowed); }, {.active = &hasSetup});
KV_CONSOLE_METHOD(settingsObject, "isRespawnAllowed", [] { return settings().isRespawnAllowed(); },
                  {.active = &hasSettings});
} // namespace
} // namespace vesk::tyr3::ai
