// The medic-assist builder over a test soldier with a med pack: the activation at the head of
// the plan, healing another unit (reach, the healing limit, re-planning, the wrapper's flag),
// healing oneself, the weapon choice, and the frame (plan kept for the same patient, inputs
// released only after a new tree, refusal without per-bot arrays).
#include "FireTestSupport.h"
#include "WaypointTestSupport.h"

#include "AIBotActionPlan/BAPATrigger.h"
#include "AIBotActionPlan/BAPFlowCIf.h"
#include "AIBotActionPlan/BAPFlowCList.h"
#include "AIBotActionPlan/BAPFlowCWhile.h"
#include "AIBotActionPlan/BAPInfoWrapper.h"
#include "AIPlanInterpreter/PlanInputs.h"
#include "ai/BehaviourRegistry.h"
#include "ai/plan/BAPMoveActions.h"
#include "ai/planbuilders/BBPMedicAssist.h"
#include "input/InputVocabulary.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace behaviourtest
{
namespace
{
// Builds plans with the medic-assist builder and takes the resulting trees apart, checking their
// shape and evaluating their conditions against test objects without an interpreter. A test sets
// up weapon or patient state, names the patient to the builder, builds, and hands the tree to the
// bot, which holds the plan and its record nodes and counts input resets. The tree is a target
// wrapper around a serial node ending in a loop, and static helpers walk down to that loop and its
// branch. A running plan is kept for the same patient, so tests that rebuild with changed state
// drop it first.
constexpr i32 MedicPlanId = 9;
constexpr i32 PackSlot = 1;

// Every statement of the tree, depth first.
void collectStatements(BAPStatement* s, std::vector<BAPStatement*>& out)
{
    // Absent parts come in as null, such as the else branch of a plan for healing oneself, so the
    // recursion ends here instead of being guarded at each call.
    if (!s) return;
    out.push_back(s);
    if (auto* w = dynamic_cast<BAPInfoWrapper*>(s)) collectStatements(w->getWrapped(), out);
    if (auto* l = dynamic_cast<BAPFlowCList*>(s))
        for (BAPStatement* c : l->getChildren())
            collectStatements(c, out);
    if (auto* loop = dynamic_cast<BAPFlowCWhile*>(s)) collectStatements(loop->getBody(), out);
    if (auto* branch = dynamic_cast<BAPFlowCIf*>(s))
    {
        collectStatements(branch->getThenBranch(), out);
        collectStatements(branch->getElseBranch(), out);
    }
}

// Counts by type tag, root included. A null root counts as 0, so a test that expects 0 first
// asserts that the tree is there.
int countOfType(BAPStatement* root, BAPStatementType type)
{
    std::vector<BAPStatement*> all;
    collectStatements(root, all);
    int n = 0;
    for (BAPStatement* s : all)
        n += s->getType() == type;
    return n;
}

class MedicAssistBuilderTest : public WaypointVehicleFixture
{
protected:
    // The numbers make reach come out at 5: 0.9 of the pack's range 5.0 is 4.5, plus the patient's
    // radius 0.5. The patient starts at x = 3 with health 0.5, so he is hurt and within reach
    // before a test changes anything. The pack has 50 rounds, well above the 2 at which firing
    // stops.
    MedicAssistBuilderTest()
    {
        own.object->file(new firetest::TestUnit(own.object));
        armament = new plantest::FakeArmament(own.object);
        own.object->file(armament);
        pack.weaponTemplate.healing = true;
        pack.weaponTemplate.maxRange = 5.0f;
        pack.weaponTemplate.weaponFire = PlayerInputMap(io::c_PIFire);
        for (i32 t = 0; t < 6; ++t)
            pack.weaponTemplate.setStrength(t, 10);
        pack.weapon.setMagazines({50});
        armament->weapons[PackSlot] = &pack.weapon;

        patient.object->position = Vec3(3.0f, 0.0f, 0.0f);
        patientPhysical = new firetest::TestPhysical(patient.object, CSTInfantry);
        patientPhysical->health = 0.5f;
        patientPhysical->radius = 0.5f;
        patient.object->file(patientPhysical);
        patientUnit = new firetest::TestUnit(patient.object);
        patient.object->file(patientUnit);
    }

    // The bot's plan for the patient (the bot installs it as its decision step does).
    BAPStatement* plan(AiHandle who, i32 preferred = PackSlot)
    {
        // The patient is named before each build, and no separate enable call is needed. The
        // result goes to the bot even when it is null, so a refused build also leaves the bot
        // without a plan.
        builder.setPatient(&bot, who, preferred);
        return bot.take(builder.build(&bot));
    }
    // Answers null for a null root or another kind of root, because dynamic_cast passes null
    // through. The helpers below rest on this, so a test can assert just the last node it asked
    // for.
    static BAPFlowCSerial* serialOf(BAPStatement* root)
    {
        auto* w = dynamic_cast<BAPInfoWrapperTarget*>(root);
        return w ? dynamic_cast<BAPFlowCSerial*>(w->getWrapped()) : nullptr;
    }
    static BAPStatement* child(BAPStatement* root, size_t k)
    {
        BAPFlowCSerial* serial = serialOf(root);
        // A missing or short list gives null rather than a step past its end, so a wrong tree
        // shows up as a failed assertion.
        if (!serial || k >= serial->getChildren().size()) return nullptr;
        return *std::next(serial->getChildren().begin(), std::ptrdiff_t(k));
    }
    // The loop is looked up as the last child, which fits both shapes of the plan: index 3 of 4
    // when healing another, index 1 of 2 when healing oneself.
    static BAPFlowCWhile* loopOf(BAPStatement* root)
    {
        BAPFlowCSerial* serial = serialOf(root);
        return serial ? dynamic_cast<BAPFlowCWhile*>(serial->getChildren().back()) : nullptr;
    }
    // The loop's branch on the rounds left.
    static BAPFlowCIf* roundsBranchOf(BAPStatement* root)
    {
        BAPFlowCWhile* loop = loopOf(root);
        return loop ? dynamic_cast<BAPFlowCIf*>(loop->getBody()) : nullptr;
    }

    BBPMedicAssist builder{MedicPlanId, BotCount};
    plantest::FakeArmament* armament = nullptr;
    plantest::TestWeapon pack{PINoInput};
    plantest::ObjectScope patient;
    firetest::TestPhysical* patientPhysical = nullptr;
    firetest::TestUnit* patientUnit = nullptr;
};

TEST_F(MedicAssistBuilderTest, TheActivationInputDecidesTheHeadOfTheSerialNode)
{
    // Inputs 0 to 51 give a trigger. For -1, 52 and 60 the head is the bare reset statement, not a
    // parallel node with a single child.
    const struct
    {
        const char* what;
        i32 activate;
        bool trigger;
    } cases[] = {
        {"none (52): the reset alone", PINoInput, false},
        {"an input: reset and trigger side by side", plantest::SelectTwo, true},
        {"input 51, the last one", 51, true},
        {"input 0", 0, true},
        {"a negative input: no trigger", -1, false},
        {"beyond the inputs: no trigger", 60, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Drops the plan of the previous case. The patient is the same in each case, so the
        // builder would otherwise hand back the running tree with the old activation input.
        bot.take(nullptr);
        pack.weaponTemplate.weaponActivate = PlayerInputMap(c.activate);
        BAPStatement* root = plan(patient.handle);
        BAPStatement* head = child(root, 0);
        ASSERT_NE(head, nullptr);
        if (!c.trigger)
        {
            EXPECT_EQ(head->getType(), BAPSTResetControls);
            continue;
        }
        auto* both = dynamic_cast<BAPFlowCParallel*>(head);
        ASSERT_NE(both, nullptr);
        ASSERT_EQ(both->getChildren().size(), 2u);
        EXPECT_EQ(both->getChildren().front()->getType(), BAPSTResetControls);
        auto* press = dynamic_cast<BAPATrigger*>(both->getChildren().back());
        ASSERT_NE(press, nullptr);
        EXPECT_EQ(press->getButtonId(), c.activate);
        // The shift needs a 64-bit one: input 51 sets bit 51, which a 32-bit value cannot hold.
        EXPECT_EQ(press->getControlMask(), u64(1) << c.activate);
    }
}

TEST_F(MedicAssistBuilderTest, HealingAnotherWalksIntoReachThenAimsAndFiresWhileHeIsHurt)
{
    BAPStatement* root = plan(patient.handle);
    ASSERT_NE(serialOf(root), nullptr);
    // The four steps are the head, the move, a second reset of the controls and the loop. The move
    // has to come before the loop, whose condition is false while the patient is out of reach.
    ASSERT_EQ(serialOf(root)->getChildren().size(), 4u);
    auto* move = dynamic_cast<BAPAMoveToObjectFinding*>(child(root, 1));
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->getTargetObjectHandle(), patient.handle);
    EXPECT_EQ(child(root, 2)->getType(), BAPSTResetControls);

    BAPFlowCIf* shots = roundsBranchOf(root);
    ASSERT_NE(shots, nullptr);
    // Aiming and firing share a parallel node, so the bot goes on facing the patient while it
    // presses fire. In a serial node one would have to wait for the other.
    auto* aimAndFire = dynamic_cast<BAPFlowCParallel*>(shots->getThenBranch());
    ASSERT_NE(aimAndFire, nullptr);
    ASSERT_EQ(aimAndFire->getChildren().size(), 2u);
    EXPECT_EQ(aimAndFire->getChildren().front()->getType(), BAPSTLookAt);
    auto* fire = dynamic_cast<BAPATrigger*>(aimAndFire->getChildren().back());
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->getButtonId(), io::c_PIFire);
    EXPECT_EQ(fire->getControlMask(), planInputMask(io::c_PIFire));
    ASSERT_NE(shots->getElseBranch(), nullptr);
    EXPECT_EQ(shots->getElseBranch()->getType(), BAPSTLookAt);

    // Fire while the magazine holds more than 2 rounds; at 2 the bot only aims.
    for (const auto& [rounds, fires] : {std::pair{50, true}, {3, true}, {2, false}, {0, false}})
    {
        // The tree is not rebuilt for each count: the branch reads the magazine when it is
        // evaluated, so a plan already running notices that the rounds run low.
        pack.weapon.setMagazines({rounds});
        EXPECT_EQ(shots->getCondition()->evaluate(&bot), fires) << rounds;
    }

    // The loop runs while the patient is there, hurt (0.95 included) and within reach.
    BAPCondition* treating = loopOf(root)->getCondition();
    // Both limits are inclusive: 0.95 runs and 0.951 stops, 5.0 runs and 5.01 stops. Each row that
    // stops breaks one condition and keeps the other, so a failure points at the health or the
    // distance test.
    const struct
    {
        const char* what;
        f32 health;
        f32 x;
        bool runs;
    } cases[] = {
        {"hurt and near", 0.5f, 3.0f, true},
        {"exactly at the healing limit", 0.95f, 3.0f, true},
        {"just above it", 0.951f, 3.0f, false},
        {"healed", 1.0f, 3.0f, false},
        {"on the edge of reach (4.5 + 0.5)", 0.5f, 5.0f, true},
        {"beyond reach", 0.5f, 5.01f, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        patientPhysical->health = c.health;
        patient.object->position = Vec3(c.x, 0.0f, 0.0f);
        EXPECT_EQ(treating->evaluate(&bot), c.runs);
    }
}

// Reach is 0.9 of the pack's range 5.0 plus the patient's radius: 4.5 + 0.5 = 5.0, 4.5 + 3.0 =
// 7.5, and 4.5 for a radius of 0.
TEST_F(MedicAssistBuilderTest, ReachGrowsWithThePatientsRadiusAndTheMoveReplansAfterHalfOfIt)
{
    for (const auto& [radius, reach] : {std::pair{0.5f, 5.0f}, {3.0f, 7.5f}, {0.0f, 4.5f}})
    {
        SCOPED_TRACE(radius);
        patientPhysical->radius = radius;
        // Puts the patient back before the build, because the re-plan condition measures from
        // where he stood when the plan was made, and the previous round left him elsewhere.
        patient.object->position = Vec3(3.0f, 0.0f, 0.0f);
        bot.take(nullptr);
        BAPStatement* root = plan(patient.handle);
        auto* move = dynamic_cast<BAPAMoveToObjectFinding*>(child(root, 1));
        ASSERT_NE(move, nullptr);
        EXPECT_FLOAT_EQ(move->getApproachDistance(), reach);
        EXPECT_EQ(move->getCloseDistance(), 0.0f);
        // The move ends within reach.
        patient.object->position = Vec3(reach, 0.0f, 0.0f);
        EXPECT_TRUE(move->getFinishCondition()->evaluate(&bot));
        // The step of 0.05 past the edge is wide enough that float rounding cannot decide the
        // result, while the edge itself still counts as reached.
        patient.object->position = Vec3(reach + 0.05f, 0.0f, 0.0f);
        EXPECT_FALSE(move->getFinishCondition()->evaluate(&bot));

        // Re-planned once the patient has moved more than half the reach from where it was.
        BAPCondition* moved = move->getReplanCondition();
        ASSERT_NE(moved, nullptr);
        // For a reach of 5.0 the threshold lies at 3 + 2.5 = 5.5, so 5.45 keeps the path and 5.55
        // asks for a new one. For 7.5 it lies at 6.75, for 4.5 at 5.25.
        patient.object->position = Vec3(3.0f + 0.5f * reach - 0.05f, 0.0f, 0.0f);
        EXPECT_FALSE(moved->evaluate(&bot));
        patient.object->position = Vec3(3.0f + 0.5f * reach + 0.05f, 0.0f, 0.0f);
        EXPECT_TRUE(moved->evaluate(&bot));
    }
}

TEST_F(MedicAssistBuilderTest, HealingOneselfNeitherMovesNorAims)
{
    // The bot's own health counts here, since its own handle is passed as the patient. The other
    // object stays hurt throughout and must not influence the loop.
    physical->health = 0.5f;
    BAPStatement* root = plan(own.handle);
    ASSERT_NE(serialOf(root), nullptr);
    // The head and the loop remain; the move and the reset that follows it are left out.
    ASSERT_EQ(serialOf(root)->getChildren().size(), 2u);
    EXPECT_EQ(child(root, 0)->getType(), BAPSTResetControls);
    EXPECT_EQ(countOfType(root, BAPSTMoveToObject), 0);
    EXPECT_EQ(countOfType(root, BAPSTLookAt), 0);
    // The cast needs no check of its own: serialOf found a serial node above, which it can do only
    // through this wrapper type.
    EXPECT_FALSE(dynamic_cast<BAPInfoWrapperTarget*>(root)->flag);

    BAPFlowCIf* shots = roundsBranchOf(root);
    ASSERT_NE(shots, nullptr);
    auto* fire = dynamic_cast<BAPATrigger*>(shots->getThenBranch());
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->getButtonId(), io::c_PIFire);
    // With 2 rounds or fewer the branch has nothing to do. When healing another, this place holds
    // the look that keeps him in view.
    EXPECT_EQ(shots->getElseBranch(), nullptr);
    BAPCondition* hurt = loopOf(root)->getCondition();
    // There is no reach to test here, so health alone decides whether the loop goes on.
    for (const auto& [health, runs] : {std::pair{0.5f, true}, {0.95f, true}, {0.96f, false}})
    {
        physical->health = health;
        EXPECT_EQ(hurt->evaluate(&bot), runs) << health;
    }
    for (const auto& [rounds, fires] : {std::pair{3, true}, {2, false}})
    {
        pack.weapon.setMagazines({rounds});
        EXPECT_EQ(shots->getCondition()->evaluate(&bot), fires) << rounds;
    }
}

TEST_F(MedicAssistBuilderTest, AFireInputOutsideTheInputsGivesNoTrigger)
{
    pack.weaponTemplate.weaponFire = PlayerInputMap(70);
    BAPStatement* root = plan(patient.handle);
    ASSERT_NE(roundsBranchOf(root), nullptr);
    // Counts over the whole tree, so the head is covered as well: the fixture's pack has no
    // activation input, which leaves the fire trigger as the one that could appear.
    EXPECT_EQ(countOfType(root, BAPSTTrigger), 0);
    // The parallel node is kept even with one child, unlike the head of the plan, which becomes a
    // bare reset when there is no trigger.
    auto* aim = dynamic_cast<BAPFlowCParallel*>(roundsBranchOf(root)->getThenBranch());
    ASSERT_NE(aim, nullptr);
    EXPECT_EQ(aim->getChildren().size(), 1u) << "the look alone";
}

TEST_F(MedicAssistBuilderTest, TheWrapperCarriesPatientSlotAndTheUnitFlag)
{
    const struct
    {
        const char* what;
        bool playerControlled;
        bool unitPart;
        bool flag;
    } cases[] = {
        {"a patient in no player's control", false, true, true},
        {"a patient under player control", true, true, false},
        {"a patient without a unit part", false, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        patientUnit->occupied = c.playerControlled;
        // An optional lets one case take the unit part out while the others leave it in place. It
        // is destroyed at the end of each round, so the removal does not outlast its case.
        std::optional<PartOut> noUnit;
        if (!c.unitPart) noUnit.emplace(*patient.object, AiPlugInType::Unit);
        bot.take(nullptr);
        auto* root = dynamic_cast<BAPInfoWrapperTarget*>(plan(patient.handle));
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->getId(), MedicPlanId);
        EXPECT_EQ(root->targetHandle, patient.handle);
        // The wrapper carries the slot of the weapon chosen, which can differ from the preferred
        // slot passed in, as the next test shows.
        EXPECT_EQ(root->value1, PackSlot);
        EXPECT_EQ(root->value2, -1);
        EXPECT_EQ(root->flag, c.flag);
        EXPECT_EQ(root->getParent(), &builder);
    }
}

TEST_F(MedicAssistBuilderTest, OnlyHealingWeaponsAreChosen)
{
    // A strong rifle in the preferred slot 0 heals nobody: the pack in slot 1 is chosen.
    plantest::TestWeapon rifle{PINoInput};
    // The rifle beats the pack in range and strength and sits in the preferred slot, so neither
    // preference nor strength can explain the choice of the pack.
    rifle.weaponTemplate.maxRange = 100.0f;
    for (i32 t = 0; t < 6; ++t)
        rifle.weaponTemplate.setStrength(t, 100);
    rifle.weapon.setMagazines({30});
    armament->weapons[0] = &rifle.weapon;
    auto* root = dynamic_cast<BAPInfoWrapperTarget*>(plan(patient.handle, 0));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->value1, PackSlot);

    // Without the pack there is no plan, and the inputs stay as they were.
    bot.take(nullptr);
    // The rifle stays in slot 0, so the null plan below also shows that the builder does not fall
    // back on a weapon that cannot heal.
    armament->weapons[PackSlot] = nullptr;
    // The build above has already released the inputs once, so the count is compared with its
    // value here and not with 0.
    const int resets = bot.inputResets;
    EXPECT_EQ(plan(patient.handle, 0), nullptr);
    EXPECT_EQ(bot.inputResets, resets);
}

TEST_F(MedicAssistBuilderTest, APlanIsKeptForTheSamePatientAndInputsAreReleasedAfterANewTree)
{
    BAPStatement* first = plan(patient.handle);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(bot.inputResets, 1);
    EXPECT_TRUE(bot.allGroupsReset);
    EXPECT_EQ(bot.nodes.size(), 2u) << "the weapon and rounds records";

    // The same patient: the running plan, nothing reset.
    EXPECT_EQ(plan(patient.handle), first);
    EXPECT_EQ(bot.inputResets, 1);

    // A finished plan is built anew.
    bot.running = false;
    // Names the patient and builds without the plan helper, which would install the new tree at
    // once and hide that the build itself had dropped the finished one.
    builder.setPatient(&bot, patient.handle, PackSlot);
    BAPStatement* again = builder.build(&bot);
    EXPECT_EQ(bot.plan, nullptr) << "the finished plan was dropped";
    EXPECT_NE(bot.take(again), nullptr);
    EXPECT_EQ(bot.inputResets, 2);
    // Still two records, not four: those of the finished plan went before the new ones were added.
    EXPECT_EQ(bot.nodes.size(), 2u);

    // A patient that does not resolve: the plan and the records go, no plan comes and the
    // inputs are left alone.
    EXPECT_EQ(plan(NoAiHandle), nullptr);
    EXPECT_EQ(bot.plan, nullptr);
    EXPECT_TRUE(bot.nodes.empty());
    EXPECT_EQ(bot.inputResets, 2);
}

TEST_F(MedicAssistBuilderTest, BuildsWithoutWhatTheyNeedAnswerNull)
{
    const struct
    {
        const char* what;
        std::optional<AiPlugInType> missing;
        bool noObject;
        i32 packRounds;
    } cases[] = {
        {"no own object", std::nullopt, true, 50},
        {"own object without a unit part", AiPlugInType::Unit, false, 50},
        {"own object without a mobile part", AiPlugInType::Mobile, false, 50},
        {"no armament", AiPlugInType::Armament, false, 50},
        {"an empty pack", std::nullopt, false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        bool deleted = false;
        // The running plan carries another builder's id, so it cannot be taken for reuse. Each
        // case gets a new one and its own flag, which shows that the refusal itself deletes it.
        bot.giveRunningPlan(MedicPlanId + 1, &deleted);
        std::optional<PartOut> out;
        if (c.missing) out.emplace(*own.object, *c.missing);
        bot.vehicle = c.noObject ? NoAiHandle : own.handle;
        // A pack with 0 rounds is refused although its slot is filled and it is the preferred one.
        pack.weapon.setMagazines({c.packRounds});
        builder.setPatient(&bot, patient.handle, PackSlot);
        EXPECT_EQ(builder.build(&bot), nullptr);
        EXPECT_TRUE(deleted) << "the old plan is dropped";
        EXPECT_EQ(bot.plan, nullptr);
        // The bot is shared by all cases, so 0 here means that no case so far has released the
        // inputs.
        EXPECT_EQ(bot.inputResets, 0);
    }
    bot.vehicle = own.handle;
}

TEST_F(MedicAssistBuilderTest, ADisabledBotLosesItsPlan)
{
    ASSERT_NE(plan(patient.handle), nullptr);
    builder.disable(&bot);
    // Builds without naming the patient again, since that would prepare the builder for this bot
    // anew and undo the disable.
    EXPECT_EQ(builder.build(&bot), nullptr);
    EXPECT_EQ(bot.plan, nullptr);
    EXPECT_TRUE(bot.nodes.empty());
}
} // namespace
} // namespace behaviourtest
