// The shipped state machine script and sample clips, run end to end: the script builds the
// machine, a runtime instance moves through its states on input, and the clips pose the
// sample arm.
#include "AnimationTestSupport.h"

#include "geom/animation/AsmInstance.h"
#include "input/PlayerInputSnapshot.h"
#include "io/FileManager.h"
#include "io/IoStartup.h"
#include "io/ScriptFiles.h"
#include "io/Win32FileSystem.h"

using namespace vesk::tyr3;
using namespace vesk::tyr3::geom;
using namespace geomtest;

namespace
{
class AnimationSampleDataTest : public AnimationFixture
{
protected:
    void SetUp() override
    {
        // Read the shipped data; scripts run through the file manager.
        useShippedDataFiles();
        io::defineIoConsoleConstants();
    }

    void frame(float dt)
    {
        float a, b, c;
        instance.updateFromInput(inputs, a, b, c);
        instance.update(dt, 0, "");
        instance.applyAnimations(*arm, 0, -1);
        arm->updateBoneMatrices(nullptr, -1);
    }
    void setInput(i32 input, float value)
    {
        inputs.mappedMask |= u64(1) << input;
        inputs.values[input] = value;
    }

    AsmInstance instance;
    io::PlayerInputSnapshot inputs;
    Skeleton* arm = nullptr;
};

TEST_F(AnimationSampleDataTest, TheArmIdlesWalksOnThrottleAndWavesOnFire)
{
    testsupport::LogCapture log;
    std::string result;
    ASSERT_TRUE(console.run("Animations/AnimationStates.con", io::ScriptArguments{}, result));
    EXPECT_TRUE(log.texts().empty()) << log.texts().front();
    ASSERT_EQ(machine().getStateCount(), 3);
    EXPECT_EQ(machine().getClipCount(), 3u);
    const i32 idle = machine().getStateId("Idle"), walk = machine().getStateId("walk"),
              wave = machine().getStateId("WAVE");
    ASSERT_EQ(idle, 0);
    ASSERT_EQ(walk, 1);
    ASSERT_EQ(wave, 2);
    EXPECT_TRUE(machine().getState(idle)->animations[0].looping);
    EXPECT_FALSE(machine().getState(wave)->animations[0].looping);

    arm = loadSkeleton("Animations/Sample/Arm.ske");
    ASSERT_NE(arm, nullptr);
    ASSERT_EQ(arm->getBoneCount(), 3u);

    // Idle: the root turns a quarter per quarter cycle; the new animation fades in over 0.2.
    instance.reset(idle);
    frame(0.0f);
    for (int i = 0; i < 5; ++i)
        frame(0.05f);
    EXPECT_EQ(instance.getBlendWeight(), 1.0f);
    EXPECT_NEAR(instance.getAnimationTime(), 0.25f, 1e-5f);
    const Bone* bones = arm->getBones();
    // Row vectors through the quarter turn about z: x goes to -y.
    expectNear(bones[0].world.rows[0].xyz(), Vec3(0, -1, 0));
    expectNear(bones[0].world.rows[1].xyz(), Vec3(1, 0, 0));
    expectNear(bones[1].worldPosition(), Vec3(0, -1, 0));
    expectNear(bones[2].worldPosition(), Vec3(0, -2, 0));

    // Throttle: walk, at the walk's speed factor; let go: idle again.
    setInput(3, 1.0f);
    frame(0.05f);
    EXPECT_EQ(instance.getCurrentState(), walk);
    float s0 = 0, s1 = 0, s2 = 0;
    EXPECT_EQ(instance.getStateVec3(s0, s1, s2), walk);
    EXPECT_EQ(s0, 2.0f);
    setInput(3, 0.0f);
    frame(0.05f);
    EXPECT_EQ(instance.getCurrentState(), idle);

    // Fire: the wave plays once at full weight, bends the lower bone and hands back to idle.
    setInput(8, 1.0f);
    frame(0.125f);
    EXPECT_EQ(instance.getCurrentState(), wave);
    EXPECT_EQ(instance.getBlendWeight(), 1.0f);
    setInput(8, 0.0f);
    for (int i = 0; i < 8; ++i)
        frame(0.125f);
    EXPECT_EQ(instance.getCurrentState(), wave);
    EXPECT_NEAR(instance.getAnimationTime(), 1.0f, 1e-5f);
    expectNear(bones[2].local.rows[0].xyz(), Vec3(0, -1, 0)); // a quarter turn
    expectNear(bones[2].local.rows[3].xyz(), Vec3(1, 0, 0));
    frame(0.125f);
    EXPECT_EQ(instance.getCurrentState(), idle);
    EXPECT_EQ(instance.getPreviousState(), idle);

    // IK then bends the arm so that its end reaches a target.
    const Vec3 target(0.5f, 1.2f, 0.3f);
    ASSERT_TRUE(arm->addIkTarget(2, target, Mat4::identity()));
    arm->updateBoneMatrices(nullptr, -1);
    expectNear(bones[2].worldPosition(), target, 2e-3f);
    Skeleton::destroy(arm);
}
} // namespace
