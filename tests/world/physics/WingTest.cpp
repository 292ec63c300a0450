/*
 * Tests the wing's aerodynamics, first the lift formula alone and then whole wings hung on a body
 * with physics and armor. The wing tests build a plane with two wings, give it a velocity or a
 * wind, run one step by hand and compare the force on the plane's root node with a value worked
 * out from the same formula. Template settings, the wing object and its physics node take part in
 * turn: the wing is updated before its node. The fixture's pointers refer to the plane built last.
 */
#include "VehicleTestSupport.h"

#include "support/LogCapture.h"
#include "support/VectorExpect.h"
#include "world/IArmor.h"
#include "world/physics/VehicleTemplates.h"
#include "world/physics/Wing.h"

#include <cmath>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;
using physics::WingPhysicsNode;
using testsupport::expectVecNear;

namespace
{
constexpr float Deg = 3.14159265f / 180.0f;

TEST(WingLiftTest, LiftFollowsTheAngleOfTheAirOverTheSurface)
{
    const Vec3 up(0.0f, 1.0f, 0.0f);
    auto from = [](float degrees) // air 10 units a second, rising at this angle to the surface
    { return Vec3(0.0f, std::sin(degrees * Deg), std::cos(degrees * Deg)) * 10.0f; };
    const float k = 2.0f;
    // Works out to 0.5 here, so every expected lift is half the bracketed factor in its row.
    const float q = 100.0f * k * 0.0025f; // s² k 0.0025
    const struct
    {
        Vec3 air;
        float lift;
    } cases[] = {
        {Vec3(0.0f, 0.0f, 10.0f), 0.0f},                            // along the plane
        {Vec3(), 0.0f},                                             // still air
        {from(22.5f), (0.75f + 0.25f * std::sin(22.5f * Deg)) * q}, // the peak of the curve
        {from(-22.5f), (-0.75f - 0.25f * std::sin(22.5f * Deg)) * q},
        {from(45.0f), 0.25f * std::sin(45.0f * Deg) * q}, // stalled: only the plain term
        {from(60.0f), 0.25f * std::sin(60.0f * Deg) * q},
        {from(10.0f), (0.75f * 4.0f * 10.0f * 35.0f / 2025.0f + 0.25f * std::sin(10.0f * Deg)) * q},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(WingPhysicsNode::computeLift(c.air, up, k), c.lift, 1e-4f) << c.air.y;
}

// A body with one wing below it, lifting 1 + 0.1 = 1.1 (k = 1.65 at gravity -14.73).
class WingTest : public physicstest::VehicleFixture
{
protected:
    WingTest()
    {
        // The Bundle is created after the Wing so that the lines that follow configure the plane.
        // Adding the same wing template twice gives it two wing children.
        lines({"ObjectTemplate.create Wing wing", "ObjectTemplate.create Bundle plane",
               "ObjectTemplate.hasMobilePhysics 1", "ObjectTemplate.hasArmor 1",
               "ObjectTemplate.hitPoints 100", "ObjectTemplate.criticalDamage 30",
               "ObjectTemplate.addTemplate wing", "ObjectTemplate.addTemplate wing"});
        system().setAirDensityZeroAtHeight(1000.0f);
    }
    // Settings that must hold from the start are changed before this call. The wings are taken as
    // the first child and its sibling, which relies on the template adding nothing else ahead of
    // them.
    void make(float height)
    {
        plane = build("plane", Vec3(0.0f, height, 0.0f), Vec3(1.0f, 0.5f, 3.0f));
        wing = static_cast<Wing*>(plane->getFirstChild());
        otherWing = static_cast<Wing*>(wing->getNextSibling());
        node = WingPhysicsNode::of(nodeOf(wing));
        root = nodeOf(plane);
    }
    // The force of one aerodynamic step of the first wing.
    Vec3 step()
    {
        wing->update(Step, 0);
        // Cleared between the two updates, so the result holds just what the wing's node puts on
        // the root and nothing left from an earlier step.
        root->setForce(Vec3());
        node->update(Step);
        return root->getForce();
    }
    IArmor* armor() { return interfaceCast<IArmor>(plane->getComponent(ComponentId::Armor, IArmor::IID)); }

    IObject* plane = nullptr;
    Wing* wing = nullptr;
    Wing* otherWing = nullptr;
    WingPhysicsNode* node = nullptr;
    IPhysicsNode* root = nullptr;
};

TEST_F(WingTest, AirFromBelowLiftsAndFadesWithHeightButNotUnderWater)
{
    terrain->setWaterLevel(-50.0f);
    // Falling flat at 10: c = -1, stalled, L = 0.25 x (-1) x 100 x 1.65 x 0.0025.
    const float full = 0.25f * 100.0f * 1.65f * 0.0025f;
    // The full lift is 0.103 and the force points up. Density falls in a straight line to zero at
    // height 1000, so 500 gives half. Height -10 is above the water at -50 and gets no more than
    // full density; -60 lies under it and gets ten times as much.
    const struct
    {
        float height;
        float water;
        float lift;
    } cases[] = {{0.0f, -50.0f, full},
                 {500.0f, -50.0f, full * 0.5f},
                 {1000.0f, -50.0f, 0.0f},
                 {-10.0f, -50.0f, full},
                 {-60.0f, -50.0f, full * 10.0f}};
    for (const auto& c : cases)
    {
        terrain->setWaterLevel(c.water);
        make(c.height);
        root->setVelocity(Vec3(0.0f, -10.0f, 0.0f));
        const Vec3 f = step();
        EXPECT_NEAR(f.y, c.lift, 1e-5f) << c.height;
        EXPECT_NEAR(f.x, 0.0f, 1e-6f);
        // Takes this plane out before the next case builds its own.
        plane->remove();
    }
}

TEST_F(WingTest, WindCountsAboveWaterAndTheForceIsClamped)
{
    make(0.0f);
    system().setWind(Vec3(0.0f, 10.0f, 0.0f)); // the same air as falling at 10
    EXPECT_NEAR(step().y, 0.25f * 100.0f * 1.65f * 0.0025f, 1e-5f);
    // Resets the wind, which would otherwise add to the fall speed in the next step.
    system().setWind(Vec3());
    root->setVelocity(Vec3(0.0f, -1000.0f, 0.0f));
    // Unclamped, the formula would give 0.25 x 1000000 x 1.65 x 0.0025 = 1031, so the limit of 200
    // decides.
    EXPECT_NEAR(step().y, 200.0f, 1e-3f);
}

TEST_F(WingTest, PitchOffsetTurnsTheSurfaceNoseUpForLiftInForwardFlight)
{
    findTemplate<WingTemplate>("wing")->getWingSettings().pitchOffset = 5.0f;
    make(0.0f);
    root->setVelocity(Vec3(0.0f, 0.0f, 40.0f));
    const Vec3 f = step();
    // The surface normal leans back by 5 degrees: the air meets it from below.
    const float alpha = 5.0f;
    const float c = std::sin(alpha * Deg);
    // Comes to about 2.10. The force follows the tilted normal, hence roughly 2.09 upward and 0.18
    // backward against the flight direction.
    const float l =
        (0.75f * 4.0f * alpha * (45.0f - alpha) / 2025.0f + 0.25f * c) * 1600.0f * 1.65f * 0.0025f;
    EXPECT_NEAR(f.y, l * std::cos(alpha * Deg), 1e-3f);
    EXPECT_NEAR(f.z, -l * std::sin(alpha * Deg), 1e-3f);
    // The node's pose carries no position.
    EXPECT_EQ(node->wingTransform.rows[3].xyz(), Vec3());
}

TEST_F(WingTest, DamageKeepsTheLiftOfEachWingByItsPlace)
{
    make(50.0f);
    const float r = plane->getRadius();
    auto place = [](Wing* w, float x)
    {
        Mat4 m = Mat4::identity();
        m.rows[3] = Vec4(x, 0.0f, 0.0f, 1.0f);
        w->setLocalMatrix(m);
    };
    place(wing, r);
    place(otherWing, -r);
    // The direction is stored before the hit points drop to 20, below the critical 30, so it is in
    // place when the damage takes effect.
    armor()->setStoredVector(-1.0f, 0.0f, 0.0f); // hit on the -x side
    armor()->setHitPoints(20.0f);
    EXPECT_NEAR(wing->getCurrentWingLift(), 0.0f, 1e-5f);
    EXPECT_NEAR(otherWing->getCurrentWingLift(), 0.9f, 1e-5f);
    // Wing and flap lift shrink by the same factor: 1 x 0.9 and 0.1 x 0.9.
    EXPECT_NEAR(otherWing->getCurrentFlapLift(), 0.09f, 1e-6f);
    EXPECT_TRUE(wing->getIsDamaged());
    armor()->setHitPoints(100.0f);
    EXPECT_FLOAT_EQ(wing->getCurrentWingLift(), 1.0f);
    EXPECT_FLOAT_EQ(otherWing->getCurrentFlapLift(), 0.1f);
    EXPECT_FALSE(wing->getIsDamaged());
}

TEST_F(WingTest, RegulatorTurnsTheFlapAgainstExcessLift)
{
    WingTemplate* t = findTemplate<WingTemplate>("wing");
    t->setRegulateToLift(0.0f);
    t->getWingSettings().pitchOffset = 5.0f;
    make(0.0f);
    root->setVelocity(Vec3(0.0f, 0.0f, 40.0f));
    step();
    // Upward lift is negative; beyond a target of 0 the input goes positive, at most 1.
    EXPECT_FLOAT_EQ(wing->getRegulatorInput(), 1.0f);
    // Changed on the template after the wing was built, and still followed by the next step. A
    // target far out of reach drives the input to its other limit.
    t->setRegulateToLift(1000.0f);
    step();
    EXPECT_FLOAT_EQ(wing->getRegulatorInput(), -1.0f);
}

TEST_F(WingTest, NoLiftSettingsLeaveThePitchAtItsOffset)
{
    WingTemplate* t = findTemplate<WingTemplate>("wing");
    t->getWingSettings().wingLift = 0.0f;
    t->getWingSettings().flapLift = 0.0f;
    make(0.0f);
    root->setVelocity(Vec3(0.0f, -10.0f, 0.0f));
    const Vec3 f = step();
    EXPECT_EQ(f, Vec3());
    // With both lifts at zero their sum is zero too; a division by it would leave NaN in the pose,
    // which this check would catch.
    EXPECT_TRUE(std::isfinite(node->wingTransform.rows[1].y));
}

TEST_F(WingTest, MissingNodeIsLogged)
{
    make(0.0f);
    testsupport::LogCapture log;
    // From here on the fixture's node pointer must not be used.
    wing->setComponent(ComponentId::PhysicsNode, nullptr);
    wing->update(Step, 0);
    wing->handleMessage(ArmorMessage::Damaged, 0);
    // The two messages differ just in their first letter, so each check stands for its own text.
    EXPECT_TRUE(log.contains("No physicsNodeComp!"));
    EXPECT_TRUE(log.contains("no physicsNodeComp!"));
}
} // namespace
