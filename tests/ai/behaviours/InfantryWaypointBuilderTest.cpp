// The soldier's go-to-waypoint builder: its trees (stand, then a path move), the patrol
// radii, the kept or replaced plan when the order moves on, and the factory of "BBMoveTo".
#include "AiTestSupport.h"
#include "WaypointTestSupport.h"

#include "AIBotActionPlan/BAPASoldierPose.h"
#include "AIBotActionPlan/BAPFlowCList.h"
#include "ai/BAPConConstant.h"
#include "ai/BehaviourRegistry.h"
#include "ai/plan/BAPMoveActions.h"
#include "ai/plan/BAPObjectConditions.h"
#include "ai/planbuilders/BBPGotoWaypointInfantery.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace behaviourtest
{
namespace
{
// Passed to the builder and expected back on the root, the serial list and both of its children,
// so a node built with another id is caught.
constexpr i32 InfantryMoveToId = 1;
// Ordered comparisons with this value are false, so it shows which way the radius choice and the
// keep-or-replace test fall when neither side wins. Equality fails too, hence the isnan check
// further down.
constexpr f32 NotANumber = std::numeric_limits<f32>::quiet_NaN();

// Holds one activated builder and two helpers that take a built tree apart. A test sets the order
// on the bot, builds, and hands the result to bot.take, which makes it bot.plan. The next build
// sees that plan and works as an update, so the number of builds since the plan was last emptied
// decides which path is tested.
class InfantryWaypointTest : public WaypointVehicleFixture
{
protected:
    // Without activation build returns null, as the factory test shows with a builder of its own.
    InfantryWaypointTest() { builder.activate(&bot); }

    // The pose and the move under the root, checked to have the tree's shape.
    struct Tree
    {
        BAPASoldierPose* stand = nullptr;
        BAPAMoveToFinding* move = nullptr;
    };
    // Uses EXPECT because a gtest ASSERT needs a function returning void. On a wrong shape the
    // pointers stay null, so callers must assert on move before using it.
    Tree shapeOf(BAPStatement* root, const Vec3& w)
    {
        Tree t;
        EXPECT_EQ(root->getParent(), &builder);
        EXPECT_EQ(carried(root), w);
        // The static_cast is unchecked and relies on the root being the info wrapper; only the
        // wrapped statement is tested for its type.
        auto* serial = dynamic_cast<BAPFlowCSerial*>(static_cast<BAPInfoWrapper*>(root)->getWrapped());
        EXPECT_NE(serial, nullptr);
        // Exactly two children, so that front and back exist and are different nodes.
        if (!serial || serial->getChildren().size() != 2) return t;
        EXPECT_EQ(serial->getId(), InfantryMoveToId);
        t.stand = dynamic_cast<BAPASoldierPose*>(serial->getChildren().front());
        t.move = dynamic_cast<BAPAMoveToFinding*>(serial->getChildren().back());
        EXPECT_NE(t.stand, nullptr);
        EXPECT_NE(t.move, nullptr);
        return t;
    }
    // Whether the move's finish condition holds with the soldier at distance d east of w.
    bool arrivedAt(BAPAMoveToFinding* move, const Vec3& w, f32 d)
    {
        // The height of 3 differs from the waypoint's on purpose. At 50 east and 3 up the straight
        // distance is about 50.09, so the included edge at 50 passes only if height is ignored.
        own.object->position = Vec3(w.x + d, 3.0f, w.z);
        return move->getFinishCondition()->evaluate(&bot);
    }

    BBPGotoWaypointInfantery builder{InfantryMoveToId};
};

TEST_F(InfantryWaypointTest, AMoveOrderStandsTheSoldierUpThenWalksAPathMove)
{
    const Vec3 w(250.0f, 20.0f, 244.0f);
    bot.testOrder().target = w;
    bot.testOrder().radius = 6.0f;
    BAPStatement* root = bot.take(builder.build(&bot));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getId(), InfantryMoveToId);
    const Tree t = shapeOf(root, w);
    ASSERT_NE(t.move, nullptr);

    EXPECT_EQ(t.stand->getId(), InfantryMoveToId);
    EXPECT_EQ(t.stand->getDefaultState(), 1) << "standing";
    EXPECT_EQ(t.stand->getControlMask(), BAPASoldierPose::PoseInputsMask);
    ASSERT_NE(t.stand->getApplyCondition(), nullptr);
    EXPECT_EQ(t.stand->getApplyCondition()->getType(), BAPConTrue::Type);

    EXPECT_EQ(t.move->getId(), InfantryMoveToId);
    EXPECT_EQ(t.move->getTarget(), w);
    EXPECT_EQ(t.move->getControlMask(), 0xCu) << "the drive mask";
    ASSERT_NE(t.move->getFinishCondition(), nullptr);
    EXPECT_EQ(t.move->getFinishCondition()->getType(), BAPConFalse::Type) << "no arrival of its own";
    EXPECT_EQ(bot.routeRequests, 1);
    EXPECT_EQ(bot.routeTarget, w);
    EXPECT_EQ(bot.routeKind, 0u) << "a path search";
    EXPECT_EQ(bot.routeDistance, 6.0f) << "the order's radius";
    EXPECT_TRUE(bot.testOrder().changed) << "only the update path clears it";
    EXPECT_EQ(bot.inputResets, 0) << "the builder leaves the inputs alone";

    // The next build examines the change: its own waypoint, kept; the flag is taken.
    EXPECT_EQ(builder.build(&bot), root);
    EXPECT_FALSE(bot.testOrder().changed);
    // With the flag now clear, a further build still answers the running root.
    EXPECT_EQ(builder.build(&bot), root);
}

TEST_F(InfantryWaypointTest, PatrolRadiiUpToFiftyFreshAndAtLeastFiftyOnUpdate)
{
    struct Case
    {
        f32 orderRadius;
        bool update;
        f32 radius;
    };
    // Fresh trees take the smaller of the order's radius and 50, update trees the larger: 60 gives
    // 50 fresh but 60 on update, 20 gives 20 fresh but 50 on update.
    const Case cases[] = {
        {60.0f, false, 50.0f}, {20.0f, false, 20.0f}, {50.0f, false, 50.0f},
        {60.0f, true, 60.0f},  {20.0f, true, 50.0f},  {50.0f, true, 50.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "radius " << c.orderRadius << (c.update ? ", update" : ", fresh"));
        EXPECT_EQ(BBPGotoWaypointInfantery::patrolRadius(c.orderRadius, c.update), c.radius);
        const Vec3 start(40.0f, 0.0f, 40.0f);
        const Vec3 w = c.update ? Vec3(90.0f, 0.0f, 40.0f) : start;
        bot.setOrder(new TestOrder);
        bot.testOrder().kind = MOPatrol;
        bot.testOrder().radius = c.orderRadius;
        bot.testOrder().target = start;
        BAPStatement* root = bot.take(builder.build(&bot));
        ASSERT_NE(root, nullptr);
        if (c.update)
        {
            // The patrol moves on 50 away: beyond 4 x 5.0, so the update tree replaces it.
            bot.testOrder().changed = true;
            bot.testOrder().target = w;
            root = bot.take(builder.build(&bot));
            ASSERT_NE(root, nullptr);
        }
        const Tree t = shapeOf(root, w);
        ASSERT_NE(t.move, nullptr);
        EXPECT_EQ(t.move->getFinishCondition()->getType(), 31) << "a position condition";
        EXPECT_TRUE(arrivedAt(t.move, w, c.radius)) << "edge included";
        EXPECT_FALSE(arrivedAt(t.move, w, c.radius + 0.01f));
        // The route request gets the order's own radius, not the bounded one: a fresh order of 60
        // asks for 60 while its finish condition uses 50.
        EXPECT_EQ(bot.routeDistance, c.orderRadius);
        // Empties the plan so that the next case starts with a fresh build instead of an update.
        bot.install(nullptr);
    }
    // A radius that is not a number: the order's in the fresh tree, 50 in the update tree.
    EXPECT_TRUE(std::isnan(BBPGotoWaypointInfantery::patrolRadius(NotANumber, false)));
    EXPECT_EQ(BBPGotoWaypointInfantery::patrolRadius(NotANumber, true), 50.0f);
}

// The running plan heads for its carried point; the order moves on to a waypoint d away and
// the soldier's maxSpeed is 5.0 (reach 20).
TEST_F(InfantryWaypointTest, AnOrderMovingOnNearbyKeepsThePlanAndFarReplacesIt)
{
    struct Case
    {
        u32 kind;
        f32 d;
        bool kept;
    };
    // The 20 case sits exactly on the reach: the offsets are 12 and 16, and 144 + 256 = 400 = 20
    // squared, so the edge counts as near.
    const Case cases[] = {
        {MOMove, 10.0f, true},   {MOMove, 20.0f, true},   {MOMove, 30.0f, false},
        {MOPatrol, 10.0f, true}, {MOPatrol, 30.0f, false}, {MOMove, NotANumber, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", " << c.d << " away");
        bot.setOrder(new TestOrder);
        bot.testOrder().kind = c.kind;
        bot.testOrder().radius = 20.0f;
        const Vec3 p(100.0f, 0.0f, 100.0f);
        bot.testOrder().target = p;
        BAPStatement* first = bot.take(builder.build(&bot));
        ASSERT_NE(first, nullptr);
        // This second build takes the new order's change flag, so the flag set next stands for the
        // move to w alone.
        ASSERT_EQ(builder.build(&bot), first);
        bot.testOrder().changed = true;
        // Along the diagonal in x and z, and 40 up: only the horizontal distance counts.
        const Vec3 w(p.x + c.d * 3.0f / 5.0f, 40.0f, p.z + c.d * 4.0f / 5.0f);
        bot.testOrder().target = w;

        BAPStatement* answer = builder.build(&bot);
        EXPECT_FALSE(bot.testOrder().changed);
        ASSERT_NE(answer, nullptr);
        if (c.kept)
        {
            EXPECT_EQ(answer, first);
            // A kept plan goes on carrying the old point; the nearby waypoint is not written into
            // it.
            EXPECT_EQ(carried(answer), p);
        }
        else if (std::isnan(c.d))
        {
            // The tree is not compared with w here, since a NaN coordinate does not equal even
            // itself.
            EXPECT_EQ(bot.plan, nullptr) << "an undecided comparison replaces the plan";
        }
        else
        {
            EXPECT_EQ(bot.plan, nullptr) << "the running plan was deleted";
            const Tree t = shapeOf(answer, w);
            ASSERT_NE(t.move, nullptr);
            if (c.kind == MOPatrol)
            {
                // The order's radius is 20, so arrival at 50 can only come from the update rule; a
                // fresh tree would stop at 20.
                EXPECT_TRUE(arrivedAt(t.move, w, 50.0f)) << "the update tree's radius";
            }
            else
            {
                EXPECT_EQ(t.move->getFinishCondition()->getType(), BAPConFalse::Type);
            }
        }
        // Goes through answer, not first, because first is already deleted in the replaced cases.
        bot.install(answer);
        bot.install(nullptr);
    }
}

TEST_F(InfantryWaypointTest, DoneOrNoWaypointOrOtherKindGiveNoPlan)
{
    struct Case
    {
        const char* name;
        bool running;
        bool changed, done, hasTarget;
        u32 kind;
        // The old plan is still installed afterwards.
        bool planKept;
    };
    // A null answer does not tell what became of the old plan. Only the update without a waypoint
    // leaves it installed; the other rows delete it, including the running one whose order turns
    // into a position order.
    const Case cases[] = {
        {"done order, no plan running", false, true, true, true, MOMove, false},
        {"no waypoint, rebuild", false, true, false, false, MOPatrol, false},
        {"no waypoint, update", true, true, false, false, MOMove, true},
        {"fly-to order, rebuild", false, true, false, true, MOFlyTo, false},
        {"position order, update", true, true, false, true, MOPosition, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        bot.setOrder(new TestOrder);
        // Built from the new order's defaults, which must therefore yield a plan. bot.running
        // still has the previous row's value here and is set only afterwards.
        BAPStatement* old = bot.take(builder.build(&bot));
        ASSERT_NE(old, nullptr);
        bot.running = c.running;
        bot.testOrder().changed = c.changed;
        bot.testOrder().arrived = c.done;
        bot.testOrder().hasTarget = c.hasTarget;
        bot.testOrder().kind = c.kind;
        bot.testOrder().target = Vec3(300.0f, 0.0f, 300.0f);
        EXPECT_EQ(builder.build(&bot), nullptr);
        // old may be deleted by now, so it is compared as an address and not dereferenced.
        EXPECT_EQ(bot.plan, c.planKept ? old : nullptr);
        bot.install(nullptr);
    }
}

TEST_F(InfantryWaypointTest, TheMoveToFactoryMakesTheSoldierBuilderByItsVariantName)
{
    // The id 3 differs from the fixture's 1, so finding it on the builder and the root proves that
    // the factory's argument is passed on.
    PlanBuilderBase* made = BehaviourRegistry::createListedPlanBuilder("BBMoveTo", "BBPGotoWaypointInfantery", 3);
    auto* soldier = dynamic_cast<BBPGotoWaypointInfantery*>(made);
    ASSERT_NE(soldier, nullptr);
    EXPECT_EQ(made->getPlanId(), 3);
    EXPECT_EQ(made->build(&bot), nullptr) << "fresh";
    soldier->activate(&bot);
    BAPStatement* root = bot.take(made->build(&bot));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getId(), 3);
    soldier->disable(&bot);
    EXPECT_EQ(made->build(&bot), nullptr);
    // Both null answers look alike, but the one after disabling also removes the installed plan,
    // so root must not be used from here on.
    EXPECT_EQ(bot.plan, nullptr) << "the disabled exit deleted it";
}
} // namespace
} // namespace behaviourtest
