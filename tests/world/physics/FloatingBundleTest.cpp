/*
 * Checks how a float pushes its hull up out of the water, how critical armour damage makes it sink
 * and what happens when parts are missing. The fixture builds a hull with one float child, steps
 * the float's node by hand and reads the result from the hull's root node, where the force lands.
 * make() has to run before lift() or armor(), because it fills the pointers they share.
 */
#include "VehicleTestSupport.h"

#include "support/LogCapture.h"
#include "world/IArmor.h"
#include "world/physics/FloatingBundle.h"
#include "world/physics/VehicleTemplates.h"

#include <cmath>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;
using physics::FloatingPhysicsNode;

namespace
{
// A hull of footprint 4 x 8 with one float, over water at height 10.
class FloatingBundleTest : public physicstest::VehicleFixture
{
protected:
    FloatingBundleTest()
    {
        terrain->setWaterLevel(10.0f);
        // Settings go to the template created last, so the armour lines belong to the hull. The
        // float comes first so that its name exists when addTemplate uses it.
        lines({"ObjectTemplate.create FloatingBundle float", "ObjectTemplate.create Bundle hull",
               "ObjectTemplate.hasMobilePhysics 1", "ObjectTemplate.hasArmor 1",
               "ObjectTemplate.hitPoints 100", "ObjectTemplate.criticalDamage 30",
               "ObjectTemplate.addTemplate float"});
    }

    void make(float floatHeight)
    {
        hull = build("hull", Vec3(0.0f, floatHeight, 0.0f), Vec3(2.0f, 0.5f, 4.0f));
        floater = static_cast<FloatingBundle*>(hull->getFirstChild());
        node = FloatingPhysicsNode::of(nodeOf(floater));
        root = nodeOf(hull);
    }
    // The vertical force of one buoyancy step.
    float lift()
    {
        // Clears what an earlier step left on the root, so the returned force comes from this one
        // update.
        root->setForce(Vec3());
        node->update(Step);
        EXPECT_FLOAT_EQ(root->getForce().x, 0.0f);
        return root->getForce().y;
    }
    IArmor* armor() { return interfaceCast<IArmor>(hull->getComponent(ComponentId::Armor, IArmor::IID)); }

    IObject* hull = nullptr;
    FloatingBundle* floater = nullptr;
    FloatingPhysicsNode* node = nullptr;
    IPhysicsNode* root = nullptr;
};

TEST_F(FloatingBundleTest, LiftGrowsWithTheSubmergedShareOfTheHull)
{
    // At gravity -14.73 the lift of a fully submerged float is 10 x 1.5 = 15.
    const struct
    {
        // Lift runs from 0 at height 11 to its full value at height 10. At 10.5 half the hull is
        // under, which gives 0.5 x 15 = 7.5; going deeper adds nothing.
        float height;
        float lift;
    } cases[] = {{11.0f, 0.0f}, {12.0f, 0.0f}, {10.5f, 7.5f}, {10.0f, 15.0f}, {9.0f, 15.0f}, {-40.0f, 15.0f}};
    for (const auto& c : cases)
    {
        make(c.height);
        EXPECT_NEAR(lift(), c.lift, 1e-4f) << c.height;
        hull->remove();
    }
}

TEST_F(FloatingBundleTest, DiveOffsetTradesBetweenTheTwoLifts)
{
    findTemplate<FloatingBundleTemplate>("float")->getFloatSettings().floatMinLift = 4.0f;
    make(10.5f); // half a hull height deep: w = 0.5 + dive offset
    // Here w is 0.5, so the mixed lift is 7 and the force 1.5 x 7 x 0.5 = 5.25. The offsets 0.5
    // and -0.5 take w to 1 and 0, leaving one lift alone: 7.5 and 3.
    EXPECT_NEAR(lift(), 1.5f * (0.5f * 4.0f + 0.5f * 10.0f) * 0.5f, 1e-4f);
    node->diveOffset = 0.5f;
    EXPECT_NEAR(lift(), 1.5f * 10.0f * 0.5f, 1e-4f);
    node->diveOffset = -0.5f;
    EXPECT_NEAR(lift(), 1.5f * 4.0f * 0.5f, 1e-4f);
}

TEST_F(FloatingBundleTest, EqualLiftsIgnoreTheDiveOffset)
{
    make(10.5f);
    const float plain = lift();
    node->diveOffset = 0.7f;
    EXPECT_FLOAT_EQ(lift(), plain);
}

TEST_F(FloatingBundleTest, VerticalDampingScalesWithFootprintAndDepth)
{
    // Height 9 is fully submerged, so the undamped part is the full 15.
    make(9.0f);
    root->setDrag(0.01f);
    root->setMass(2.0f);
    root->setVelocity(Vec3(0.0f, -1.0f, 0.0f));
    // K = 100 x 0.01 x 32 x (1 - 24) = -736; Fy = 15 + K x (-1) / 2.
    EXPECT_NEAR(lift(), 15.0f + 368.0f, 1e-2f);
}

TEST_F(FloatingBundleTest, CriticalDamageSinksFastestOnThePlusSide)
{
    make(20.0f);
    const float r = hull->getRadius();
    ASSERT_GT(r, 0.0f);
    const struct
    {
        float offset;
        float speed;
    } cases[] = {{1.0f, 1.1f * 0.05f}, {-1.0f, 0.1f * 0.05f}, {0.0f, 0.6f * 0.05f}};
    for (const auto& c : cases)
    {
        Mat4 m = Mat4::identity();
        // The float sits at the same share of the radius along x and z. The expected speed is (0.6
        // + 0.5 x offset) x 0.05: 0.055, 0.005 and 0.03.
        m.rows[3] = Vec4(c.offset * r, 0.0f, c.offset * r, 1.0f);
        floater->setLocalMatrix(m);
        // Full hit points first, so that the drop to 20 crosses the critical limit of 30 again in
        // each case.
        armor()->setHitPoints(100.0f);
        armor()->setHitPoints(20.0f);
        EXPECT_NEAR(node->sinkingSpeed, c.speed, 1e-6f) << c.offset;
        EXPECT_TRUE(floater->getIsDamaged());
    }
    // Each awake step adds the speed; repair keeps what sank.
    node->sinkingSpeed = 0.01f;
    root->wakeUp();
    node->update(Step);
    node->update(Step);
    EXPECT_NEAR(node->sinkDepth, 0.02f, 1e-6f);
    armor()->setHitPoints(100.0f);
    EXPECT_FALSE(floater->getIsDamaged());
    EXPECT_FLOAT_EQ(node->sinkingSpeed, 0.01f);
}

TEST_F(FloatingBundleTest, MessagesNotFromTheArmourAndPlayerMessagesChangeNothing)
{
    make(20.0f);
    floater->handleMessage(ArmorMessage::Damaged, 0);
    EXPECT_EQ(node->sinkingSpeed, 0.0f);
    EXPECT_FALSE(floater->getIsDamaged());
    floater->setAxisInput(1, 0.5f);
    floater->handleMessage(3, 0);
    EXPECT_FLOAT_EQ(floater->getInput().y, 0.5f);
}

TEST_F(FloatingBundleTest, MissingPartsAreLoggedAndGiveNoForce)
{
    make(9.0f);
    testsupport::LogCapture log;
    hull->setComponent(ComponentId::Geometry, nullptr);
    EXPECT_EQ(lift(), 0.0f);
    EXPECT_TRUE(log.contains("No geometry for parent in floatingBundle."));
    // Comes after lift(), which steps the node directly; from here on the calls go to the float
    // itself.
    floater->setComponent(ComponentId::PhysicsNode, nullptr);
    floater->update(Step, 0);
    floater->handleMessage(ArmorMessage::Damaged, 0);
    EXPECT_TRUE(log.contains("No physicsNodeComp!"));
    EXPECT_TRUE(log.contains("No pshyicsNodeComp!"));
}

TEST_F(FloatingBundleTest, ZeroHullHeightGivesNoForceInsteadOfNoNumber)
{
    findTemplate<FloatingBundleTemplate>("float")->getFloatSettings().hullHeight = 0.0f;
    make(5.0f);
    // The hull is well under water, so a share computed as depth over height would divide by zero.
    // An exact comparison also fails on a NaN.
    EXPECT_EQ(lift(), 0.0f);
}
} // namespace
