/*
 * Checks the motion of single physics nodes: mobile, point and static ones, parts under a root,
 * and the manager that steps them all. Most tests put a velocity, force or impulse on a node, call
 * update() with a step of 1/30 second and compare the motion with a value worked out by hand. A
 * step uses up the forces gathered before it and then loads gravity for the next one, so the first
 * step of a fresh node is still without gravity. Bodies from body() share one template and have
 * gravity switched off.
 */
#include "PhysicsTestSupport.h"

#include "foundation/ClassRegistry.h"
#include "support/LogCapture.h"
#include "support/VectorExpect.h"
#include "world/physics/PhysicsNode.h"
#include "world/physics/PhysicsNodeManager.h"
#include "world/physics/PhysicsSystem.h"

#include <cmath>
#include <limits>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;
using testsupport::expectVecNear;

namespace
{
constexpr float NodeDt = 1.0f / 30.0f;

class PhysicsNodeTest : public physicstest::PhysicsFixture
{
protected:
    // A mobile body at the origin, without geometry unless half is given; gravity 0 so
    // that only what a test adds acts on it.
    IObject* body(const Vec3& half = Vec3(), const Vec3& position = Vec3())
    {
        // Runs on every call, so a test that wants gravity has to set it after its last body().
        system().setGravity(0.0f);
        if (!bodyTemplate) bodyTemplate = makeTemplate("body", physicstest::MobileBodyFlags);
        return makeBody(bodyTemplate, position, half);
    }
    // The cast is unchecked and fits nodes of the basic kind; do not use it on a point or static
    // node.
    physics::PhysicsNode* basic(IObject* o) { return static_cast<physics::PhysicsNode*>(nodeOf(o)); }

    SimpleObjectTemplate* bodyTemplate = nullptr;
};

TEST_F(PhysicsNodeTest, FreshSystemHasTheDefaultSettingsAndKeepsTheWind)
{
    IBase* made =
        classRegistry().createInstanceByName("vesk.tyr3.world.PhysicsSystem.Basic", IPhysicsSystem::IID);
    ASSERT_NE(made, nullptr);
    auto* s = interfaceCast<IPhysicsSystem>(made);
    EXPECT_FLOAT_EQ(s->getGravity(), -14.73f);
    EXPECT_FLOAT_EQ(s->getAirDensityZeroAtHeight(), 1000.0f);
    // Starts with values that differ from the expected wind, which shows that getWind() writes its
    // argument as well as returning the wind.
    Vec3 w(9, 9, 9);
    expectVecNear(s->getWind(w), Vec3());
    s->setWind(Vec3(1, 0, 2));
    expectVecNear(s->getWind(w), Vec3(1, 0, 2));
    expectVecNear(w, Vec3(1, 0, 2));
    s->release();
}

TEST_F(PhysicsNodeTest, TemplateFlagsChooseTheNodeKindAndItsSettings)
{
    SimpleObjectTemplate* t = makeTemplate("heavy", physicstest::MobileBodyFlags);
    SimpleObjectSettings& s = t->getSettings();
    s.drag = 0.5f;
    s.mass = 40.0f;
    s.centerOfMassOffset = Vec3(0, -1, 0);
    s.inertiaModifier = Vec3(2, 1, 1);
    IObject* o = makeBody(t, Vec3());
    IPhysicsNode* n = nodeOf(o);
    ASSERT_NE(n, nullptr);
    EXPECT_FALSE(n->isPointNode());
    EXPECT_TRUE(n->isManaged());
    EXPECT_NE(n->managerCell, nullptr);
    EXPECT_TRUE(o->flags & ObjectFlags::IsDynamic);
    EXPECT_FLOAT_EQ(n->getDrag(), 0.5f);
    EXPECT_FLOAT_EQ(n->getMass(), 40.0f);
    expectVecNear(n->getCenterOfMassOffset(), Vec3(0, -1, 0));
    expectVecNear(n->getInertiaModifier(), Vec3(2, 1, 1));
    EXPECT_EQ(n->getOwner(), o);

    IPhysicsNode* p = nodeOf(makeBody(makeTemplate("shell", physicstest::PointBodyFlags), Vec3()));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->isPointNode());

    IObject* wall = makeBody(makeTemplate("wall", physicstest::StaticBodyFlags), Vec3());
    IPhysicsNode* w = nodeOf(wall);
    ASSERT_NE(w, nullptr);
    // A static node is not stepped by the manager: it has no cell there, and its object is not
    // marked as dynamic.
    EXPECT_FALSE(w->isManaged());
    EXPECT_EQ(w->managerCell, nullptr);
    EXPECT_FALSE(wall->flags & ObjectFlags::IsDynamic);
}

TEST_F(PhysicsNodeTest, StaticNodeIgnoresEverythingAndWeighsATrillion)
{
    IPhysicsNode* n = nodeOf(makeBody(makeTemplate("wall", physicstest::StaticBodyFlags), Vec3(3, 4, 5)));
    n->addImpulse(Vec3(), Vec3(1, 2, 3));
    n->addForce(Vec3(), Vec3(1, 2, 3));
    n->setVelocity(Vec3(1, 1, 1));
    n->addFriction(Vec3(), Vec3(1, 0, 0));
    expectVecNear(n->getVelocity(), Vec3());
    expectVecNear(n->getForce(), Vec3());
    // Preset to 7 so that the zero has to be written by the call.
    Vec3 pv(7, 7, 7);
    n->getPointVelocity(pv, Vec3(1, 1, 1));
    expectVecNear(pv, Vec3());
    // This is the float nearest to 1e12, so the comparison can be exact.
    EXPECT_EQ(n->getMass(), 999999995904.0f);
    // The counter of -1 marks a held node, which is not the same as one at rest.
    EXPECT_EQ(n->getRestCounter(), -1);
    EXPECT_FALSE(n->isAtRest());
    n->update(NodeDt);
    expectVecNear(n->getAbsolutePosition(), Vec3(3, 4, 5));
}

TEST_F(PhysicsNodeTest, ImpulsesOfAChildGoToTheRootWithTheRootsArm)
{
    IObject* root = body(Vec3(), Vec3(10, 0, 0));
    IObject* part = body(Vec3(), Vec3(12, 0, 0));
    root->addChild(part);
    IPhysicsNode* rn = nodeOf(root);
    IPhysicsNode* pn = nodeOf(part);
    ASSERT_EQ(pn->getParentNode(), rn);

    pn->setVelocity(Vec3(5, 5, 5));
    expectVecNear(pn->getVelocity(), Vec3()); // a part reports no motion of its own
    // The arm is taken from the root at x = 10, so it is 11 - 10 = 1 and the spin is +1 about z.
    // Taken from x = 12, where the part was made, it would be -1 and the spin would turn the other
    // way.
    pn->addImpulse(Vec3(11, 0, 0), Vec3(0, 1, 0));
    expectVecNear(rn->getVelocity(), Vec3(0, 1, 0));
    expectVecNear(rn->getAngularVelocity(), Vec3(0, 0, 1)); // (1, 0, 0) x (0, 1, 0)

    // Without forwarding, the impulse stays on the part and the root keeps its velocity. The
    // part's own step then discards it.
    basic(part)->setForwardToParent(false);
    pn->addImpulse(Vec3(11, 0, 0), Vec3(0, 2, 0));
    expectVecNear(rn->getVelocity(), Vec3(0, 1, 0));
    basic(part)->update(NodeDt); // a part never integrates: its step clears it
    expectVecNear(rn->getVelocity(), Vec3(0, 1, 0));
    Vec3 pv;
    // The point is the root's own centre, so its spin adds nothing there.
    pn->getPointVelocity(pv, Vec3(10, 0, 0));
    expectVecNear(pv, Vec3(0, 1, 0)); // the root body's motion
}

TEST_F(PhysicsNodeTest, FrictionIsTheMeanOfTheStepsContributions)
{
    IObject* o = body();
    IPhysicsNode* n = nodeOf(o);
    n->addFriction(Vec3(), Vec3(3, 0, 0));
    n->addFriction(Vec3(), Vec3(0, 0, 6));
    // The sum (3, 0, 6) is divided by two contributions. The step applies this mean as a force,
    // giving a velocity of 0.05 along x and 0.1 along z, and then resets the count so the next
    // mean starts fresh.
    expectVecNear(n->getFrictionForce(), Vec3(1.5f, 0, 3));
    EXPECT_FLOAT_EQ(basic(o)->getFrictionCount(), 2.0f);
    n->update(NodeDt);
    expectVecNear(n->getVelocity(), Vec3(1.5f * NodeDt, 0, 3 * NodeDt));
    EXPECT_FLOAT_EQ(basic(o)->getFrictionCount(), 0.0f);
}

TEST_F(PhysicsNodeTest, FrictionOnAPartIsRefused)
{
    IObject* root = body();
    IObject* part = body();
    root->addChild(part);
    testsupport::LogCapture log;
    nodeOf(part)->addFriction(Vec3(), Vec3(1, 0, 0));
    EXPECT_TRUE(log.contains("addFriction only works on rootParents."));
    expectVecNear(nodeOf(root)->getFrictionForce(), Vec3());
}

TEST_F(PhysicsNodeTest, ForcesAboveLength1000ActAsLength1000)
{
    const struct
    {
        float given, used;
    } cases[] = {{1000.0f, 1000.0f}, {2000.0f, 1000.0f}, {-500.0f, -500.0f}};
    for (const auto& c : cases)
    {
        // A new body for each case, since the velocity of the last one would carry over.
        IPhysicsNode* n = nodeOf(body());
        n->setForce(Vec3(c.given, 0, 0));
        n->update(NodeDt);
        EXPECT_NEAR(n->getVelocity().x, c.used * NodeDt, 1e-3f) << c.given;
        // The new velocity already moves the body in the same step, so the distance is force x dt
        // x dt: 1000 / 900, about 1.11, for the first two cases.
        EXPECT_NEAR(n->getAbsolutePosition().x, c.used * NodeDt * NodeDt, 1e-4f) << c.given;
    }
}

TEST_F(PhysicsNodeTest, NonFiniteAccumulatorsAndPositionsAreDropped)
{
    IPhysicsNode* n = nodeOf(body(Vec3(), Vec3(1, 2, 3)));
    const float inf = std::numeric_limits<float>::infinity();
    // One infinite or NaN component is enough to drop the whole vector; otherwise it would spread
    // into velocity and position and stay there.
    n->setForce(Vec3(inf, 0, 0));
    n->setTorque(Vec3(0, std::nanf(""), 0));
    n->update(NodeDt);
    expectVecNear(n->getVelocity(), Vec3());
    expectVecNear(n->getAbsolutePosition(), Vec3(1, 2, 3));
    n->setAbsolutePosition(Vec3(std::nanf(""), 0, 0));
    expectVecNear(n->getAbsolutePosition(), Vec3(1, 2, 3));
    Mat4 m = Mat4::identity();
    // A single bad entry rejects the whole matrix, and the node keeps its old one.
    m.rows[0].x = inf;
    n->setAbsoluteTransformation(m);
    EXPECT_EQ(n->getAbsoluteTransformation().rows[0].x, 1.0f);
}

TEST_F(PhysicsNodeTest, AQuietRootCountsDownToRestAndAForceWakesIt)
{
    IPhysicsNode* n = nodeOf(body());
    // The counter starts at 100 and loses one per quiet step, so 99 steps leave 1 and the next one
    // brings rest.
    for (int i = 0; i < 99; ++i)
        n->update(NodeDt);
    EXPECT_EQ(n->getRestCounter(), 1);
    EXPECT_FALSE(n->isAtRest());
    n->update(NodeDt);
    EXPECT_TRUE(n->isAtRest());
    // The squared length of this force is 2.5. The step that sees it resets the counter and
    // already moves the body.
    n->setForce(Vec3(std::sqrt(2.5f), 0, 0));
    n->update(NodeDt);
    EXPECT_EQ(n->getRestCounter(), 100);
    EXPECT_GT(n->getVelocity().x, 0.0f);
}

TEST_F(PhysicsNodeTest, DefaultGravityWakesAnAwakeRootEveryStep)
{
    IPhysicsNode* n = nodeOf(body());
    // Set after body(), which switches gravity off.
    system().setGravity(physics::DefaultGravity);
    n->setRestCounter(50);
    // Taking the text clears the counts, so the text below covers just the two steps that follow.
    physics::takePhysicsNodeStatisticsText();
    n->update(NodeDt); // the first step: nothing preloaded yet
    EXPECT_EQ(n->getRestCounter(), 49);
    expectVecNear(n->getForce(), Vec3(0, -14.73f, 0));
    // Now the gravity loaded by the first step counts as a force and resets the counter to 100.
    // One such wake in two steps gives the pA share of 0.5.
    n->update(NodeDt);
    EXPECT_EQ(n->getRestCounter(), 100);
    EXPECT_EQ(physics::takePhysicsNodeStatisticsText(),
              "Sleeping:0.000000  pA:0.500000  pS:0.000000  rS:0.000000");
    n->setGravityModifier(0.5f);
    n->update(NodeDt);
    // The force read here is the one loaded for the next step, so the new modifier already shows:
    // -7.365.
    expectVecNear(n->getForce(), Vec3(0, -14.73f * 0.5f, 0));
}

TEST_F(PhysicsNodeTest, AHeldNodeStaysWhereItIs)
{
    IPhysicsNode* n = nodeOf(body(Vec3(), Vec3(0, 5, 0)));
    // At -1 the node is held: the step neither counts down nor moves it, and it drops the force
    // and velocity given below.
    n->setRestCounter(-1);
    n->setForce(Vec3(0, 100, 0));
    n->setVelocity(Vec3(0, 10, 0));
    n->update(NodeDt);
    EXPECT_EQ(n->getRestCounter(), -1);
    expectVecNear(n->getAbsolutePosition(), Vec3(0, 5, 0));
    expectVecNear(n->getVelocity(), Vec3());
    n->wakeUp();
    EXPECT_EQ(n->getRestCounter(), 100);
}

TEST_F(PhysicsNodeTest, SlowSpinDoesNotTurnTheObject)
{
    IPhysicsNode* n = nodeOf(body());
    // Just under the speed from which a step turns the object. The exact comparison shows that the
    // matrix is left alone rather than turned by a tiny angle.
    n->setAngularVelocity(Vec3(0, 0.0009f, 0));
    n->update(NodeDt);
    EXPECT_EQ(n->getAbsoluteTransformation().rows[0].x, 1.0f);
    n->setAngularVelocity(Vec3(0, 3.0f, 0)); // 0.1 rad this step about y
    n->update(NodeDt);
    // The absolute value keeps the test free of the sign that the rotation convention gives this
    // entry.
    EXPECT_NEAR(std::fabs(n->getAbsoluteTransformation().rows[0].z), std::sin(0.1f), 1e-4f);
}

// Box drag on a 1 m cube moving at 1 m/s along z: k = -|u| drag / mass, the z cross-section
// is 0.785, and u is the velocity times the water factor, so the force is -factor² 0.785.
TEST_F(PhysicsNodeTest, SubmergedDepthRaisesTheBoxDrag)
{
    const struct
    {
        // The factor grows from 1 to 25 with the submerged share of the height: half under gives 1
        // + 24 x 0.5 = 13, and beyond full depth it stays at 25.
        float depth, factor;
    } cases[] = {{0.0f, 1.0f}, {0.5f, 13.0f}, {1.0f, 25.0f}, {3.0f, 25.0f}};
    for (const auto& c : cases)
    {
        IPhysicsNode* n = nodeOf(body(Vec3(0.5f, 0.5f, 0.5f)));
        n->setDrag(1.0f);
        n->setVelocity(Vec3(0, 0, 1));
        n->setSubmergedDepth(c.depth);
        // A short step keeps the change small: at factor 25 the speed falls by 625 x 0.785 x 0.001
        // = 0.49. With 1/30 second the same force would reverse the motion.
        const float dt = 0.001f;
        n->update(dt);
        EXPECT_NEAR(n->getVelocity().z, 1.0f - c.factor * c.factor * 0.785f * dt, 1e-4f) << c.depth;
    }
}

TEST_F(PhysicsNodeTest, SimpleDragFlagUsesTheSmallBodyDrag)
{
    IObject* o = body(Vec3(0.5f, 0.5f, 0.5f));
    // Switches this body from box drag to the small body formula, in which its extents do not
    // appear.
    o->setFlags(0x4000000, 0);
    IPhysicsNode* n = nodeOf(o);
    n->setDrag(2.0f);
    n->setMass(4.0f);
    n->setVelocity(Vec3(10, 0, 0));
    // Drag works on the speed relative to the wind, here 10 - 2 = 8.
    system().setWind(Vec3(2, 0, 0));
    n->update(NodeDt);
    // (v - wind) 3.14 0.1 0.1 drag / mass = 8 * 0.0157
    EXPECT_NEAR(n->getVelocity().x, 10.0f - 8.0f * 0.0157f * NodeDt, 1e-5f);
}

TEST_F(PhysicsNodeTest, MasslessDragIsLoggedAndDropped)
{
    IPhysicsNode* n = nodeOf(body(Vec3(0.5f, 0.5f, 0.5f)));
    n->setDrag(1.0f);
    // Drag is divided by the mass, so zero would give an infinite or NaN force. The step logs it,
    // leaves the drag out and still moves the body.
    n->setMass(0.0f);
    n->setVelocity(Vec3(0, 0, 3));
    testsupport::LogCapture log;
    n->update(NodeDt);
    EXPECT_TRUE(log.contains("Mass 0 when calculating drag."));
    expectVecNear(n->getVelocity(), Vec3(0, 0, 3));
    EXPECT_NEAR(n->getAbsolutePosition().z, 3 * NodeDt, 1e-5f);
}

TEST_F(PhysicsNodeTest, PointNodeFallsInFourSubSteps)
{
    system().setGravity(physics::DefaultGravity);
    IPhysicsNode* n = nodeOf(makeBody(makeTemplate("shell", physicstest::PointBodyFlags), Vec3(0, 100, 0)));
    // Nothing has been loaded yet, so the node stays in place and gravity acts from the second
    // step.
    n->update(NodeDt);
    EXPECT_FLOAT_EQ(n->getAbsolutePosition().y, 100.0f);
    n->update(NodeDt);
    // Each of the four sub-steps adds a quarter of the speed gain before it moves. The distance is
    // (1 + 2 + 3 + 4) / 16 = 0.625 of g x dt x dt.
    EXPECT_NEAR(n->getAbsolutePosition().y, 100.0f - 14.73f * NodeDt * NodeDt * 0.625f, 1e-4f);
    EXPECT_NEAR(n->getVelocity().y, -14.73f * NodeDt, 1e-5f);

    n->putToRest();
    EXPECT_TRUE(n->isAtRest());
    n->update(NodeDt); // resting point nodes still move
    // The speed was one step's gain before this update and is about two after it; the limit of 1.5
    // lies between them.
    EXPECT_LT(n->getVelocity().y, -14.73f * NodeDt * 1.5f);
}

TEST_F(PhysicsNodeTest, PointNodeTakesImpulsesWithoutArmsAndDragsBySphere)
{
    system().setGravity(0.0f);
    IPhysicsNode* n =
        nodeOf(makeBody(makeTemplate("shell", physicstest::PointBodyFlags), Vec3(), Vec3(0.5f, 0.5f, 0.5f)));
    // On a basic node a point this far off the line of the impulse would cause spin; a point node
    // ignores where the impulse acts.
    n->addImpulse(Vec3(100, 100, 100), Vec3(1, 0, 0));
    expectVecNear(n->getVelocity(), Vec3(1, 0, 0));
    expectVecNear(n->getAngularVelocity(), Vec3());
    Vec3 pv;
    n->getPointVelocity(pv, Vec3(50, 0, 0));
    expectVecNear(pv, Vec3(1, 0, 0));

    // Radius r of the cube's box; submerged deeper than r: the drag sees 25 times the speed.
    const float r = n->getRadius();
    n->setDrag(1.0f);
    n->setSubmergedDepth(r * 2.0f);
    const float dt = 0.001f;
    n->update(dt);
    const float k = 3.1415927f * r * r;
    // The factor 25 enters once here, not squared as in the box drag.
    EXPECT_NEAR(n->getVelocity().x, 1.0f - 25.0f * k * dt, 2e-3f);
}

TEST_F(PhysicsNodeTest, ManagerStepsLiveEnabledNodesMostRecentFirst)
{
    IObject* a = body(Vec3(), Vec3(0, 0, 0));
    IObject* b = body(Vec3(), Vec3(5, 0, 0));
    IObject* c = body(Vec3(), Vec3(9, 0, 0));
    auto* m = static_cast<physics::PhysicsNodeManager*>(physics::physicsNodeManager());
    // Counted after the three bodies exist, so it includes them and whatever else is managed.
    const u32 before = m->getNodeCount();
    for (IObject* o : {a, b, c})
        nodeOf(o)->setVelocity(Vec3(0, 1, 0));
    // Two separate switches are tested: b is disabled on its node, c on its object. A full pass
    // skips both.
    nodeOf(b)->setDisabled(true);
    c->setFlags(ObjectFlags::IsDisabled, 0);
    m->updateNodes(NodeDt, 0, nullptr);
    EXPECT_NEAR(a->getAbsolutePosition()->y, NodeDt, 1e-6f);
    EXPECT_EQ(b->getAbsolutePosition()->y, 0.0f);
    EXPECT_EQ(c->getAbsolutePosition()->y, 0.0f);
    // The velocity given to b earlier is still there because the full pass did not step it.
    m->updateNodes(NodeDt, 0, nodeOf(b)); // one node: its own disabled flag is not looked at
    EXPECT_NEAR(b->getAbsolutePosition()->y, NodeDt, 1e-6f);

    m->removeNode(nodeOf(a));
    EXPECT_EQ(m->getNodeCount(), before - 1);
    m->removeNode(nodeOf(a)); // a second removal changes nothing
    EXPECT_EQ(m->getNodeCount(), before - 1);
    // Puts the removed node back; adding it twice must still count it once.
    m->addNode(nodeOf(a));
    m->addNode(nodeOf(a));
    EXPECT_EQ(m->getNodeCount(), before);
}

TEST_F(PhysicsNodeTest, ListPropertiesDescribesRootsWithGeometry)
{
    SimpleObjectTemplate* t = makeTemplate("crate", physicstest::MobileBodyFlags);
    t->getSettings().drag = 2.0f;
    t->getSettings().mass = 3.0f;
    makeBody(t, Vec3(), Vec3(1.0f, 0.5f, 1.5f)); // extents 2 x 1 x 3
    // Has no extents and so must not be listed. Comparing the whole text below proves that it is
    // missing.
    makeBody(makeTemplate("bare", physicstest::MobileBodyFlags), Vec3(), Vec3());
    std::string out;
    system().listProperties(out);
    // drag: dy dz 0.785 = 2.355, dx dz 0.785 = 4.71, dx dy 0.785 = 1.57, each times 2;
    // inertia: (1 + 9) / 3, (4 + 9) / 3, (4 + 1) / 3.
    EXPECT_EQ(out, "crate\n"
                   "size:    X:2.000000 Y:1.000000 Z:3.000000\n"
                   "drag:    X:4.710000 Y:9.420000 Z:3.140000 (modifier but not mass included)\n"
                   "inertia: X:3.333333 Y:4.333333 Z:1.666667 (modifier included)\n"
                   "mass:  3.000000\n");
}
} // namespace
