#include "CollisionTestSupport.h"

#include "support/VectorExpect.h"
#include "world/physics/PhysicsPass.h"
#include "world/physics/ResponsePhysics.h"

#include <cmath>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;
using testsupport::expectVecNear;

namespace
{
TEST(PhysicsStepClockTest, CountsWholeStepsAndOnlyOneWhenFarBehind)
{
    physics::PhysicsStepClock clock;
    const struct
    {
        double seconds;
        bool paused;
        i32 passes;
    } cases[] = {
        {0.02, false, 0},  // less than a step: kept for later
        {0.02, false, 1},  // 0.04 s: one step, 0.0067 s left
        {0.1, false, 3},   // three more
        {0.5, true, 0},    // paused: no passes, no time kept
        {0.34, false, 10}, // ten due: all of them
        {1.0, false, 1},   // thirty due: only one, the rest dropped
        {0.0, false, 0},   {-1.0, false, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clock.advance(c.seconds, c.paused), c.passes) << c.seconds;
    EXPECT_EQ(clock.getPendingSeconds(), 0.0);
}

class SingleObjectPassTest : public physicstest::PhysicsFixture
{
};

TEST_F(SingleObjectPassTest, OneObjectTreeIsTestedCorrectedAndGivenFriction)
{
    physicstest::FlatTerrain* ground = new physicstest::FlatTerrain(0.0f, 3, -100.0f);
    geom::ScopedCurrentTerrain scoped(ground);
    ground->release();
    IObject* box = makeBody(makeTemplate("box", physicstest::MobileBodyFlags), Vec3(0, 0.3f, 0));
    nodeOf(box)->setVelocity(Vec3(2, 0, 0));
    physics::responsePhysicsManager()->update(1.0f / 30.0f, box);
    expectVecNear(*box->getAbsolutePosition(), Vec3(0, 0.5f, 0)); // pushed out of the ground
    EXPECT_LT(nodeOf(box)->getFrictionForce().x, 0.0f);           // sliding friction against the motion
}

TEST_F(SingleObjectPassTest, WheelRollsByDistanceOverRadius)
{
    IObject* wheel =
        makeBody(makeTemplate("wheel", physicstest::MobileBodyFlags), Vec3(), Vec3(0.5f, 0.01f, 0.5f));
    auto* r = static_cast<physics::ResponsePhysics*>(responseOf(wheel));
    r->setGripFlags(GripFlags::RollGrip);
    r->rollWheel(20000.0f); // out of range: no turn
    EXPECT_EQ(r->getWheelAngle(), 0.0f);
    r->rollWheel(4.5f); // the box is 0.02 high: radius 0.05, 90 degrees
    EXPECT_FLOAT_EQ(r->getWheelAngle(), 90.0f);
    EXPECT_NEAR(std::fabs(wheel->getAbsoluteMatrix()->rows[1].z), 1.0f, 1e-5f);

    r->setGripFlags(GripFlags::ContactGrip); // not a rolling grip: nothing
    r->rollWheel(4.5f);
    EXPECT_FLOAT_EQ(r->getWheelAngle(), 90.0f);
}
} // namespace
