// The aircraft's take-cover builder and behaviour: the evasion point beside the aircraft and
// the side drawn from the shared generator, the manoeuvre's tree run up to its flight, the
// running plan kept; the threat from remembered reports and sensed air units in front of the
// aircraft, and the score the behaviour stores.
#include "CoverTestSupport.h"
#include "WaypointTestSupport.h"

#include "AIBotActionPlan/BAPAAimAt.h"
#include "AIBotActionPlan/BAPAResetControls.h"
#include "AIBotActionPlan/BAPFlowCList.h"
#include "AIPlanInterpreter/BAPInterpreter.h"
#include "ai/AIRadio.h"
#include "ai/BehaviourRegistry.h"
#include "ai/behaviours/BBTakeCover3d.h"
#include "ai/plan/BAPMoveActions3d.h"
#include "ai/planbuilders/BBPTakeCover3d.h"
#include "foundation/Random.h"
#include "game/RadioMessages.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace aircraftcover
{
namespace
{
using namespace covertest;

constexpr i32 CoverPlanId = 8;

// The generator state whose next draw is r: r times the inverse of the multiplier, modulo
// 2^31 - 1.
i32 stateBefore(i32 r)
{
    const u64 p = u64(RandomGenerator::Modulus);
    u64 inverse = 1, base = 630360016u, e = p - 2;
    for (; e; e >>= 1, base = base * base % p)
        if (e & 1) inverse = inverse * base % p;
    return i32(u64(r) * inverse % p);
}

// A draw r of the shared generator giving the unit value u: (((r | 128) >> 7) + 1) / 2^24.
constexpr i32 DrawOfHalf = ((1 << 23) - 2) << 7;    // u = 0.5 exactly
constexpr i32 DrawAboveHalf = (1 << 23) << 7;       // u just above 0.5
constexpr i32 DrawSmall = 5 << 7;                   // u near 0
constexpr i32 DrawLarge = ((1 << 24) - 2) << 7;     // u = 1

// A bot's aircraft at (1000, 300, 2000) heading along +z with turn radius 50 and maximum
// speed 80; the shared generator is put back afterwards.
class AircraftFixture : public FireFixture
{
protected:
    AircraftFixture()
    {
        own->position = Vec3(1000, 300, 2000);
        own->heading = Vec3(0, 0, 1);
        TestMobile* mobile = own->get<TestMobile>();
        mobile->maxSpeed = 80.0f;
        mobile->turnRadius = 50.0f;
        abot.vehicle = own.handle;
    }
    ~AircraftFixture() override { globalRandomGenerator.setState(savedRandom); }

    i32 savedRandom = globalRandomGenerator.getState();
    behaviourtest::WaypointBot abot{1};
};

class TakeCover3dBuilder : public AircraftFixture
{
protected:
    TakeCover3dBuilder() { builder.enable(&abot); }
    // The plan's three steps.
    struct Plan
    {
        BAPFlowCSerial* root = nullptr;
        BAPAResetControls* release = nullptr;
        BAPARoll3d* roll = nullptr;
        BAPAMoveTo3d* flight = nullptr;
    };
    Plan build(i32 draw)
    {
        globalRandomGenerator.setState(stateBefore(draw));
        Plan p;
        p.root = dynamic_cast<BAPFlowCSerial*>(abot.take(builder.build(&abot)));
        if (!p.root || p.root->getChildren().size() != 3) return p;
        auto child = p.root->getChildren().begin();
        p.release = dynamic_cast<BAPAResetControls*>(*child++);
        p.roll = dynamic_cast<BAPARoll3d*>(*child++);
        p.flight = dynamic_cast<BAPAMoveTo3d*>(*child);
        return p;
    }
    // Whether the flight's arrival holds with the aircraft at the point.
    bool arrivedAt(BAPAMoveTo3d* flight, const Vec3& at)
    {
        const Vec3 was = own->position;
        own->position = at;
        const bool holds = flight->getFinishCondition()->evaluate(&abot);
        own->position = was;
        return holds;
    }

    BBPTakeCover3d builder{CoverPlanId, BotCount};
};

TEST_F(TakeCover3dBuilder, BreaksToTheSideTheDrawGivesTwiceTheTurnRadiusAway)
{
    struct Case
    {
        const char* name;
        i32 draw;
        f32 x;
        i32 rollSide;
    };
    const Case cases[] = {
        {"u near 0", DrawSmall, 1100.0f, 0},
        {"u exactly 0.5", DrawOfHalf, 1100.0f, 0},
        {"u just above 0.5", DrawAboveHalf, 900.0f, 1},
        {"u = 1", DrawLarge, 900.0f, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        abot.requestNewPlan();
        Plan p = build(c.draw);
        ASSERT_NE(p.flight, nullptr);
        ASSERT_NE(p.roll, nullptr);
        EXPECT_EQ(*p.flight->getTarget(), Vec3(c.x, 300.0f, 2000.0f));
        EXPECT_EQ(p.roll->getSide(), c.rollSide);
    }
}

TEST_F(TakeCover3dBuilder, ReleasesLookAndButtonsRollsAndFliesAtFullSpeedUntilAQuarterOfItAway)
{
    Plan p = build(DrawSmall);
    ASSERT_NE(p.root, nullptr);
    EXPECT_EQ(p.root->getParent(), &builder);
    ASSERT_NE(p.release, nullptr);
    ASSERT_NE(p.roll, nullptr);
    ASSERT_NE(p.flight, nullptr);
    for (BAPStatement* s : p.root->getChildren())
        EXPECT_EQ(s->getId(), CoverPlanId);
    EXPECT_FALSE(p.release->getResetAxes());
    EXPECT_TRUE(p.release->getResetMouseLook());
    EXPECT_TRUE(p.release->getResetButtons());
    EXPECT_EQ(p.roll->getAngle(), 4.712389f);
    EXPECT_EQ(p.roll->getMaxSpeed(), 80.0f);
    EXPECT_EQ(p.flight->getValueA(), 80.0f);
    EXPECT_EQ(p.flight->getValueB(), 80.0f);
    EXPECT_EQ(p.flight->getDesiredClearance(), 100.0f);
    // maxSpeed 80: arrival within 20, in three dimensions.
    const Vec3 S = *p.flight->getTarget();
    EXPECT_TRUE(arrivedAt(p.flight, S + Vec3(0, 19.9f, 0)));
    EXPECT_FALSE(arrivedAt(p.flight, S + Vec3(0, 20.1f, 0)));
}

TEST_F(TakeCover3dBuilder, TheRunningPlanIsKeptUntilItEndsAndEachNewPlanDrawsOnce)
{
    Plan first = build(DrawSmall);
    ASSERT_NE(first.root, nullptr);
    own->position = Vec3(0, 50, 0);
    const i32 state = globalRandomGenerator.getState();
    EXPECT_EQ(builder.build(&abot), first.root) << "whatever happened since";
    EXPECT_EQ(globalRandomGenerator.getState(), state) << "no draw for a kept plan";

    abot.requestNewPlan(); // the plan ended
    Plan second = build(DrawLarge);
    ASSERT_NE(second.flight, nullptr);
    EXPECT_NE(second.root, first.root);
    EXPECT_EQ(*second.flight->getTarget(), Vec3(-100.0f, 50.0f, 0.0f));
    EXPECT_EQ(globalRandomGenerator.getState(), DrawLarge) << "one draw";

    // Another builder's running plan is replaced.
    bool deleted = false;
    abot.giveRunningPlan(CoverPlanId + 1, &deleted);
    EXPECT_NE(build(DrawSmall).root, nullptr);
    EXPECT_TRUE(deleted);
}

TEST_F(TakeCover3dBuilder, NoPlanWhenDisabledOrWithoutTheMobileOrControlPart)
{
    for (AiPlugInType part : {AiPlugInType::Mobile, AiPlugInType::ControlInfo})
    {
        bool deleted = false;
        abot.giveRunningPlan(CoverPlanId + 1, &deleted);
        own->drop(part);
        const i32 state = globalRandomGenerator.getState();
        EXPECT_EQ(builder.build(&abot), nullptr);
        EXPECT_TRUE(deleted);
        EXPECT_EQ(globalRandomGenerator.getState(), state) << "no draw";
    }
    own->add<TestMobile>()->maxSpeed = 80.0f;
    own->add<TestControl>();
    builder.disable(&abot);
    bool deleted = false;
    abot.giveRunningPlan(CoverPlanId, &deleted);
    EXPECT_EQ(builder.build(&abot), nullptr);
    EXPECT_TRUE(deleted) << "a disabled bot's plan is deleted";
}

TEST_F(TakeCover3dBuilder, ThePlanRollsAndGoesOnToItsEvasionFlight)
{
    BAPInterpreter interpreter{BAPStatementTypeCount};
    for (BAPStatementType type : {BAPSTSerial, BAPSTResetControls, BAPSTRoll3d})
        interpreter.allowType(type, BLLFull);
    abot.interpreter = &interpreter;
    Plan p = build(DrawSmall);
    ASSERT_NE(p.flight, nullptr);
    for (BAPStatement* expected : {static_cast<BAPStatement*>(p.roll), static_cast<BAPStatement*>(p.flight)})
    {
        bool ok = true, finished = false;
        interpreter.execute(p.root, &abot, &ok, &finished);
        EXPECT_TRUE(ok);
        EXPECT_FALSE(finished);
        EXPECT_EQ(p.root->getCurrent(), expected);
    }
    abot.interpreter = nullptr;
}

TEST_F(TakeCover3dBuilder, TheAircraftTakeCoverBehaviourMakesItByItsVariantName)
{
    PlanBuilderBase* made = BehaviourRegistry::createListedPlanBuilder("BBTakeCover3d", "BBPTakeCover3d", 3);
    ASSERT_NE(dynamic_cast<BBPTakeCover3d*>(made), nullptr);
    EXPECT_EQ(made->getPlanId(), 3);
}

// ---- the behaviour

// The aircraft at (0, 100, 0) heading along +z, of a bot of side 1 that senses and remembers
// what the test gives it.
class TakeCover3dBehaviour : public AircraftFixture
{
protected:
    TakeCover3dBehaviour()
    {
        own->position = Vec3(0, 100, 0);
        cbot.vehicle = own.handle;
        cbot.side = 1;
    }
    // A sensed unit at the offset from the aircraft, of the side and information types, with a
    // unit part of the strength (none for a negative strength).
    AiHandle sensed(const Vec3& offset, i32 side, bool unitType, bool airType, f32 strength)
    {
        targets.push_back(std::make_unique<Filed>());
        Filed& t = *targets.back();
        t->position = own->position + offset;
        t->side = side;
        t->setType(ITUnit, unitType);
        t->setType(ITAir, airType);
        if (strength >= 0.0f) t->add<TestUnit>()->strengths.fill(strength);
        cbot.remember(t.handle, t->position);
        return t.handle;
    }
    f32 think(f32 weight = 1.0f) { return behaviour.think(&cbot, true, weight); }
    void forgetAll()
    {
        cbot.forget();
        for (DangerEventRecord& r : cbot.getDangerEvents())
            delete r.event;
        cbot.getDangerEvents().clear();
        builder.disable(&cbot);
    }

    plantest::StepClock clock;
    CoverBot cbot{1};
    BBTakeCover3d behaviour{4, 0, &builder, BotCount};
};

TEST_F(TakeCover3dBehaviour, SensedEnemyAircraftWeighByHowFarInFrontTheyAre)
{
    struct Unit
    {
        Vec3 offset;
        i32 side;
        bool unitType, airType;
        f32 strength;
    };
    struct Case
    {
        const char* name;
        std::vector<Unit> units;
        f32 threat;
    };
    const Case cases[] = {
        {"enemy aircraft straight ahead", {{{0, 0, 50}, 2, true, true, 3.0f}}, 6.0f},
        {"enemy aircraft abeam", {{{40, 0, 0}, 2, true, true, 3.0f}}, 3.0f},
        {"enemy aircraft straight behind", {{{0, 0, -50}, 2, true, true, 3.0f}}, 0.0f},
        {"enemy aircraft above and ahead", {{{0, 50, 50}, 2, true, true, 3.0f}}, 3.0f + 3.0f * 0.70710677f},
        {"friendly aircraft ahead", {{{0, 0, 50}, 1, true, true, 3.0f}}, 0.0f},
        {"enemy ahead without ITAir", {{{0, 0, 50}, 2, true, false, 3.0f}}, 0.0f},
        {"enemy ahead without ITUnit", {{{0, 0, 50}, 2, false, true, 3.0f}}, 0.0f},
        {"enemy aircraft ahead without unit part", {{{0, 0, 50}, 2, true, true, -1.0f}}, 0.0f},
        {"enemy on the aircraft", {{{0, 0, 0}, 2, true, true, 3.0f}}, 3.0f},
        {"two enemies ahead and behind", {{{0, 0, 50}, 2, true, true, 3.0f}, {{0, 0, -50}, 2, true, true, 5.0f}},
         6.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        forgetAll();
        for (const Unit& u : c.units)
            sensed(u.offset, u.side, u.unitType, u.airType, u.strength);
        EXPECT_NEAR(think(), c.threat, 1e-5f);
        EXPECT_NEAR(behaviour.getUtility(&cbot), c.threat, 1e-5f);
        EXPECT_EQ(builder.isEnabled(&cbot), c.threat > 0.0f);
        EXPECT_FALSE(behaviour.isDirty(&cbot));
    }
}

TEST_F(TakeCover3dBehaviour, RememberedReportsFadeWithTimeAndAddToTheSensedThreat)
{
    clock.time = 50.0f;
    cbot.addEvent(Vec3(), 4.0f, 50.0f, 1, 0.5f); // fresh: 4
    cbot.addEvent(Vec3(), 4.0f, 48.0f, 1, 0.5f); // two seconds old: 4 / 2
    EXPECT_FLOAT_EQ(think(), 6.0f);
    sensed({0, 0, 50}, 2, true, true, 1.0f);
    EXPECT_FLOAT_EQ(think(2.0f), 2.0f * (6.0f + 2.0f)) << "times the weight";
    EXPECT_TRUE(builder.isEnabled(&cbot));
}

// With nothing to weigh the behaviour answers one plus the radio level and leaves the utility
// its selector reads as it was: stored, the score would outbid an aircraft's idle flight while
// the builder, never enabled, gives the bot no plan.
TEST_F(TakeCover3dBehaviour, NothingSensedOrRememberedAnswersOnePlusTheRadioLevelAndKeepsTheUtility)
{
    struct Case
    {
        const char* name;
        f32 level;
        bool enabled;
    };
    for (const Case& c : {Case{"no radio message", 0.0f, false}, Case{"check your six heard", 0.5f, true}})
    {
        SCOPED_TRACE(c.name);
        AIRadio radio(BotCount);
        radio.setMessageValue(kv::game::RMLocalCheckYourSix, cbot.index, c.level);
        behaviour.reset(&cbot);
        if (c.enabled) builder.enable(&cbot);
        EXPECT_FLOAT_EQ(think(0.25f), 1.0f + c.level) << "the weight is not applied";
        EXPECT_EQ(behaviour.getUtility(&cbot), 0.0f) << "not stored";
        EXPECT_TRUE(behaviour.isDirty(&cbot)) << "dirty as it was";
        EXPECT_EQ(builder.isEnabled(&cbot), c.enabled) << "the builder is left as it is";
    }
    // A threat that has gone leaves its last utility.
    sensed({0, 0, 50}, 2, true, true, 1.0f);
    EXPECT_FLOAT_EQ(think(), 2.0f);
    forgetAll();
    builder.enable(&cbot);
    EXPECT_FLOAT_EQ(think(), 1.0f);
    EXPECT_FLOAT_EQ(behaviour.getUtility(&cbot), 2.0f);
    // With a threat the radio level raises the score.
    AIRadio radio(BotCount);
    radio.setMessageValue(kv::game::RMLocalCheckYourSix, cbot.index, 0.5f);
    sensed({0, 0, 50}, 2, true, true, 1.0f);
    EXPECT_FLOAT_EQ(think(), 2.0f * 1.5f);
}

TEST_F(TakeCover3dBehaviour, ZeroThreatDisablesZeroWeightKeepsTheBuilderAndTheCheapUpdateKeepsTheScore)
{
    sensed({0, 0, 50}, 2, true, true, 3.0f);
    EXPECT_FLOAT_EQ(think(), 6.0f);
    // The cheap update: the stored score while the builder is enabled, dirty cleared.
    behaviour.reset(&cbot);
    builder.enable(&cbot);
    think();
    EXPECT_FLOAT_EQ(behaviour.think(&cbot, false, 1.0f), 6.0f);
    EXPECT_FALSE(behaviour.isDirty(&cbot));
    // Weight 0: score 0 stored, the builder stays enabled.
    EXPECT_EQ(think(0.0f), 0.0f);
    EXPECT_EQ(behaviour.getUtility(&cbot), 0.0f);
    EXPECT_TRUE(builder.isEnabled(&cbot));
    // A threat of exactly 0 (the enemy straight behind) disables it.
    forgetAll();
    builder.enable(&cbot);
    sensed({0, 0, -50}, 2, true, true, 3.0f);
    EXPECT_EQ(think(), 0.0f);
    EXPECT_FALSE(builder.isEnabled(&cbot));
    EXPECT_FALSE(behaviour.isDirty(&cbot));
    // The cheap update of a disabled builder: 0.
    EXPECT_EQ(behaviour.think(&cbot, false, 1.0f), 0.0f);
    // Without its aircraft the bot scores 0.
    sensed({0, 0, 50}, 2, true, true, 3.0f);
    cbot.vehicle = NoAiHandle;
    EXPECT_EQ(think(), 0.0f);
    EXPECT_FALSE(builder.isEnabled(&cbot));
}

TEST_F(TakeCover3dBehaviour, AnOrderNamingTheUnitRaisesItsWeight)
{
    const AiHandle named = sensed({0, 0, 50}, 2, true, true, 3.0f);
    cbot.ordered = true;
    cbot.orderBehaviour = 4;
    cbot.state.setOrderFactor(2.0f);
    cbot.orderObjects = {u32(named)};
    EXPECT_FLOAT_EQ(think(), 12.0f);
    // An order of the behaviour naming no units raises the whole threat.
    cbot.orderObjects.clear();
    EXPECT_FLOAT_EQ(think(), 12.0f);
    // An order of another behaviour changes nothing.
    cbot.orderBehaviour = 5;
    EXPECT_FLOAT_EQ(think(), 6.0f);
}

TEST_F(TakeCover3dBehaviour, TheRegistryMakesItWithItsBuilder)
{
    line("aiSettings.setMaxNBots 4");
    line("aiSettings.setNBehaviours 2");
    line("aiSettings.setBehaviour 1 TakeCover");
    std::string error;
    std::unique_ptr<IBehaviour> made(BehaviourRegistry::getInstance()->constructBehaviour(
        "TakeCover", "BBTakeCover3d", "BBPTakeCover3d", 0, 0, "", nullptr, error));
    auto* cover = dynamic_cast<BBTakeCover3d*>(made.get());
    ASSERT_NE(cover, nullptr) << error;
    EXPECT_NE(dynamic_cast<BBPTakeCover3d*>(cover->getPlanBuilder()), nullptr);
}
} // namespace
} // namespace aircraftcover
