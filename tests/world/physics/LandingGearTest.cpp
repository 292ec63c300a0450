/*
 * Checks when a landing gear decides to retract or extend, how it then turns to that pose and
 * which sounds go with the movement. The decision depends on the height above ground or water and
 * on the level of the engine above the gear, and it keeps its last state between the limits. The
 * fixture therefore sets height and engineLevel, calls gear->update() and reads the result; a test
 * that needs a retracted gear has to bring it there through an earlier update.
 */
#include "VehicleTestSupport.h"
#include "world/FakeObjectSound.h"

#include "world/physics/EnginePhysicsNode.h"
#include "world/physics/LandingGear.h"
#include "world/physics/VehicleTemplates.h"

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;

namespace
{
// A plane body with an engine and the gear below the engine; the gear folds about its
// pitch axis within 0..90 degrees at 90 degrees a second.
class LandingGearTest : public physicstest::VehicleFixture
{
protected:
    LandingGearTest()
    {
        // Settings go to the template created last, and parts are created before the templates
        // that add them. The plane nests the gear under the motor, while the glider holds it
        // directly and has no engine.
        lines({"ObjectTemplate.create LandingGear gear", "ObjectTemplate.setMinRotation 0/0/0",
               "ObjectTemplate.setMaxRotation 0/90/0", "ObjectTemplate.setMaxSpeed 0/90/0",
               "ObjectTemplate.setAcceleration 0/900/0", "ObjectTemplate.create Engine motor",
               "ObjectTemplate.engineType c_ETPlane", "ObjectTemplate.addTemplate gear",
               "ObjectTemplate.create Bundle plane", "ObjectTemplate.hasMobilePhysics 1",
               "ObjectTemplate.addTemplate motor", "ObjectTemplate.create Bundle glider",
               "ObjectTemplate.hasMobilePhysics 1", "ObjectTemplate.addTemplate gear"});
    }
    void make(float height, const char* kind = "plane")
    {
        plane = build(kind, Vec3(0.0f, height, 0.0f), Vec3(1.0f, 0.5f, 3.0f));
        IObject* first = plane->getFirstChild();
        engine = physics::engineNodeOf(first);
        // In the glider the first child is the gear itself, engineNodeOf() gives null for it, and
        // engine stays null for the whole test.
        gear = static_cast<LandingGear*>(engine ? first->getFirstChild() : first);
    }
    void moveTo(float height) { plane->setAbsolutePosition(Vec3(0.0f, height, 0.0f)); }

    IObject* plane = nullptr;
    physics::EnginePhysicsNode* engine = nullptr;
    LandingGear* gear = nullptr;
};

TEST_F(LandingGearTest, HeightAndThrottleDecideWithHysteresis)
{
    const struct
    {
        // At height 25 the level decides: 0.9 retracts, 0.5 extends and 0.7 keeps either state. At
        // 15 even 0.9 does not retract, and at 35 even 0.5 does not extend a retracted gear.
        float height;
        float throttle;
        bool startRetracted;
        bool retracted;
    } cases[] = {
        {25.0f, 0.9f, false, true},  {25.0f, 0.5f, true, false},  {25.0f, 0.7f, false, false},
        {25.0f, 0.7f, true, true},   {15.0f, 0.9f, false, false}, {35.0f, 0.5f, true, true},
        {35.0f, 0.85f, false, true}, {29.9f, 0.65f, true, false},
    };
    for (const auto& c : cases)
    {
        make(c.height);
        ASSERT_NE(engine, nullptr);
        if (c.startRetracted)
        {
            // Full level at height 40 retracts the gear in one update. isRetracted() tells the
            // decision, not that the turn is finished, so a single step is enough before moving to
            // the tested height.
            engine->engineLevel = 1.0f;
            moveTo(40.0f);
            gear->update(Step, 0);
            ASSERT_TRUE(gear->isRetracted());
            moveTo(c.height);
        }
        engine->engineLevel = c.throttle;
        gear->update(Step, 0);
        EXPECT_EQ(gear->isRetracted(), c.retracted) << c.height << " m at " << c.throttle;
        plane->remove();
    }
}

TEST_F(LandingGearTest, WaterAboveTheGroundCountsAsTheGround)
{
    terrain->setWaterLevel(10.0f);
    // Height 25 with level 0.9 would retract over dry ground; measured from the water it is too
    // low. At 31 the distance is 21, which is enough.
    make(25.0f); // 15 above the water
    engine->engineLevel = 0.9f;
    gear->update(Step, 0);
    EXPECT_FALSE(gear->isRetracted());
    moveTo(31.0f);
    gear->update(Step, 0);
    EXPECT_TRUE(gear->isRetracted());
}

TEST_F(LandingGearTest, WithoutAnEngineAboveTheGearNeverRetracts)
{
    make(100.0f, "glider");
    gear->update(Step, 0);
    EXPECT_FALSE(gear->isRetracted());
    // The template setting is read during the update, so changing it affects a gear that is
    // already built. Height and missing engine stay the same; this setting alone turns the answer
    // to retracted.
    findTemplate<LandingGearTemplate>("gear")->getGearSettings().gearDownEngineInput = 0.9f;
    gear->update(Step, 0);
    EXPECT_TRUE(gear->isRetracted());
}

// The gear starts silent and sounds only while it moves: part 0 of its first member while it
// retracts, part 1 while it extends, the other direction's part stopped.
TEST_F(LandingGearTest, TheGearSoundsTheWayItMovesAndOnlyWhileItMoves)
{
    using Calls = std::vector<std::string>;
    // Has to exist before make(), since the calls made while the gear is created are checked too.
    worldtest::FakeObjectSoundLayer sounds;
    findTemplate<LandingGearTemplate>("gear")->getSoundScript().loadSoundScript("gear.ssc");
    make(25.0f);
    EXPECT_EQ(sounds.take(), (Calls{"play", "stop"})) << "made silent";
    gear->update(Step, 0);
    EXPECT_EQ(sounds.take(), Calls{"stop 0.1"}) << "extended and still";
    // The calls of the first frame the gear moves in.
    auto firstMovingFrame = [&]
    {
        for (int i = 0; i < 10; ++i)
        {
            // Drops the calls of frames in which the gear stood still, so the result holds one
            // frame. If the gear does not move within ten frames, the empty list fails the
            // comparison.
            sounds.take();
            gear->update(Step, 0);
            if (gear->isMoving()) return sounds.take();
        }
        return Calls{};
    };
    engine->engineLevel = 0.9f;
    EXPECT_EQ(firstMovingFrame(), (Calls{"start 0.0", "stop 0.1"})) << "retracting";
    for (int i = 0; i < 60; ++i)
        gear->update(Step, 0);
    const Calls retracting = sounds.take();
    ASSERT_FALSE(retracting.empty());
    EXPECT_EQ(retracting.back(), "stop 0.0") << "retracted and still";
    moveTo(5.0f);
    engine->engineLevel = 0.0f;
    EXPECT_EQ(firstMovingFrame(), (Calls{"start 0.1", "stop 0.0"})) << "extending";

    sounds.withMember = false;
    gear->update(Step, 0);
    EXPECT_TRUE(sounds.take().empty()) << "a script that gave no first member";
}

TEST_F(LandingGearTest, GearTurnsTowardItsPoseAndStopsThere)
{
    make(25.0f);
    gear->update(Step, 0);
    EXPECT_FALSE(gear->isMoving()); // extended and at its lower limit
    engine->engineLevel = 0.9f;
    int moving = 0;
    for (int i = 0; i < 60; ++i)
    {
        gear->update(Step, 0);
        if (gear->isMoving()) ++moving;
    }
    // The full turn is 90 degrees. Reaching 90 degrees a second at an acceleration of 900 takes
    // 0.1 second, so the turn lasts slightly longer than one second.
    EXPECT_FLOAT_EQ(gear->getRotation().y, 90.0f);
    EXPECT_FALSE(gear->isMoving());
    EXPECT_GE(moving, 30); // a second at 90 degrees a second
    EXPECT_LE(moving, 34);
}
} // namespace
