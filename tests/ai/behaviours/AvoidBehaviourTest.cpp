// The collision-avoidance behaviour: prediction, dangers, potential obstacles and what it
// ignores, over small grids of test units and a recording builder.
#include "CoverTestSupport.h"

#include "ai/behaviours/BBAvoid.h"

#include <gtest/gtest.h>

#include <cmath>

namespace covertest
{
namespace
{
// Finds when two circles of combined radius R first touch, from the other's offset D and relative
// velocity u. Head-on, the distance shrinks from 30 to 5 at 10 per second, so contact comes after
// 2.5 s at offset (5, 0, 0). A contact beyond the look-ahead is no hit but still reports its time;
// the other misses report 0.
TEST(AvoidPrediction, FirstContactWithinTheLookAhead)
{
    struct Case
    {
        const char* what;
        Vec3 D, u;
        f32 lookAhead, R;
        bool hit;
        f32 time;
        Vec3 offset;
    };
    // At relative speed 0.19 the pair would touch after (3 - 1) / 0.19 = 10.5 s, well inside the
    // look-ahead of 100, so that row pins a least relative speed. Circles that already overlap are
    // a hit at time 0 even without relative motion, so overlap has to be decided before speed.
    const Case cases[] = {
        {"head-on, 30 apart at 10, look-ahead 5", {30, 0, 0}, {-10, 0, 0}, 5.0f, 5.0f, true, 2.5f, {5, 0, 0}},
        {"the same with look-ahead 2", {30, 0, 0}, {-10, 0, 0}, 2.0f, 5.0f, false, 2.5f, {}},
        {"relative speed 0.19", {3, 0, 0}, {-0.19f, 0, 0}, 100.0f, 1.0f, false, 0.0f, {}},
        {"no relative motion", {30, 0, 0}, {-0.0005f, 0, 0}, 5.0f, 5.0f, false, 0.0f, {}},
        {"moving apart", {30, 0, 0}, {10, 0, 0}, 5.0f, 5.0f, false, 0.0f, {}},
        {"passing 10 to the side", {30, 0, 10}, {-10, 0, 0}, 5.0f, 5.0f, false, 0.0f, {}},
        {"overlapping", {1, 0, 2}, {0, 0, 0}, 5.0f, 5.0f, true, 0.0f, {1, 0, 2}},
        {"overlapping centres", {0, 0, 0}, {3, 0, 0}, 5.0f, 5.0f, true, 0.0f, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const BBAvoid::Collision got = BBAvoid::predict(c.D, c.u, c.lookAhead, c.R);
        EXPECT_EQ(got.hit, c.hit);
        EXPECT_NEAR(got.time, c.time, 1e-5f);
        if (c.hit)
        {
            EXPECT_NEAR(got.offset.x, c.offset.x, 1e-5f);
            EXPECT_NEAR(got.offset.z, c.offset.z, 1e-5f);
        }
    }
}

class Avoidance : public GridFixture
{
protected:
    Avoidance()
    {
        ownPhysical->radius = 2.5f;
        ownMobile->lookAhead = 5.0f;
        ownMobile->maxSpeed = 10.0f;
        own->worldObject = makeObject();
    }
    // An oncoming car 30 ahead at relative speed 10 (mass 100, radius 2.5).
    FireEntry* oncoming(AiHandle* h)
    {
        // The relative velocity is -4 - 6 = -10 along x, which gives contact after (30 - 5) / 10 =
        // 2.5 s and a danger of 100 * 10 / 30 = 33.3.
        ownMobile->velocity = Vec3(6.0f, 0.0f, 0.0f);
        const Vec3 w(-4.0f, 0.0f, 0.0f);
        FireEntry* car = unit(Vec3(30.0f, 0.0f, 0.0f), 2.5f, &w, h);
        car->get<TestPhysical>()->mass = 100.0f;
        car->worldObject = makeObject();
        return car;
    }
    // Passing true asks for the full update, which looks for collisions afresh; false asks for the
    // cheap one.
    f32 think(f32 weight = 1.0f) { return behaviour.think(&cbot, true, weight); }

    TestPhysical* ownPhysical = own->get<TestPhysical>();
    TestMobile* ownMobile = own->get<TestMobile>();
    RecordingAvoidBuilder avoid;
    BBAvoid behaviour{5, 1, &avoid, firetest::BotCount};
};

// Danger is mass times relative speed over distance, and the weight of 2 doubles 33.3 to 66.7. The
// target handed to the builder is the obstacle's offset at contact, not its present one.
TEST_F(Avoidance, HeadOnCourseHandsTheCollisionOverAndScoresItsDanger)
{
    AiHandle car;
    oncoming(&car);
    EXPECT_NEAR(think(2.0f), 2.0f * 100.0f * 10.0f / 30.0f, 1e-3f);
    EXPECT_EQ(avoid.calls, 1);
    EXPECT_EQ(avoid.obstacle, car);
    EXPECT_NEAR(avoid.avoidTime, 2.5f, 1e-5f);
    EXPECT_NEAR(avoid.target.x, 5.0f, 1e-4f);
    EXPECT_EQ(avoid.relative, Vec3(-10.0f, 0.0f, 0.0f));
    EXPECT_TRUE(avoid.isEnabled(&cbot));
    EXPECT_EQ(behaviour.getTarget(&cbot), car);
    EXPECT_FALSE(behaviour.isDirty(&cbot));
    EXPECT_TRUE(cbot.obstacles.empty());

    // The cheap update keeps the score while the plan runs.
    EXPECT_NEAR(behaviour.think(&cbot, false, 1.0f), 2.0f * 100.0f * 10.0f / 30.0f, 1e-3f);
}

// A vehicle every side knows of has only the common entry, filed in the side-0 unit grid: it is
// avoided as one of the side's own view is.
TEST_F(Avoidance, AnOncomingVehicleEverySideKnowsOfIsAvoidedToo)
{
    AiHandle car;
    oncoming(&car);
    // Only the grid holding the handle changes, not the entry, so the same 33.3 has to come out.
    units1.remove(car);
    units0.insertOrUpdate(car);
    EXPECT_NEAR(think(), 100.0f * 10.0f / 30.0f, 1e-3f);
    EXPECT_EQ(avoid.obstacle, car);
}

// The truck approaches at 6 + 14 = 20 from a distance of 20.02, a danger of 400 * 20 / 20.02 =
// 399.5 against the car's 33.3. The score is their sum, about 432.8, though a single obstacle goes
// to the builder.
TEST_F(Avoidance, TheMostDangerousCollisionIsHandedOverAndEveryOneIsSummed)
{
    AiHandle car;
    oncoming(&car);
    const Vec3 w(-14.0f, 0.0f, 0.0f);
    AiHandle truck;
    unit(Vec3(0.0f, 0.0f, -30.0f), 2.5f, nullptr, nullptr); // standing, not avoidable
    FireEntry* fast = unit(Vec3(20.0f, 0.0f, 1.0f), 2.5f, &w, &truck);
    fast->get<TestPhysical>()->mass = 400.0f;
    const f32 carDanger = 100.0f * 10.0f / 30.0f;
    const f32 truckDanger = 400.0f * 20.0f / std::sqrt(401.0f);
    EXPECT_NEAR(think(), carDanger + truckDanger, 1e-2f);
    EXPECT_EQ(avoid.obstacle, truck);
    EXPECT_EQ(behaviour.getTarget(&cbot), truck);
}

// Contact is at time 0 and the target is the present offset. On the same centre the distance to
// divide by is 0, so the danger has to be taken as 0: the score stays finite and the builder is
// not called, yet the unit is still listed as an obstacle.
TEST_F(Avoidance, OverlappingUnitsHitAtOnceAndBecomePotentialObstacles)
{
    const Vec3 w(3.0f, 0.0f, 0.0f);
    struct Case
    {
        const char* what;
        Vec3 at;
        f32 score;
    };
    const Case cases[] = {
        {"one apart", {1.0f, 0.0f, 0.0f}, 50.0f * 3.0f / 1.0f},
        {"on the same centre", {0.0f, 0.0f, 0.0f}, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AiHandle h;
        FireEntry* t = unit(c.at, 2.5f, &w, &h);
        t->get<TestPhysical>()->mass = 50.0f;
        t->worldObject = makeObject();
        avoid.calls = 0;
        const f32 score = think();
        EXPECT_TRUE(std::isfinite(score));
        EXPECT_NEAR(score, c.score, 1e-4f);
        EXPECT_TRUE(cbot.hasObstacle(h));
        if (c.score > 0.0f)
        {
            EXPECT_EQ(avoid.avoidTime, 0.0f);
            EXPECT_EQ(avoid.target, c.at);
        }
        else
            EXPECT_EQ(avoid.calls, 0);
        units1.remove(h);
        cbot.obstacles.clear();
    }
}

// The slow unit is (30 - 5) / 9.5 = 2.6 s from contact, yet it adds no danger and is listed
// instead. The one at 60 would be touched only after 5.9 s, past the look-ahead of 5, so it is
// listed for being near the slow one. The remaining three each fail on one point: a speed of 3, a
// distance of 120, or the world object shared with the bot's vehicle.
TEST_F(Avoidance, SlowObstaclesScoreNothingButReachThePathFinderWithTheirSlowNeighbours)
{
    ownMobile->velocity = Vec3(10.0f, 0.0f, 0.0f);
    const Vec3 crawl(0.5f, 0.0f, 0.0f), drive(-3.0f, 0.0f, 0.0f);
    AiHandle slow, slowNeighbour, fastNeighbour, farAway, sameVehicle;
    unit(Vec3(30.0f, 0.0f, 0.0f), 2.5f, &crawl, &slow)->worldObject = makeObject();
    unit(Vec3(60.0f, 0.0f, 0.0f), 1.0f, &crawl, &slowNeighbour)->worldObject = makeObject();
    unit(Vec3(30.0f, 0.0f, 40.0f), 1.0f, &drive, &fastNeighbour)->worldObject = makeObject();
    unit(Vec3(30.0f, 0.0f, 120.0f), 1.0f, &crawl, &farAway)->worldObject = makeObject();
    unit(Vec3(30.0f, 0.0f, -20.0f), 1.0f, &crawl, &sameVehicle)->worldObject = own->worldObject;

    EXPECT_EQ(think(), 0.0f);
    EXPECT_EQ(avoid.calls, 0);
    EXPECT_FALSE(avoid.isEnabled(&cbot));
    EXPECT_TRUE(cbot.hasObstacle(slow));
    EXPECT_TRUE(cbot.hasObstacle(slowNeighbour));
    EXPECT_FALSE(cbot.hasObstacle(fastNeighbour));
    EXPECT_FALSE(cbot.hasObstacle(farAway));
    EXPECT_FALSE(cbot.hasObstacle(sameVehicle));
}

// At speed 0 the look-ahead adds no distance to the search. The first car's near edge, at 5.5 -
// 2.5 = 3, is outside the own radius of 2.5; the second's, at 4 - 2.5 = 1.5, is inside.
TEST_F(Avoidance, AStandingVehicleQueriesOnlyItsOwnRadius)
{
    ownMobile->velocity = Vec3();
    const Vec3 w(-10.0f, 0.0f, 0.0f);
    AiHandle far;
    unit(Vec3(5.5f, 0.0f, 0.0f), 2.5f, &w, &far)->get<TestPhysical>()->mass = 10.0f;
    EXPECT_EQ(think(), 0.0f); // first contact in 0.05 s, but outside the query
    units1.remove(far);

    AiHandle near;
    unit(Vec3(4.0f, 0.0f, 0.0f), 2.5f, &w, &near)->get<TestPhysical>()->mass = 10.0f;
    EXPECT_NEAR(think(), 10.0f * 10.0f / 4.0f, 1e-4f);
    EXPECT_EQ(avoid.obstacle, near);
}

// Each later row changes one relation on a course that otherwise scores 33.3. The first row
// changes nothing, which rules out a zero from some other cause.
TEST_F(Avoidance, IgnoresSoldiersItsCarrierItsOwnVehicleAndWhatItIsAboutToEnter)
{
    struct Case
    {
        const char* what;
        void (*arrange)(FireEntry& car, AiHandle carHandle, CoverBot& bot, FireEntry& own, AiHandle ownHandle);
    };
    const Case cases[] = {
        {"nothing ignored", [](FireEntry&, AiHandle, CoverBot&, FireEntry&, AiHandle) {}},
        {"a soldier, by a soldier bot",
         [](FireEntry& car, AiHandle, CoverBot&, FireEntry& own, AiHandle)
         {
             car.setType(ITSoldier, true);
             own.setType(ITSoldier, true);
         }},
        {"a soldier, by a vehicle bot", [](FireEntry& car, AiHandle, CoverBot&, FireEntry&, AiHandle)
         { car.setType(ITSoldier, true); }},
        {"a unit spawned on the bot's carrier", [](FireEntry& car, AiHandle, CoverBot&, FireEntry&, AiHandle own)
         { car.spawnCarrier = own; }},
        {"the unit the bot is about to enter", [](FireEntry&, AiHandle car, CoverBot& bot, FireEntry&, AiHandle)
         { bot.approach = car; }},
        {"a part of the bot's own vehicle", [](FireEntry& car, AiHandle, CoverBot&, FireEntry&, AiHandle own)
         { car.primary = own; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AiHandle h;
        FireEntry* car = oncoming(&h);
        c.arrange(*car, h, cbot, *own.entry, own.handle);
        units1.remove(h);
        units1.insertOrUpdate(h);
        // The lambdas convert to plain function pointers, so comparing with the first row's tells
        // whether this row expects the car to be ignored.
        const bool ignored = c.arrange != cases[0].arrange;
        EXPECT_EQ(think() == 0.0f, ignored);
        units1.remove(h);
        // Changes to the bot outlive the row and are undone here; the car needs no undoing, as
        // oncoming() makes a new one.
        cbot.approach = NoAiHandle;
        own->setType(ITSoldier, false);
    }
}

TEST_F(Avoidance, ABotWithoutItsVehicleEntryScoresNothing)
{
    AiHandle car;
    oncoming(&car);
    own->drop(AiPlugInType::Mobile);
    EXPECT_EQ(think(), 0.0f);
    cbot.vehicle = NoAiHandle;
    EXPECT_EQ(think(), 0.0f);
    EXPECT_EQ(avoid.calls, 0);
}


TEST_F(Avoidance, WithoutAnAvoidBuilderItScoresNothing)
{
    AiHandle car;
    oncoming(&car);
    BBAvoid bare(5, 1, nullptr, firetest::BotCount);
    EXPECT_EQ(bare.think(&cbot, true, 1.0f), 0.0f);
}
} // namespace
} // namespace covertest
