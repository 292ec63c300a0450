/*
 * Checks how an animation instance moves through the states of the shared state machine: playback
 * time, blending, hand-over between states, input transitions, idles and camera shake. A test
 * creates states, selects one with reset, then steps the instance with fixed frame times and
 * compares the result with values worked out by hand. States are addressed by index in order of
 * creation, so the order of the make and withClip calls is part of each test. Time, input and
 * shake are driven by separate calls, which lets a test advance one without the others.
 */
#include "AnimationTestSupport.h"

#include "foundation/Random.h"
#include "geom/animation/AsmInstance.h"
#include "input/PlayerInputSnapshot.h"

#include <cmath>

using namespace vesk::tyr3;
using namespace vesk::tyr3::geom;
using namespace geomtest;

namespace
{
// The instance and the inputs are members of the derived class, so they are built after the base
// fixture has started the machine and destroyed before it is shut down.
class AsmInstanceTest : public AnimationFixture
{
protected:
    AsmState& make(const std::string& name) { return *machine().createState(name); }
    // A state playing a clip of the arm's root at the speed.
    AsmState& withClip(const std::string& name, float speed, bool looping, int clips = 1)
    {
        AsmState& s = make(name);
        for (int i = 0; i < clips; ++i)
        {
            const std::string file = "Animations/" + name + std::to_string(i) + ".baf";
            // Two frames make a clip that lasts one second at speed 1; the expected times in the
            // tests below rest on that.
            writeFile(file, clipFile({{"root", {turnZ(0), turnZ(90)}, {Vec3()}}}, 2));
            EXPECT_TRUE(s.addAnimation(file, speed, looping));
        }
        return s;
    }
    void press(i32 input, float value)
    {
        // The 64-bit one lets the shift reach inputs above 31. The bit stays set when the value is
        // 0, so pressing with 0 means a mapped input that has been released.
        inputs.mappedMask |= u64(1) << input;
        inputs.values[input] = value;
    }
    void fromInput()
    {
        float a, b, c;
        instance.updateFromInput(inputs, a, b, c);
    }

    AsmInstance instance;
    io::PlayerInputSnapshot inputs;
};

TEST_F(AsmInstanceTest, ALoopingAnimationAdvancesBySpeedTimesFrameTime)
{
    withClip("Lb_Walk", 1.5f, true);
    instance.reset(0);
    // The first update after a reset selects the animation and leaves its time at 0; the next one
    // adds 0.1 * 1.5 = 0.15.
    EXPECT_FALSE(instance.update(0.1f, 0, ""));
    EXPECT_EQ(instance.getAnimationSlot(), 0);
    EXPECT_EQ(instance.getAnimationTime(), 0.0f);
    instance.update(0.1f, 0, "");
    EXPECT_NEAR(instance.getAnimationTime(), 0.15f, 1e-6f);
}

TEST_F(AsmInstanceTest, TheMorphFactorFadesANewAnimationIn)
{
    // The weight grows by frame time times morph factor: 0.1 * 5 = 0.5 an update, so it reads 0,
    // 0.5 and 1 over three updates. A factor of 2000 gives full weight on the first update.
    withClip("Slow", 1.0f, true).morphFactor = 5.0f;
    withClip("Snap", 1.0f, true).morphFactor = 2000.0f;
    instance.reset(0);
    instance.update(0.1f, 0, "");
    EXPECT_EQ(instance.getBlendWeight(), 0.0f);
    instance.update(0.1f, 0, "");
    EXPECT_NEAR(instance.getBlendWeight(), 0.5f, 1e-6f);
    instance.update(0.1f, 0, "");
    EXPECT_EQ(instance.getBlendWeight(), 1.0f);
    EXPECT_TRUE(instance.setState(1));
    // Setting the state it is already in reports no change. The slot stays -1 until the next
    // update chooses an animation.
    EXPECT_FALSE(instance.setState(1));
    EXPECT_EQ(instance.getAnimationSlot(), -1);
    instance.update(0.1f, 0, "");
    EXPECT_EQ(instance.getBlendWeight(), 1.0f);
}

TEST_F(AsmInstanceTest, APlayOnceAnimationBackwardsStartsAtTheEndAndHandsOverBelowZero)
{
    AsmState& back = withClip("Ub_Lower", -1.0f, false);
    back.whenDoneName = "Ub_Rest";
    // The target does not exist yet at this point, so it is given by name and its index is left to
    // be resolved later.
    back.whenDoneIndex = AsmUnresolved;
    make("Ub_Rest");
    instance.reset(0);
    instance.update(0.25f, 0, "");
    EXPECT_EQ(instance.getAnimationTime(), 1.0f);
    // Four steps of 0.25 bring the time from 1.0 to exactly 0, which still counts as playing; 0.25
    // has an exact float form, so no rounding can end the clip early.
    for (int i = 0; i < 4; ++i)
    {
        instance.update(0.25f, 0, "");
        EXPECT_EQ(instance.getCurrentState(), 0) << i;
    }
    EXPECT_EQ(instance.getAnimationTime(), 0.0f);
    // Below zero: done, and the next state is entered in the same update.
    instance.update(0.25f, 0, "");
    EXPECT_EQ(instance.getCurrentState(), 1);
    EXPECT_EQ(instance.getPreviousState(), 1);
}

TEST_F(AsmInstanceTest, SlotFiftyEightMeansTheFirstPersonAnimationWhenThereIsOne)
{
    withClip("Two", 1.0f, true, 2);
    withClip("One", 1.0f, true, 1);
    instance.reset(0);
    instance.update(0.1f, AsmFirstPersonSlot, "");
    // "Two" has a second animation in slot 1, which is taken; "One" has a single animation, so the
    // same request falls back to slot 0.
    EXPECT_EQ(instance.getAnimationSlot(), 1);
    instance.setState(1);
    instance.update(0.1f, AsmFirstPersonSlot, "");
    EXPECT_EQ(instance.getAnimationSlot(), 0);
    // A slot the state lacks: no animation, and the time is past the end.
    instance.setState(0);
    instance.update(0.1f, 5, "");
    EXPECT_EQ(instance.getAnimationSlot(), -1);
    EXPECT_EQ(instance.getAnimationTime(), 100.0f);
}

TEST_F(AsmInstanceTest, EnteringAResetSkeletonStateIsReportedOnce)
{
    withClip("Lb_Dead", 1.0f, false).resetSkeleton = true;
    instance.reset(0);
    EXPECT_TRUE(instance.update(0.1f, 0, ""));
    EXPECT_FALSE(instance.update(0.1f, 0, ""));
    EXPECT_EQ(instance.getAnimationTime(), 0.0f); // not updated any more
}

TEST_F(AsmInstanceTest, StatesThatHandOverToEachOtherAtOnceDoNotHangTheFrame)
{
    AsmState& ping = make("Ping");
    AsmState& pong = make("Pong");
    ping.whenDoneName = "Pong";
    ping.whenDoneIndex = AsmUnresolved;
    pong.whenDoneName = "Ping";
    pong.whenDoneIndex = AsmUnresolved;
    instance.reset(0);
    instance.update(0.1f, 0, "");
    instance.update(0.1f, 0, "");
    // Either state is a valid outcome. What counts is that the calls return at all, since an
    // unlimited chain of hand-overs would never end.
    EXPECT_TRUE(instance.getCurrentState() == 0 || instance.getCurrentState() == 1);

    // Input transitions that always hold, both ways.
    AsmTransition always;
    // The range is wide enough to hold for ordinary input values, so both transitions stay open in
    // the same call.
    always.input1 = 3;
    always.min1 = -999999.0f;
    always.max1 = 999999.0f;
    always.targetName = "Pong";
    ping.transitions.push_back(always);
    always.targetName = "Ping";
    pong.transitions.push_back(always);
    fromInput();
    EXPECT_TRUE(instance.getCurrentState() == 0 || instance.getCurrentState() == 1);
}

TEST_F(AsmInstanceTest, PressingFireRestartsAPlayOnceAnimation)
{
    AsmState& shoot = withClip("Ub_Shoot", 1.0f, false);
    AsmTransition fire;
    fire.input1 = AsmRestartInput;
    // A pressed value of 1 lies inside the range and a released value of 0 lies below it.
    fire.min1 = 0.5f;
    fire.max1 = 999999.0f;
    fire.targetName = "Ub_Shoot";
    shoot.transitions.push_back(fire);
    instance.reset(0);
    instance.update(0.1f, 0, "");
    instance.update(0.5f, 0, "");
    EXPECT_NEAR(instance.getAnimationTime(), 0.5f, 1e-6f);
    press(AsmRestartInput, 1.0f);
    fromInput();
    EXPECT_EQ(instance.getAnimationTime(), 0.0f);
    EXPECT_EQ(instance.getCurrentState(), 0);
    // Held down: no further restart.
    instance.update(0.25f, 0, "");
    fromInput();
    EXPECT_NEAR(instance.getAnimationTime(), 0.25f, 1e-6f);
    press(AsmRestartInput, 0.0f);
    // The instance has to see the released value once; without this call the second press would
    // look like the first one still held.
    fromInput();
    press(AsmRestartInput, 1.0f);
    fromInput();
    EXPECT_EQ(instance.getAnimationTime(), 0.0f);
}

TEST_F(AsmInstanceTest, IdlesStartWhenTheIdleTimerRunsOut)
{
    AsmState& stand = withClip("Lb_Stand", 1.0f, true);
    withClip("Lb_Scratch", 1.0f, false);
    stand.idles.push_back({AsmUnresolved, "Lb_Scratch"});
    instance.reset(0);
    instance.update(0.1f, 0, "");
    // The timer starts between 3.9 and 7.0, and the lower bound leaves room for the 0.1 of the
    // update just made.
    EXPECT_GE(instance.getTimer(), 3.9f - 0.1f);
    EXPECT_LE(instance.getTimer(), 7.0f);
    // Seventy steps of 0.1 cover the longest start value of 7.0, and the count keeps the loop
    // finite if the timer fails to run down. Until the timer is below zero, updateIdle must leave
    // the state alone.
    for (int i = 0; i < 70 && instance.getTimer() >= 0.0f; ++i)
    {
        instance.updateIdle();
        EXPECT_EQ(instance.getCurrentState(), 0);
        instance.update(0.1f, 0, "");
    }
    instance.updateIdle();
    EXPECT_EQ(instance.getCurrentState(), 1);
    EXPECT_EQ(instance.getTimer(), 1000.0f);
}

TEST_F(AsmInstanceTest, QueriesReadTheCurrentStateAndAreNeutralWithoutOne)
{
    AsmState& s = withClip("Lb_Crouch", 1.0f, true, 2);
    s.flags = 0x20;
    s.soundTrigger = 6;
    s.speed[1] = 0.5f;
    float a = 0, b = 0, c = 0;
    Mat4 shake;
    // No reset has been made yet, so the queries have no state to read and must give their neutral
    // values.
    EXPECT_EQ(instance.getStateVec3(a, b, c), -1);
    EXPECT_EQ(instance.getStateFlags(), 0u);
    EXPECT_EQ(instance.getSoundTrigger(), 0);
    EXPECT_EQ(instance.getOtherState(0), -1);
    EXPECT_FALSE(instance.update(0.1f, 0, ""));
    EXPECT_FALSE(instance.applyCameraShake(shake, 0.1f));
    EXPECT_EQ(shake, Mat4::identity());
    instance.reset(0);
    EXPECT_EQ(instance.getStateVec3(a, b, c), 0);
    EXPECT_EQ(b, 0.5f);
    EXPECT_EQ(instance.getStateFlags(), 0x20u);
    EXPECT_EQ(instance.getSoundTrigger(), 6);
    // The amounts are added to the speeds by slot: 1 + 0.5 = 1.5 and 1 - 0.25 = 0.75. The change
    // is made in the state itself, not in the instance.
    instance.adjustAnimationSpeeds(0.5f, -0.25f);
    EXPECT_EQ(s.animations[0].speed, 1.5f);
    EXPECT_EQ(s.animations[1].speed, 0.75f);
    EXPECT_TRUE(s.speedChanged);

    // A machine rebuilt under the instance leaves it without a state.
    AnimationStateMachine::init();
    EXPECT_FALSE(instance.update(0.1f, 0, ""));
    EXPECT_EQ(instance.getStateFlags(), 0u);
}

class AsmCameraShakeTest : public AsmInstanceTest
{
protected:
    // State 1 shakes with block 0 as given (state 0 never shakes).
    AsmCameraShake& shaking()
    {
        // Takes index 0, so that the shaking state gets index 1.
        make("Lb_Rest");
        AsmState& s = withClip("Lb_Hit", 1.0f, false);
        s.cameraShake[0].active = true;
        instance.reset(1);
        return s.cameraShake[0];
    }
    float run(float seconds, float dt = 0.01f)
    {
        Mat4 m;
        // Stopping half a step early keeps rounding in the summed time from adding a step: 0.25
        // seconds at 0.01 makes 25 calls. The matrix is thrown away, as callers want the factor
        // alone.
        for (float t = 0.0f; t < seconds - dt / 2; t += dt)
            instance.applyCameraShake(m, dt);
        return instance.getShakeFactor();
    }
};

TEST_F(AsmCameraShakeTest, TheFactorFadesInAndStays)
{
    AsmCameraShake& block = shaking();
    block.fadeIn = 2.0f;
    // The fade rate is per second: 0.25 * 2 = 0.5, and full strength after half a second. With no
    // fade-out set, the factor then stays at 1.
    EXPECT_NEAR(run(0.25f), 0.5f, 1e-3f);
    EXPECT_NEAR(run(0.25f), 1.0f, 1e-6f);
    EXPECT_EQ(run(2.0f), 1.0f);
    EXPECT_EQ(instance.getShakeBlock(), 0);
}

TEST_F(AsmCameraShakeTest, TheFactorFadesOutIntoTheNextBlockAndThenEnds)
{
    AsmCameraShake& block = shaking();
    block.fadeIn = 2.0f;
    block.fadeOut = 1.0f;
    run(0.5f);
    // The peak came at 0.5 seconds, so 0.95 more at a rate of 1 leaves about 0.05, and block 0 is
    // still running.
    run(0.95f);
    EXPECT_EQ(instance.getShakeBlock(), 0);
    // About 1.0 after the peak the factor falls below 0.001 and block 1 follows.
    Mat4 m;
    float more = 0.0f;
    while (instance.getShakeBlock() == 0 && more < 1.0f)
    {
        EXPECT_TRUE(instance.applyCameraShake(m, 0.01f));
        more += 0.01f;
    }
    // About 0.05 seconds remain, and the tolerance allows roughly three steps of 0.01 either way.
    EXPECT_NEAR(more, 0.05f, 0.031f);
    EXPECT_EQ(instance.getShakeBlock(), 1);
    EXPECT_EQ(instance.getShakeFactor(), 0.0f);
    // Block 1 is not active: the shake ends.
    EXPECT_FALSE(instance.applyCameraShake(m, 0.01f));
    EXPECT_EQ(instance.getShakeBlock(), AsmNoShake);
    EXPECT_FALSE(instance.applyCameraShake(m, 0.01f));
}

TEST_F(AsmCameraShakeTest, TheMinimumFactorHoldsTheShake)
{
    AsmCameraShake& block = shaking();
    block.fadeIn = 2.0f;
    block.fadeOut = 1.0f;
    block.minFactor = 0.3f;
    // One step would fade in to 0.02, which the minimum lifts to 0.3.
    EXPECT_EQ(run(0.01f), 0.3f);
    run(0.5f);
    // The fade-out is long over by now, but the factor rests at 0.3 and cannot reach the level
    // that ends the block.
    EXPECT_NEAR(run(3.0f), 0.3f, 1e-6f);
    EXPECT_EQ(instance.getShakeBlock(), 0);
}

TEST_F(AsmCameraShakeTest, PitchAndSideMovesFollowSineWaves)
{
    AsmCameraShake& block = shaking();
    block.pitch[0] = 2.0f; // degrees
    block.pitch[1] = 10.0f;
    block.leftRight[0] = 0.5f;
    block.leftRight[1] = 3.0f;
    Mat4 m;
    EXPECT_TRUE(instance.applyCameraShake(m, 0.05f));
    // The first value is the amplitude and the second the rate in radians per second: sin(0.5) * 2
    // is about 0.96 degrees. The side move works alike, with sin(0.15) * 0.5, about 0.075.
    const double angle = std::sin(10.0 * 0.05) * 2.0 * 3.14159265358979 / 180.0;
    EXPECT_NEAR(m.rows[1].y, std::cos(angle), 1e-6);
    EXPECT_NEAR(m.rows[1].z, std::sin(angle), 1e-6);
    EXPECT_NEAR(m.rows[2].y, -std::sin(angle), 1e-6);
    // Pitch turns about the x axis, so the first row must stay untouched.
    EXPECT_EQ(m.rows[0], Vec4(1, 0, 0, 0));
    EXPECT_NEAR(m.rows[3].x, std::sin(3.0 * 0.05) * 0.5, 1e-6);
    EXPECT_EQ(m.rows[3].y, 0.0f);
}

TEST_F(AsmCameraShakeTest, AnEmptyStateWithoutShakeResetsTheInstanceToStateZero)
{
    make("Lb_Rest");
    make("Lb_Blank");
    instance.reset(1);
    Mat4 m;
    // The state has neither an animation nor an active shake block, and this call alone moves both
    // the current and the default state from 1 to 0.
    EXPECT_FALSE(instance.applyCameraShake(m, 0.1f));
    EXPECT_EQ(instance.getCurrentState(), 0);
    EXPECT_EQ(instance.getDefaultState(), 0);
}
} // namespace
