// The roam builders over a test vehicle: the ground plan built anew at every call and ending
// within four times the vehicle's radius, the aircraft plan's approach distance and its reuse
// for the same target, builds without the parts they need; and, for the medic, scout and roam
// builders alike, the registry's variants and the refusal of a builder without per-bot arrays.
#include "WaypointTestSupport.h"

#include "AIBotActionPlan/BAPInfoWrapper.h"
#include "ai/BehaviourRegistry.h"
#include "ai/plan/BAPMoveActions.h"
#include "ai/plan/BAPMoveActions3d.h"
#include "ai/planbuilders/BBPMedicAssist.h"
#include "ai/planbuilders/BBPRoam.h"
#include "ai/planbuilders/BBPScout.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <typeinfo>

namespace behaviourtest
{
namespace
{
constexpr i32 RoamPlanId = 14;

// Holds one ground and one air builder with the same plan id, and a target 200 units away along x.
// Tests change the radii, parts and handles and then build again.
class RoamBuilderTest : public WaypointVehicleFixture
{
protected:
    RoamBuilderTest()
    {
        targetPhysical = new plantest::FakePhysical(target.object);
        // The radius behind the expected approach distances: twice 3 is 6.
        targetPhysical->radius = 3.0f;
        target.object->file(targetPhysical);
        target.object->position = Vec3(200.0f, 0.0f, 0.0f);
    }
    // Enables the bot for the target, builds, installs the root and answers the move inside its
    // roam wrapper, or null if no such plan came back. The move belongs to the plan the bot now
    // holds, so it must not be used after another root is installed.
    BAPAMoveTo3dObject* flight(AiHandle to)
    {
        air.setRoamTarget(to, &bot);
        auto* root = dynamic_cast<BAPInfoWrapperRoam*>(bot.take(air.build(&bot)));
        return root ? dynamic_cast<BAPAMoveTo3dObject*>(root->getWrapped()) : nullptr;
    }

    BBPRoam2d ground{RoamPlanId, BotCount};
    BBPRoam3d air{RoamPlanId, BotCount};
    plantest::ObjectScope target;
    plantest::FakePhysical* targetPhysical = nullptr;
};

TEST_F(RoamBuilderTest, TheBuildersTellTheirKindAndTheirSetterEnablesTheBot)
{
    EXPECT_EQ(ground.getVehicleKind(), IRoamPlanBuilder::Roam2d);
    EXPECT_EQ(air.getVehicleKind(), IRoamPlanBuilder::Roam3d);
    // The other kind's setter is not theirs.
    ground.setRoamTarget(target.handle, &bot);
    // Both calls must leave the bot disabled: a position means nothing to the air builder and a
    // target nothing to the ground builder.
    air.setRoamPosition(&bot, Vec3(1.0f, 2.0f, 3.0f));
    EXPECT_FALSE(ground.isEnabled(&bot));
    EXPECT_FALSE(air.isEnabled(&bot));
    ground.setRoamPosition(&bot, Vec3(1.0f, 2.0f, 3.0f));
    air.setRoamTarget(target.handle, &bot);
    EXPECT_TRUE(ground.isEnabled(&bot));
    EXPECT_TRUE(air.isEnabled(&bot));
}

TEST_F(RoamBuilderTest, EveryGroundBuildReplacesThePlan)
{
    ground.setRoamPosition(&bot, Vec3(50.0f, 0.0f, 0.0f));
    bool deleted = false;
    // The running plan carries the builder's own id, so it is the likeliest one to be kept, and it
    // must be deleted all the same.
    bot.giveRunningPlan(RoamPlanId, &deleted);
    BAPStatement* first = ground.build(&bot);
    EXPECT_TRUE(deleted) << "a roam plan is never kept";
    // The build drops the old plan itself, and the new root is not the bot's until take installs
    // it.
    EXPECT_EQ(bot.plan, nullptr);
    ASSERT_NE(first, nullptr);
    bot.take(first);
    // This deletes the plan that first points to, so first must not be used from here on.
    BAPStatement* second = ground.build(&bot);
    EXPECT_EQ(bot.plan, nullptr) << "the first plan went with the second build";
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getParent(), &ground);
    bot.take(second);
    EXPECT_EQ(bot.inputResets, 0) << "the inputs are the bot's";

    // A disabled bot keeps what it has.
    ground.disable(&bot);
    // Disabling keeps the ground plan; the air builder deletes its plan in the same case.
    EXPECT_EQ(ground.build(&bot), nullptr);
    EXPECT_EQ(bot.plan, second);
}

TEST_F(RoamBuilderTest, TheGroundPlanEndsWithinFourTimesTheVehiclesRadius)
{
    const Vec3 at(50.0f, 10.0f, 20.0f);
    // Two radii show that the reach is scaled and not fixed: 4 x 2.5 = 10 and 4 x 1 = 4.
    for (const auto& [radius, reach] : {std::pair{2.5f, 10.0f}, {1.0f, 4.0f}})
    {
        SCOPED_TRACE(radius);
        // Set before the build, so that the plan is made with this round's radius.
        physical->radius = radius;
        ground.setRoamPosition(&bot, at);
        auto* move = dynamic_cast<BAPAMoveToFinding*>(bot.take(ground.build(&bot)));
        ASSERT_NE(move, nullptr);
        EXPECT_EQ(move->getTarget(), at);
        EXPECT_EQ(move->getId(), RoamPlanId);
        EXPECT_EQ(move->getControlMask(), 0xCu) << "drives with inputs 2 and 3";
        // Three-dimensional: the height counts.
        const Vec3 up(0.0f, 1.0f, 0.0f);
        // The vehicle is put straight above the goal, so height alone makes up the distance. At
        // exactly the reach the plan is finished; 0.01 further it is not.
        own.object->position = at + up * reach;
        EXPECT_TRUE(move->getFinishCondition()->evaluate(&bot));
        own.object->position = at + up * (reach + 0.01f);
        EXPECT_FALSE(move->getFinishCondition()->evaluate(&bot));
        // Back to the origin, so that each round builds its plan from the same place.
        own.object->position = Vec3();
    }
}

// The distance is twice the target's radius, except that it is 0 when the aircraft's radius is 0
// and the target has no mobile part. In the last case 6 is 2 x 3 from the target; twice the
// aircraft's own 1.5 would give 3.
TEST_F(RoamBuilderTest, TheApproachDistanceDependsOnTheTargetsMobilePart)
{
    const struct
    {
        const char* what;
        f32 ownRadius;
        bool targetMoves;
        f32 distance;
    } cases[] = {
        {"aircraft radius 0, moving target: twice its radius", 0.0f, true, 6.0f},
        {"aircraft radius 0, fixed target: 0", 0.0f, false, 0.0f},
        {"aircraft radius 1.5, fixed target: twice its radius", 1.5f, false, 6.0f},
    };
    // Made with a zero vector: it is having the part that counts as moving here.
    target.object->file(new plantest::SteadyMobile(target.object, Vec3()));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        physical->radius = c.ownRadius;
        // Takes the mobile part out for this round only; it is back when the optional goes out of
        // scope.
        std::optional<PartOut> fixed;
        if (!c.targetMoves) fixed.emplace(*target.object, AiPlugInType::Mobile);
        // Clears the bot's plan first. The target is the same in every round, so a running plan
        // would be kept and would show the previous round's distance.
        bot.take(nullptr);
        BAPAMoveTo3dObject* move = flight(target.handle);
        ASSERT_NE(move, nullptr);
        EXPECT_EQ(move->getFollowDistance(), c.distance);
        EXPECT_EQ(move->getTargetHandle(), target.handle);
        EXPECT_EQ(move->getDesiredClearance(), BBPRoamBase::FlightHeight);
        ASSERT_NE(move->getFinishCondition(), nullptr);
        EXPECT_EQ(move->getFinishCondition()->getType(), 28) << "ends when the bot senses the target";
    }
}

TEST_F(RoamBuilderTest, AnAircraftPlanIsKeptForTheSameTarget)
{
    plantest::ObjectScope other;
    // A target without a physical part gets no plan, so the second target needs one too.
    other.object->file(new plantest::FakePhysical(other.object));
    BAPAMoveTo3dObject* first = flight(target.handle);
    ASSERT_NE(first, nullptr);
    BAPStatement* root = bot.plan;
    EXPECT_EQ(root->getParent(), &air);
    EXPECT_EQ(dynamic_cast<BAPInfoWrapperRoam*>(root)->value, target.handle);
    // Still running and for the same target, so the build answers the very same root.
    EXPECT_EQ(air.build(&bot), root);

    air.setRoamTarget(other.handle, &bot);
    BAPStatement* next = air.build(&bot);
    // Unlike the ground builder, this one leaves the old plan in place while it assembles the
    // next.
    EXPECT_EQ(bot.plan, root) << "the bot replaces it when the new root comes back";
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, root);
    EXPECT_EQ(dynamic_cast<BAPInfoWrapperRoam*>(next)->value, other.handle);
    // Installing the new root deletes the old one, so root is dangling after this.
    bot.take(next);

    // A finished plan is not kept; a disabled bot loses its plan.
    bot.running = false;
    // The finished plan is still alive while the new one is built, so the two addresses cannot
    // coincide; take deletes it afterwards.
    EXPECT_NE(bot.take(air.build(&bot)), next);
    air.disable(&bot);
    EXPECT_EQ(air.build(&bot), nullptr);
    EXPECT_EQ(bot.plan, nullptr);
}

// Each case takes away one thing a build needs and expects null from it. The last two cases
// concern the target, which the ground builder does not use, so only the air builder is tried
// there.
TEST_F(RoamBuilderTest, BuildsWithoutTheirPartsAnswerNull)
{
    const struct
    {
        const char* what;
        std::optional<AiPlugInType> ownMissing;
        bool noVehicle;
        bool targetGone;
        bool targetWithoutPhysical;
        // Whether the ground builder must fail as well.
        bool groundToo;
    } cases[] = {
        {"no vehicle", std::nullopt, true, false, false, true},
        {"no physical part", AiPlugInType::Physical, false, false, false, true},
        {"no mobile part", AiPlugInType::Mobile, false, false, false, true},
        {"no control part", AiPlugInType::ControlInfo, false, false, false, true},
        {"a target that does not resolve", std::nullopt, false, true, false, false},
        {"a target without a physical part", std::nullopt, false, false, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        bot.take(nullptr);
        // Both go out of scope at the end of the round and put their parts back, so the cases do
        // not add up.
        std::optional<PartOut> ownOut, targetOut;
        if (c.ownMissing) ownOut.emplace(*own.object, *c.ownMissing);
        if (c.targetWithoutPhysical) targetOut.emplace(*target.object, AiPlugInType::Physical);
        bot.vehicle = c.noVehicle ? NoAiHandle : own.handle;
        // The setter enables the bot, so a null answer comes from what is missing and not from a
        // disabled bot.
        ground.setRoamPosition(&bot, Vec3(50.0f, 0.0f, 0.0f));
        if (c.groundToo)
        {
            EXPECT_EQ(ground.build(&bot), nullptr);
        }
        air.setRoamTarget(c.targetGone ? NoAiHandle : target.handle, &bot);
        EXPECT_EQ(air.build(&bot), nullptr);
    }
    // Everything back: both build.
    bot.vehicle = own.handle;
    // The counterpart to the cases: with the same calls and nothing missing, plans do come back,
    // so the nulls above were not due to the setup.
    EXPECT_NE(bot.take(ground.build(&bot)), nullptr);
    air.setRoamTarget(target.handle, &bot);
    EXPECT_NE(bot.take(air.build(&bot)), nullptr);
}
// Checks two things for each variant: the registry name yields the same class as direct
// construction, and a builder made for too many bots stays inert.
TEST_F(RoamBuilderTest, SupportBuildersComeByVariantAndRefuseWithoutTheirArrays)
{
    const struct
    {
        const char* variant;
        // Makes the variant directly for a given number of bots, which the registry call below
        // does not let the test choose.
        std::function<PlanBuilderBase*(i32 botCount)> make;
    } cases[] = {
        {"BBPMedicAssist", [](i32 n) { return new BBPMedicAssist(RoamPlanId, n); }},
        {"BBPScout", [](i32 n) { return new BBPScout(RoamPlanId, n); }},
        {"BBPScoutInfantery", [](i32 n) { return new BBPScoutInfantery(RoamPlanId, n); }},
        {"BBPRoam2d", [](i32 n) { return new BBPRoam2d(RoamPlanId, n); }},
        {"BBPRoam3d", [](i32 n) { return new BBPRoam3d(RoamPlanId, n); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.variant);
        PlanBuilderBase* made = BehaviourRegistry::getInstance()->createPlanBuilder(c.variant, 3);
        ASSERT_NE(made, nullptr);
        const std::unique_ptr<PlanBuilderBase> same(c.make(BotCount));
        // Compares the dynamic types, so a name registered for a related class would fail.
        EXPECT_EQ(typeid(*made), typeid(*same));
        EXPECT_EQ(made->getPlanId(), 3);

        // More bots than any array can hold: nothing is stored, no plan is built.
        const std::unique_ptr<PlanBuilderBase> refused(c.make(i32(PerBotArrays::MaxEntries) + 1));
        // The casts find which setters the builder has. Each must cope with having no arrays to
        // write to.
        if (auto* medic = dynamic_cast<IMedicPlanBuilder*>(refused.get())) medic->setPatient(&bot, own.handle, 0);
        if (auto* scout = dynamic_cast<IScoutPlanBuilder*>(refused.get())) scout->setScoutDirection(&bot, Vec3(1, 0, 0));
        if (auto* roam = dynamic_cast<IRoamPlanBuilder*>(refused.get()))
        {
            roam->setRoamPosition(&bot, Vec3());
            roam->setRoamTarget(target.handle, &bot);
        }
        // Enabled directly as well, so that staying disabled does not depend on what the setters
        // did.
        refused->enable(&bot);
        EXPECT_FALSE(refused->isEnabled(&bot));
        EXPECT_EQ(refused->build(&bot), nullptr);
    }
}
} // namespace
} // namespace behaviourtest
