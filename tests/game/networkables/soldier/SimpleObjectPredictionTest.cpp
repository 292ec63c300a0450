// Prediction of a simple object's ghost (a body with a physics node, in the soldier tests'
// physics world): linear interpolation, extrapolation and holding, the node's velocity, the
// cubic curve, equal stamps, rest and far ghosts, and a ghost without a node.
#include "SoldierNetTestSupport.h"

#include "PhysicsTestSupport.h"

#include "game/networkables/SimpleObjectNetworkable.h"
#include "world/NetworkableInfo.h"
#include "world/SimpleObjectTemplate.h"
#include "world/physics/PhysicsNode.h"

#include <cmath>

using namespace soldiernettest;
using vesk::tyr3::net::SimpleObjectNetworkable;

namespace
{
// SetUp makes a server object and a ghost from one template with a mobile body, and gives each a
// networkable. feed() moves the server object, writes its place and rotation and has the ghost
// read the bytes under a stamp. ghostX() runs the prediction, which moves the ghost object, and
// returns its x. The render time is 100 ms behind the time given, so a test feeds its records
// first and then asks for times around them.
class SimpleObjectPredictionTest : public SoldierNetFixture
{
protected:
    void SetUp() override
    {
        SoldierNetFixture::SetUp();
        auto* t = static_cast<world::SimpleObjectTemplate*>(
            world::objectTemplateManager()->createTemplateByTypeName("SimpleObject", "crate"));
        ASSERT_TRUE(t);
        // Set before the objects are made, since they get their physics nodes from the template;
        // the assertion on the ghost's node below depends on it.
        t->getSettings().physicsFlags = physicstest::MobileBodyFlags;
        serverObject = makeObject(t);
        ghostObject = makeObject(t);
        ASSERT_TRUE(serverObject && ghostObject);
        ASSERT_TRUE(nodeOf(ghostObject));
        server = bind(serverObject);
        ghost = bind(ghostObject);
        // bind() treats both alike; giving up the authority makes this one the receiving side.
        ghost->setAuthority(false);
        useMode(world::PredictionMode::PMLinear);
    }
    void TearDown() override
    {
        // Released before the base fixture takes down the world that holds the objects they are
        // bound to.
        for (SimpleObjectNetworkable* n : networkables)
            n->release();
        SoldierNetFixture::TearDown();
    }
    SimpleObjectNetworkable* bind(world::IObject* o)
    {
        auto* n = new SimpleObjectNetworkable;
        n->bind(o);
        // The list lets TearDown release each networkable made here, including the extra one of
        // the last test.
        networkables.push_back(n);
        return n;
    }
    static world::IPhysicsNode* nodeOf(world::IObject* o) { return world::physics::physicsNodeOf(o); }
    void feed(u32 stamp, float x)
    {
        serverObject->setAbsolutePosition(Vec3(x, 2.0f, 0.0f));
        // The collected mask is not used further: place and rotation are always written, so a
        // record has both even if x did not change.
        u32 mask = 0;
        server->collectChangedMask(&mask);
        BitStream out(256);
        ASSERT_TRUE(server->write(&out, nullptr,
                                  SimpleObjectNetworkable::Position | SimpleObjectNetworkable::Rotation, 3));
        BitStream in(256);
        in.load(out.getBuffer(), out.getByteSize());
        ghost->read(&in, stamp, 0, nullptr);
    }
    void useMode(world::PredictionMode mode) { ghost->setNetworkableInfo(infoOfMode(mode)); }
    float ghostX(u32 now)
    {
        ghost->predict(now);
        return ghostObject->getAbsolutePosition()->x;
    }

    world::IObject* serverObject = nullptr;
    world::IObject* ghostObject = nullptr;
    SimpleObjectNetworkable* server = nullptr;
    SimpleObjectNetworkable* ghost = nullptr;
    std::vector<SimpleObjectNetworkable*> networkables;
};

TEST_F(SimpleObjectPredictionTest, LinearPredictionAndTheNodesVelocity)
{
    feed(1000, 0.0f);
    EXPECT_NEAR(ghostX(1150), 0.0f, 1e-3f) << "one record holds it";
    // A velocity needs two records, so after the first one the node stands still.
    EXPECT_EQ(nodeOf(ghostObject)->getVelocity(), Vec3());
    feed(1100, 10.0f);
    feed(1200, 20.0f);
    // The records are 10 m and 100 ms apart, so the speed is 100 m/s. For 1150 the render time is
    // 1050, halfway from 0 to 10. For 2400 it is 2300, 1100 ms past the newest stamp: 20 + 110 =
    // 130. For 20 the unsigned 20 - 100 wraps to a huge time and counts as far past the newest.
    // The node keeps its 100 m/s even where the place is held.
    const struct
    {
        const char* what;
        u32 now;
        float x;
        float speed;
    } cases[] = {
        {"between two records", 1150, 5.0f, 100.0f},
        {"on the newest stamp", 1300, 20.0f, 100.0f},
        {"extrapolated 1100 ms along the velocity", 2400, 20.0f + 100.0f * 1.1f, 100.0f},
        {"1300 ms past the newest is held", 2600, 20.0f, 100.0f},
        {"before the oldest record the newest is held", 1050, 20.0f, 100.0f},
        {"a render time that wraps holds the newest", 20, 20.0f, 100.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(ghostX(c.now), c.x, 1e-3f);
        // Checked after ghostX(), whose prediction is what sets the node's velocity.
        EXPECT_NEAR(nodeOf(ghostObject)->getVelocity().x, c.speed, 1e-2f);
    }
}

TEST_F(SimpleObjectPredictionTest, EqualStampsGiveNoIntervalAndNoDivisionByZero)
{
    feed(1000, 0.0f);
    feed(1100, 10.0f);
    feed(1100, 30.0f);
    // 1200 renders exactly on the shared stamp, 1300 a further 100 ms on, so both interpolation
    // and extrapolation meet the zero interval.
    for (u32 now : {1200u, 1300u})
    {
        SCOPED_TRACE(now);
        const float x = ghostX(now);
        EXPECT_TRUE(std::isfinite(x));
        EXPECT_TRUE(std::isfinite(nodeOf(ghostObject)->getVelocity().x));
        EXPECT_TRUE(std::isfinite(ghost->newestRecord().velocity.x));
    }
    // Render on the shared stamp: the first record that reaches it.
    EXPECT_NEAR(ghostX(1200), 10.0f, 1e-3f);
}

TEST_F(SimpleObjectPredictionTest, CubicFollowsTheCurveAndHoldsWithoutNeighbours)
{
    useMode(world::PredictionMode::PMCubic);
    // The places are squares, 0, 1, 4 and later 9 and 16, so that a curve and a straight line give
    // different results.
    for (u32 i = 0; i < 3; ++i)
        feed(1000 + 100 * i, float(i * i));
    EXPECT_NEAR(ghostX(1250), 4.0f, 1e-3f) << "fewer than four records hold the newest";
    feed(1300, 9.0f);
    feed(1400, 16.0f);
    // The render time 1150 is halfway from 1 to 4. A straight line would give 2.5, so 2 shows that
    // the outer records, 0 and 9, bend the way.
    EXPECT_NEAR(ghostX(1250), 2.0f, 1e-3f);
    // The render time 1350 lies after the record at 1300, and the curve would need one beyond
    // 1400.
    EXPECT_NEAR(ghostX(1450), 16.0f, 1e-3f) << "between the two newest the newest is held";
}

TEST_F(SimpleObjectPredictionTest, AFarGhostRestsButStillMoves)
{
    feed(1000, 0.0f);
    feed(1100, 10.0f);
    ghost->setFar(true);
    EXPECT_NEAR(ghostX(1150), 5.0f, 1e-3f);
    EXPECT_TRUE(nodeOf(ghostObject)->isAtRest());
    ghost->setFar(false);
    // The node's rest is checked after a prediction here too, since changing the flag alone need
    // not wake it.
    ghost->predict(1150);
    EXPECT_FALSE(nodeOf(ghostObject)->isAtRest());
}

TEST_F(SimpleObjectPredictionTest, WithoutANodeLinearPredictionLeavesTheObjectAlone)
{
    world::IObject* plain = makeObject(findTemplate("kv_soldier")); // any object: its node goes
    ASSERT_TRUE(plain);
    plain->setComponent(world::ComponentId::PhysicsNode, nullptr);
    ASSERT_FALSE(nodeOf(plain));
    SimpleObjectNetworkable* n = bind(plain);
    n->setAuthority(false);
    n->setNetworkableInfo(infoOfMode(world::PredictionMode::PMLinear));
    // Two records around the render time 1050, so the object is not left alone for want of
    // records.
    for (u32 stamp : {1000u, 1100u})
    {
        BitStream out(64);
        // Zero bits select no part: the read adds a record with a stamp but no new values.
        out.writeUInt(0, 11);
        BitStream in(64);
        in.load(out.getBuffer(), out.getByteSize());
        n->read(&in, stamp, 0, nullptr);
    }
    // Placed by hand after the reads, so that any move by a prediction shows.
    plain->setAbsolutePosition(Vec3(7.0f, 1.0f, 1.0f));
    n->predict(1150);
    EXPECT_EQ(*plain->getAbsolutePosition(), Vec3(7.0f, 1.0f, 1.0f));
    n->setNetworkableInfo(infoOfMode(world::PredictionMode::PMNone));
    n->predict(1150);
    // PMNone places the object itself, without a node, which shows that the records were there and
    // only the linear mode left it alone.
    EXPECT_NE(*plain->getAbsolutePosition(), Vec3(7.0f, 1.0f, 1.0f)) << "PMNone shows the newest record";
}
} // namespace
