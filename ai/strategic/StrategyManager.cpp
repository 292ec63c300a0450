/*
 * Builds and owns the named strategies, prerequisites and conditions, and links them by raw
 * pointers looked up by name. Create and select calls set the active object of a kind, and later
 * configuring calls act on that selection, so their order matters. Names that refer to strategic
 * areas are queued with their strategy or condition, and the two complete functions resolve them
 * once the area manager has its areas. Those links stay valid because single objects are never
 * removed; reset clears everything together.
 */
#include "ai/strategic/StrategyManager.h"

#include "ai/strategic/StrategicAreaManager.h"
#include "foundation/Log.h"

#include <new>

namespace vesk::tyr3::ai
{
namespace
{
// Holding the pointer in a function-local static lets getInstance answer null before create has
// run, without making the manager.
StrategyManager*& strategyManagerSlot()
{
    static StrategyManager* instance = nullptr;
    return instance;
}

// Null means either an unknown name or a name whose object could not be allocated, since such a
// name stays in the map.
template <class T> T* lookup(const std::map<std::string, std::unique_ptr<T>>& map, const std::string& name)
{
    const auto it = map.find(name);
    return it == map.end() ? nullptr : it->second.get();
}

// Names come out in the map's sorted order, each followed by a newline.
template <class T> std::string listNames(const std::map<std::string, std::unique_ptr<T>>& map)
{
    std::string out;
    for (const auto& entry : map)
        out += entry.first + "\n";
    return out;
}

// A new object, or null with the allocation error logged.
template <class T, class... Args> std::unique_ptr<T> make(Args&&... args)
{
    std::unique_ptr<T> made(new (std::nothrow) T(std::forward<Args>(args)...));
    if (!made) KV_LOG_AT(LogError) << "AI::Allocation failed";
    return made;
}

// Sides are numbered from 1, so a valid side indexes the forced array as side - 1.
bool validSide(i32 side)
{
    return side == 1 || side == 2;
}
} // namespace

StrategyManager* StrategyManager::getInstance()
{
    return strategyManagerSlot();
}

StrategyManager& StrategyManager::create()
{
    // Lives to the end of the run; the AI reset empties it.
    static StrategyManager* made = [] { return strategyManagerSlot() = new StrategyManager; }();
    return *made;
}

StrategyManager::~StrategyManager() = default;

bool StrategyManager::reset()
{
    // Plain pointers to strategies, prerequisites and conditions are dropped along with their
    // owners, as a forced, active or pending entry left behind would dangle.
    forced = {};
    enableDebug = false;
    activeStrategy = nullptr;
    strategies.clear();
    activeStrategyName = "No Strategiws";
    activePrerequisite = nullptr;
    prerequisites.clear();
    activePrerequisiteName = "No Prerequisites";
    // Clearing the map invalidates the activeCondition iterator, so the flag that guards it is
    // lowered first.
    hasActiveCondition = false;
    conditions.clear();
    pendingModifiers.clear();
    pendingAreaConditions.clear();
    return true;
}

bool StrategyManager::createStrategy(const std::string& name)
{
    if (strategies.contains(name))
    {
        // A duplicate name also clears the selection, so the configuring calls that follow do
        // nothing instead of changing the existing strategy or the one selected before.
        activeStrategyName = "NULL";
        activeStrategy = nullptr;
        return false;
    }
    // The name is entered before the object is made. If allocation fails, the name stays taken
    // with a null object, nothing is active and the result is still true.
    std::unique_ptr<Strategy>& slot = strategies[name];
    slot = make<Strategy>(name);
    activeStrategyName = slot ? name : "NULL";
    activeStrategy = slot.get();
    return true;
}

void StrategyManager::setActiveStrategy(const std::string& name)
{
    activeStrategy = getStrategy(name);
    activeStrategyName = activeStrategy ? name : "NULL";
}

Strategy* StrategyManager::getStrategy(const std::string& name) const
{
    return lookup(strategies, name);
}

std::string StrategyManager::listStrategies() const
{
    return listNames(strategies);
}

void StrategyManager::setPrerequisite(const std::string& prerequisiteName)
{
    // An unknown prerequisite name passes null, which replaces any prerequisite set before and
    // leaves the strategy scoring 0.0.
    if (activeStrategy) activeStrategy->setPrerequisite(getPrerequisite(prerequisiteName));
}

bool StrategyManager::addRequiredPrecedingStrategy(const std::string& strategyName)
{
    // The preceding strategy must already exist: an unknown name becomes null, which the strategy
    // refuses with false.
    return activeStrategy && activeStrategy->addRequiredPrecedingStrategy(getStrategy(strategyName));
}

bool StrategyManager::addProhibitedPrecedingStrategy(const std::string& strategyName)
{
    return activeStrategy && activeStrategy->addProhibitedPrecedingStrategy(getStrategy(strategyName));
}

bool StrategyManager::addSpecificObjectModifier(const std::string& areaName, f32 factor)
{
    // The strategy active now is stored with the entry, so a later change of selection does not
    // redirect the factor. With none active the entry is still queued, and completeStrategies
    // passes over it.
    pendingModifiers.push_back({areaName, activeStrategy, factor});
    return true;
}

void StrategyManager::completeStrategies()
{
    StrategicAreaManager* areas = StrategicAreaManager::getInstance();
    if (!areas) return;
    for (const PendingModifier& entry : pendingModifiers)
    {
        // Selecting by name is how an area's index is found, and it moves the area manager's
        // active selection. Entries whose name yields no area are skipped.
        areas->setActive(entry.areaName);
        StrategicArea* area = areas->getActiveArea();
        if (area && entry.strategy) entry.strategy->setSpecificObjectModifier(area->getIndex(), entry.factor);
    }
}

bool StrategyManager::createPrerequisite(const std::string& name)
{
    // Unlike createStrategy, a duplicate here keeps the current selection, so conditions added
    // next still go to the prerequisite that was active before.
    if (prerequisites.contains(name)) return false;
    std::unique_ptr<StrategyPrerequisite>& slot = prerequisites[name];
    slot = make<StrategyPrerequisite>(name);
    activePrerequisiteName = slot ? name : "";
    activePrerequisite = slot.get();
    return true;
}

void StrategyManager::setActivePrerequisite(const std::string& name)
{
    activePrerequisite = getPrerequisite(name);
    activePrerequisiteName = activePrerequisite ? name : "";
}

StrategyPrerequisite* StrategyManager::getPrerequisite(const std::string& name) const
{
    return lookup(prerequisites, name);
}

std::string StrategyManager::listPrerequisites() const
{
    return listNames(prerequisites);
}

void StrategyManager::addCondition(const std::string& conditionName, f32 weight)
{
    // An unknown condition name gives null, which the prerequisite ignores, so conditions have to
    // be created before they are added.
    if (activePrerequisite) activePrerequisite->addCondition(getCondition(conditionName), weight);
}

// Shared by the four public create functions; Condition picks the class and args follow the name
// into its constructor. A duplicate name lowers the flag, so no condition is active afterwards.
template <class Condition, class... Args>
bool StrategyManager::createCondition(const std::string& name, Args&&... args)
{
    if (conditions.contains(name))
    {
        hasActiveCondition = false;
        return false;
    }
    const auto it = conditions.emplace(name, make<Condition>(name, std::forward<Args>(args)...)).first;
    // A map iterator stays valid while other names are inserted, so it can be kept as the
    // selection and gives both the name and the object.
    activeCondition = it;
    hasActiveCondition = it->second != nullptr;
    return true;
}

bool StrategyManager::createConstantCondition(const std::string& name, CompareType type,
                                              ConditionCompare compare, ConditionSide side,
                                              Conditional conditional, f32 constant)
{
    return createCondition<ConstantCondition>(name, type, compare, side, conditional, constant);
}

bool StrategyManager::createHomogenousCondition(const std::string& name, CompareType type,
                                                ConditionCompare compare, ConditionSide side,
                                                Conditional conditional)
{
    return createCondition<HomogenousCondition>(name, type, compare, side, conditional);
}

bool StrategyManager::createHeterogeneousCondition(const std::string& name, CompareType type,
                                                   ConditionCompare compare, ConditionSide side,
                                                   Conditional conditional, Conditional second)
{
    return createCondition<HeterogeneousCondition>(name, type, compare, side, conditional, second);
}

bool StrategyManager::createAreaCondition(const std::string& name, const std::string& areaName,
                                          StatusMapStatus status)
{
    // A duplicate name returns here, before activeCondition is read, so the existing condition is
    // not queued a second time.
    if (!createCondition<AreaCondition>(name, areaName, status)) return false;
    // The flag is up only if the object was really made. The entry was created just above as an
    // AreaCondition, which is what makes the static_cast valid.
    if (hasActiveCondition)
        pendingAreaConditions.push_back(static_cast<AreaCondition*>(activeCondition->second.get()));
    return true;
}

void StrategyManager::setActiveCondition(const std::string& name)
{
    const auto it = conditions.find(name);
    hasActiveCondition = it != conditions.end() && it->second;
    // When the name is not found the old iterator stays as it was, but the lowered flag keeps the
    // getters from reading it.
    if (hasActiveCondition) activeCondition = it;
}

StrategyCondition* StrategyManager::getActiveCondition() const
{
    return hasActiveCondition ? activeCondition->second.get() : nullptr;
}

std::string StrategyManager::getActiveConditionName() const
{
    return hasActiveCondition ? activeCondition->first : std::string();
}

StrategyCondition* StrategyManager::getCondition(const std::string& name) const
{
    return lookup(conditions, name);
}

std::string StrategyManager::listConditions() const
{
    return listNames(conditions);
}

void StrategyManager::completeConditions()
{
    // The list is kept, so a repeated call looks up each area again and refreshes its index.
    for (AreaCondition* condition : pendingAreaConditions)
        condition->complete();
}

std::string StrategyManager::forceStrategy(const std::string& name, i32 side)
{
    if (!validSide(side)) return "Side must be 1 or 2, current side: " + std::to_string(side);
    Strategy* s = getStrategy(name);
    // An unknown name stores null and so lifts any strategy forced on that side before. Side 2
    // writes forced[1] and leaves side 1 alone.
    forced[size_t(side - 1)] = s;
    return (s ? "Strategy is activated : " : "No active strategy chosen : ") + name;
}

Strategy* StrategyManager::getForcedStrategy(i32 side) const
{
    return validSide(side) ? forced[size_t(side - 1)] : nullptr;
}
} // namespace vesk::tyr3::ai
