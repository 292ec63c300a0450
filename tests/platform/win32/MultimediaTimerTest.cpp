/*
 * Runs real timers and counts their callbacks under a lock, so the tests wait for a number of
 * calls instead of sleeping for a guessed time. They cover stopping and restarting, refused
 * starts, and a stop made from inside the callback.
 */
#include "platform/win32/MultimediaTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace platform::win32;

namespace
{
// Counts calls and lets the test wait, with a generous bound, for a number of them.
struct CallCounter
{
    std::mutex mutex;
    std::condition_variable changed;
    int calls = 0;

    void call()
    {
        std::lock_guard lock(mutex);
        ++calls;
        changed.notify_all();
    }
    bool waitFor(int count)
    {
        std::unique_lock lock(mutex);
        // The predicate is checked before the first wait, so calls made earlier count too; false
        // means ten seconds passed without reaching the count.
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return calls >= count; });
    }
};

TEST(MultimediaTimer, CallsPeriodicallyUntilStopped)
{
    CallCounter counter;
    // Declared after counter and therefore destroyed before it: the restarted timer is still
    // running when the test ends, and its callback uses counter.
    MultimediaTimer timer;
    std::string error;
    ASSERT_TRUE(timer.start(
        2, [&] { counter.call(); }, &error))
        << error;
    EXPECT_TRUE(timer.isRunning());
    EXPECT_TRUE(counter.waitFor(3));
    timer.stop();
    EXPECT_FALSE(timer.isRunning());
    int afterStop = 0;
    {
        std::lock_guard lock(counter.mutex);
        afterStop = counter.calls;
    }
    // The two counts can only be compared after stop, when no callback may still be under way.
    EXPECT_EQ(std::uint64_t(afterStop), timer.tickCount());
    timer.stop(); // twice is harmless

    // It can be started again.
    ASSERT_TRUE(timer.start(
        1, [&] { counter.call(); }, &error))
        << error;
    EXPECT_TRUE(counter.waitFor(afterStop + 1));
}

TEST(MultimediaTimer, RefusesBadStarts)
{
    MultimediaTimer timer;
    std::string error;
    EXPECT_FALSE(timer.start(
        0, [] {}, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(timer.start(5, nullptr, &error));
    ASSERT_TRUE(timer.start(
        1000, [] {}, &error));
    // Empties the text of the earlier refusals, so the check below proves that this refusal wrote
    // its own.
    error.clear();
    EXPECT_FALSE(timer.start(
        5, [] {}, &error)); // already running
    EXPECT_FALSE(error.empty());
    timer.stop(); // a long period does not delay the stop
}

TEST(MultimediaTimer, TheCallbackCanStopItsOwnTimer)
{
    MultimediaTimer timer;
    CallCounter counter;
    ASSERT_TRUE(timer.start(1,
                            [&]
                            {
                                timer.stop();
                                counter.call();
                            }));
    EXPECT_TRUE(counter.waitFor(1));
    timer.stop();
    // With a period of 1 ms, a stop that came too late would show up here as a second tick.
    EXPECT_EQ(timer.tickCount(), 1u);
}
} // namespace
