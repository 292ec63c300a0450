// Prediction of a ghost soldier between the records it read: linear interpolation and its
// edges (render on the newest stamp, the end of extrapolation, a render time that wraps,
// equal stamps), the cubic curve and when it holds, the global cubic switch, the upper
// body while alive, and physics prediction leaving the ghost alone.
#include "SoldierNetTestSupport.h"

#include "net/replication/NetworkableDescriptorManager.h"
#include "world/NetworkableInfo.h"

#include <cmath>

using namespace soldiernettest;

namespace
{
using Part = KVSoldierNetworkable::Part;

// Gives each test a server soldier and its ghost, 6 m apart on z. A test fills the ghost's ring
// through feed and then asks ghostX where the ghost is shown at a given time. The networkables
// stay with the base fixture, which releases them.
class SoldierPredictionTest : public SoldierNetFixture
{
protected:
    void SetUp() override
    {
        SoldierNetFixture::SetUp();
        s = spawn(0.0f, 0.0f);
        g = spawn(0.0f, 6.0f);
        ASSERT_TRUE(s && g);
        server = bound(s);
        ghost = ghostOf(g);
        useMode(world::PredictionMode::PMLinear);
    }
    // The server soldier at x (its aim pitch x too), sent with the stamp.
    void feed(u32 stamp, float x)
    {
        // Since x is the pitch as well, it has to stay within the aim limits: at 80.5 the write
        // would be refused and the feed would fail.
        s->setAbsolutePosition(Vec3(x, 0.9f, 0.0f));
        s->aimPitch = x;
        u32 mask = 0;
        server->collectChangedMask(&mask);
        // A fixed mask and not the collected one, so each record carries all three parts even
        // where nothing changed. Reset 0 lets the ring grow.
        ASSERT_TRUE(transfer(server, ghost, Part::Position | Part::Rotation | Part::AimAngle1, stamp, 0));
    }
    void useMode(world::PredictionMode mode) { ghost->setNetworkableInfo(infoOfMode(mode)); }
    // Moves the ghost as well as reporting its place. The records stay in the ring, so a test may
    // ask for times in any order.
    float ghostX(u32 now)
    {
        ghost->predict(now);
        return g->getAbsolutePosition()->x;
    }

    KVSoldier* s = nullptr;
    KVSoldier* g = nullptr;
    KVSoldierNetworkable* server = nullptr;
    KVSoldierNetworkable* ghost = nullptr;
};

TEST_F(SoldierPredictionTest, LinearPredictionAroundTheRecords)
{
    // The soldier covers 10 m in 100 ms, or 100 m/s. At 1150 the ghost is shown as of 1050,
    // halfway from 0 to 10. At 2500 it is shown as of 2400, 1200 ms past the newest record, so at
    // 20 + 120 = 140. For 50 the unsigned 50 - 100 becomes 4294967246, far past the limit.
    feed(1000, 0.0f);
    feed(1100, 10.0f);
    feed(1200, 20.0f);
    // Default times: shown 100 ms behind now, extrapolated for at most 1200 ms.
    const struct
    {
        const char* what;
        u32 now;
        float x;
    } cases[] = {
        {"between two records", 1150, 5.0f},
        {"render on the newest stamp interpolates onto it", 1300, 20.0f},
        {"extrapolated for the whole extrapolation time", 2500, 20.0f + 100.0f * 1.2f},
        {"one millisecond later the newest is held", 2501, 20.0f},
        {"render before the oldest record holds the newest", 1090, 20.0f},
        {"now below the interpolation time wraps and holds the newest", 50, 20.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(ghostX(c.now), c.x, 1e-3f);
    }
    ghost->predict(1150);
    EXPECT_NEAR(g->aimPitch, 5.0f, 0.01f) << "the aim follows the same interpolation";
}

TEST_F(SoldierPredictionTest, EqualStampsGiveNoIntervalAndNoDivisionByZero)
{
    // Two records 10 m and 0 ms apart, where a plain quotient would not be finite. The times below
    // render at the stamp (1000), after it (1100) and before it (900).
    feed(1000, 0.0f);
    feed(1000, 10.0f);
    for (u32 now : {1100u, 1200u, 1000u})
    {
        SCOPED_TRACE(now);
        const float x = ghostX(now);
        EXPECT_TRUE(std::isfinite(x));
        EXPECT_NEAR(x, 10.0f, 1e-3f);
        EXPECT_TRUE(std::isfinite(ghost->newestRecord().velocity.x));
    }
}

TEST_F(SoldierPredictionTest, TheSpecialPathMovesOnlyThePosition)
{
    s->specialPrediction = 1;
    for (auto [stamp, x] : {std::pair{1000u, 0.0f}, std::pair{1100u, 10.0f}})
    {
        s->setAbsolutePosition(Vec3(x, 0.9f, 0.0f));
        u32 mask = 0;
        server->collectChangedMask(&mask);
        ASSERT_TRUE(transfer(server, ghost, Part::Position | Part::Acceleration, stamp, 1));
    }
    EXPECT_EQ(ghost->getRecordCount(), 2u) << "special records keep the ring";
    // A marker: the aim is not sent here, and a prediction that touched it would overwrite the 7.
    g->aimPitch = 7.0f;
    // Rendered at 1050, halfway between the records. The next two render at 1200, which is 100 ms
    // past the newest and gives 10 + 10 = 20, and at 2400, which is 1300 ms past it and over the
    // 1200 allowed.
    EXPECT_NEAR(ghostX(1150), 5.0f, 1e-3f);
    EXPECT_NEAR(ghostX(1300), 20.0f, 1e-3f) << "extrapolated along the estimated velocity";
    EXPECT_NEAR(ghostX(2500), 10.0f, 1e-3f) << "past the extrapolation time the newest place";
    EXPECT_EQ(g->aimPitch, 7.0f) << "only the position is predicted";
}

TEST_F(SoldierPredictionTest, ASeatedSoldierKeepsItsPlaceAndFollowsTheAim)
{
    feed(1000, 0.0f);
    feed(1100, 10.0f);
    lines({"ObjectTemplate.create Bundle seat"});
    world::IObject* ghostSeat = makeObject(findTemplate("seat"));
    world::IObject* serverSeat = makeObject(findTemplate("seat"));
    ASSERT_TRUE(ghostSeat && serverSeat);
    ghostSeat->addChild(g);
    ASSERT_EQ(g->getParent(), ghostSeat);
    // Taken once the soldier is in the seat, since a local matrix is relative to the parent.
    const Mat4 local = *g->getLocalMatrix();
    ghost->predict(1150);
    expectNear(*g->getLocalMatrix(), local);
    EXPECT_NEAR(g->aimPitch, 5.0f, 0.01f);

    // On the server a seated soldier's spatial parts stay as they were.
    serverSeat->addChild(s);
    // The soldier is moved within its seat, yet just the aim, from 10 to 3, gets marked. The
    // record still has the place of the last feed.
    s->setLocalPosition(Vec3(1.0f, 2.0f, 3.0f));
    s->aimPitch = 3.0f;
    u32 mask = 0;
    server->collectChangedMask(&mask);
    EXPECT_EQ(mask, u32(Part::AimAngle1));
    EXPECT_EQ(server->newestRecord().position, Vec3(10.0f, 0.9f, 0.0f));
}

TEST_F(SoldierPredictionTest, CubicFollowsTheCurveAndHoldsWithoutNeighbours)
{
    useMode(world::PredictionMode::PMCubic);
    feed(1000, 0.0f);
    feed(1100, 1.0f);
    feed(1200, 4.0f);
    EXPECT_NEAR(ghostX(1250), 4.0f, 1e-3f) << "three records show the newest";
    // The segment from 1100 to 1200 now has a neighbour on each side, 0 before it and 9 after it,
    // so the curve can be used. A Hermite midpoint is the mean of its ends plus an eighth of the
    // tangents' difference; halved neighbour differences, 2 and 4, would give 2.25 and not the 2
    // expected here.
    feed(1300, 9.0f);
    feed(1400, 16.0f);
    // Between the second and third record the Hermite curve gives 2, the line 2.5.
    EXPECT_NEAR(ghostX(1250), 2.0f, 1e-3f);
    EXPECT_NEAR(ghostX(1450), 16.0f, 1e-3f) << "between the two newest the newest is held";
    EXPECT_NEAR(ghostX(1500), 16.0f, 1e-3f) << "b may not be the newest record";
}

TEST_F(SoldierPredictionTest, TheGlobalCubicModeTurnsLinearGhostsCubic)
{
    net::NetworkableDescriptorManager* settings = net::createNetworkableDescriptorManager();
    settings->globalPredictionMode = world::PredictionMode::PMCubic;
    // The squares 0, 1, 4, 9, 16 again, while the ghost's own info still says linear.
    for (u32 i = 0; i < 5; ++i)
        feed(1000 + 100 * i, float(i * i));
    EXPECT_NEAR(ghostX(1250), 2.0f, 1e-3f);
    // The mode is looked up at each prediction, so the same records give the line's value at once.
    settings->globalPredictionMode = world::PredictionMode::PMLinear;
    EXPECT_NEAR(ghostX(1250), 2.5f, 1e-3f);
    settings->interpolationTime = 0;
    EXPECT_NEAR(ghostX(1150), 2.5f, 1e-3f) << "the settings' interpolation time is used";
    net::destroyNetworkableDescriptorManager();
}

TEST_F(SoldierPredictionTest, TheUpperBodyFollowsPredictionOnlyOnceTheSoldierIsDead)
{
    feed(1000, 0.0f);
    s->setChannelState(1, stateId("Ub_Crouch"));
    u32 mask = 0;
    server->collectChangedMask(&mask);
    // Sent with the acceleration bit, the read leaves the upper body alone.
    ASSERT_TRUE(transfer(server, ghost, Part::AnimState1 | Part::Acceleration, 1100, 0));
    const i32 before = g->channel(1).getCurrentState();
    // Guards the rest: had the read set the state already, the checks below would prove nothing
    // about prediction.
    ASSERT_NE(before, stateId("Ub_Crouch"));
    ghost->predict(1200);
    EXPECT_EQ(g->channel(1).getCurrentState(), before);
    // Set directly, so that nothing but the flag differs between the two predictions at 1200.
    g->isDead = true;
    ghost->predict(1200);
    EXPECT_EQ(g->channel(1).getCurrentState(), stateId("Ub_Crouch"));
}

TEST_F(SoldierPredictionTest, PhysicsPredictionAndNoStateLeaveTheGhostAlone)
{
    const Vec3 start = *g->getAbsolutePosition();
    ghost->predict(5000);
    EXPECT_EQ(*g->getAbsolutePosition(), start) << "nothing read yet";
    useMode(world::PredictionMode::PMUsePhysics);
    feed(1000, 3.0f);
    // Moved away from the 3 that was fed, so a prediction that placed the ghost would show.
    g->setAbsolutePosition(Vec3(-4.0f, 0.9f, 6.0f));
    ghost->predict(1100);
    EXPECT_EQ(g->getAbsolutePosition()->x, -4.0f);
    // The same single record, now without physics: the ghost goes to the place it was sent.
    useMode(world::PredictionMode::PMNone);
    EXPECT_NEAR(ghostX(1100), 3.0f, 1e-3f);
}
} // namespace
