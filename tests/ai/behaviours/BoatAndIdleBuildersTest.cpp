// The boat's go-to-waypoint builder and the idle builders over a test vehicle: the boat's plan
// kept or rebuilt as the order changes, its move, patrol and beach-landing trees, the patrol's
// arrival radius; the idle builders' kinds, trees, heights per bot, and which plans they keep,
// drop or leave to the bot.
#include "WaypointTestSupport.h"

#include "AIBotActionPlan/BAPAResetControls.h"
#include "AIBotActionPlan/BAPATrigger.h"
#include "AIBotActionPlan/BAPFlowCList.h"
#include "AIBotActionPlan/BAPFlowCWhile.h"
#include "AIInterfaces/AiEnumerations.h"
#include "ai/BAPConConstant.h"
#include "ai/BehaviourRegistry.h"
#include "ai/plan/BAPMoveActions.h"
#include "ai/plan/BAPMoveActions3d.h"
#include "ai/plan/PlanObjects.h"
#include "ai/planbuilders/BBPGotoWaypointBoat.h"
#include "ai/planbuilders/BBPIdle.h"
#include "input/InputVocabulary.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>

namespace behaviourtest
{
namespace
{
// A test sets up an order or the vehicle's motion, calls build and walks the returned tree by node
// type and child position. The bot takes over each root it is given, because the next build looks
// at the bot's current plan to decide whether to keep, delete or leave it. For the boat, the
// order's changed flag forces a rebuild and is cleared by it. The idle builders work by bot
// instead: a bot has to be enabled first, and a build for a disabled one returns null.
constexpr i32 BoatPlanId = 7;
constexpr i32 IdlePlanId = 8;
// Differs from both builders' ids, so a plan with this id cannot pass for one of theirs.
constexpr i32 ForeignPlanId = 12;

// A landing-zone order: every answer is another point of the zone unless it is at the beach.
class LandingTestOrder final : public BotOrder
{
public:
    f32 update(const Vec3&, IBot*) override { return 1.0f; }
    bool getTarget(Vec3* out) override
    {
        // Counted even when the answer is refused. The count also sets the point, x = 50 + 10 *
        // draws, so a plan's target tells which answer it was built from: 70 is the second, 90 the
        // fourth.
        ++draws;
        if (draws > points) return false;
        *out = Vec3(50.0f + 10.0f * f32(draws), 0.0f, 80.0f);
        return true;
    }
    u32 getKind() override { return MOLandingZone; }
    f32 getRadius() override { return 10.0f; }
    bool isBeachLanding() override { return beach; }

    bool beach = false;
    int draws = 0;
    // The number of calls that succeed; a test lowers it to make a chosen later answer fail.
    int points = 100;
};

// Null if the node is not a list, has no child at that position or holds another type there, so
// one null check in a test covers all three. A null node is allowed too.
template <class T> T* childAt(BAPStatement* list, size_t i)
{
    auto* node = dynamic_cast<BAPFlowCList*>(list);
    if (!node || node->getChildren().size() <= i) return nullptr;
    return dynamic_cast<T*>(*std::next(node->getChildren().begin(), long(i)));
}

class BoatBuilderTest : public WaypointVehicleFixture
{
protected:
    // Without this the builder would be disabled for the bot and build nothing.
    BoatBuilderTest() { builder.activate(&bot); }
    static BAPStatement* wrappedOf(BAPStatement* root)
    {
        // A null root gives a null result, since dynamic_cast passes null through.
        auto* wrapper = dynamic_cast<BAPInfoWrapperPosition*>(root);
        return wrapper ? wrapper->getWrapped() : nullptr;
    }
    // Whether the condition holds with the boat at distance r east of w.
    bool holdsAt(BAPCondition* c, const Vec3& w, f32 r)
    {
        own.object->position = w + Vec3(r, 0.0f, 0.0f);
        const bool holds = c->evaluate(&bot);
        // The vehicle goes back to the origin so that later builds start from the same place.
        own.object->position = Vec3();
        return holds;
    }

    BBPGotoWaypointBoat builder{BoatPlanId};
};

TEST_F(BoatBuilderTest, ARunningPlanIsKeptUntilTheOrderChanges)
{
    TestOrder& order = bot.testOrder();
    order.kind = MOMove;
    order.radius = 5.0f;
    BAPStatement* first = bot.take(builder.build(&bot));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getParent(), &builder);
    EXPECT_FALSE(order.changed) << "cleared by every build past the keep test";

    EXPECT_EQ(builder.build(&bot), first) << "unchanged order: the same root";

    // Changed, even toward the same waypoint: dropped and built anew.
    bool deleted = false;
    // Replaces the real plan with one that reports its deletion. It carries the builder's own id,
    // so the changed flag is what makes the builder drop it.
    bot.giveRunningPlan(BoatPlanId, &deleted);
    order.changed = true;
    BAPStatement* second = builder.build(&bot);
    EXPECT_TRUE(deleted);
    // build returns the new root without installing it, which leaves the bot with no plan until
    // take.
    EXPECT_EQ(bot.plan, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(order.changed);
    bot.take(second);

    // A done order or an unhandled kind: the plan is dropped, nothing built.
    order.changed = true;
    order.arrived = true;
    EXPECT_EQ(builder.build(&bot), nullptr);
    EXPECT_EQ(bot.plan, nullptr);
    order.arrived = false;
    order.kind = MOFlyTo;
    EXPECT_EQ(builder.build(&bot), nullptr);
    EXPECT_EQ(bot.inputResets, 0) << "no build releases the inputs";

    builder.disable(&bot);
    bot.take(first = builder.build(&bot));
    EXPECT_EQ(first, nullptr);
}

TEST_F(BoatBuilderTest, AMoveNeverArrivesByItselfAndAPatrolEndsWithItsInputsReleased)
{
    TestOrder& order = bot.testOrder();
    order.kind = MOMove;
    order.radius = 12.0f;
    order.target = Vec3(40.0f, 0.0f, 20.0f);
    BAPStatement* root = bot.take(builder.build(&bot));
    auto* both = dynamic_cast<BAPFlowCParallel*>(wrappedOf(root));
    ASSERT_NE(both, nullptr) << "a separate look: move and look-ahead side by side";
    auto* move = childAt<BAPAMoveToFinding>(both, 0);
    ASSERT_NE(move, nullptr);
    EXPECT_NE(childAt<BAPALookAhead>(both, 1), nullptr);
    // The condition stays false even at distance 0: the move goes on until the order changes.
    EXPECT_FALSE(holdsAt(move->getFinishCondition(), order.target, 0.0f));
    // The order's radius is not lost for a move: it reaches the bot as the route distance.
    EXPECT_EQ(bot.routeDistance, 12.0f);

    // Patrol, radius4 30 (bounding radius 7.5): arrival at max(radius4, minDist).
    physical->radius = 7.5f;
    order.kind = MOPatrol;
    // With radius4 at 4 * 7.5 = 30, a minimum distance of 10 gives an arrival radius of 30, and
    // one of 40 gives 40. The route distance remains the order's own value in both.
    for (const auto& [minDist, radius] : {std::pair{10.0f, 30.0f}, std::pair{40.0f, 40.0f}})
    {
        SCOPED_TRACE(minDist);
        order.radius = minDist;
        // The plan from the step before is still with the bot, and without the flag build would
        // return it unchanged.
        order.changed = true;
        root = bot.take(builder.build(&bot));
        BAPStatement* serial = wrappedOf(root);
        ASSERT_NE(dynamic_cast<BAPFlowCSerial*>(serial), nullptr);
        auto* patrol = childAt<BAPFlowCParallel>(serial, 0);
        ASSERT_NE(patrol, nullptr);
        // As the second child of a serial node, the reset has its turn only when the patrol before
        // it is finished.
        auto* release = childAt<BAPAResetControls>(serial, 1);
        ASSERT_NE(release, nullptr);
        EXPECT_TRUE(release->getResetAxes() && release->getResetMouseLook() && release->getResetButtons());
        move = childAt<BAPAMoveToFinding>(patrol, 0);
        ASSERT_NE(move, nullptr);
        // Arrival includes the radius itself: at 30 the condition holds, at 30.01 it does not.
        EXPECT_TRUE(holdsAt(move->getFinishCondition(), order.target, radius));
        EXPECT_FALSE(holdsAt(move->getFinishCondition(), order.target, radius + 0.01f));
        EXPECT_EQ(bot.routeDistance, minDist);
    }

    // Looking with the steering input: the patrol's parallel node holds the move alone.
    controls->lookHorizontalControl = controls->driveTurnControl;
    order.changed = true;
    root = bot.take(builder.build(&bot));
    auto* alone = childAt<BAPFlowCParallel>(wrappedOf(root), 0);
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->getChildren().size(), 1u);
    EXPECT_NE(childAt<BAPAMoveToFinding>(alone, 0), nullptr);
}

TEST_F(BoatBuilderTest, ALandingAsksTheOrderTwiceAndRunsStraightAtTheBeachWithPitchHeld)
{
    auto* landing = new LandingTestOrder;
    // The raw pointer is kept to steer the order while the bot holds it.
    bot.setOrder(landing);
    BAPStatement* root = bot.take(builder.build(&bot));
    EXPECT_EQ(landing->draws, 2);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(WaypointVehicleFixture::carried(root), Vec3(70.0f, 0.0f, 80.0f)) << "the second answer";
    EXPECT_NE(dynamic_cast<BAPFlowCParallel*>(wrappedOf(root)), nullptr) << "off the beach: a move";

    landing->beach = true;
    landing->changed = true;
    root = bot.take(builder.build(&bot));
    // Each build asks twice, so the second build uses up answers three and four, and its target is
    // 50 + 10 * 4 = 90.
    EXPECT_EQ(landing->draws, 4);
    const Vec3 w(90.0f, 0.0f, 80.0f);
    EXPECT_EQ(WaypointVehicleFixture::carried(root), w);
    auto* serial = dynamic_cast<BAPFlowCSerial*>(wrappedOf(root));
    ASSERT_NE(serial, nullptr);
    // The loop is the only child: unlike a patrol, a landing has no reset of the controls after
    // it.
    ASSERT_EQ(serial->getChildren().size(), 1u);
    auto* loop = childAt<BAPFlowCWhile>(serial, 0);
    ASSERT_NE(loop, nullptr);
    auto* both = dynamic_cast<BAPFlowCParallel*>(loop->getBody());
    ASSERT_NE(both, nullptr);
    ASSERT_EQ(both->getChildren().size(), 3u);
    auto* straight = childAt<BAPAMoveToDirect>(both, 0);
    ASSERT_NE(straight, nullptr);
    // The direct move goes straight for the point without path finding, in contrast to the
    // BAPAMoveToFinding of the other orders.
    EXPECT_FALSE(straight->usesPathFinding());
    EXPECT_EQ(straight->getTarget(), w);
    EXPECT_NE(childAt<BAPALookAhead>(both, 1), nullptr);
    auto* pitch = childAt<BAPATriggerContinously>(both, 2);
    ASSERT_NE(pitch, nullptr);
    EXPECT_EQ(pitch->getButtonId(), 1);
    // The mask is the bit of button 1: 1 << 1 = 2.
    EXPECT_EQ(pitch->getControlMask(), 2u);

    // One answer missing: nothing built.
    landing->points = landing->draws + 1;
    landing->changed = true;
    EXPECT_EQ(builder.build(&bot), nullptr);
}

TEST_F(BoatBuilderTest, TheFactoriesMakeTheBoatAndIdleBuildersForTheirVariants)
{
    // The registry keeps what it makes.
    EXPECT_NE(dynamic_cast<BBPGotoWaypointBoat*>(
                  BehaviourRegistry::createListedPlanBuilder("BBMoveTo", "BBPGotoWaypointBoat", 3)),
              nullptr);
    EXPECT_NE(dynamic_cast<BBPIdle2d*>(BehaviourRegistry::createListedPlanBuilder("BBIdle", "BBPIdle2d", 4)),
              nullptr);
    EXPECT_NE(dynamic_cast<BBPIdle3d*>(BehaviourRegistry::createListedPlanBuilder("BBIdle", "BBPIdle3d", 4)),
              nullptr);
    EXPECT_NE(dynamic_cast<BBPIdleInfantery*>(
                  BehaviourRegistry::createListedPlanBuilder("BBIdle", "BBPIdleInfantery", 4)),
              nullptr);
}

// ---- idle builders

class IdleBuilderTest : public WaypointVehicleFixture
{
protected:
    IdleBuilderTest()
    {
        own.object->position = Vec3(30.0f, 100.0f, 40.0f);
        // Both bots sit in the same vehicle, so position and motion are shared and any difference
        // between their plans comes from the builder's per-bot entries.
        second.vehicle = own.handle;
    }
    // Gives access to the vehicle's motion, which the 3-D builder reads at build time, so a test
    // sets the velocity before calling build. The vehicle must have a SteadyMobile part, as the
    // cast is dereferenced unchecked.
    plantest::SteadyMobile& motion()
    {
        return *dynamic_cast<plantest::SteadyMobile*>(mobileOf(lookupAiHandle(own.handle)));
    }
    // The 3-D idle plan's serial node; null for another root.
    static BAPFlowCSerial* idleSerial(BAPStatement* root)
    {
        auto* wrapper = dynamic_cast<BAPInfoWrapperIdle*>(root);
        return wrapper ? dynamic_cast<BAPFlowCSerial*>(wrapper->getWrapped()) : nullptr;
    }

    WaypointBot second{2};
};

TEST_F(IdleBuilderTest, EachBuilderTellsItsKind)
{
    EXPECT_EQ(BBPIdleInfantery(IdlePlanId).getVehicleKind(), 3);
    EXPECT_EQ(BBPIdle3d(IdlePlanId).getVehicleKind(), 2);
    EXPECT_EQ(BBPIdle2d(IdlePlanId).getVehicleKind(), 1);
}

TEST_F(IdleBuilderTest, SoldiersAndGroundVehiclesReleaseTheirControlsForever)
{
    BBPIdleInfantery soldier(IdlePlanId);
    BBPIdle2d ground(IdlePlanId);
    for (BBPIdleBase* builder : std::initializer_list<BBPIdleBase*>{&soldier, &ground})
    {
        SCOPED_TRACE(builder->getVehicleKind());
        EXPECT_EQ(builder->build(&bot), nullptr) << "disabled";
        builder->enable(&bot);
        BAPStatement* root = bot.take(builder->build(&bot));
        // The reset sits inside a loop, so the controls are released again and again and not just
        // once at the start.
        auto* loop = dynamic_cast<BAPFlowCWhile*>(root);
        ASSERT_NE(loop, nullptr);
        EXPECT_EQ(loop->getParent(), builder);
        EXPECT_EQ(loop->getId(), IdlePlanId);
        auto* release = dynamic_cast<BAPAResetControls*>(loop->getBody());
        ASSERT_NE(release, nullptr);
        EXPECT_TRUE(release->getResetAxes() && release->getResetMouseLook() && release->getResetButtons());
        EXPECT_EQ(builder->build(&bot), root) << "kept while it runs";

        // Another builder's running plan: the soldier's builder deletes it, the ground one
        // leaves it to the bot.
        bool deleted = false;
        bot.giveRunningPlan(ForeignPlanId, &deleted);
        root = builder->build(&bot);
        ASSERT_NE(root, nullptr);
        // A plan left to the bot is still alive when build returns, so the flag stays false for
        // the ground builder until take puts the new root in its place.
        EXPECT_EQ(deleted, builder == &soldier);
        bot.take(root);
        EXPECT_EQ(bot.inputResets, 0) << "no idle build releases the inputs itself";

        // A running plan does not survive disabling: the next build finds the bot disabled,
        // deletes the plan and returns null.
        builder->disable(&bot);
        EXPECT_EQ(builder->build(&bot), nullptr);
        EXPECT_EQ(bot.plan, nullptr) << "a disabled build deletes the plan";
    }
}

TEST_F(IdleBuilderTest, AnAircraftCirclesItsSpotAtItsOwnIdleHeight)
{
    BBPIdle3d builder(IdlePlanId);
    // Sets the height for one bot only and enables it as a side effect. The second bot is enabled
    // without a height and gets 100 where the first gets 50.
    builder.setIdleHeight(50.0f, &bot);
    builder.enable(&second);
    EXPECT_TRUE(builder.isEnabled(&bot)) << "the height enables the bot";
    // The vehicle has to be moving, or the plan of one that is not an air vehicle would hold the
    // reset alone and have no move to check.
    motion().velocity = Vec3(8.0f, 0.0f, 0.0f);
    for (const auto& [b, height] : {std::pair{&bot, 50.0f}, std::pair{&second, 100.0f}})
    {
        SCOPED_TRACE(height);
        BAPStatement* root = b->take(builder.build(b));
        EXPECT_EQ(root->getParent(), &builder);
        EXPECT_EQ(dynamic_cast<BAPInfoWrapperIdle*>(root)->position, own.object->position);
        BAPFlowCSerial* serial = idleSerial(root);
        ASSERT_NE(serial, nullptr);
        auto* release = childAt<BAPAResetControls>(serial, 0);
        ASSERT_NE(release, nullptr);
        // The 3-D reset leaves the axes alone, unlike the one for soldiers and ground vehicles;
        // the move that follows it works the drive inputs.
        EXPECT_FALSE(release->getResetAxes());
        EXPECT_TRUE(release->getResetMouseLook() && release->getResetButtons());
        auto* fly = childAt<BAPAMoveTo3d>(serial, 1);
        ASSERT_NE(fly, nullptr);
        EXPECT_EQ(fly->getDesiredClearance(), height);
        EXPECT_EQ(*fly->getTarget(), own.object->position);
        // 0xC is 4 + 8, the bits of inputs 2 and 3.
        EXPECT_EQ(fly->getControlMask(), 0xCu) << "the drive inputs 2 and 3";
    }
}

TEST_F(IdleBuilderTest, AParkedAircraftOnlyReleasesUnlessItIsAnAirVehicle)
{
    // The limit between parked and moving lies between the speeds 0.1 and 0.2 used here. An air
    // vehicle gets the move even at zero velocity.
    const struct
    {
        const char* what;
        Vec3 velocity;
        bool air;
        size_t children;
    } cases[] = {
        {"parked, not an air vehicle: the reset alone", Vec3(0.1f, 0.0f, 0.0f), false, 1},
        {"moving: the move too", Vec3(0.0f, 0.0f, 0.2f), false, 2},
        {"parked air vehicle: the move too", Vec3(), true, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        BBPIdle3d builder(IdlePlanId);
        builder.enable(&bot);
        motion().velocity = c.velocity;
        own.object->informationTypes = c.air ? 1u << ITAir : 0u;
        BAPStatement* root = bot.take(builder.build(&bot));
        BAPFlowCSerial* serial = idleSerial(root);
        ASSERT_NE(serial, nullptr);
        EXPECT_EQ(serial->getChildren().size(), c.children);
        // Clears the bot's plan, whose parent is this pass's builder, before that builder goes out
        // of scope. The next row also starts without a running plan.
        bot.install(nullptr);
    }

    // Without its control part the aircraft gets no plan.
    BBPIdle3d builder(IdlePlanId);
    builder.enable(&bot);
    // The builder is enabled, so the missing control part alone explains the null result.
    dropPart(AiPlugInType::ControlInfo);
    EXPECT_EQ(builder.build(&bot), nullptr);
}

TEST_F(IdleBuilderTest, AnAircraftsRunningPlanIsKeptOnlyWhenItIsTheIdleWrapper)
{
    BBPIdle3d builder(IdlePlanId);
    builder.enable(&bot);
    BAPStatement* root = bot.take(builder.build(&bot));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(builder.build(&bot), root);

    bool deleted = false;
    // This plan has the right id but is no BAPInfoWrapperIdle. The 3-D builder looks at the type
    // of the root as well, so a matching id is not enough to keep a plan.
    bot.giveRunningPlan(IdlePlanId, &deleted);
    BAPStatement* replaced = builder.build(&bot);
    EXPECT_TRUE(deleted) << "the builder's id, but no idle wrapper";
    // idleSerial is non-null only for an idle wrapper around a serial node, which proves that the
    // replacement has the expected form.
    EXPECT_NE(idleSerial(replaced), nullptr);
    bot.take(replaced);
}
} // namespace
} // namespace behaviourtest
