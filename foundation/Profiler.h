// The profiler: where frame time goes. A tree of named timers below one global frame
// timer ("GlobalTimer"), all counted in performance-counter ticks, plus per-frame user
// and kernel processor times of the process and of registered threads. Reports come as
// text: a hierarchical report with frame-rate figures, a flat report per timer, a timer
// list, and report files "Profile01.txt", "Profile02.txt", ...
//
// Two instances live for the whole run: mainProfiler() (the engine's, console object
// "Profiler") and consoleProfiler() (the scripts', console object "ConsoleProfiler").
//
//   Profiler& p = mainProfiler();
//   p.enable(true);                          // measuring starts at the next frame start
//   p.startGlobalTimer();
//   static u32 id = Profiler::NoTimerId;     // looked up or registered on first use
//   p.startTimer(id, "Render"); ... p.stopTimer(id);
//   p.stopGlobalTimer();
//   std::string text = p.report(0.0f, 16, true);
//
// Main thread only; the profiler takes no lock. Misuse that would break the timer stack
// (too many names, too deep a nesting, an unmatched stop, a bad id) is refused and logged.
#pragma once

#include "foundation/Types.h"

#include <map>
#include <memory>
#include <string>

namespace vesk::tyr3
{
// One node of the timer tree; every count is in counter ticks.
struct TimerRecord
{
    static constexpr u32 ChildCount = 256;
    static constexpr u64 NewMinTicks = 100'000'000'000ull;
    // The minimum a closed window restarts from (about one second of a 10 MHz counter).
    static constexpr u64 WindowMinTicks = 10'000'000ull;

    u64 startCount = 0; // 0 while stopped
    u64 totalTicks = 0;
    u64 minTicks = NewMinTicks; // of the current window
    u64 maxTicks = 0;           // of the current window
    u64 windowMaxSum = 0;       // maxima of the completed windows
    u64 windowMinSum = 0;       // minima of the completed windows
    u32 starts = 0;
    std::unique_ptr<TimerRecord> children[ChildCount]; // by timer id

    // Statistics back to those of a new record, here and in the whole subtree;
    // startCount stays.
    void resetStatistics();
};

// Processor times of a thread (or of the process), 100-nanosecond units.
struct ThreadTimes
{
    u32 id = 0;
    std::string name;
    u64 kernelStart = 0;
    u64 userStart = 0;
    u64 kernelSum = 0;
    u64 userSum = 0;
    u64 kernelMin = 0;
    u64 userMin = 0;
    u64 kernelMax = 0;
    u64 userMax = 0;
};

// Where the profiler reads its clocks; tests hand in their own.
class ProfilerTimeSource
{
public:
    virtual ~ProfilerTimeSource() = default;
    // The performance counter (10 MHz).
    virtual u64 readCounter() = 0;
    // Process and thread processor times; false when they cannot be read.
    virtual bool processTimes(u64& kernel, u64& user) = 0;
    virtual bool threadTimes(u64 thread, u64& kernel, u64& user) = 0;
    // True while the thread still runs.
    virtual bool isThreadActive(u64 thread) = 0;
};

// The platform's clocks.
ProfilerTimeSource& systemProfilerTimeSource();

// Whole-file access of the report files. The local files relative to the working directory
// until the file layer installs the file manager's.
class ProfilerFiles
{
public:
    virtual ~ProfilerFiles() = default;
    virtual bool fileExists(const std::string& name) = 0;
    // Writes the whole text, replacing a file of that name.
    virtual bool writeWholeFile(const std::string& name, const std::string& text) = 0;
    // The file's last write time in a unit that grows with time; false when unknown.
    virtual bool lastWriteTime(const std::string& name, u64& time) = 0;
};
// The local files relative to the working directory.
ProfilerFiles& localProfilerFiles();
// Installs the access (null: the local files; the caller keeps it alive); answers the one it
// replaces. The numbering of the report files starts anew.
ProfilerFiles* setProfilerFiles(ProfilerFiles* files);

class Profiler
{
public:
    static constexpr u32 MaxTimers = 256;   // timer slots, slot 0 included
    static constexpr u32 NoTimerId = 512;   // an id not assigned yet
    static constexpr u32 StackSize = 16;    // the global timer and 15 named ones
    static constexpr u32 WindowStarts = 30; // starts per min/max window

    Profiler();
    ~Profiler();
    Profiler(const Profiler&) = delete;
    Profiler& operator=(const Profiler&) = delete;

    // ---- measuring
    // Begins a frame: takes up a requested enable, starts the global record and reads the
    // processor times.
    void startGlobalTimer();
    // Ends a frame (only while enabled).
    void stopGlobalTimer();
    // Starts the named timer below the running one. id is in-out: NoTimerId looks the name
    // up (exactly) or registers it.
    void startTimer(u32& id, const char* name);
    // Stops the running timer on top of the stack; id selects only the enabled flag.
    void stopTimer(u32 id);
    // Registers a thread whose processor times are reported; false (nothing registered)
    // when its times cannot be read.
    bool addThread(u64 handle, u32 id, const std::string& name);

    // ---- control
    // true: measure from the next frame start (statistics cleared now); false: stop now.
    void enable(bool on);
    bool isEnabled() const { return enabled; }
    void enableVTune(bool on) { vtune = on; }
    bool isVTuneEnabled() const { return vtune; }
    void reset();
    // Per-slot flags; ids not below the slot count are ignored.
    void enableTimer(u32 id);
    void disableTimer(u32 id);
    void enableVTuneForTimer(u32 id);
    void disableVTuneForTimer(u32 id);
    // The same for the first registered slot whose name begins with text (any case).
    void enableTimerFromName(const std::string& text);
    void disableTimerFromName(const std::string& text);
    void enableVTuneForTimerFromName(const std::string& text);
    void disableVTuneForTimerFromName(const std::string& text);
    // All 256 slots, registered or not.
    void enableAllTimers();
    void disableAllTimers();

    // ---- reports
    std::string listTimers() const;
    // threshold: percentage of the global time below which a timer (and all below it) is
    // not printed; depth: levels of named timers printed; perFrame: figures per frame
    // rather than per second.
    std::string report(f32 threshold, i32 depth, bool perFrame) const;
    std::string reportPerTimer() const;
    // Writes report, two line ends and reportPerTimer to a numbered "Profile%02d.txt", 1 to
    // MaxReportFiles; true when the file was written. The first call looks at the files once:
    // the free numbers go first (lowest first), then the taken ones (oldest first). Later
    // calls take the next number in that order, each written number going to the back, so
    // that once all are taken the oldest report is replaced.
    static constexpr u32 MaxReportFiles = 100;
    bool reportFile(f32 threshold, i32 depth, bool perFrame) const;
    bool reportFile(const std::string& fileName, f32 threshold, i32 depth, bool perFrame) const;

    // ---- state, for the console objects and tests
    u32 getDepth() const { return depth; }
    u32 getFrameCount() const { return frameCount; }
    u32 getSlotCount() const { return slotCount; }
    const std::string& getTimerName(u32 id) const;
    bool isTimerEnabled(u32 id) const { return id < MaxTimers && slots[id].enabled; }
    bool isTimerVTune(u32 id) const { return id < MaxTimers && slots[id].vtune; }
    const TimerRecord& getGlobalRecord() const { return global; }
    const ThreadTimes& getProcessTimes() const { return process; }
    const std::map<u64, ThreadTimes>& getThreads() const { return threads; }

    // Null selects the platform's clocks.
    void setTimeSource(ProfilerTimeSource* source);
    // Counter ticks per second, read once at start-up.
    static i64 getFrequency();

private:
    struct TimerSlot
    {
        std::string name;
        bool enabled = true;
        bool vtune = false;
    };

    void stopRecord(TimerRecord& record);
    void setFlagFromName(const std::string& text, bool TimerSlot::*flag, bool value);
    double listChildren(std::string& out, const TimerRecord& record, const std::string& prefix, f32 threshold,
                        char unit, double factor, i32 depth) const;

    TimerRecord global;
    TimerSlot slots[MaxTimers];
    TimerRecord* stack[StackSize] = {};
    u32 depth = 0;
    u32 frameCount = 0;
    // Starts refused because the stack was full; their stops are absorbed first.
    u32 refusedStarts = 0;
    bool enabled = false;
    bool enableRequested = false;
    bool vtune = false;
    u32 slotCount = 1;
    ThreadTimes process;
    std::map<u64, ThreadTimes> threads;
    ProfilerTimeSource* source;
};

// The engine's profiler and the scripts' profiler.
Profiler& mainProfiler();

// The ring of the last eight profile marks: stage names written as work passes them, read
// back in a crash report or a test. Main thread only; the texts must outlive the ring.
inline constexpr u32 ProfileMarkCount = 8;
void profileMark(const char* text);
// The mark written `back` marks ago (0 the newest); null where none was written.
const char* getProfileMark(u32 back);
// Forgets every mark.
void clearProfileMarks();
Profiler& consoleProfiler();
} // namespace vesk::tyr3
