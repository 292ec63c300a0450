// The reset-controls action and the soldiers' entry: group and single-input modes, the mask
// that keeps a parallel sibling from driving the same input, and the own execute that succeeds.
#include "PlanTestDoubles.h"
#include "support/LogCapture.h"

#include "AIBotActionPlan/BAPAResetControls.h"
#include "AIInterfaces/InterpreterEntryFactories.h"
#include "ai/plan/EntryResetControls.h"
#include "input/InputVocabulary.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace resetcontrolstest
{
using namespace plantest;
using testsupport::LogCapture;

// The constructor and released() work as a pair: every input starts at 1, and any input found at
// another value counts as released. A test that runs several actions in a row has to refill the
// inputs itself, or earlier releases show up again.
class ResetControlsTest : public BotAndTargetFixture
{
protected:
    ResetControlsTest()
    {
        for (i32 i = 0; i < i32(io::PlayerInputSnapshot::Count); ++i)
            bot.getInputs().values[i] = 1.0f;
    }
    struct Step
    {
        bool handled, ok, finished;
    };
    // Goes through the soldiers' entry, not through the action's own execute. The flags start
    // false, so a true in the result was set by the entry.
    Step run(BAPAResetControls& action)
    {
        Step s{false, false, false};
        s.handled = entry.execute(&action, &bot, &s.ok, &s.finished);
        return s;
    }
    // The ids whose value is no longer 1.
    std::vector<i32> released()
    {
        // Ids come out in ascending order, so an expected list has to be sorted before it is
        // compared.
        std::vector<i32> ids;
        for (i32 i = 0; i < i32(io::PlayerInputSnapshot::Count); ++i)
            if (bot.getInputs().values[i] != 1.0f) ids.push_back(i);
        return ids;
    }
    EntryInfanteryResetControls entry;
};

TEST_F(ResetControlsTest, ModesAndMasks)
{
    BAPAResetControls group(true, false, true, 3);
    EXPECT_FALSE(group.hasControlMask());
    EXPECT_EQ(group.getControlMask(), 0u);
    EXPECT_EQ(group.getInputId(), 0);
    EXPECT_EQ(group.getType(), BAPSTResetControls);
    EXPECT_FALSE(group.executesItself());

    BAPAResetControls fire(io::c_PIFire, 4);
    EXPECT_TRUE(fire.hasControlMask());
    // The shift is done on a u64, because ids can lie beyond the 32 bits of a plain int.
    EXPECT_EQ(fire.getControlMask(), u64(1) << io::c_PIFire) << "exactly the input's bit";
    EXPECT_FALSE(fire.getResetAxes() || fire.getResetMouseLook() || fire.getResetButtons());
    BAPAResetControls first(io::c_PIYaw, 5);
    EXPECT_EQ(first.getControlMask(), u64(1)) << "input 0 still selects the single-input mode";

    // 63 would still fit a 64-bit mask and yet gives 0, so the bound is the number of inputs and
    // not the width of the word. 64 and -1 could not be shifted by at all.
    for (i32 bad : {52, 63, 64, -1})
        EXPECT_EQ(BAPAResetControls(bad, 6).getControlMask(), 0u) << bad;
}

TEST_F(ResetControlsTest, OwnExecuteSucceedsAtOnce)
{
    BAPAResetControls group(true, true, true, 1);
    bool ok = false, finished = false;
    // Called on the action directly, without the entry: it reports success and completion in one
    // call but leaves the inputs alone, even with all three groups selected.
    EXPECT_TRUE(group.execute(&bot, &ok, &finished));
    EXPECT_TRUE(ok && finished);
    EXPECT_TRUE(released().empty());
}

TEST_F(ResetControlsTest, GroupsReleaseTheirInputsOnly)
{
    using io::c_PIAltFire, io::c_PIFire, io::c_PIMouseLookX, io::c_PIMouseLookY, io::c_PIPitch,
        io::c_PIReload, io::c_PIRoll, io::c_PIThrottle, io::c_PIUse, io::c_PIYaw, io::c_PIMenuSelect1;
    // The axes group also covers both mouse-look inputs, so it overlaps the mouse-look group. With
    // no group selected the action still succeeds and releases nothing.
    const struct
    {
        bool axes, mouseLook, buttons;
        std::vector<i32> expected;
    } cases[] = {
        {false, false, false, {}},
        {true, false, false, {c_PIYaw, c_PIPitch, c_PIRoll, c_PIThrottle, c_PIMouseLookX, c_PIMouseLookY}},
        {false, true, false, {c_PIMouseLookX, c_PIMouseLookY}},
        {false, false, true,
         {c_PIFire, c_PIUse, c_PIMenuSelect1, c_PIMenuSelect1 + 1, c_PIMenuSelect1 + 2, c_PIAltFire,
          c_PIReload}},
    };
    for (const auto& c : cases)
    {
        // The previous case left its inputs released, so they are set back to 1 first.
        for (i32 i = 0; i < i32(io::PlayerInputSnapshot::Count); ++i)
            bot.getInputs().values[i] = 1.0f;
        BAPAResetControls action(c.axes, c.mouseLook, c.buttons, 1);
        Step s = run(action);
        EXPECT_TRUE(s.handled && s.ok && s.finished);
        // Sorted in a copy, since the table is const and lists the ids by group, not by value.
        std::vector<i32> expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(released(), expected) << c.axes << c.mouseLook << c.buttons;
    }
}

TEST_F(ResetControlsTest, ASingleInputIsReleasedWhenMappedAndABadIdIsLogged)
{
    BAPAResetControls fire(io::c_PIFire, 1);
    Step s = run(fire);
    EXPECT_TRUE(s.handled && s.ok && s.finished);
    EXPECT_EQ(released(), std::vector<i32>{io::c_PIFire});

    // The camera input is not among a bot's inputs: nothing is written.
    BAPAResetControls camera(io::c_PICameraX, 2);
    // The inputs are not refilled between the actions of this test, so the fire input stays in the
    // list from the first run on.
    EXPECT_TRUE(run(camera).finished);
    EXPECT_EQ(released(), std::vector<i32>{io::c_PIFire});

    LogCapture log;
    // An id out of range still counts as handled, ok and finished; the one log line is the only
    // sign of it.
    BAPAResetControls none(io::c_PINone, 3);
    s = run(none);
    EXPECT_TRUE(s.handled && s.ok && s.finished);
    EXPECT_EQ(log.texts(), std::vector<std::string>{"1 setInput out of range: 52. Max is: 52"});
    EXPECT_EQ(released(), std::vector<i32>{io::c_PIFire});
}

TEST_F(ResetControlsTest, TheSoldiersEntryIsRegistered)
{
    InterpreterEntryFactory factory = findInterpreterEntryFactory("InfanteryResetControls");
    // An assertion that ends the test, because the factory is called on the next line.
    ASSERT_NE(factory, nullptr);
    BAPInterpreterEntry* made = factory();
    EXPECT_EQ(made->getStatementType(), BAPSTResetControls);
    // The factory returns a raw pointer that the caller owns.
    delete made;
}
} // namespace resetcontrolstest
