// Strategy conditions and prerequisites: a condition measures one fact of the battle as a
// side sees it (two values compared crisply or fuzzily, or the status of one strategic area);
// a prerequisite sums weighted conditions, some of which may veto the whole sum.
//
//   ConstantCondition c("manyTanks", CTCrisp, ConditionCompare(1), CSideFriendly, Conditional(11), 3.0f);
//   StrategyPrerequisite p("strong");
//   p.addCondition(&c, 1.0f);
//   f32 score = p.evaluate(own, opposing, true, 1);
#pragma once

#include "AIInterfaces/AiEnumerations.h"
#include "foundation/Types.h"

#include <array>
#include <string>
#include <vector>

namespace vesk::tyr3::ai
{
// The conditional values of one side, indexed by Conditional 0..47.
using ConditionalTable = std::array<f32, size_t(CondUnknown)>;

class StrategyCondition
{
public:
    StrategyCondition(std::string name, CompareType compareType, ConditionCompare compare, ConditionSide side,
                      Conditional conditional);
    virtual ~StrategyCondition();
    // 0 constant, 1 homogenous, 2 heterogeneous, 3 area.
    virtual i32 getType() { return 4; }
    virtual f32 evaluate(const ConditionalTable& own, const ConditionalTable& opposing, i32 side) = 0;

    // The value of x against y under a compare type and compare with target t.
    static f32 compareValues(CompareType type, ConditionCompare compare, f32 x, f32 y, f32 t);
    static f32 compareCrisp(ConditionCompare compare, f32 x, f32 y, f32 t);
    static f32 compareFuzzy(ConditionCompare compare, f32 x, f32 y, f32 t);
    // Entry c of a table; 0.0 for a conditional outside the table.
    static f32 read(const ConditionalTable& table, Conditional c);

    const std::string& getName() const { return name; }
    f32 getTargetValue() const { return targetValue; }
    f32 setTargetValue(f32 value) { return targetValue = value; }
    ConditionStrength getConditionStrength() const { return strength; }
    void setConditionStrength(ConditionStrength s) { strength = s; }
    bool isAbortCondition() const { return abort; }
    void setIsAbortCondition(bool on) { abort = on; }

protected:
    f32 compare(f32 x, f32 y) const { return compareValues(compareType, compareOp, x, y, targetValue); }
    // The conditional against second, from the tables the side names; 0.0 for another side.
    f32 compareBySide(const ConditionalTable& own, const ConditionalTable& opposing,
                      Conditional second) const;

    bool abort = false;
    f32 targetValue = 0.0f;
    ConditionCompare compareOp;
    CompareType compareType;
    ConditionSide side;
    Conditional conditional;
    ConditionStrength strength = CSRequired;
    std::string name;
};

class ConstantCondition : public StrategyCondition
{
public:
    ConstantCondition(std::string name, CompareType compareType, ConditionCompare compare, ConditionSide side,
                      Conditional conditional, f32 constant);
    i32 getType() override { return 0; }
    f32 evaluate(const ConditionalTable& own, const ConditionalTable& opposing, i32 side) override;

private:
    f32 constant;
};

class HomogenousCondition : public StrategyCondition
{
public:
    using StrategyCondition::StrategyCondition;
    i32 getType() override { return 1; }
    f32 evaluate(const ConditionalTable& own, const ConditionalTable& opposing, i32 side) override;
};

class HeterogeneousCondition : public StrategyCondition
{
public:
    HeterogeneousCondition(std::string name, CompareType compareType, ConditionCompare compare,
                           ConditionSide side, Conditional conditional, Conditional second);
    i32 getType() override { return 2; }
    f32 evaluate(const ConditionalTable& own, const ConditionalTable& opposing, i32 side) override;

private:
    Conditional second;
};

// Whether one strategic area has the wanted status for the evaluating side. The area is
// named at creation and resolved to its index by complete(); until then (or for a name no
// area has) the condition answers -1.0.
class AreaCondition : public StrategyCondition
{
public:
    AreaCondition(std::string name, std::string areaName, StatusMapStatus wanted);
    i32 getType() override { return 3; }
    f32 evaluate(const ConditionalTable& own, const ConditionalTable& opposing, i32 side) override;
    // Selects the area name in the area manager and keeps the active area's index (-1 if none).
    void complete();
    i32 getAreaIndex() const { return areaIndex; }

private:
    i32 areaIndex = -1;
    std::string areaName;
    StatusMapStatus wanted;
};

class StrategyPrerequisite
{
public:
    explicit StrategyPrerequisite(std::string name) : name(std::move(name)) {}
    // A null condition is ignored; the same condition may be added more than once.
    void addCondition(StrategyCondition* condition, f32 weight);
    // The weighted sum of the conditions, 0.0 when a required condition vetoes; abort
    // conditions count only while the strategy is current.
    f32 evaluate(const ConditionalTable& own, const ConditionalTable& opposing, bool strategyIsCurrent,
                 i32 side) const;
    const std::string& getName() const { return name; }
    i32 getNumberOfConditions() const { return i32(conditions.size()); }
    f32 getWeight(i32 i) const { return conditions.at(size_t(i)).weight; }

private:
    struct Entry
    {
        StrategyCondition* condition;
        f32 weight;
    };
    std::vector<Entry> conditions;
    std::string name;
};
} // namespace vesk::tyr3::ai
