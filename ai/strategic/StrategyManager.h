// The one registry of the scripted strategies, prerequisites and conditions, each kept by
// name in its own name space. A create selects the new object as the active one of its kind;
// the configuring operations act on the active selection. Area names are resolved once the
// areas exist, by completeStrategies and completeConditions.
//
//   StrategyManager& m = *StrategyManager::getInstance();
//   m.createStrategy("rush");
//   m.createPrerequisite("strong");
//   m.createConstantCondition("tanks", CTCrisp, ConditionCompare(1), CSideFriendly, Conditional(11), 3.0f);
//   m.setActivePrerequisite("strong");
//   m.addCondition("tanks", 1.0f);
//   m.setPrerequisite("strong");   // of the active strategy "rush"
#pragma once

#include "ai/strategic/Strategy.h"
#include "ai/strategic/StrategyCondition.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vesk::tyr3::ai
{
class StrategyManager
{
public:
    // Null until create() has run at start-up.
    static StrategyManager* getInstance();
    static StrategyManager& create();

    virtual ~StrategyManager();
    // Destroys everything held; the active names become "No Strategiws" and "No Prerequisites".
    virtual bool reset();

    // False (and no active strategy, name "NULL") for a name that exists.
    bool createStrategy(const std::string& name);
    void setActiveStrategy(const std::string& name);
    const std::string& getActiveStrategyName() const { return activeStrategyName; }
    Strategy* getActiveStrategy() const { return activeStrategy; }
    Strategy* getStrategy(const std::string& name) const;
    std::string listStrategies() const;
    void setPrerequisite(const std::string& prerequisiteName);
    bool addRequiredPrecedingStrategy(const std::string& strategyName);
    bool addProhibitedPrecedingStrategy(const std::string& strategyName);
    bool addSpecificObjectModifier(const std::string& areaName, f32 factor);
    // Applies every pending specific-object modifier; the list is kept, so a repeat gives the
    // same factors.
    void completeStrategies();

    // False, with nothing changed, for a name that exists.
    bool createPrerequisite(const std::string& name);
    void setActivePrerequisite(const std::string& name);
    const std::string& getActivePrerequisiteName() const { return activePrerequisiteName; }
    StrategyPrerequisite* getPrerequisite(const std::string& name) const;
    std::string listPrerequisites() const;
    void addCondition(const std::string& conditionName, f32 weight = 1.0f);

    // False (and no active condition) for a name that exists.
    bool createConstantCondition(const std::string& name, CompareType type, ConditionCompare compare,
                                 ConditionSide side, Conditional conditional, f32 constant);
    bool createHomogenousCondition(const std::string& name, CompareType type, ConditionCompare compare,
                                   ConditionSide side, Conditional conditional);
    bool createHeterogeneousCondition(const std::string& name, CompareType type, ConditionCompare compare,
                                      ConditionSide side, Conditional conditional, Conditional second);
    bool createAreaCondition(const std::string& name, const std::string& areaName, StatusMapStatus status);
    void setActiveCondition(const std::string& name);
    StrategyCondition* getActiveCondition() const;
    // Empty when none is active.
    std::string getActiveConditionName() const;
    StrategyCondition* getCondition(const std::string& name) const;
    std::string listConditions() const;
    void completeConditions();

    // The report text of the change.
    std::string forceStrategy(const std::string& name, i32 side);
    // Null for a side other than 1 or 2.
    Strategy* getForcedStrategy(i32 side) const;
    void setEnableDebug(bool on) { enableDebug = on; }
    bool getEnableDebug() const { return enableDebug; }

private:
    StrategyManager() = default;

    template <class Condition, class... Args> bool createCondition(const std::string& name, Args&&... args);

    struct PendingModifier
    {
        std::string areaName;
        Strategy* strategy;
        f32 factor;
    };

    std::string activeStrategyName;
    Strategy* activeStrategy = nullptr;
    std::map<std::string, std::unique_ptr<Strategy>> strategies;
    std::vector<PendingModifier> pendingModifiers;
    std::string activePrerequisiteName;
    StrategyPrerequisite* activePrerequisite = nullptr;
    std::map<std::string, std::unique_ptr<StrategyPrerequisite>> prerequisites;
    std::map<std::string, std::unique_ptr<StrategyCondition>>::iterator activeCondition;
    bool hasActiveCondition = false;
    std::map<std::string, std::unique_ptr<StrategyCondition>> conditions;
    std::vector<AreaCondition*> pendingAreaConditions;
    bool enableDebug = false;
    std::array<Strategy*, 2> forced{};
};
} // namespace vesk::tyr3::ai
