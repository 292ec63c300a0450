/*
 * Checks how an animation state chooses the index of the next state: from ranges on the player's
 * inputs, at the end of its animation, from a list of idles, from a named return state and from a
 * table of other states. Indexes follow the order in which a test creates its states, starting at
 * 0, so the creation order fixes the numbers expected. Targets are set by name and looked up when
 * first needed; several tests then look at what a failed look-up leaves behind.
 */
#include "AnimationTestSupport.h"

#include "foundation/Random.h"
#include "input/PlayerInputSnapshot.h"

#include <cmath>

using namespace vesk::tyr3;
using namespace vesk::tyr3::geom;
using namespace geomtest;

namespace
{
class AsmTransitionTest : public AnimationFixture
{
protected:
    AsmState& make(const std::string& name) { return *machine().createState(name); }
    // Appends a condition on one input and hands back a reference into the vector. The next call
    // may move the vector's storage, so finish changing the result before adding another
    // transition.
    AsmTransition& transition(AsmState& s, i32 input, float min, float max, const std::string& target)
    {
        AsmTransition t;
        t.input1 = input;
        t.min1 = min;
        t.max1 = max;
        t.targetName = target;
        s.transitions.push_back(t);
        return s.transitions.back();
    }
    // Drops the three speed factors, for tests that compare just the index.
    i32 evaluate(AsmState& s, float t = 0.0f)
    {
        float a = 0, b = 0, c = 0;
        return s.evaluateTransitions(inputs, a, b, c, t);
    }

    io::PlayerInputSnapshot inputs;
};

TEST_F(AsmTransitionTest, ThePoseTargetIsDoneOnlyOutsideTheAnimation)
{
    AsmState& s = make("Lb_Fall");
    s.whenDoneName = "_POSE_";
    s.whenDoneIndex = AsmUnresolved;
    // The end point 1.0 still counts as inside. NaN fails both range comparisons, so it gives no
    // target either.
    EXPECT_EQ(s.getDoneTransition(0.5f, ""), -1);
    EXPECT_EQ(s.getDoneTransition(1.0f, ""), -1);
    EXPECT_EQ(s.getDoneTransition(1.5f, ""), AsmPoseTarget);
    EXPECT_EQ(s.getDoneTransition(-0.1f, ""), AsmPoseTarget);
    EXPECT_EQ(s.getDoneTransition(std::nanf(""), ""), -1);
}

TEST_F(AsmTransitionTest, AMissingWhenDoneTargetFallsBackToItemsOrRandomTransitions)
{
    AsmState& s = make("Ub_Throw");
    make("Ub_ThrowGrenade");
    s.whenDoneName = "Ub_Nowhere";
    s.whenDoneIndex = AsmUnresolved;
    EXPECT_EQ(s.getDoneTransition(2.0f, ""), -1);
    // With the failed look-up stored, the fallbacks below answer even at 0.5, inside the
    // animation.
    EXPECT_EQ(s.whenDoneIndex, AsmNoTarget);

    s.transitionItem = true;
    // The item's name is appended to the state's own: Ub_Throw and Grenade give Ub_ThrowGrenade,
    // state 1.
    EXPECT_EQ(s.getDoneTransition(0.5f, "Grenade"), 1);
    EXPECT_EQ(s.getDoneTransition(0.5f, "Knife"), AsmNoTarget);

    s.transitionItem = false;
    s.randomTransitionNames = {"Ub_ThrowGrenade", "Ub_Later"};
    s.randomTransitionIndexes = {AsmUnresolved, AsmUnresolved};
    crtSrand(7);
    for (int i = 0; i < 20; ++i)
    {
        // A draw of the first name gives 1, a draw of the unknown second one -1.
        const i32 r = s.getDoneTransition(0.5f, "");
        EXPECT_TRUE(r == 1 || r == -1) << r;
    }
    EXPECT_EQ(s.randomTransitionIndexes[0], 1);
    // An unknown random target stays unresolved and is found once its state exists.
    EXPECT_EQ(s.randomTransitionIndexes[1], AsmUnresolved);
    // Third state made, hence index 2 below. The 40 draws leave the random choice room to land on
    // the second name.
    make("Ub_Later");
    bool found = false;
    for (int i = 0; i < 40 && !found; ++i)
        found = s.getDoneTransition(0.5f, "") == 2;
    EXPECT_TRUE(found);
}

TEST_F(AsmTransitionTest, ConditionsTestTheInputsWithUnsetInputsReadingZero)
{
    struct Case
    {
        const char* what;
        float min, max;
        bool set;
        float value;
        bool fires;
    };
    const Case cases[] = {
        {"open range, value set", -999999.0f, 999999.0f, true, 0.7f, true},
        {"open range, input unset", -999999.0f, 999999.0f, false, 0.7f, true},
        {"lower bound, input unset", 0.5f, 999999.0f, false, 0.7f, false},
        {"lower bound, value set", 0.5f, 999999.0f, true, 0.7f, true},
        {"bounds are inclusive", 0.5f, 0.7f, true, 0.7f, true},
        {"below the range", 0.5f, 999999.0f, true, 0.2f, false},
        {"not a number", -999999.0f, 999999.0f, true, std::nanf(""), false},
    };
    for (const Case& c : cases)
    {
        // Starting over for each case makes Lb_Stand state 0 and Lb_Walk state 1 again, so a
        // result of 0 means that the state stayed where it was.
        AnimationStateMachine::init();
        AsmState& s = make("Lb_Stand");
        make("Lb_Walk");
        transition(s, 3, c.min, c.max, "Lb_Walk");
        inputs = {};
        if (c.set)
        {
            // Bit n of the mask marks values[n] as set.
            inputs.mappedMask = u64(1) << 3;
            inputs.values[3] = c.value;
        }
        EXPECT_EQ(evaluate(s), c.fires ? 1 : 0) << c.what;
    }
}

TEST_F(AsmTransitionTest, TheFirstMatchingTransitionWinsAndSecondConditionsMustHoldToo)
{
    AsmState& s = make("Lb_Stand");
    make("Lb_Walk");
    make("Lb_Run");
    make("Lb_Crouch");
    AsmTransition& both = transition(s, 3, 0.5f, 999999.0f, "Lb_Run");
    both.input2 = 13;
    both.min2 = 0.5f;
    both.max2 = 999999.0f;
    transition(s, 3, 0.5f, 999999.0f, "Lb_Walk");
    transition(s, 3, 0.5f, 999999.0f, "Lb_Crouch");
    s.transitions.push_back(AsmTransition{}); // no condition: never fires
    // Input 13 is mapped but still 0, below 0.5, so the first transition fails on its second
    // condition.
    inputs.mappedMask = (u64(1) << 3) | (u64(1) << 13);
    inputs.values[3] = 1.0f;
    EXPECT_EQ(evaluate(s), 1); // walk: the run key is up
    inputs.values[13] = 1.0f;
    EXPECT_EQ(evaluate(s), 2);
    inputs.values[3] = 0.0f;
    EXPECT_EQ(evaluate(s), 0); // the state returns to itself
    // A resolved transition gives up its name and works by its index from then on.
    EXPECT_TRUE(s.transitions[0].targetName.empty());
}

TEST_F(AsmTransitionTest, AnUnknownTargetIsSkippedAfterItsLookUp)
{
    AsmState& s = make("Lb_Stand");
    make("Lb_Walk");
    transition(s, 3, -999999.0f, 999999.0f, "Lb_Nowhere");
    transition(s, 3, -999999.0f, 999999.0f, "Lb_Walk");
    // The first call ends at the transition whose look-up fails; later calls pass over it and
    // reach Lb_Walk.
    EXPECT_EQ(evaluate(s), AsmNoTarget);
    EXPECT_EQ(s.transitions[0].targetIndex, AsmNoTarget);
    EXPECT_EQ(evaluate(s), 1);
    make("Lb_Nowhere"); // too late: resolution is one-way
    EXPECT_EQ(evaluate(s), 1);
}

TEST_F(AsmTransitionTest, EvaluationHandsOutTheSpeedFactors)
{
    AsmState& s = make("Lb_Sprint");
    s.speed[0] = 1.5f;
    s.speed[1] = 0.25f;
    s.speed[2] = 3.0f;
    float a = 0, b = 0, c = 0;
    EXPECT_EQ(s.evaluateTransitions(inputs, a, b, c, 0.0f), 0);
    EXPECT_EQ(a, 1.5f);
    EXPECT_EQ(b, 0.25f);
    EXPECT_EQ(c, 3.0f);
}

TEST_F(AsmTransitionTest, AMissingReturnStateIsLoggedOnceAndFoundLater)
{
    AsmState& s = make("Lb_Roll");
    s.returnToName = "Lb_Prone";
    testsupport::LogCapture log;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(evaluate(s), -1);
    EXPECT_EQ(log.texts(), std::vector<std::string>{"return to Lb_Prone not found"});
    // Unlike a transition's target, a return state is looked up again after a failure.
    make("Lb_Prone");
    EXPECT_EQ(evaluate(s), 1);
}

TEST_F(AsmTransitionTest, IdlesArePickedWhenTheTimerRunsOutAndUnknownOnesDropped)
{
    AsmState& s = make("Lb_Stand");
    make("Lb_Scratch");
    make("Lb_Yawn");
    s.idles = {{AsmUnresolved, "Lb_Scratch"}, {AsmUnresolved, "Lb_Nobody"}, {AsmUnresolved, "Lb_Yawn"}};
    // The timer has not run out, so the state stays at 0, yet this call already resolves the idles
    // and removes Lb_Nobody.
    EXPECT_EQ(s.getReturnState(0.0f), 0);
    ASSERT_EQ(s.idles.size(), 2u);
    // Indexed by state number; slot 0 stays unused because the state itself must not come back
    // here.
    bool seen[3] = {};
    crtSrand(11);
    for (int i = 0; i < 40; ++i)
    {
        const i32 r = s.getReturnState(-1.0f);
        ASSERT_TRUE(r == 1 || r == 2) << r;
        seen[r] = true;
    }
    EXPECT_TRUE(seen[1] && seen[2]);

    // A state whose idles are all unknown never picks one.
    AsmState& lonely = make("Lb_Lonely");
    lonely.idles = {{AsmUnresolved, "Lb_Ghost"}};
    EXPECT_EQ(lonely.getReturnState(-1.0f), 3);
    EXPECT_TRUE(lonely.idles.empty());
}

TEST_F(AsmTransitionTest, OtherStatesResolveOnce)
{
    AsmState& s = make("Lb_Stand");
    make("Ub_Stand");
    s.otherStateNames[0] = "Ub_Stand";
    s.otherStateIndexes[0] = AsmUnresolved;
    s.otherStateNames[1] = "Ub_Missing";
    s.otherStateIndexes[1] = AsmUnresolved;
    EXPECT_EQ(s.getOtherState(0), 1);
    // The failure is stored, so creating Ub_Missing afterwards changes nothing. Slot 2 was given
    // no name at all.
    EXPECT_EQ(s.getOtherState(1), AsmNoTarget);
    make("Ub_Missing");
    EXPECT_EQ(s.getOtherState(1), AsmNoTarget);
    EXPECT_EQ(s.getOtherState(2), AsmNoTarget);
    EXPECT_EQ(make("Lb_Other").getOtherState(0), AsmNoTarget);
}
} // namespace
