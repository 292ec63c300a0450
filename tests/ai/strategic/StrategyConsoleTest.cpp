// The console object "aiStrategy" as a strategy script uses it: creates, configures and
// compares through console lines, and the refusals of members without their target.
#include "StrategicTestSupport.h"

#include "ai/strategic/StrategyManager.h"

#include <gtest/gtest.h>

namespace strategictest
{
namespace
{
// The answer expected when a member needs an active strategy or condition and none is selected. It
// is the same text for properties such as aggression and for methods such as getTreeModifier.
constexpr const char* NotActive = "Unknown object or method!";

class StrategyConsoleMembersTest : public StrategicFixture
{
};

// Compares the whole list, so adding, removing, renaming or reordering a registration fails here,
// and so does a changed argument type. The trailing range shows optional arguments:
// setStrategicObjectsModifier takes 2-3 because its status may be left out, and addCondition takes
// 1-2 because its weight may be.
TEST_F(StrategyConsoleMembersTest, SignaturesInRegistrationOrder)
{
    // Type names that recur in the signatures. The last one holds the four arguments that the
    // constant, homogenous and heterogeneous creators share after the condition's name.
    const std::string node = "TemperatureTreeNode", strength = "CombatStrengthType",
                      type = "AIStrategicObject::StrategicObjectType", status = "StatusMap::Status",
                      words = "StrategyCondition::CompareType, StrategyCondition::Compare, "
                              "StrategyCondition::ConditionSide, StrategyCondition::Conditional";
    EXPECT_EQ(consoleMembers("aiStrategy"),
              (std::vector<std::string>{
                  "createStrategy void (std::string) 1-1",
                  "setActiveStrategy void (std::string) 1-1",
                  "getActiveStrategyName std::string () 0-0",
                  "aggression float (float) get/set",
                  "timeLimit float (float) get/set",
                  "getPrerequisiteWeight float () 0-0",
                  "setPrerequisiteWeight void (float) 1-1",
                  "listStrategies std::string () 0-0",
                  "setTreeModifier float (" + node + ", float) 2-2",
                  "getTreeModifier float (" + node + ") 1-1",
                  "setTreeModifierCombatStrength float (" + node + ", " + strength + ", float) 3-3",
                  "getTreeModifierCombatStrength float (" + node + ", " + strength + ") 2-2",
                  "numberOfAttacks int (int) get/set",
                  "numberOfDefences int (int) get/set",
                  "setPrerequisite void (std::string) 1-1",
                  "addRequiredPrecedingStrategy bool (std::string) 1-1",
                  "addProhibitedPrecedingStrategy bool (std::string) 1-1",
                  "setStrategicObjectsModifier void (" + type + ", float, " + status + ") 2-3",
                  "getStrategicObjectsModifier float (" + type + ", " + status + ") 1-2",
                  "clearAllStrategicObjectsModifiers void () 0-0",
                  "addSpecificObjectModifier bool (std::string, float) 2-2",
                  "completeStrategies void () 0-0",
                  "createPrerequisite void (std::string) 1-1",
                  "setActivePrerequisite void (std::string) 1-1",
                  "getActivePrerequisiteName std::string () 0-0",
                  "listPrerequisites std::string () 0-0",
                  "addCondition void (std::string, float) 1-2",
                  "setActiveCondition void (std::string) 1-1",
                  "getActiveConditionName std::string () 0-0",
                  "listConditions std::string () 0-0",
                  "createConstantCondition bool (std::string, " + words + ", float) 6-6",
                  "createHomogenousCondition bool (std::string, " + words + ") 5-5",
                  "createHeterogeneousCondition bool (std::string, " + words +
                      ", StrategyCondition::Conditional) 6-6",
                  "createAreaCondition bool (std::string, std::string, " + status + ") 3-3",
                  "setConditionStrength void (StrategyCondition::ConditionStrength) 1-1",
                  "getConditionStrength StrategyCondition::ConditionStrength () 0-0",
                  "setIsAbortCondition void (bool) 1-1",
                  "isAbortCondition bool () 0-0",
                  "completeConditions void () 0-0",
                  "targetValue float (float) get/set",
                  "forceStrategy std::string (std::string, int) 2-2",
                  "enableDebug bool (bool) get/set",
                  "thresholdSpeed float (float) get/set",
              }));
}

class StrategyConsoleTest : public StrategicFixture
{
protected:
    StrategyManager& manager() { return *StrategyManager::getInstance(); }
};

// One long script rather than independent cases: each row runs on the state the earlier rows left,
// so moving or removing a row can change the answers after it. The checks after the loop then look
// past the console, at the objects the manager holds.
TEST_F(StrategyConsoleTest, AScriptBuildsStrategiesAndPrerequisites)
{
    struct Step
    {
        const char* line;
        // The complete text expected back; it is empty where a command succeeds without a result.
        const char* answer;
    };
    // Rows whose answers need a reason: names sort by character code, so "A" comes before "a".
    // Flank is set to 2 for each status and then to 0.5 for Hostile, so reading it without a
    // status gives the mean, (2 + 0.5 + 2) / 3 = 1.5. Creating a strategy or condition whose name
    // is taken clears the active selection, hence the refusals right after; a repeated
    // prerequisite keeps its selection. Village need not exist, since area names are accepted
    // before they are looked up. forceStrategy checks the side before the name.
    const Step steps[] = {
        {"aiStrategy.aggression", NotActive},
        {"aiStrategy.targetValue", NotActive},
        {"aiStrategy.getTreeModifier TTNTop", NotActive},
        {"aiStrategy.listStrategies", ""},
        {"aiStrategy.createStrategy b", ""},
        {"aiStrategy.createStrategy A", ""},
        {"aiStrategy.createStrategy a", ""},
        {"aiStrategy.listStrategies", "A\na\nb\n"},
        {"aiStrategy.getActiveStrategyName", "a"},
        {"aiStrategy.aggression", "0.5"},
        {"aiStrategy.aggression 0.75", ""},
        {"aiStrategy.aggression", "0.75"},
        {"aiStrategy.numberOfAttacks 3", ""},
        {"aiStrategy.numberOfAttacks", "3"},
        {"aiStrategy.numberOfDefences", "0"},
        {"aiStrategy.timeLimit 120", ""},
        {"aiStrategy.timeLimit", "120"},
        {"aiStrategy.setPrerequisiteWeight 2", ""},
        {"aiStrategy.getPrerequisiteWeight", "2"},
        {"aiStrategy.setTreeModifier TTNTop 2", ""},
        {"aiStrategy.getTreeModifier TTNTop", "2"},
        {"aiStrategy.getTreeModifier NoSuchNode", "1"},
        {"aiStrategy.setTreeModifierCombatStrength TTNTop CSTAir 3", ""},
        {"aiStrategy.getTreeModifierCombatStrength TTNTop CSTAir", "3"},
        {"aiStrategy.setStrategicObjectsModifier Flank 2", ""},
        {"aiStrategy.setStrategicObjectsModifier Flank 0.5 Hostile", ""},
        {"aiStrategy.getStrategicObjectsModifier Flank Hostile", "0.5"},
        {"aiStrategy.getStrategicObjectsModifier Flank", "1.5"},
        {"aiStrategy.getStrategicObjectsModifier Flank Unknown", "1"},
        {"aiStrategy.clearAllStrategicObjectsModifiers", ""},
        {"aiStrategy.getStrategicObjectsModifier Flank", "1"},
        {"aiStrategy.createStrategy b", ""},
        {"aiStrategy.getActiveStrategyName", "NULL"},
        {"aiStrategy.aggression", NotActive},
        {"aiStrategy.setActiveStrategy b", ""},
        {"aiStrategy.addRequiredPrecedingStrategy a", "1"},
        {"aiStrategy.addRequiredPrecedingStrategy a", "0"},
        {"aiStrategy.addProhibitedPrecedingStrategy nobody", "0"},
        {"aiStrategy.createConstantCondition tanks Crisp >= Friendly HeavyAttack 2", "1"},
        {"aiStrategy.createConstantCondition tanks Crisp >= Friendly HeavyAttack 2", "0"},
        {"aiStrategy.targetValue", NotActive},
        {"aiStrategy.setActiveCondition tanks", ""},
        {"aiStrategy.getActiveConditionName", "tanks"},
        {"aiStrategy.targetValue", "0"},
        {"aiStrategy.targetValue 1.5", ""},
        {"aiStrategy.targetValue", "1.5"},
        {"aiStrategy.getConditionStrength", "Required"},
        {"aiStrategy.setConditionStrength Advisory", ""},
        {"aiStrategy.getConditionStrength", "Advisory"},
        {"aiStrategy.isAbortCondition", "0"},
        {"aiStrategy.setIsAbortCondition 1", ""},
        {"aiStrategy.isAbortCondition", "1"},
        {"aiStrategy.createHomogenousCondition even Fuzzy = Both Infantery", "1"},
        {"aiStrategy.createHeterogeneousCondition mix FuzzySqr EqualGreater Enemy Air Naval", "1"},
        {"aiStrategy.createAreaCondition home Village Owned", "1"},
        {"aiStrategy.listConditions", "even\nhome\nmix\ntanks\n"},
        {"aiStrategy.createPrerequisite strong", ""},
        {"aiStrategy.createPrerequisite strong", ""},
        {"aiStrategy.getActivePrerequisiteName", "strong"},
        {"aiStrategy.addCondition tanks", ""},
        {"aiStrategy.addCondition mix 0.5", ""},
        {"aiStrategy.listPrerequisites", "strong\n"},
        {"aiStrategy.setPrerequisite strong", ""},
        {"aiStrategy.addSpecificObjectModifier Village 0.5", "1"},
        {"aiStrategy.completeStrategies", ""},
        {"aiStrategy.completeConditions", ""},
        {"aiStrategy.forceStrategy x 3", "Side must be 1 or 2, current side: 3"},
        {"aiStrategy.forceStrategy b 2", "Strategy is activated : b"},
        {"aiStrategy.forceStrategy x 1", "No active strategy chosen : x"},
        {"aiStrategy.enableDebug", "0"},
        {"aiStrategy.enableDebug 1", ""},
        {"aiStrategy.enableDebug", "1"},
    };
    // A mismatch does not stop the loop, so one wrong answer early on can bring further failures
    // that merely follow from it. The printed line tells which row failed.
    for (const Step& s : steps)
        EXPECT_EQ(line(s.line), s.answer) << s.line;

    // The pointer and the count are asserted, not just expected, because the lines below
    // dereference the one and index by the other.
    StrategyPrerequisite* strong = manager().getPrerequisite("strong");
    ASSERT_NE(strong, nullptr);
    // Creating "strong" a second time neither emptied it nor deselected it, so both addCondition
    // rows landed here, in call order: tanks first, then mix.
    ASSERT_EQ(strong->getNumberOfConditions(), 2);
    EXPECT_FLOAT_EQ(strong->getWeight(0), 1.0f) << "one argument: weight 1.0";
    EXPECT_FLOAT_EQ(strong->getWeight(1), 0.5f);
    Strategy* b = manager().getStrategy("b");
    // setPrerequisite acts on the active strategy, which is "b" since the setActiveStrategy row.
    EXPECT_EQ(b->getPrerequisite(), strong);
    // The later attempt to force the unknown "x" was for side 1 and leaves side 2 as it was.
    EXPECT_EQ(manager().getForcedStrategy(2), b);

    // The words reached the conditions: crisp ">=" on the own HeavyAttack entry against 2
    // with target 1.5, FuzzySqr of the opposing Air against Naval.
    ConditionalTable own{}, opposing{};
    // Three entries are enough for the three conditions; the braces above set the others to zero.
    own[11] = 4.0f;
    opposing[7] = 1.0f;
    opposing[3] = 4.0f;
    // 4 - 2 = 2 reaches the target of 1.5, so the crisp answer is 1. The 2 is the constant given
    // at creation, while the 1.5 came later through targetValue; they are separate values.
    EXPECT_FLOAT_EQ(manager().getCondition("tanks")->evaluate(own, opposing, 1), 1.0f);
    // Air is 1 and Naval is 4, so the difference is -3. Squaring keeps the sign, which gives -9
    // and not 9.
    EXPECT_FLOAT_EQ(manager().getCondition("mix")->evaluate(own, opposing, 1), -9.0f);
    // Sets own Infantery against opposing Infantery; neither was filled in, so the difference is
    // 0.
    EXPECT_FLOAT_EQ(manager().getCondition("even")->evaluate(own, opposing, 1), 0.0f);
    EXPECT_EQ(manager().getEnableDebug(), true);

    // Resets through the console, as a script would. Afterwards the name getters answer fixed
    // phrases for an empty manager, unlike the "NULL" given when strategies exist but none is
    // selected. The spelling is part of the expected text. The pointers fetched above are not used
    // past this point.
    line("AI.reset");
    EXPECT_EQ(line("aiStrategy.getActiveStrategyName"), "No Strategiws");
    EXPECT_EQ(line("aiStrategy.getActivePrerequisiteName"), "No Prerequisites");
    EXPECT_EQ(line("aiStrategy.listStrategies"), "");
}

// Covers words that parse to no known value and a number that does not parse. Setters must leave
// the strategy as it was, while a condition is still created and treats its unknown word as an
// empty table entry.
TEST_F(StrategyConsoleTest, UnknownWordsAndBadArguments)
{
    // Creating the strategy also makes it active, so the lines below act on "s" without selecting
    // it.
    line("aiStrategy.createStrategy s");
    // An unknown object-type or status word writes nothing.
    line("aiStrategy.setStrategicObjectsModifier NoSuchType 5");
    // The status is optional, but a word that is given and not recognised does not fall back to
    // setting each status; the call writes nothing.
    line("aiStrategy.setStrategicObjectsModifier Flank 5 Unknown");
    // A reference to the manager's own object, so it shows what the console lines change,
    // including the aggression line at the end.
    const Strategy& s = *manager().getStrategy("s");
    // Goes through the full table, 3 statuses by 27 types, so a word mistaken for some other valid
    // index would be noticed too.
    for (i32 status = 0; status < 3; ++status)
        for (i32 type = 0; type < 27; ++type)
            EXPECT_FLOAT_EQ(s.getStrategicObjectsModifier(type, status), 1.0f);
    // "All" is a word for the strength but has no entry of its own in the table, so reading it
    // gives the neutral 1.
    EXPECT_EQ(line("aiStrategy.getTreeModifierCombatStrength TTNTop All"), "1");
    // A condition on an unknown conditional word reads 0.0.
    EXPECT_EQ(line("aiStrategy.createConstantCondition odd Fuzzy >= Friendly NoSuchWord 2"), "1");
    // With 100 in each entry, reading any real one would give 100 - 2 = 98. The expected -2 is 0 -
    // 2, which shows that the table was not read at all.
    ConditionalTable full;
    full.fill(100.0f);
    EXPECT_FLOAT_EQ(manager().getCondition("odd")->evaluate(full, full, 1), -2.0f);
    // A number that does not read refuses the call.
    line("aiStrategy.aggression lots");
    // 0.5 is the value a new strategy starts with, so the refused line has not put a 0 or anything
    // else in its place.
    EXPECT_FLOAT_EQ(s.getAggression(), 0.5f);
}
} // namespace
} // namespace strategictest
