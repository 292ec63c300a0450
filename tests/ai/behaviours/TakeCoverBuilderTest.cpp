// The take-cover plan builders of vehicles and soldiers: the requests, the kept or rebuilt
// plan, the trees and their move, look, pose and line-of-fire statements, the soldier's
// lowest-ground search and cover-spot choice, and the bots that get no plan, over a small
// search map with blocked cells and a test ground.
#include "CoverTestSupport.h"
#include "PlanBuilderTestSupport.h"

#include "AIBotActionPlan/BAPALook.h"
#include "AIBotActionPlan/BAPAResetControls.h"
#include "AIBotActionPlan/BAPASoldierPose.h"
#include "AIBotActionPlan/BAPConLogic.h"
#include "AIBotActionPlan/BAPFlowCIf.h"
#include "AIBotActionPlan/BAPFlowCList.h"
#include "AIBotActionPlan/BAPFlowCWhile.h"
#include "AIBotActionPlan/BAPInfoWrapper.h"
#include "AIInterfaces/IAISettings.h"
#include "ai/AITemplate.h"
#include "ai/AiUnit.h"
#include "ai/BAPConConstant.h"
#include "ai/CoverPlugIn.h"
#include "ai/plan/BAPAimConditions.h"
#include "ai/plan/BAPMoveActions.h"
#include "ai/planbuilders/BBPTakeCoverInfantry.h"
#include "ai/planbuilders/FireBuilderParts.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace covertest
{
namespace
{
// Builds cover plans for vehicles and soldiers, hands each tree to a bot that keeps it, and takes
// the tree apart to check its steps and evaluate its conditions. A test first sets the threat as a
// position or an object, then calls build, then take; a second build sees the plan the bot holds
// and may keep it. Since the builders share this plan id, loops clear the bot's plan before the
// next builder comes. CoverPlanId + 1 stands for another builder's plan.
constexpr i32 CoverPlanId = 7;

// A bot whose plan is kept as the decision step keeps it, on its path's last waypoint when
// the test says so.
class CoverPlanBot final : public behaviourtest::FrameBot
{
public:
    using FrameBot::FrameBot;
    AiHandle getVehicleHandle() override { return vehicle; }
    bool isOnLastLeg() override { return lastLeg; }
    // Returns the root it was given, so a build can be installed and inspected in one expression;
    // a null root, from a build that gave no plan, passes through as well.
    BAPStatement* take(BAPStatement* root)
    {
        install(root);
        return root;
    }
    AiHandle vehicle = NoAiHandle;
    bool lastLeg = false;
};

std::vector<BAPStatement*> childrenOf(BAPStatement* s)
{
    // A null statement or one that is not a list yields an empty vector, so callers can check the
    // size instead of the type.
    auto* list = dynamic_cast<BAPFlowCList*>(s);
    return list ? std::vector<BAPStatement*>(list->getChildren().begin(), list->getChildren().end())
                : std::vector<BAPStatement*>();
}

// The serial node under a cover wrapper.
std::vector<BAPStatement*> stepsOf(BAPStatement* root)
{
    // Two layers are peeled off: the wrapper that carries the threat, then the list it wraps. A
    // null root gives no steps.
    auto* wrapper = dynamic_cast<BAPInfoWrapperCover*>(root);
    return wrapper ? childrenOf(wrapper->getWrapped()) : std::vector<BAPStatement*>();
}

// The soldier (bot 1) at (100, 0, 100) on a 256 x 256 map, a cover object at (120, 0, 100)
// whose surface point is (118, 1, 100), and a threat 40 units north of the soldier.
class CoverBuilders : public CoverFixture
{
protected:
    CoverBuilders()
    {
        // A constructor cannot use gtest's fatal ASSERT macros, so the null check is an EXPECT and
        // the if keeps the call from running on null.
        IAISettingsSetup* settings = getAISettingsSetup();
        EXPECT_NE(settings, nullptr);
        if (settings) settings->setWorldMapSize(256.0f, 256.0f);
        bot.vehicle = own.handle;
        cover = coverAt(Vec3(120.0f, 0.0f, 100.0f), 1.0f, &coverHandle);
        world.surfacePoint = Vec3(118.0f, 1.0f, 100.0f);
    }
    // The body runs before the members are destroyed, so the plan goes while the bot and the cover
    // are still there.
    ~CoverBuilders() override { bot.install(nullptr); }

    std::unique_ptr<BBPTakeCoverBase> makeBuilder(bool infantry) const
    {
        if (infantry) return std::make_unique<BBPTakeCoverInfantry>(CoverPlanId, firetest::BotCount);
        return std::make_unique<BBPTakeCover>(CoverPlanId, firetest::BotCount);
    }
    // The path move of a tree: the vehicle's parallel node, or the soldier's approach (cover)
    // or third step (no cover).
    static BAPAMoveToFinding* moveOf(BAPStatement* root, bool infantry, bool withCover = true)
    {
        // The step count is checked before indexing: 2 steps for a vehicle, 6 for a soldier
        // without cover, 5 with one. Another shape gives nullptr, which callers assert on.
        const std::vector<BAPStatement*> steps = stepsOf(root);
        if (!infantry)
            return steps.size() == 2 ? dynamic_cast<BAPAMoveToFinding*>(childrenOf(steps[1]).front())
                                     : nullptr;
        if (!withCover) return steps.size() == 6 ? dynamic_cast<BAPAMoveToFinding*>(steps[2]) : nullptr;
        if (steps.size() != 5 || childrenOf(steps[2]).size() != 2) return nullptr;
        return dynamic_cast<BAPAMoveToFinding*>(childrenOf(steps[2]).back());
    }
    // The steps of the plan built for the threat position north of the soldier, its root
    // checked to be the builder's position form of the cover wrapper.
    std::vector<BAPStatement*> planForNorth(BBPTakeCoverBase& builder, AiHandle coverObject)
    {
        // The request comes before build and is what enables the bot; build then works from the
        // stored threat, reference and cover.
        builder.setCoverTargetPosition(&bot, north, reference, coverObject);
        EXPECT_TRUE(builder.isEnabled(&bot));
        auto* wrapper = dynamic_cast<BAPInfoWrapperCover*>(bot.take(builder.build(&bot)));
        EXPECT_NE(wrapper, nullptr);
        // The empty result makes the caller's assertion on the step count stop the test.
        if (!wrapper) return {};
        EXPECT_EQ(wrapper->getParent(), &builder);
        EXPECT_FALSE(wrapper->fromObject);
        EXPECT_EQ(wrapper->position, north);
        return stepsOf(wrapper);
    }
    // Whether the move ends with the soldier dx east of its target.
    bool endsAt(BAPAMoveToFinding* move, f32 dx, bool lastLeg)
    {
        // The offset is along x alone, so dx is the horizontal distance to the target. The soldier
        // stays there afterwards, and later steps of the same test see the new position.
        own->position = Vec3(move->getTarget().x + dx, 0.0f, move->getTarget().z);
        bot.lastLeg = lastLeg;
        return move->getFinishCondition()->evaluate(&bot);
    }

    // A cover object at (120, 0, 100) whose Cover template has the walls given (in its frame).
    struct CoverWall
    {
        CoverWall(CoverBuilders& test, const std::vector<std::vector<Vec3>>& polygons)
            : aiTemplate("cover_wall"), unit(AiUnitFactory::create(&aiTemplate, 0, nullptr))
        {
            auto* plugIn = new CoverPlugIn;
            aiTemplate.addPlugIn(plugIn);
            CoverShapeSource source{Vec3(-10, 0, -10), Vec3(10, 3, 10), Mat4::identity(), 100.0f,
                                    polygons,          "Sample/Wall"};
            plugIn->buildShape(source);
            // This is a second cover at the same place as the fixture's own, so tests must pass
            // this wall's handle and not coverHandle.
            entry = test.coverAt(Vec3(120.0f, 0.0f, 100.0f), 1.0f, &handle);
            // The entry borrows the unit, through which the cover points of the template's shape
            // are found.
            entry->unit = unit;
        }
        ~CoverWall()
        {
            // The entry was made by the fixture and is not removed here, so its pointer is cleared
            // before the unit it refers to is released.
            entry->unit = nullptr;
            if (unit) unit->release();
        }
        // Must stay declared before unit: members are initialised in declaration order, and the
        // unit is created from this template. Destruction runs the other way, so the template also
        // outlasts the unit.
        AITemplate aiTemplate;
        AiUnit* unit;
        FireEntry* entry = nullptr;
        AiHandle handle = NoAiHandle;
    };

    const Vec3 north{100.0f, 0.0f, 140.0f};
    // Ten units from the soldier toward the cover; the search for the spot starts here and not at
    // the soldier.
    const Vec3 reference{110.0f, 0.0f, 100.0f};
    CoverPlanBot bot{1};
    AiHandle coverHandle = NoAiHandle;
    FireEntry* cover = nullptr;
};

TEST_F(CoverBuilders, AVehicleDrivesToTheCoverWhileItsLookHoldsTheBuildTimeVector)
{
    BBPTakeCover builder(CoverPlanId, firetest::BotCount);
    const std::vector<BAPStatement*> steps = planForNorth(builder, coverHandle);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_NE(dynamic_cast<BAPAResetControls*>(steps[0]), nullptr);
    const std::vector<BAPStatement*> both = childrenOf(steps[1]);
    ASSERT_EQ(both.size(), 2u);
    // The node does not wait for both children, so the end of one ends the pair.
    EXPECT_FALSE(static_cast<BAPFlowCList*>(steps[1])->getWaitForAll());
    auto* move = dynamic_cast<BAPAMoveToFinding*>(both[0]);
    auto* look = dynamic_cast<BAPALookAtPosition*>(both[1]);
    ASSERT_NE(move, nullptr);
    ASSERT_NE(look, nullptr);
    // The walk from the reference toward the surface point ends at its cell.
    EXPECT_NEAR(move->getTarget().x, 118.0f, 1.0f);
    EXPECT_NEAR(move->getTarget().z, 100.0f, 1.0f);
    // The surface point has height 1, but the target is put on the ground.
    EXPECT_EQ(move->getTarget().y, 0.0f);
    EXPECT_FLOAT_EQ(look->getTolerance(), BBPTakeCover::LookTolerance);
    // A look that never stops by itself leaves the end of the parallel node to the move.
    EXPECT_EQ(look->getStopCondition()->getType(), BAPConFalse::Type);

    // Moved after the build to tell a stored vector from a fresh one: a new calculation from here
    // would give (100, 0, 140) instead of (0, 0, 40).
    own->position = Vec3(0.0f, 0.0f, 0.0f);
    Vec3 direction;
    bool valid = false;
    look->getLookDirection(&direction, &valid);
    EXPECT_EQ(direction, Vec3(0.0f, 0.0f, 40.0f)) << "the vector from where the vehicle stood at build time";
}

TEST_F(CoverBuilders, AThreatObjectIsLookedAtWhereverItGoes)
{
    AiHandle threat;
    FireEntry* enemy = threatAt(north, 1.0f, &threat);
    for (bool infantry : {false, true})
    {
        SCOPED_TRACE(infantry ? "soldier" : "vehicle");
        // The previous pass left the enemy at (160, 0, 100).
        enemy->position = north;
        auto builder = makeBuilder(infantry);
        builder->setCoverTargetObject(&bot, threat, reference, coverHandle);
        BAPStatement* root = bot.take(builder->build(&bot));
        auto* wrapper = dynamic_cast<BAPInfoWrapperCover*>(root);
        ASSERT_NE(wrapper, nullptr);
        EXPECT_TRUE(wrapper->fromObject);
        EXPECT_EQ(wrapper->coverHandle, threat);
        EXPECT_EQ(wrapper->position, north);

        const std::vector<BAPStatement*> steps = stepsOf(root);
        ASSERT_FALSE(steps.empty());
        // The soldier looks in the body of its first step, the turning loop; the vehicle looks in
        // the second child of its parallel node.
        BAPStatement* lookStep =
            infantry ? static_cast<BAPFlowCWhile*>(steps[0])->getBody() : childrenOf(steps[1])[1];
        auto* look = dynamic_cast<BAPALookAtObject*>(lookStep);
        ASSERT_NE(look, nullptr);
        EXPECT_EQ(look->getTarget(), threat);
        // From the soldier at (100, 0, 100) the old direction has x = 0 and the new one x = 60, so
        // the sign of x is enough to show which position is used.
        enemy->position = Vec3(160.0f, 0.0f, 100.0f);
        Vec3 direction;
        bool valid = false;
        look->getLookDirection(&direction, &valid);
        EXPECT_TRUE(valid);
        EXPECT_GT(direction.x, 0.0f) << "the look follows the object";
        // A plan left here would carry the id of the next pass's builder and could pass for its
        // own running plan.
        bot.install(nullptr);
    }
}

TEST_F(CoverBuilders, ARunningPlanStaysWhileItsThreatStays)
{
    AiHandle threat;
    FireEntry* enemy = threatAt(north, 1.0f, &threat);
    struct Case
    {
        const char* what;
        bool object;
        f32 moved;
        bool kept;
    };
    // Both limits are exclusive: a position keeps its plan below 3 units of change, an object
    // below 1. The values just under and exactly at each limit pin this down.
    const Case cases[] = {
        {"threat position 2.9 units away", false, 2.9f, true},
        {"threat position 3.0 units away", false, 3.0f, false},
        {"threat object moved 0.9 units", true, 0.9f, true},
        {"threat object moved 1.0 unit", true, 1.0f, false},
    };
    for (bool infantry : {false, true})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(infantry ? "soldier: " : "vehicle: ") + c.what);
            enemy->position = north;
            auto builder = makeBuilder(infantry);
            const Vec3 moved(north.x + c.moved, north.y, north.z);
            if (c.object)
                builder->setCoverTargetObject(&bot, threat, reference, coverHandle);
            else
                builder->setCoverTargetPosition(&bot, north, reference, coverHandle);
            ASSERT_NE(bot.take(builder->build(&bot)), nullptr);
            // An object is followed through its handle, so moving the entry is enough; a position
            // changes just by a new request.
            if (c.object)
                enemy->position = moved;
            else
                builder->setCoverTargetPosition(&bot, moved, reference, coverHandle);
            auto* second = dynamic_cast<BAPInfoWrapperCover*>(bot.take(builder->build(&bot)));
            ASSERT_NE(second, nullptr);
            // The wrapper's position tells the two outcomes apart. For a shift of 2.9 the kept
            // plan still has x = 100; for 3.0 the rebuilt one has x = 103.
            EXPECT_EQ(second->position, c.kept ? north : moved);
            bot.install(nullptr);
        }
}

TEST_F(CoverBuilders, ThreatsOfAnotherKindOrPlansOfAnotherBuilderAreReplaced)
{
    for (bool infantry : {false, true})
    {
        SCOPED_TRACE(infantry ? "soldier" : "vehicle");
        auto builder = makeBuilder(infantry);
        bool deleted = false;
        bot.giveRunningPlan(CoverPlanId + 1, &deleted);
        builder->setCoverTargetPosition(&bot, north, reference, coverHandle);
        // Not passed to take yet, since installing the root would itself replace the old plan and
        // hide whether build had deleted it.
        BAPStatement* root = builder->build(&bot);
        EXPECT_TRUE(deleted) << "the other builder's plan is deleted before the tree is made";
        EXPECT_EQ(bot.plan, nullptr);
        ASSERT_NE(bot.take(root), nullptr);

        // The same point given as an object is another threat.
        AiHandle threat;
        threatAt(north, 1.0f, &threat);
        // The distance to the old threat is 0, so a test of distance alone would keep the plan;
        // the change from position to object forces a new one.
        builder->setCoverTargetObject(&bot, threat, reference, coverHandle);
        auto* again = dynamic_cast<BAPInfoWrapperCover*>(bot.take(builder->build(&bot)));
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(again->fromObject);
        bot.install(nullptr);
    }
}

TEST_F(CoverBuilders, AThreatObjectThatDoesNotResolveDisablesTheBotAndDropsItsPlan)
{
    auto gone = std::make_unique<Filed>();
    // The handle is copied while the object exists and used after its destruction, so it no longer
    // resolves to anything.
    const AiHandle stale = gone->handle;
    gone.reset();
    for (bool infantry : {false, true})
    {
        SCOPED_TRACE(infantry ? "soldier" : "vehicle");
        auto builder = makeBuilder(infantry);
        // This request enables the bot first. The later checks then show that the stale object
        // switches it off, and that the earlier position does not serve as a fallback.
        builder->setCoverTargetPosition(&bot, Vec3(1.0f, 2.0f, 3.0f), reference, coverHandle);
        bool deleted = false;
        // The running plan has the builder's own id, the kind that could otherwise be kept, and is
        // dropped all the same.
        bot.giveRunningPlan(CoverPlanId, &deleted);
        builder->setCoverTargetObject(&bot, stale, reference, coverHandle);
        EXPECT_FALSE(builder->isEnabled(&bot));
        EXPECT_EQ(builder->build(&bot), nullptr);
        EXPECT_TRUE(deleted);
        EXPECT_EQ(bot.plan, nullptr);
    }
}

TEST_F(CoverBuilders, MissingPartsMapsOrThreatsGiveNoPlan)
{
    struct Case
    {
        const char* what;
        std::function<void()> breakIt;
        std::function<void()> mendIt;
        // The two flags differ where the builders' needs differ: a vehicle can do without the
        // cover's cover part but not without a cover object, and for a soldier it is the reverse.
        bool vehiclePlan;
        bool soldierPlan;
        bool withCover = true;
    };
    auto gone = std::make_unique<Filed>();
    // Each case comes with its repair, because the vehicle and soldier passes and the later cases
    // share the same unit and cover.
    const Case cases[] = {
        {"no mobile part", [&] { own->drop(AiPlugInType::Mobile); },
         [&] { own->add<TestMobile>()->maxSpeed = 5.0f; }, false, false},
        {"no control part", [&] { own->drop(AiPlugInType::ControlInfo); }, [&] { own->add<TestControl>(); },
         false, false},
        {"no search map for the unit", [&] { own->get<TestMobile>()->vehicleNumber = 3; },
         [&] { own->get<TestMobile>()->vehicleNumber = 0; }, false, false},
        {"a cover without its physical part", [&] { cover->drop(AiPlugInType::Physical); },
         [&] { cover->add<TestPhysical>(CSTInfantry); }, false, false},
        {"a cover without its cover part", [&] { cover->drop(AiPlugInType::Cover); },
         [&] { cover->add<TestCover>(); }, true, false},
        {"no cover object: the soldier takes the low ground", [] {}, [] {}, false, true, false},
    };
    for (const Case& c : cases)
        for (bool infantry : {false, true})
        {
            SCOPED_TRACE(std::string(infantry ? "soldier: " : "vehicle: ") + c.what);
            auto builder = makeBuilder(infantry);
            builder->setCoverTargetPosition(&bot, north, reference, c.withCover ? coverHandle : NoAiHandle);
            // Broken after the request has been accepted, so it is build that has to notice.
            c.breakIt();
            BAPStatement* root = bot.take(builder->build(&bot));
            // A non-fatal check, so the repair below runs even when it fails.
            EXPECT_EQ(root != nullptr, infantry ? c.soldierPlan : c.vehiclePlan);
            c.mendIt();
            bot.install(nullptr);
        }

    // A threat object gone after the request.
    for (bool infantry : {false, true})
    {
        auto builder = makeBuilder(infantry);
        builder->setCoverTargetObject(&bot, gone->handle, reference, coverHandle);
        // The handle was valid at the request and fails at build, unlike the stale handle that is
        // refused at once.
        gone.reset();
        EXPECT_EQ(builder->build(&bot), nullptr);
        // The second pass needs a live object again for its request.
        gone = std::make_unique<Filed>();
    }
}

TEST_F(CoverBuilders, TheArrivalRadiusFollowsTheSpeedAndTheMoveEndsOnTheLastWaypointOnly)
{
    struct Case
    {
        f32 speed;
        f32 radius;
    };
    // From a speed of 4 upward the radius is half the speed, so 10 gives 5 and 4 gives 2. Below 4
    // it is fixed at 4, so 3.9 still gives 4.
    for (bool infantry : {false, true})
        for (const Case& c : {Case{10.0f, 5.0f}, Case{2.0f, 4.0f}, Case{3.9f, 4.0f}, Case{4.0f, 2.0f}})
        {
            SCOPED_TRACE(std::string(infantry ? "soldier " : "vehicle ") + std::to_string(c.speed));
            own->get<TestMobile>()->maxSpeed = c.speed;
            auto builder = makeBuilder(infantry);
            builder->setCoverTargetPosition(&bot, north, reference, coverHandle);
            BAPAMoveToFinding* move = moveOf(bot.take(builder->build(&bot)), infantry);
            ASSERT_NE(move, nullptr);
            // Positions 1 percent inside and outside bracket the radius: 4.95 and 5.05 units for a
            // radius of 5.
            EXPECT_TRUE(endsAt(move, 0.99f * c.radius, true));
            EXPECT_FALSE(endsAt(move, 1.01f * c.radius, true));
            EXPECT_FALSE(endsAt(move, 0.0f, false)) << "not before the path's last waypoint";
            bot.install(nullptr);
        }
}

TEST(InfantryCoverSearchBox, LiesBehindTheSoldierClippedToTheMap)
{
    using Box = BBPTakeCoverInfantry::GroundBox;
    struct Case
    {
        const char* what;
        Vec3 soldier, threat;
        Box box;
    };
    // The box is 100 units deep, away from the threat along the axis with the larger difference,
    // and reaches 50 to each side on the other axis. Near the origin, x runs from -80 to 20 and z
    // from -20 to 80, which clips to 0..20 and 0..80. Fractions are cut off: 500.5 - 50 becomes
    // 450. A position far off the map gives an empty box at 0.
    const Case cases[] = {
        {"threat along +x", {500.0f, 7.0f, 300.0f}, {600.0f, 0.0f, 300.0f}, {400, 500, 250, 350}},
        {"threat along -x", {500.0f, 7.0f, 300.0f}, {400.0f, 0.0f, 310.0f}, {500, 600, 250, 350}},
        {"threat along -z", {500.0f, 0.0f, 300.0f}, {500.0f, 0.0f, 200.0f}, {450, 550, 300, 400}},
        {"threat along +z", {500.5f, 0.0f, 300.5f}, {520.0f, 0.0f, 400.0f}, {450, 550, 200, 300}},
        {"threat on the soldier: the box toward -z",
         {500.0f, 0.0f, 300.0f},
         {500.0f, 0.0f, 300.0f},
         {450, 550, 200, 300}},
        {"near the origin", {20.0f, 0.0f, 30.0f}, {90.0f, 0.0f, 30.0f}, {0, 20, 0, 80}},
        {"at the far edge", {1000.0f, 0.0f, 1010.0f}, {900.0f, 0.0f, 1010.0f}, {1000, 1024, 960, 1024}},
        {"off the map", {-1.0e10f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Box box = BBPTakeCoverInfantry::searchBox(c.soldier, c.threat, 1024.0f, 1024.0f);
        EXPECT_EQ(box.x0, c.box.x0);
        EXPECT_EQ(box.x1, c.box.x1);
        EXPECT_EQ(box.z0, c.box.z0);
        EXPECT_EQ(box.z1, c.box.z1);
    }
}

TEST_F(CoverBuilders, TheLowestFreeGroundIsTheFirstLowestPointOfTheGrid)
{
    // The ground falls toward +x and +z; the lowest grid point (196, 146) is blocked, so two
    // points of equal height remain and the one of the earlier row wins.
    int heightQueries = 0;
    world.heightAt = [&](f32 x, f32 z)
    {
        ++heightQueries;
        return -(x + z) / 1000.0f;
    };
    // The box is x 100..200 and z 50..150, sampled every 4 units without the upper edge, so the
    // last point is (196, 146). With it blocked, (196, 142) and (192, 146) tie at a sum of 338,
    // and the row z = 142 comes first.
    block([](i32 x, i32 z) { return x == 196 && z == 146; });
    const Vec3 soldier(200.0f, 5.0f, 100.0f);
    const auto box = BBPTakeCoverInfantry::searchBox(soldier, Vec3(260.0f, 0.0f, 100.0f), 256.0f, 256.0f);
    const Vec3 spot = BBPTakeCoverInfantry::lowestFreeGround(maps, 0, world, soldier, box);
    EXPECT_EQ(spot, Vec3(196.0f, -(196.0f + 142.0f) / 1000.0f, 142.0f));
    // 1 + 625 - 1 = 625: the blocked point is skipped before its height is asked for.
    EXPECT_EQ(heightQueries, 1 + 25 * 25 - 1) << "the soldier's ground and every free grid point";

    world.heightAt = nullptr;
    // A point must be strictly lower than the soldier's ground to be taken. Otherwise the
    // soldier's position comes back unchanged, its height of 5 included.
    EXPECT_EQ(BBPTakeCoverInfantry::lowestFreeGround(maps, 0, world, soldier, box), soldier) << "flat ground";
}

TEST_F(CoverBuilders, WithoutCoverTheSoldierTurnsLiesDownMovesToLowGroundAndWatches)
{
    world.heightAt = [](f32 x, f32 z) { return -(x + z) / 1000.0f; };
    BBPTakeCoverInfantry builder(CoverPlanId, firetest::BotCount);
    const std::vector<BAPStatement*> steps = planForNorth(builder, NoAiHandle);
    ASSERT_EQ(steps.size(), 6u);
    // 1: turn until the horizontal view is within 12.5 degrees of the threat.
    auto* turn = dynamic_cast<BAPFlowCWhile*>(steps[0]);
    ASSERT_NE(turn, nullptr);
    auto* turnLook = dynamic_cast<BAPALookAtPosition*>(turn->getBody());
    ASSERT_NE(turnLook, nullptr);
    EXPECT_FLOAT_EQ(turnLook->getTolerance(), BBPTakeCoverInfantry::TurnTolerance);
    // The loop runs while the view test is not met, so the plan moves on once the soldier faces
    // the threat.
    EXPECT_EQ(turn->getCondition()->getType(), BAPConNot::TypeId);
    // 2 and 5: lie down.
    for (size_t k : {size_t(1), size_t(4)})
    {
        auto* pose = dynamic_cast<BAPASoldierPose*>(steps[k]);
        ASSERT_NE(pose, nullptr);
        EXPECT_EQ(pose->getDefaultState(), 3);
    }
    // 3: to the lowest free ground behind the soldier (box x 50..150, z 0..100).
    auto* move = dynamic_cast<BAPAMoveToFinding*>(steps[2]);
    ASSERT_NE(move, nullptr);
    // The same grid of 4 units, without the upper edges, ends at x = 50 + 96 = 146 and z = 0 + 96
    // = 96, the lowest corner of this slope.
    EXPECT_EQ(move->getTarget(), Vec3(146.0f, -(146.0f + 96.0f) / 1000.0f, 96.0f));
    EXPECT_EQ(move->getFinishCondition()->getType(), 31);
    // The bot's lastLeg is still false, so this move ends by distance alone. The limit is 4 units,
    // where a move to a cover would use 2.5 at a speed of 5.
    own->position = move->getTarget() + Vec3(3.9f, 0.0f, 0.0f);
    EXPECT_TRUE(move->getFinishCondition()->evaluate(&bot));
    own->position = move->getTarget() + Vec3(4.1f, 0.0f, 0.0f);
    EXPECT_FALSE(move->getFinishCondition()->evaluate(&bot));
    // 4: release the axes; 6: watch the threat forever.
    EXPECT_NE(dynamic_cast<BAPAResetControls*>(steps[3]), nullptr);
    auto* watch = dynamic_cast<BAPFlowCWhile*>(steps[5]);
    ASSERT_NE(watch, nullptr);
    // The condition stays true, so this last step keeps the plan running until something replaces
    // it.
    EXPECT_EQ(watch->getCondition()->getType(), BAPConTrue::Type);
    auto* watchLook = dynamic_cast<BAPALookAtPosition*>(watch->getBody());
    ASSERT_NE(watchLook, nullptr);
    EXPECT_FLOAT_EQ(watchLook->getTolerance(), BBPTakeCoverInfantry::WatchTolerance);
}

// Walls of the object's frame: facing -z at z = -2, facing +z at z = 2.
const std::vector<Vec3> SouthWall{Vec3(-2, 0, -2), Vec3(-2, 2, -2), Vec3(2, 2, -2), Vec3(2, 0, -2)};
// The order of the corners sets the facing: the cross product of the first two edges points to +z
// here and to -z for SouthWall. Reversing a list would turn the wall round.
const std::vector<Vec3> NorthWall{Vec3(-2, 0, 2), Vec3(2, 0, 2), Vec3(2, 2, 2), Vec3(-2, 2, 2)};

TEST_F(CoverBuilders, TheCoverPointFacingTheThreatIsChosenAndTheFirstOnEqualScores)
{
    CoverWall both(*this, {SouthWall, NorthWall});
    ASSERT_EQ(coverPointCount(both.entry), 2);
    // The order in which the shape stores its points is not assumed; the index of the north one is
    // read from its direction.
    const i32 facingNorth = coverPointDirection(both.entry, 0).z > 0.0f ? 0 : 1;
    EXPECT_EQ(BBPTakeCoverInfantry::chooseCoverPoint(both.entry, Vec3(120.0f, 0.0f, 160.0f)), facingNorth);
    EXPECT_EQ(BBPTakeCoverInfantry::chooseCoverPoint(both.entry, Vec3(120.0f, 0.0f, 40.0f)), 1 - facingNorth);

    // Two identical walls give equal scores, so a later point has to be strictly better to replace
    // an earlier one.
    CoverWall twice(*this, {NorthWall, NorthWall});
    EXPECT_EQ(BBPTakeCoverInfantry::chooseCoverPoint(twice.entry, Vec3(120.0f, 0.0f, 160.0f)), 0);
    CoverWall none(*this, {});
    // A shape without walls has no points, and -1 reports that; callers must not use it as an
    // index.
    EXPECT_EQ(BBPTakeCoverInfantry::chooseCoverPoint(none.entry, Vec3(120.0f, 0.0f, 160.0f)), -1);
}

TEST_F(CoverBuilders, AtTheCoverTheSoldierTakesThePoseTheThreatsLineOfFireAllows)
{
    CoverWall wall(*this, {NorthWall});
    BBPTakeCoverInfantry builder(CoverPlanId, firetest::BotCount);
    // Due north of the wall, on the side NorthWall faces.
    const Vec3 threat(120.0f, 0.0f, 160.0f);
    builder.setCoverTargetPosition(&bot, threat, reference, wall.handle);
    BAPStatement* root = bot.take(builder.build(&bot));
    const std::vector<BAPStatement*> steps = stepsOf(root);
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_NE(dynamic_cast<BAPFlowCWhile*>(steps[0]), nullptr);
    EXPECT_NE(dynamic_cast<BAPAResetControls*>(steps[1]), nullptr);

    // The approach: a chosen pose beside the move, which ends on the last waypoint within r.
    const std::vector<BAPStatement*> approach = childrenOf(steps[2]);
    ASSERT_EQ(approach.size(), 2u);
    EXPECT_NE(dynamic_cast<BAPASoldierPose*>(approach[0]), nullptr);
    auto* move = dynamic_cast<BAPAMoveToFinding*>(approach[1]);
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->getFinishCondition()->getType(), BAPConOr::TypeId);
    EXPECT_TRUE(endsAt(move, 1.0f, true));
    EXPECT_FALSE(endsAt(move, 1.0f, false));
    EXPECT_FALSE(endsAt(move, 3.0f, true)) << "r = 2.5 for a speed of 5";

    // The pose at the spot: standing while the threat has no line of fire even standing.
    const std::vector<BAPStatement*> stance = childrenOf(steps[3]);
    ASSERT_EQ(stance.size(), 1u);
    auto* standingTest = dynamic_cast<BAPFlowCIf*>(stance[0]);
    ASSERT_NE(standingTest, nullptr);
    // A blocked world means the threat has no line of fire, so the condition is false and the else
    // branch, standing, is the one that applies.
    world.blocked = true;
    EXPECT_FALSE(standingTest->getCondition()->evaluate(&bot));
    auto* stand = dynamic_cast<BAPASoldierPose*>(standingTest->getElseBranch());
    ASSERT_NE(stand, nullptr);
    EXPECT_EQ(stand->getDefaultState(), 1);
    // Reached when a standing soldier could be hit. If a crouching one could be hit too, he lies
    // down (3); if not, crouching (2) is enough.
    auto* crouchedTest = dynamic_cast<BAPFlowCIf*>(standingTest->getThenBranch());
    ASSERT_NE(crouchedTest, nullptr);
    EXPECT_EQ(static_cast<BAPASoldierPose*>(crouchedTest->getThenBranch())->getDefaultState(), 3);
    EXPECT_EQ(static_cast<BAPASoldierPose*>(crouchedTest->getElseBranch())->getDefaultState(), 2);
    world.blocked = false;
    EXPECT_TRUE(standingTest->getCondition()->evaluate(&bot));

    // Then it watches the threat while the threat has no line of fire.
    auto* watch = dynamic_cast<BAPFlowCWhile*>(steps[4]);
    ASSERT_NE(watch, nullptr);
    // The world is still unblocked from the pose check, so the watch ends here. As it is the last
    // of the five steps, the plan then has nothing left to run.
    EXPECT_FALSE(watch->getCondition()->evaluate(&bot));
    world.blocked = true;
    EXPECT_TRUE(watch->getCondition()->evaluate(&bot));
}

TEST_F(CoverBuilders, WithNoFreeCellBehindTheCoverPointTheSoldierHeadsForThePointItself)
{
    CoverWall wall(*this, {NorthWall});
    const Vec3 threat(120.0f, 0.0f, 160.0f);
    BBPTakeCoverInfantry builder(CoverPlanId, firetest::BotCount);
    builder.setCoverTargetPosition(&bot, threat, reference, wall.handle);
    BAPAMoveToFinding* free = moveOf(bot.take(builder.build(&bot)), true);
    ASSERT_NE(free, nullptr);
    // Free cells: the walk starts at the point and runs sideways along the wall.
    EXPECT_NEAR(free->getTarget().z, 102.0f, 1.0f);
    // The request does not change, so with the first plan still installed the second build would
    // keep it and never look at the blocked cells.
    bot.install(nullptr);

    // The blocked area covers the cover point (120, 102) and reaches several cells beyond it on
    // each side, which leaves the walk no free cell.
    block([](i32 x, i32 z) { return x >= 110 && x <= 130 && z >= 95 && z <= 105; });
    BAPAMoveToFinding* blocked = moveOf(bot.take(builder.build(&bot)), true);
    ASSERT_NE(blocked, nullptr);
    // An exact match, unlike the check before: the fallback is the point itself, not the centre of
    // some cell near it.
    EXPECT_EQ(blocked->getTarget(), Vec3(120.0f, 0.0f, 102.0f));
}
} // namespace
} // namespace covertest
