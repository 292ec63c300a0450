/*
 * Pins down the parts from which bot behaviours are configured: utility curves, the binding of
 * behaviour names to ids, constant conditions and bit sets, and also the manager that sweeps the
 * players in small steps. Several tests type aiSettings lines into the console and then read the
 * registry, settings or manager objects behind them, which are shared instances. Order matters
 * there: counts and limits must be set before names or defaults are accepted, and some steps first
 * check that an early line has no effect.
 */
#include "AiTestSupport.h"

#include "KVMainNewRend/services/AISettingsService.h"
#include "ai/AILifecycle.h"
#include "ai/AISettings.h"
#include "ai/BAPConConstant.h"
#include "ai/BehaviourRegistry.h"
#include "ai/BitArray.h"
#include "ai/LODManager.h"
#include "game/KVPlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

namespace
{
using AiBehavioursTest = aitest::AiFixture;

TEST(AiCurves, CurvesGiveTheirValuesAndClampOnlyBelowZero)
{
    const f32 inf = std::numeric_limits<f32>::infinity();
    struct Case
    {
        const char* name;
        std::shared_ptr<UtilityCurve> curve;
        f32 x;
        f32 expected; // NaN: not a number expected
    };
    // A linear curve is cut off at 0: -1 * 3 + 2 is -1 and reads as 0, while a constant of -5
    // passes unchanged. With the third parameter 1 and the fourth 0, the inverse curve fits the
    // first parameter over x plus the second: 1 / (1 + 1) is 0.5, 1 / 0 stays infinite, -1 / 0 is
    // cut to 0 and 0 / 0 stays NaN.
    const Case cases[] = {
        {"linear -1 2 at 0", std::make_shared<UCLinear>(-1.0f, 2.0f), 0.0f, 2.0f},
        {"linear -1 2 at 1", std::make_shared<UCLinear>(-1.0f, 2.0f), 1.0f, 1.0f},
        {"linear -1 2 at 2", std::make_shared<UCLinear>(-1.0f, 2.0f), 2.0f, 0.0f},
        {"linear -1 2 at 3", std::make_shared<UCLinear>(-1.0f, 2.0f), 3.0f, 0.0f},
        {"constant -5", std::make_shared<UCConstant>(-5.0f), 123.0f, -5.0f},
        {"xinverse 1 1 1 0 at 0", std::make_shared<UCXInverse>(1.0f, 1.0f, 1.0f, 0.0f), 0.0f, 1.0f},
        {"xinverse 1 1 1 0 at 1", std::make_shared<UCXInverse>(1.0f, 1.0f, 1.0f, 0.0f), 1.0f, 0.5f},
        {"xinverse 1 0 1 0 at 0", std::make_shared<UCXInverse>(1.0f, 0.0f, 1.0f, 0.0f), 0.0f, inf},
        {"xinverse -1 0 1 0 at 0", std::make_shared<UCXInverse>(-1.0f, 0.0f, 1.0f, 0.0f), 0.0f, 0.0f},
        {"xinverse 0 0 1 0 at 0", std::make_shared<UCXInverse>(0.0f, 0.0f, 1.0f, 0.0f), 0.0f, NAN},
    };
    for (const Case& c : cases)
    {
        const f32 v = c.curve->value(c.x);
        // NaN compares unequal even to itself, so EXPECT_EQ could never pass for that row.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(v)) << c.name;
        else
            EXPECT_EQ(v, c.expected) << c.name;
    }
}

TEST_F(AiBehavioursTest, NamesBindToIdsWithinTheBehaviourCount)
{
    BehaviourRegistry& r = *BehaviourRegistry::getInstance();
    EXPECT_EQ(r.getBehaviourId("Idle"), -1);
    EXPECT_EQ(line("aiSettings.getBehaviour 0"), "");
    r.setBehaviourName(0, "Early");
    EXPECT_EQ(r.getBehaviourId("Early"), -1) << "no behaviour count yet";

    line("aiSettings.setNBehaviours 8");
    line("aiSettings.setBehaviour 3 Attack");
    EXPECT_EQ(r.getBehaviourId("Attack"), 3);
    for (u32 id = 0; id < 3; ++id)
        EXPECT_EQ(r.getBehaviourName(id), "") << id;
    EXPECT_EQ(line("aiSettings.getBehaviour 3"), "Attack");
    EXPECT_EQ(line("aiSettings.getBehaviour 4"), "");

    // Names and ids are looked up separately: the id reads back its latest name, B, while the
    // replaced name A still finds id 2.
    line("aiSettings.setBehaviour 2 A");
    line("aiSettings.setBehaviour 2 B");
    EXPECT_EQ(r.getBehaviourName(2), "B");
    EXPECT_EQ(r.getBehaviourId("A"), 2);
    EXPECT_EQ(r.getBehaviourId("B"), 2);
    // With a count of 8 the valid ids are 0 to 7, so these two lie just outside at either end.
    for (const char* bad : {"aiSettings.setBehaviour -1 Minus", "aiSettings.setBehaviour 8 Eight"})
        line(bad);
    EXPECT_EQ(r.getBehaviourId("Minus"), -1);
    EXPECT_EQ(r.getBehaviourId("Eight"), -1);

    lines("aiSettings.setNVehiclesTypes 1\naiSettings.setVehicle 0 kv_soldier");
    // The behaviour at Attack's id shows which default the lines set.
    auto* attack = new aitest::StubBehaviour;
    aiSettingsObject()->setBehaviourObject(0, 3, attack);
    // A default needs a bot limit, a known vehicle and a bound behaviour name. Each of the three
    // is missing once before the last call succeeds.
    line("aiSettings.setVehicleDefaultBehaviour kv_soldier Attack");
    EXPECT_EQ(aiSettingsObject()->getDefaultBehaviour(0), nullptr) << "no bot limit yet";
    line("aiSettings.setMaxNBots 8");
    for (const char* ignored : {"aiSettings.setVehicleDefaultBehaviour nobody Attack",
                                "aiSettings.setVehicleDefaultBehaviour kv_soldier Unbound"})
        line(ignored);
    EXPECT_EQ(aiSettingsObject()->getDefaultBehaviour(0), nullptr);
    line("aiSettings.setVehicleDefaultBehaviour kv_soldier Attack");
    EXPECT_EQ(aiSettingsObject()->getDefaultBehaviour(0), attack);
    // One row per behaviour id follows the vehicle, eight here, with ids 2 and 3 named B and
    // Attack and the others blank.
    EXPECT_EQ(
        line("aiSettings.showAISettings"),
        "Number of vehicle types: 1\nMaximum number of bots: 8\nNumber of behaviours: 8\n"
        "World size (x,z): (0, 0)\nVehicle 'kv_soldier'\n{\n  , HasGenerator=FALSE\n  , HasGenerator=FALSE\n"
        "  B, HasGenerator=FALSE\n  Attack, HasGenerator=FALSE\n  , HasGenerator=FALSE\n"
        "  , HasGenerator=FALSE\n  , HasGenerator=FALSE\n  , HasGenerator=FALSE\n");
}

TEST_F(AiBehavioursTest, ConstructBehaviourRefusesUnboundNamesAndUnknownTypes)
{
    BehaviourRegistry& r = *BehaviourRegistry::getInstance();
    line("aiSettings.setNBehaviours 4");
    line("aiSettings.setBehaviour 1 Fire");
    struct Case
    {
        const char* name;
        const char* type;
        const char* error;
    };
    // A name without an id and a bound name with an unknown type give different errors. A type in
    // the wrong case counts as unknown.
    const Case cases[] = {
        {"Attack", "BBFire", "Error: Behaviour 'Attack' doesn't exist"},
        {"Fire", "BBNothing", "AIConsole::constructBehaviour, internal error"},
        {"Fire", "bbfire", "AIConsole::constructBehaviour, internal error"},
    };
    for (const Case& c : cases)
    {
        std::string error;
        EXPECT_EQ(r.constructBehaviour(c.name, c.type, "BBPFire2d", 0, 0, "", nullptr, error), nullptr)
            << c.name;
        EXPECT_EQ(error, c.error) << c.name << " " << c.type;
    }
    EXPECT_TRUE(BehaviourRegistry::maskBits(0).empty());
    // 0x80000005 has bits 31, 2 and 0 set; the answer lists them from the lowest up.
    EXPECT_EQ(BehaviourRegistry::maskBits(0x80000005u), (std::vector<u8>{0, 2, 31}));

    ASSERT_EQ(BehaviourRegistry::typeRows().size(), 20u);
    line("aiSettings.createUCLinear lin -1 2");
    ASSERT_NE(r.findCurve("lin"), nullptr);
    EXPECT_EQ(r.findCurve("lin")->value(0), 2.0f);
    EXPECT_EQ(r.findCurve("lin")->value(1), 1.0f);
    EXPECT_EQ(r.findCurve("lin")->value(3), 0.0f);
    line("aiSettings.createUCConstant c -5");
    line("aiSettings.createUCXInverse x 1 1 1 0");
    EXPECT_EQ(r.findCurve("x")->value(1), 0.5f);
    line("aiSettings.createUCLinear short 1");
    EXPECT_EQ(r.findCurve("short"), nullptr) << "exactly its argument count";

    // A curve held by a behaviour outlives its replacement; the rest are freed.
    std::shared_ptr<UtilityCurve> held = r.findCurve("lin");
    for (int i = 0; i < 1000; ++i)
        r.createUCLinear("lin", f32(i), 0.0f);
    EXPECT_EQ(held->value(1), 1.0f);
    EXPECT_EQ(r.findCurve("lin")->value(1), 999.0f);

    // Clearing drops the curves and name bindings of a setup; the loop below checks that the
    // factory rows stay.
    EXPECT_TRUE(r.clear());
    EXPECT_EQ(r.findCurve("lin"), nullptr);
    EXPECT_EQ(r.getBehaviourId("Fire"), -1);
    for (const auto& row : BehaviourRegistry::typeRows())
        EXPECT_TRUE(r.hasFactoryRow(row.typeName)) << row.typeName << " kept by clear";
}

TEST(AiConditions, ConstantConditionsAnswerForAnyBotAndComeFromTheirPools)
{
    BAPConTrue* yes = new BAPConTrue;
    BAPConFalse* no = new BAPConFalse;
    EXPECT_TRUE(yes->evaluate(nullptr));
    EXPECT_FALSE(no->evaluate(nullptr));
    EXPECT_EQ(yes->getType(), 34);
    EXPECT_EQ(no->getType(), 6);
    EXPECT_EQ(BAPConTrue::pool().getItemSize(), sizeof(BAPConTrue));
    delete yes;
    delete no;
}

TEST(AiBitArray, BitsLandInTheirWords)
{
    // Words hold 32 bits: bit 33 is bit 1 of word 1, hence the value 2. With 64 bits the last
    // index is 63, and 33 bits round up to two words.
    BitArray bits(64);
    bits.set(0);
    EXPECT_EQ(bits.getWords()[0], 1u);
    bits.set(33);
    EXPECT_EQ(bits.getWords()[1], 2u);
    bits.set(33);
    EXPECT_EQ(bits.getWords()[1], 2u) << "setting a set bit changes nothing";
    EXPECT_FALSE(bits.set(64)) << "past the end";
    EXPECT_EQ(BitArray(33).getWords().size(), 2u);
}

class AiLodTest : public aitest::AiFixture
{
protected:
    // The manager survives AI.kill, as the end of the test shows, so it is destroyed here.
    // Otherwise a later createLODManager would answer that one exists already.
    ~AiLodTest() override { destroyLODManager(); }
};

TEST_F(AiLodTest, TheSweepHandlesThreePlayersAStepAndEndsAtTheFirst)
{
    EXPECT_EQ(line("aiSettings.lodEnable"), "Unknown object or method!") << "no manager yet";
    EXPECT_EQ(line("aiSettings.createLODManager 500 1"), "LODManager created.");
    EXPECT_EQ(line("aiSettings.createLODManager 100 0.5"), "LODManager already created.");
    LODManager& lod = *LODManager::getInstance();
    EXPECT_EQ(lod.getLodDistance(), 500.0f);
    EXPECT_TRUE(lod.getRecords().empty());
    EXPECT_EQ(lod.getNextPlayerId(), -1);

    // The distance in use is the smaller of the view distance and the creation value: 300 against
    // 500 gives 300, 800 against 500 gives 500.
    line("aiSettings.setViewDistance 300");
    EXPECT_EQ(lod.getLodDistance(), 300.0f);
    kv::aiSettings().setViewDistance(800.0f);
    EXPECT_EQ(lod.getLodDistance(), 500.0f) << "back to the creation value, not 800";

    for (i32 id = 1; id <= 5; ++id)
        players().createPlayer(kv::game::KVPlayer::ClassId, std::string("P").append(std::to_string(id)), id);
    // Each step: the players it handled and where the next one starts (three counted players a
    // step, so the start of each step names the three).
    struct Step
    {
        std::vector<i32> handled;
        i32 next;
        bool sweepEnded;
    };
    // With five players at three a step, a sweep ends when the next start is the first player
    // again, which takes 15 visits or five steps. Passing player 1 inside the second step does not
    // end it.
    const Step steps[] = {
        {{1, 2, 3}, 4, false}, {{4, 5, 1}, 2, false}, {{2, 3, 4}, 5, false},
        {{5, 1, 2}, 3, false}, {{3, 4, 5}, 1, true},
    };
    for (const Step& s : steps)
    {
        lod.step();
        EXPECT_EQ(lod.getNextPlayerId(), s.next);
        if (s.sweepEnded)
        {
            EXPECT_TRUE(lod.getSeen().empty()) << "the sweep ended";
        }
        else
        {
            for (i32 id : s.handled)
                EXPECT_TRUE(lod.getSeen().count(id)) << id;
        }
    }
    EXPECT_EQ(lod.getRecords().size(), 5u);
    EXPECT_EQ(lod.getRecords().at(3).radius, 500.0f);

    // This step handles 1, 2 and 3 and points at player 4, whose removal must not leave a stale id
    // behind.
    lod.step();
    lod.removePlayer(players().getPlayer(4));
    EXPECT_EQ(lod.getNextPlayerId(), -1) << "the next player left";
    EXPECT_EQ(line("aiSettings.lodEnable 0"), "0");
    EXPECT_EQ(line("aiSettings.lodEnable"), "0");
    line("AI.kill");
    EXPECT_TRUE(lod.getRecords().empty()) << "the shutdown resets the manager";
    EXPECT_TRUE(lod.isEnabled());
    EXPECT_EQ(LODManager::getInstance(), &lod) << "and keeps it";
}
} // namespace
