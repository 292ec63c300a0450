/*
 * Checks how an InteractionState turns "pointer inside" and "enabled" into a level, a blend that
 * follows it, and events for a node. Each step() compares the new conditions with the stored ones
 * and sends the differences, so the tests step through a sequence and read the journal after each
 * change. Level and blend are floats that also hold a flag: inside for the level, focus for the
 * blend. A lock count on the system freezes the focus.
 */
#include "GuiTestSupport.h"

#include <gtest/gtest.h>

using namespace vesk::quil;
using namespace guitest;

namespace
{
struct EncodingCase
{
    float value;
    float magnitude;
    bool flag;
};

class StateEncoding : public testing::TestWithParam<EncodingCase>
{
};

class InteractionSteps : public testing::Test
{
protected:
    void SetUp() override
    {
        journal().clear();
        node.recordUpdates = false;
    }
    void TearDown() override { journal().clear(); }
    TestSystem system;
    RecorderNode node{"n"};
    Frame frame;
};
} // namespace

// A flagged value is stored as -(magnitude + 1). The added 1 lets a magnitude of 0 carry the flag,
// as -1; 0.5 becomes -1.5.
TEST_P(StateEncoding, NegativeValuesCarryTheFlag)
{
    const EncodingCase& c = GetParam();
    EXPECT_EQ(InteractionState::magnitudeOf(c.value), c.magnitude);
    EXPECT_EQ(InteractionState::flagOf(c.value), c.flag);
    EXPECT_EQ(InteractionState::encode(c.magnitude, c.flag), c.value);
}

INSTANTIATE_TEST_SUITE_P(Values, StateEncoding,
                         testing::Values(EncodingCase{0.0f, 0.0f, false}, EncodingCase{2.0f, 2.0f, false},
                                         EncodingCase{-1.0f, 0.0f, true}, EncodingCase{-3.0f, 2.0f, true},
                                         EncodingCase{-4.0f, 3.0f, true}, EncodingCase{-1.5f, 0.5f, true}));

// The last two arguments of step() are inside and enabled. At 3 per second, 0.5 seconds takes the
// blend from 0 to 1.5, and the next step stops at 2.
TEST(InteractionState, BlendFollowsTheLevelAtThreePerSecond)
{
    InteractionState s;
    s.setLevel(2.0f, true);
    s.blend = InteractionState::encode(0.0f, true);
    EXPECT_EQ(s.getBlendRate(), 3.0f);
    s.step(nullptr, nullptr, nullptr, 0.5f, true, true);
    EXPECT_FLOAT_EQ(s.getBlend(), 1.5f);
    EXPECT_TRUE(s.hasFocus());
    s.step(nullptr, nullptr, nullptr, 0.5f, true, true);
    EXPECT_FLOAT_EQ(s.getBlend(), 2.0f) << "stops at the level";
    EXPECT_EQ(s.getBlendRate(), 0.0f);
    // The blend moves before the level changes: this step leaves it at 2 and sets level 0. The
    // next 0.5 seconds then brings it to 0.5; had this step used the new level, it would already
    // be lower.
    s.step(nullptr, nullptr, nullptr, 0.25f, true, false);
    EXPECT_EQ(s.getLevel(), 0.0f);
    EXPECT_EQ(s.getBlendRate(), -3.0f);
    s.step(nullptr, nullptr, nullptr, 0.5f, true, false);
    EXPECT_FLOAT_EQ(s.getBlend(), 0.5f);
    s.step(nullptr, nullptr, nullptr, 10.0f, true, false);
    EXPECT_FLOAT_EQ(s.getBlend(), 0.0f);
}

TEST_F(InteractionSteps, EnteringSendsEnableGainFocusAndPointerIn)
{
    InteractionState s;
    s.step(&system, &node, &frame, 0.0f, true, true);
    EXPECT_EQ(journal(), (std::vector<std::string>{"n:Enable", "n:GainFocus", "n:PointerIn"}));
    EXPECT_EQ(s.getLevel(), 2.0f);
    EXPECT_TRUE(s.isPointerInside());
    EXPECT_TRUE(s.hasFocus());

    journal().clear();
    s.step(&system, &node, &frame, 0.0f, true, true);
    EXPECT_TRUE(journal().empty()) << "the pointer did not move";
    system.setPointerXY(5.0f, 0.0f);
    s.step(&system, &node, &frame, 0.0f, true, true);
    EXPECT_EQ(journal(), (std::vector<std::string>{"n:PointerMove"}));

    journal().clear();
    // The focus is reported lost before the pointer is reported out. Level 1 remains because the
    // node is still enabled.
    s.step(&system, &node, &frame, 0.0f, false, true);
    EXPECT_EQ(journal(), (std::vector<std::string>{"n:LostFocus", "n:PointerOut"}));
    EXPECT_EQ(s.level, 1.0f) << "enabled, pointer outside";
    EXPECT_FALSE(s.hasFocus());

    journal().clear();
    s.step(&system, &node, &frame, 0.0f, false, false);
    EXPECT_EQ(journal(), (std::vector<std::string>{"n:Disable"}));
    EXPECT_EQ(s.level, 0.0f);
}

TEST_F(InteractionSteps, HeldSelectSurvivesLeavingAndReentering)
{
    InteractionState s;
    s.step(&system, &node, &frame, 0.0f, true, true);
    // Stands in for a held select. Coming back in sends no Enable, since the level did not drop to
    // 0 in between.
    s.setLevel(3.0f, true);
    journal().clear();
    s.step(&system, &node, &frame, 0.0f, false, true);
    EXPECT_EQ(s.level, 3.0f) << "level 3, inside flag clear";
    EXPECT_EQ(journal(), (std::vector<std::string>{"n:LostFocus", "n:PointerOut"}));
    journal().clear();
    s.step(&system, &node, &frame, 0.0f, true, true);
    EXPECT_EQ(s.level, -4.0f) << "level 3 with the inside flag";
    EXPECT_EQ(journal(), (std::vector<std::string>{"n:GainFocus", "n:PointerIn"}));
}

TEST_F(InteractionSteps, LockKeepsTheFocusAndSendsLostFocusEveryUpdate)
{
    InteractionState s;
    s.step(&system, &node, &frame, 0.0f, true, true);
    system.incLockCount();
    journal().clear();
    // The lock refuses the loss of focus, so the state still has it at the next step and LostFocus
    // is sent again. Disable goes out once, as the level does change.
    for (int i = 0; i < 3; ++i)
        s.step(&system, &node, &frame, 0.0f, false, false);
    EXPECT_EQ(journal(),
              (std::vector<std::string>{"n:LostFocus", "n:Disable", "n:LostFocus", "n:LostFocus"}));
    EXPECT_TRUE(s.hasFocus());
    EXPECT_TRUE(s.isFocusLocked(&system));
    EXPECT_FALSE(s.setFocus(&system, false)) << "refused under the lock";
    system.decLockCount();
    EXPECT_FALSE(s.isFocusLocked(&system));
    // The answer tells whether the focus changed, so the second identical call gives false.
    EXPECT_TRUE(s.setFocus(&system, false));
    EXPECT_FALSE(s.setFocus(&system, false)) << "no change";
}

TEST_F(InteractionSteps, LockedFocusOutsideSendsPointerMoveOutWhenThePointerMoves)
{
    InteractionState s;
    s.step(&system, &node, &frame, 0.0f, true, true);
    s.step(&system, &node, &frame, 0.0f, false, true);
    // The step outside took the focus away. It is given back before the lock is taken, because the
    // lock freezes it as it stands.
    s.setFocus(&system, true);
    system.incLockCount();
    journal().clear();
    s.step(&system, &node, &frame, 0.0f, false, true);
    EXPECT_TRUE(journal().empty());
    system.setPointerXY(1.0f, 1.0f);
    s.step(&system, &node, &frame, 0.0f, false, true);
    EXPECT_EQ(journal(), (std::vector<std::string>{"n:PointerMoveOut"}));
    system.decLockCount();
}

TEST_F(InteractionSteps, StepToLevelSetsTheCallersLevelWithoutEnable)
{
    InteractionState s;
    // The caller picks the level, so leaving 0 sends no Enable. The inside flag is still added:
    // level 1 is stored as -2.
    s.stepToLevel(&system, &node, &frame, 0.0f, true, true, 1.0f);
    EXPECT_EQ(journal(), (std::vector<std::string>{"n:GainFocus", "n:PointerIn"}));
    EXPECT_EQ(s.level, -2.0f) << "level 1 with the inside flag";
    journal().clear();
    s.stepToLevel(&system, &node, &frame, 0.0f, false, true, 3.0f);
    EXPECT_EQ(journal(), (std::vector<std::string>{"n:LostFocus", "n:PointerOut"}));
    EXPECT_EQ(s.level, 3.0f);
}

TEST_F(InteractionSteps, NoSubtreeSendsNothing)
{
    InteractionState s;
    // Without a node there is no receiver for events, yet level and focus must still advance.
    s.step(&system, nullptr, nullptr, 0.0f, true, true);
    EXPECT_EQ(s.getLevel(), 2.0f);
    EXPECT_TRUE(s.hasFocus());
    EXPECT_TRUE(journal().empty());
}
