// The go-to-waypoint builders' common frame: what a build reads of the bot's vehicle, the
// shared sub-trees, and the plan decision of the builders that keep a running plan across a
// change of the order, over a test builder whose trees are a wrapped path move.
#include "AiTestSupport.h"
#include "WaypointTestSupport.h"

#include "AIBotActionPlan/BAPFlowCList.h"
#include "ai/BAPConConstant.h"
#include "ai/BehaviourRegistry.h"
#include "ai/plan/BAPMoveActions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace behaviourtest
{
namespace
{
// Drives the shared waypoint builder base through a small derived builder that records what the
// base asks of it. A build reads the vehicle, compares the bot's running plan with the order, may
// ask keepsRunningPlan, and then returns the old plan, a newly assembled tree or null. The
// returned root does nothing until the bot installs it, and the plan, the order and its changed
// flag live on the bot between builds. A builder must be activated first, since a disabled one
// deletes the bot's plan. Tests that loop therefore uninstall their plan at the end of each pass.
constexpr i32 WaypointPlanId = 4;
// Differs from the builder's own id, which is how a running plan is recognised as belonging to
// another builder.
constexpr i32 WaypointOtherPlanId = 9;

// Its trees: Wrapper(w) around the move part of a path move with a False condition; it keeps
// a running plan when keep says so and records what it was asked to assemble.
class TestWaypointBuilder final : public BBPGotoWaypointBase
{
public:
    TestWaypointBuilder() : BBPGotoWaypointBase(WaypointPlanId, "TestWaypointBuilder") {}
    // Adds no logic of its own, so every decision seen in these tests is made by the base.
    BAPStatement* build(IBot* bot) override { return buildAlongOrder(bot); }

    using BBPGotoWaypointBase::makeMovePart;

    bool keep = false;
    // Negative means never asked, a value no squared distance can take.
    f32 askedDistanceSquared = -1.0f;
    f32 askedSpeed = -1.0f;
    int assemblies = 0;
    bool lastUpdate = false;
    u32 lastKind = 0;

protected:
    bool keepsRunningPlan(f32 distanceSquared, f32 speed) const override
    {
        // The hook is const in the base but has to record its arguments. The cast is sound because
        // the builders in these tests are non-const objects.
        auto* self = const_cast<TestWaypointBuilder*>(this);
        self->askedDistanceSquared = distanceSquared;
        self->askedSpeed = speed;
        return keep;
    }
    BAPStatement* assembleTree(IBot* bot, const WaypointVehicle& vehicle, u32 kind, const Vec3& w,
                               bool update) override
    {
        ++assemblies;
        lastUpdate = update;
        lastKind = kind;
        // The False condition never ends the move, so the plan's fate is left to the builder's
        // decision.
        BAPStatement* move = makeFindingMove(bot, w, vehicle, new BAPConFalse, 7.0f);
        // The wrapper carries the waypoint, which is the point a later build measures from when
        // the order has moved on.
        return wrapPosition(w, makeMovePart(bot, move, vehicle));
    }
};

class GotoWaypointFrameTest : public WaypointVehicleFixture
{
protected:
    TestWaypointBuilder builder;
};

TEST_F(GotoWaypointFrameTest, ABuildReadsTheVehiclesMasksRadiusSpeedAndLook)
{
    // A mask has one bit per input: 2 and 3 give 0x4 + 0x8 = 0xC, 6 and 7 give 0xC0, 6 and 3 give
    // 0x48. The look is not separate when it shares an input with the drive, here 3, nor when
    // there are no inputs at all.
    struct Case
    {
        const char* name;
        i32 throttle, turn, lookY, lookX;
        u64 driveMask, lookMask;
        bool lookSeparate;
    };
    // In the third row, bit 31 is sign-extended to 64 bits, which sets the whole upper half; input
    // 3 adds the 8. Input 52 contributes no bit.
    const Case cases[] = {
        {"separate look", 2, 3, 6, 7, 0xC, 0xC0, true},
        {"looks by steering", 2, 3, 6, 3, 0xC, 0x48, false},
        {"input 31 fills the upper word", 31, 3, 6, 7, 0xFFFFFFFF80000008ull, 0xC0, true},
        {"no inputs", 52, 52, 52, 52, 0, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        controls->driveThrottleControl = PlayerInputMap(c.throttle);
        controls->driveTurnControl = PlayerInputMap(c.turn);
        controls->lookVerticalControl = PlayerInputMap(c.lookY);
        controls->lookHorizontalControl = PlayerInputMap(c.lookX);
        WaypointVehicle v;
        // Asserted, because the fields are only worth comparing when the read succeeded.
        ASSERT_TRUE(BBPGotoWaypointBase::readVehicle(&bot, v));
        EXPECT_EQ(v.order, bot.order.get());
        EXPECT_EQ(v.driveMask, c.driveMask);
        EXPECT_EQ(v.lookMask, c.lookMask);
        EXPECT_EQ(v.lookSeparate, c.lookSeparate);
        EXPECT_EQ(v.radius4, 6.0f);
        EXPECT_EQ(v.speed, 5.0f);
    }
}

// A bot whose order, vehicle or one of its parts is missing gets no plan (and nothing is read
// through the missing part).
TEST_F(GotoWaypointFrameTest, MissingOrderVehicleOrPartGivesNoPlan)
{
    struct Case
    {
        const char* name;
        // Lambdas without captures convert to this plain function pointer, so the fixture has to
        // come in as an argument.
        void (*remove)(GotoWaypointFrameTest&);
    };
    const Case cases[] = {
        {"no order", [](GotoWaypointFrameTest& t) { t.bot.setOrder(nullptr); }},
        {"no vehicle", [](GotoWaypointFrameTest& t) { t.bot.vehicle = NoAiHandle; }},
        {"no mobile part", [](GotoWaypointFrameTest& t) { t.dropPart(AiPlugInType::Mobile); }},
        {"no control part", [](GotoWaypointFrameTest& t) { t.dropPart(AiPlugInType::ControlInfo); }},
        {"no physical part", [](GotoWaypointFrameTest& t) { t.dropPart(AiPlugInType::Physical); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets its own set of parts, so that removing one does not spoil the next case.
        plantest::ObjectScope vehicle;
        vehicle.object->unit = unit;
        vehicle.object->file(new plantest::FakePhysical(vehicle.object));
        vehicle.object->file(new plantest::SteadyMobile(vehicle.object, Vec3()));
        vehicle.object->file(new AiControlInfoComponent(vehicle.object));
        GotoWaypointFrameTest& t = *this;
        // The bot's handle still leads to the fixture's object; only the parts behind it are
        // exchanged, and they are swapped back at the end of the pass.
        own.object->components.swap(vehicle.object->components);
        // A new order for each pass, because the first case removes it.
        bot.setOrder(new TestOrder);
        c.remove(t);

        WaypointVehicle v;
        EXPECT_FALSE(BBPGotoWaypointBase::readVehicle(&bot, v));
        // Activated first, so that the null below comes from the missing piece and not from the
        // disabled exit.
        builder.activate(&bot);
        EXPECT_EQ(builder.build(&bot), nullptr);
        EXPECT_EQ(builder.assemblies, 0);

        // Also with a running plan of the builder whose order moved on.
        bot.install(new BAPInfoWrapperPosition(Vec3(), new MarkedStatement(WaypointPlanId), WaypointPlanId));
        // The case without an order has nothing to mark as changed.
        if (bot.order) bot.order->changed = true;
        EXPECT_EQ(builder.build(&bot), nullptr);
        // The builder is shared by all passes, so this also says that no earlier case assembled a
        // tree.
        EXPECT_EQ(builder.assemblies, 0);
        bot.install(nullptr);

        own.object->components.swap(vehicle.object->components);
        // The unit is borrowed from the fixture, so the temporary object lets go of it before its
        // scope ends.
        vehicle.object->unit = nullptr;
        // Undoes the case that cleared the bot's vehicle handle.
        bot.vehicle = own.handle;
    }
}

TEST_F(GotoWaypointFrameTest, NothingIsBuiltUntilActivateAndDisableDeletesThePlan)
{
    EXPECT_FALSE(builder.isEnabled(&bot));
    bool deleted = false;
    // The plan belongs to another builder, yet the disabled exit deletes it all the same.
    bot.giveRunningPlan(WaypointOtherPlanId, &deleted);
    EXPECT_EQ(builder.build(&bot), nullptr) << "fresh";
    EXPECT_TRUE(deleted) << "the disabled exit deletes the bot's plan";
    EXPECT_EQ(bot.plan, nullptr);
    EXPECT_EQ(builder.assemblies, 0);

    builder.activate(&bot);
    EXPECT_TRUE(builder.isEnabled(&bot));
    BAPStatement* root = builder.build(&bot);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getParent(), &builder);
    bot.install(root);

    builder.disable(&bot);
    int nodeDeletions = 0;
    // A counted node shows that the disabled exit clears the bot's nodes as well as its plan.
    bot.nodes.push_back(new CountedNode(&nodeDeletions));
    EXPECT_EQ(builder.build(&bot), nullptr);
    EXPECT_EQ(bot.plan, nullptr) << "deleted by the disabled exit";
    EXPECT_EQ(nodeDeletions, 1);
    // Still the single assembly from the enabled build above.
    EXPECT_EQ(builder.assemblies, 1);
}

TEST_F(GotoWaypointFrameTest, TheMovePartHoldsTheLookAheadOnlyForASeparateLook)
{
    for (bool separate : {false, true})
    {
        SCOPED_TRACE(separate ? "separate look" : "looks by steering");
        // Giving the horizontal look the same input as the drive's turn is what makes the vehicle
        // look by steering; input 7 is used by neither drive control.
        controls->lookHorizontalControl = separate ? PlayerInputMap(7) : controls->driveTurnControl;
        builder.activate(&bot);
        BAPStatement* root = builder.build(&bot);
        ASSERT_NE(root, nullptr);
        bot.install(root);
        EXPECT_EQ(root->getId(), WaypointPlanId);
        EXPECT_EQ(carried(root), bot.testOrder().target);
        BAPStatement* part = static_cast<BAPInfoWrapper*>(root)->getWrapped();
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->getParent(), root);
        // Without a separate look the wrapped part is the move itself; otherwise the move is the
        // first child of the parallel node.
        BAPStatement* move = part;
        if (separate)
        {
            auto* both = dynamic_cast<BAPFlowCParallel*>(part);
            ASSERT_NE(both, nullptr);
            // The look has a stop condition that never holds, so the pair must end with the move;
            // waiting for both children could leave it running after arrival.
            EXPECT_FALSE(both->getWaitForAll()) << "ends when either child does";
            ASSERT_EQ(both->getChildren().size(), 2u);
            move = both->getChildren().front();
            auto* look = dynamic_cast<BAPALookAhead*>(both->getChildren().back());
            ASSERT_NE(look, nullptr);
            EXPECT_EQ(look->getId(), WaypointPlanId);
            EXPECT_EQ(look->getControlMask(), 0xC0u);
            // 5 x pi / 180 = 0.0872665 radians.
            EXPECT_NEAR(look->getTolerance(), 0.0872665f, 1e-6f) << "5 degrees";
            ASSERT_NE(look->getStopCondition(), nullptr);
            EXPECT_EQ(look->getStopCondition()->getType(), BAPConFalse::Type);
        }
        auto* finding = dynamic_cast<BAPAMoveToFinding*>(move);
        ASSERT_NE(finding, nullptr);
        EXPECT_EQ(finding->getId(), WaypointPlanId);
        EXPECT_EQ(finding->getTarget(), bot.testOrder().target);
        // Only the drive inputs 2 and 3, so the move and the look ahead do not compete for the
        // same controls.
        EXPECT_EQ(finding->getControlMask(), 0xCu);
        // Removed so that the second pass starts without a plan of this builder.
        bot.install(nullptr);
    }
}

// The plan decision when the builder's own plan runs and the order moved on, and every way
// back to the fresh tree.
TEST_F(GotoWaypointFrameTest, PlanDecisionKeepsReplacesOrDropsThePlan)
{
    // Same is the running plan itself, Update and Fresh are new trees told apart by the update
    // argument, and Nothing is null. Nothing does not say what became of the old plan;
    // oldDeletedByBuild does.
    enum Answer
    {
        Same,
        Update,
        Fresh,
        Nothing
    };
    struct Case
    {
        const char* name;
        // The bot's plan: its builder's (wrapped or a bare statement) or another's; running.
        i32 planId;
        bool wrapped;
        bool running;
        bool changed, done, hasTarget;
        u32 kind;
        bool keep;
        Answer answer;
        bool oldDeletedByBuild;
        // The flag is cleared only when the builder's own plan is running and the order is not
        // done. On the other paths it keeps its value, so the change is still pending after the
        // build.
        bool changedAfter;
    };
    // A done order shows why ownership matters: the builder's own running plan is handed back
    // untouched, but another builder's plan is deleted and nothing replaces it.
    const Case cases[] = {
        {"unchanged order", WaypointPlanId, true, true, false, false, true, MOMove, false, Same, false, false},
        {"done order", WaypointPlanId, true, true, true, true, true, MOMove, false, Same, false, true},
        {"near waypoint kept", WaypointPlanId, true, true, true, false, true, MOPatrol, true, Same, false, false},
        {"far waypoint replaced", WaypointPlanId, true, true, true, false, true, MOMove, false, Update, true, false},
        {"no next waypoint keeps the plan", WaypointPlanId, true, true, true, false, false, MOMove, false, Nothing, false,
         false},
        {"another kind drops it", WaypointPlanId, true, true, true, false, true, MOFlyTo, false, Nothing, true, false},
        {"an unwrapped plan is rebuilt", WaypointPlanId, false, true, true, false, true, MOMove, false, Fresh, true, false},
        {"a finished plan is rebuilt", WaypointPlanId, true, false, true, false, true, MOPatrol, false, Fresh, true, true},
        {"another builder's plan", WaypointOtherPlanId, true, true, true, false, true, MOMove, false, Fresh, true, true},
        {"rebuild of a done order", WaypointOtherPlanId, true, true, true, true, true, MOMove, false, Nothing, true, true},
        {"rebuild without waypoint", WaypointOtherPlanId, true, true, false, false, false, MOMove, false, Nothing, true,
         false},
        {"rebuild of another kind", WaypointOtherPlanId, true, true, true, false, true, MOLandingZone, false, Nothing, true,
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A builder per case, so the assembly count and the recorded arguments start afresh.
        TestWaypointBuilder b;
        b.keep = c.keep;
        b.activate(&bot);
        bool oldDeleted = false;
        // The leaf sets the flag when it is destroyed, so deleting the wrapper around it is
        // noticed too.
        auto* leaf = new MarkedStatement(c.planId, &oldDeleted);
        // The two branches have different pointer types, so one is cast to the common base.
        BAPStatement* old =
            c.wrapped ? static_cast<BAPStatement*>(new BAPInfoWrapperPosition(Vec3(10, 0, 0), leaf, c.planId)) : leaf;
        bot.install(old);
        // Set after the install, so that the finished case has a plan that is installed but no
        // longer running.
        bot.running = c.running;
        auto* order = new TestOrder;
        order->changed = c.changed;
        order->arrived = c.done;
        order->hasTarget = c.hasTarget;
        order->kind = c.kind;
        // The old plan carries (10, 0, 0), so the waypoint moved by 3 in x and 4 in z: 9 + 16 = 25
        // squared.
        order->target = Vec3(13, 0, 4);
        bot.setOrder(order);

        BAPStatement* answer = b.build(&bot);
        EXPECT_EQ(oldDeleted, c.oldDeletedByBuild);
        // Checked before anything new is installed, so a missing plan can only be the work of
        // build.
        EXPECT_EQ(bot.plan == nullptr, c.oldDeletedByBuild);
        EXPECT_EQ(order->changed, c.changedAfter);
        switch (c.answer)
        {
        case Same:
            EXPECT_EQ(answer, old);
            EXPECT_EQ(b.assemblies, 0);
            break;
        case Nothing:
            EXPECT_EQ(answer, nullptr);
            EXPECT_EQ(b.assemblies, 0);
            break;
        case Update:
        case Fresh:
            ASSERT_NE(answer, nullptr);
            EXPECT_EQ(b.assemblies, 1);
            // The update argument is true only when the tree replaces the builder's own running,
            // wrapped plan.
            EXPECT_EQ(b.lastUpdate, c.answer == Update);
            EXPECT_EQ(b.lastKind, c.kind);
            EXPECT_EQ(answer->getParent(), &b);
            EXPECT_EQ(carried(answer), order->target);
            break;
        }
        // The distance and speed are checked for the two outcomes that depend on the hook's
        // answer: the plan kept and the plan replaced.
        if (c.keep || c.answer == Update)
        {
            EXPECT_FLOAT_EQ(b.askedDistanceSquared, 9.0f + 16.0f) << "horizontal, from the carried point";
            EXPECT_EQ(b.askedSpeed, 5.0f);
        }
        // Every plan goes before the flag it marks does.
        if (answer) bot.install(answer);
        bot.install(nullptr);
    }
}

TEST_F(GotoWaypointFrameTest, TheMoveToFactoryMakesOnlyItsListedVariants)
{
    // Names have to match a listed variant exactly, letter case included; anything else gives null
    // instead of a default builder.
    for (const char* unknown : {"BBPGotoWaypointTank", "", "BBPBailOut", "bbpgotowaypointinfantery"})
    {
        SCOPED_TRACE(unknown);
        EXPECT_EQ(BehaviourRegistry::createListedPlanBuilder("BBMoveTo", unknown, 3), nullptr);
    }
}

TEST(GotoWaypointDistance, IsHorizontalAndSquared)
{
    // The heights 50 and -7 play no part: 3 x 3 + 4 x 4 = 25.
    EXPECT_EQ(BBPGotoWaypointBase::horizontalDistanceSquared(Vec3(1, 50, 2), Vec3(4, -7, 6)), 25.0f);
    // A NaN coordinate carries through to the result. NaN is not equal even to itself, so it takes
    // isnan to check it.
    EXPECT_TRUE(std::isnan(
        BBPGotoWaypointBase::horizontalDistanceSquared(Vec3(std::numeric_limits<f32>::quiet_NaN(), 0, 0), Vec3())));
}
} // namespace
} // namespace behaviourtest
