// The console object "aiStrategy": the scripts' front of the strategy manager. Members
// forward to the manager, to its active strategy or to its active condition; a member whose
// target is missing is refused by its availability test.
#include "ai/console/AIConsoleMethods.h"
#include "ai/AIRegistry.h"
#include "ai/strategic/StrategyManager.h"
#include "console/ConsoleBinding.h"

namespace vesk::tyr3::ai
{
namespace
{
// Named, so the unity build keeps these helpers apart from the other console objects'.
namespace strategyconsole
{
namespace ConsoleAccess = io::ConsoleAccess;

// Texts for the binding's argumentTypes and returnType lists, matched to a lambda's parameters by
// position. They are kept here once so that members sharing a type also share its spelling.
constexpr const char* NodeType = "TemperatureTreeNode";
constexpr const char* StrengthType = "CombatStrengthType";
constexpr const char* ObjectTypeType = "AIStrategicObject::StrategicObjectType";
// The same text stands in StrategicAreaConsole.cpp; keep the two alike, or one status type would
// appear under two names.
constexpr const char* StatusType = "StatusMap::Status";
constexpr const char* CompareTypeType = "StrategyCondition::CompareType";
// Labels the parameters whose C++ type is ConditionCompare. CompareTypeType above labels
// CompareType, and the two stand side by side in the condition members, so they are easy to swap.
constexpr const char* CompareWordType = "StrategyCondition::Compare";
constexpr const char* SideType = "StrategyCondition::ConditionSide";
constexpr const char* ConditionalType = "StrategyCondition::Conditional";
constexpr const char* ConditionStrengthType = "StrategyCondition::ConditionStrength";

// The weakest of the strategy tests: it promises a manager, but neither an active strategy nor an
// active condition.
bool hasManager()
{
    return StrategyManager::getInstance() != nullptr;
}

bool hasActiveStrategy()
{
    // && stops at a missing manager, so getActiveStrategy is not called through a null pointer.
    return hasManager() && StrategyManager::getInstance()->getActiveStrategy() != nullptr;
}

// Independent of hasActiveStrategy: a condition can be edited while no strategy is active, and the
// other way round.
bool hasActiveCondition()
{
    return hasManager() && StrategyManager::getInstance()->getActiveCondition() != nullptr;
}

// Separate from the manager tests because thresholdSpeed reads the registry and does not use the
// strategy manager.
bool hasRegistry()
{
    return AIRegistry::getInstance() != nullptr;
}

// Assumes hasManager has passed and dereferences untested; a new member that calls this must name
// that test or one that includes it.
StrategyManager& manager()
{
    return *StrategyManager::getInstance();
}

// Looks up the active strategy at each call, so no pointer is kept between script calls. Valid
// only behind hasActiveStrategy, since neither pointer is tested here.
Strategy& strategy()
{
    return *manager().getActiveStrategy();
}

// The counterpart of strategy() for conditions; it needs hasActiveCondition, as hasActiveStrategy
// says nothing about the condition.
StrategyCondition& condition()
{
    return *manager().getActiveCondition();
}

KV_CONSOLE_OBJECT(strategyObject, aiConsoleMethods, "aiStrategy", ConsoleAccess::Full);

KV_CONSOLE_METHOD(strategyObject, "createStrategy",
                  [](const std::string& name) { manager().createStrategy(name); }, {.active = &hasManager});
// Bound with hasManager because it has to work while no strategy is active; the members that call
// strategy() depend on one having been made active.
KV_CONSOLE_METHOD(strategyObject, "setActiveStrategy",
                  [](const std::string& name) { manager().setActiveStrategy(name); },
                  {.active = &hasManager});
KV_CONSOLE_METHOD(strategyObject, "getActiveStrategyName", [] { return manager().getActiveStrategyName(); },
                  {.active = &hasManager});
// Both lambdas fetch the strategy themselves, so after the active strategy changes the same
// property name reads and writes the new one.
KV_CONSOLE_PROPERTY(
    strategyObject, "aggression", [] { return strategy().getAggression(); },
    [](f32 value) { strategy().setAggression(value); }, {.active = &hasActiveStrategy});
KV_CONSOLE_PROPERTY(
    strategyObject, "timeLimit", [] { return strategy().getTimeLimit(); },
    [](f32 value) { strategy().setTimeLimit(value); }, {.active = &hasActiveStrategy});
// The weight is taken from the active strategy directly, whereas setPrerequisite below hands its
// name to the manager, so the two have different availability tests.
KV_CONSOLE_METHOD(strategyObject, "getPrerequisiteWeight", [] { return strategy().getPrerequisiteWeight(); },
                  {.active = &hasActiveStrategy});
KV_CONSOLE_METHOD(strategyObject, "setPrerequisiteWeight", [](f32 w) { strategy().setPrerequisiteWeight(w); },
                  {.active = &hasActiveStrategy});
KV_CONSOLE_METHOD(strategyObject, "listStrategies", [] { return manager().listStrategies(); },
                  {.active = &hasManager});
// Only the node has an entry in argumentTypes; the list may end early, and the factor is left to
// its C++ type.
KV_CONSOLE_METHOD(strategyObject, "setTreeModifier",
                  [](TemperatureTreeNode node, f32 factor) { strategy().setTreeModifier(node, factor); },
                  {.active = &hasActiveStrategy, .returnType = "float", .argumentTypes = {NodeType}});
KV_CONSOLE_METHOD(strategyObject, "getTreeModifier",
                  [](TemperatureTreeNode node) { return strategy().getTreeModifier(node); },
                  {.active = &hasActiveStrategy, .argumentTypes = {NodeType}});
// Addresses a modifier by node and combat strength type together, where setTreeModifier uses the
// node alone. The node comes first in both, and the type names must keep that order.
KV_CONSOLE_METHOD(strategyObject, "setTreeModifierCombatStrength",
                  [](TemperatureTreeNode node, CombatStrengthType type, f32 factor)
                  { strategy().setTreeModifierCombatStrength(node, type, factor); },
                  {.active = &hasActiveStrategy,
                   .returnType = "float",
                   .argumentTypes = {NodeType, StrengthType}});
KV_CONSOLE_METHOD(strategyObject, "getTreeModifierCombatStrength",
                  [](TemperatureTreeNode node, CombatStrengthType type)
                  { return strategy().getTreeModifierCombatStrength(node, type); },
                  {.active = &hasActiveStrategy, .argumentTypes = {NodeType, StrengthType}});
KV_CONSOLE_PROPERTY(
    strategyObject, "numberOfAttacks", [] { return strategy().getNumberOfAttacks(); },
    [](i32 n) { strategy().setNumberOfAttacks(n); }, {.active = &hasActiveStrategy});
KV_CONSOLE_PROPERTY(
    strategyObject, "numberOfDefences", [] { return strategy().getNumberOfDefences(); },
    [](i32 n) { strategy().setNumberOfDefences(n); }, {.active = &hasActiveStrategy});
// Goes to the manager by name, so no active-strategy test is made at this level.
KV_CONSOLE_METHOD(strategyObject, "setPrerequisite",
                  [](const std::string& name) { manager().setPrerequisite(name); }, {.active = &hasManager});
// Returns the manager's answer to the script, as the prohibited counterpart below does, while
// setPrerequisite returns nothing.
KV_CONSOLE_METHOD(strategyObject, "addRequiredPrecedingStrategy",
                  [](const std::string& name) { return manager().addRequiredPrecedingStrategy(name); },
                  {.active = &hasManager});
KV_CONSOLE_METHOD(strategyObject, "addProhibitedPrecedingStrategy",
                  [](const std::string& name) { return manager().addProhibitedPrecedingStrategy(name); },
                  {.active = &hasManager});
KV_CONSOLE_METHOD(strategyObject, "setStrategicObjectsModifier",
                  [](io::ConsoleArgCount given, StrategicObjectType type, f32 factor, StatusMapStatus status)
                  {
                      // The count covers script arguments only, not the ConsoleArgCount parameter.
                      // With a type and a factor it is 2 and the overload without a status is
                      // called; with three, the status goes along. Without the branch, a status
                      // the script never gave would be passed on.
                      if (given.count == 2)
                          strategy().setStrategicObjectsModifier(type, factor);
                      else
                          strategy().setStrategicObjectsModifier(type, factor, status);
                  },
                  {.minArguments = 2,
                   .active = &hasActiveStrategy,
                   .argumentTypes = {ObjectTypeType, nullptr, StatusType}});
// The reading form has no factor, so its limit is one lower than the setter's: a count of 1 means
// type only, and 2 means type and status. The nullptr of the setter's type list is absent for the
// same reason.
KV_CONSOLE_METHOD(strategyObject, "getStrategicObjectsModifier",
                  [](io::ConsoleArgCount given, StrategicObjectType type, StatusMapStatus status)
                  {
                      return given.count == 1 ? strategy().getStrategicObjectsModifier(type)
                                              : strategy().getStrategicObjectsModifier(type, status);
                  },
                  {.minArguments = 1,
                   .active = &hasActiveStrategy,
                   .argumentTypes = {ObjectTypeType, StatusType}});
KV_CONSOLE_METHOD(strategyObject, "clearAllStrategicObjectsModifiers",
                  [] { strategy().clearAllStrategicObjectsModifiers(); }, {.active = &hasActiveStrategy});
// Takes the area as a plain string and goes through the manager, unlike the modifiers by object
// type, which are set on the active strategy directly.
KV_CONSOLE_METHOD(strategyObject, "addSpecificObjectModifier",
                  [](const std::string& area, f32 factor)
                  { return manager().addSpecificObjectModifier(area, factor); },
                  {.active = &hasManager});
KV_CONSOLE_METHOD(strategyObject, "completeStrategies", [] { manager().completeStrategies(); },
                  {.active = &hasManager});
KV_CONSOLE_METHOD(strategyObject, "createPrerequisite",
                  [](const std::string& name) { manager().createPrerequisite(name); },
                  {.active = &hasManager});
// The active prerequisite is chosen through the manager, apart from the active strategy and the
// active condition.
KV_CONSOLE_METHOD(strategyObject, "setActivePrerequisite",
                  [](const std::string& name) { manager().setActivePrerequisite(name); },
                  {.active = &hasManager});
KV_CONSOLE_METHOD(strategyObject, "getActivePrerequisiteName",
                  [] { return manager().getActivePrerequisiteName(); }, {.active = &hasManager});
KV_CONSOLE_METHOD(strategyObject, "listPrerequisites", [] { return manager().listPrerequisites(); },
                  {.active = &hasManager});
// The weight is optional and counts as 1.0 when left out. The test is on the argument count, so an
// explicit weight of 0 is kept: a name alone passes 1.0, a name with 0 passes 0.
KV_CONSOLE_METHOD(strategyObject, "addCondition",
                  [](io::ConsoleArgCount given, const std::string& name, f32 weight)
                  { manager().addCondition(name, given.count == 1 ? 1.0f : weight); },
                  {.minArguments = 1, .active = &hasManager});
// The members that call condition() work on the active condition, so a script should choose one
// here before using them; otherwise hasActiveCondition may refuse them.
KV_CONSOLE_METHOD(strategyObject, "setActiveCondition",
                  [](const std::string& name) { manager().setActiveCondition(name); },
                  {.active = &hasManager});
KV_CONSOLE_METHOD(strategyObject, "getActiveConditionName", [] { return manager().getActiveConditionName(); },
                  {.active = &hasManager});
KV_CONSOLE_METHOD(strategyObject, "listConditions", [] { return manager().listConditions(); },
                  {.active = &hasManager});
// The leading nullptr holds the place of the name, which has no type text, so that the four enum
// texts line up with their parameters. The list ends before the constant, a plain f32.
KV_CONSOLE_METHOD(strategyObject, "createConstantCondition",
                  [](const std::string& name, CompareType type, ConditionCompare compare, ConditionSide side,
                     Conditional conditional, f32 constant) {
                      return manager().createConstantCondition(name, type, compare, side, conditional,
                                                               constant);
                  },
                  {.active = &hasManager,
                   .argumentTypes = {nullptr, CompareTypeType, CompareWordType, SideType, ConditionalType}});
// Takes the same first five arguments as the constant form but no constant, so the two type lists
// are identical and should change together.
KV_CONSOLE_METHOD(strategyObject, "createHomogenousCondition",
                  [](const std::string& name, CompareType type, ConditionCompare compare, ConditionSide side,
                     Conditional conditional)
                  { return manager().createHomogenousCondition(name, type, compare, side, conditional); },
                  {.active = &hasManager,
                   .argumentTypes = {nullptr, CompareTypeType, CompareWordType, SideType, ConditionalType}});
// Takes two conditionals, hence ConditionalType twice. Both have the same C++ type, so a swapped
// pair would compile unnoticed; their order must match the manager's parameters.
KV_CONSOLE_METHOD(strategyObject, "createHeterogeneousCondition",
                  [](const std::string& name, CompareType type, ConditionCompare compare, ConditionSide side,
                     Conditional conditional, Conditional second) {
                      return manager().createHeterogeneousCondition(name, type, compare, side, conditional,
                                                                    second);
                  },
                  {.active = &hasManager,
                   .argumentTypes = {nullptr, CompareTypeType, CompareWordType, SideType, ConditionalType,
                                     ConditionalType}});
// Both the condition's name and the area are plain strings, so two empty places come before the
// status text.
KV_CONSOLE_METHOD(strategyObject, "createAreaCondition",
                  [](const std::string& name, const std::string& area, StatusMapStatus status)
                  { return manager().createAreaCondition(name, area, status); },
                  {.active = &hasManager, .argumentTypes = {nullptr, nullptr, StatusType}});
// Acts on the active condition, not on one named in the call, and so needs hasActiveCondition
// where the create members need only the manager.
KV_CONSOLE_METHOD(strategyObject, "setConditionStrength",
                  [](ConditionStrength strength) { condition().setConditionStrength(strength); },
                  {.active = &hasActiveCondition, .argumentTypes = {ConditionStrengthType}});
KV_CONSOLE_METHOD(strategyObject, "getConditionStrength", [] { return condition().getConditionStrength(); },
                  {.active = &hasActiveCondition, .returnType = ConditionStrengthType});
// Setter and getter are two methods under different names, not one property, so scripts call
// isAbortCondition to read the flag back.
KV_CONSOLE_METHOD(strategyObject, "setIsAbortCondition", [](bool on) { condition().setIsAbortCondition(on); },
                  {.active = &hasActiveCondition});
KV_CONSOLE_METHOD(strategyObject, "isAbortCondition", [] { return condition().isAbortCondition(); },
                  {.active = &hasActiveCondition});
KV_CONSOLE_METHOD(strategyObject, "completeConditions", [] { manager().completeConditions(); },
                  {.active = &hasManager});
// Unlike aggression and timeLimit, this property belongs to the active condition, so its test is
// hasActiveCondition.
KV_CONSOLE_PROPERTY(
    strategyObject, "targetValue", [] { return condition().getTargetValue(); },
    [](f32 value) { condition().setTargetValue(value); }, {.active = &hasActiveCondition});
// Needs no active strategy, since the strategy is named in the call; name and side are passed on
// as given and the manager's answer is returned.
KV_CONSOLE_METHOD(strategyObject, "forceStrategy",
                  [](const std::string& name, i32 side) { return manager().forceStrategy(name, side); },
                  {.active = &hasManager});
KV_CONSOLE_PROPERTY(
    strategyObject, "enableDebug", [] { return manager().getEnableDebug(); },
    [](bool on) { manager().setEnableDebug(on); }, {.active = &hasManager});
// The value lives in the AI registry, so hasRegistry is the test that guards both dereferences;
// hasManager would say nothing about this pointer.
KV_CONSOLE_PROPERTY(
    strategyObject, "thresholdSpeed", [] { return AIRegistry::getInstance()->getThresholdSpeed(); },
    [](f32 speed) { AIRegistry::getInstance()->setThresholdSpeed(speed); }, {.active = &hasRegistry});
} // namespace strategyconsole
} // namespace
} // namespace vesk::tyr3::ai
