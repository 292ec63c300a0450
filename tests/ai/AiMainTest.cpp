/*
 * Drives the AI main object through its public calls and compares what it answers with fixed
 * values. Building an AIMain publishes it, its core interface and its search map manager through
 * access functions, and the tests use both that object and those functions. Where the outcome
 * depends on settings made beforehand, such as the world's size or the counter source, the test
 * makes them before it builds the object. The fake counter replaces the clock for the time budget
 * tests, and its previous source is put back at the end.
 */
#include "AiTestSupport.h"

#include "AIInterfaces/IAIEventSink.h"
#include "ai/AILifecycle.h"
#include "ai/AIMain.h"
#include "ai/AISettings.h"
#include "ai/AITemplate.h"
#include "ai/AITemplatePlugIn.h"
#include "ai/AiPlugInInstance.h"
#include "ai/AiUnit.h"
#include "ai/pathfinding/SearchGrid.h"
#include "ai/pathfinding/SearchMapManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

namespace
{
using AiMainTest = aitest::AiFixture;

// One object goes through all the checks, so a later expectation can rest on a value that an
// earlier line left in place.
TEST_F(AiMainTest, ValuesKeepTheirRules)
{
    AIMain ai;
    EXPECT_EQ(getAIMain(), &ai);
    EXPECT_EQ(aiMainCore(), static_cast<IAIMainCore*>(&ai));

    // Zero doubles as the answer for "nothing queued". Requests come out in the order they went
    // in, 7 before 9.
    EXPECT_EQ(ai.popBotRequest(), 0u) << "an empty queue";
    ai.queueBotRequest(7);
    ai.queueBotRequest(9);
    EXPECT_EQ(ai.popBotRequest(), 7u);
    EXPECT_EQ(ai.popBotRequest(), 9u);
    EXPECT_EQ(ai.popBotRequest(), 0u);

    struct QuotientCase
    {
        f64 set;
        f64 expected;
    };
    EXPECT_DOUBLE_EQ(ai.getAISystemQuotient(), 0.2);
    // The order of the cases matters: a value outside 0 to 1 leaves the previous one standing, so
    // 1.5 and -0.1 still read the 0.5 set by the first case. Both ends of the range are accepted.
    for (const QuotientCase& c : {QuotientCase{0.5, 0.5}, {1.5, 0.5}, {-0.1, 0.5}, {0.0, 0.0}, {1.0, 1.0}})
    {
        ai.setAISystemQuotient(c.set);
        EXPECT_DOUBLE_EQ(ai.getAISystemQuotient(), c.expected) << c.set;
    }

    EXPECT_DOUBLE_EQ(ai.getBotManagerQuotient(), 0.875);
    // The two weights are divided by their sum: 3 / (3 + 1) = 0.75 for the bot manager and 1 / 4 =
    // 0.25 for the strategic part. A pair of zeros has no such share, so it leaves the values as
    // they are.
    ai.setAISystemComponentsQuotient(3, 1);
    EXPECT_DOUBLE_EQ(ai.getBotManagerQuotient(), 0.75);
    EXPECT_DOUBLE_EQ(ai.getSAIQuotient(), 0.25);
    ai.setAISystemComponentsQuotient(0, 0);
    EXPECT_DOUBLE_EQ(ai.getBotManagerQuotient(), 0.75) << "(0, 0) changes nothing";

    ai.setBotStatisticUpdateSpeed(-2.0);
    EXPECT_DOUBLE_EQ(ai.getBotStatisticUpdateSpeed(), 2.0);

    ai.setAttachCamera(true);
    EXPECT_FALSE(ai.getAttachCamera()) << "no bots to follow";

    EXPECT_TRUE(ai.isDebugDrawDue()) << "before the first drawing";
    EXPECT_TRUE(ai.isDebugTextDue());

    // The 2.0 gives the reset something to clear. Afterwards time counts up from zero again, and
    // the frame time is the last step alone.
    ai.advanceClock(2.0f);
    ai.resetClock();
    EXPECT_EQ(ai.getTime(), 0.0f);
    ai.advanceClock(0.5f);
    EXPECT_EQ(ai.getTime(), 0.5f);
    EXPECT_EQ(ai.getFrameTime(), 0.5f);

    // The key starts at 0 so that the 0xFFFFFFFF below can only have come from the call, which
    // writes it even though it returns false.
    u32 key = 0;
    EXPECT_FALSE(ai.deactivateBotOfTeam(&key, 1));
    EXPECT_EQ(key, 0xFFFFFFFFu);
    EXPECT_EQ(ai.getStrategicAI(1), nullptr);
    EXPECT_EQ(ai.getStrategicAI(3), nullptr);
}

TEST_F(AiMainTest, ResetRestoresItsColumnAndKeepsTheObject)
{
    AIMain ai;
    // The values below are moved off what reset gives them, so that the second half can tell what
    // was restored from what survived.
    ai.init(0);
    ai.setAISystemQuotient(0.6);
    ai.setAISystemComponentsQuotient(1, 1);
    ai.setSAIEnabled(true);
    ai.setSAIMapXDimension(64);
    ai.showAll(false);
    ai.advanceClock(3.0f);
    ai.queueBotRequest(5);
    AiWorld* world = ai.getAiWorld();
    ASSERT_NE(world, nullptr);

    EXPECT_TRUE(ai.reset());
    EXPECT_EQ(ai.getAiWorld(), world) << "the AI world survives a reset";
    EXPECT_NE(aiEventSink(), nullptr) << "a new event sink is published";
    EXPECT_FALSE(ai.isInitiated());
    EXPECT_EQ(ai.getTime(), 0.0f);
    EXPECT_DOUBLE_EQ(ai.getAISystemQuotient(), 0.2);
    // The 1 : 1 set above would read 0.5 and a newly built object reads 0.875, so 0.75 shows that
    // reset wrote a 3 : 1 split of its own.
    EXPECT_DOUBLE_EQ(ai.getBotManagerQuotient(), 0.75) << "reset's values differ from the constructor's";
    EXPECT_DOUBLE_EQ(ai.getSAIQuotient(), 0.25);
    EXPECT_FALSE(ai.isSAIEnabled());
    EXPECT_EQ(ai.getSAIMapXDimension(), 32);
    EXPECT_FALSE(ai.showStrategies) << "display switches but the urgencies survive";
    EXPECT_EQ(ai.popBotRequest(), 5u) << "the request queue survives";
    EXPECT_EQ(getAIMain(), &ai);
}

TEST_F(AiMainTest, SearchMapAxesFollowTheWorldSize)
{
    struct Case
    {
        f32 x, z;
        u32 bitsX, bitsZ;
    };
    // A power of two gives its exponent, as 2048 gives 11 bits. Other sizes land on a nearby
    // power: 1000 gives 10 bits, which is 1024 cells, and 3 gives 1 bit, which is 2 cells. A world
    // of size 0 still has one cell per axis.
    const Case cases[] = {{512, 512, 9, 9}, {2048, 1024, 11, 10}, {0, 0, 0, 0}, {1000, 3, 10, 1}};
    for (const Case& c : cases)
    {
        // The size has to be set before the object is built, because the axes are read straight
        // after construction. That is also why each case builds a new AIMain.
        aiSettingsObject()->setWorldMapSize(c.x, c.z);
        AIMain ai;
        const auto& axes = ai.getSearchMapAxes();
        EXPECT_EQ(axes[0].bits, c.bitsX) << c.x;
        EXPECT_EQ(axes[0].size, 1u << c.bitsX);
        EXPECT_EQ(axes[0].mask, (1u << c.bitsX) - 1);
        EXPECT_EQ(axes[2].bits, c.bitsZ) << c.z;
        // The y axis is checked with plain numbers instead of the shift used for x and z: C++
        // leaves a shift of a 32-bit value by 32 undefined. Its mask is still size - 1, here 0.
        EXPECT_EQ(axes[1].bits, 32u);
        EXPECT_EQ(axes[1].size, 1u) << "32 bits: one cell";
        EXPECT_EQ(axes[1].mask, 0u);
        // The pathfinding's dimensions follow; its 32-bit axis has every bit in the mask.
        const SearchMapDimensions& d = searchMapDimensions();
        EXPECT_EQ(d.bitsX, c.bitsX);
        EXPECT_EQ(d.bitsZ, c.bitsZ);
        EXPECT_EQ(d.maskY, 0xFFFFFFFFu);
        EXPECT_EQ(d.scaleX, 1.0f);
    }
}

TEST_F(AiMainTest, OwnsTheSearchMapManagerAndMakesANewOneOnReset)
{
    {
        AIMain ai;
        ASSERT_NE(ai.getSearchMapManager(), nullptr);
        // Both pointers name the one manager through different base classes, so the casts are
        // needed to compare the right addresses.
        EXPECT_EQ(searchMapQueries(), static_cast<ISearchMapQueries*>(ai.getSearchMapManager()));
        EXPECT_EQ(searchMapConfig(), static_cast<ISearchMapConfig*>(ai.getSearchMapManager()));
        // The 3 marks the old manager. Comparing addresses would prove little, since a new object
        // may be placed where the old one was; a count back at 0 shows that it was replaced.
        searchMapConfig()->numAStarResources(3);
        EXPECT_TRUE(ai.reset());
        ASSERT_NE(searchMapQueries(), nullptr);
        EXPECT_EQ(searchMapQueries()->numAStarResources(), 0u) << "a new, reset manager";
    }
    // The AIMain has gone with the inner scope, and both access functions must stop naming the
    // manager it owned.
    EXPECT_EQ(searchMapQueries(), nullptr);
    EXPECT_EQ(searchMapConfig(), nullptr);
}

// Started on the CPU clock, the stopwatch counts the thread's processor time: a wait costs
// nothing, work counts, and the bound it reads without the CPU clock is never below what that
// clock says. Started on real time it never reads the CPU clock: a wait counts. Either way a
// check the bounding clock could not answer says the work reached its budget.
TEST_F(AiMainTest, TheStepStopwatchCountsProcessorTimeOrRealTime)
{
    for (const bool cpu : {true, false})
    {
        SCOPED_TRACE(cpu ? "CPU clock" : "real time");
        AiCpuStopwatch watch;
        cpu ? watch.start() : watch.startOnRealTime();
        ASSERT_EQ(watch.onCpuClock(), cpu);
        EXPECT_TRUE(watch.below(1.0));
        EXPECT_FALSE(watch.beyond(1.0));
        EXPECT_FALSE(watch.reachedBound()) << "the bounding clock answered";
        // The sleep lasts at least 30 ms, so a limit of 20 ms parts the two clocks: in real time
        // it has passed, in processor time hardly anything has been used.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_GE(watch.upperBound(), 0.03);
        EXPECT_EQ(watch.below(0.02), cpu) << "asleep, the thread used no processor time";
        EXPECT_EQ(watch.beyond(0.02), !cpu);
        // On the CPU clock this holds although below(0.02) was true: the bound had already passed
        // 0.02, so it could not settle the check and the CPU clock had to be asked.
        EXPECT_TRUE(watch.reachedBound());
        if (cpu)
        {
            // Spinning uses processor time, which sleeping does not. The loop runs to 5 ms so that
            // the limit of 4 ms below has surely been passed.
            while (watch.elapsed() < 0.005)
            {
            }
            EXPECT_TRUE(watch.beyond(0.004));
            EXPECT_FALSE(watch.below(0.004));
            const f64 bound = watch.upperBound();
            // The bound is read first and the CPU clock a moment later, so the later reading may
            // have moved on a little; the small allowance covers that.
            EXPECT_GE(bound, watch.elapsed() - 1e-7);
        }
        cpu ? watch.start() : watch.startOnRealTime();
        EXPECT_FALSE(watch.reachedBound()) << "a new start";
    }
}

// It lives at namespace scope so that the counter functions can be lambdas without captures.
u64 fakeCounter = 0;

TEST_F(AiMainTest, RealTimeReadsTheCounterAndImpactsWaitForTheirTurn)
{
    fakeCounter = 1000;
    // The counter runs at 100 ticks to the unit of real time. The object is built at 1000 and read
    // at 1250, so 250 / 100 = 2.5.
    const AiCounterSource previous = setAiCounterSource({[] { return fakeCounter; }, 100});
    {
        AIMain ai;
        fakeCounter = 1250;
        EXPECT_DOUBLE_EQ(ai.getRealTime(), 2.5);

        // Each placing reads the clock; a counter that runs past the budget stops the loop.
        const AiCounterSource stepping = setAiCounterSource({[] { return fakeCounter += 100; }, 100});
        for (u32 i = 0; i < 5; ++i)
            ai.queueImpact(Vec3(f32(i), 0, 0), 1, 2);
        // After the first impact the clock is already 1.0 further, past the budget of 0.5, so one
        // of the five is placed and four remain. The budget of 100.0 below has room for those
        // four.
        ai.processImpacts(0.5);
        EXPECT_EQ(ai.getQueuedImpactCount(), 4u) << "the impacts without time wait for the next call";
        ai.processImpacts(100.0);
        EXPECT_EQ(ai.getQueuedImpactCount(), 0u);
        setAiCounterSource(stepping);
    }
    setAiCounterSource(previous);
}

// A player leaving a vehicle stamps its unit part with the AI clock, so that its side's bots
// do not take it over at once: only for an object its template marks as a unit (ITUnit, the
// bit of value 8 of its information types) and that has a unit part.
TEST_F(AiMainTest, StampingTheAiTimeMarksOnlyUnitsWithTheirUnitBit)
{
    AIMain ai;
    ai.advanceClock(7.5f);
    struct Case
    {
        const char* what;
        bool unitBit, unitPart;
        f32 stamped;
    };
    const Case cases[] = {
        {"a unit with its unit part", true, true, 7.5f},
        {"without the unit bit", false, true, -1000.0f},
        {"without a unit part", true, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        AITemplate t(c.what);
        if (c.unitBit) t.informationTypes |= 1u << ITUnit;
        if (c.unitPart) t.addPlugIn(new UnitPlugIn);
        world::PlayerObject* o = makeObject();
        AiUnit* unit = AiUnitFactory::create(&t, 1, o);
        o->setComponent(world::ComponentId::AiUnitPart, unit);
        unit->initialize();
        // The cast gives null when the unit has no such instance, and the checks on the pointer
        // below then skip the stamp.
        auto* instance = dynamic_cast<AiUnitInstanceBase*>(unit->getInstance(AiPlugInType::Unit));
        // A time far from the clock's 7.5 makes an untouched stamp easy to tell from a new one.
        if (instance) instance->setLastUseTime(-1000.0f);
        ai.stampAITime(unit);
        EXPECT_EQ(instance != nullptr, c.unitPart) << c.what;
        if (instance)
        {
            EXPECT_FLOAT_EQ(instance->getLastUseTime(), c.stamped) << c.what;
        }
        // The object's slot is emptied before the unit's reference is given back, so that the
        // object does not go on naming a unit that may be gone.
        o->setComponent(world::ComponentId::AiUnitPart, nullptr);
        unit->release();
        o->release();
    }
    ai.stampAITime(nullptr);
}
} // namespace
