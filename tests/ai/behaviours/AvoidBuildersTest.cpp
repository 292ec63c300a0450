// The avoid-collision builders of ground vehicles, aircraft and soldiers over a small search
// map: the turn away from the obstacle, the slowed or full speed, the climb or descent, the
// plans' time and arrival limits, the soldier's fallbacks and the frame (disabled bots, gone
// obstacles, missing parts).
#include "CoverTestSupport.h"
#include "WaypointTestSupport.h"

#include "AIBotActionPlan/BAPASoldierPose.h"
#include "AIBotActionPlan/BAPConLogic.h"
#include "AIBotActionPlan/BAPFlowCList.h"
#include "ai/AiHelpers.h"
#include "ai/BAPConConstant.h"
#include "ai/BehaviourRegistry.h"
#include "ai/plan/BAPMoveActions.h"
#include "ai/plan/BAPMoveActions3d.h"
#include "ai/plan/BAPObjectConditions.h"
#include "ai/planbuilders/AvoidCollisionGeometry.h"
#include "ai/planbuilders/BBPAvoidCollision2d.h"
#include "ai/planbuilders/BBPAvoidCollision3d.h"
#include "ai/planbuilders/BBPAvoidCollisionInfantery.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace avoidtest
{
namespace
{
using namespace covertest;

constexpr i32 AvoidPlanId = 6;
// An avoid time of 2 makes the expected limits 3 s for ground vehicles (1.5 times) and 2.2 s for
// aircraft and soldiers (1.1 times).
constexpr f32 AvoidTime = 2.0f;
constexpr f32 Degree = 0.017453292f;

// A bot of side 1 in a vehicle at (100, 0, 100) of maximum speed 10 over a free 256 x 256
// search map, the obstacles the test adds, and an AI clock the test moves.
class AvoidFixture : public CoverFixture
{
protected:
    AvoidFixture()
    {
        abot.vehicle = own.handle;
        mobile()->maxSpeed = 10.0f;
    }
    TestMobile* mobile() { return own->get<TestMobile>(); }
    // A moving unit of side 2.
    AiHandle obstacleAt(const Vec3& at, const Vec3& velocity, f32 altitude = 0.0f)
    {
        AiHandle h;
        unit(at, 1.0f, &velocity, &h)->altitude = altitude;
        return h;
    }
    // Vec2.y carries the world z, here and in the free rectangle, so min.y and max.y are compared
    // with z below.
    Vec2 ownPosition() { return Vec2(own->position.x, own->position.z); }
    // The free rectangle the builders read around the vehicle.
    void freeRect(Vec2& min, Vec2& max)
    {
        // A failed assertion leaves only this helper; the calling test runs on with whatever min
        // and max hold.
        Vec2 centre;
        ASSERT_TRUE(maps.getFreeRectangleAround(0, ownPosition(), min, max, centre));
    }
    // Whether the condition holds with the vehicle moved to at.
    bool holdsAt(BAPCondition* c, const Vec3& at)
    {
        // The conditions read the vehicle's position when evaluated, so moving the entry there and
        // back tests them without running the plan. Restoring it keeps later builds in the same
        // test on the same start point.
        const Vec3 was = own->position;
        own->position = at;
        const bool holds = c->evaluate(&abot);
        own->position = was;
        return holds;
    }
    // The first time limit of an Or(time, arrival): fires at exactly limit seconds after its
    // first evaluation, not before.
    void expectTimeLimit(BAPCondition* either, f32 limit)
    {
        // The limit counts from the condition's first evaluation, not from the building of the
        // plan, so the evaluation at 100 has to come first. A limit of 3 must be false at 102.99
        // and true at 103.
        auto* any = dynamic_cast<BAPConOr*>(either);
        ASSERT_NE(any, nullptr);
        ASSERT_EQ(any->getChildren().size(), 2u);
        BAPCondition* time = any->getChildren().front();
        ASSERT_EQ(time->getType(), 33) << "the time condition first";
        clock.time = 100.0f;
        EXPECT_FALSE(time->evaluate(&abot));
        clock.time = 100.0f + limit - 0.01f;
        EXPECT_FALSE(time->evaluate(&abot));
        clock.time = 100.0f + limit;
        EXPECT_TRUE(time->evaluate(&abot));
    }
    static BAPCondition* arrivalOf(BAPCondition* either)
    {
        auto* any = dynamic_cast<BAPConOr*>(either);
        return any && any->getChildren().size() == 2 ? any->getChildren().back() : nullptr;
    }
    static void expectDirection(const Vec2& d, const Vec2& expected)
    {
        // Only d is normalised, so expected has to be a unit vector already; the distance to the
        // target is not compared.
        const Vec2 n = avoid::normalised(d);
        EXPECT_NEAR(n.x, expected.x, 1e-4f);
        EXPECT_NEAR(n.y, expected.y, 1e-4f);
    }

    behaviourtest::WaypointBot abot{1};
    plantest::StepClock clock;
};

// ---- ground vehicles

class Avoid2d : public AvoidFixture
{
protected:
    // Null means either no plan or a root of another type; the callers' assertions treat both
    // alike.
    BAPAMoveToDirect* build()
    {
        return dynamic_cast<BAPAMoveToDirect*>(abot.take(builder.build(&abot)));
    }
    BBPAvoidCollision2d builder{AvoidPlanId, firetest::BotCount};
};

// The course is the velocity, or the heading when the vehicle stands, as the last two rows check.
// Head-on, the turn is -30 degrees whichever side the obstacle is on. Crossing, the sign follows
// the obstacle's motion: for a course along +z, -30 when it moves towards +x and 30 towards -x. An
// obstacle moving exactly along the course, ahead or behind, gives no turn. The target is where
// the turned course meets the free rectangle's edge.
TEST_F(Avoid2d, TurnsThirtyDegreesAwayAndDrivesToTheFreeRectanglesEdge)
{
    struct Case
    {
        const char* name;
        Vec3 velocity;
        Vec3 heading;
        Vec3 obstacleAt;
        Vec3 obstacleVelocity;
        f32 turnDegrees;
    };
    const Case cases[] = {
        {"head-on from the right", {0, 0, 5}, {0, 0, 1}, {105, 0, 120}, {0, 0, -3}, -30.0f},
        {"head-on from the left", {0, 0, 5}, {0, 0, 1}, {95, 0, 120}, {0, 0, -3}, -30.0f},
        {"head-on at an angle", {0, 0, 5}, {0, 0, 1}, {95, 0, 120}, {1, 0, -3}, -30.0f},
        {"crossing towards +x", {0, 0, 5}, {0, 0, 1}, {90, 0, 110}, {3, 0, 0}, -30.0f},
        {"crossing towards -x", {0, 0, 5}, {0, 0, 1}, {110, 0, 110}, {-3, 0, 0}, 30.0f},
        {"exactly parallel ahead", {0, 0, 5}, {0, 0, 1}, {100, 0, 110}, {0, 0, 3}, 0.0f},
        {"exactly parallel behind", {0, 0, 5}, {0, 0, 1}, {100, 0, 90}, {0, 0, 8}, 0.0f},
        {"standing, forward +x, head-on", {0, 0, 0}, {1, 0, 0}, {110, 0, 100}, {-3, 0, 0}, -30.0f},
        {"standing, forward +x, crossing", {0, 0, 0}, {1, 0, 0}, {110, 0, 90}, {0, 0, 3}, 30.0f},
    };
    Vec2 min, max;
    freeRect(min, max);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        mobile()->velocity = c.velocity;
        own->heading = c.heading;
        builder.setAvoidTarget(&abot, Vec3(), obstacleAt(c.obstacleAt, c.obstacleVelocity), Vec3(), AvoidTime);
        BAPAMoveToDirect* move = build();
        ASSERT_NE(move, nullptr);
        const Vec3 T = move->getTarget();
        EXPECT_EQ(T.y, 0.0f);
        const Vec2 H = c.velocity.lengthSquared() > 0.0f ? Vec2(c.velocity.x, c.velocity.z)
                                                          : Vec2(c.heading.x, c.heading.z);
        expectDirection(Vec2(T.x, T.z) - ownPosition(), avoid::normalised(avoid::rotated(H, c.turnDegrees * Degree)));
        // Exact equality holds only if the builder writes the edge's own coordinate into the
        // target, not a value computed along the course.
        const bool onEdge = T.x == min.x || T.x == max.x || T.z == min.y || T.z == max.y;
        EXPECT_TRUE(onEdge) << T.x << ", " << T.z;
    }
    // Exactly parallel: straight ahead onto the far edge.
    mobile()->velocity = Vec3(0, 0, 5);
    builder.setAvoidTarget(&abot, Vec3(), obstacleAt({100, 0, 110}, {0, 0, 3}), Vec3(), AvoidTime);
    BAPAMoveToDirect* move = build();
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->getTarget(), Vec3(100.0f, 0.0f, max.y));
}

// Both speed values are the maximum of 10, although the vehicle is moving at 5. The time limit of
// 3 s ends the manoeuvre even if the target is never reached. Arrival is measured in x and z
// alone, so 0.99 aside and 50 up still counts while 1.01 aside does not.
TEST_F(Avoid2d, ThePlanDrivesAtFullSpeedForOneAndAHalfAvoidTimesOrUntilWithinOne)
{
    mobile()->velocity = Vec3(0, 0, 5);
    builder.setAvoidTarget(&abot, Vec3(), obstacleAt({105, 0, 120}, {0, 0, -3}), Vec3(), AvoidTime);
    BAPAMoveToDirect* move = build();
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->getId(), AvoidPlanId);
    EXPECT_EQ(move->getParent(), &builder);
    EXPECT_TRUE(move->isFast());
    EXPECT_EQ(move->getValueA(), 10.0f);
    EXPECT_EQ(move->getValueB(), 10.0f);
    expectTimeLimit(move->getFinishCondition(), 1.5f * AvoidTime);
    BAPCondition* arrived = arrivalOf(move->getFinishCondition());
    ASSERT_NE(arrived, nullptr);
    const Vec3 T = move->getTarget();
    EXPECT_TRUE(holdsAt(arrived, T + Vec3(0.99f, 50.0f, 0.0f))) << "horizontal: height does not count";
    EXPECT_FALSE(holdsAt(arrived, T + Vec3(1.01f, 0.0f, 0.0f)));
}

// Each row spoils one precondition, expects no plan, then mends it and expects a plan again, which
// shows that nothing else stood in the way. The running plan of another id is there to be seen
// deleted even when nothing replaces it.
TEST_F(Avoid2d, NoPlanForAGoneOrStandingObstacleAMissingPartOrAVehicleOffTheMap)
{
    mobile()->velocity = Vec3(0, 0, 5);
    const AiHandle obstacle = obstacleAt({105, 0, 120}, {0, 0, -3});
    auto* obstacleEntry = static_cast<FireEntry*>(lookupAiHandle(obstacle));
    struct Case
    {
        const char* name;
        std::function<void()> spoil, mend;
    };
    const Case cases[] = {
        {"obstacle gone", [&] { builder.setAvoidTarget(&abot, Vec3(), NoAiHandle, Vec3(), AvoidTime); }, [] {}},
        {"obstacle without mobile part", [&] { obstacleEntry->drop(AiPlugInType::Mobile); },
         [&] { obstacleEntry->add<TestMobile>()->velocity = Vec3(0, 0, -3); }},
        {"no control part", [&] { own->drop(AiPlugInType::ControlInfo); }, [&] { own->add<TestControl>(); }},
        {"off the search map", [&] { own->position = Vec3(-50, 0, -50); },
         [&] { own->position = Vec3(100, 0, 100); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The target is set before spoil() because the first row spoils by setting an empty one
        // over it; for the same reason it is set again after mend().
        builder.setAvoidTarget(&abot, Vec3(), obstacle, Vec3(), AvoidTime);
        c.spoil();
        bool deleted = false;
        abot.giveRunningPlan(AvoidPlanId + 1, &deleted);
        EXPECT_EQ(builder.build(&abot), nullptr);
        EXPECT_TRUE(deleted) << "the old plan is dropped first";
        EXPECT_EQ(abot.plan, nullptr);
        c.mend();
        builder.setAvoidTarget(&abot, Vec3(), obstacle, Vec3(), AvoidTime);
        EXPECT_NE(build(), nullptr) << "mended";
    }

    // Disabled: the plan is deleted, nothing built.
    builder.disable(&abot);
    // This running plan carries the builder's own id and the obstacle is still valid, so the
    // disabled state alone has to cost the bot its plan.
    bool deleted = false;
    abot.giveRunningPlan(AvoidPlanId, &deleted);
    EXPECT_EQ(builder.build(&abot), nullptr);
    EXPECT_TRUE(deleted);
}

// ---- aircraft

class Avoid3d : public AvoidFixture
{
protected:
    Avoid3d()
    {
        // The height in the position and the altitude are separate values on the entry, so both
        // are set to 50. The expected heights of 46 and 54 lie 4 below and above.
        own->position = Vec3(100, 50, 100);
        own->altitude = 50.0f;
    }
    BAPAMoveTo3d* build() { return dynamic_cast<BAPAMoveTo3d*>(abot.take(builder.build(&abot))); }
    BBPAvoidCollision3d builder{AvoidPlanId, firetest::BotCount};
};

// The step is the velocity turned by 45 degrees, so it grows with speed: 10 gives 7.07 along each
// axis, 30 gives 21.2. Obstacles on the right send the aircraft to -x and those on the left to +x,
// but both crossing rows expect -x. It descends unless the obstacle is lower; the row with
// position height 50 and altitude 49 climbs, so the altitude decides. The speed is 0.3 * 10 = 3,
// or the full 10 with the obstacle behind.
TEST_F(Avoid3d, StepsFortyFiveDegreesAwayClimbingOrDescendingAndSlowsUnlessTheObstacleIsBehind)
{
    // Course +z at 10: R1 = (-7.071, 7.071) on the -x side, R2 = (7.071, 7.071), N = +x.
    const f32 r = 7.071f;
    struct Case
    {
        const char* name;
        Vec3 velocity;
        Vec3 obstacleAt;
        Vec3 obstacleVelocity;
        f32 obstacleAltitude;
        Vec2 step;
        f32 height;
        f32 speed;
    };
    const Case cases[] = {
        {"head-on right, same height", {0, 0, 10}, {110, 50, 120}, {0, 0, -10}, 50.0f, {-r, r}, 46.0f, 3.0f},
        {"head-on left, lower", {0, 0, 10}, {90, 30, 120}, {0, 0, -10}, 30.0f, {r, r}, 54.0f, 3.0f},
        {"following behind, higher", {0, 0, 10}, {100, 70, 80}, {0, 0, 10}, 70.0f, {r, r}, 46.0f, 10.0f},
        {"standing, behind right", {0, 0, 10}, {105, 50, 80}, {0, 0, 0}, 49.0f, {-r, r}, 54.0f, 10.0f},
        {"crossing from the right", {0, 0, 10}, {130, 50, 120}, {-10, 0, 0}, 50.0f, {-r, r}, 46.0f, 3.0f},
        {"crossing from the left", {0, 0, 10}, {70, 50, 120}, {10, 0, 0}, 50.0f, {-r, r}, 46.0f, 3.0f},
        // Ten degrees off the course of a fast aircraft is no crossing (a raw dot product
        // with the unnormalised side vector would call it one).
        {"fast, ten degrees off, left", {0, 0, 30}, {90, 50, 150}, {-0.1736f, 0, -0.9848f}, 50.0f, {3 * r, 3 * r},
         46.0f, 3.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        mobile()->velocity = c.velocity;
        builder.setAvoidTarget(&abot, Vec3(), obstacleAt(c.obstacleAt, c.obstacleVelocity, c.obstacleAltitude),
                               Vec3(), AvoidTime);
        BAPAMoveTo3d* move = build();
        ASSERT_NE(move, nullptr);
        const Vec3 T = *move->getTarget();
        EXPECT_NEAR(T.x, 100.0f + c.step.x, 1e-3f);
        EXPECT_NEAR(T.z, 100.0f + c.step.y, 1e-3f);
        EXPECT_EQ(T.y, c.height);
        // The speed derives from the maximum of 10, not from the present velocity: the row flying
        // at 30 expects 3 as well.
        EXPECT_FLOAT_EQ(move->getValueA(), c.speed);
        EXPECT_FLOAT_EQ(move->getValueB(), c.speed);
        EXPECT_EQ(move->getDesiredClearance(), 30.0f);
    }
}

// The time limit is 1.1 * 2 = 2.2 s. Arrival is measured in three dimensions, unlike the ground
// vehicle's, so the climb or descent has to be flown too before it holds within 5.
TEST_F(Avoid3d, ThePlanFliesForOnePointOneAvoidTimesOrUntilWithinFive)
{
    mobile()->velocity = Vec3(0, 0, 10);
    builder.setAvoidTarget(&abot, Vec3(), obstacleAt({110, 50, 120}, {0, 0, -10}, 50.0f), Vec3(), AvoidTime);
    BAPAMoveTo3d* move = build();
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->getId(), AvoidPlanId);
    EXPECT_EQ(move->getParent(), &builder);
    expectTimeLimit(move->getFinishCondition(), 1.1f * AvoidTime);
    BAPCondition* arrived = arrivalOf(move->getFinishCondition());
    ASSERT_NE(arrived, nullptr);
    const Vec3 T = *move->getTarget();
    EXPECT_TRUE(holdsAt(arrived, T + Vec3(0.0f, 4.99f, 0.0f)));
    EXPECT_FALSE(holdsAt(arrived, T + Vec3(0.0f, 5.01f, 0.0f))) << "height counts";

    // A gone obstacle: no plan, the old one dropped.
    builder.setAvoidTarget(&abot, Vec3(), NoAiHandle, Vec3(), AvoidTime);
    // The plan taken above is still the bot's here; build has to remove it although it has nothing
    // to put in its place.
    EXPECT_EQ(builder.build(&abot), nullptr);
    EXPECT_EQ(abot.plan, nullptr);
}

// ---- soldiers

class AvoidInfantry : public AvoidFixture
{
protected:
    // The soldier's expected numbers follow from these two values: slowed 0.3 * 5 = 1.5, half
    // speed 2.5, and a near arrival distance of 2 * 0.5 = 1.
    AvoidInfantry()
    {
        mobile()->maxSpeed = 5.0f;
        own->get<TestPhysical>()->radius = 0.5f;
    }
    // The plan's pose and its move part.
    struct Plan
    {
        BAPASoldierPose* stand = nullptr;
        BAPStatement* move = nullptr;
    };
    // Accepts only a serial of exactly two parts, the pose and then the move; for any other root
    // both pointers stay null. The move keeps its base type because one fallback makes it a
    // further serial.
    Plan build()
    {
        Plan p;
        auto* serial = dynamic_cast<BAPFlowCSerial*>(abot.take(builder.build(&abot)));
        if (!serial || serial->getChildren().size() != 2) return p;
        p.stand = dynamic_cast<BAPASoldierPose*>(serial->getChildren().front());
        p.move = serial->getChildren().back();
        return p;
    }
    void avoid(const Vec3& at, const Vec3& velocity)
    {
        builder.setAvoidTarget(&abot, Vec3(), obstacleAt(at, velocity), Vec3(), AvoidTime);
    }
    BBPAvoidCollisionInfantery builder{AvoidPlanId, firetest::BotCount};
};

// At a walking speed of 2 the step is 2 * 0.7071 = 1.414 along each axis, away from the side the
// vehicle is on. The pose is the first part of the serial, so it is dealt with before the move
// starts.
TEST_F(AvoidInfantry, StandsThenStepsAsideFastOnlyWithTheObstacleBehind)
{
    // Walking +z at 2: R1 = (-1.414, 1.414), R2 = (1.414, 1.414).
    const f32 r = 1.4142f;
    struct Case
    {
        const char* name;
        Vec3 obstacleAt;
        Vec3 obstacleVelocity;
        Vec2 step;
        f32 speed;
    };
    const Case cases[] = {
        {"vehicle coming head-on, right", {103, 0, 120}, {0, 0, -8}, {-r, r}, 1.5f},
        {"vehicle coming head-on, left", {97, 0, 120}, {0, 0, -8}, {r, r}, 1.5f},
        {"vehicle from behind, left", {97, 0, 80}, {0, 0, 8}, {r, r}, 5.0f},
        {"vehicle crossing", {120, 0, 110}, {-8, 0, 0}, {-r, r}, 1.5f},
    };
    mobile()->velocity = Vec3(0, 0, 2);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        avoid(c.obstacleAt, c.obstacleVelocity);
        Plan p = build();
        ASSERT_NE(p.stand, nullptr);
        EXPECT_EQ(p.stand->getDefaultState(), 1) << "standing";
        auto* move = dynamic_cast<BAPAMoveToDirect*>(p.move);
        ASSERT_NE(move, nullptr);
        EXPECT_FALSE(move->isFast());
        EXPECT_NEAR(move->getTarget().x, 100.0f + c.step.x, 1e-3f);
        EXPECT_NEAR(move->getTarget().z, 100.0f + c.step.y, 1e-3f);
        EXPECT_EQ(move->getTarget().y, 0.0f);
        EXPECT_FLOAT_EQ(move->getValueA(), c.speed);
        EXPECT_FLOAT_EQ(move->getValueB(), c.speed);
    }
}

TEST_F(AvoidInfantry, TheMainMoveLastsOnePointOneAvoidTimesOrUntilWithinFive)
{
    mobile()->velocity = Vec3(0, 0, 2);
    avoid({103, 0, 120}, {0, 0, -8});
    Plan p = build();
    auto* move = dynamic_cast<BAPAMoveToDirect*>(p.move);
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(abot.plan->getParent(), &builder);
    // The limit of 2.2 s sits on the move inside the serial, so it starts counting when the move's
    // own condition is first evaluated.
    expectTimeLimit(move->getFinishCondition(), 1.1f * AvoidTime);
    BAPCondition* arrived = arrivalOf(move->getFinishCondition());
    ASSERT_NE(arrived, nullptr);
    EXPECT_TRUE(holdsAt(arrived, move->getTarget() + Vec3(0.0f, 4.99f, 0.0f)));
    EXPECT_FALSE(holdsAt(arrived, move->getTarget() + Vec3(0.0f, 5.01f, 0.0f))) << "height counts";
}

// The fallbacks while the side step leaves the free rectangle. A wall of cells at x = 101
// gives the soldier at (100.5, 100.5) the rectangle (88, 89) .. (102, 112); walking along
// (2.59, 0.2266) with the obstacle on his right, his step to (102.17, 102.49) leaves it while
// the point three cells beyond, (101.49, 110.26), lies in it.
TEST_F(AvoidInfantry, AStepOffTheFreeRectangleFallsBackOnAStepBackOrTheNextWaypoint)
{
    // The rows share this wall and the velocity, so the side step is the same in them. The heading
    // tells them apart, since the point behind is the position minus twice the heading: (98.5,
    // 100.5) when facing +x lies inside the edge at x = 102, (102.5, 100.5) when facing -x lies
    // past it.
    block([](i32 x, i32) { return x == 101; });
    own->position = Vec3(100.5f, 0, 100.5f);
    mobile()->velocity = Vec3(2.59f, 0, 0.2266f);
    Vec2 min, max;
    freeRect(min, max);
    // These two facts select the branch under test, so they are asserted first. The step adds
    // (1.67, 1.99) to the position, the speed of 2.6 turned by 45 degrees; the second point adds a
    // further (-0.68, 7.77), three times the velocity turned by 90 degrees.
    ASSERT_FALSE(pointInBox2d(Vec2(102.17f, 102.49f), min, max)) << "the step is off the rectangle";
    ASSERT_TRUE(pointInBox2d(Vec2(101.49f, 110.26f), min, max)) << "the point beyond it is on it";
    const Vec3 WP = abot.testOrder().target;
    struct Case
    {
        const char* name;
        bool waypoint;
        Vec3 heading;
    };
    const Case cases[] = {
        {"no waypoint: back to B", false, {1, 0, 0}},
        {"waypoint, B free: face the waypoint, then back to B", true, {1, 0, 0}},
        {"waypoint, B blocked: to the waypoint", true, {-1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        own->heading = c.heading;
        abot.testOrder().hasTarget = c.waypoint;
        // The obstacle moves exactly against the soldier's course from ahead on his right, so it
        // counts as head-on and not as behind him.
        avoid({110.5f, 0, 95.5f}, {-2.59f, 0, -0.2266f});
        Plan p = build();
        ASSERT_NE(p.stand, nullptr);
        EXPECT_EQ(p.stand->getDefaultState(), 1);
        const Vec3 behind = own->position - c.heading * 2.0f;
        // The retreat is a single move whose condition is evaluated directly as an arrival, not as
        // one half of an Or. It holds within 1 of the point, height included.
        if (!c.waypoint)
        {
            auto* back = dynamic_cast<BAPAMoveToDirect*>(p.move);
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(back->getTarget(), behind);
            EXPECT_EQ(back->getValueA(), 2.5f) << "half speed";
            EXPECT_TRUE(holdsAt(back->getFinishCondition(), behind + Vec3(0, 0.99f, 0))) << "within 2 x radius";
            EXPECT_FALSE(holdsAt(back->getFinishCondition(), behind + Vec3(0, 1.01f, 0)));
        }
        else if (c.heading.x > 0.0f)
        {
            // The move part is itself a serial: a move towards the waypoint at speed 0, which does
            // not carry him there, and then the retreat.
            auto* serial = dynamic_cast<BAPFlowCSerial*>(p.move);
            ASSERT_NE(serial, nullptr);
            ASSERT_EQ(serial->getChildren().size(), 2u);
            auto* wait = dynamic_cast<BAPAMoveToDirect*>(serial->getChildren().front());
            auto* back = dynamic_cast<BAPAMoveToDirect*>(serial->getChildren().back());
            ASSERT_NE(wait, nullptr);
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(wait->getTarget(), WP);
            EXPECT_EQ(wait->getValueA(), 0.0f) << "standing";
            // The first part ends by the soldier's speed: 2.6 meets its condition, 0.05 does not.
            EXPECT_TRUE(wait->getFinishCondition()->evaluate(&abot)) << "ends while the soldier moves";
            mobile()->velocity = Vec3(0.05f, 0, 0);
            EXPECT_FALSE(wait->getFinishCondition()->evaluate(&abot)) << "not while he stands";
            // The velocity is put back because the next row's course, and with it the step off the
            // rectangle, is built from it.
            mobile()->velocity = Vec3(2.59f, 0, 0.2266f);
            EXPECT_EQ(back->getTarget(), behind);
            EXPECT_EQ(back->getValueA(), 2.5f);
        }
        else
        {
            // Facing -x puts the point behind at x = 102.5, past the edge at 102, so the retreat
            // is ruled out and the waypoint remains.
            ASSERT_FALSE(pointInBox2d(Vec2(behind.x, behind.z), min, max));
            auto* go = dynamic_cast<BAPAMoveToDirect*>(p.move);
            ASSERT_NE(go, nullptr);
            EXPECT_EQ(go->getTarget(), WP);
            EXPECT_EQ(go->getValueA(), 0.0f) << "slowed: standing";
            EXPECT_TRUE(holdsAt(go->getFinishCondition(), WP + Vec3(0.99f, 0, 0)));
            EXPECT_FALSE(holdsAt(go->getFinishCondition(), WP + Vec3(1.01f, 0, 0)));
        }
    }
}

// Walking +z at 4 with a wall of cells at z = 101 (the rectangle (84, 84) .. (102, 102)) the
// step and the point beyond it are both off the rectangle: to the next waypoint (B without one) for 1.1 x the avoid time, or until
// within 2 x radius of the waypoint; standing when slowed, else at full speed.
TEST_F(AvoidInfantry, WithBothPointsOffTheRectangleItHeadsForTheWaypointForALimitedTime)
{
    // The wall ends the rectangle at z = 102. The step goes 4 * 0.7071 = 2.83 ahead to z = 102.83,
    // and the point beyond it lies sideways at the same z, so neither is inside.
    block([](i32, i32 z) { return z == 101; });
    mobile()->velocity = Vec3(0, 0, 4);
    struct Case
    {
        const char* name;
        bool waypoint;
        Vec3 obstacleAt, obstacleVelocity;
        f32 speed;
    };
    const Case cases[] = {
        {"waypoint, slowed", true, {103, 0, 120}, {0, 0, -8}, 0.0f},
        {"waypoint, obstacle behind", true, {97, 0, 80}, {0, 0, 8}, 5.0f},
        {"no waypoint", false, {103, 0, 120}, {0, 0, -8}, 0.0f},
    };
    const Vec3 WP = abot.testOrder().target;
    const Vec3 B(100, 0, 98);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        abot.testOrder().hasTarget = c.waypoint;
        avoid(c.obstacleAt, c.obstacleVelocity);
        Plan p = build();
        ASSERT_NE(p.stand, nullptr);
        auto* go = dynamic_cast<BAPAMoveToDirect*>(p.move);
        ASSERT_NE(go, nullptr);
        EXPECT_EQ(go->getTarget(), c.waypoint ? WP : B);
        // Slowed means 0 here, not the 1.5 of the side step, so he stands until the time is up;
        // with the obstacle behind him he moves at the full 5.
        EXPECT_EQ(go->getValueA(), c.speed);
        if (c.waypoint)
        {
            expectTimeLimit(go->getFinishCondition(), 1.1f * AvoidTime);
            BAPCondition* arrived = arrivalOf(go->getFinishCondition());
            ASSERT_NE(arrived, nullptr);
            EXPECT_TRUE(holdsAt(arrived, WP + Vec3(0, 0.99f, 0)));
            EXPECT_FALSE(holdsAt(arrived, WP + Vec3(0, 1.01f, 0)));
        }
        else
        {
            // Without a waypoint no arrival is tested, so the time alone ends the plan: first
            // evaluated at 100, it is up at 102.2.
            BAPCondition* time = go->getFinishCondition();
            ASSERT_EQ(time->getType(), 33) << "the time alone";
            clock.time = 100.0f;
            EXPECT_FALSE(time->evaluate(&abot));
            clock.time = 100.0f + 1.1f * AvoidTime;
            EXPECT_TRUE(time->evaluate(&abot));
        }
    }
}

TEST_F(AvoidInfantry, NoPlanForAGoneObstacleOrASoldierWithoutHisParts)
{
    mobile()->velocity = Vec3(0, 0, 2);
    const AiHandle obstacle = obstacleAt({103, 0, 120}, {0, 0, -8});
    for (AiPlugInType part : {AiPlugInType::Physical, AiPlugInType::ControlInfo, AiPlugInType::Mobile})
    {
        builder.setAvoidTarget(&abot, Vec3(), obstacle, Vec3(), AvoidTime);
        own->drop(part);
        EXPECT_EQ(builder.build(&abot), nullptr);
    }
    builder.setAvoidTarget(&abot, Vec3(), NoAiHandle, Vec3(), AvoidTime);
    bool deleted = false;
    // The running plan bears the builder's own id, which shows that even such a plan is not kept
    // once the obstacle is gone.
    abot.giveRunningPlan(AvoidPlanId, &deleted);
    EXPECT_EQ(builder.build(&abot), nullptr);
    EXPECT_TRUE(deleted);
}

TEST_F(AvoidInfantry, TheAvoidBehaviourMakesTheThreeBuildersByTheirVariantNames)
{
    for (const char* variant : {"BBPAvoidCollision2d", "BBPAvoidCollision3d", "BBPAvoidCollisionInfantery"})
    {
        PlanBuilderBase* made = BehaviourRegistry::createListedPlanBuilder("BBAvoid", variant, 3);
        // The cast goes to the base the three builders share, so a row checks that the behaviour
        // knows the name and makes an avoidance builder for it.
        EXPECT_NE(dynamic_cast<BBPAvoidCollisionBase*>(made), nullptr) << variant;
    }
}
} // namespace
} // namespace avoidtest
