// The aircraft's go-to-waypoint builder over a test vehicle: its one-statement plan (the 3-D
// move, its arrival radius, mask and flight height), the plan kept or replaced as the order
// changes, other builders' plans left alone, and the orders it does not fly.
#include "AiTestSupport.h"
#include "WaypointTestSupport.h"

#include "ai/BehaviourRegistry.h"
#include "ai/BotOrders.h"
#include "ai/plan/BAPMoveActions3d.h"
#include "ai/planbuilders/BBPGotoWaypoint3d.h"

#include "AIBotActionPlan/BAPATrigger.h"

#include <gtest/gtest.h>


namespace behaviourtest
{
namespace
{
constexpr i32 FlightPlanId = 5;
constexpr i32 FlightOtherPlanId = 9;

class GotoWaypoint3dTest : public WaypointVehicleFixture
{
protected:
    GotoWaypoint3dTest()
    {
        physical->radius = 6.0f;
        own.object->position = Vec3(0, 100, 0);
        builder.enable(&bot);
    }
    void flyTo(const Vec3& w, f32 height = 50.0f)
    {
        bot.setOrder(new FlyToOrder(40.0f, 120.0f, height, 1, {w}));
    }
    static BAPAMoveTo3d* moveOf(BAPStatement* root) { return dynamic_cast<BAPAMoveTo3d*>(root); }
    // Whether the plan's arrival condition holds with the aircraft at the point.
    bool arrivedAt(BAPAMoveTo3d* move, const Vec3& at)
    {
        const Vec3 was = own.object->position;
        own.object->position = at;
        const bool holds = conditionHolds(move->getFinishCondition(), &bot);
        own.object->position = was;
        return holds;
    }

    BBPGotoWaypoint3d builder{FlightPlanId};
};

TEST_F(GotoWaypoint3dTest, AFlightIsOneMoveToTheNextWaypointAtTheOrdersHeight)
{
    const Vec3 w(300, 80, 0);
    flyTo(w, 50.0f);
    BAPAMoveTo3d* move = moveOf(bot.take(builder.build(&bot)));
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->getId(), FlightPlanId);
    EXPECT_EQ(move->getParent(), &builder);
    EXPECT_EQ(*move->getTarget(), w);
    EXPECT_EQ(move->getDesiredClearance(), 50.0f);
    EXPECT_EQ(move->getControlMask(), 0xCu) << "the drive inputs 2 and 3";
    // Bounding radius 6: arrival within 24 in three dimensions.
    EXPECT_TRUE(arrivedAt(move, w + Vec3(0, 23.9f, 0)));
    EXPECT_TRUE(arrivedAt(move, w + Vec3(0, 24.0f, 0)));
    EXPECT_FALSE(arrivedAt(move, w + Vec3(0, 24.1f, 0)));
    EXPECT_FALSE(arrivedAt(move, w + Vec3(20.0f, 20.0f, 0))) << "height counts";

    bot.setOrder(Patrol3dOrder::create(40.0f, 120.0f, 75.0f, 0, {Vec3(10, 20, 30), Vec3(0, 0, 0)}));
    move = moveOf(bot.take(builder.build(&bot)));
    ASSERT_NE(move, nullptr) << "a 3-D patrol flies too";
    EXPECT_EQ(*move->getTarget(), Vec3(10, 20, 30));
    EXPECT_EQ(move->getDesiredClearance(), 75.0f);
}

TEST_F(GotoWaypoint3dTest, RunningPlansAreKeptReplacedOrLeftByTheOrder)
{
    flyTo(Vec3(300, 80, 0));
    BAPStatement* first = bot.take(builder.build(&bot));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(bot.getOrder()->changed) << "no plan ran: the change is kept";

    bot.getOrder()->changed = false;
    EXPECT_EQ(builder.build(&bot), first) << "unchanged order: the running plan";

    // The order moves on: the plan goes, the flag is cleared, a move to the new waypoint.
    auto* order = static_cast<FlyToOrder*>(bot.getOrder());
    order->waypoints = {Vec3(0, 60, 400)};
    order->changed = true;
    bool firstDeleted = false;
    bot.giveRunningPlan(FlightPlanId, &firstDeleted); // a running plan of the builder, watched
    BAPAMoveTo3d* second = moveOf(bot.take(builder.build(&bot)));
    EXPECT_TRUE(firstDeleted);
    EXPECT_FALSE(order->changed);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(*second->getTarget(), Vec3(0, 60, 400));

    // Another builder's running plan with the order unchanged: a new move, the plan not
    // deleted by build (the bot replaces it when it installs the root).
    bool otherDeleted = false;
    bot.giveRunningPlan(FlightOtherPlanId, &otherDeleted);
    BAPStatement* fresh = builder.build(&bot);
    EXPECT_NE(moveOf(fresh), nullptr);
    EXPECT_FALSE(otherDeleted);
    EXPECT_EQ(bot.plan->getId(), FlightOtherPlanId);
    bot.take(fresh);
    EXPECT_TRUE(otherDeleted) << "replaced when the bot installs the new root";
}

TEST_F(GotoWaypoint3dTest, OrdersItDoesNotFlyAndMissingWaypointsGiveNoPlan)
{
    // A ground move order deletes the installed plan.
    bool deleted = false;
    bot.giveRunningPlan(FlightOtherPlanId, &deleted);
    bot.testOrder().kind = MOMove;
    bot.testOrder().changed = false;
    EXPECT_EQ(builder.build(&bot), nullptr);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(bot.plan, nullptr);

    // No next waypoint: nothing built, the other builder's running plan stays.
    deleted = false;
    bot.giveRunningPlan(FlightOtherPlanId, &deleted);
    bot.testOrder().kind = MOFlyTo;
    bot.testOrder().hasTarget = false;
    bot.testOrder().changed = false;
    EXPECT_EQ(builder.build(&bot), nullptr);
    EXPECT_FALSE(deleted);

    // Disabled: the plan is deleted and nothing built.
    builder.disable(&bot);
    bot.testOrder().hasTarget = true;
    EXPECT_EQ(builder.build(&bot), nullptr);
    EXPECT_TRUE(deleted);

    // Without a mobile part there is no flight.
    builder.enable(&bot);
    dropPart(AiPlugInType::Mobile);
    EXPECT_EQ(builder.build(&bot), nullptr);
}

TEST_F(GotoWaypoint3dTest, TheMoveToBehaviourMakesItByItsVariantName)
{
    PlanBuilderBase* made = BehaviourRegistry::getInstance()->createPlanBuilder("BBPGotoWaypoint3d", 3);
    ASSERT_NE(dynamic_cast<BBPGotoWaypoint3d*>(made), nullptr);
    EXPECT_EQ(made->getPlanId(), 3);
}
} // namespace
} // namespace behaviourtest
