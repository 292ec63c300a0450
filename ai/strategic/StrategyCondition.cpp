/*
 * Turns pairs of battle values into signed scores and sums those into one total for a
 * prerequisite. A condition's evaluate picks x and y from the two sides' tables, and compareValues
 * hands them with the target value to the crisp or fuzzy rule; an area condition asks the area
 * manager for a status instead. A score below zero counts against the condition, and the vetoes in
 * StrategyPrerequisite::evaluate depend on that sign. An area condition answers -1.0 until
 * complete() has found its area.
 */
#include "ai/strategic/StrategyCondition.h"

#include "ai/strategic/StrategicAreaManager.h"

#include <cmath>

namespace vesk::tyr3::ai
{
namespace
{
// Values of ConditionCompare as the switches below read them through i32; ConditionCompare(1), for
// one, is EqualGreater.
enum : i32
{
    Equal = 0,
    EqualGreater = 1,
    EqualSmaller = 2,
    Quotient = 3,
    QuotientGreater = 4,
    QuotientSmaller = 5,
    Difference = 6,
    DifferenceGreater = 7,
    DifferenceSmaller = 8,
};

enum : i32
{
    Crisp = 0,
    Fuzzy = 1,
    FuzzySqr = 2,
};

enum : i32
{
    Friendly = 0,
    Enemy = 1,
    Both = 2,
};

enum : i32
{
    Required = 0,
    RequiredPositive = 1,
    RequiredNegative = 2,
    Advisory = 3,
    AdvisoryPositive = 4,
    AdvisoryNegative = 5,
};

// A failed test has to be -1.0 and not 0.0, because the prerequisite vetoes a required condition
// only when its value is below zero.
f32 crispOf(bool holds)
{
    return holds ? 1.0f : -1.0f;
}

// -|trunc(v)| without a negative zero.
f32 negatedWholeDistance(f32 v)
{
    // Gaps under one whole unit count as equal: 0.4 gives 0.0, while -2.7 is cut to -2 and gives
    // -2.0.
    return 0.0f - std::fabs(std::trunc(v));
}
} // namespace

StrategyCondition::StrategyCondition(std::string name, CompareType compareType, ConditionCompare compare,
                                     ConditionSide side, Conditional conditional)
    : compareOp(compare), compareType(compareType), side(side), conditional(conditional),
      name(std::move(name))
{
}

StrategyCondition::~StrategyCondition() = default;

f32 StrategyCondition::read(const ConditionalTable& table, Conditional c)
{
    return c >= 0 && size_t(c) < table.size() ? table[size_t(c)] : 0.0f;
}

// Differences and quotients are tested against t exactly, with no tolerance. With x 6, y 2 and t
// 3, Quotient holds because 6 / 2 is 3, while EqualGreater tests 4 >= 3.
f32 StrategyCondition::compareCrisp(ConditionCompare compare, f32 x, f32 y, f32 t)
{
    const f32 d = x - y;
    switch (i32(compare))
    {
    case Equal:
    case Difference:
        return crispOf(d == t);
    case EqualGreater:
    case DifferenceGreater:
        return crispOf(d >= t);
    case EqualSmaller:
    case DifferenceSmaller:
        return crispOf(d <= t);
    case Quotient:
        // A zero y is never divided by; the quotient then counts as larger than any target, so
        // only QuotientGreater holds.
        return y == 0.0f ? -1.0f : crispOf(x / y == t);
    case QuotientGreater:
        return y == 0.0f ? 1.0f : crispOf(x / y >= t);
    case QuotientSmaller:
        return y == 0.0f ? -1.0f : crispOf(x / y <= t);
    default:
        return 0.0f;
    }
}

// The size of the result tells by how much a test holds or fails. With x 5, y 3 and t 1,
// EqualGreater gives 1.0 and EqualSmaller -1.0; exactly on target both give zero, which does not
// veto.
f32 StrategyCondition::compareFuzzy(ConditionCompare compare, f32 x, f32 y, f32 t)
{
    const f32 d = x - y;
    switch (i32(compare))
    {
    case Equal:
        return negatedWholeDistance(d - t);
    case EqualGreater:
    case DifferenceGreater:
        return d - t;
    case EqualSmaller:
    case DifferenceSmaller:
        return -(d - t);
    case Quotient:
        // For a zero y a fixed 1000 stands in for the unbounded quotient, with the sign that the
        // crisp rule would give.
        return y == 0.0f ? -1000.0f : negatedWholeDistance(x / y - t);
    case QuotientGreater:
        return y == 0.0f ? 1000.0f : x / y - t;
    case QuotientSmaller:
        return y == 0.0f ? -1000.0f : -(x / y - t);
    case Difference:
        return negatedWholeDistance(d);
    default:
        return 0.0f;
    }
}

f32 StrategyCondition::compareValues(CompareType type, ConditionCompare compare, f32 x, f32 y, f32 t)
{
    switch (i32(type))
    {
    case Crisp:
        return compareCrisp(compare, x, y, t);
    case Fuzzy:
        return compareFuzzy(compare, x, y, t);
    case FuzzySqr:
    {
        const f32 r = compareFuzzy(compare, x, y, t);
        // Squaring loses the sign, so it is put back: -3 becomes -9 and still counts as a failure.
        return r > 0.0f ? r * r : r < 0.0f ? -(r * r) : 0.0f;
    }
    default:
        return 0.0f;
    }
}

f32 StrategyCondition::compareBySide(const ConditionalTable& own, const ConditionalTable& opposing,
                                     Conditional second) const
{
    // The member conditional always supplies x and second supplies y; Both is the case that sets
    // the own table against the opposing one.
    switch (i32(side))
    {
    case Friendly:
        return compare(read(own, conditional), read(own, second));
    case Enemy:
        return compare(read(opposing, conditional), read(opposing, second));
    case Both:
        return compare(read(own, conditional), read(opposing, second));
    default:
        return 0.0f;
    }
}

ConstantCondition::ConstantCondition(std::string name, CompareType compareType, ConditionCompare compare,
                                     ConditionSide side, Conditional conditional, f32 constant)
    : StrategyCondition(std::move(name), compareType, compare, side, conditional), constant(constant)
{
}

f32 ConstantCondition::evaluate(const ConditionalTable& own, const ConditionalTable& opposing, i32)
{
    // The constant takes the place of y, so the target value still applies to the gap. A reading
    // of 5 against a constant of 3 gives 2, which passes EqualGreater with the default target 0.
    return compare(read(i32(side) == Friendly ? own : opposing, conditional), constant);
}

f32 HomogenousCondition::evaluate(const ConditionalTable& own, const ConditionalTable& opposing, i32)
{
    return compareBySide(own, opposing, conditional);
}

HeterogeneousCondition::HeterogeneousCondition(std::string name, CompareType compareType,
                                               ConditionCompare compare, ConditionSide side,
                                               Conditional conditional, Conditional second)
    : StrategyCondition(std::move(name), compareType, compare, side, conditional), second(second)
{
}

f32 HeterogeneousCondition::evaluate(const ConditionalTable& own, const ConditionalTable& opposing, i32)
{
    return compareBySide(own, opposing, second);
}

AreaCondition::AreaCondition(std::string name, std::string areaName, StatusMapStatus wanted)
    : StrategyCondition(std::move(name), CTCrisp, CCUnknown, CSideFriendly, CondUnknown),
      areaName(std::move(areaName)), wanted(wanted)
{
}

f32 AreaCondition::evaluate(const ConditionalTable&, const ConditionalTable&, i32 evaluatingSide)
{
    StrategicAreaManager* areas = StrategicAreaManager::getInstance();
    StrategicArea* area = areas ? areas->getArea(areaIndex) : nullptr;
    // An area that cannot be found, or whose type is not 0, counts as a failed test and so vetoes
    // when the condition is required with a positive weight.
    if (!area || area->getType() != 0) return -1.0f;
    return crispOf(area->getStatus(evaluatingSide) == wanted);
}

void AreaCondition::complete()
{
    StrategicAreaManager* areas = StrategicAreaManager::getInstance();
    if (!areas) return;
    // The lookup by name goes through the area manager's shared selection, so this call changes
    // which area is active there.
    areas->setActive(areaName);
    StrategicArea* area = areas->getActiveArea();
    areaIndex = area ? area->getIndex() : -1;
}

void StrategyPrerequisite::addCondition(StrategyCondition* condition, f32 weight)
{
    // The pointer is kept without ownership, so the condition must outlive this prerequisite.
    if (condition) conditions.push_back({condition, weight});
}

f32 StrategyPrerequisite::evaluate(const ConditionalTable& own, const ConditionalTable& opposing,
                                   bool strategyIsCurrent, i32 side) const
{
    f32 sum = 0.0f;
    for (const Entry& entry : conditions)
    {
        // A skipped abort condition neither adds to the sum nor vetoes it.
        if (!strategyIsCurrent && entry.condition->isAbortCondition()) continue;
        // The weight is applied before the sign is tested, so a negative weight turns a condition
        // round: 1.0 with weight -1 vetoes when required.
        f32 v = entry.condition->evaluate(own, opposing, side) * entry.weight;
        switch (i32(entry.condition->getConditionStrength()))
        {
        case Required:
        case RequiredPositive:
            // A veto drops whatever has been summed so far. Zero passes, so a fuzzy test exactly
            // on target is no veto.
            if (v < 0.0f) return 0.0f;
            break;
        case RequiredNegative:
            if (v > 0.0f) return 0.0f;
            break;
        case AdvisoryPositive:
            // One-sided advisory conditions are clamped, not vetoed: this one can only raise the
            // sum and AdvisoryNegative can only lower it. Plain Advisory falls to the default and
            // counts both ways.
            if (v < 0.0f) v = 0.0f;
            break;
        case AdvisoryNegative:
            if (v > 0.0f) v = 0.0f;
            break;
        default:
            break;
        }
        sum += v;
    }
    return sum;
}
} // namespace vesk::tyr3::ai
