// A strategy: one named, scripted plan of a side's strategic AI. It holds the side's
// aggression, its numbers of attacks and defences and its time limit, the prerequisite that
// says when it fits, the strategies that must or must not precede it, the factors it puts on
// the strategic map's temperature tree and the factors on strategic-area values.
//
//   Strategy s("rush");
//   s.setPrerequisite(&prerequisite);
//   s.setTreeModifier(TTNTop, 2.0f);
//   f32 score = s.evaluate(own, opposing, current, 1);
#pragma once

#include "ai/strategic/StrategyCondition.h"

#include <array>
#include <set>
#include <string>
#include <vector>

namespace vesk::tyr3::ai
{
// Factors for the strategic map's temperature tree: one per node (0..40), and one per node
// and combat-strength type at node x 6 + type. All 1.0 when made.
struct TemperatureTreeModifiers
{
    static constexpr i32 NumberOfNodes = 41;
    static constexpr i32 NumberOfCombatStrengthFactors = 336;

    TemperatureTreeModifiers();
    // The program's record of plain factors, for maps given none; made at the AI's start-up.
    static TemperatureTreeModifiers& getDefault();
    // Every factor 1.0.
    void reset();
    // 1.0 for a node outside 0..40 or a type outside 0..5.
    f32 getNode(i32 node) const;
    f32 getCombatStrength(i32 node, i32 type) const;
    // Ignored for a node or type outside those ranges.
    void setNode(i32 node, f32 factor);
    void setCombatStrength(i32 node, i32 type, f32 factor);

    std::array<f32, NumberOfNodes> nodes;
    std::array<f32, NumberOfCombatStrengthFactors> combatStrengths;
};

class Strategy
{
public:
    static constexpr i32 NumberOfObjectTypes = 27;
    static constexpr i32 NumberOfStatuses = 3;
    using ObjectTypeRow = std::array<f32, NumberOfObjectTypes>;

    explicit Strategy(std::string name);

    const std::string& getName() const { return name; }
    f32 getAggression() const { return aggression; }
    void setAggression(f32 value) { aggression = value; }
    f32 getTimeLimit() const { return timeLimit; }
    void setTimeLimit(f32 value) { timeLimit = value; }
    i32 getNumberOfAttacks() const { return numberOfAttacks; }
    void setNumberOfAttacks(i32 n) { numberOfAttacks = n; }
    i32 getNumberOfDefences() const { return numberOfDefences; }
    void setNumberOfDefences(i32 n) { numberOfDefences = n; }
    f32 getPrerequisiteWeight() const { return prerequisiteWeight; }
    f32 setPrerequisiteWeight(f32 weight) { return prerequisiteWeight = weight; }
    StrategyPrerequisite* getPrerequisite() const { return prerequisite; }
    void setPrerequisite(StrategyPrerequisite* p) { prerequisite = p; }

    void setTreeModifier(i32 node, f32 factor) { treeModifiers.setNode(node, factor); }
    f32 getTreeModifier(i32 node) const { return treeModifiers.getNode(node); }
    void setTreeModifierCombatStrength(i32 node, i32 type, f32 factor)
    {
        treeModifiers.setCombatStrength(node, type, factor);
    }
    f32 getTreeModifierCombatStrength(i32 node, i32 type) const
    {
        return treeModifiers.getCombatStrength(node, type);
    }
    const TemperatureTreeModifiers& getTemperatureTreeModifiers() const { return treeModifiers; }

    // False for null or a strategy already in the set.
    bool addRequiredPrecedingStrategy(Strategy* s);
    bool addProhibitedPrecedingStrategy(Strategy* s);

    // Type 0..26, status 0..2 (Owned, Hostile, Neutral); other writes are ignored and other
    // reads answer 1.0. Without a status the write sets all three rows and the read is their mean.
    void setStrategicObjectsModifier(i32 type, f32 factor);
    void setStrategicObjectsModifier(i32 type, f32 factor, i32 status);
    f32 getStrategicObjectsModifier(i32 type) const;
    f32 getStrategicObjectsModifier(i32 type, i32 status) const;
    // All 1.0 for a status outside 0..2.
    const ObjectTypeRow& getStrategicObjectsModifierRow(i32 status) const;
    void clearAllStrategicObjectsModifiers();

    // The factor of the strategic area at index; entries added below index are 1.0. A
    // negative index is ignored.
    void setSpecificObjectModifier(i32 areaIndex, f32 factor);
    // 1.0 for an index without an entry.
    f32 getSpecificObjectModifier(i32 areaIndex) const;

    // The prerequisite's value times the weight, 0.0 while the preceding strategies rule it
    // out or without a prerequisite.
    f32 evaluate(const ConditionalTable& own, const ConditionalTable& opposing, const Strategy* current,
                 i32 side) const;

private:
    TemperatureTreeModifiers treeModifiers;
    f32 aggression = 0.5f;
    i32 numberOfAttacks = 0;
    i32 numberOfDefences = 0;
    f32 prerequisiteWeight = 1.0f;
    f32 timeLimit = 1.0e9f;
    StrategyPrerequisite* prerequisite = nullptr;
    std::set<const Strategy*> requiredPreceding;
    std::set<const Strategy*> prohibitedPreceding;
    std::array<ObjectTypeRow, NumberOfStatuses> objectModifiers;
    std::vector<f32> specificObjectModifiers;
    std::string name;
};
} // namespace vesk::tyr3::ai
