/*
 * Holds the numbers by which a strategy shapes the strategic map, and decides how attractive the
 * strategy is at a given moment. Factors are kept per temperature node, per combat-strength type,
 * per object type and status, and per area. They all start at a neutral 1.0, and the getters
 * answer 1.0 for an index out of range, while the setters ignore one. evaluate first applies the
 * rules on the preceding strategy and then scores the prerequisite.
 */
#include "ai/strategic/Strategy.h"

namespace vesk::tyr3::ai
{
namespace
{
bool validNode(i32 node)
{
    return node >= 0 && node < TemperatureTreeModifiers::NumberOfNodes;
}

bool validType(i32 type)
{
    return type >= 0 && type < i32(CSTNumberOfTypes);
}

bool validObjectType(i32 type)
{
    return type >= 0 && type < Strategy::NumberOfObjectTypes;
}

bool validStatus(i32 status)
{
    return status >= 0 && status < Strategy::NumberOfStatuses;
}

// False for a null as well as for a strategy already in the set. The sets hold plain pointers and
// own nothing, so the strategies in them must outlive their use here.
bool insertOnce(std::set<const Strategy*>& set, const Strategy* s)
{
    return s && set.insert(s).second;
}
} // namespace

TemperatureTreeModifiers::TemperatureTreeModifiers()
{
    reset();
}

// The same modifiable object is handed to every caller, so a change made through it is seen by all
// of them.
TemperatureTreeModifiers& TemperatureTreeModifiers::getDefault()
{
    static TemperatureTreeModifiers plain;
    return plain;
}

void TemperatureTreeModifiers::reset()
{
    nodes.fill(1.0f);
    combatStrengths.fill(1.0f);
}

f32 TemperatureTreeModifiers::getNode(i32 node) const
{
    return validNode(node) ? nodes[size_t(node)] : 1.0f;
}

f32 TemperatureTreeModifiers::getCombatStrength(i32 node, i32 type) const
{
    // The table is flat, one run of types per node, so both indexes must be valid: a type too
    // large would otherwise read the next node's factors.
    return validNode(node) && validType(type) ? combatStrengths[size_t(node * CSTNumberOfTypes + type)]
                                              : 1.0f;
}

void TemperatureTreeModifiers::setNode(i32 node, f32 factor)
{
    if (validNode(node)) nodes[size_t(node)] = factor;
}

void TemperatureTreeModifiers::setCombatStrength(i32 node, i32 type, f32 factor)
{
    if (validNode(node) && validType(type)) combatStrengths[size_t(node * CSTNumberOfTypes + type)] = factor;
}

Strategy::Strategy(std::string name) : name(std::move(name))
{
    clearAllStrategicObjectsModifiers();
}

bool Strategy::addRequiredPrecedingStrategy(Strategy* s)
{
    return insertOnce(requiredPreceding, s);
}

bool Strategy::addProhibitedPrecedingStrategy(Strategy* s)
{
    return insertOnce(prohibitedPreceding, s);
}

// Writes the factor for all statuses and so overwrites values set earlier for a single status; set
// the general factor first and the exceptions after it.
void Strategy::setStrategicObjectsModifier(i32 type, f32 factor)
{
    if (!validObjectType(type)) return;
    for (ObjectTypeRow& row : objectModifiers)
        row[size_t(type)] = factor;
}

void Strategy::setStrategicObjectsModifier(i32 type, f32 factor, i32 status)
{
    if (validObjectType(type) && validStatus(status)) objectModifiers[size_t(status)][size_t(type)] = factor;
}

f32 Strategy::getStrategicObjectsModifier(i32 type) const
{
    if (!validObjectType(type)) return 1.0f;
    const size_t t = size_t(type);
    // The mean over statuses 0, 1 and 2: factors 2, 1 and 1 give about 1.33.
    return (objectModifiers[0][t] + objectModifiers[1][t] + objectModifiers[2][t]) * 0.33333334f;
}

f32 Strategy::getStrategicObjectsModifier(i32 type, i32 status) const
{
    return validObjectType(type) && validStatus(status) ? objectModifiers[size_t(status)][size_t(type)]
                                                        : 1.0f;
}

const Strategy::ObjectTypeRow& Strategy::getStrategicObjectsModifierRow(i32 status) const
{
    // The function returns a reference, so a bad status needs a row that lives on after the call.
    // It is built once and shared.
    static const ObjectTypeRow ones = []
    {
        ObjectTypeRow row;
        row.fill(1.0f);
        return row;
    }();
    return validStatus(status) ? objectModifiers[size_t(status)] : ones;
}

void Strategy::clearAllStrategicObjectsModifiers()
{
    for (ObjectTypeRow& row : objectModifiers)
        row.fill(1.0f);
}

void Strategy::setSpecificObjectModifier(i32 areaIndex, f32 factor)
{
    if (areaIndex < 0) return;
    // Grows the list up to the index and fills the gap with neutral factors: setting area 5 in an
    // empty list makes six entries, with 0 to 4 at 1.0.
    if (size_t(areaIndex) >= specificObjectModifiers.size())
        specificObjectModifiers.resize(size_t(areaIndex) + 1, 1.0f);
    specificObjectModifiers[size_t(areaIndex)] = factor;
}

f32 Strategy::getSpecificObjectModifier(i32 areaIndex) const
{
    return areaIndex >= 0 && size_t(areaIndex) < specificObjectModifiers.size()
               ? specificObjectModifiers[size_t(areaIndex)]
               : 1.0f;
}

// An empty set places no condition. A null current fails any non-empty required set, because null
// is never inserted, but passes the prohibited one. Without a prerequisite the result is 0.0,
// whatever the weight.
f32 Strategy::evaluate(const ConditionalTable& own, const ConditionalTable& opposing, const Strategy* current,
                       i32 side) const
{
    if (!requiredPreceding.empty() && !requiredPreceding.contains(current)) return 0.0f;
    if (!prohibitedPreceding.empty() && prohibitedPreceding.contains(current)) return 0.0f;
    if (!prerequisite) return 0.0f;
    // The prerequisite is told whether this strategy is the one already running. A score of 0.5
    // with weight 2 gives 1.0.
    return prerequisite->evaluate(own, opposing, current == this, side) * prerequisiteWeight;
}
} // namespace vesk::tyr3::ai
