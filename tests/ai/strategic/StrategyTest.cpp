// Strategy conditions, prerequisites, strategies and the strategy manager: comparisons,
// vetoes, preceding-strategy rules, modifier tables and the manager's name handling.
#include "StrategicTestSupport.h"

#include "ai/strategic/StrategyManager.h"

#include <gtest/gtest.h>

namespace strategictest
{
namespace
{
// Local names for the enum values the tables below use. Values that appear there as a bare cast,
// such as ConditionCompare(2) or CompareType(3), have no local name.
constexpr CompareType Crisp = CompareType(0), Fuzzy = CompareType(1), FuzzySqr = CompareType(2);
constexpr ConditionCompare Equal = ConditionCompare(0), EqualGreater = ConditionCompare(1),
                           Quotient = ConditionCompare(3), QuotientGreater = ConditionCompare(4),
                           QuotientSmaller = ConditionCompare(5), Difference = ConditionCompare(6);
constexpr ConditionSide Friendly = ConditionSide(0), Enemy = ConditionSide(1), Both = ConditionSide(2);
constexpr ConditionStrength Required = ConditionStrength(0), RequiredNegative = ConditionStrength(2),
                            Advisory = ConditionStrength(3), AdvisoryPositive = ConditionStrength(4),
                            AdvisoryNegative = ConditionStrength(5);
// Positions in a ConditionalTable. The tests need two different entries; nothing depends on which
// ones they are.
constexpr Conditional Tanks = Conditional(11), Soldiers = Conditional(8);

// Feeds compareValues directly, without conditions or tables. Crisp answers 1 or -1 for holds or
// fails, fuzzy answers by how much, and the squared form squares that margin and keeps its sign. A
// compare or type value that is not handled answers 0.
TEST(StrategyConditionTest, Comparisons)
{
    struct Case
    {
        CompareType type;
        ConditionCompare compare;
        // x and y are the two sides of the comparison and t is the target that their difference or
        // quotient is held against.
        f32 x, y, t, expected;
    };
    // Some rows traced: crisp Equal on 5, 3, 2 holds because 5 - 3 is 2. Fuzzy QuotientGreater on
    // 6, 3, 0.5 gives 6 / 3 - 0.5 = 1.5. Fuzzy Equal drops the fraction of the gap, so 10.7
    // against 10 gives 0 and 12.5 against 10 gives -2. A zero y acts as a very large quotient:
    // crisp QuotientGreater beats a target of 100, and the fuzzy rows give 1000 or -1000 instead
    // of infinity. Difference answers -2 for the same 5, 3, 2 where Equal answers 0, so the two
    // are not interchangeable.
    const Case cases[] = {
        {Crisp, Equal, 5, 3, 2, 1.0f},
        {Crisp, Equal, 5, 3, 1, -1.0f},
        {Crisp, EqualGreater, 5, 3, 2, 1.0f},
        {Crisp, EqualGreater, 5, 3, 3, -1.0f},
        {Crisp, ConditionCompare(2), 5, 3, 2, 1.0f},
        {Crisp, Quotient, 6, 3, 2, 1.0f},
        {Crisp, Quotient, 6, 0, 0, -1.0f},
        {Crisp, QuotientGreater, 6, 0, 100, 1.0f},
        {Crisp, QuotientSmaller, 6, 0, 100, -1.0f},
        {Crisp, QuotientSmaller, 6, 3, 2, 1.0f},
        {Crisp, ConditionCompare(9), 1, 1, 0, 0.0f},
        {Fuzzy, Equal, 10.7f, 10.0f, 0, 0.0f},
        {Fuzzy, Equal, 12.5f, 10.0f, 0, -2.0f},
        {Fuzzy, Equal, 5, 3, 2, 0.0f},
        {Fuzzy, Difference, 5, 3, 2, -2.0f},
        {Fuzzy, EqualGreater, 5, 3, 1, 1.0f},
        {Fuzzy, ConditionCompare(8), 5, 3, 1, -1.0f},
        {Fuzzy, Quotient, 5, 0, 0, -1000.0f},
        {Fuzzy, QuotientGreater, 5, 0, 0, 1000.0f},
        {Fuzzy, QuotientSmaller, 5, 0, 0, -1000.0f},
        {Fuzzy, QuotientGreater, 6, 3, 0.5f, 1.5f},
        {Fuzzy, ConditionCompare(9), 5, 3, 0, 0.0f},
        {FuzzySqr, EqualGreater, 1, 4, 0, -9.0f},
        {FuzzySqr, EqualGreater, 4, 1, 0, 9.0f},
        {FuzzySqr, Equal, 10.5f, 10, 0, 0.0f},
        {CompareType(3), Equal, 1, 1, 0, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(StrategyCondition::compareValues(c.type, c.compare, c.x, c.y, c.t), c.expected)
            << "type " << c.type << " compare " << c.compare << " x " << c.x << " y " << c.y << " t " << c.t;
    // Negative and positive zero compare equal, so the matching row above cannot tell them apart;
    // the sign bit has to be tested by itself.
    EXPECT_FALSE(std::signbit(StrategyCondition::compareFuzzy(Equal, 10.7f, 10.0f, 0))) << "no negative zero";
}

// Checks which table and which entry each kind of condition reads for each side. What Both means
// depends on the kind: a constant condition reads the opposing table, the other two set an own
// entry against an opposing one.
TEST(StrategyConditionTest, SidesPickTheTables)
{
    ConditionalTable own{}, opposing{};
    // Four different values, so that reading the wrong side or the wrong entry changes the answer.
    own[Tanks] = 4;
    own[Soldiers] = 1;
    opposing[Tanks] = 2;
    opposing[Soldiers] = 7;
    ConstantCondition constantFriendly("a", Fuzzy, EqualGreater, Friendly, Tanks, 1);
    ConstantCondition constantBoth("b", Fuzzy, EqualGreater, Both, Tanks, 1);
    // Friendly compares the own entry with itself, 4 - 4 = 0, which equals the target of 0 and
    // therefore holds.
    HomogenousCondition homogenousFriendly("c", Crisp, Equal, Friendly, Tanks);
    HomogenousCondition homogenousEnemy("d", Fuzzy, EqualGreater, Enemy, Tanks);
    HomogenousCondition homogenousBoth("e", Fuzzy, EqualGreater, Both, Tanks);
    // A side outside the three known ones. It answers 0, where treating it as Both would have
    // given 2.
    HomogenousCondition homogenousOther("f", Fuzzy, EqualGreater, ConditionSide(3), Tanks);
    HeterogeneousCondition heterogeneousFriendly("g", Fuzzy, EqualGreater, Friendly, Tanks, Soldiers);
    HeterogeneousCondition heterogeneousEnemy("h", Fuzzy, EqualGreater, Enemy, Tanks, Soldiers);
    HeterogeneousCondition heterogeneousBoth("i", Fuzzy, EqualGreater, Both, Tanks, Soldiers);
    ConstantCondition unknownWord("j", Fuzzy, EqualGreater, Friendly, CondUnknown, 1);
    // An index far beyond the table must read as 0 and not touch memory past its end, which leaves
    // 4 - 0 = 4.
    HeterogeneousCondition unknownSecond("k", Fuzzy, EqualGreater, Friendly, Tanks, Conditional(1000));
    // Base pointers, so evaluate() is dispatched to each kind. They point at the locals above and
    // own nothing.
    const std::pair<StrategyCondition*, f32> cases[] = {
        {&constantFriendly, 3.0f},                                    // 4 - 1
        {&constantBoth, 1.0f},                                        // the opposing table: 2 - 1
        {&homogenousFriendly, 1.0f},                                  // an entry against itself
        {&homogenousEnemy, 0.0f},     {&homogenousBoth, 2.0f},        // 4 - 2
        {&homogenousOther, 0.0f},     {&heterogeneousFriendly, 3.0f}, // 4 - 1
        {&heterogeneousEnemy, -5.0f},                                 // 2 - 7
        {&heterogeneousBoth, -3.0f},                                  // 4 - 7
        {&unknownWord, -1.0f},                                        // reads 0.0: 0 - 1
        {&unknownSecond, 4.0f},
    };
    for (const auto& [condition, expected] : cases)
        EXPECT_FLOAT_EQ(condition->evaluate(own, opposing, 1), expected) << condition->getName();
    // The type numbers tell the kinds apart: 0 constant, 1 homogenous, 2 heterogeneous. An area
    // condition, tested further down, answers 3.
    EXPECT_EQ(constantFriendly.getType(), 0);
    EXPECT_EQ(homogenousFriendly.getType(), 1);
    EXPECT_EQ(heterogeneousBoth.getType(), 2);
}

// A condition answering a fixed value.
class FixedCondition : public StrategyCondition
{
public:
    // The comparison arguments passed to the base have no effect on the result, because evaluate()
    // below ignores both tables. Strength and abort flag go through the setters and are what the
    // prerequisite looks at.
    FixedCondition(f32 value, ConditionStrength s, bool abortCondition = false)
        : StrategyCondition("fixed", Crisp, Equal, Friendly, Tanks), value(value)
    {
        setConditionStrength(s);
        setIsAbortCondition(abortCondition);
    }
    f32 evaluate(const ConditionalTable&, const ConditionalTable&, i32) override
    {
        // Counted so that a test can prove a condition was not asked at all, which the total alone
        // would not show.
        ++calls;
        return value;
    }
    f32 value;
    i32 calls = 0;
};

// A prerequisite adds up value times weight over its conditions. The strength decides whether a
// contribution counts, is dropped, or vetoes the whole sum to 0.
TEST(StrategyPrerequisiteTest, StrengthsVetoAndClip)
{
    const ConditionalTable none{};
    struct Case
    {
        f32 value, weight;
        ConditionStrength strength;
        f32 expected; // of the prerequisite with an advisory 100.0 before it
    };
    // Traced by strength: Required vetoes on a negative product, so -0.5 gives 0 while 0 passes.
    // RequiredNegative is the mirror image: 0.5 vetoes and -0.5 is added, 100 - 0.5 = 99.5.
    // Advisory adds either sign, 100 - 2 = 98. AdvisoryPositive drops a negative product and
    // AdvisoryNegative a positive one, both leaving 100. The weight applies first: 2 x 3 gives
    // 106. Strength 6 is not a known value and adds as Advisory does.
    const Case cases[] = {
        {-0.5f, 1, Required, 0.0f},
        {0.0f, 1, Required, 100.0f},
        {1.0f, -1, Required, 0.0f}, // a negative weight makes a holding condition veto
        {-1.0f, 1, ConditionStrength(1), 0.0f},
        {0.5f, 1, RequiredNegative, 0.0f},
        {-0.5f, 1, RequiredNegative, 99.5f},
        {-2.0f, 1, Advisory, 98.0f},
        {-2.0f, 1, AdvisoryPositive, 100.0f},
        {2.0f, 1, AdvisoryNegative, 100.0f},
        {2.0f, 3, AdvisoryPositive, 106.0f},
        {-2.0f, 1, ConditionStrength(6), 98.0f},
    };
    for (const Case& c : cases)
    {
        // The 100 placed first separates the outcomes: a veto wipes it out and reads 0, a dropped
        // contribution leaves it at 100.
        FixedCondition big(100.0f, Advisory), tested(c.value, c.strength);
        StrategyPrerequisite p("p");
        p.addCondition(&big, 1.0f);
        p.addCondition(&tested, c.weight);
        // A null condition is ignored and not stored, which is why the count below is 2 and not 3.
        p.addCondition(nullptr, 1.0f);
        EXPECT_FLOAT_EQ(p.evaluate(none, none, true, 1), c.expected)
            << c.value << " x " << c.weight << " strength " << c.strength;
        EXPECT_EQ(p.getNumberOfConditions(), 2);
    }
    // The veto now stands first, so the order in which conditions were added decides how many of
    // them are evaluated.
    FixedCondition veto(-0.5f, Required), later(7.0f, Advisory);
    StrategyPrerequisite p("p");
    p.addCondition(&veto, 1.0f);
    p.addCondition(&later, 1.0f);
    EXPECT_FLOAT_EQ(p.evaluate(none, none, true, 1), 0.0f);
    EXPECT_EQ(later.calls, 0) << "nothing after a veto is evaluated";
    // Without conditions the sum is 0, the same answer as a veto.
    EXPECT_FLOAT_EQ(StrategyPrerequisite("empty").evaluate(none, none, true, 1), 0.0f);
}

// A new strategy is neutral: its modifiers are all 1, so they change nothing when multiplied in.
// The second half holds the range checks, first just outside the tables and then on their last
// valid entries.
TEST(StrategyTest, NewStrategyDefaultsAndRangeChecks)
{
    Strategy s("s");
    EXPECT_EQ(s.getName(), "s");
    EXPECT_FLOAT_EQ(s.getAggression(), 0.5f);
    EXPECT_FLOAT_EQ(s.getPrerequisiteWeight(), 1.0f);
    EXPECT_FLOAT_EQ(s.getTimeLimit(), 1.0e9f);
    EXPECT_EQ(s.getPrerequisite(), nullptr);
    // The tree has 41 nodes with 6 combat strengths each, so valid indices end at 40 and 5.
    for (i32 node = 0; node < 41; ++node)
    {
        EXPECT_FLOAT_EQ(s.getTreeModifier(node), 1.0f);
        for (i32 type = 0; type < 6; ++type)
            EXPECT_FLOAT_EQ(s.getTreeModifierCombatStrength(node, type), 1.0f);
    }
    for (i32 status = 0; status < 3; ++status)
        for (i32 type = 0; type < 27; ++type)
            EXPECT_FLOAT_EQ(s.getStrategicObjectsModifier(type, status), 1.0f);
    // No specific object has been given a factor yet; asking for one must still work and answer
    // the neutral value.
    EXPECT_FLOAT_EQ(s.getSpecificObjectModifier(0), 1.0f);

    // Writes outside the tables change nothing; reads outside them answer 1.0.
    for (i32 node : {-1, 41, 1000})
    {
        // -1 and 41 lie directly outside the valid range on either side, and 1000 is far outside.
        s.setTreeModifier(node, 5.0f);
        s.setTreeModifierCombatStrength(node, 0, 5.0f);
        EXPECT_FLOAT_EQ(s.getTreeModifier(node), 1.0f) << node;
    }
    // The strengths lie in one flat array at node * 6 + strength. Node 0 with strength 6 would
    // land on entry 6, which belongs to node 1, and node 1 with strength -1 on entry 5, which
    // belongs to node 0. Both are inside the array, so checking the flat index would not catch
    // them; node and strength must be checked separately.
    s.setTreeModifierCombatStrength(0, 6, 5.0f);
    s.setTreeModifierCombatStrength(1, -1, 5.0f);
    // 27 is one past the last object type. On the next line the type is valid and the status 3 is
    // one past the last.
    s.setStrategicObjectsModifier(27, 5.0f);
    s.setStrategicObjectsModifier(3, 5.0f, 3);
    s.setStrategicObjectsModifier(-1, 5.0f, 0);
    // Held by reference, so it also shows the valid writes made at the end of the test.
    const TemperatureTreeModifiers& tree = s.getTemperatureTreeModifiers();
    for (f32 f : tree.nodes)
        EXPECT_FLOAT_EQ(f, 1.0f);
    // Scans the whole array, because a misplaced write would show up under some other node and
    // strength.
    for (f32 f : tree.combatStrengths)
        EXPECT_FLOAT_EQ(f, 1.0f);
    EXPECT_FLOAT_EQ(s.getTreeModifierCombatStrength(0, 6), 1.0f) << "type All";
    EXPECT_FLOAT_EQ(s.getStrategicObjectsModifier(27), 1.0f);
    EXPECT_FLOAT_EQ(s.getStrategicObjectsModifier(3, 3), 1.0f);
    // Asking for a whole row with a status out of range yields a row of ones, so a caller can
    // iterate it without checking.
    for (f32 f : s.getStrategicObjectsModifierRow(3))
        EXPECT_FLOAT_EQ(f, 1.0f);

    // The last valid node and strength must be accepted. They map to 40 * 6 + 5 = 245, the final
    // one of 246 entries.
    s.setTreeModifier(40, 2.0f);
    s.setTreeModifierCombatStrength(40, 5, 3.0f);
    EXPECT_FLOAT_EQ(s.getTreeModifier(40), 2.0f);
    EXPECT_FLOAT_EQ(tree.combatStrengths[40 * 6 + 5], 3.0f);
}

TEST(StrategyTest, ObjectModifierTables)
{
    Strategy s("s");
    // Without a status the factor goes into the row of each of the three statuses.
    s.setStrategicObjectsModifier(5, 2.0f);
    EXPECT_NEAR(s.getStrategicObjectsModifier(5), 2.0f, 1e-6f);
    s.setStrategicObjectsModifier(5, 0.5f, 1);
    // Reading without a status averages the rows: (2 + 0.5 + 2) / 3 = 1.5. The average may carry a
    // rounding error, hence the tolerance.
    EXPECT_NEAR(s.getStrategicObjectsModifier(5), 1.5f, 1e-6f);
    // The single rows show that the second write touched status 1 and left status 2 alone.
    EXPECT_FLOAT_EQ(s.getStrategicObjectsModifierRow(1)[5], 0.5f);
    EXPECT_FLOAT_EQ(s.getStrategicObjectsModifierRow(2)[5], 2.0f);
    // Clearing returns to the neutral 1, not to 0.
    s.clearAllStrategicObjectsModifiers();
    EXPECT_FLOAT_EQ(s.getStrategicObjectsModifier(5, 1), 1.0f);

    // The factor is kept as given; entries added before the index are 1.0.
    s.setSpecificObjectModifier(3, 2.9f);
    // A negative index is ignored, and the loop below reads it back as 1.
    s.setSpecificObjectModifier(-1, 4.0f);
    EXPECT_FLOAT_EQ(s.getSpecificObjectModifier(3), 2.9f);
    // Covers three cases: the negative index, the entries 0 to 2 filled in on the way to 3, and
    // indices past the end.
    for (i32 i : {-1, 0, 1, 2, 4, 7})
        EXPECT_FLOAT_EQ(s.getSpecificObjectModifier(i), 1.0f) << i;
    // Index 1 exists by now as a filler, so this replaces a value and does not extend the list.
    s.setSpecificObjectModifier(1, 0.5f);
    EXPECT_FLOAT_EQ(s.getSpecificObjectModifier(1), 0.5f);
}

// A strategy's score is its prerequisite's sum times the prerequisite weight, but a broken rule
// about the preceding strategy turns it into 0. The third argument of evaluate() is the strategy
// currently running, or null if there is none.
TEST(StrategyTest, PrecedingStrategiesGateTheScore)
{
    const ConditionalTable none{};
    FixedCondition holds(1.5f, Advisory);
    StrategyPrerequisite p("p");
    p.addCondition(&holds, 1.0f);
    Strategy s("s"), other("other");
    EXPECT_FLOAT_EQ(s.evaluate(none, none, nullptr, 1), 0.0f) << "no prerequisite";
    s.setPrerequisite(&p);
    s.setPrerequisiteWeight(2.0f);
    // With no rules set, it makes no difference which strategy is running: 1.5 x 2 = 3 each time.
    for (const Strategy* current : std::initializer_list<const Strategy*>{nullptr, &s, &other})
        EXPECT_FLOAT_EQ(s.evaluate(none, none, current, 1), 3.0f);

    // A strategy may name itself as required. Adding it twice or adding null is refused and
    // reported as false.
    EXPECT_TRUE(s.addRequiredPrecedingStrategy(&s));
    EXPECT_FALSE(s.addRequiredPrecedingStrategy(&s));
    EXPECT_FALSE(s.addRequiredPrecedingStrategy(nullptr));
    // Once something is required, having no current strategy fails the rule just as the wrong one
    // does.
    EXPECT_FLOAT_EQ(s.evaluate(none, none, nullptr, 1), 0.0f);
    EXPECT_FLOAT_EQ(s.evaluate(none, none, &other, 1), 0.0f);
    EXPECT_FLOAT_EQ(s.evaluate(none, none, &s, 1), 3.0f);

    Strategy t("t");
    t.setPrerequisite(&p);
    // A prohibition blocks the strategy it names and lets others through, including none at all.
    // The weight was not set here, so the score is the plain 1.5.
    EXPECT_TRUE(t.addProhibitedPrecedingStrategy(&other));
    EXPECT_FALSE(t.addProhibitedPrecedingStrategy(&other));
    EXPECT_FLOAT_EQ(t.evaluate(none, none, &other, 1), 0.0f);
    EXPECT_FLOAT_EQ(t.evaluate(none, none, nullptr, 1), 1.5f);
    EXPECT_FLOAT_EQ(t.evaluate(none, none, &s, 1), 1.5f);
}

// The abort condition is Required and negative, so it would veto wherever it counts. It does so
// when the strategy scored is itself the current one, giving 0. For another current strategy or
// none it is skipped, and the base value of 2 remains.
TEST(StrategyTest, AbortConditionsCountOnlyForTheCurrentStrategy)
{
    const ConditionalTable none{};
    FixedCondition base(2.0f, Advisory), abort(-1.0f, Required, true);
    StrategyPrerequisite p("p");
    p.addCondition(&base, 1.0f);
    p.addCondition(&abort, 1.0f);
    Strategy s("s"), other("other");
    s.setPrerequisite(&p);
    EXPECT_FLOAT_EQ(s.evaluate(none, none, &s, 1), 0.0f);
    EXPECT_FLOAT_EQ(s.evaluate(none, none, &other, 1), 2.0f);
    EXPECT_FLOAT_EQ(s.evaluate(none, none, nullptr, 1), 2.0f);
}

class StrategyManagerTest : public StrategicFixture
{
protected:
    // Members are initialised after the base class, so the instance is fetched once the fixture
    // has set up its state.
    StrategyManager& m = *StrategyManager::getInstance();
};

// Walks through the selection rules, which differ between kinds: creating a duplicate strategy or
// condition deselects the active one, while a duplicate prerequisite leaves the selection as it
// was. Selecting an unknown name clears the selection for all three.
TEST_F(StrategyManagerTest, NamesAndActiveSelections)
{
    for (const char* name : {"b", "A", "a"})
        EXPECT_TRUE(m.createStrategy(name));
    EXPECT_EQ(m.listStrategies(), "A\na\nb\n");
    EXPECT_EQ(m.getActiveStrategyName(), "a");
    // The refused name exists, yet it is not selected either; a script has to call
    // setActiveStrategy to go on working with it.
    EXPECT_FALSE(m.createStrategy("b"));
    EXPECT_EQ(m.getActiveStrategyName(), "NULL");
    EXPECT_EQ(m.getActiveStrategy(), nullptr);
    m.setActiveStrategy("A");
    EXPECT_EQ(m.getActiveStrategy(), m.getStrategy("A"));
    m.setActiveStrategy("zz");
    EXPECT_EQ(m.getActiveStrategyName(), "NULL");
    EXPECT_FALSE(m.addRequiredPrecedingStrategy("a")) << "no active strategy";

    EXPECT_TRUE(m.createPrerequisite("p"));
    EXPECT_FALSE(m.createPrerequisite("p"));
    EXPECT_EQ(m.getActivePrerequisiteName(), "p") << "the first stays active";
    EXPECT_TRUE(m.createConstantCondition("c", Crisp, Equal, Friendly, Tanks, 1.0f));
    EXPECT_EQ(m.getActiveConditionName(), "c");
    // The different kinds of condition share one set of names, so "c" is taken although the first
    // one was a constant condition.
    EXPECT_FALSE(m.createHomogenousCondition("c", Crisp, Equal, Friendly, Tanks));
    EXPECT_EQ(m.getActiveCondition(), nullptr);
    EXPECT_EQ(m.getActiveConditionName(), "");
    EXPECT_TRUE(m.createHeterogeneousCondition("h", Crisp, Equal, Friendly, Tanks, Soldiers));
    EXPECT_TRUE(m.createConstantCondition("a", Crisp, Equal, Friendly, Tanks, 1.0f)) << "its own name space";
    EXPECT_EQ(m.listConditions(), "a\nc\nh\n");
    m.setActiveCondition("h");
    EXPECT_EQ(m.getActiveCondition(), m.getCondition("h"));
    m.setActiveCondition("none");
    EXPECT_EQ(m.getActiveCondition(), nullptr);

    m.addCondition("c");
    m.addCondition("h", 0.25f);
    // An unknown condition name adds nothing, which the count of 2 confirms.
    m.addCondition("unknown");
    StrategyPrerequisite* p = m.getPrerequisite("p");
    ASSERT_EQ(p->getNumberOfConditions(), 2);
    EXPECT_FLOAT_EQ(p->getWeight(0), 1.0f);
    EXPECT_FLOAT_EQ(p->getWeight(1), 0.25f);
    m.setActivePrerequisite("nope");
    EXPECT_EQ(m.getActivePrerequisiteName(), "");
    // With no active prerequisite there is nothing to add to. The count is read through the
    // earlier pointer, which shows that "p" did not receive the condition.
    m.addCondition("c");
    EXPECT_EQ(p->getNumberOfConditions(), 2);

    m.setActiveStrategy("b");
    m.setPrerequisite("p");
    EXPECT_EQ(m.getStrategy("b")->getPrerequisite(), p);
    EXPECT_TRUE(m.addRequiredPrecedingStrategy("a"));
    EXPECT_FALSE(m.addRequiredPrecedingStrategy("a"));
    EXPECT_FALSE(m.addProhibitedPrecedingStrategy("zz"));
    // An unknown name is not ignored here: it removes the prerequisite the strategy had.
    m.setPrerequisite("zz");
    EXPECT_EQ(m.getStrategy("b")->getPrerequisite(), nullptr);
}

// There is one forced strategy for each of sides 1 and 2. A bad side is refused before the name is
// looked at and changes nothing, while an unknown name on a valid side clears what was forced
// there.
TEST_F(StrategyManagerTest, ForcedStrategies)
{
    m.createStrategy("rush");
    EXPECT_EQ(m.forceStrategy("rush", 3), "Side must be 1 or 2, current side: 3");
    EXPECT_EQ(m.forceStrategy("rush", 0), "Side must be 1 or 2, current side: 0");
    EXPECT_EQ(m.forceStrategy("rush", 1), "Strategy is activated : rush");
    EXPECT_EQ(m.getForcedStrategy(1), m.getStrategy("rush"));
    EXPECT_EQ(m.getForcedStrategy(2), nullptr);
    // Asking for a side out of range answers null, like a side with nothing forced.
    EXPECT_EQ(m.getForcedStrategy(3), nullptr);
    EXPECT_EQ(m.forceStrategy("rush", 7), "Side must be 1 or 2, current side: 7");
    EXPECT_EQ(m.getForcedStrategy(1), m.getStrategy("rush")) << "a refused side changes nothing";
    EXPECT_EQ(m.forceStrategy("slow", 1), "No active strategy chosen : slow");
    EXPECT_EQ(m.getForcedStrategy(1), nullptr);
}

// Modifiers and area conditions take an area by name and find its index when the complete calls
// run. Until then the factor reads 1 and the condition -1.
TEST_F(StrategyManagerTest, AreaReferencesResolveOnCompletion)
{
    ASSERT_TRUE(areas().create("Village", Pos2(0, 0), Pos2(50, 50), 1.0f));
    ASSERT_TRUE(areas().create("Harbour", Pos2(100, 0), Pos2(150, 40), 1.0f));
    // Taken from the manager and not assumed, so the test does not depend on how areas are
    // numbered.
    const i32 harbour = areas().findArea("Harbour")->getIndex();
    m.createStrategy("s");
    EXPECT_TRUE(m.addSpecificObjectModifier("Harbour", 0.5f));
    // Accepted although no such area exists, because the name is not checked at this point.
    EXPECT_TRUE(m.addSpecificObjectModifier("Nowhere", 3.0f));
    EXPECT_TRUE(m.createAreaCondition("ours", "Harbour", StatusOwned));
    EXPECT_TRUE(m.createAreaCondition("lost", "Nowhere", StatusOwned));
    const ConditionalTable none{};
    StrategyCondition* ours = m.getCondition("ours");
    EXPECT_EQ(ours->getType(), 3);
    EXPECT_FLOAT_EQ(ours->evaluate(none, none, 1), -1.0f) << "not completed";
    Strategy& s = *m.getStrategy("s");
    EXPECT_FLOAT_EQ(s.getSpecificObjectModifier(harbour), 1.0f);

    // Completing twice must give the same result as once: the factor stays 0.5 and is not applied
    // again to become 0.25.
    for (i32 pass = 0; pass < 2; ++pass)
    {
        m.completeStrategies();
        m.completeConditions();
        EXPECT_FLOAT_EQ(s.getSpecificObjectModifier(harbour), 0.5f) << pass;
        for (i32 i = 0; i < areas().getNumberOfAreas(); ++i)
        {
            // The factor of 3 given for "Nowhere" must not end up on any other area.
            if (i != harbour)
            {
                EXPECT_FLOAT_EQ(s.getSpecificObjectModifier(i), 1.0f) << i;
            }
        }
    }
    // The status is kept per side, so the same condition holds for side 1, which owns the harbour,
    // and fails for side 2.
    areas().findArea("Harbour")->setStatus(1, StatusOwned);
    areas().findArea("Harbour")->setStatus(2, StatusHostile);
    EXPECT_FLOAT_EQ(ours->evaluate(none, none, 1), 1.0f);
    EXPECT_FLOAT_EQ(ours->evaluate(none, none, 2), -1.0f);
    EXPECT_FLOAT_EQ(m.getCondition("lost")->evaluate(none, none, 1), -1.0f) << "an unknown area";
    // An unresolved name leaves the index at -1. The cast is valid because "lost" was made by
    // createAreaCondition.
    EXPECT_EQ(static_cast<AreaCondition*>(m.getCondition("lost"))->getAreaIndex(), -1);
}

// Fills each kind of state before the reset, including area references that have not been
// completed, and then looks for leftovers.
TEST_F(StrategyManagerTest, ResetEmptiesEverything)
{
    ASSERT_TRUE(areas().create("Village", Pos2(0, 0), Pos2(50, 50), 1.0f));
    m.createStrategy("s");
    m.addSpecificObjectModifier("Village", 2.0f);
    m.createPrerequisite("p");
    m.createAreaCondition("c", "Village", StatusOwned);
    m.forceStrategy("s", 2);
    m.setEnableDebug(true);
    EXPECT_TRUE(m.reset());
    EXPECT_EQ(m.getActiveStrategyName(), "No Strategiws");
    EXPECT_EQ(m.getActivePrerequisiteName(), "No Prerequisites");
    EXPECT_EQ(m.getActiveStrategy(), nullptr);
    EXPECT_EQ(m.getActiveCondition(), nullptr);
    EXPECT_EQ(m.getForcedStrategy(2), nullptr);
    EXPECT_FALSE(m.getEnableDebug());
    EXPECT_EQ(m.listStrategies() + m.listPrerequisites() + m.listConditions(), "");
    // Clears the area selection first, so that any name found by the check below must have been
    // put there by the complete calls. Village was created as a real area, which gives a surviving
    // reference something to select.
    areas().setActive("");
    m.completeStrategies();
    m.completeConditions();
    EXPECT_EQ(areas().getActive(), "") << "nothing pending selects an area";
}
} // namespace
} // namespace strategictest
