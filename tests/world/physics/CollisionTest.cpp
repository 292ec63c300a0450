/*
 * Tests collision and response physics over a flat terrain: boxes landing and resting, platforms,
 * collision groups, water, soldiers, friction, the chain of parts to check, and fast point bodies.
 * Most tests build bodies through the fixture, run passes of a thirtieth of a second and look at
 * positions or at the collisions that recording objects noted. Others call one step of the
 * response directly, such as collisionTest or frictionUpdate, to keep gravity and movement out of
 * the result. Ground height and gravity are changed per test so that just the contact under test
 * can happen.
 */
#include "CollisionTestSupport.h"

#include "KVMainNewRend/StatisticsOverlay.h"
#include "support/LogCapture.h"
#include "support/VectorExpect.h"
#include "world/FakePlayers.h"
#include "world/ObjectManager.h"
#include "world/ObjectTemplateManager.h"
#include "world/physics/PhysicsMath.h"
#include "world/physics/PhysicsPass.h"
#include "world/physics/PhysicsSystem.h"
#include "world/physics/PointResponsePhysics.h"
#include "world/physics/ResponsePhysics.h"

#include <cmath>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;
using physicstest::CubeGeometry;
using physicstest::FlatTerrain;
using physicstest::RecordingObject;
using testsupport::expectVecNear;

namespace
{
// The same step for each pass, so a speed in metres per second divided by 30 is the way covered in
// one pass.
constexpr float PassDt = 1.0f / 30.0f;

class CollisionTest : public physicstest::PhysicsFixture
{
protected:
    // The members are built in the order they are declared, so terrain exists when scoped takes
    // it. Releasing it here leaves scoped to keep it alive, and the tests may use the plain
    // pointer as long as the fixture lives.
    CollisionTest() : terrain(new FlatTerrain(0.0f, 7, -100.0f)), scoped(terrain) { terrain->release(); }
    ~CollisionTest() override
    {
        for (RecordingObject* o : recorders)
            o->remove();
        // Objects are removed before the templates they were built from are released below.
        static_cast<ObjectManager*>(objectManager())->removeAllObjects();
        for (physicstest::RecordingTemplate* t : recordingTemplates)
            t->release();
    }

    // Makes a body that notes its collisions. Each call makes its own template, which the fixture
    // keeps and releases at the end. The flags decide the kind of response, and classId lets a
    // body pass for a soldier, a wheel or a projectile.
    RecordingObject* recorder(u8 flags, const Vec3& position, const Vec3& half = Vec3(0.5f, 0.5f, 0.5f),
                              u32 classId = SimpleObjectTemplate::ClassId)
    {
        auto* t = new physicstest::RecordingTemplate(classId);
        t->setName("recorder");
        // Set before makeBody, since the body is built from the template's settings.
        t->getSettings().physicsFlags = flags;
        recordingTemplates.push_back(t);
        auto* o = static_cast<RecordingObject*>(makeBody(t, position, half));
        return o;
    }

    physics::ResponsePhysics* basic(IObject* o)
    {
        // The cast is unchecked: the object must carry a response part of this class.
        return static_cast<physics::ResponsePhysics*>(responseOf(o));
    }

    // Passes until the body's terrain test first touches, at most limit; the pass number.
    int passesUntilTouch(IObject* o, int limit)
    {
        Vec3 point;
        for (int i = 1; i <= limit; ++i)
        {
            physics::runPhysicsPass(PassDt);
            if (responseOf(o)->getTerrainContact(point)) return i;
        }
        // No touch within the limit; no pass number can equal -1.
        return -1;
    }

    FlatTerrain* terrain;
    geom::ScopedCurrentTerrain scoped;
    std::vector<physicstest::RecordingTemplate*> recordingTemplates;
    std::vector<RecordingObject*> recorders;
};

// Dropped with its bottom 20 m above the ground: the first step has no gravity yet, so after
// step k the body has fallen 14.73 dt² k (k - 1) / 2; that reaches 20 m first at k = 50
// (k (k - 1) = 2450 against 20 × 2 × 900 / 14.73 = 2444).
TEST_F(CollisionTest, DroppedBoxLandsWhenTheStepsPredictAndStaysOnTheGround)
{
    // The box is half a metre from centre to bottom, so a centre at 20.5 puts the bottom at 20.
    IObject* box = makeBody(makeTemplate("box", physicstest::MobileBodyFlags), Vec3(0, 20.5f, 0));
    EXPECT_EQ(passesUntilTouch(box, 200), 50);
    // A second of passes lets the landing settle before the resting position is judged.
    for (int i = 0; i < 30; ++i)
        physics::runPhysicsPass(PassDt);
    for (int i = 0; i < 120; ++i)
    {
        physics::runPhysicsPass(PassDt);
        const Vec3 p = *box->getAbsolutePosition();
        ASSERT_NEAR(p.y, 0.5f, 0.02f) << "pass " << i;
        ASSERT_NEAR(p.x, 0.0f, 1e-4f);
        ASSERT_NEAR(p.z, 0.0f, 1e-4f);
        // What is left of the velocity is one step of gravity, taken back by the next contact.
        ASSERT_LE(nodeOf(box)->getVelocity().length(), 14.73f * PassDt + 1e-3f);
        // The vertical part of the box's own up axis; it falls below 1 as soon as the box leans.
        ASSERT_NEAR(box->getAbsoluteMatrix()->rows[1].y, 1.0f, 1e-4f); // no tipping
    }
}

TEST_F(CollisionTest, TheSameDropTwiceFollowsTheSamePath)
{
    auto drop = [&]
    {
        std::vector<Vec3> path;
        // Off centre, moving and spinning, so that the path covers turning and the contacts after
        // the landing, not just free fall. The fall of about 11.5 m ends near pass 38 of 90.
        IObject* box = makeBody(makeTemplate("box", physicstest::MobileBodyFlags), Vec3(0.25f, 12.0f, -3.0f));
        nodeOf(box)->setVelocity(Vec3(2.0f, 0.0f, 1.0f));
        nodeOf(box)->setAngularVelocity(Vec3(0.5f, 0.0f, 0.25f));
        for (int i = 0; i < 90; ++i)
        {
            physics::runPhysicsPass(PassDt);
            path.push_back(*box->getAbsolutePosition());
            path.push_back(box->getAbsoluteMatrix()->rows[2].xyz());
        }
        // The second run has to begin from the same empty world, so the objects go and then their
        // templates, and with them the name "box".
        static_cast<ObjectManager*>(objectManager())->removeAllObjects();
        objectTemplateManager()->removeAllTemplates();
        return path;
    };
    const std::vector<Vec3> first = drop();
    const std::vector<Vec3> second = drop();
    ASSERT_EQ(first.size(), second.size());
    // Compares exactly, without a tolerance, since the same input has to give the same numbers.
    // Each pass adds two entries, so index 101 would be the rotation of the 51st pass.
    for (std::size_t i = 0; i < first.size(); ++i)
        ASSERT_TRUE(first[i] == second[i]) << i;
}

TEST_F(CollisionTest, BoxLandsOnAStaticPlatformAndTakesTheWholeCorrection)
{
    // Puts the ground far below, so only the platform can stop the box.
    terrain->ground = -100.0f;
    IObject* platform = makeBody(makeTemplate("platform", physicstest::StaticBodyFlags), Vec3(0, 0, 0),
                                 Vec3(3.0f, 0.5f, 3.0f));
    IObject* box = makeBody(makeTemplate("box", physicstest::MobileBodyFlags), Vec3(0, 3.0f, 0));
    for (int i = 0; i < 90; ++i)
        physics::runPhysicsPass(PassDt);
    // The platform's top is at 0.5 and the box's half height is 0.5, so it rests at 1. The fall of
    // 2 m takes 17 passes, leaving the rest of the 90 for settling.
    EXPECT_NEAR(box->getAbsolutePosition()->y, 1.0f, 0.03f);
    // A static body takes no part of the correction, so the platform is still exactly where it was
    // put.
    expectVecNear(*platform->getAbsolutePosition(), Vec3());
}

TEST_F(CollisionTest, SharedCollisionGroupsAndGroupBitZeroSkipTheirTests)
{
    terrain->ground = -100.0f;
    SimpleObjectTemplate* platformTemplate = makeTemplate("platform", physicstest::StaticBodyFlags);
    platformTemplate->getSettings().collisionGroups = 4;
    makeBody(platformTemplate, Vec3(), Vec3(3.0f, 0.5f, 3.0f));
    SimpleObjectTemplate* boxTemplate = makeTemplate("box", physicstest::MobileBodyFlags);
    // Groups 6 and 4 share the bit of value 4, and one shared bit is enough to skip the test
    // between the two bodies.
    boxTemplate->getSettings().collisionGroups = 6;
    IObject* box = makeBody(boxTemplate, Vec3(0, 3.0f, 0));
    for (int i = 0; i < 45; ++i)
        physics::runPhysicsPass(PassDt);
    // In 45 passes free fall covers about 16 m, so a box from 3 m that met nothing is far below
    // the platform.
    EXPECT_LT(box->getAbsolutePosition()->y, 0.0f); // fell through the platform

    terrain->ground = 0.0f;
    SimpleObjectTemplate* ghostTemplate = makeTemplate("ghost", physicstest::MobileBodyFlags);
    // Group value 1 sets bit 0, which takes the body out of the terrain test. It starts at x = 50,
    // away from the platform, and falls about 7 m in 30 passes.
    ghostTemplate->getSettings().collisionGroups = 1;
    IObject* ghost = makeBody(ghostTemplate, Vec3(50, 1.0f, 0));
    for (int i = 0; i < 30; ++i)
        physics::runPhysicsPass(PassDt);
    EXPECT_LT(ghost->getAbsolutePosition()->y, -1.0f); // no terrain test for bit 0
}

TEST_F(CollisionTest, ImpactsCallBackAndAFalseAnswerLeavesNoContact)
{
    terrain->ground = -100.0f;
    IObject* platform = makeBody(makeTemplate("platform", physicstest::StaticBodyFlags), Vec3(0, 0, 0),
                                 Vec3(3.0f, 0.5f, 3.0f));
    RecordingObject* box = recorder(physicstest::MobileBodyFlags, Vec3(0, 1.2f, 0));
    // The object's answer to the callback decides whether the impact becomes a contact.
    box->answer = false;
    // The gap is 0.2 m (bottom at 0.7, platform top at 0.5), and 9 m/s covers 0.3 m in a pass, so
    // the first pass already brings them together.
    nodeOf(box)->setVelocity(Vec3(0, -9.0f, 0));
    physics::runPhysicsPass(PassDt);
    ASSERT_FALSE(box->records.empty());
    EXPECT_EQ(box->records.front().other, platform);
    expectVecNear(box->records.front().normal, Vec3(0, 1, 0));
    // The callback was made, yet neither a contact nor a push out was kept.
    EXPECT_FLOAT_EQ(basic(box)->getContactCount(), 0.0f);
    expectVecNear(basic(box)->getPositionCorrection(), Vec3());
}

TEST_F(CollisionTest, WaterBelowTheLowestVertexGivesDepthAndACallbackWithMaterialOne)
{
    terrain->ground = -50.0f;
    terrain->setWaterLevel(2.0f);
    RecordingObject* box = recorder(physicstest::MobileBodyFlags, Vec3(0, 1.75f, 0));
    // Called directly instead of running a pass, so the box has not moved and the numbers below
    // are exact.
    responseOf(box)->collisionTestVsTerrain(PassDt);
    // The centre at 1.75 puts the lowest vertex at 1.25, which is 0.75 m under the surface at 2.
    EXPECT_NEAR(nodeOf(box)->getSubmergedDepth(), 2.0f - 1.25f, 1e-5f);
    ASSERT_EQ(box->records.size(), 1u);
    EXPECT_EQ(box->records[0].other, nullptr);
    EXPECT_EQ(box->records[0].otherMaterial, 1);
    expectVecNear(box->records[0].normal, Vec3(0, 1, 0));
    // The reported point is at the height of the surface, 2 - 1.75 = 0.25 above the box's centre,
    // not at the vertex that went under.
    expectVecNear(box->records[0].relativePosition, Vec3(0, 0.25f, 0));
}

TEST_F(CollisionTest, SoldiersArePushedApartSidewaysOnly)
{
    const u32 soldier = physics::PhysicsClassId::KVSoldier;
    // Half sizes, so a soldier is 1.8 m high; with the centres 2 m apart in height, as in the last
    // case, two of them do not overlap.
    const Vec3 tall(0.3f, 0.9f, 0.3f);
    const struct
    {
        Vec3 a, b;
        Vec3 movedA, movedB;
    } cases[] = {
        {Vec3(0, 5, 0), Vec3(0.6f, 5, 0), Vec3(-0.2f, 5, 0), Vec3(0.8f, 5, 0)},
        {Vec3(0, 5, 0), Vec3(1.0f, 5, 0), Vec3(0, 5, 0), Vec3(1.0f, 5, 0)},
        {Vec3(0, 5, 0), Vec3(0, 5, 0), Vec3(0, 5, -0.5f), Vec3(0, 5, 0.5f)},
        {Vec3(0, 5, 0), Vec3(0.6f, 7, 0), Vec3(0, 5, 0), Vec3(0.6f, 7, 0)}, // no vertical overlap
    };
    for (const auto& c : cases)
    {
        RecordingObject* a = recorder(physicstest::MobileBodyFlags, c.a, tall, soldier);
        RecordingObject* b = recorder(physicstest::MobileBodyFlags, c.b, tall, soldier);
        responseOf(a)->collisionTest(a, b, PassDt, 1.0f);
        expectVecNear(*a->getAbsolutePosition(), c.movedA);
        expectVecNear(*b->getAbsolutePosition(), c.movedB);
        // The push moves the positions directly: no callback is made and no contact is added.
        EXPECT_TRUE(a->records.empty());
        EXPECT_FLOAT_EQ(basic(a)->getContactCount(), 0.0f);
        // Both are taken away so that the next pair meets nobody but each other.
        a->remove();
        b->remove();
    }
}

TEST_F(CollisionTest, WheelsNeverTouchSoldiers)
{
    terrain->ground = -100.0f;
    for (u32 other : {physics::PhysicsClassId::KVSoldier, SimpleObjectTemplate::ClassId})
    {
        RecordingObject* wheel = recorder(physicstest::MobileBodyFlags, Vec3(0, 5, 0), Vec3(0.5f, 0.5f, 0.5f),
                                          physics::PhysicsClassId::Spring);
        // The centres are 0.9 m apart and the halves add up to 1 m, so the bodies overlap in both
        // rounds. The layout is the same each time, so a difference can only come from the class
        // of the other body.
        RecordingObject* body =
            recorder(physicstest::MobileBodyFlags, Vec3(0, 5.9f, 0), Vec3(0.5f, 0.5f, 0.5f), other);
        nodeOf(wheel)->setVelocity(Vec3(0, 5, 0));
        responseOf(wheel)->collisionTest(wheel, body, PassDt, 1.0f);
        const bool soldier = other == physics::PhysicsClassId::KVSoldier;
        EXPECT_EQ(wheel->records.empty(), soldier) << other;
        // With a soldier both sides are true, no record and no contact; with the plain object both
        // are false.
        EXPECT_EQ(basic(wheel)->getContactCount() == 0.0f, soldier) << other;
        wheel->remove();
        body->remove();
    }
}

TEST_F(CollisionTest, MergedCorrectionsKeepTheLargerOfOneSignAndAddOpposites)
{
    const struct
    {
        float x, v, merged;
    } cases[] = {{0.2f, 0.5f, 0.5f}, {0.2f, -0.5f, -0.3f}, {0.0f, -0.4f, -0.4f}, {-0.6f, -0.5f, -0.6f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(physics::ResponsePhysics::mergeCorrection(c.x, c.v), c.merged) << c.x << " " << c.v;

    IObject* box = makeBody(makeTemplate("box", physicstest::MobileBodyFlags), Vec3(0, 5, 0));
    IResponsePhysics* r = responseOf(box);
    r->addContact(Vec3(), Vec3(), Vec3(0, 1, 0), -0.2f, 0, 0, 1);
    // A negative depth pushes along the normal. The second contact is merged with the first, so
    // the result is 0.5 up, not 0.7.
    r->addContact(Vec3(), Vec3(), Vec3(0, 1, 0), -0.5f, 0, 0, 1);
    expectVecNear(r->getPositionCorrection(), Vec3(0, 0.5f, 0));
    // Moves the body by the merged correction and then clears it, so the next pass begins from
    // zero.
    r->applyResponse(nodeOf(box));
    expectVecNear(*box->getAbsolutePosition(), Vec3(0, 5.5f, 0));
    expectVecNear(r->getPositionCorrection(), Vec3());
}

// Friction of one contact with the normal straight up on material of friction 1: the
// limits are 22.095 / 30 (static) and 14.73 / 30 (sliding), and the force is the
// impulse times 30.
TEST_F(CollisionTest, ContactsStickUntilTheStaticLimitAndSlideBackUnderTheSlidingLimit)
{
    system().setGravity(0.0f);
    IObject* box = makeBody(makeTemplate("box", physicstest::MobileBodyFlags), Vec3(0, 5, 0));
    auto* r = basic(box);
    IPhysicsNode* node = nodeOf(box);
    r->setGripFlags(GripFlags::ContactGrip);
    const float slide = 14.73f / 30.0f;
    // The cases depend on their order, as sticking carries over from one to the next. The limits
    // are 0.7365 (static) and 0.491 (sliding): 0.6 is above the sliding limit and holds only
    // because the case before it left the body sticking, while 1.0 breaks loose.
    const struct
    {
        float speed;
        float force; // along x
        bool sticks; // after the update
    } cases[] = {
        {3.0f, -slide * 30.0f, false}, // sliding, limited
        {0.3f, -0.3f * 30.0f, true},   // under the sliding limit: sticks
        {0.6f, -0.6f * 30.0f, true},   // sticking holds up to the static limit
        {1.0f, -slide * 30.0f, false}, // above it: slides at the sliding limit
    };
    for (const auto& c : cases)
    {
        // Each case begins without friction force, so the value read below comes from its own
        // contact.
        node->setFrictionForce(Vec3());
        r->addContact(Vec3(0, -0.5f, 0), Vec3(c.speed, 0, 0), Vec3(0, 1, 0), 0.0f, 0, 0, 1);
        r->frictionUpdate(node, 0.45f, 0.9f, 0.45f, 2.0f, 0.0f, 0.0f);
        EXPECT_NEAR(node->getFrictionForce().x, c.force, 1e-3f) << c.speed;
        EXPECT_EQ(bool(r->getContactFlags() & physics::ResponsePhysics::StickingBit), c.sticks) << c.speed;
        node->update(0.0f); // clears the friction mean
    }
}

TEST_F(CollisionTest, NoGripMeansNoFriction)
{
    IObject* box = makeBody(makeTemplate("box", physicstest::MobileBodyFlags), Vec3(0, 5, 0));
    auto* r = basic(box);
    r->setGripFlags(GripFlags::NoGrip);
    // The contact slides at 3 m/s and is 0.1 deep, so with grip there would be friction to see.
    r->addContact(Vec3(), Vec3(3, 0, 0), Vec3(0, 1, 0), -0.1f, 0, 0, 1);
    r->frictionUpdate(nodeOf(box), 0, 0, 0, 0, 0, 0);
    expectVecNear(nodeOf(box)->getFrictionForce(), Vec3());
    expectVecNear(nodeOf(box)->getForce(), Vec3());
    // The flags stay empty too, although a contact was added.
    EXPECT_EQ(r->getContactFlags(), 0);
}

// The node answers the contacts of its owner's response part: the explosion push on a
// soldier asks it.
TEST_F(CollisionTest, TheNodeReportsItsOwnersContacts)
{
    system().setGravity(0.0f);
    IObject* box = makeBody(makeTemplate("box", physicstest::MobileBodyFlags), Vec3(0, 5, 0));
    auto* r = basic(box);
    IPhysicsNode* node = nodeOf(box);
    r->setGripFlags(GripFlags::ContactGrip);
    EXPECT_EQ(node->getContactFlags(), 0u);
    r->addContact(Vec3(0, -0.5f, 0), Vec3(), Vec3(0, 1, 0), 0.0f, 0, 0, 1);
    // This update uses up the contact, so the second one further down finds none unless another is
    // added.
    r->frictionUpdate(node, 0, 0, 0, 0, 0, 0);
    EXPECT_NE(node->getContactFlags(), 0u);
    // A step without contacts clears it.
    r->frictionUpdate(node, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(node->getContactFlags(), 0u);
}

TEST_F(CollisionTest, CheckChainListsSiblingsBeforeChildren)
{
    SimpleObjectTemplate* t = makeTemplate("part", physicstest::MobileBodyFlags);
    IObject* root = makeBody(t, Vec3());
    IObject* c1 = makeBody(t, Vec3());
    IObject* c2 = makeBody(t, Vec3());
    IObject* g1 = makeBody(t, Vec3());
    IObject* h = makeBody(t, Vec3());
    IObject* hidden = makeBody(t, Vec3());
    // Cleared before it is added to the tree, so the chain built later leaves it out.
    hidden->setFlags(0, ObjectFlags::HasCollision); // never in a chain
    root->addChild(c1);
    root->addChild(c2);
    c1->addChild(g1);
    c2->addChild(h);
    c2->addChild(hidden);
    std::vector<IObject*> chain;
    // The call on the root builds the chain and returns its first part; the others follow link by
    // link. The root itself is not in it.
    for (IResponsePhysics* r = responseOf(root)->updateNextToCheck(); r; r = r->getNextToCheck())
        chain.push_back(r->getOwner());
    // The children of one parent come first, then the parts below them, with those of the later
    // sibling ahead: h under c2 comes before g1 under c1.
    const std::vector<IObject*> expected = {c1, c2, h, g1};
    EXPECT_EQ(chain, expected);

    // Clears the links of the whole chain, not just the root's; updateNextToCheck builds them anew
    // when it is next called.
    responseOf(root)->setDirtyNextToCheck();
    EXPECT_EQ(responseOf(root)->getNextToCheck(), nullptr);
    EXPECT_EQ(responseOf(c1)->getNextToCheck(), nullptr);
    responseOf(root)->setDirtyNextToCheck(); // already dirty: nothing
    EXPECT_EQ(responseOf(root)->updateNextToCheck()->getOwner(), c1);

    root->removeChild(c2); // a part leaving the tree leaves the chain with its own parts
    chain.clear();
    for (IResponsePhysics* r = responseOf(root)->updateNextToCheck(); r; r = r->getNextToCheck())
        chain.push_back(r->getOwner());
    // h goes with its parent c2, although it was not removed itself.
    const std::vector<IObject*> left = {c1, g1};
    EXPECT_EQ(chain, left);
}

TEST_F(CollisionTest, KindsAndMeshLevels)
{
    IObject* mobile = makeBody(makeTemplate("m", physicstest::MobileBodyFlags), Vec3());
    IObject* still = makeBody(makeTemplate("s", physicstest::StaticBodyFlags), Vec3());
    IObject* point = makeBody(makeTemplate("p", physicstest::PointBodyFlags), Vec3());
    // The flags of the template alone decide the kind: the three bodies are otherwise made alike.
    EXPECT_EQ(responseOf(mobile)->getResponseType(), 50221u);
    EXPECT_EQ(responseOf(still)->getResponseType(), 50223u);
    EXPECT_EQ(responseOf(point)->getResponseType(), 50222u);

    auto* cube = new CubeGeometry(Vec3(1, 1, 1));
    cube->data.levels = 2;
    IObject* leveled = makeBody(makeTemplate("l", physicstest::MobileBodyFlags), Vec3(), Vec3());
    leveled->setComponent(ComponentId::Geometry, cube);
    // Gives up the test's own reference once the object has the geometry. The pointer is still
    // read below, which holds as long as the object keeps it.
    cube->release();
    // Asking for a level the geometry does not have, 5 of 2, ends at level 0 and not at the last
    // one.
    responseOf(leveled)->getCollisionMesh(5);
    EXPECT_EQ(cube->data.selected, 0);
    responseOf(leveled)->getCollisionMesh(1);
    EXPECT_EQ(cube->data.selected, 1);

    testsupport::LogCapture log;
    // A point body takes no place in a chain of parts: the call is logged and the link stays
    // empty.
    responseOf(point)->setNextToCheck(responseOf(mobile));
    EXPECT_TRUE(log.contains("PointResponsePhysics shouldn't use setNextToCheck"));
    EXPECT_EQ(responseOf(point)->getNextToCheck(), nullptr);
}

// A point fired down from 20 m at 60 m/s reaches the ground in its second or third pass.
TEST_F(CollisionTest, PointFiredAtTheGroundReportsOneHitWithTheGroundMaterial)
{
    RecordingObject* shell = recorder(physicstest::PointBodyFlags, Vec3(0, 20, 0), Vec3(0.05f, 0.05f, 0.05f));
    nodeOf(shell)->setVelocity(Vec3(0, -60, 0));
    // At 60 m/s, 30 passes are enough for 60 m, three times the way to the ground, so a hit
    // reported twice would show in the count.
    for (int i = 0; i < 30; ++i)
        physics::runPhysicsPass(PassDt);
    ASSERT_EQ(shell->records.size(), 1u);
    const physicstest::CollisionRecord& hit = shell->records[0];
    // The terrain is no object, so there is no other one to name; the material 7 is the one the
    // fixture gave its ground.
    EXPECT_EQ(hit.other, nullptr);
    EXPECT_EQ(hit.otherMaterial, 7);
    EXPECT_EQ(hit.ownMaterial, 0);
    expectVecNear(hit.normal, Vec3(0, 1, 0));
    // Gravity has added to the 60 m/s it was fired with by the time it hits.
    EXPECT_LT(hit.speed.y, -60.0f);
}

TEST_F(CollisionTest, PointThroughWaterReportsTheWaterFirst)
{
    terrain->setWaterLevel(5.0f);
    RecordingObject* shell = recorder(physicstest::PointBodyFlags, Vec3(0, 20, 0), Vec3(0.05f, 0.05f, 0.05f));
    nodeOf(shell)->setVelocity(Vec3(0, -60, 0));
    for (int i = 0; i < 30; ++i)
        physics::runPhysicsPass(PassDt);
    // Going through the surface does not end the flight: first the water with material 1, then the
    // ground with its own material 7.
    ASSERT_EQ(shell->records.size(), 2u);
    EXPECT_EQ(shell->records[0].otherMaterial, 1);
    expectVecNear(shell->records[0].normal, Vec3(0, 1, 0));
    EXPECT_EQ(shell->records[1].otherMaterial, 7);
}

TEST_F(CollisionTest, PointAlreadyUnderWaterReportsNoWater)
{
    // The surface is 30 m above the starting point, so the way down never crosses it and only the
    // ground is reported.
    terrain->setWaterLevel(50.0f);
    RecordingObject* shell = recorder(physicstest::PointBodyFlags, Vec3(0, 20, 0), Vec3(0.05f, 0.05f, 0.05f));
    nodeOf(shell)->setVelocity(Vec3(0, -60, 0));
    for (int i = 0; i < 30; ++i)
        physics::runPhysicsPass(PassDt);
    ASSERT_EQ(shell->records.size(), 1u);
    EXPECT_EQ(shell->records[0].otherMaterial, 7);
}

TEST_F(CollisionTest, PointReportsOnlyTheFirstOfTwoObjectsOnItsPath)
{
    terrain->ground = -100.0f;
    IObject* near =
        makeBody(makeTemplate("near", physicstest::StaticBodyFlags), Vec3(0, 0, 10), Vec3(2.0f, 2.0f, 0.25f));
    makeBody(makeTemplate("far", physicstest::StaticBodyFlags), Vec3(0, 0, 12), Vec3(2.0f, 2.0f, 0.25f));
    // Without gravity the path stays straight along z and meets the walls head on.
    system().setGravity(0.0f);
    RecordingObject* bullet = recorder(physicstest::PointBodyFlags, Vec3(0, 0, 5), Vec3(0.05f, 0.05f, 0.05f));
    nodeOf(bullet)->setVelocity(Vec3(0, 0, 300)); // 10 m a pass: both walls in one pass
    physics::runPhysicsPass(PassDt);
    // The path runs from z = 5 to 15 and crosses both front faces, at 9.75 and 11.75, yet only the
    // nearer one is reported.
    ASSERT_EQ(bullet->records.size(), 1u);
    EXPECT_EQ(bullet->records[0].other, near);
    // The normal of the face that was hit, pointing back to where the bullet came from.
    expectVecNear(bullet->records[0].normal, Vec3(0, 0, -1));
}

TEST_F(CollisionTest, PointPassesFacesOfMaterial90)
{
    terrain->ground = -100.0f;
    SimpleObjectTemplate* t = makeTemplate("net", physicstest::StaticBodyFlags);
    IObject* net = makeBody(t, Vec3(0, 0, 10), Vec3());
    // The same size and place as the near wall in the test before, which the bullet did hit; the
    // difference is the material 90 of its faces.
    auto* cube = new CubeGeometry(Vec3(2.0f, 2.0f, 0.25f), 0, 90);
    net->setComponent(ComponentId::Geometry, cube);
    cube->release();
    system().setGravity(0.0f);
    RecordingObject* bullet = recorder(physicstest::PointBodyFlags, Vec3(0, 0, 5), Vec3(0.05f, 0.05f, 0.05f));
    nodeOf(bullet)->setVelocity(Vec3(0, 0, 300));
    physics::runPhysicsPass(PassDt);
    EXPECT_TRUE(bullet->records.empty());
}

// A projectile passes the vehicle its firer controls and meets what lies behind it; any other
// firer, an unknown one, or a point object that is no projectile meets the vehicle.
TEST_F(CollisionTest, AProjectilePassesItsOwnFirersVehicle)
{
    struct Case
    {
        const char* name;
        u32 pointClass;
        i32 firer;
        bool firerDrivesTheNearWall;
        bool passes;
    };
    // Firer 4 is a player the manager knows, 9 is an id nobody has and -1 stands for no firer.
    // Only a projectile whose known firer has the near wall as vehicle passes it.
    const Case cases[] = {
        {"own vehicle", physics::PhysicsClassId::Projectile, 4, true, true},
        {"another player's vehicle", physics::PhysicsClassId::Projectile, 4, false, false},
        {"firer not known", physics::PhysicsClassId::Projectile, 9, true, false},
        {"no firer", physics::PhysicsClassId::Projectile, -1, true, false},
        {"not a projectile", SimpleObjectTemplate::ClassId, 4, true, false},
    };
    terrain->ground = -100.0f;
    system().setGravity(0.0f);
    float x = 0.0f; // each case's walls and bullet 10 m beside the last's
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The walls reach 2 m to each side, so those of two neighbouring cases stay 6 m apart.
        x += 10.0f;
        IObject* near = makeBody(makeTemplate(std::string("near ") + c.name, physicstest::StaticBodyFlags),
                                 Vec3(x, 0, 10), Vec3(2.0f, 2.0f, 0.25f));
        IObject* far = makeBody(makeTemplate(std::string("far ") + c.name, physicstest::StaticBodyFlags),
                                Vec3(x, 0, 12), Vec3(2.0f, 2.0f, 0.25f));
        // Lives for one case only, so each case has its own players and vehicles.
        worldtest::FakePlayerManager players;
        // The first number is the player's id, which the bullet's firer is compared with. The
        // other player gets the wall the firer does not have, so both walls are vehicles in each
        // case.
        worldtest::FakePlayer firer(4, 1), other(5, 2);
        (c.firerDrivesTheNearWall ? firer : other).vehicle = near;
        (c.firerDrivesTheNearWall ? other : firer).vehicle = far;
        players.players = {&firer, &other};
        RecordingObject* bullet =
            recorder(physicstest::PointBodyFlags, Vec3(x, 0, 5), Vec3(0.05f, 0.05f, 0.05f), c.pointClass);
        bullet->firingPlayerId = c.firer;
        nodeOf(bullet)->setVelocity(Vec3(0, 0, 300));
        physics::runPhysicsPass(PassDt);
        // One record in each case: a bullet that passes the near wall still has to stop at the far
        // one.
        ASSERT_EQ(bullet->records.size(), 1u);
        EXPECT_EQ(bullet->records[0].other, c.passes ? far : near);
        // The bullet stays in the world until the fixture ends, so it is stopped before the passes
        // of the next cases.
        nodeOf(bullet)->setVelocity(Vec3());
    }
}

// The statistics page reads the pass's counters through the source the physics installs, and
// reading clears them.
TEST_F(CollisionTest, TheStatisticsPageTakesThePassesCountersAndClearsThem)
{
    terrain->ground = -100.0f;
    system().setGravity(0.0f);
    makeBody(makeTemplate("wall", physicstest::StaticBodyFlags), Vec3(0, 0, 10), Vec3(2.0f, 2.0f, 0.25f));
    RecordingObject* bullet = recorder(physicstest::PointBodyFlags, Vec3(0, 0, 5), Vec3(0.05f, 0.05f, 0.05f));
    // Reading clears the counters, so this call drops what earlier passes left in them.
    kv::takePhysicsStatistics();
    nodeOf(bullet)->setVelocity(Vec3(0, 0, 300));
    physics::runPhysicsPass(PassDt);
    // Makes sure that the bullet did meet the wall, since the counts below would mean little
    // without it.
    ASSERT_EQ(bullet->records.size(), 1u);
    const kv::PhysicsStatistics first = kv::takePhysicsStatistics();
    EXPECT_GE(first.checkedObjects, 1) << "the wall was a candidate";
    EXPECT_GE(first.checkedVectors, 1) << "the bullet's path was tested";
    // Searching backwards from position 0 can only match at the very start, so this checks how the
    // text begins.
    EXPECT_EQ(first.sleeping.rfind("Sleeping:", 0), 0u) << first.sleeping;
    // No pass runs between the two reads, so the second shows just the cleared state: zero counts
    // and a text with all values zero.
    const kv::PhysicsStatistics second = kv::takePhysicsStatistics();
    EXPECT_EQ(second.checkedObjects, 0);
    EXPECT_EQ(second.checkedVectors, 0);
    EXPECT_EQ(second.sleeping, "Sleeping:0.000000  pA:0.000000  pS:0.000000  rS:0.000000");
}
} // namespace
