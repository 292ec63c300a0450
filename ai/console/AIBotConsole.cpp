// The console object "AIBotManager": the bot manager's tuning values.
#include "AIInterfaces/IBotManager.h"
#include "ai/console/AIConsoleMethods.h"
#include "console/ConsoleBinding.h"

namespace vesk::tyr3::ai
{
namespace
{
namespace ConsoleAccess = io::ConsoleAccess;

// Tests the same pointer that tuning() dereferences. Each method below names it as its active
// test, and a new method that calls tuning() needs it too.
bool hasBotManager()
{
    return botManagerSettings() != nullptr;
}

// Has no null check of its own and relies on hasBotManager having held. The pointer is fetched
// anew on each call, so no binding keeps a reference to settings that may have been replaced.
IBotManagerSettings& tuning()
{
    return *botManagerSettings();
}

// Stands for u32 values, in argumentTypes for the setters and in returnType for the getters. Each
// argumentTypes list has one entry per parameter of its lambda, in the same order.
constexpr const char* UintType = "tyr3::uint";

// Has to stand before the methods, since each of them names this object as the one it belongs to.
KV_CONSOLE_OBJECT(botManagerObject, aiConsoleMethods, "AIBotManager", ConsoleAccess::Full);

// Takes the three levels in the order full, medium, light. To change only the medium value, a
// script reads the full and light ones with their getters and passes them back. As all three are
// u32, swapped arguments raise no type error.
KV_CONSOLE_METHOD(botManagerObject, "setLodLevelTicks",
                  [](u32 full, u32 medium, u32 light) { tuning().setLodLevelTicks(full, medium, light); },
                  {.active = &hasBotManager, .argumentTypes = {UintType, UintType, UintType}});
KV_CONSOLE_METHOD(botManagerObject, "setLodLevelPriority",
                  [](u32 full, u32 medium, u32 light) { tuning().setLodLevelPriority(full, medium, light); },
                  {.active = &hasBotManager, .argumentTypes = {UintType, UintType, UintType}});
// Thresholds are f64 and carry no type names, unlike the u32 setters. Planned and unplanned
// decisions have a setter and three getters each.
KV_CONSOLE_METHOD(botManagerObject, "setPlannedDecisionMakingThreshold",
                  [](f64 full, f64 medium, f64 light)
                  { tuning().setPlannedDecisionMakingThreshold(full, medium, light); },
                  {.active = &hasBotManager});
KV_CONSOLE_METHOD(botManagerObject, "setUnplannedDecisionMakingThreshold",
                  [](f64 full, f64 medium, f64 light)
                  { tuning().setUnplannedDecisionMakingThreshold(full, medium, light); },
                  {.active = &hasBotManager});
// The order here is planned, then unplanned, with no split by level; each value has its own getter
// below.
KV_CONSOLE_METHOD(botManagerObject, "setDecisionMakingInterleave",
                  [](u32 planned, u32 unplanned) { tuning().setDecisionMakingInterleave(planned, unplanned); },
                  {.active = &hasBotManager, .argumentTypes = {UintType, UintType}});
// Passes two values in one call: the second one is matched by getMemoryUpdateQuotient, not by
// getSensingQuotient.
KV_CONSOLE_METHOD(botManagerObject, "setSensingQuotient",
                  [](u32 sensing, u32 memoryUpdate) { tuning().setSensingQuotient(sensing, memoryUpdate); },
                  {.active = &hasBotManager, .argumentTypes = {UintType, UintType}});
// Sensing comes last in this triple and is matched by getSystemSensingQuotient; the sensing value
// of setSensingQuotient is a separate argument with its own getter.
KV_CONSOLE_METHOD(botManagerObject, "setSystemQuotient",
                  [](u32 decision, u32 pathfinding, u32 sensing)
                  { tuning().setSystemQuotient(decision, pathfinding, sensing); },
                  {.active = &hasBotManager, .argumentTypes = {UintType, UintType, UintType}});
// From here on each getter returns a single value straight from the settings, so reading back what
// one level setter takes needs three calls.
KV_CONSOLE_METHOD(botManagerObject, "getLodLevelFullTicks", [] { return tuning().getLodLevelFullTicks(); },
                  {.active = &hasBotManager, .returnType = UintType});
KV_CONSOLE_METHOD(botManagerObject, "getLodLevelMediumTicks", [] { return tuning().getLodLevelMediumTicks(); },
                  {.active = &hasBotManager, .returnType = UintType});
KV_CONSOLE_METHOD(botManagerObject, "getLodLevelLightTicks", [] { return tuning().getLodLevelLightTicks(); },
                  {.active = &hasBotManager, .returnType = UintType});
KV_CONSOLE_METHOD(botManagerObject, "getLodLevelFullPriority", [] { return tuning().getLodLevelFullPriority(); },
                  {.active = &hasBotManager, .returnType = UintType});
KV_CONSOLE_METHOD(botManagerObject, "getLodLevelMediumPriority",
                  [] { return tuning().getLodLevelMediumPriority(); }, {.active = &hasBotManager, .returnType = UintType});
KV_CONSOLE_METHOD(botManagerObject, "getLodLevelLightPriority", [] { return tuning().getLodLevelLightPriority(); },
                  {.active = &hasBotManager, .returnType = UintType});
KV_CONSOLE_METHOD(botManagerObject, "getPlannedDecisionMakingThresholdFull",
                  [] { return tuning().getPlannedDecisionMakingThresholdFull(); }, {.active = &hasBotManager});
KV_CONSOLE_METHOD(botManagerObject, "getPlannedDecisionMakingThresholdMedium",
                  [] { return tuning().getPlannedDecisionMakingThresholdMedium(); }, {.active = &hasBotManager});
KV_CONSOLE_METHOD(botManagerObject, "getPlannedDecisionMakingThresholdLight",
                  [] { return tuning().getPlannedDecisionMakingThresholdLight(); }, {.active = &hasBotManager});
KV_CONSOLE_METHOD(botManagerObject, "getUnplannedDecisionMakingThresholdFull",
                  [] { return tuning().getUnplannedDecisionMakingThresholdFull(); }, {.active = &hasBotManager});
KV_CONSOLE_METHOD(botManagerObject, "getUnplannedDecisionMakingThresholdMedium",
                  [] { return tuning().getUnplannedDecisionMakingThresholdMedium(); }, {.active = &hasBotManager});
KV_CONSOLE_METHOD(botManagerObject, "getUnplannedDecisionMakingThresholdLight",
                  [] { return tuning().getUnplannedDecisionMakingThresholdLight(); }, {.active = &hasBotManager});
KV_CONSOLE_METHOD(botManagerObject, "getPlannedDecisionMakingInterleave",
                  [] { return tuning().getPlannedDecisionMakingInterleave(); }, {.active = &hasBotManager, .returnType = UintType});
KV_CONSOLE_METHOD(botManagerObject, "getUnplannedDecisionMakingInterleave",
                  [] { return tuning().getUnplannedDecisionMakingInterleave(); }, {.active = &hasBotManager, .returnType = UintType});
// The quotient getters name no return type, although their setters declare their arguments as
// uint.
KV_CONSOLE_METHOD(botManagerObject, "getSensingQuotient", [] { return tuning().getSensingQuotient(); },
                  {.active = &hasBotManager});
KV_CONSOLE_METHOD(botManagerObject, "getMemoryUpdateQuotient", [] { return tuning().getMemoryUpdateQuotient(); },
                  {.active = &hasBotManager});
KV_CONSOLE_METHOD(botManagerObject, "getSystemDecisionMakingQuotient",
                  [] { return tuning().getSystemDecisionMakingQuotient(); }, {.active = &hasBotManager});
KV_CONSOLE_METHOD(botManagerObject, "getSystemPathfindingQuotient",
                  [] { return tuning().getSystemPathfindingQuotient(); }, {.active = &hasBotManager});
KV_CONSOLE_METHOD(botManagerObject, "getSystemSensingQuotient", [] { return tuning().getSystemSensingQuotient(); },
                  {.active = &hasBotManager});
// The one setting here without a getter: a script can switch it but cannot read its state through
// this object.
KV_CONSOLE_METHOD(botManagerObject, "enableBotScriptDebugger", [](bool on) { tuning().enableBotScriptDebugger(on); },
                  {.active = &hasBotManager});
} // namespace
} // namespace vesk::tyr3::ai
