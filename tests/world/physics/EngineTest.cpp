/*
 * Builds a small vehicle from template script lines and checks how its engine part turns throttle
 * and steering into level, gear, load, sound and thrust. Two paths are driven separately:
 * engine->update moves the node's level, gear, reversing flag and steering share from the axis
 * inputs, while node->update turns the level into force on the vehicle's root node. Many cases
 * write the node's fields directly to test one path without the other. The node reads its template
 * as it goes, so settings changed after the vehicle is built still count, but makeVehicle has to
 * run before engine or node is used.
 */
#include "VehicleTestSupport.h"
#include "world/FakeObjectSound.h"

#include "input/PlayerInputSnapshot.h"
#include "support/LogCapture.h"
#include "world/IPlayer.h"
#include "world/physics/Engine.h"
#include "world/physics/EnginePhysicsNode.h"
#include "world/physics/PhysicsSystem.h"
#include "world/physics/VehicleTemplates.h"

#include <cmath>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;
using physics::EnginePhysicsNode;

namespace
{
// A body with an engine part below it: the engine's throttle axis 2 follows its input at
// once (automatic reset, 1 unit a step), its steering axis 0 likewise.
class EngineTest : public physicstest::VehicleFixture
{
protected:
    EngineTest()
    {
        // Each set line acts on the template created last, and motor has to exist before body adds
        // it. Acceleration 30 over a step of 1/30 s gives the 1 unit a step, so an axis goes from
        // 0 to either limit in one update. Axis 1 gets no range.
        lines({"ObjectTemplate.create Engine motor", "ObjectTemplate.setMaxRotation 1/0/1",
               "ObjectTemplate.setMinRotation -1/0/-1", "ObjectTemplate.setAutomaticReset 1",
               "ObjectTemplate.setAcceleration 30/0/30", "ObjectTemplate.setMaxSpeed 1/0/1",
               "ObjectTemplate.create Bundle body", "ObjectTemplate.hasMobilePhysics 1",
               "ObjectTemplate.addTemplate motor"});
        motorTemplate = findTemplate<EngineTemplate>("motor");
    }

    // Replaces body, engine and node on every call, so they refer to the latest vehicle; a test
    // that builds several removes each body before the next. The cast relies on the motor being
    // the body's first child, which holds because it is the only template added.
    IObject* makeVehicle(const Vec3& at = Vec3(0.0f, 50.0f, 0.0f))
    {
        body = build("body", at, Vec3(1.0f, 0.5f, 2.0f));
        engine = static_cast<Engine*>(body->getFirstChild());
        node = physics::engineNodeOf(engine);
        return body;
    }

    // Sets the axis inputs directly, as the player's snapshot would.
    void throttle(float t, float steer = 0.0f)
    {
        // An input stays set until it is changed, so one call serves any number of updates.
        engine->setAxisInput(2, t);
        engine->setAxisInput(0, steer);
    }

    EngineTemplate* motorTemplate;
    // These three stay null until makeVehicle runs.
    IObject* body = nullptr;
    Engine* engine = nullptr;
    EnginePhysicsNode* node = nullptr;
};

// The engine's sound plays while it runs (or with "Sound.startEngines"): parameter 0 the
// engine's level, parameter 1 how steeply it points down.
TEST_F(EngineTest, TheSoundRunsWithTheEngineAtItsLevelAndDive)
{
    using Calls = std::vector<std::string>;
    worldtest::FakeObjectSoundLayer sounds;
    motorTemplate->getSoundScript().loadSoundScript("motor.ssc");
    makeVehicle();
    // Drops the calls made while the vehicle was built; take empties the list, so each later check
    // sees one update's calls.
    sounds.take();
    engine->update(Step, 0);
    EXPECT_EQ(sounds.take(), Calls{"stop"}) << "not running";
    setStartEngines(true);
    engine->update(Step, 0);
    EXPECT_EQ(sounds.take().front(), "play") << "the switch plays every engine";
    // The switch is not tied to one engine, so it is turned off again before the engine's own
    // running state is tested.
    setStartEngines(false);

    engine->handleMessage(VehicleMessage::StartEngines, 0);
    throttle(1.0f);
    // Reads the number after the last space of a recorded call, such as the value in "param 1
    // 0.333".
    auto valueOf = [](const std::string& call) { return std::stof(call.substr(call.rfind(' ') + 1)); };
    const struct
    {
        const char* what;
        float noseDown; // degrees
        // The dive is the angle's share of 90 degrees, not its sine: 30 degrees gives 30 / 90 =
        // 1/3, where the sine would give 0.5. Climbing is held at 0.
        float dive;
    } cases[] = {{"level", 0.0f, 0.0f},
                 {"diving at 30 degrees", 30.0f, 1.0f / 3.0f},
                 {"climbing", -30.0f, 0.0f},
                 {"straight down", 90.0f, 1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const float a = c.noseDown * 3.14159265f / 180.0f;
        Mat4 m = Mat4::identity();
        // A turn about the x axis. Row 2 is the forward direction, so a positive angle gives it a
        // negative y: at 30 degrees it is (0, -0.5, 0.866), nose down.
        m.rows[1] = Vec4(0.0f, std::cos(a), std::sin(a), 0.0f);
        m.rows[2] = Vec4(0.0f, -std::sin(a), std::cos(a), 0.0f);
        m.rows[3] = Vec4(0.0f, 50.0f, 0.0f, 1.0f);
        body->setAbsoluteMatrix(m);
        engine->update(Step, 0);
        const Calls calls = sounds.take();
        ASSERT_EQ(calls.size(), 4u);
        EXPECT_EQ(calls[0], "play");
        // rfind with position 0 matches only at the start of the string, so a result of 0 means
        // the call begins with this text.
        EXPECT_EQ(calls[1].rfind("param 0 ", 0), 0u);
        EXPECT_NEAR(valueOf(calls[1]), std::fabs(node->engineLevel), 1e-5f);
        EXPECT_GT(valueOf(calls[1]), 0.0f);
        EXPECT_EQ(calls[2].rfind("param 1 ", 0), 0u);
        EXPECT_NEAR(valueOf(calls[2]), c.dive, 1e-3f);
        EXPECT_EQ(calls[3], "listener 0");
    }
    engine->handleMessage(VehicleMessage::StopEngines, 0);
    engine->update(Step, 0);
    EXPECT_EQ(sounds.take(), Calls{"stop"});

    // A destroyed engine is silent for good.
    engine->handleMessage(ArmorMessage::Destroyed, NoPlayerArgument);
    // The sound object is gone rather than stopped, so the restart below brings no call at all,
    // not even the "stop" of a halted engine.
    EXPECT_EQ(engine->getSound(), nullptr);
    engine->handleMessage(VehicleMessage::StartEngines, 0);
    engine->update(Step, 0);
    EXPECT_TRUE(sounds.take().empty());
}

// The factor is 3.5 x differential / ratio. With the differential at 10, a ratio of 3.5 in first
// gear gives 10 and a ratio of 1.5 in third gives 23.33; lowering the differential to 4 brings
// third down to 9.33.
TEST_F(EngineTest, GearFactorFollowsTheRatioCurve)
{
    makeVehicle();
    ASSERT_NE(node, nullptr);
    // One gear: position 100, ratio 0.94.
    EXPECT_FLOAT_EQ(node->getGearFactor(), 3.5f * 10.0f / 0.94f);
    motorTemplate->setNumberOfGears(5);
    node->currentGear = 1;
    EXPECT_FLOAT_EQ(node->getGearFactor(), 10.0f); // 3.5 x differential / 3.5
    node->currentGear = 3;
    EXPECT_FLOAT_EQ(node->getGearFactor(), 35.0f / 1.5f);
    motorTemplate->getEngineSettings().differential = 4.0f;
    EXPECT_FLOAT_EQ(node->getGearFactor(), 14.0f / 1.5f);
}

// The tank values follow level x (1 - 1.5 x steering x sign of side), held to 1 at the top. Level
// 0.8 with full steering gives 0.8 x -0.5 = -0.4 on side 1, and 0.8 x 2.5 = 2.0, cut to 1, on side
// -1. Only the sign of side counts, as the cases with 2 and -3 show, and side 0 returns the plain
// level. A car ignores steering.
TEST_F(EngineTest, TankEnginesSplitTheirLevelBetweenTheSides)
{
    makeVehicle();
    const struct
    {
        i32 type;
        float steering;
        float level;
        float side;
        float expected;
    } cases[] = {
        {EngineType::Tank, 1.0f, 0.8f, 1.0f, -0.4f},    {EngineType::Tank, 1.0f, 0.8f, -1.0f, 1.0f},
        {EngineType::Tank, 1.0f, 0.8f, 0.0f, 0.8f},     {EngineType::Tank, -0.5f, 0.4f, 2.0f, 0.7f},
        {EngineType::Tank, 0.2f, -0.5f, -3.0f, -0.65f}, {EngineType::Car, 1.0f, 0.8f, 1.0f, 0.8f},
        {EngineType::Car, 1.0f, 0.8f, -1.0f, 0.8f},
    };
    for (const auto& c : cases)
    {
        motorTemplate->setEngineType(c.type);
        node->steeringShare = c.steering;
        node->engineLevel = c.level;
        EXPECT_FLOAT_EQ(node->getEffectiveInput(c.side), c.expected)
            << "type " << c.type << " steering " << c.steering << " side " << c.side;
    }
}

TEST_F(EngineTest, LoadSamplesAverageOrKeepThePeak)
{
    makeVehicle();
    // Sample forces are divided by the gear factor so that it cancels out: a sample is force along
    // the axis x gear factor / (60 x torque), here 5.7 / 57 = 0.1.
    const float gear = node->getGearFactor();
    const Vec3 axis(0.0f, 0.0f, 1.0f);
    // A car engine at level 0.45 reads the torque curve at 45 (0.95): 60 x 0.95 = 57.
    motorTemplate->setEngineType(EngineType::Car);
    node->engineLevel = 0.45f;
    const float r = node->addLoadSample(axis * (5.7f / gear), axis);
    EXPECT_NEAR(r, 0.1f, 1e-5f);
    EXPECT_NEAR(node->load, 0.1f * 0.99f, 1e-6f);
    node->addLoadSample(axis * (11.4f / gear), axis);
    // The new load is (old load + sample) x 0.99 / sample count. The old load goes in as it
    // stands, not multiplied by the earlier count: (0.099 + 0.2) x 0.99 / 2 = 0.148.
    EXPECT_NEAR(node->load, (0.099f + 0.2f) * 0.99f / 2.0f, 1e-6f);
    EXPECT_FLOAT_EQ(node->loadSampleCount, 2.0f);
    // The clamp bit holds a sample to [-1, 1]; above level 1 the curve is read at 100 (0.7).
    node->engineLevel = 1.2f;
    // At torque 0.7 the divisor is 60 x 0.7 = 42, so 100 / 42 = 2.38 is cut to 1 for the car. The
    // plane below is not clamped and returns 84 / 42 = 2.
    EXPECT_FLOAT_EQ(node->addLoadSample(axis * (100.0f / gear), axis), 1.0f);
    motorTemplate->setEngineType(EngineType::Plane);
    EXPECT_NEAR(node->addLoadSample(axis * (84.0f / gear), axis), 2.0f, 1e-5f);
    // A tank keeps the largest sample of the frame (the smallest while reversing).
    motorTemplate->setEngineType(EngineType::Tank);
    // The samples above leave a load of about 0.59, which would stand as the peak over the tank's
    // 0.3 if it were not cleared.
    node->load = 0.0f;
    node->loadSampleCount = 0.0f;
    node->engineLevel = 0.45f;
    node->addLoadSample(axis * (0.3f * 60.0f * 0.95f / gear), axis);
    node->addLoadSample(axis * (0.1f * 60.0f * 0.95f / gear), axis);
    EXPECT_NEAR(node->load, 0.3f, 1e-5f);
    EXPECT_FLOAT_EQ(node->loadSampleCount, 0.0f);
    node->engineLevel = -0.45f;
    // The load still holds 0.3 from the forward samples; with a negative level the smaller value
    // wins, so -0.2 replaces it.
    node->addLoadSample(axis * (-0.2f * 60.0f * 0.95f / gear), axis);
    EXPECT_NEAR(node->load, -0.2f, 1e-5f);
}

// The water surface is at 10, so height 50 is in the air and height 5 is under water. Cars and
// tanks get no push from this update and keep their level. A ship out of the water races to level
// 1 without pushing, unless it is nearly idle at 0.01, and a plane under water drops to level 0.
TEST_F(EngineTest, ThrustWorksOnlyInTheEnginesMedium)
{
    terrain->setWaterLevel(10.0f);
    struct Case
    {
        i32 type;
        float height;
        float level;
        float levelAfter;
        bool pushes;
    };
    const Case cases[] = {
        {EngineType::Car, 50.0f, 0.8f, 0.8f, false},  {EngineType::Tank, 50.0f, 0.8f, 0.8f, false},
        {EngineType::Ship, 50.0f, 0.5f, 1.0f, false}, {EngineType::Ship, 50.0f, 0.01f, 0.01f, true},
        {EngineType::Ship, 5.0f, 0.5f, 0.5f, true},   {EngineType::Plane, 5.0f, 0.5f, 0.0f, false},
        {EngineType::Plane, 50.0f, 0.5f, 0.5f, true}, {EngineType::Torpedo, 5.0f, 0.7f, 0.7f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " at " << c.height << " level " << c.level);
        motorTemplate->setEngineType(c.type);
        makeVehicle(Vec3(0.0f, c.height, 0.0f));
        IPhysicsNode* root = nodeOf(body);
        // Clears the force so that the check sees only what this update adds.
        root->setForce(Vec3());
        node->engineLevel = c.level;
        node->update(Step);
        EXPECT_FLOAT_EQ(node->engineLevel, c.levelAfter);
        EXPECT_EQ(root->getForce().z > 0.0f, c.pushes) << root->getForce().z;
        EXPECT_FLOAT_EQ(root->getForce().x, 0.0f);
        body->remove();
    }
}

TEST_F(EngineTest, ThrustFallsWithForwardSpeedNearTheGround)
{
    motorTemplate->setEngineType(EngineType::Plane);
    system().setAirDensityZeroAtHeight(1000.0f);
    const float gear = 35.0f / 0.94f;
    struct Case
    {
        float height;
        float speed;
        // Speed 100 takes a full 1.0 off the level at height 0, and its share shrinks with the air
        // density, which falls in a line to zero at 1000: at 500 the result is 0.6 - 0.5 = 0.1.
        // Above 1000 the density stays at zero and does not turn negative.
        float f; // level less the speed's share
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.6f},      {0.0f, 100.0f, -0.4f},  {500.0f, 100.0f, 0.1f},
        {1000.0f, 100.0f, 0.6f}, {2000.0f, 50.0f, 0.6f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.height << " m at " << c.speed);
        makeVehicle(Vec3(0.0f, c.height, 0.0f));
        IPhysicsNode* root = nodeOf(body);
        root->setForce(Vec3());
        root->setVelocity(Vec3(0.0f, 0.0f, c.speed));
        node->engineLevel = 0.6f;
        node->update(Step);
        // The square keeps the sign of f, and 0.06 is added on top. For f = -0.4 this is -0.16 +
        // 0.06 = -0.10, so a plane that is too fast for its level is braked.
        const float g = c.f * std::fabs(c.f) + 0.06f;
        EXPECT_NEAR(root->getForce().z, g * gear, 1e-3f);
        body->remove();
    }
}

TEST_F(EngineTest, IdleEngineSleepsWithItsVehicleAndARunningOneWakesIt)
{
    makeVehicle();
    IPhysicsNode* root = nodeOf(body);
    root->putToRest();
    node->engineLevel = 0.01f;
    node->update(Step);
    EXPECT_TRUE(node->isAtRest());
    EXPECT_TRUE(root->isAtRest());
    node->engineLevel = 0.3f;
    node->update(Step);
    EXPECT_FALSE(root->isAtRest());
    // A node held at rest stays held.
    root->setRestCounter(-1);
    node->update(Step);
    EXPECT_EQ(root->getRestCounter(), -1);
}

TEST_F(EngineTest, LevelStaysZeroWhileStoppedAndApproachesTwiceTheThrottle)
{
    makeVehicle();
    throttle(0.5f);
    for (int i = 0; i < 20; ++i)
    {
        engine->update(Step, 0);
        // An exact comparison: a stopped engine holds its level at zero however long the throttle
        // is open.
        ASSERT_EQ(node->engineLevel, 0.0f);
    }
    body->handleMessage(VehicleMessage::StartEngines, 0);
    EXPECT_TRUE(engine->isRunning());
    // Level step: L' = L + 0.05 ((t - load) - 0.5 L), settling at 2 t.
    engine->update(Step, 0);
    EXPECT_NEAR(node->engineLevel, 0.025f, 1e-6f);
    // The gap to the target shrinks by a factor of 0.975 per update, so after 400 updates almost
    // nothing is left. No load samples are fed in, so the load stays 0.
    for (int i = 0; i < 400; ++i)
        engine->update(Step, 0);
    EXPECT_NEAR(node->engineLevel, 1.0f, 1e-3f);
    throttle(0.9f);
    for (int i = 0; i < 400; ++i)
        engine->update(Step, 0);
    // Throttle 0.9 would settle at 1.8, but the level is capped at 1.2. Stopping the engine below
    // clears it in a single update instead of letting it decay.
    EXPECT_FLOAT_EQ(node->engineLevel, 1.2f);
    body->handleMessage(VehicleMessage::StopEngines, 0);
    engine->update(Step, 0);
    EXPECT_EQ(node->engineLevel, 0.0f);
}

TEST_F(EngineTest, GearsRiseOncePerChangeTimeAndFallAtLowLevel)
{
    motorTemplate->setNumberOfGears(4);
    makeVehicle();
    body->handleMessage(VehicleMessage::StartEngines, 0);
    throttle(1.0f);
    // The first shift waits for the change timer (1 s = 30 updates); each shift restarts it.
    std::vector<int> shifts;
    for (int i = 1; i <= 200; ++i)
    {
        const i32 before = node->currentGear;
        engine->update(Step, 0);
        if (node->currentGear != before) shifts.push_back(i);
    }
    ASSERT_EQ(shifts.size(), 3u);
    EXPECT_EQ(node->currentGear, 4);
    EXPECT_GE(shifts[0], 30);
    EXPECT_GE(shifts[1] - shifts[0], 30);
    EXPECT_GE(shifts[2] - shifts[1], 30);
    EXPECT_LE(shifts[2] - shifts[1], 32);
    // Between gearDown and gearUp nothing changes; below gearDown it falls to 1.
    node->engineLevel = 0.5f;
    // Throttle 0.25 settles at exactly 0.5, so the level set above does not drift during the
    // update.
    throttle(0.25f);
    engine->update(Step, 0);
    EXPECT_EQ(node->currentGear, 4);
    // Throttle 0.05 settles the level at 0.1: one gear down per update, whatever the timer.
    throttle(0.05f);
    int update = 0;
    // The level falls from 0.5 towards 0.1 and passes 0.3 after about 28 updates; the bound of 300
    // only keeps a failing test from looping forever.
    while (node->engineLevel >= 0.3f && update < 300)
    {
        engine->update(Step, 0);
        ++update;
    }
    ASSERT_LT(update, 300);
    // The update that crosses 0.3 may or may not have shifted already, so the gear is read here
    // and the next update is expected to take off exactly one, never going below 1.
    const i32 gearAtCrossing = node->currentGear;
    engine->update(Step, 0);
    EXPECT_EQ(node->currentGear, std::max(gearAtCrossing - 1, 1));
    for (int i = 0; i < 4; ++i)
        engine->update(Step, 0);
    EXPECT_EQ(node->currentGear, 1);
}

// Input and level need opposite signs and the input a size above 0.1; exactly 0.1 is not enough.
// At level 0 there is no direction to oppose, so full reverse throttle does not count as
// reversing.
TEST_F(EngineTest, ReversingIsAThrottleAgainstTheLevelBeyondOneTenth)
{
    makeVehicle();
    body->handleMessage(VehicleMessage::StartEngines, 0);
    const struct
    {
        float level;
        float input;
        bool reversing;
    } cases[] = {
        {0.5f, -0.5f, true}, {0.5f, -0.1f, false}, {-0.5f, 0.1f, false},
        {-0.5f, 0.3f, true}, {0.5f, 0.5f, false},  {0.0f, -1.0f, false},
    };
    for (const auto& c : cases)
    {
        node->engineLevel = c.level;
        throttle(c.input);
        engine->update(Step, 0);
        EXPECT_EQ(node->reversing, c.reversing) << c.level << " " << c.input;
    }
}

TEST_F(EngineTest, SteeringShareNeedsAPositiveRange)
{
    makeVehicle();
    body->handleMessage(VehicleMessage::StartEngines, 0);
    throttle(0.0f, 0.5f);
    engine->update(Step, 0);
    EXPECT_FLOAT_EQ(node->steeringShare, 0.5f);
    // With a maximum of 0 there is no range to take a share of, so the result is 0 rather than a
    // division by zero or the 0.5 of the last update.
    motorTemplate->getRotationSettings().maxRotation.x = 0.0f;
    engine->update(Step, 0);
    EXPECT_FLOAT_EQ(node->steeringShare, 0.0f);
}

TEST_F(EngineTest, InputComesFromTheSnapshotOnlyWhileRunning)
{
    motorTemplate->getRotationSettings().inputToRoll = 3;
    motorTemplate->getRotationSettings().inputToYaw = 60; // no such input
    makeVehicle();
    io::PlayerInputSnapshot snapshot;
    // Bits 3 and 0 mark those inputs as mapped. Input 3 feeds roll, the z axis; input 0 carries a
    // value that must not turn up on any axis.
    snapshot.mappedMask = (1ull << 3) | 1ull;
    snapshot.values[3] = 0.75f;
    snapshot.values[0] = 0.5f;
    engine->handleInput(nullptr, &snapshot, Step);
    EXPECT_EQ(engine->getInput(), Vec3());
    body->handleMessage(VehicleMessage::StartEngines, 0);
    engine->handleInput(nullptr, &snapshot, Step);
    EXPECT_EQ(engine->getInput(), Vec3(0.0f, 0.0f, 0.75f));
    // values[3] still holds 0.75, but without its mask bit it counts as no input, and the axis
    // returns to 0 instead of keeping its last value.
    snapshot.mappedMask = 1ull;
    engine->handleInput(nullptr, &snapshot, Step);
    EXPECT_EQ(engine->getInput(), Vec3());
}

TEST_F(EngineTest, RocketsRunAtFullThrottleFromCreation)
{
    // The type is set before the vehicle is built because a rocket starts running at creation,
    // with no StartEngines message and no axis input.
    motorTemplate->setEngineType(EngineType::Rocket);
    makeVehicle();
    EXPECT_TRUE(engine->isRunning());
    engine->update(Step, 0);
    EXPECT_FLOAT_EQ(engine->getInput().z, 1.0f);
    EXPECT_GT(node->engineLevel, 0.0f);
}

TEST_F(EngineTest, WithoutParentOrNodeTheUpdateDoesItsLeast)
{
    testsupport::LogCapture log;
    IObject* lone = motorTemplate->createObject();
    lone->init();
    auto* e = static_cast<Engine*>(lone);
    lone->handleMessage(VehicleMessage::StartEngines, 0);
    e->setAxisInput(2, 1.0f);
    e->update(Step, 0);
    EXPECT_EQ(e->getRotation(), Vec3()); // no parent: nothing turns
    makeVehicle();
    // Without its node the engine logs the missing component but still turns its axes, so the
    // rotation reaches the full throttle of 1.
    engine->setComponent(ComponentId::PhysicsNode, nullptr);
    body->handleMessage(VehicleMessage::StartEngines, 0);
    throttle(1.0f);
    engine->update(Step, 0);
    EXPECT_TRUE(log.contains("No physicsNodeComp!"));
    EXPECT_FLOAT_EQ(engine->getRotation().z, 1.0f);
    lone->remove();
}
} // namespace
