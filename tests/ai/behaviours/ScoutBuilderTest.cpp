// The scout builders over a test vehicle: the stored direction, keeping or replacing a running
// plan by the direction's dot product, the vehicle tree (serial or parallel by the aim and
// drive inputs, inputs released at every build) and the soldier's tree with its pose
// threshold from the shared generator; the scout statement marking the bot.
#include "WaypointTestSupport.h"

#include "AIBotActionPlan/BAPASoldierPose.h"
#include "AIBotActionPlan/BAPCommands.h"
#include "AIBotActionPlan/BAPFlowCList.h"
#include "AIBotActionPlan/BAPInfoWrapper.h"
#include "ai/planbuilders/BBPScout.h"
#include "foundation/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace behaviourtest
{
namespace
{
// Both builders get this id as their plan id. The scout statement inside the tree is expected to
// have id 0 instead.
constexpr i32 ScoutPlanId = 12;

// Keeps the child order, so comparing the result with a vector checks the sequence as well as the
// set. A null list gives an empty vector, so a failed cast shows up as a mismatch and not as a
// crash.
std::vector<BAPStatementType> typesOf(const BAPFlowCList* list)
{
    std::vector<BAPStatementType> out;
    if (list)
        for (BAPStatement* c : list->getChildren())
            out.push_back(c->getType());
    return out;
}

class ScoutBuilderTest : public WaypointVehicleFixture
{
protected:
    // One test seeds the shared generator and soldier builds draw from it; putting the state back
    // keeps later tests in the same process independent of these.
    ~ScoutBuilderTest() override { globalRandomGenerator.setState(savedState); }

    // Setting the direction also enables the builder, so no separate enable is needed before the
    // build. The bot then holds the result as its running plan, which the next build may keep or
    // replace.
    BAPStatement* scout(BBPScout& builder, const Vec3& direction)
    {
        builder.setScoutDirection(&bot, direction);
        return bot.take(builder.build(&bot));
    }
    // Gives null for a null root, a root that is no scout wrapper or a wrapped statement that is
    // no list, so callers assert on the result before using it.
    static BAPFlowCList* nodeOf(BAPStatement* root)
    {
        auto* w = dynamic_cast<BAPInfoWrapperScout*>(root);
        return w ? dynamic_cast<BAPFlowCList*>(w->getWrapped()) : nullptr;
    }
    // The scouting part is the last child of the node because the controls are reset before it.
    static BAPFlowCParallel* scoutingOf(BAPStatement* root)
    {
        BAPFlowCList* node = nodeOf(root);
        return node && !node->getChildren().empty() ? dynamic_cast<BAPFlowCParallel*>(node->getChildren().back())
                                                    : nullptr;
    }

    // Initialised while the fixture is constructed, before a test body can seed the generator or
    // draw from it.
    i32 savedState = globalRandomGenerator.getState();
    BBPScout vehicleBuilder{ScoutPlanId, BotCount};
    BBPScoutInfantery soldierBuilder{ScoutPlanId, BotCount};
};

TEST_F(ScoutBuilderTest, TheDirectionIsStoredAsAUnitVectorAndEnablesTheBot)
{
    // (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8). A length of 1e-5 counts as no direction
    // and is stored as zero, not stretched to (1, 0, 0).
    const struct
    {
        Vec3 given, stored;
    } cases[] = {
        {{0.0f, 0.0f, 2.0f}, {0.0f, 0.0f, 1.0f}},
        {{3.0f, 0.0f, 4.0f}, {0.6f, 0.0f, 0.8f}},
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {{1e-5f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.given.x + c.given.z);
        // Disabled again for each case, so the check below proves that this very call enabled the
        // bot, even for a zero direction.
        vehicleBuilder.disable(&bot);
        vehicleBuilder.setScoutDirection(&bot, c.given);
        EXPECT_TRUE(vehicleBuilder.isEnabled(&bot));
        const Vec3 stored = vehicleBuilder.getScoutDirection(&bot);
        EXPECT_NEAR(stored.x, c.stored.x, 1e-6f);
        EXPECT_NEAR(stored.y, c.stored.y, 1e-6f);
        EXPECT_NEAR(stored.z, c.stored.z, 1e-6f);
    }
}

TEST_F(ScoutBuilderTest, ARunningPlanIsKeptOnlyForADirectionCloserThanTheLimit)
{
    // Directions after a plan for (0, 0, 1); a dot product of exactly 0.95 rebuilds.
    const f32 side95 = std::sqrt(1.0f - 0.95f * 0.95f);
    // The x part completes a unit vector, about 0.309 for 0.951 and 0.312 for 0.95, so normalising
    // should leave z as the wanted dot product.
    const f32 side951 = std::sqrt(1.0f - 0.951f * 0.951f);
    const struct
    {
        const char* what;
        Vec3 next;
        bool kept;
    } cases[] = {
        {"the same direction", {0.0f, 0.0f, 1.0f}, true},
        {"the same direction, longer", {0.0f, 0.0f, 5.0f}, true},
        {"a dot product of 0.951", {side951, 0.0f, 0.951f}, true},
        {"a dot product of exactly 0.95", {side95, 0.0f, 0.95f}, false},
        {"a right angle", {1.0f, 0.0f, 0.0f}, false},
    };
    // The cast gives both list elements the same pointer type, without which the braced list has
    // no deducible type.
    for (BBPScout* builder : {&vehicleBuilder, static_cast<BBPScout*>(&soldierBuilder)})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.what);
            // Drops the plan of the previous case; otherwise the first build could keep it and
            // return an old tree.
            bot.take(nullptr);
            // Stored as (0, 0, 1), so the dot product with the next direction is simply that
            // direction's z.
            BAPStatement* first = scout(*builder, Vec3(0.0f, 0.0f, 2.0f));
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(first->getParent(), builder);
            builder->setScoutDirection(&bot, c.next);
            // The exact float comparison is deliberate: if normalising moved z by one bit, the
            // case would no longer sit on the limit and would prove nothing about it.
            if (c.next.z == 0.95f)
            {
                ASSERT_EQ(builder->getScoutDirection(&bot).z, 0.95f) << "stored unchanged";
            }
            // Built without handing the result over, so that the bot's own plan can be looked at
            // first: still the old one if kept, null if replaced.
            BAPStatement* second = builder->build(&bot);
            EXPECT_EQ(bot.plan == first, c.kept) << "a replaced plan is dropped by the build";
            EXPECT_EQ(second == first, c.kept);
            ASSERT_NE(bot.take(second), nullptr);
            // A kept plan goes on with the direction it was built for. After the 0.951 case the
            // builder stores z = 0.951 while the plan still carries 1.0.
            const Vec3 carried = dynamic_cast<BAPInfoWrapperScout*>(second)->direction;
            EXPECT_FLOAT_EQ(carried.z, c.kept ? 1.0f : builder->getScoutDirection(&bot).z);
        }
}

TEST_F(ScoutBuilderTest, AFinishedOrDisabledPlanIsNotKept)
{
    ASSERT_NE(scout(vehicleBuilder, Vec3(0.0f, 0.0f, 1.0f)), nullptr);
    // The direction stays the same, so only the finished state can make the builder replace the
    // plan.
    bot.running = false;
    BAPStatement* second = vehicleBuilder.build(&bot);
    EXPECT_EQ(bot.plan, nullptr) << "the finished plan was dropped";
    ASSERT_NE(bot.take(second), nullptr);
    vehicleBuilder.disable(&bot);
    // A disabled builder returns no plan, yet the call still removes the one the bot is running.
    EXPECT_EQ(vehicleBuilder.build(&bot), nullptr);
    EXPECT_EQ(bot.plan, nullptr) << "deleted on the way out";
}

TEST_F(ScoutBuilderTest, TheVehicleTreeIsSerialWhenAimAndDriveShareAnInput)
{
    // The vehicle drives with inputs 2 and 3.
    const struct
    {
        const char* what;
        // Input 3 is also a drive input, so aiming and driving would compete for it and the node
        // has to be serial; 4 and no input at all leave both free to run side by side.
        i32 aimHorizontal;
        BAPStatementType node;
    } cases[] = {
        {"aims with its own input", 4, BAPSTParallel},
        {"aims with its turn input", 3, BAPSTSerial},
        {"has no aim input", PINoInput, BAPSTParallel},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        controls->aimHorizontalControl = PlayerInputMap(c.aimHorizontal);
        // The direction is the same in every case, so without this the running plan would be kept
        // together with the node type of the previous case.
        bot.take(nullptr);
        BAPStatement* root = scout(vehicleBuilder, Vec3(1.0f, 0.0f, 0.0f));
        BAPFlowCList* node = nodeOf(root);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->getType(), c.node);
        // The children are the same for both node types; only the way the node runs them differs.
        EXPECT_EQ(typesOf(node), (std::vector{BAPSTResetControls, BAPSTParallel}));
        EXPECT_EQ(typesOf(scoutingOf(root)), (std::vector{BAPSTICScout, BAPSTLookAt, BAPSTSense}));
        EXPECT_EQ(scoutingOf(root)->getChildren().front()->getId(), 0) << "the scout statement's id";
    }
}

TEST_F(ScoutBuilderTest, TheVehicleBuilderReleasesAxesAndButtonsAtEveryEnabledBuild)
{
    BAPStatement* first = scout(vehicleBuilder, Vec3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(bot.inputResets, 1);
    EXPECT_FALSE(bot.allGroupsReset) << "the look axes are kept";
    // Direction unchanged, so the same plan comes back, but the inputs are released a second time.
    EXPECT_EQ(bot.take(vehicleBuilder.build(&bot)), first);
    EXPECT_EQ(bot.inputResets, 2) << "also when the plan is kept";
    vehicleBuilder.disable(&bot);
    vehicleBuilder.build(&bot);
    EXPECT_EQ(bot.inputResets, 2);

    // The soldier's builder leaves the inputs to its plan.
    scout(soldierBuilder, Vec3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(bot.inputResets, 2);
}

TEST_F(ScoutBuilderTest, TheSoldierTreeAddsAPoseWithAThresholdDrawnFirst)
{
    const i32 start = 123456789;
    // A known start state lets the test replay the builder's draws below.
    globalRandomGenerator.setState(start);
    BAPStatement* root = scout(soldierBuilder, Vec3(0.0f, 0.0f, 1.0f));
    BAPFlowCList* node = nodeOf(root);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getType(), BAPSTSerial);
    EXPECT_EQ(typesOf(node), (std::vector{BAPSTResetControls, BAPSTParallel}));
    EXPECT_EQ(typesOf(scoutingOf(root)),
              (std::vector{BAPSTICScout, BAPSTLookAt, BAPSTSense, BAPSTSoldierPose}));

    // The threshold takes the first draw, the pose's own factor the second.
    RandomGenerator replay(start);
    // This draw must come before the parameter is constructed, since the constructor draws from
    // the same generator; swapping the two would give different numbers.
    const i32 threshold = BBPScoutInfantery::poseThreshold(replay.next());
    const BAPRandomizedParam expected(1, 3, f32(threshold), 2, 0.0f, 5.0f, replay);
    auto* pose = dynamic_cast<BAPASoldierPose*>(scoutingOf(root)->getChildren().back());
    ASSERT_NE(pose, nullptr);
    EXPECT_EQ(pose->getThreshold(), expected.getThreshold());
    EXPECT_EQ(pose->getDefaultState(), 1);
    EXPECT_EQ(pose->getHighState(), 3);
    EXPECT_EQ(pose->getLowState(), 2);
    // Equal end states show that the builder drew as often as the replay; one extra draw would set
    // them apart even with a matching threshold.
    EXPECT_EQ(globalRandomGenerator.getState(), replay.getState());
}

TEST_F(ScoutBuilderTest, ThePoseThresholdLiesInOneToTenForAnyGeneratorState)
{
    EXPECT_EQ(BBPScoutInfantery::poseThreshold(0), 1);
    EXPECT_EQ(BBPScoutInfantery::poseThreshold(RandomGenerator::Modulus), 10);
    EXPECT_EQ(BBPScoutInfantery::poseThreshold(RandomGenerator::Modulus / 2), 5);
    // The counter is wider than the argument, so the final step past Modulus cannot wrap. The
    // stride samples the range instead of walking all of it.
    for (i64 r = 0; r <= RandomGenerator::Modulus; r += 104729)
    {
        const i32 t = BBPScoutInfantery::poseThreshold(i32(r));
        ASSERT_GE(t, 1) << r;
        ASSERT_LE(t, 10) << r;
    }
}

TEST_F(ScoutBuilderTest, TheScoutStatementMarksTheBotAndSucceedsAtOnce)
{
    plantest::PlanBot marked;
    BAPICScout statement;
    bool ok = false, finished = false;
    EXPECT_TRUE(statement.execute(&marked, &ok, &finished));
    EXPECT_TRUE(marked.hasScouted());
    EXPECT_TRUE(ok);
    EXPECT_TRUE(finished);
}
} // namespace
} // namespace behaviourtest
