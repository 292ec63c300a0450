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
// A clock that moves by `step` per reading and to the deadline of every sleep, plus
// `oversleep`: a program that spins reads it many times, one that sleeps reads it little.
struct PacedClock
{
    static inline f64 now = 0.0;
    static inline f64 step = 0.0;
    static inline f64 oversleep = 0.0;
    static inline int readings = 0;
    static inline std::vector<f64> deadlines;
    static void reset(f64 start, f64 readStep, f64 late)
    {
        now = start;
        step = readStep;
        oversleep = late;
        readings = 0;
        deadlines.clear();
    }
    static f64 read()
    {
        ++readings;
        now += step;
        return now;
    }
    static void sleep(f64 deadline)
    {
        deadlines.push_back(deadline);
        if (deadline > now) now = deadline;
        now += oversleep;
    }
};
} // namespace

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

TEST(FramePacing, WaitSleepsToTheFrameDeadlineWithoutSpinning)
{
    // 10 ms frames; the last one started 2 ms ago; each reading takes 10 microseconds.
    PacedClock::reset(1.002, 0.00001, 0.0);
    waitForFrameStart(1.0, 0.010, &PacedClock::read, &PacedClock::sleep);
    EXPECT_GE(PacedClock::now, 1.010);
    EXPECT_EQ(PacedClock::deadlines, std::vector<f64>{1.010});
    EXPECT_EQ(PacedClock::readings, 2) << "one reading before the sleep, one after";
}

TEST(FramePacing, LateWakeUpEndsTheWaitWithoutAnotherSleep)
{
    PacedClock::reset(1.0, 0.0, 0.004); // every sleep ends 4 ms late
    waitForFrameStart(1.0, 0.010, &PacedClock::read, &PacedClock::sleep);
    EXPECT_EQ(PacedClock::deadlines.size(), 1u);
    EXPECT_GE(PacedClock::now, 1.014);
}

TEST(FramePacing, NoWaitWhenTheFrameIsDueOrUnpaced)
{
    PacedClock::reset(1.020, 0.0, 0.0);
    waitForFrameStart(1.0, 0.010, &PacedClock::read, &PacedClock::sleep); // overdue
    waitForFrameStart(1.020, 0.0, &PacedClock::read, &PacedClock::sleep); // no frame limit
    EXPECT_TRUE(PacedClock::deadlines.empty());
    EXPECT_EQ(PacedClock::readings, 2);
}

namespace
{
int realSleeps = 0;
void countedRealSleep(f64 deadline)
{
    ++realSleeps;
    sleepUntil(deadline);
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
    EXPECT_EQ(PacedClock::deadlines, (std::vector<f64>{1.020, firstStart + 0.020}));
}
