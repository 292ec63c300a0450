// The profiler: the timer tree and its windows, the report layouts, timer flags, thread
// times, report files, and refusal of calls that would break the timer stack.
#include "foundation/Profiler.h"
#include "foundation/StringHelpers.h"
#include "platform/win32/ProcessTimes.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace vesk::tyr3;
namespace fs = std::filesystem;

namespace
{
// Counter and processor times under the test's control; ticks of 100 ns.
class FakeClock final : public ProfilerTimeSource
{
public:
    // Moves only when a test adds to it, so durations are exact: 10000 ticks are 1 ms.
    u64 now = 1000;
    bool processReadable = true;
    u64 processKernel = 0;
    u64 processUser = 0;
    std::map<u64, std::pair<u64, u64>> threadTimesByHandle; // kernel, user
    // Handles listed here fail to read and count as inactive although their times stay in the map,
    // as for a thread that has finished.
    std::set<u64> ended;

    u64 readCounter() override { return now; }
    // On failure the two outputs are left untouched, so a caller has to go by the return value.
    bool processTimes(u64& kernel, u64& user) override
    {
        if (!processReadable) return false;
        kernel = processKernel;
        user = processUser;
        return true;
    }
    bool threadTimes(u64 thread, u64& kernel, u64& user) override
    {
        auto it = threadTimesByHandle.find(thread);
        if (it == threadTimesByHandle.end() || ended.contains(thread)) return false;
        kernel = it->second.first;
        user = it->second.second;
        return true;
    }
    bool isThreadActive(u64 thread) override
    {
        return threadTimesByHandle.contains(thread) && !ended.contains(thread);
    }
};

std::string padP(const std::string& s, std::size_t width)
{
    // The size test comes first because width - s.size() is unsigned and would wrap for a text
    // longer than the column.
    return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

// The line of text that begins with prefix, or "".
std::string lineStarting(const std::string& text, const std::string& prefix)
{
    // rfind with position 0 can match only at the start of a line, so the same words further in do
    // not count. The tests compare the result with "" to ask whether such a line exists.
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) return line;
    return {};
}

// Gives the tests a profiler that runs on the fake clock. The profiler is handed the clock's
// address, so clock is declared before it and is destroyed after it.
class ProfilerTest : public ::testing::Test
{
protected:
    ProfilerTest() { profiler.setTimeSource(&clock); }

    void start(const char* name)
    {
        // NoTimerId asks startTimer to find or register the name and to write its id back. The id
        // is kept for stop(), and a name started again gets the same one.
        u32 id = Profiler::NoTimerId;
        profiler.startTimer(id, name);
        ids[name] = id;
    }
    // at() throws for a name that was never started, so a misspelt name fails the test instead of
    // stopping some other timer.
    void stop(const char* name) { profiler.stopTimer(ids.at(name)); }
    // Runs one whole frame of the given length with no timers inside. Before enable(true) it
    // leaves the statistics empty.
    void frame(u64 ticks)
    {
        profiler.startGlobalTimer();
        clock.now += ticks;
        profiler.stopGlobalTimer();
    }

    FakeClock clock;
    Profiler profiler;
    std::map<std::string, u32> ids;
};

TEST_F(ProfilerTest, FreshProfilerHasNoDataAndOneTimer)
{
    // The report needs at least one finished frame, while the timer list works at once because
    // slot 0 belongs to the frame timer from construction.
    EXPECT_EQ(profiler.report(0.0f, 16, true), "No profiling data available\n");
    EXPECT_EQ(profiler.listTimers(), "0   " + padP("GlobalTimer", 30) + " enable(true), VTune(false)\n");
    EXPECT_FALSE(profiler.isEnabled());
    EXPECT_EQ(profiler.getSlotCount(), 1u);
}

TEST_F(ProfilerTest, ReportLayoutOfOneFrame)
{
    // The thread needs readable times before addThread, which refuses it otherwise. The zeros are
    // the baseline from which the frame's 1 ms and 3 ms are measured.
    clock.threadTimesByHandle[7] = {0, 0};
    ASSERT_TRUE(profiler.addThread(7, 0x1c, "MainThread"));
    profiler.enable(true);

    // The steps add up to 100000 ticks, or 10 ms. Render runs for 40000 + 10000 + 10000 = 60000
    // ticks including Shadows, and AI for 20000.
    profiler.startGlobalTimer();
    clock.now += 10000;
    start("Render");
    clock.now += 40000;
    start("Shadows");
    clock.now += 10000;
    stop("Shadows");
    clock.now += 10000;
    stop("Render");
    start("AI");
    clock.now += 20000;
    stop("AI");
    clock.now += 10000;
    // Set before the frame ends, because the frame's processor times are taken up by then: 20000
    // ticks of kernel time show as 2.00 ms and 50000 of user time as 5.00 ms.
    clock.processKernel = 20000;
    clock.processUser = 50000;
    clock.threadTimesByHandle[7] = {10000, 30000};
    profiler.stopGlobalTimer();

    // The first percentage is the share of the parent, the one in brackets the share of the frame:
    // Shadows has 1 of Render's 6 ms, 16.67%, and 1 of the frame's 10 ms, 10.00%. A timer with
    // listed children is followed by a sum line that adds up their shares, for the frame 60% + 20%
    // = 80%. Thread ids are printed in hexadecimal.
    const std::string expected =
        "Frames:           1\n"
        "Seconds:          0.01\n"
        "------------------\n"
        "Average fps:      100\n"
        "Min     fps:      100\n"
        "Max     fps:      100\n"
        "------------------\n"
        "Average ms/frame: 10\n"
        "Min     ms/frame: 10\n"
        "Max     ms/frame: 10\n"
        "------------------\n" +
        padP("Process", 25) +
        "  0: userTime/f =  5.00ms [ 5.00,  5.00], kernelTime/f =  2.00ms  [ 2.00,  2.00]\n\n" +
        "Threads:\n" + padP("MainThread", 25) +
        " 1c: userTime/f =  3.00ms [ 3.00,  3.00], kernelTime/f =  1.00ms  [ 1.00,  1.00]\n" + "\n" + "0   " +
        padP("Global timer", 35) + "  10.0000 ms/f,  100.0000%\n\n" + "1   " + padP("Render", 35) +
        "  6.0000 ms/f [ 6.0000,  6.0000]  1.00 c/f 60.00% (60.00%) \n" + "2   | " + padP("Shadows", 35) +
        "  1.0000 ms/f [ 1.0000,  1.0000]  1.00 c/f 16.67% (10.00%) \n" + "1   " + padP("Render", 35) +
        "                16.67% (sum)\n" + "3   " + padP("AI", 35) +
        "  2.0000 ms/f [ 2.0000,  2.0000]  1.00 c/f 20.00% (20.00%) \n" + "0   " + padP("Global timer", 35) +
        "              80.00% (sum)\n";
    EXPECT_EQ(profiler.report(0.0f, 16, true), expected);

    // This layout has one line per id, in id order and without nesting, and its percentages are
    // shares of the frame only.
    const std::string perTimer = "    " + padP("Global time", 30) + "  10.0000 ms/f  1.00 c/f\n" + "1   " +
                                 padP("Render", 30) + "  1.00 c/f  6.0000 ms/f (60.00%)\n" + "2   " +
                                 padP("Shadows", 30) + "  1.00 c/f  1.0000 ms/f (10.00%)\n" + "3   " +
                                 padP("AI", 30) + "  1.00 c/f  2.0000 ms/f (20.00%)\n";
    EXPECT_EQ(profiler.reportPerTimer(), perTimer);

    // Per second: one frame of 10 ms is 10 ms per 0.01 s.
    const std::string perSecond = profiler.report(0.0f, 16, false);
    EXPECT_EQ(lineStarting(perSecond, "0   Global"),
              "0   " + padP("Global timer", 35) + "  1000.0000 ms/s,  100.0000%");
    // Only the average and the call count are scaled to a second: 6 ms and one call in 0.01 s give
    // 600 ms/s and 100 c/s. The extremes in brackets stay per frame.
    EXPECT_EQ(lineStarting(perSecond, "1   Render"),
              "1   " + padP("Render", 35) +
                  "  600.0000 ms/s [ 6.0000,  6.0000]  100.00 c/s 60.00% (60.00%) ");
}

TEST_F(ProfilerTest, FrameFiguresFollowThirtyFrameWindows)
{
    profiler.enable(true);
    // Frames of 0.1 ms, 0.2 ms ... 2.9 ms: the running window's extremes.
    for (u64 i = 1; i <= 29; ++i)
        frame(1000 * i);
    std::string r = profiler.report(0.0f, 16, true);
    EXPECT_EQ(lineStarting(r, "Min     ms/frame:"), "Min     ms/frame: 0.1");
    EXPECT_EQ(lineStarting(r, "Max     ms/frame:"), "Max     ms/frame: 2.9");
    // The highest frame rate comes from the shortest frame: 0.1 ms gives 10000 fps.
    EXPECT_EQ(lineStarting(r, "Max     fps:"), "Max     fps:      10000");

    // The thirtieth frame closes the window. With a single closed window the averages equal its
    // own extremes, 1000 and 30000 ticks.
    frame(30000);
    r = profiler.report(0.0f, 16, true);
    EXPECT_EQ(lineStarting(r, "Min     ms/frame:"), "Min     ms/frame: 0.1");
    EXPECT_EQ(lineStarting(r, "Max     ms/frame:"), "Max     ms/frame: 3");
    EXPECT_EQ(lineStarting(r, "Frames:"), "Frames:           30");

    // A second window of 0.5 ms frames: the averages of both windows.
    for (int i = 0; i < 30; ++i)
        frame(5000);
    r = profiler.report(0.0f, 16, true);
    // The minimum is (1000 + 5000) / 2 = 3000 ticks, or 0.3 ms, and the maximum (30000 + 5000) / 2
    // = 17500 ticks, or 1.75 ms. The frame rates below are the inverse of these: 1000 / 1.75 =
    // 571.429 and 1000 / 0.3 = 3333.33.
    EXPECT_EQ(lineStarting(r, "Min     ms/frame:"), "Min     ms/frame: 0.3");
    EXPECT_EQ(lineStarting(r, "Max     ms/frame:"), "Max     ms/frame: 1.75");
    EXPECT_EQ(lineStarting(r, "Min     fps:"), "Min     fps:      571.429");
    EXPECT_EQ(lineStarting(r, "Max     fps:"), "Max     fps:      3333.33");
    EXPECT_EQ(profiler.getGlobalRecord().windowMinSum, 6000u);
    EXPECT_EQ(profiler.getGlobalRecord().windowMaxSum, 35000u);
    // A closed window restarts its minimum at one second of ticks, not at a new record's.
    EXPECT_EQ(profiler.getGlobalRecord().minTicks, TimerRecord::WindowMinTicks);
}

TEST_F(ProfilerTest, ThresholdHidesTimersButTheirShareStillCounts)
{
    profiler.enable(true);
    profiler.startGlobalTimer();
    start("A");
    start("B"); // 0.5 % of the frame
    start("D");
    clock.now += 500;
    stop("D");
    stop("B");
    start("C");
    clock.now += 10000;
    stop("C");
    clock.now += 49500;
    stop("A");
    clock.now += 40000;
    profiler.stopGlobalTimer();

    // A lasts 500 + 10000 + 49500 = 60000 of the frame's 100000 ticks. Ids follow the order of
    // first starts, so C is number 4 although B and D are not shown.
    const std::string r = profiler.report(1.0f, 16, true);
    EXPECT_NE(lineStarting(r, "1   A "), "");
    EXPECT_NE(lineStarting(r, "4   | C"), "");
    EXPECT_EQ(r.find(" B "), std::string::npos);
    // D fills all of B's time, but it has only 0.5 % of the frame and sits below a hidden timer.
    EXPECT_EQ(r.find(" D "), std::string::npos);
    // C is 16.67 % of A, B 0.83 %.
    EXPECT_EQ(lineStarting(r, "1   " + padP("A", 35) + "     "),
              "1   " + padP("A", 35) + "                17.50% (sum)");
}

TEST_F(ProfilerTest, DepthLimitsTheListedLevels)
{
    profiler.enable(true);
    profiler.startGlobalTimer();
    start("Outer");
    start("Inner");
    clock.now += 100;
    stop("Inner");
    stop("Outer");
    profiler.stopGlobalTimer();

    // Depth 0 lists no timers at all. Unlike timers hidden by the threshold, those cut off by the
    // depth add nothing to the sum, which therefore reads 0.00%.
    const std::string none = profiler.report(0.0f, 0, true);
    EXPECT_EQ(lineStarting(none, "1   "), "");
    EXPECT_EQ(lineStarting(none, "0   " + padP("Global timer", 35) + "   "),
              "0   " + padP("Global timer", 35) + "              0.00% (sum)");

    const std::string one = profiler.report(0.0f, 1, true);
    EXPECT_NE(lineStarting(one, "1   Outer"), "");
    EXPECT_EQ(lineStarting(one, "2   "), "");
    // Only the global sum: the level below Outer is not listed, so it has no sum line.
    EXPECT_EQ(one.find("(sum)"), one.rfind("(sum)"));
}

TEST_F(ProfilerTest, OneNameUnderTwoParentsIsOneIdAndTwoRecords)
{
    profiler.enable(true);
    profiler.startGlobalTimer();
    start("Update");
    start("Physics");
    clock.now += 3000;
    stop("Physics");
    stop("Update");
    // Kept before the second start, which writes ids["Physics"] again.
    const u32 first = ids["Physics"];
    start("Render");
    start("Physics");
    clock.now += 1000;
    stop("Physics");
    stop("Render");
    profiler.stopGlobalTimer();

    EXPECT_EQ(ids["Physics"], first);
    EXPECT_EQ(profiler.getSlotCount(), 4u);
    const TimerRecord& global = profiler.getGlobalRecord();
    // A record belongs to a place in the tree and is reached from its parent by timer id, so the
    // two Physics times stay apart.
    EXPECT_EQ(global.children[ids["Update"]]->children[first]->totalTicks, 3000u);
    EXPECT_EQ(global.children[ids["Render"]]->children[first]->totalTicks, 1000u);
    // The per-timer report joins the records of one id: 3000 + 1000 ticks are 0.4 ms in two calls,
    // which is the whole frame.
    EXPECT_EQ(lineStarting(profiler.reportPerTimer(), "2   Physics"),
              "2   " + padP("Physics", 30) + "  2.00 c/f  0.4000 ms/f (100.00%)");
}

TEST_F(ProfilerTest, TimerFlagsByIdAndByName)
{
    // These starts are here to register the names, which works without enabling the profiler. The
    // ids are 1, 2 and 3 in this order.
    for (const char* name : {"Render", "aImove", "AIplan"})
        start(name);
    for (int i = 0; i < 3; ++i)
        profiler.stopTimer(1);

    profiler.disableTimerFromName("ai"); // the first match in any mix of case
    EXPECT_FALSE(profiler.isTimerEnabled(ids["aImove"]));
    // "ai" fits this name too, but only the first match, the lower id, is changed.
    EXPECT_TRUE(profiler.isTimerEnabled(ids["AIplan"]));
    profiler.disableTimerFromName("AIPLAN");
    EXPECT_FALSE(profiler.isTimerEnabled(ids["AIplan"]));
    profiler.enableVTuneForTimerFromName(""); // an empty text selects slot 0
    EXPECT_TRUE(profiler.isTimerVTune(0));
    // A text that matches no name changes nothing, so AIplan stays disabled after both calls.
    profiler.enableTimerFromName("nosuch");
    profiler.enableTimerFromName("AIplanner"); // longer than every name
    EXPECT_FALSE(profiler.isTimerEnabled(ids["AIplan"]));

    profiler.disableTimer(99); // not registered: ignored
    EXPECT_TRUE(profiler.isTimerEnabled(99));
    profiler.enableVTuneForTimer(ids["Render"]);
    EXPECT_EQ(lineStarting(profiler.listTimers(), "1   "),
              "1   " + padP("Render", 30) + " enable(true), VTune(true)");
    EXPECT_EQ(lineStarting(profiler.listTimers(), "2   "),
              "2   " + padP("aImove", 30) + " enable(false), VTune(false)");

    // The calls for all timers also reach slots without a name, here 200 and the last one, 255,
    // whereas disableTimer(99) above was ignored.
    profiler.disableAllTimers();
    EXPECT_FALSE(profiler.isTimerEnabled(200));
    profiler.enableAllTimers();
    EXPECT_TRUE(profiler.isTimerEnabled(ids["aImove"]));
    EXPECT_TRUE(profiler.isTimerEnabled(255));
}

TEST_F(ProfilerTest, DisabledTimersNeitherRunNorShow)
{
    profiler.enable(true);
    // Run once first, because disableTimer ignores an id that is not registered yet.
    start("Hidden");
    stop("Hidden");
    profiler.disableTimer(ids["Hidden"]);
    profiler.startGlobalTimer();
    start("Hidden");
    // Start and stop are both ignored for a disabled timer. If only one were, the stack would lose
    // its pairing.
    EXPECT_EQ(profiler.getDepth(), 0u);
    clock.now += 100;
    stop("Hidden");
    profiler.stopGlobalTimer();
    EXPECT_EQ(profiler.report(0.0f, 16, true).find("Hidden"), std::string::npos);
}

TEST_F(ProfilerTest, EnableTakesEffectAtTheNextFrameStart)
{
    profiler.enable(true);
    EXPECT_FALSE(profiler.isEnabled());
    profiler.startGlobalTimer();
    EXPECT_TRUE(profiler.isEnabled());
    start("Running");
    EXPECT_EQ(profiler.getDepth(), 1u);

    profiler.enable(false); // at once, dropping the running timers
    EXPECT_FALSE(profiler.isEnabled());
    EXPECT_EQ(profiler.getDepth(), 0u);
    // The frame was cut short by enable(false), so this stop counts nothing, and neither does the
    // whole frame after it.
    profiler.stopGlobalTimer();
    frame(100);
    EXPECT_EQ(profiler.getFrameCount(), 0u);

    profiler.enable(true);
    // The first frame after enable(true) counts already, because its own start switches the
    // profiler on.
    frame(100);
    frame(100);
    EXPECT_EQ(profiler.getFrameCount(), 2u);
    profiler.enable(true); // clears the statistics again
    EXPECT_EQ(profiler.getFrameCount(), 0u);
    EXPECT_EQ(profiler.report(0.0f, 16, true), "No profiling data available\n");
}

TEST_F(ProfilerTest, ThreadTimesAndTheirRegistration)
{
    // Registration below runs in the order 30, 10, 20, 40, so the later check for handle order
    // cannot pass by accident.
    clock.threadTimesByHandle = {{30, {0, 0}}, {10, {0, 0}}, {20, {0, 0}}, {40, {0, 0}}};
    EXPECT_FALSE(profiler.addThread(99, 1, "Missing")); // times unreadable: nothing registered
    ASSERT_TRUE(profiler.addThread(30, 3, "NetServerThread"));
    ASSERT_TRUE(profiler.addThread(10, 1, "UnknownThread"));
    ASSERT_TRUE(profiler.addThread(20, 2, "MainThread"));
    ASSERT_TRUE(profiler.addThread(40, 3, "UnknownThread")); // its id is listed already
    EXPECT_EQ(profiler.getThreads().size(), 4u);

    profiler.enable(true);
    profiler.startGlobalTimer();
    clock.now += 100;
    clock.threadTimesByHandle[20] = {20000, 40000};
    clock.ended.insert(30); // unreadable this frame: skipped
    profiler.stopGlobalTimer();
    EXPECT_EQ(profiler.getThreads().at(20).userSum, 40000u);
    EXPECT_EQ(profiler.getThreads().at(30).userSum, 0u);

    // Named threads in handle order, then the unknown ones whose id was not listed.
    const std::string r = profiler.report(0.0f, 16, true);
    const auto threadsAt = r.find("Threads:\n");
    ASSERT_NE(threadsAt, std::string::npos);
    const auto mainAt = r.find("MainThread", threadsAt), serverAt = r.find("NetServerThread", threadsAt),
               unknownAt = r.find("UnknownThread", threadsAt);
    EXPECT_LT(mainAt, serverAt);
    EXPECT_LT(serverAt, unknownAt);
    // Handle 10 is listed because no named thread has id 1. Handle 40 shares id 3 with
    // NetServerThread and is left out, so UnknownThread occurs just once.
    EXPECT_NE(lineStarting(r.substr(threadsAt), padP("UnknownThread", 25) + "  1:"), "");
    EXPECT_EQ(r.find("UnknownThread", unknownAt + 1), std::string::npos);
    EXPECT_NE(lineStarting(r.substr(threadsAt),
                           padP("MainThread", 25) + "  2: userTime/f =  4.00ms [ 4.00,  4.00]"),
              "");

    // A thread that has ended is dropped at the next reset.
    profiler.reset();
    EXPECT_FALSE(profiler.getThreads().contains(30));
    EXPECT_EQ(profiler.getThreads().size(), 3u);
    EXPECT_EQ(profiler.getThreads().at(20).userSum, 0u);
}

TEST_F(ProfilerTest, UnreadableProcessTimesLeaveTheCounterFigures)
{
    clock.processReadable = false;
    profiler.enable(true);
    frame(20000);
    // The frame still counts without processor times; only the process sums stay at zero.
    EXPECT_EQ(profiler.getFrameCount(), 1u);
    EXPECT_EQ(profiler.getProcessTimes().userSum, 0u);
    EXPECT_EQ(lineStarting(profiler.report(0.0f, 16, true), "Average ms/frame:"), "Average ms/frame: 2");
}

TEST_F(ProfilerTest, PerTimerReportBeforeAnyFrameReadsZero)
{
    start("Early");
    clock.now += 100;
    stop("Early");
    // No frame has finished, so the per-frame figures have nothing to divide by and must read zero
    // rather than infinity or not-a-number.
    EXPECT_EQ(profiler.reportPerTimer(), "    " + padP("Global time", 30) + "  0.0000 ms/f  0.00 c/f\n" +
                                             "1   " + padP("Early", 30) +
                                             "  0.00 c/f  0.0000 ms/f (0.00%)\n");
}

// Calls from scripts that would overrun the slots or the stack are refused and logged.
TEST_F(ProfilerTest, TooManyTimerNamesAreRefused)
{
    testsupport::LogCapture log;
    // Slot 0 is taken by the frame timer, so 255 names fill the 256 slots, and "t1" to "t255" get
    // the ids 1 to 255. The stop after each start keeps the nesting flat, so only the slots run
    // out.
    for (int i = 1; i < 256; ++i)
    {
        u32 id = Profiler::NoTimerId;
        std::string name = "t";
        name += std::to_string(i);
        profiler.startTimer(id, name.c_str());
        profiler.stopTimer(id);
    }
    EXPECT_EQ(profiler.getSlotCount(), 256u);
    EXPECT_TRUE(log.texts(LogWarning).empty());

    u32 id = Profiler::NoTimerId;
    profiler.startTimer(id, "oneTooMany");
    EXPECT_EQ(id, Profiler::NoTimerId);
    EXPECT_EQ(profiler.getDepth(), 0u);
    // The refused start left id at NoTimerId, and the stop that goes with it is refused as well.
    // That makes the two warnings counted next.
    profiler.stopTimer(id);
    EXPECT_EQ(log.texts(LogWarning).size(), 2u);
    // Known names still work.
    id = Profiler::NoTimerId;
    profiler.startTimer(id, "t255");
    EXPECT_EQ(id, 255u);
    EXPECT_EQ(profiler.getDepth(), 1u);
}

TEST_F(ProfilerTest, NestingBeyondTheStackIsRefusedAndStopsStayPaired)
{
    testsupport::LogCapture log;
    profiler.enable(true);
    profiler.startGlobalTimer();
    std::vector<u32> started;
    // Fifteen levels fit below the frame timer, so the last two of the seventeen starts are
    // refused, with one warning for each.
    for (int i = 0; i < 17; ++i)
    {
        u32 id = Profiler::NoTimerId;
        profiler.startTimer(id, ("level" + std::to_string(i)).c_str());
        started.push_back(id);
    }
    EXPECT_EQ(profiler.getDepth(), 15u);
    EXPECT_EQ(log.texts(LogWarning).size(), 2u);

    // The two refused starts absorb the first two stops; the others unwind the stack.
    for (int i = 16; i >= 0; --i)
        profiler.stopTimer(started[std::size_t(i)]);
    EXPECT_EQ(profiler.getDepth(), 0u);
    // The stops that belong to refused starts are taken silently. Were they to pop the stack,
    // timers further out would end too early.
    EXPECT_EQ(log.texts(LogWarning).size(), 2u);
    EXPECT_EQ(profiler.getGlobalRecord().children[started[0]]->starts, 1u);

    // An unmatched stop leaves the frame timer running.
    profiler.stopTimer(started[0]);
    EXPECT_EQ(log.texts(LogWarning).size(), 3u);
    EXPECT_NE(profiler.getGlobalRecord().startCount, 0u);
    clock.now += 100;
    profiler.stopGlobalTimer();
    EXPECT_EQ(profiler.getFrameCount(), 1u);
}

TEST_F(ProfilerTest, UnknownIdsAreRefused)
{
    testsupport::LogCapture log;
    start("Known");
    // "Known" has id 1, so 2 is the first id without a timer and 256 the first beyond the slots.
    // Cut to eight bits, 256 and 512 would become slot 0 and 511 would become 255, so the range
    // has to be checked on the full value.
    const u32 bad[] = {2, 255, 256, 511, 512, 0xffffffffu};
    for (u32 id : bad)
        profiler.stopTimer(id);
    EXPECT_EQ(profiler.getDepth(), 1u);
    // Only NoTimerId asks for a registration. Another unknown id is refused even when a name comes
    // with it.
    u32 given = 300;
    profiler.startTimer(given, "explicit");
    EXPECT_EQ(profiler.getDepth(), 1u);
    EXPECT_EQ(log.texts(LogWarning).size(), std::size(bad) + 1);
    stop("Known");
    EXPECT_EQ(profiler.getDepth(), 0u);
}

// Runs a test in a temporary folder of its own, as the report files are written under relative
// names. The process id and the test name keep parallel runs apart.
class ProfilerFileTest : public ProfilerTest
{
protected:
    ProfilerFileTest()
    {
        saved = fs::current_path();
        dir = fs::temp_directory_path() / ("kv-profiler-" + std::to_string(getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted run may have left, since existing Profile files would change the
        // numbering.
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
        previousFiles = setProfilerFiles(nullptr); // the local files: numbering looks here afresh
        profiler.enable(true);
        // One finished frame, so the reports have figures to write.
        frame(1000);
    }
    ~ProfilerFileTest() override
    {
        // The old working directory is restored before the temporary one is deleted, so the
        // process is not left in a folder that is gone.
        setProfilerFiles(previousFiles);
        fs::current_path(saved);
        fs::remove_all(dir);
    }
    static std::string read(const fs::path& p)
    {
        // Binary mode leaves line ends as they are, so the contents can be compared byte for byte.
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path saved;
    fs::path dir;
    ProfilerFiles* previousFiles = nullptr;
};

TEST_F(ProfilerFileTest, NumberedFilesTakeTheFreeNumbersFirst)
{
    std::ofstream(dir / "Profile02.txt") << "from before";
    ASSERT_TRUE(profiler.reportFile(0.0f, 16, true));
    ASSERT_TRUE(fs::exists(dir / "Profile01.txt"));
    // A report file holds the tree report, two line breaks and the per-timer report. No frame runs
    // between the writes, so the same text serves for the later files too.
    const std::string text = profiler.report(0.0f, 16, true) + "\n\n" + profiler.reportPerTimer();
    EXPECT_EQ(read(dir / "Profile01.txt"), text);
    ASSERT_TRUE(profiler.reportFile(0.0f, 16, true));
    EXPECT_EQ(read(dir / "Profile03.txt"), text);
    EXPECT_EQ(read(dir / "Profile02.txt"), "from before");

    // The folder is looked at once: a file removed meanwhile does not bring its number back.
    fs::remove(dir / "Profile01.txt");
    ASSERT_TRUE(profiler.reportFile(0.0f, 16, true));
    EXPECT_TRUE(fs::exists(dir / "Profile04.txt"));
    EXPECT_FALSE(fs::exists(dir / "Profile01.txt"));
}

// Files 1 to 100 at most; once all are there, the oldest is replaced, whoever wrote it.
TEST_F(ProfilerFileTest, AtMostAHundredReportFilesAreKeptTheOldestReplacedFirst)
{
    const auto now = fs::file_time_type::clock::now();
    for (u32 n = 1; n <= Profiler::MaxReportFiles; ++n)
    {
        // %02u pads to at least two digits, so number 100 gives "Profile100.txt" without being
        // cut.
        const fs::path file = dir / formatString("Profile%02u.txt", n);
        std::ofstream(file) << "old " << n;
        // File 37 is the only one two hours old; the rest share one time, which leaves the choice
        // among them to the number.
        fs::last_write_time(file, now - std::chrono::hours(n == 37 ? 2 : 1));
    }
    const std::string text = profiler.report(0.0f, 16, true) + "\n\n" + profiler.reportPerTimer();
    ASSERT_TRUE(profiler.reportFile(0.0f, 16, true));
    EXPECT_EQ(read(dir / "Profile37.txt"), text);
    // File 37 has just been written and is now the newest, so the next report goes elsewhere.
    ASSERT_TRUE(profiler.reportFile(0.0f, 16, true));
    EXPECT_EQ(read(dir / "Profile01.txt"), text); // as old as the rest, the lowest first
    EXPECT_EQ(read(dir / "Profile02.txt"), "old 2");

    // With the two above this makes 252 reports, enough to go round the hundred files more than
    // twice. The number of names must not grow.
    for (int i = 0; i < 250; ++i)
        ASSERT_TRUE(profiler.reportFile(0.0f, 16, true));
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names.size(), std::size_t(Profiler::MaxReportFiles));
    EXPECT_TRUE(names.contains("Profile100.txt"));
    EXPECT_FALSE(names.contains("Profile101.txt"));
    EXPECT_EQ(read(dir / "Profile02.txt"), text);
}

TEST_F(ProfilerFileTest, NamedFileIsReplaced)
{
    std::ofstream(dir / "mine.txt") << "old text that is longer than nothing";
    ASSERT_TRUE(profiler.reportFile("mine.txt", 0.0f, 0, false));
    EXPECT_EQ(read(dir / "mine.txt"), profiler.report(0.0f, 0, false) + "\n\n" + profiler.reportPerTimer());
    testsupport::LogCapture log;
    // A missing folder is not created; the write fails and the call says so.
    EXPECT_FALSE(profiler.reportFile("nosuchdir/x.txt", 0.0f, 16, true));
}

TEST_F(ProfilerFileTest, FilesGoThroughTheInstalledFileAccess)
{
    class MemoryFiles final : public ProfilerFiles
    {
    public:
        bool fileExists(const std::string& name) override { return written.contains(name); }
        bool writeWholeFile(const std::string& name, const std::string& text) override
        {
            written[name] = text;
            return true;
        }
        // No times are available here, which does no harm while free numbers remain.
        bool lastWriteTime(const std::string&, u64&) override { return false; }
        std::map<std::string, std::string> written;
    } files;
    setProfilerFiles(&files);
    EXPECT_TRUE(profiler.reportFile(0.0f, 16, true));
    EXPECT_TRUE(profiler.reportFile(0.0f, 16, true));
    // The local files are put back before the object on this function's stack goes away; the
    // fixture's destructor would run too late for that.
    setProfilerFiles(nullptr);
    EXPECT_TRUE(files.written.contains("Profile01.txt"));
    EXPECT_TRUE(files.written.contains("Profile02.txt"));
    EXPECT_FALSE(fs::exists(dir / "Profile01.txt"));
}

// The platform's clocks: the calling thread and the process are readable, a thread that
// has ended is dropped.
TEST(ProfilerSystemClock, MeasuresThisThreadAndDropsEndedThreads)
{
    Profiler profiler;
    const u64 self = platform::win32::getCurrentThreadHandle();
    ASSERT_TRUE(profiler.addThread(self, 1, "MainThread"));

    u64 other = 0;
    std::thread worker([&] { other = platform::win32::getCurrentThreadHandle(); });
    // The handle was taken inside the worker, and join makes certain that the thread has ended
    // before its times are asked for.
    worker.join();
    EXPECT_FALSE(profiler.addThread(other, 2, "Gone"));

    profiler.enable(true);
    profiler.startGlobalTimer();
    // volatile keeps the compiler from dropping the loop, so real time passes and the tick total
    // is above zero.
    volatile double sink = 0;
    for (int i = 0; i < 100000; ++i)
        sink = sink + i * 0.5;
    profiler.stopGlobalTimer();
    EXPECT_EQ(profiler.getFrameCount(), 1u);
    EXPECT_GT(profiler.getGlobalRecord().totalTicks, 0u);
    EXPECT_NE(profiler.report(0.0f, 16, true).find("MainThread"), std::string::npos);
    // Ten million ticks per second are the 100 ns ticks that the fake clock assumes.
    EXPECT_EQ(Profiler::getFrequency(), 10'000'000);
}

TEST(ProfilerInstances, BothExistAndDiffer)
{
    // Two separate objects, so enabling or resetting one leaves the other's timers and statistics
    // alone.
    EXPECT_NE(&mainProfiler(), &consoleProfiler());
    EXPECT_EQ(mainProfiler().getTimerName(0), "GlobalTimer");
}
} // namespace
