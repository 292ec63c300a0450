#include "AppTestSupport.h"

#include "KVMainNewRend/FrameLoop.h"
#include "KVMainNewRend/FramePacing.h"

#include "foundation/Timer.h"
#include "platform/win32/MessagePump.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace kv;
namespace pw = platform::win32;

namespace
{
// A clock that moves by `step` per reading and by the whole of every sleep, plus
// `oversleep`: a program that spins reads it many times, one that sleeps reads it little.
struct PacedClock
{
    static inline f64 now = 0.0;
    static inline f64 step = 0.0;
    static inline f64 oversleep = 0.0;
    static inline int readings = 0;
    static inline std::vector<f64> naps;
    static void reset(f64 start, f64 readStep, f64 late)
    {
        now = start;
        step = readStep;
        oversleep = late;
        readings = 0;
        naps.clear();
    }
    static f64 read()
    {
        ++readings;
        now += step;
        return now;
    }
    static void sleep(f64 seconds)
    {
        naps.push_back(seconds);
        now += seconds + oversleep;
    }
    static f64 slept()
    {
        f64 total = 0.0;
        for (f64 nap : naps)
            total += nap;
        return total;
    }
};
} // namespace

TEST(FramePacing, SleepsAllButTheSpinMargin)
{
    struct Case
    {
        f64 remaining, sleep;
    };
    const Case cases[] = {
        {0.010, 0.0095}, {0.0015, 0.001}, {0.0005, 0.0}, {0.0001, 0.0}, {0.0, 0.0}, {-0.003, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(pacingSleepFor(c.remaining), c.sleep, 1e-12) << c.remaining;
}

TEST(FramePacing, ConsoleTimingValuesAreBounded)
{
    const f32 nan = std::numeric_limits<f32>::quiet_NaN(), inf = std::numeric_limits<f32>::infinity();
    struct Case
    {
        f32 (*bound)(f32, f32);
        f32 requested, kept;
    };
    const Case cases[] = {
        // The frame-rate lock: no lock at 0 or less, at least one frame a second otherwise.
        {&boundedLockFps, 100.0f, 100.0f},
        {&boundedLockFps, 1.0f, 1.0f},
        {&boundedLockFps, 1e-30f, MinLockFps},
        {&boundedLockFps, 0.01f, MinLockFps},
        {&boundedLockFps, 0.0f, 0.0f},
        {&boundedLockFps, -5.0f, -5.0f},
        {&boundedLockFps, inf, inf},
        {&boundedLockFps, nan, 30.0f},
        // The engine speed: 0 (still) to MaxEngineSpeed.
        {&boundedEngineSpeed, 0.5f, 0.5f},
        {&boundedEngineSpeed, 0.0f, 0.0f},
        {&boundedEngineSpeed, -1.0f, 0.0f},
        {&boundedEngineSpeed, 1e30f, MaxEngineSpeed},
        {&boundedEngineSpeed, inf, MaxEngineSpeed},
        {&boundedEngineSpeed, nan, 30.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bound(c.requested, 30.0f), c.kept) << c.requested;
}

TEST(FramePacing, WaitSleepsMostOfTheFrameAndEndsAtTheDeadline)
{
    // 10 ms frames; the last one started 2 ms ago; each reading takes 10 microseconds.
    PacedClock::reset(1.002, 0.00001, 0.0);
    waitForFrameStart(1.0, 0.010, &PacedClock::read, &PacedClock::sleep);
    EXPECT_GE(PacedClock::now, 1.010);
    ASSERT_FALSE(PacedClock::naps.empty());
    EXPECT_GE(PacedClock::slept(), 0.008 - FrameSpinMargin - 0.0001);
    // Only the margin is spun: 0.5 ms at 10 microseconds a reading, and a few more.
    EXPECT_LE(PacedClock::readings, 60);
}

TEST(FramePacing, LateWakeUpEndsTheWaitWithoutAnotherSleep)
{
    PacedClock::reset(1.0, 0.0, 0.004); // every sleep ends 4 ms late
    waitForFrameStart(1.0, 0.010, &PacedClock::read, &PacedClock::sleep);
    EXPECT_EQ(PacedClock::naps.size(), 1u);
    EXPECT_GE(PacedClock::now, 1.010);
}

TEST(FramePacing, NoWaitWhenTheFrameIsDueOrUnpaced)
{
    PacedClock::reset(1.020, 0.0, 0.0);
    waitForFrameStart(1.0, 0.010, &PacedClock::read, &PacedClock::sleep); // overdue
    waitForFrameStart(1.020, 0.0, &PacedClock::read, &PacedClock::sleep); // no frame limit
    EXPECT_TRUE(PacedClock::naps.empty());
    EXPECT_EQ(PacedClock::readings, 2);
}

namespace
{
int realSleeps = 0;
void countedRealSleep(f64 seconds)
{
    ++realSleeps;
    sleepSeconds(seconds);
}
} // namespace

// On the program's own clock: the wait ends no earlier than the deadline, and gets there
// by sleeping (however late the sleep ends on a busy machine).
TEST(FramePacing, RealClockWaitSleepsAndNeverEndsEarly)
{
    realSleeps = 0;
    const f64 start = vesk::tyr3::getTime();
    waitForFrameStart(start, 0.020, &vesk::tyr3::getTime, &countedRealSleep);
    EXPECT_GE(vesk::tyr3::getTime() - start, 0.020);
    EXPECT_GE(realSleeps, 1);
}

namespace
{
class PacedFrameLoop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        apptest::prepareProcess();
        pw::pump_detail::clearQueue();
        PacedClock::reset(1.0, 0.0, 0.0);
        setFrameClock(&PacedClock::read);
        setFrameSleeper(&PacedClock::sleep);
        frameLoopState() = FrameLoopState();
        setup = std::make_unique<kv::Setup>();
    }
    void TearDown() override
    {
        setup.reset();
        setFrameSleeper(nullptr);
        setFrameClock(nullptr);
        frameLoopState() = FrameLoopState();
        pw::pump_detail::clearQueue();
    }
    std::unique_ptr<kv::Setup> setup;
};
} // namespace

TEST_F(PacedFrameLoop, FramesAtTheLockedRateSleepBetweenThem)
{
    setup->lockFps = 50.0f; // 20 ms frames
    frameLoopState().lastFrameStart = 1.0;
    PacedClock::step = 0.00001;
    ASSERT_TRUE(setup->runFrame());
    const f64 firstStart = frameLoopState().lastFrameStart;
    EXPECT_GE(firstStart, 1.020);
    ASSERT_TRUE(setup->runFrame());
    EXPECT_GE(frameLoopState().lastFrameStart - firstStart, 0.020);
    EXPECT_GE(PacedClock::slept(), 2 * (0.020 - FrameSpinMargin) - 0.001);
}
