/*
 * Measures nested timers as a tree of records and prints it as text. startGlobalTimer and
 * stopGlobalTimer bracket a frame; in between, startTimer pushes a record below the one on top of
 * the stack and stopTimer pops it, so one timer has a separate record under each parent it runs
 * in. A timer's id indexes both its slot, which holds name and switches, and the children of every
 * record. Clock and file access go through replaceable interfaces. report walks the tree,
 * reportPerTimer merges it by id, and reportFile writes both texts to a file.
 */
#include "foundation/Profiler.h"

#include "foundation/Log.h"
#include "foundation/StringHelpers.h"
#include "foundation/WholeFileWriter.h"
#include "platform/win32/Files.h"
#include "platform/win32/PerformanceCounter.h"
#include "platform/win32/ProcessTimes.h"

#include <algorithm>
#include <deque>
#include <sstream>
#include <utility>
#include <vector>

namespace vesk::tyr3
{
namespace
{
// Starting values for the minima, chosen so high that the first measured frame replaces them
// through std::min. NewThreadMin, for instance, is 1000 seconds in units of 100 nanoseconds.
constexpr u64 ProcessKernelMinReset = 1'000'000'000'000'000'000ull;
constexpr u64 ProcessUserMinReset = 10'000'000'000'000'000'000ull;
constexpr u64 NewThreadMin = 10'000'000'000ull;
// 100-nanosecond units per millisecond.
constexpr u64 UnitsPerMs = 10000;

// Each query writes its results only on success, so a caller must test the answer before using
// them.
class SystemTimeSource final : public ProfilerTimeSource
{
public:
    u64 readCounter() override { return u64(platform::win32::queryPerformanceCounter()); }
    bool processTimes(u64& kernel, u64& user) override
    {
        platform::win32::CpuTimes t;
        if (!platform::win32::getProcessTimes(t)) return false;
        kernel = t.kernel;
        user = t.user;
        return true;
    }
    bool threadTimes(u64 thread, u64& kernel, u64& user) override
    {
        platform::win32::CpuTimes t;
        if (!platform::win32::getThreadTimes(thread, t)) return false;
        kernel = t.kernel;
        user = t.user;
        return true;
    }
    bool isThreadActive(u64 thread) override { return platform::win32::isThreadActive(thread); }
};

std::string osPath(const std::string& name)
{
    return convertPathSeparators(name.c_str(), '/');
}

// The platform's findFirst and the free writeWholeFile answer 0 for success, hence the comparisons
// with 0.
class LocalProfilerFiles final : public ProfilerFiles
{
public:
    bool fileExists(const std::string& name) override
    {
        platform::win32::DirEntry entry;
        return platform::win32::findFirst(osPath(name), entry) == 0;
    }
    bool writeWholeFile(const std::string& name, const std::string& text) override
    {
        // The qualified name is needed: inside the class, the member of the same name hides the
        // free function.
        return vesk::tyr3::writeWholeFile(platform::win32::findPathNoCase(osPath(name)), text.data(),
                                          text.size(), true) == 0;
    }
    bool lastWriteTime(const std::string& name, u64& time) override
    {
        platform::win32::DirEntry entry;
        if (platform::win32::findFirst(osPath(name), entry) != 0) return false;
        time = entry.lastWriteTime;
        return true;
    }
};

// Answers the pointer by reference so that setProfilerFiles can exchange it in place. Null stands
// for the local files. The object is not owned and must outlive its installation.
ProfilerFiles*& installedFiles()
{
    static ProfilerFiles* files = nullptr;
    return files;
}

ProfilerFiles& fileAccess()
{
    ProfilerFiles* files = installedFiles();
    return files ? *files : localProfilerFiles();
}

std::string reportFileName(u32 number)
{
    return formatString("Profile%02u.txt", number);
}

// The numbers of the report files in the order they are written next; empty until the first
// numbered report. Shared by every profiler: they write the same names.
std::deque<u32>& reportOrder()
{
    static std::deque<u32> order;
    return order;
}

// Free numbers first, lowest first, then the taken ones, oldest first.
std::deque<u32> findReportOrder()
{
    std::deque<u32> order;
    std::vector<std::pair<u64, u32>> taken;
    for (u32 n = 1; n <= Profiler::MaxReportFiles; ++n)
    {
        const std::string name = reportFileName(n);
        if (!fileAccess().fileExists(name))
        {
            order.push_back(n);
            continue;
        }
        u64 time = 0;
        // A file whose time cannot be read counts as the oldest, so it is the first of the taken
        // ones to be overwritten.
        if (!fileAccess().lastWriteTime(name, time)) time = 0;
        taken.emplace_back(time, n);
    }
    // Stable, so files of equal age stay in number order. With four numbers, of which 1 was
    // written at time 50 and 3 at time 20, the order becomes 2, 4, 3, 1.
    std::stable_sort(taken.begin(), taken.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [time, n] : taken)
        order.push_back(n);
    return order;
}

// Leaves the start values, id and name alone, so a frame that is running during the reset still
// subtracts a valid start.
void resetTimes(ThreadTimes& t, u64 kernelMin, u64 userMin)
{
    t.kernelSum = t.userSum = 0;
    t.kernelMax = t.userMax = 0;
    t.kernelMin = kernelMin;
    t.userMin = userMin;
}

// The start values are not moved on here; startGlobalTimer sets them again. CPU time spent between
// two frames is therefore left out of the sums.
void addFrameTimes(ThreadTimes& t, u64 kernel, u64 user)
{
    u64 kernelDelta = kernel - t.kernelStart;
    u64 userDelta = user - t.userStart;
    t.kernelSum += kernelDelta;
    t.userSum += userDelta;
    t.kernelMin = std::min(t.kernelMin, kernelDelta);
    t.userMin = std::min(t.userMin, userDelta);
    t.kernelMax = std::max(t.kernelMax, kernelDelta);
    t.userMax = std::max(t.userMax, userDelta);
}

void appendTimesLine(std::string& out, const char* format, const std::string& name, u32 id,
                     const ThreadTimes& t, u32 frames)
{
    // The division by UnitsPerMs is done in integers and drops fractions of a millisecond before
    // the average is taken: a sum of 259999 units over 10 frames is 25 ms, shown as 2.50.
    appendFormat(out, format, name.c_str(), id, double(t.userSum / UnitsPerMs) / double(frames),
                 double(t.userMin / UnitsPerMs), double(t.userMax / UnitsPerMs),
                 double(t.kernelSum / UnitsPerMs) / double(frames), double(t.kernelMin / UnitsPerMs),
                 double(t.kernelMax / UnitsPerMs));
}

const char* const TimesLine =
    "%-25s %2x: userTime/f = %5.2fms [%5.2f, %5.2f], kernelTime/f = %5.2fms  [%5.2f, %5.2f]\n";
const char* const ProcessTimesLine =
    "%-25s %2x: userTime/f = %5.2fms [%5.2f, %5.2f], kernelTime/f = %5.2fms  [%5.2f, %5.2f]\n\n";

// Adds up every record of an id wherever it hangs in the tree. A timer that runs inside itself has
// its inner time counted twice, once in each record.
void sumById(const TimerRecord& record, u64* ticks, u64* starts)
{
    for (u32 i = 0; i < TimerRecord::ChildCount; ++i)
    {
        const TimerRecord* child = record.children[i].get();
        if (!child) continue;
        ticks[i] += child->totalTicks;
        starts[i] += child->starts;
        sumById(*child, ticks, starts);
    }
}

} // namespace

ProfilerTimeSource& systemProfilerTimeSource()
{
    // Built on first use, because profilers created during static start-up already ask for it.
    static SystemTimeSource source;
    return source;
}

ProfilerFiles& localProfilerFiles()
{
    static LocalProfilerFiles files;
    return files;
}

ProfilerFiles* setProfilerFiles(ProfilerFiles* files)
{
    ProfilerFiles* previous = std::exchange(installedFiles(), files);
    // The order was worked out from the files seen through the previous access object, so the next
    // numbered report must look again. The returned pointer lets a caller restore the earlier
    // state.
    reportOrder().clear();
    return previous;
}

// Clears the figures but keeps the records: the stack holds raw pointers to those of running
// timers, and startCount is left so that their stop still measures correctly.
void TimerRecord::resetStatistics()
{
    totalTicks = 0;
    minTicks = NewMinTicks;
    maxTicks = 0;
    windowMaxSum = 0;
    windowMinSum = 0;
    starts = 0;
    for (auto& child : children)
        if (child) child->resetStatistics();
}

i64 Profiler::getFrequency()
{
    static const i64 frequency = []
    {
        i64 f = platform::win32::queryPerformanceFrequency();
        // The fallback keeps the frequency positive, as the reports divide by it.
        return f > 0 ? f : platform::win32::PerformanceFrequency;
    }();
    return frequency;
}

// Read the frequency during static start-up, as the reports expect it fixed.
[[maybe_unused]] static const i64 startupFrequency = Profiler::getFrequency();

Profiler::Profiler() : source(&systemProfilerTimeSource())
{
    slots[0].name = "GlobalTimer";
    // The bottom of the stack is always the global record. Timers started at depth 0 become its
    // children, and stopTimer refuses to pop it.
    stack[0] = &global;
}

Profiler::~Profiler() = default;

void Profiler::setTimeSource(ProfilerTimeSource* s)
{
    // The source is not owned. Change it only while no timer runs, since a running record holds a
    // count read from the old one.
    source = s ? s : &systemProfilerTimeSource();
}

const std::string& Profiler::getTimerName(u32 id) const
{
    // An unknown id needs a string that outlives the call, as the answer is a reference.
    static const std::string none;
    return id < MaxTimers ? slots[id].name : none;
}

// ---- measuring

void Profiler::startGlobalTimer()
{
    // A request to measure takes effect here, at the start of a frame, and clears the old figures
    // only when going from off to on.
    if (enabled != enableRequested && enableRequested) reset();
    enabled = enableRequested;
    if (!enabled) return;

    global.startCount = source->readCounter();
    global.starts += 1;
    u64 kernel = 0, user = 0;
    if (source->processTimes(kernel, user))
    {
        process.kernelStart = kernel;
        process.userStart = user;
    }
    for (auto& [handle, times] : threads)
    {
        if (!source->threadTimes(handle, kernel, user)) continue;
        times.kernelStart = kernel;
        times.userStart = user;
    }
}

void Profiler::stopGlobalTimer()
{
    if (!enabled) return;
    // Stopped before the queries below, so that their cost stays out of the frame.
    stopRecord(global);
    frameCount += 1;
    u64 kernel = 0, user = 0;
    for (auto& [handle, times] : threads)
        if (source->threadTimes(handle, kernel, user)) addFrameTimes(times, kernel, user);
    if (source->processTimes(kernel, user)) addFrameTimes(process, kernel, user);
}

void Profiler::stopRecord(TimerRecord& record)
{
    u64 elapsed = source->readCounter() - record.startCount;
    record.totalTicks += elapsed;
    record.startCount = 0;
    record.maxTicks = std::max(record.maxTicks, elapsed);
    record.minTicks = std::min(record.minTicks, elapsed);
    // Minimum and maximum are collected per window of WindowStarts starts, added to the window
    // sums and begun afresh. The reports divide the sums by the number of windows, which softens
    // single outliers: window maxima of 8 and 12 ticks are shown as 10.
    if (record.starts % WindowStarts == 0)
    {
        record.windowMaxSum += record.maxTicks;
        record.windowMinSum += record.minTicks;
        record.minTicks = TimerRecord::WindowMinTicks;
        record.maxTicks = 0;
    }
}

// The caller keeps id between calls. On the first call it holds NoTimerId and is filled in by a
// search for the name or with a new slot; later calls skip the search. Two places using the same
// name share one id, and so one slot.
void Profiler::startTimer(u32& id, const char* name)
{
    if (!name) name = "";
    if (id == NoTimerId)
    {
        for (u32 i = 0; i < slotCount; ++i)
            if (slots[i].name == name)
            {
                id = i;
                break;
            }
        if (id == NoTimerId)
        {
            if (slotCount >= MaxTimers)
            {
                KV_LOG_AT(LogWarning) << "Profiler: no timer slot left for \"" << name << "\" (at most "
                                      << MaxTimers << " timers)";
                return;
            }
            id = slotCount++;
        }
    }
    else if (id >= slotCount)
    {
        KV_LOG_AT(LogWarning) << "Profiler: startTimer with unknown timer id " << id;
        return;
    }

    // Must come before the enabled test: a new slot gets its name here, and both the search above
    // and the switches by name rely on it, even for a timer that is disabled.
    std::unique_ptr<TimerRecord>& record = stack[depth]->children[id];
    if (!record)
    {
        record = std::make_unique<TimerRecord>();
        slots[id].name = name;
    }
    if (!slots[id].enabled) return;
    if (depth + 1 >= StackSize)
    {
        // Its stop must not end the timer below it.
        ++refusedStarts;
        KV_LOG_AT(LogWarning) << "Profiler: timer \"" << name << "\" not started: at most " << StackSize - 1
                              << " timers may run at once";
        return;
    }
    // Read after the search and the allocation, so their cost is not charged to this timer.
    record->startCount = source->readCounter();
    record->starts += 1;
    stack[++depth] = record.get();
}

// The id serves for the checks only; what is ended is the record on top of the stack. Timers must
// therefore stop in the reverse order of their starts.
void Profiler::stopTimer(u32 id)
{
    if (id >= slotCount)
    {
        KV_LOG_AT(LogWarning) << "Profiler: stopTimer with unknown timer id " << id;
        return;
    }
    // A disabled timer pushed nothing, so there is nothing to pop. This holds only if the switch
    // is not changed between a timer's start and its stop.
    if (!slots[id].enabled) return;
    // Refused timers were started last, on a full stack, so with proper nesting the next stops
    // belong to them.
    if (refusedStarts > 0)
    {
        --refusedStarts;
        return;
    }
    if (depth == 0)
    {
        KV_LOG_AT(LogWarning) << "Profiler: stopTimer of \"" << slots[id].name
                              << "\" without a running timer";
        return;
    }
    stopRecord(*stack[depth]);
    stack[depth] = nullptr;
    --depth;
}

// Registers a thread from its current CPU times, so what it used earlier is not counted. If the
// times cannot be read, nothing is registered.
bool Profiler::addThread(u64 handle, u32 id, const std::string& name)
{
    u64 kernel = 0, user = 0;
    if (!source->threadTimes(handle, kernel, user)) return false;
    ThreadTimes t;
    t.id = id;
    t.name = name;
    t.kernelStart = kernel;
    t.userStart = user;
    t.kernelMin = t.userMin = NewThreadMin;
    // emplace would leave an existing entry untouched; erasing first makes a handle registered
    // again start from fresh figures.
    threads.erase(handle);
    threads.emplace(handle, std::move(t));
    return true;
}

// ---- control

void Profiler::enable(bool on)
{
    enableRequested = on;
    if (on)
    {
        reset();
        return;
    }
    // Switching off acts at once, even inside a frame. Entry 0 is kept because startTimer needs
    // the global record as a parent.
    for (u32 i = 1; i < StackSize; ++i)
        stack[i] = nullptr;
    depth = 0;
    refusedStarts = 0;
    enabled = false;
}

void Profiler::reset()
{
    global.resetStatistics();
    frameCount = 0;
    resetTimes(process, ProcessKernelMinReset, ProcessUserMinReset);
    for (auto it = threads.begin(); it != threads.end();)
    {
        // Threads that have ended are dropped here, so they vanish from the reports after a reset.
        // erase answers the next iterator, which is why the loop head does not advance.
        if (!source->isThreadActive(it->first))
        {
            it = threads.erase(it);
            continue;
        }
        resetTimes(it->second, ProcessKernelMinReset, ProcessUserMinReset);
        ++it;
    }
}

void Profiler::enableTimer(u32 id)
{
    if (id < slotCount) slots[id].enabled = true;
}
void Profiler::disableTimer(u32 id)
{
    if (id < slotCount) slots[id].enabled = false;
}
void Profiler::enableVTuneForTimer(u32 id)
{
    if (id < slotCount) slots[id].vtune = true;
}
void Profiler::disableVTuneForTimer(u32 id)
{
    if (id < slotCount) slots[id].vtune = false;
}

// Sets the flag of the first slot, in id order, whose name begins with text, ignoring case: "ren"
// changes "Render" and leaves a later "RenderShadow" as it is. An empty text matches the first
// slot.
void Profiler::setFlagFromName(const std::string& text, bool TimerSlot::*flag, bool value)
{
    for (u32 i = 0; i < slotCount; ++i)
    {
        const std::string& name = slots[i].name;
        if (name.size() >= text.size() && equalsNoCaseN(name, text, u32(text.size())))
        {
            slots[i].*flag = value;
            return;
        }
    }
}

void Profiler::enableTimerFromName(const std::string& text)
{
    setFlagFromName(text, &TimerSlot::enabled, true);
}
void Profiler::disableTimerFromName(const std::string& text)
{
    setFlagFromName(text, &TimerSlot::enabled, false);
}
void Profiler::enableVTuneForTimerFromName(const std::string& text)
{
    setFlagFromName(text, &TimerSlot::vtune, true);
}
void Profiler::disableVTuneForTimerFromName(const std::string& text)
{
    setFlagFromName(text, &TimerSlot::vtune, false);
}

void Profiler::enableAllTimers()
{
    // Covers slots not handed out yet as well, so a timer registered later starts with the same
    // setting.
    for (auto& slot : slots)
        slot.enabled = true;
}
void Profiler::disableAllTimers()
{
    for (auto& slot : slots)
        slot.enabled = false;
}

// ---- reports

std::string Profiler::listTimers() const
{
    std::string out;
    for (u32 i = 0; i < slotCount; ++i)
        appendFormat(out, "%-3d %-30s enable(%s), VTune(%s)\n", int(i), slots[i].name.c_str(),
                     slots[i].enabled ? "true" : "false", slots[i].vtune ? "true" : "false");
    return out;
}

std::string Profiler::report(f32 threshold, i32 levels, bool perFrame) const
{
    // Also keeps the divisions by the measured time below away from zero.
    if (global.totalTicks == 0) return "No profiling data available\n";

    const double frequency = double(getFrequency());
    const double seconds = double(global.totalTicks) / frequency;
    const u64 windows = global.starts / WindowStarts;
    // Before the first full window, the plain extremes are used.
    const u64 frameMin = windows >= 1 ? global.windowMinSum / windows : global.minTicks;
    const u64 frameMax = windows >= 1 ? global.windowMaxSum / windows : global.maxTicks;

    std::string out;
    if (frameCount > 0)
    {
        std::ostringstream block;
        const char* rule = "------------------\n";
        block << "Frames:           " << frameCount << '\n';
        block << "Seconds:          " << seconds << '\n';
        block << rule;
        block << "Average fps:      " << double(frameCount) / seconds << '\n';
        // The longest frame gives the lowest rate: at 10000000 ticks a second, 200000 ticks are 20
        // ms, or 50 fps.
        block << "Min     fps:      " << frequency / double(frameMax) << '\n';
        block << "Max     fps:      " << frequency / double(frameMin) << '\n';
        block << rule;
        block << "Average ms/frame: " << seconds * 1000.0 / double(frameCount) << '\n';
        block << "Min     ms/frame: " << double(frameMin) * 1000.0 / frequency << '\n';
        block << "Max     ms/frame: " << double(frameMax) * 1000.0 / frequency << '\n';
        block << rule;
        out += block.str();
    }

    appendTimesLine(out, ProcessTimesLine, "Process", 0, process, frameCount);

    out += "Threads:\n";
    std::vector<u32> listed;
    for (const auto& [handle, t] : threads)
    {
        if (t.name == "UnknownThread") continue;
        appendTimesLine(out, TimesLine, t.name, t.id, t, frameCount);
        listed.push_back(t.id);
    }
    for (const auto& [handle, t] : threads)
    {
        // Threads without a name of their own come last, and only if no line above already shows
        // their id.
        if (t.name != "UnknownThread" || std::find(listed.begin(), listed.end(), t.id) != listed.end())
            continue;
        appendTimesLine(out, TimesLine, t.name, t.id, t, frameCount);
    }
    out += "\n";

    const char unit = perFrame ? 'f' : 's';
    // Turns totals into a rate: 600 ms over 30 frames is 20 ms/f, and over 2 seconds 300 ms/s.
    const double factor = perFrame ? 1.0 / double(frameCount) : 1.0 / seconds;
    appendFormat(out, "%-3d %-35s % 3.4f ms/%c, % 3.4f%%\n\n", 0, "Global timer",
                 double(global.totalTicks) * 1000.0 / frequency * factor, unit, 100.0);
    double sum = listChildren(out, global, "", threshold, unit, factor, levels);
    appendFormat(out, "%-3d %-35s              %3.2f%% (sum)\n", 0, "Global timer", sum);
    return out;
}

// Prints the children of one record, longest first, each followed by its own subtree. The answer
// is the sum of their shares of the parent, which the caller prints as its "(sum)" line; what is
// missing to 100% was spent outside the listed timers.
double Profiler::listChildren(std::string& out, const TimerRecord& record, const std::string& prefix,
                              f32 threshold, char unit, double factor, i32 levels) const
{
    // Counts down by one per level, so a negative value sets no limit.
    if (levels == 0) return 0.0;

    std::vector<u32> ids;
    for (u32 i = 0; i < TimerRecord::ChildCount; ++i)
        if (record.children[i] && slots[i].enabled && !slots[i].name.empty()) ids.push_back(i);
    std::sort(ids.begin(), ids.end(),
              [&](u32 a, u32 b)
              {
                  u64 ta = record.children[a]->totalTicks, tb = record.children[b]->totalTicks;
                  // Equal times are ordered by id, higher first, so the listing does not depend on
                  // how the sort treats ties.
                  return ta != tb ? ta > tb : a > b;
              });

    const double frequency = double(getFrequency());
    double sum = 0.0;
    for (u32 i : ids)
    {
        const TimerRecord& child = *record.children[i];
        const double pctParent = double(child.totalTicks) * 100.0 / double(record.totalTicks);
        const double pctGlobal = double(child.totalTicks) * 100.0 / double(global.totalTicks);
        // Added before the threshold test, so children too small to be shown still count in the
        // sum. The threshold itself is a share of the global time, and a child below it hides its
        // whole subtree.
        sum += pctParent;
        if (pctGlobal < double(threshold)) continue;

        const u64 windows = child.starts / WindowStarts;
        const u64 low = child.starts >= WindowStarts ? child.windowMinSum / windows : child.minTicks;
        const u64 high = child.starts >= WindowStarts ? child.windowMaxSum / windows : child.maxTicks;
        appendFormat(out, "%-3d ", int(i));
        out += prefix;
        appendFormat(out, "%-35s % 3.4f ms/%c [% 3.4f, % 3.4f] % 3.2f c/%c %3.2f%% (%3.2f%%) \n",
                     slots[i].name.c_str(), double(child.totalTicks) * 1000.0 / frequency * factor, unit,
                     double(low) * 1000.0 / frequency, double(high) * 1000.0 / frequency,
                     double(child.starts) * factor, unit, pctParent, pctGlobal);

        double childSum = listChildren(out, child, prefix + "| ", threshold, unit, factor, levels - 1);
        // A timer without listed children answers 0 and gets no sum line.
        if (childSum > 0.0)
        {
            appendFormat(out, "%-3d ", int(i));
            out += prefix;
            appendFormat(out, "%-35s                %3.2f%% (sum)\n", slots[i].name.c_str(), childSum);
        }
    }
    return sum;
}

std::string Profiler::reportPerTimer() const
{
    // Before the first completed frame the per-frame figures read 0.
    const double factor = frameCount > 0 ? 1.0 / double(frameCount) : 0.0;
    const double frequency = double(getFrequency());
    std::string out;
    appendFormat(out, "    %-30s % 3.4f ms/f % 3.2f c/f\n", "Global time",
                 double(global.totalTicks) * 1000.0 / frequency * factor, double(global.starts) * factor);

    // Indexed by timer id. Here a timer has one line however many parents it ran under, while
    // report shows it once for each.
    std::vector<u64> ticks(MaxTimers, 0), starts(MaxTimers, 0);
    sumById(global, ticks.data(), starts.data());
    for (u32 i = 0; i < MaxTimers; ++i)
    {
        if (ticks[i] == 0) continue;
        const double share =
            global.totalTicks > 0 ? double(ticks[i]) * 100.0 / double(global.totalTicks) : 0.0;
        appendFormat(out, "%-3d %-30s % 3.2f c/f % 3.4f ms/f (%2.2f%%)\n", int(i), slots[i].name.c_str(),
                     double(starts[i]) * factor, double(ticks[i]) * 1000.0 / frequency * factor, share);
    }
    return out;
}

bool Profiler::reportFile(f32 threshold, i32 levels, bool perFrame) const
{
    std::deque<u32>& order = reportOrder();
    // The folder is examined once; after that the order is kept in memory as a ring. From 2, 4, 3,
    // 1 this report goes to Profile02.txt and leaves 4, 3, 1, 2. The number is used up even if
    // writing fails.
    if (order.empty()) order = findReportOrder();
    const u32 number = order.front();
    order.pop_front();
    order.push_back(number);
    return reportFile(reportFileName(number), threshold, levels, perFrame);
}

bool Profiler::reportFile(const std::string& fileName, f32 threshold, i32 levels, bool perFrame) const
{
    std::string text = report(threshold, levels, perFrame) + "\n\n" + reportPerTimer();
    return fileAccess().writeWholeFile(fileName, text);
}

Profiler& mainProfiler()
{
    static Profiler profiler;
    return profiler;
}

// Separate from mainProfiler, with its own slots and records. An id obtained from one profiler
// must not be passed to the other.
Profiler& consoleProfiler()
{
    static Profiler profiler;
    return profiler;
}

namespace
{
// A ring of the latest marks, with index at the newest. Only the pointers are kept, so a text must
// live as long as it can be read back; string literals do.
struct ProfileMarks
{
    const char* texts[ProfileMarkCount] = {};
    u32 words[ProfileMarkCount] = {};
    u32 index = 0;
};

ProfileMarks& profileMarks()
{
    static ProfileMarks marks;
    return marks;
}
} // namespace

void profileMark(const char* text)
{
    ProfileMarks& marks = profileMarks();
    // Masking wraps the index only if ProfileMarkCount is a power of two. With 8 marks, 7 is
    // followed by 8 & 7 = 0.
    marks.index = (marks.index + 1) & (ProfileMarkCount - 1);
    marks.texts[marks.index] = text;
    marks.words[marks.index] = 0;
}

const char* getProfileMark(u32 back)
{
    const ProfileMarks& marks = profileMarks();
    // back = 0 is the newest mark. The unsigned subtraction may wrap and the mask corrects it:
    // with 8 marks, index 1 and back 3 give entry 6. Entries never written answer null, as does a
    // back outside the ring.
    return back < ProfileMarkCount ? marks.texts[(marks.index - back) & (ProfileMarkCount - 1)] : nullptr;
}

void clearProfileMarks()
{
    profileMarks() = ProfileMarks{};
}

// Both exist from static start-up on.
[[maybe_unused]] static const bool profilersMade = (mainProfiler(), consoleProfiler(), true);
} // namespace vesk::tyr3
