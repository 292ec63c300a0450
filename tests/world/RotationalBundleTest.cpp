// Rotating parts: input to each axis, speed and angle steps, limits, remembered input,
// the narrowing of the yaw range at speed and the local matrix built from the angles.
#include "FakeObjectParts.h"
#include "FakeObjectSound.h"
#include "WorldTestSupport.h"

#include "input/PlayerInputSnapshot.h"
#include "support/LogCapture.h"
#include "world/RotationalBundle.h"
#include "world/RotationalBundleTemplate.h"

#include <string>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;

namespace
{
// Drives a rotating part by hand inside a one-part vehicle. A test edits the template's settings,
// builds the part, stores input with feed and then calls update with a chosen time step. Input
// alone moves nothing: update turns the stored input into speed and angle, which the test reads
// back. The templates are made anew for each test, so settings carry over only between parts built
// in the same test.
class RotationalBundleTest : public worldtest::WorldFixture
{
protected:
    RotationalBundleTest()
    {
        gun = static_cast<RotationalBundleTemplate*>(
            templates().createTemplateByTypeName("RotationalBundle", "gun"));
        // The offset of 1.5 along y is what the matrix tests later find in the part's translation
        // row, so changing it breaks them.
        vehicle = static_cast<BundleTemplate*>(templates().createTemplateByTypeName("Bundle", "vehicle"));
        vehicle->addChildEntry("gun");
        vehicle->setChildPosition(Vec3(0, 1.5f, 0), 0);
    }

    // These settings belong to the template, not to one part. A loop that builds several parts
    // must set again each field it varies, because yawOnly resets only three of them.
    RotationalBundleSettings& settings() { return gun->getRotationSettings(); }
    // Only the yaw axis turns, at 90 a second at most, speeding up by 45 a second.
    void yawOnly()
    {
        // A zero maximum switches an axis off, so the other two stay still whatever their
        // acceleration is.
        settings().maxSpeed = Vec3(90, 0, 0);
        settings().acceleration = Vec3(45, 0.1f, 0.1f);
        settings().inputToYaw = 0;
    }
    // The part, built inside a vehicle.
    RotationalBundle* part()
    {
        testsupport::LogCapture quiet; // no physics parts in these tests
        root = vehicle->createObject();
        root->init();
        // The cast is unchecked and relies on the gun being the vehicle's only child entry.
        return static_cast<RotationalBundle*>(root->getFirstChild());
    }
    // Puts the yaw value in slot 0 and, by default, sets bit 0 of the mask so that the slot counts
    // as mapped. The part reads it only while inputToYaw is 0. The input stays in force over later
    // updates until the next feed.
    static void feed(RotationalBundle* p, float yaw, u64 mapped = 1)
    {
        io::PlayerInputSnapshot input;
        input.mappedMask = mapped;
        input.values[0] = yaw;
        p->handleInput(nullptr, &input, 0.0f);
    }

    RotationalBundleTemplate* gun = nullptr;
    BundleTemplate* vehicle = nullptr;
    IObject* root = nullptr;
};

TEST_F(RotationalBundleTest, ConstructionAsksForUpdates)
{
    RotationalBundle* p = part();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->flags & ObjectFlags::HasUpdate);
    EXPECT_TRUE(p->flags & ObjectFlags::IsDynamic);
}

TEST_F(RotationalBundleTest, DefaultsMoveNothing)
{
    RotationalBundle* p = part();
    feed(p, 1.0f);
    p->update(1.0f, 0);
    EXPECT_EQ(p->getRotation(), Vec3());
    EXPECT_FALSE(p->areAllAxesIdle()) << "free axes count as moving";
    EXPECT_EQ(p->getSoundLevel(), 0.0f) << "no speed: the sound stops";
}

// The sound part made from the template's scripts plays while an axis turns, its parameter
// 0 the fastest axis's speed, and stops at rest; with the scripts switched off there is none.
TEST_F(RotationalBundleTest, TheSoundPlaysAtTheTurningSpeedAndStopsAtRest)
{
    using Calls = std::vector<std::string>;
    worldtest::FakeObjectSoundLayer sounds;
    gun->getSoundScript().loadSoundScript("gun.ssc");
    yawOnly();
    RotationalBundle* p = part();
    EXPECT_EQ(sounds.take(), Calls{"play"}) << "started when made";
    p->update(1.0f, 0);
    EXPECT_EQ(sounds.take(), Calls{"stop"}) << "no speed";
    feed(p, 1.0f);
    p->update(1.0f, 0);
    // One second at 45 a second squared gives speed 45. The next update needs no new feed and
    // reaches the maximum of 90.
    EXPECT_EQ(sounds.take(), (Calls{"play", "param 0 45", "listener 0"}));
    p->update(1.0f, 0);
    EXPECT_EQ(sounds.take(), (Calls{"play", "param 0 90", "listener 0"}));

    setDisableSoundScript(true);
    // Counted before the build, so an unchanged number shows that no sound part was made at all,
    // not merely that none played.
    const int made = sounds.made;
    part();
    EXPECT_EQ(sounds.made, made);
    setDisableSoundScript(false);
}

TEST_F(RotationalBundleTest, FreeYawSpeedsUpToItsMaximumAndWraps)
{
    yawOnly();
    RotationalBundle* p = part();
    feed(p, 1.0f);
    // Speed is raised first and the angle then moves by the new speed: 0 + 45 = 45, 45 + 90 = 135,
    // 135 + 90 = 225, which wraps to -135, then -45.
    const float angles[] = {45, 135, -135, -45};
    const float speeds[] = {45, 90, 90, 90};
    for (int step = 0; step < 4; ++step)
    {
        p->update(1.0f, 0);
        EXPECT_EQ(p->getRotation().x, angles[step]) << step;
        EXPECT_EQ(p->getRotationSpeed().x, speeds[step]) << step;
    }
    EXPECT_EQ(p->getSoundLevel(), 90.0f);
}

TEST_F(RotationalBundleTest, AccelerationSignAndContinuousSpeed)
{
    const struct
    {
        float acceleration, continuous, input, angleAfterOneSecond;
    } cases[] = {
        {45, 0, 1, 45},  {-45, 0, 1, -45}, // a negative acceleration turns the other way
        {0, 0, 1, 0},                      // neither acceleration nor continuous speed: the axis is off
        {45, 30, 0, 30},                   // turns at the continuous speed without input
        {45, 30, 1, 75},
    };
    // Each case builds a new part so that its angle starts from 0. In the last case both sources
    // add up: 45 from input plus 30 continuous gives 75.
    for (const auto& c : cases)
    {
        yawOnly();
        settings().acceleration.x = c.acceleration;
        settings().continousRotationSpeed.x = c.continuous;
        RotationalBundle* p = part();
        feed(p, c.input);
        p->update(1.0f, 0);
        EXPECT_EQ(p->getRotation().x, c.angleAfterOneSecond) << c.acceleration << " " << c.continuous;
    }
}

TEST_F(RotationalBundleTest, LimitsStopTheAngleButNotTheSpeed)
{
    yawOnly();
    settings().minRotation.x = -10;
    settings().maxRotation.x = 20;
    RotationalBundle* p = part();
    feed(p, 1.0f);
    // The speed reaches 45 and the angle would too, but it is held at 20. The speed is kept, which
    // is why the next step still raises it to 90.
    p->update(1.0f, 0);
    EXPECT_EQ(p->getRotation().x, 20.0f);
    EXPECT_TRUE(p->areAllAxesIdle()) << "pushed past its limit";
    EXPECT_EQ(p->getSoundLevel(), 0.0f);
    p->update(1.0f, 0);
    EXPECT_EQ(p->getRotationSpeed().x, 90.0f);
    // Reversed: the speed comes back through 0 before the angle leaves the limit.
    feed(p, -1.0f);
    p->update(1.0f, 0);
    EXPECT_EQ(p->getRotation().x, 20.0f);
    p->update(1.0f, 0);
    EXPECT_EQ(p->getRotationSpeed().x, 0.0f);
    EXPECT_EQ(p->getRotation().x, 20.0f);
    EXPECT_FALSE(p->areAllAxesIdle()) << "resting on the limit counts as moving";
    // From rest, 0.1 s brings the speed to -4.5, and 0.1 s at that speed moves the angle by -0.45.
    p->update(0.1f, 0);
    EXPECT_FLOAT_EQ(p->getRotation().x, 20.0f - 0.45f);
}

TEST_F(RotationalBundleTest, AutomaticResetDrivesTheAngle)
{
    yawOnly();
    settings().automaticReset = true;
    settings().maxRotation.x = 30;
    // In this mode the value acts directly on the angle: 60 * 0.25 = 15 a step, held at 30.
    // Without input the angle returns by the same 15, and the speed stays 0.
    settings().acceleration.x = 60;
    RotationalBundle* p = part();
    feed(p, 1.0f);
    for (float expected : {15.0f, 30.0f, 30.0f})
    {
        p->update(0.25f, 0);
        EXPECT_EQ(p->getRotation().x, expected);
    }
    feed(p, 0.0f);
    p->update(0.25f, 0);
    EXPECT_EQ(p->getRotation().x, 15.0f);
    EXPECT_EQ(p->getRotationSpeed().x, 0.0f);
}

TEST_F(RotationalBundleTest, ExcessInputIsSpentInLaterSteps)
{
    yawOnly();
    settings().rememberExcessInput = true;
    RotationalBundle* p = part();
    // A step spends at most 1 of the input and keeps the rest: 3 leaves 2, then 1, then 0.
    const float inputs[] = {3, 0, 0, 0};
    const float kept[] = {2, 1, 0, 0};
    for (int step = 0; step < 4; ++step)
    {
        feed(p, inputs[step]);
        p->update(0.1f, 0);
        EXPECT_EQ(p->getExcessInput().x, kept[step]) << step;
    }
    feed(p, 50.0f);
    p->update(0.1f, 0);
    EXPECT_EQ(p->getExcessInput().x, 39.0f) << "cut to 40 before use";
    feed(p, -0.5f);
    p->update(0.1f, 0);
    EXPECT_EQ(p->getExcessInput().x, 0.0f) << "the other way drops what was kept";
}

TEST_F(RotationalBundleTest, InputsOutOfRangeOrUnmappedReadNothing)
{
    for (i32 n : {60, -1, 52})
    {
        settings().inputToYaw = n;
        RotationalBundle* p = part();
        io::PlayerInputSnapshot input;
        // Every slot is mapped and holds 1, so a reading of 0 can only mean that the index itself
        // was refused.
        input.mappedMask = ~u64(0);
        for (float& v : input.values)
            v = 1.0f;
        p->handleInput(nullptr, &input, 0.0f);
        EXPECT_EQ(p->getInput().x, 0.0f) << n;
    }
    settings().inputToYaw = 0;
    RotationalBundle* p = part();
    feed(p, 1.0f, 0);
    EXPECT_EQ(p->getInput().x, 0.0f) << "not in the snapshot";
}

TEST_F(RotationalBundleTest, DamagedPartTurnsWithAFifthOfTheInput)
{
    settings().inputToYaw = 0;
    gun->getSettings().hasArmor = true;
    // Sets the threshold that the 3 hit points given further down must fall below.
    gun->getSettings().criticalDamage = 5.0f;
    RotationalBundle* p = part();
    feed(p, 1.0f);
    EXPECT_FLOAT_EQ(p->getInput().x, 1.0f);
    p->handleMessage(ArmorMessage::Damaged, 0);
    feed(p, 1.0f);
    EXPECT_FLOAT_EQ(p->getInput().x, 1.0f) << "only the armour's own notice counts";
    auto* armor = interfaceCast<IArmor>(p->getComponent(ComponentId::Armor, IArmor::IID));
    ASSERT_NE(armor, nullptr);
    armor->setHitPoints(3.0f); // below the critical damage: the armour tells the part
    ASSERT_TRUE(p->getIsDamaged());
    feed(p, 1.0f);
    EXPECT_FLOAT_EQ(p->getInput().x, 0.2f);
}

TEST_F(RotationalBundleTest, YawRangeNarrowsAtSpeed)
{
    yawOnly();
    settings().minRotation.x = -30;
    settings().maxRotation.x = 30;
    gun->setLesserYawAtSpeed(10);
    gun->setLesserYawAtSpeed(-3); // ignored
    EXPECT_EQ(settings().lesserYawAtSpeed, 10.0f);
    RotationalBundle* p = part();
    auto* node = new worldtest::FakePhysicsNode;
    root->setComponent(ComponentId::PhysicsNode, node);
    // The root now holds the reference, so node may be used only until the component is replaced
    // by null below.
    node->release();
    const struct
    {
        float speed, yaw;
    } cases[] = {
        {5, 30},  // slower than 10: the whole range
        {25, 12}, // 10/25 of the range
        {100, 3}, // and narrower still; no compounding from step to step
        {100, 3}, {-50, 6},
    };
    for (const auto& c : cases)
    {
        node->velocity = Vec3(c.speed, 0, 0);
        // Put back to the full limit before each case, so that the angle read afterwards is the
        // narrowed limit itself: 30 * 10/25 = 12, 30 * 10/100 = 3. At -50 the size of the speed
        // counts, giving 6.
        p->getRotation().x = 30;
        p->update(0.01f, 0);
        EXPECT_FLOAT_EQ(p->getRotation().x, c.yaw) << c.speed;
    }
    root->setComponent(ComponentId::PhysicsNode, nullptr);
    testsupport::LogCapture log;
    p->update(0.01f, 0);
    EXPECT_TRUE(log.contains("No physicsNodeComp!"));
}

TEST_F(RotationalBundleTest, StillPartsAndLoosePartsOnlyPlaceThemselves)
{
    settings().maxSpeed = Vec3();
    // A continuous speed would turn the part without input, so this shows that the zero maximum
    // wins over it.
    settings().continousRotationSpeed = Vec3(30, 0, 0);
    RotationalBundle* p = part();
    p->update(1.0f, 0);
    EXPECT_EQ(p->getRotation(), Vec3()) << "maxSpeed 0 switches every axis off";
    EXPECT_EQ(p->getLocalMatrix()->rows[3], Vec4(0, 1.5f, 0, 1)) << "placed by its entry";

    yawOnly();
    // Made straight from its template, so it has no parent. The same feed and step would turn a
    // mounted part by 45.
    IObject* loose = gun->createObject();
    auto* r = static_cast<RotationalBundle*>(loose);
    feed(r, 1.0f);
    r->update(1.0f, 0);
    EXPECT_EQ(r->getRotation(), Vec3()) << "no parent: nothing turns";
}

TEST_F(RotationalBundleTest, LocalMatrixTurnsThePivotAndKeepsThePlacement)
{
    settings().pivotPosition = Vec3(0, 0, 1);
    settings().automaticReset = true;
    settings().maxRotation = Vec3(90, 0, 0);
    settings().minRotation = Vec3(-90, 0, 0);
    RotationalBundle* p = part();
    // Both values lie outside their ranges: 120 is cut to 90, and 5 to 0 because the second axis
    // has 0 as both limits.
    p->getRotation() = Vec3(120, 5, 0);
    p->applyRotation();
    EXPECT_EQ(p->getRotation(), Vec3(90, 0, 0)) << "clamped to the limits";
    const Mat4& m = *p->getLocalMatrix();
    // Facing +x after a yaw of 90; the pivot turns with it, the entry's offset stays.
    EXPECT_NEAR(m.rows[2].x, 1.0f, 1e-6f);
    // The yaw of 90 carries the pivot from (0, 0, 1) to (1, 0, 0). Adding the entry's (0, 1.5, 0)
    // gives (1, 1.5, 0), compared with a tolerance because the turned values are rounded.
    EXPECT_NEAR(m.rows[3].x, 1.0f, 1e-6f);
    EXPECT_NEAR(m.rows[3].y, 1.5f, 1e-6f);
    EXPECT_NEAR(m.rows[3].z, 0.0f, 1e-6f);
}
} // namespace
