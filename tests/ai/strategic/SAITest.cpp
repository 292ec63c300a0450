// The side's strategic AI: the object and its queries, the profile-mark ring, the resumable
// cycle, the unit sets and the strategy hold, on three areas in a row (side 1's base, a
// neutral middle, side 2's base) with bots standing in them.
#include "SAITestSupport.h"
#include "ai/strategic/SAI.h"
#include "ai/strategic/SAIMap.h"
#include "ai/strategic/StrategicArea.h"
#include "ai/strategic/Strategy.h"
#include "ai/strategic/StrategyCondition.h"
#include "ai/strategic/StrategyManager.h"
#include "foundation/Random.h"
#include "foundation/Profiler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

using namespace strategictest;

namespace
{
class SAITest : public SAIFixture
{
};
} // namespace

TEST(ProfileMarks, RingKeepsTheLastEight)
{
    clearProfileMarks();
    EXPECT_EQ(getProfileMark(0), nullptr);
    static const char* const names[10] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    for (const char* n : names)
        profileMark(n);
    EXPECT_STREQ(getProfileMark(0), "j");
    EXPECT_STREQ(getProfileMark(7), "c");
    EXPECT_EQ(getProfileMark(8), nullptr);
    clearProfileMarks();
}

TEST_F(SAITest, ObjectQueriesAndReset)
{
    EXPECT_FALSE(sai->isOwnSide(0));
    EXPECT_FALSE(sai->isEnemySide(0));
    EXPECT_TRUE(sai->isOwnSide(1));
    EXPECT_TRUE(sai->isEnemySide(2));
    auto two = createSAI(2, 1, 1, 0.0f, 0.0f, 4096.0f, 4096.0f);
    EXPECT_TRUE(two->isEnemySide(1));
    EXPECT_FALSE(two->isEnemySide(2));
    ASSERT_NE(sai->getMap(), nullptr);
    EXPECT_EQ(sai->getMap()->getColumns(), 1);
    EXPECT_EQ(sai->getUnitSlots(), 16);

    EXPECT_EQ(sai->getCurrentStrategy(), nullptr);
    EXPECT_EQ(sai->listStrategies(), "");
    Strategy attack("Attack"), defend("Defend");
    sai->addStrategy(&attack);
    sai->addStrategy(&defend);
    EXPECT_EQ(sai->getCurrentStrategy(), &attack);
    EXPECT_EQ(sai->listStrategies(), "0 Attack\n1 Defend\n");
    EXPECT_EQ(sai->getStrategyValues(2), std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(sai->getStrategyValues(-1), std::make_pair(0.0f, 0.0f));

    // Sentinels for ids without a record, also beyond the table.
    for (i32 id : {0, 15, 16, 100000, -1})
    {
        EXPECT_EQ(sai->getUnitArea(id), -22) << id;
        EXPECT_EQ(sai->getUnitTargetArea(id), -44) << id;
        EXPECT_EQ(sai->getUnitOrderArea(id), -1) << id;
    }
    EXPECT_EQ(sai->addTeleportRequest(3), 1);
    EXPECT_EQ(sai->addTeleportRequest(3), 2);
    EXPECT_EQ(sai->getTeleportRequests(4), 0);

    clock.step = 0.001;
    sai->update(0.0f);
    EXPECT_EQ(sai->getStage(), 1);
    EXPECT_TRUE(sai->reset());
    EXPECT_EQ(sai->getStage(), SAI::FirstStage);
    EXPECT_EQ(sai->getStrategies().size(), 2u);
}

TEST_F(SAITest, CycleRunsItsStagesInOrderAndResumes)
{
    // Every reading of the wall clock passes the budget: calls stop after one stage and
    // resume there (the map's pass gets its own slices of the real clock).
    clock.step = 0.001;
    auto cycle = [&] {
        std::vector<i32> stages;
        for (i32 call = 0; call < 500 && (stages.empty() || stages.back() != SAI::FirstStage); ++call)
        {
            sai->update(0.0005f);
            stages.push_back(sai->getStage());
            EXPECT_STREQ(getProfileMark(0), "SAIUpdate_6");
        }
        // The stages in order, each once; the map pass (1) may take several calls.
        std::vector<i32> distinct;
        for (i32 s : stages)
            if (distinct.empty() || distinct.back() != s) distinct.push_back(s);
        return distinct;
    };
    // Side 1 owns its base: the defence distribution, then the artillery stage ends the cycle.
    EXPECT_EQ(cycle(), (std::vector<i32>{1, 3, 5, 6, 7, 8, 10, 11, 12, SAI::FirstStage}));
    EXPECT_STREQ(getProfileMark(1), "SAI::distributeArtillery End");
    // Owning nothing, the cycle distributes without friendly areas.
    areas().getArea(0)->setStatus(1, StatusNeutral);
    clock.time = 100.0f;
    EXPECT_EQ(cycle(), (std::vector<i32>{1, 3, 5, 6, 7, 8, 10, 14, SAI::FirstStage}));
    EXPECT_STREQ(getProfileMark(1), "SAI::distributeWNA End");

    // With the frequency gate closed the cycle waits at stage 3.
    getAISettingsSetup()->setSAIUpdateFrequency(5000.0f);
    sai->reset();
    clock.step = 0.0;
    sai->update(1.0f);
    EXPECT_EQ(sai->getStage(), 3);
    sai->update(1.0f);
    EXPECT_EQ(sai->getStage(), 3);
    getAISettingsSetup()->setSAIUpdateFrequency(35.0f);
}

// After each completed map pass the map's hottest cells are kept, hottest first; without a
// renderer no views are made.
TEST_F(SAITest, TheHottestCellsAreKeptAfterEachMapPass)
{
    sai->setMapViewsShown(true);
    sai->updateMapViews();
    EXPECT_EQ(sai->getBestCells()[1], 0) << "no pass yet";
    clock.step = 0.001; // one stage a call
    bool passed = false;
    for (i32 call = 0; call < 500 && !(passed && sai->getStage() != 1); ++call)
    {
        sai->update(0.0005f);
        passed = passed || sai->getStage() == 1;
    }
    ASSERT_EQ(sai->getStage(), 3) << "the map pass is done";
    sai->updateMapViews();
    // One cell over the level: it, then nothing.
    EXPECT_EQ(sai->getBestCells()[0], 0);
    for (i32 k = 1; k < 10; ++k)
        EXPECT_EQ(sai->getBestCells()[k], -1) << k;
    EXPECT_TRUE(sai->getDebugViews().empty());
}

TEST_F(SAITest, AddedUnitsAreAdoptedAndMoveBetweenSets)
{
    bot(1, 0);
    bot(2, 1);
    DyingBot& dead = bot(3, 0);
    dead.dead = true;
    sai->addUnit(bots[1].get());
    sai->addUnit(bots[2].get());
    sai->addUnit(bots[3].get());
    EXPECT_EQ(sai->getUnitArea(1), -22);
    sai->updateUnits();
    EXPECT_EQ(sai->getUnitArea(1), 0);
    EXPECT_EQ(sai->getUnitArea(2), 1);
    EXPECT_EQ(present(0), (std::set<i32>{1}));
    EXPECT_EQ(present(1), (std::set<i32>{2}));
    EXPECT_EQ(sai->getFreeUnits(), (std::set<i32>{1, 2}));
    EXPECT_TRUE(dead.waiting);
    ASSERT_EQ(sai->getWaitingUnits().size(), 1u);
    EXPECT_FLOAT_EQ(sai->getOwnStrengths()[0], 4.0f);
    EXPECT_FLOAT_EQ(sai->getOwnCounts()[CSTInfantry], 2.0f);

    // Offered and assigned, then killed: no set keeps it, the waiting entry remembers the target.
    SAIUnit& one = const_cast<SAIUnit&>(*sai->getUnit(1));
    sai->offer(one, 1, true);
    EXPECT_EQ(sai->getAllocatedUnits(), (std::set<i32>{1}));
    auto& available = areas().getArea(0)->getAvailableAttackers(1);
    auto position = available.find(1);
    EXPECT_EQ(sai->assignUnit(position, 2, 1, true), 0);
    EXPECT_EQ(sai->getUnitTargetArea(1), 2);
    EXPECT_TRUE(available.empty());
    EXPECT_EQ(areas().getArea(2)->getAssignedUnits(1), (std::set<i32>{1}));
    sai->killUnit(1);
    EXPECT_TRUE(areas().getArea(2)->getAssignedUnits(1).empty());
    EXPECT_TRUE(present(0).empty());
    EXPECT_FALSE(sai->isUnitFree(1));
    EXPECT_FALSE(sai->isUnitAllocated(1));
    EXPECT_EQ(sai->getWaitingUnits().back(), std::make_pair(1, 2));
    EXPECT_EQ(sai->getUnitArea(1), -1);

    // Revived where it now stands.
    place(1, 1);
    sai->reviveUnit(1);
    EXPECT_EQ(sai->getUnitArea(1), 1);
    EXPECT_EQ(present(1), (std::set<i32>{1, 2}));

    // A free unit that moved is only re-placed; an offered one is freed first.
    place(2, 2);
    sai->relocateUnit(2);
    EXPECT_EQ(sai->getUnitArea(2), 2);
    EXPECT_EQ(present(2), (std::set<i32>{2}));
    sai->offer(const_cast<SAIUnit&>(*sai->getUnit(1)), 1, false);
    place(1, 0);
    sai->relocateUnit(1);
    EXPECT_EQ(sai->getUnitArea(1), 0);
    EXPECT_TRUE(sai->isUnitFree(1));

    EXPECT_EQ(sai->releaseAssignedUnits(1, 1), 0);
    sai->removeUnit(bots[2].get());
    EXPECT_EQ(sai->getUnitArea(2), -22);
    EXPECT_TRUE(present(2).empty());
    EXPECT_FALSE(sai->isUnitFree(2));
    sai->removeUnit(bots[3].get()); // waiting: only its entry goes
    EXPECT_EQ(sai->getUnitArea(3), -22);
}

TEST_F(SAITest, AUnitAliveAgainEntersItsAreaAtTheBotsSpawnPulse)
{
    // The game's bots answer "dead" once more right after their spawn; the strategic AI hears
    // of the spawn at that moment (revived) or adopts the bot then.
    struct Case
    {
        const char* name;
        bool adoptedDead;
    };
    for (const Case& c : {Case{"revived at the spawn", true}, Case{"adopted at the spawn", false}})
    {
        SCOPED_TRACE(c.name);
        sai = createSAI(1, 32, 32, 0.0f, 0.0f, 4096.0f, 4096.0f);
        sai->setClock(&clock);
        sai->setWorld(&world);
        DyingBot& b = bot(1, 1);
        b.pulse = true;
        b.dead = true;
        b.isDeadOrJustSpawned();
        sai->addUnit(&b);
        if (c.adoptedDead)
        {
            sai->updateUnits();
            EXPECT_TRUE(b.waiting);
        }
        b.dead = false;
        if (c.adoptedDead)
            sai->reviveUnit(1);
        else
            sai->updateUnits();
        EXPECT_EQ(sai->getUnitArea(1), 1);
        EXPECT_TRUE(sai->isUnitFree(1));
        EXPECT_TRUE(sai->getWaitingUnits().empty());
        EXPECT_TRUE(b.isDeadOrJustSpawned()) << "the pulse is left to the bot's own plans";
        EXPECT_FALSE(b.isDeadOrJustSpawned());
        present(1).clear();
    }

    // A bot still dead stays waiting.
    DyingBot& dead = bot(2, 1);
    dead.pulse = dead.dead = true;
    sai->addUnit(&dead);
    sai->updateUnits();
    sai->reviveUnit(2);
    EXPECT_EQ(sai->getUnitArea(2), -1);
    EXPECT_EQ(sai->getWaitingUnits().size(), 1u);
}

TEST_F(SAITest, UnitIdsBeyondTheTableAreRefused)
{
    bot(16, 0);
    bot(200, 0);
    sai->addUnit(bots[16].get());
    sai->addUnit(bots[200].get());
    sai->updateUnits();
    EXPECT_TRUE(present(0).empty());
    sai->killUnit(200);
    sai->reviveUnit(16);
    sai->relocateUnit(-5);
    sai->removeUnit(bots[200].get());
    EXPECT_TRUE(sai->getFreeUnits().empty());
}

TEST_F(SAITest, SteadyStrategyIsKeptForItsGrowingHold)
{
    // No prerequisite: every value stays 0, nothing shifts, the roulette picks the first.
    Strategy steady("Steady"), other("Other");
    steady.setTimeLimit(10.0f);
    sai->addStrategy(&steady);
    sai->addStrategy(&other);
    sai->chooseStrategy();
    f32 activated = -1.0f;
    sai->getCurrentStrategyEntry(nullptr, nullptr, &activated);
    EXPECT_EQ(activated, 0.0f);
    struct Case
    {
        f32 time;
        i32 holdCount;
    };
    for (Case c : {Case{9.0f, 1}, Case{10.0f, 2}, Case{14.9f, 2}, Case{15.0f, 3}, Case{17.4f, 3}, Case{17.5f, 4}})
    {
        clock.time = c.time;
        sai->chooseStrategy();
        EXPECT_EQ(sai->getCurrentStrategy(), &steady) << c.time;
        EXPECT_EQ(sai->getStrategies()[0].holdCount, c.holdCount) << c.time;
        sai->getCurrentStrategyEntry(nullptr, nullptr, &activated);
        EXPECT_EQ(activated, 0.0f) << c.time;
    }

    // Without entries the choice does nothing.
    auto empty = createSAI(2, 1, 1, 0.0f, 0.0f, 4096.0f, 4096.0f);
    empty->chooseStrategy();
    EXPECT_EQ(empty->getCurrentStrategy(), nullptr);
}

TEST_F(SAITest, CensusDecidesStatusAndStrengths)
{
    bot(1, 0);
    bot(2, 0);
    bool changed = true;
    StrategicArea& base = *areas().getArea(0);
    StrategicArea& middle = *areas().getArea(1);
    base.updateCensus(1, *sai, &changed);
    EXPECT_FALSE(changed);
    EXPECT_EQ(base.getStatus(1), StatusOwned);
    EXPECT_FLOAT_EQ(base.getFriendlyStrength(1), 4.0f);
    EXPECT_FLOAT_EQ(base.getFriendlyShare(1), 1.0f);
    EXPECT_EQ(base.getRequiredStrength(1), 2);

    // An empty area keeps its status; required 2 whether owned or not.
    middle.updateCensus(1, *sai, &changed);
    EXPECT_FALSE(changed);
    EXPECT_EQ(middle.getStatus(1), StatusNeutral);
    EXPECT_FLOAT_EQ(middle.getTemperature(1), middle.getBasicTemperature());
    EXPECT_EQ(middle.getRequiredStrength(1), 2);
    EXPECT_FLOAT_EQ(middle.getFriendlyShare(1), 0.0f);

    // Side-1 units only take the middle; side-2 units only take the base from side 1.
    bot(3, 1);
    middle.updateCensus(1, *sai, &changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(middle.getStatus(1), StatusOwned);
    world.objects.erase(AiHandle(101));
    world.objects.erase(AiHandle(102));
    bot(4, 0, 2);
    base.updateCensus(1, *sai, &changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(base.getStatus(1), StatusHostile);
    EXPECT_FLOAT_EQ(base.getEnemyStrength(1), 2.0f);
    // The enemy's defence value (the area was owned when counted), lost: int(1 * 2 * 1.25).
    EXPECT_EQ(base.getRequiredStrength(1), 2);
    // Counted again while hostile: its attack value 3 gives int(3 * 2 * 1.25).
    base.updateCensus(1, *sai, &changed);
    EXPECT_FALSE(changed);
    EXPECT_EQ(base.getRequiredStrength(1), 7);
    EXPECT_LE(base.getAttackDemand(1), 0.0f) << "no owned neighbour";
    EXPECT_FLOAT_EQ(base.getDefenceDemand(1), 0.0f);

    // A control-point area follows its point's owner.
    struct Case
    {
        StatusMapStatus before;
        i32 owner;
        StatusMapStatus after;
    };
    StrategicArea& far = *areas().getArea(2);
    far.setObjectTypeFlags(1u << 16);
    far.setControlPointIndex(3);
    for (Case c : {Case{StatusNeutral, 1, StatusOwned}, Case{StatusOwned, 0, StatusHostile},
                   Case{StatusNeutral, 0, StatusNeutral}, Case{StatusOwned, 2, StatusHostile}})
    {
        far.setStatus(1, c.before);
        world.owners[3] = c.owner;
        far.updateCensus(1, *sai, &changed);
        EXPECT_EQ(far.getStatus(1), c.after) << c.owner;
        EXPECT_EQ(changed, (c.before == StatusOwned) != (c.after == StatusOwned)) << c.owner;
    }
}

namespace
{
// The number of areas the side owns, less a half: positive while it owns one.
class FriendlyAreas final : public StrategyCondition
{
public:
    explicit FriendlyAreas(f32 sign)
        : StrategyCondition("areas", CompareType(0), ConditionCompare(0), ConditionSide(0), Conditional(23)),
          sign(sign)
    {
        setConditionStrength(ConditionStrength(3));
    }
    f32 evaluate(const ConditionalTable& own, const ConditionalTable&, i32) override
    {
        return sign * (own[23] - 0.5f);
    }
    f32 sign;
};
} // namespace

TEST_F(SAITest, FullCyclesFollowTheAreasOwners)
{
    getAISettingsSetup()->setSAIUpdateFrequency(0.5f);
    FriendlyAreas holding(1.0f), losing(-1.0f);
    StrategyPrerequisite holdWhen("hold"), retakeWhen("retake");
    holdWhen.addCondition(&holding, 1.0f);
    retakeWhen.addCondition(&losing, 1.0f);
    Strategy retake("Retake"), hold("Hold");
    retake.setPrerequisite(&retakeWhen);
    hold.setPrerequisite(&holdWhen);
    sai->addStrategy(&retake);
    sai->addStrategy(&hold);
    globalRandomGenerator.setState(12345);

    auto cycles = [&](i32 n) {
        for (i32 i = 0; i < n; ++i)
        {
            clock.time += 1.0f;
            do
                sai->update(1.0f);
            while (sai->getStage() != SAI::FirstStage);
        }
    };
    bot(1, 0);
    bot(2, 0);
    sai->addUnit(bots[1].get());
    sai->addUnit(bots[2].get());
    cycles(3);
    // Both stand in the base, where the distribution has offered them.
    EXPECT_EQ(sai->getUnitArea(1), 0);
    EXPECT_EQ(sai->getUnitArea(2), 0);
    EXPECT_EQ(areas().getArea(0)->getNumberOfAvailableAttackers(1) +
                  areas().getArea(0)->getNumberOfAvailableDefenders(1) + areas().getArea(0)->getNumberOfAssignedUnits(1),
              2);
    EXPECT_EQ(areas().getArea(0)->getStatus(1), StatusOwned);
    EXPECT_EQ(sai->getCurrentStrategy(), &hold);
    EXPECT_GT(sai->getStrategyValues(1).second, 0.0f);

    // Side 2 takes the base: the side owns nothing and turns to the other strategy.
    world.objects.clear();
    bot(7, 0, 2);
    cycles(3);
    EXPECT_EQ(areas().getArea(0)->getStatus(1), StatusHostile);
    EXPECT_EQ(sai->getCurrentStrategy(), &retake);
    getAISettingsSetup()->setSAIUpdateFrequency(35.0f);
}

TEST_F(SAITest, WorldStrengthsAreHalvedRunningSums)
{
    bot(1, 0);
    bot(2, 1, 2);
    world.objects[AiHandle(102)].strengthType = 6; // no seventh entry to count into
    world.objects[AiHandle(103)] = {}; // not a unit: not counted
    sai->gatherWorldStrengths();
    EXPECT_FLOAT_EQ(sai->getOwnStrengths()[0], 1.0f);
    EXPECT_FLOAT_EQ(sai->getOwnCounts()[CSTInfantry], 0.5f);
    EXPECT_FLOAT_EQ(sai->getEnemyStrengths()[0], 1.0f);
    for (i32 k = 0; k < 6; ++k)
        EXPECT_FLOAT_EQ(sai->getEnemyCounts()[k], 0.0f) << k;
    sai->gatherWorldStrengths();
    EXPECT_FLOAT_EQ(sai->getOwnStrengths()[0], 1.5f);
    EXPECT_FLOAT_EQ(sai->getEnemyStrengths()[0], 1.5f);
    sai->reset();
    EXPECT_FLOAT_EQ(sai->getOwnStrengths()[0], 0.0f);
}

// Each object's strengths and count weigh by its value factor: what the side's knowledge of
// it is worth (an enemy seen long ago counts for less).
TEST_F(SAITest, WorldStrengthsWeighEachObjectByItsValueFactor)
{
    bot(1, 0);
    bot(2, 1, 2);
    bot(3, 1, 2);
    world.objects[AiHandle(101)].valueFactor = 0.5f;
    world.objects[AiHandle(102)].valueFactor = 0.25f;
    world.objects[AiHandle(103)].valueFactor = 0.0f; // forgotten: no weight at all
    sai->gatherWorldStrengths();
    EXPECT_FLOAT_EQ(sai->getOwnStrengths()[0], 0.5f * 2.0f * 0.5f);
    EXPECT_FLOAT_EQ(sai->getOwnCounts()[CSTInfantry], 0.5f * 0.5f);
    EXPECT_FLOAT_EQ(sai->getEnemyStrengths()[0], 0.5f * 2.0f * 0.25f);
    EXPECT_FLOAT_EQ(sai->getEnemyCounts()[CSTInfantry], 0.5f * 0.25f);
}

TEST_F(SAITest, ForcedStrategyWinsWhenTheSideHasIt)
{
    StrategyManager& manager = *StrategyManager::getInstance();
    ASSERT_TRUE(manager.createStrategy("Forced"));
    ASSERT_TRUE(manager.createStrategy("Absent"));
    Strategy& forced = *manager.getStrategy("Forced");
    Strategy plain("Plain");
    sai->addStrategy(&plain);
    sai->addStrategy(&forced);
    manager.forceStrategy("Absent", 1);
    sai->chooseStrategy();
    EXPECT_EQ(sai->getCurrentStrategy(), &plain) << "a forced strategy outside the history changes nothing";
    manager.forceStrategy("Forced", 1);
    clock.time = 3.0f;
    sai->chooseStrategy();
    EXPECT_EQ(sai->getCurrentStrategy(), &forced);
    f32 activated = 0.0f;
    sai->getCurrentStrategyEntry(nullptr, nullptr, &activated);
    EXPECT_EQ(activated, 3.0f);
    manager.reset();
}
