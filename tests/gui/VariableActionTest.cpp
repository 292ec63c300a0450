// Variable actions: assignments, toggling, limited steps, timed motion toward a target, the
// indexed write, the text copy's length limit and the deprecated sine action's warning.
#include "GuiFixture.h"
#include "LoadBack.h"
#include "MadeData.h"

#include "gui/classes/ValueData.h"
#include "gui/classes/VariableActions.h"

#include <cmath>
#include <string>
#include <vector>

using namespace vesk::quil;
using namespace guitest;

namespace guitest
{
// A float that counts its writes and remembers the index of the last indexed one.
class WriteCountData : public Data
{
    QUIL_CLASS(WriteCountData)

    bool setFloat(System*, float v) override
    {
        ++writes;
        value = v;
        return true;
    }
    // An indexed write goes through setFloat, so it raises writes as well as storing lastIndex; a
    // test can check either one after a single call.
    bool setFloatAt(System* owner, int index, float v) override
    {
        lastIndex = index;
        return setFloat(owner, v);
    }
    float getFloat(System*) override { return value; }

    float value = 0.0f;
    int writes = 0;
    // Starts at -1, which is also a legal result in the array test, so that test reaches -1 only
    // after other indices have been stored.
    int lastIndex = -1;
};
QUIL_IMPLEMENT_CLASS(WriteCountData, "guitest::WriteCountData", Data, quilCreate<WriteCountData>)
} // namespace guitest

namespace
{
class VariableActions : public GuiFixture
{
protected:
    // Runs the action once against the fixture's own frame and state and hands back what run
    // returned. The defaults describe a button press, so a test names the record kind only where
    // it matters.
    bool runWith(Action& action, int kind = InputButtonPress, float a = 1.0f)
    {
        InputRecord r = makeRecord(kind, a, 1.0f);
        return action.run(&system, system.getFrame(), system.getState(), &r);
    }
    // An update record carries the elapsed time in its first value, which is where the timed
    // actions get their step length.
    bool frame(Action& action, float dt) { return runWith(action, InputUpdate, dt); }
    // Data the test made, released at its end.
    template <class T> T* keep(T* data)
    {
        // The list is emptied only in TearDown, after the test body's local actions have been
        // destroyed, so the data outlives the actions that point to it.
        made.push_back(data);
        return data;
    }
    FloatData* number(float v) { return keep(madeFloat(v)); }
    void TearDown() override
    {
        // Taken by reference because releaseInto wants the address of the pointer itself. This
        // runs before the base TearDown, while the fixture is still in place.
        for (Data*& d : made)
            Object::releaseInto(&d);
        GuiFixture::TearDown();
    }
    std::vector<Data*> made;
};

// One row of the table: the sign of modify decides whether limit acts as a ceiling or as a floor.
struct ModifyCase
{
    float modify;
    float limit;
    float start;
    float expected;
};

class ModifyVariable : public VariableActions, public testing::WithParamInterface<ModifyCase>
{
};
} // namespace

TEST_P(ModifyVariable, StepsAndClampsInTheStepsDirection)
{
    const ModifyCase& c = GetParam();
    ModifyVariableAction action;
    action.modifyValue = c.modify;
    action.limitValue = c.limit;
    FloatData* variable = number(c.start);
    action.variable = variable;
    // The result is false although the variable is written, so it says nothing about whether the
    // action had an effect.
    EXPECT_FALSE(runWith(action));
    EXPECT_EQ(variable->value, c.expected);
}

// With step 1 and limit 5, 4.5 would reach 5.5 and is cut to 5, and 7, already past the limit, is
// pulled back to 5. With step -1 the limit 0 is a floor, so 0.5 and -3 both end at 0. A step of 0
// has no direction, so 7 stays 7 despite the limit 0.
INSTANTIATE_TEST_SUITE_P(
    Table, ModifyVariable,
    testing::Values(ModifyCase{1.0f, 5.0f, 3.0f, 4.0f}, ModifyCase{1.0f, 5.0f, 4.5f, 5.0f},
                    ModifyCase{1.0f, 5.0f, 7.0f, 5.0f}, ModifyCase{-1.0f, 0.0f, 5.0f, 4.0f},
                    ModifyCase{-1.0f, 0.0f, 0.5f, 0.0f}, ModifyCase{-1.0f, 0.0f, -3.0f, 0.0f},
                    ModifyCase{0.0f, 0.0f, 7.0f, 7.0f}, ModifyCase{1.0f, 0.0f, -5.0f, -4.0f}));

TEST_F(VariableActions, SetVariableCopiesOnEveryRecord)
{
    SetVariableAction action;
    FloatData* variable = number(0.0f);
    FloatData* source = number(4.5f);
    EXPECT_FALSE(runWith(action)); // nothing set
    action.variable = variable;
    EXPECT_FALSE(runWith(action)); // no data
    EXPECT_EQ(variable->value, 0.0f);
    action.data = source;
    // A release copies just as a press does; this action does not look at the record kind.
    EXPECT_FALSE(runWith(action, InputButtonRelease));
    EXPECT_EQ(variable->value, 4.5f);
    // The source is read again on each run, so the second copy gives -2 and not the 4.5 seen
    // before.
    source->value = -2.0f;
    EXPECT_FALSE(frame(action, 0.1f));
    EXPECT_EQ(variable->value, -2.0f);
}

TEST_F(VariableActions, ToggleTurnsZeroIntoOneAndAnythingElseIntoZero)
{
    ToggleVariableAction action;
    EXPECT_FALSE(runWith(action));
    // Only the first element names std::pair; the list's type is deduced from it and the bare
    // braces convert to it. NAN compares unequal to zero, so it falls under "anything else" and
    // becomes 0.
    for (auto [start, expected] : {std::pair{0.0f, 1.0f}, {0.3f, 0.0f}, {-1.0f, 0.0f}, {NAN, 0.0f}})
    {
        FloatData* variable = number(start);
        action.variable = variable;
        EXPECT_FALSE(runWith(action));
        EXPECT_EQ(variable->value, expected) << start;
    }
}

TEST_F(VariableActions, SetStringCutsALongTextTo1023Characters)
{
    SetStringAction action;
    auto* variable = keep(new StringData("old", nullptr));
    // The temporary string is gone once this statement ends, so the test relies on StringData
    // keeping its own copy of the characters.
    auto* source = keep(new StringData(std::string(2000, 'x').c_str(), nullptr));
    action.variable = variable;
    EXPECT_FALSE(runWith(action));
    EXPECT_STREQ(variable->getText(), "old");
    action.data = source;
    EXPECT_FALSE(runWith(action));
    EXPECT_EQ(std::string(variable->getText()), std::string(1023, 'x'));
    // A shorter text after the long one shows that the old contents are replaced whole, with no x
    // left behind "Ready".
    auto* shortText = keep(new StringData("Ready", nullptr));
    action.data = shortText;
    EXPECT_FALSE(runWith(action));
    EXPECT_STREQ(variable->getText(), "Ready");
}

TEST_F(VariableActions, SoftActionMovesAtItsSpeedAndStopsOnTheTarget)
{
    // No speed is set, so the default applies: 100 per 1.0 of elapsed time. From 0 the steps give
    // 100 and 200; then only 50 remain, less than a step, so the third frame lands on 250 exactly
    // and the fourth stays there.
    SetVariableSoftAction action;
    FloatData* variable = number(0.0f);
    FloatData* target = number(250.0f);
    action.variable = variable;
    action.data = target;
    std::vector<float> values;
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FALSE(frame(action, 1.0f));
        values.push_back(variable->value);
    }
    EXPECT_EQ(values, (std::vector<float>{100.0f, 200.0f, 250.0f, 250.0f}));
    // Down again, from wherever the variable is; other records do nothing.
    target->value = 100.0f;
    // The press carries the same 1.0 that a frame would, so it is the record kind, not the number,
    // that keeps the variable still.
    EXPECT_FALSE(runWith(action, InputButtonPress, 1.0f));
    EXPECT_EQ(variable->value, 250.0f);
    frame(action, 1.0f);
    EXPECT_EQ(variable->value, 150.0f);
    frame(action, 1.0f);
    EXPECT_EQ(variable->value, 100.0f);
}

// A FloatData could not show this, since writing 10 over 10 looks the same as not writing; hence
// the counter. The start value is stored directly so that it does not count.
TEST_F(VariableActions, SoftActionOnTheTargetWritesNothing)
{
    SetVariableSoftAction action;
    auto* variable = keep(new WriteCountData);
    variable->value = 10.0f;
    action.variable = variable;
    action.data = number(10.0f);
    frame(action, 1.0f);
    EXPECT_EQ(variable->writes, 0);
}

TEST_F(VariableActions, SineActionBrakesOverTheLastDistance)
{
    SetVariableSineAction action;
    action.brakingDistance = 50.0f;
    FloatData* variable = number(0.0f);
    action.variable = variable;
    action.data = number(30.0f);
    frame(action, 0.1f);
    // The full step is 100 * 0.1 = 10. The target is 30 away with a braking distance of 50, so 1 -
    // 30/50 = 0.4 of the braking is done, and the cosine of that share scales the step to about
    // 8.09.
    EXPECT_NEAR(variable->value, 10.0f * std::cos(1.57075f * 0.4f), 1e-4f);
    EXPECT_NEAR(variable->value, 8.090f, 1e-3f);

    // Outside the braking distance, and without one, the motion is linear.
    FloatData* far = number(0.0f);
    action.variable = far;
    action.data = number(300.0f);
    frame(action, 0.1f);
    EXPECT_EQ(far->value, 10.0f);
    action.brakingDistance = 0.0f;
    FloatData* plain = number(0.0f);
    action.variable = plain;
    frame(action, 0.1f);
    EXPECT_EQ(plain->value, 10.0f);
}

TEST_F(VariableActions, ArrayActionTruncatesTheIndexTowardZero)
{
    SetVariableArrayAction action;
    auto* variable = keep(new WriteCountData);
    action.variable = variable;
    action.data = number(7.0f);
    EXPECT_FALSE(runWith(action)); // no index
    // Without index data the write is dropped altogether; it does not fall back to element 0.
    EXPECT_EQ(variable->writes, 0);
    // Rounding down would turn -0.5 into -1, and rounding to nearest would turn 2.7 into 3. The
    // last row shows that a negative index is passed on to the data unchanged, not rejected.
    for (auto [index, element] : {std::pair{2.7f, 2}, {-0.5f, 0}, {1.9f, 1}, {-1.5f, -1}})
    {
        FloatData* indexData = number(index);
        action.index = indexData;
        EXPECT_FALSE(runWith(action));
        EXPECT_EQ(variable->lastIndex, element) << index;
        EXPECT_EQ(variable->value, 7.0f);
    }
}

TEST_F(VariableActions, SinusActionWarnsOnLoadAndOnRegistration)
{
    const std::string warning =
        "Quil: Warning: DEPRECATED, SetVariableSinusAction should be replaced with SetVariableSineAction\r\n";
    LoadBack file;
    auto* sinus = new SetVariableSinusAction;
    sinus->brakingDistance = 12.0f;
    file.root->action = sinus;
    ASSERT_TRUE(file.reload()) << file.target.logLines.text;
    // Creating the action with new and saving it log nothing on the source side; the warning
    // appears on the target, where it is loaded.
    EXPECT_EQ(file.source.logLines.count(warning), 0);
    Action* action = file.loadedRoot()->action;
    ASSERT_NE(action, nullptr);
    // Loading keeps the deprecated class and does not swap in the sine action, which is also what
    // makes the cast below valid.
    ASSERT_EQ(action->getClassInfo(), SetVariableSinusAction::classInfo());
    EXPECT_EQ(static_cast<SetVariableSinusAction*>(action)->brakingDistance, 12.0f);
    EXPECT_EQ(file.target.logLines.count(warning), 1);

    // Registration is checked on the fixture's own system, whose log is separate from the two in
    // LoadBack, so the count starts afresh.
    Object* registered = nullptr;
    ASSERT_TRUE(Object::createAndRegister(&system, &registered, SetVariableSinusAction::classInfo()));
    EXPECT_EQ(system.logLines.count(warning), 1);
    Object::releaseTree(&system, &registered);
}
