// The ground-vehicle go-to-waypoint builder over a test vehicle: the arrival radius and path
// distance of each tree, keeping or replacing a running plan when the order moves on, the look
// controls, a done order, and the move-to factory's variant.
#include "WaypointTestSupport.h"

#include "AIBotActionPlan/BAPFlowCList.h"
#include "ai/BAPConConstant.h"
#include "ai/BehaviourRegistry.h"
#include "ai/plan/BAPMoveActions.h"
#include "ai/planbuilders/BBPGotoWaypoint2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace behaviourtest
{
namespace
{
// Builds waypoint plans for a test vehicle and inspects the statement trees that come back. A test
// sets the order's kind, radius, target and changed flag, calls build and hands the result to the
// bot, so that a later build with running set meets an existing plan. moveOf digs the path move
// out of a tree, and arrivalRadius measures its finish condition by moving the vehicle. The case
// loops drop the plan at their end so that the next case starts without one.
constexpr i32 GroundPlanId = 6;

class GroundWaypointBuilderTest : public WaypointVehicleFixture
{
protected:
    // The base fixture, and bot with it, is complete before builder is constructed and this body
    // runs, so activate gets a finished bot.
    GroundWaypointBuilderTest() { builder.activate(&bot); }

    // The path move of a plan: the wrapper's child, or the first child of its parallel node.
    static BAPAMoveToFinding* moveOf(BAPStatement* root)
    {
        auto* wrapper = dynamic_cast<BAPInfoWrapper*>(root);
        // A tree of any other shape gives null here or at the last cast.
        if (!wrapper) return nullptr;
        BAPStatement* part = wrapper->getWrapped();
        if (auto* both = dynamic_cast<BAPFlowCParallel*>(part)) part = both->getChildren().front();
        return dynamic_cast<BAPAMoveToFinding*>(part);
    }
    // The largest horizontal distance from w at which the move's finish condition holds, to
    // 0.01; -1 when it never holds (checked out to 200).
    f32 arrivalRadius(BAPAMoveToFinding* move, const Vec3& w)
    {
        BAPCondition* finish = move->getFinishCondition();
        f32 holds = -1.0f;
        // The scan starts on the waypoint and stops at the first failure after a success, so it
        // finds the outer edge of one unbroken range. A condition that never holds runs through
        // all of the roughly 20,000 steps.
        for (f32 r = 0.0f; r <= 200.0f; r += 0.01f)
        {
            own.object->position = w + Vec3(r, 0.0f, 0.0f);
            if (finish->evaluate(&bot)) holds = r;
            else if (holds >= 0.0f) break;
        }
        // The vehicle goes back to the origin, so measuring one tree does not move the start of
        // the next build.
        own.object->position = Vec3();
        return holds;
    }

    BBPGotoWaypoint2d builder{GroundPlanId};
};

TEST_F(GroundWaypointBuilderTest, EachTreesArrivalRadiusAndPathDistance)
{
    // The vehicle's bounding radius 1.5 makes radius4 6.
    const struct
    {
        const char* what;
        u32 kind;
        // Goes into order.radius. A fresh patrol tree arrives at the larger of this and radius4 (5
        // gives 6, 10 gives 10); the patrol update tree at the larger of this and 50 (20 gives
        // 50).
        f32 minDist;
        bool update;
        f32 radius; // -1: never arrives by itself
        // Follows the order and not the arrival radius: patrol passes minDist through, so the
        // update case with 20 arrives at 50 but asks for a path distance of 20. Move passes half,
        // 10 giving 5.
        f32 pathDistance;
    } cases[] = {
        {"patrol, fresh: radius4 above minDist", MOPatrol, 5.0f, false, 6.0f, 5.0f},
        {"patrol, fresh: minDist above radius4", MOPatrol, 10.0f, false, 10.0f, 10.0f},
        {"patrol, update: minDist 60", MOPatrol, 60.0f, true, 60.0f, 60.0f},
        {"patrol, update: at least 50", MOPatrol, 20.0f, true, 50.0f, 20.0f},
        {"move, fresh: radius 1, half the minDist", MOMove, 10.0f, false, 1.0f, 5.0f},
        {"move, update: never arrives by itself", MOMove, 10.0f, true, -1.0f, 5.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestOrder& order = bot.testOrder();
        order.kind = c.kind;
        order.radius = c.minDist;
        order.target = Vec3(40.0f, 3.0f, 20.0f);
        order.changed = true;
        // The fresh tree; with the flag still set, the next build replaces it by the update tree
        // heading for the same waypoint.
        BAPStatement* root = bot.take(builder.build(&bot));
        if (c.update)
        {
            bot.running = true;
            root = bot.take(builder.build(&bot));
            EXPECT_FALSE(order.changed);
        }
        BAPAMoveToFinding* move = moveOf(root);
        ASSERT_NE(move, nullptr);
        EXPECT_EQ(move->getTarget(), order.target);
        EXPECT_EQ(bot.routeDistance, c.pathDistance);
        // The tolerance covers one scan step of 0.01 plus the rounding from adding it up thousands
        // of times.
        EXPECT_NEAR(arrivalRadius(move, order.target), c.radius, 0.011f);
        bot.install(nullptr);
        bot.running = false;
    }
}

TEST_F(GroundWaypointBuilderTest, AMovedOnOrderKeepsOrReplacesTheRunningPlan)
{
    // A speed of 20 puts the limit at 4 x 20 = 80. The plan is kept only beyond it, since the case
    // at exactly 80 is still replaced.
    mobile->maxSpeed = 20.0f;
    const struct
    {
        const char* what;
        f32 away;
        bool kept;
    } cases[] = {
        {"10 units away: replaced by the update tree", 10.0f, false},
        {"exactly 4 x speed away: replaced", 80.0f, false},
        {"100 units away: kept", 100.0f, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestOrder& order = bot.testOrder();
        order.kind = MOPatrol;
        order.radius = 5.0f;
        order.target = Vec3(100.0f, 0.0f, 100.0f);
        order.changed = false;
        BAPStatement* running = bot.take(builder.build(&bot));
        bot.running = true;
        ASSERT_EQ(builder.build(&bot), running) << "unchanged order: the same plan";

        order.changed = true;
        // Only z changes, so the new waypoint lies exactly c.away from the old one. The limit
        // applies to that step and not to the vehicle's distance: in the 80 case the vehicle at
        // the origin is about 206 from the new target, yet the plan is replaced.
        order.target = Vec3(100.0f, 0.0f, 100.0f + c.away);
        BAPStatement* answer = bot.take(builder.build(&bot));
        // The flag is cleared for a kept plan too, so one move of the order is judged once.
        EXPECT_FALSE(order.changed);
        EXPECT_EQ(answer == running, c.kept);
        if (!c.kept)
        {
            EXPECT_EQ(carried(answer), order.target);
            EXPECT_NEAR(arrivalRadius(moveOf(answer), order.target), 50.0f, 0.011f) << "at least 50";
        }
        bot.install(nullptr);
        bot.running = false;
    }
}

TEST_F(GroundWaypointBuilderTest, AVehicleThatLooksBySteeringGetsTheMoveAlone)
{
    for (bool separate : {false, true})
    {
        SCOPED_TRACE(separate ? "separate look" : "looks by steering");
        // When look and turn share one control, steering already turns the view, and the plan has
        // no look-ahead node.
        controls->lookHorizontalControl = separate ? PlayerInputMap(7) : controls->driveTurnControl;
        BAPStatement* root = bot.take(builder.build(&bot));
        auto* wrapper = dynamic_cast<BAPInfoWrapper*>(root);
        ASSERT_NE(wrapper, nullptr);
        auto* both = dynamic_cast<BAPFlowCParallel*>(wrapper->getWrapped());
        EXPECT_EQ(both != nullptr, separate);
        if (both)
        {
            ASSERT_EQ(both->getChildren().size(), 2u);
            // moveOf relies on this order, because it takes the front child.
            EXPECT_NE(dynamic_cast<BAPAMoveToFinding*>(both->getChildren().front()), nullptr) << "the move first";
            EXPECT_NE(dynamic_cast<BAPALookAhead*>(both->getChildren().back()), nullptr);
        }
        else
            EXPECT_NE(dynamic_cast<BAPAMoveToFinding*>(wrapper->getWrapped()), nullptr);
        bot.install(nullptr);
    }
}

TEST_F(GroundWaypointBuilderTest, ADoneOrderDropsAnotherPlanAndGivesNone)
{
    bool oldDeleted = false;
    // An id other than the builder's own marks this as another builder's plan. The statement
    // reports its deletion through oldDeleted.
    bot.install(new MarkedStatement(GroundPlanId + 1, &oldDeleted));
    bot.running = true;
    bot.testOrder().arrived = true;
    EXPECT_EQ(builder.build(&bot), nullptr);
    EXPECT_TRUE(oldDeleted);
    EXPECT_EQ(bot.plan, nullptr);
}

TEST_F(GroundWaypointBuilderTest, TheMoveToFactoryMakesItForItsVariant)
{
    // The registry keeps what it makes.
    PlanBuilderBase* made = BehaviourRegistry::createListedPlanBuilder("BBMoveTo", "BBPGotoWaypoint2d", 3);
    EXPECT_NE(dynamic_cast<BBPGotoWaypoint2d*>(made), nullptr);
}

TEST(GroundWaypointMaximum, TheFirstOperandWinsATieOrANaN)
{
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    EXPECT_EQ(BBPGotoWaypoint2d::maxFirstWins(6.0f, 10.0f), 10.0f);
    EXPECT_EQ(BBPGotoWaypoint2d::maxFirstWins(10.0f, 6.0f), 10.0f);
    // NaN compares false with everything, so the second operand replaces the first only when it is
    // truly greater. A NaN in front therefore survives, and one behind is ignored.
    EXPECT_TRUE(std::isnan(BBPGotoWaypoint2d::maxFirstWins(nan, 5.0f)));
    EXPECT_EQ(BBPGotoWaypoint2d::maxFirstWins(5.0f, nan), 5.0f);
    // -0.0 and 0.0 compare equal, so only the sign bit shows which operand came back.
    EXPECT_TRUE(std::signbit(BBPGotoWaypoint2d::maxFirstWins(-0.0f, 0.0f))) << "a tie keeps the first";
}
} // namespace
} // namespace behaviourtest
