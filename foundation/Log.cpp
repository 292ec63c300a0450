/*
 * Delivers log messages to one sink per level behind a per-module filter, and tracks which content
 * file the current thread is reading. A LogStream collects text; when it is destroyed, emit
 * fetches the sink, derives the module from the source path and asks the filter. The filter
 * functions change that state under an exclusive lock, while emit and isLogPassing read it under a
 * shared one. The content file state is thread-local and follows the nesting of ContentFileScope
 * objects.
 */
#include "foundation/Log.h"

#include "foundation/StringHelpers.h"

#include <array>
#include <atomic>
#include <forward_list>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace vesk::tyr3
{
namespace
{
// Module names in 3011 buckets chosen by the case-insensitive hash; names within a bucket
// compare exactly, so names differing only in case are different entries.
class StringHashSet
{
public:
    static constexpr u32 BucketCount = 3011;

    bool contains(const std::string& name) const
    {
        for (const auto& e : buckets[bucketOf(name)])
            if (e == name) return true;
        return false;
    }
    void insert(const std::string& name)
    {
        if (!contains(name)) buckets[bucketOf(name)].push_front(name);
    }
    void erase(const std::string& name) { buckets[bucketOf(name)].remove(name); }
    void clear()
    {
        for (auto& b : buckets)
            b.clear();
    }

private:
    static u32 bucketOf(const std::string& name) { return hashStringNoCase(name) % BucketCount; }
    std::array<std::forward_list<std::string>, BucketCount> buckets;
};

struct LevelFilter
{
    // Atomic because emit reads it without taking the guard.
    std::atomic<LogSink> sink{nullptr};
    bool onByDefault = true;
    // Modules that go against onByDefault. turnOnAll and turnOffAll empty the set when they set
    // the default, since a name left in it would change its meaning.
    StringHashSet exceptions;
};

struct LogState
{
    std::array<LevelFilter, LogLevelCount> levels;
    // Messages come from any thread; filter changes come from the main thread.
    std::shared_mutex guard;
};

LogState& state()
{
    static LogState* s = new LogState; // lives until the process ends
    return *s;
}

bool validLevel(i32 level)
{
    return level >= 0 && level < LogLevelCount;
}

bool passes(LevelFilter& f, const std::string& module)
{
    bool listed = f.exceptions.contains(module);
    return f.onByDefault ? !listed : listed;
}
} // namespace

const char* logLevelName(i32 level)
{
    static const char* names[LogLevelCount] = {"Debug", "Info", "Warning", "Assert", "Error", "Log"};
    return validLevel(level) ? names[level] : "";
}

LogStream::LogStream(i32 level, std::string path, i32 line, std::string expression)
    : level(level), path(std::move(path)), expression(std::move(expression)), line(line)
{
}

LogStream::~LogStream()
{
    // The ostringstream base is still alive in this body, so emit can read the collected text with
    // str().
    emit();
}

void LogStream::splitSourcePath(const std::string& path, std::string& module, std::string& fileName)
{
    auto last = path.rfind('\\');
    if (last == std::string::npos)
    {
        module = path;
        fileName = path;
        return;
    }
    fileName = path.substr(last + 1);
    // For "\Log.cpp" there is no folder, so the file name serves as module. Without this exit,
    // last - 1 would wrap round to npos and the next search would start from the end again.
    if (last == 0)
    {
        module = fileName;
        return;
    }
    auto prev = path.rfind('\\', last - 1);
    // Both "src\foundation\Log.cpp" and "foundation\Log.cpp" give the module "foundation".
    module = prev == std::string::npos ? path.substr(0, last) : path.substr(prev + 1, last - prev - 1);
}

void LogStream::emit()
{
    if (!validLevel(level)) return;
    LogState& s = state();
    LevelFilter& f = s.levels[level];
    // Pairs with the release store in setLogSink: what the installing thread wrote before that
    // call is visible to the sink when it runs here.
    LogSink sink = f.sink.load(std::memory_order_acquire);
    if (!sink) return;

    std::string module, fileName;
    splitSourcePath(path, module, fileName);
    {
        // The lock ends with this block, before the sink is called, so a sink can log or change a
        // filter itself without waiting on a guard its own thread holds.
        std::shared_lock lock(s.guard);
        if (!passes(f, module)) return;
    }
    sink(level, module, fileName, line, expression, str(), path);
}

void setLogSink(i32 level, LogSink sink)
{
    if (validLevel(level)) state().levels[level].sink.store(sink, std::memory_order_release);
}

void turnOnAll(i32 level)
{
    if (!validLevel(level)) return;
    std::unique_lock lock(state().guard);
    state().levels[level].onByDefault = true;
    state().levels[level].exceptions.clear();
}

void turnOffAll(i32 level)
{
    if (!validLevel(level)) return;
    std::unique_lock lock(state().guard);
    state().levels[level].onByDefault = false;
    state().levels[level].exceptions.clear();
}

void turnOn(i32 level, const std::string& module)
{
    if (!validLevel(level)) return;
    std::unique_lock lock(state().guard);
    LevelFilter& f = state().levels[level];
    // With the default on, a module is turned on by no longer being an exception; with the default
    // off, by becoming one. turnOff mirrors this.
    if (f.onByDefault)
        f.exceptions.erase(module);
    else
        f.exceptions.insert(module);
}

void turnOff(i32 level, const std::string& module)
{
    if (!validLevel(level)) return;
    std::unique_lock lock(state().guard);
    LevelFilter& f = state().levels[level];
    if (f.onByDefault)
        f.exceptions.insert(module);
    else
        f.exceptions.erase(module);
}

bool isLogPassing(i32 level, const std::string& module)
{
    if (!validLevel(level)) return false;
    std::shared_lock lock(state().guard);
    return passes(state().levels[level], module);
}

const char* logSourcePath(const char* file)
{
    // One converted copy per distinct __FILE__ pointer.
    static std::mutex m;
    static auto* cache = new std::unordered_map<const char*, std::string>;
    std::lock_guard lock(m);
    auto it = cache->find(file);
    if (it == cache->end()) it = cache->emplace(file, convertPathSeparators(file, '\\')).first;
    // Valid after the lock is released: entries are not erased, the map is not destroyed, and
    // rehashing an unordered_map does not move its elements.
    return it->second.c_str();
}
namespace
{
thread_local std::string contentFile;
thread_local bool contentFileTold = false;
} // namespace

// Puts the enclosing file's name and told flag aside and starts a fresh pair, so a file read in
// the middle of another gets a first error of its own.
ContentFileScope::ContentFileScope(std::string file)
    : previous(std::move(contentFile)), previousTold(contentFileTold)
{
    contentFile = std::move(file);
    contentFileTold = false;
}

// Brings back the enclosing file with its told flag as it was. Scopes must end in reverse order on
// the thread that opened them, since each restores just what it saved.
ContentFileScope::~ContentFileScope()
{
    contentFile = std::move(previous);
    contentFileTold = previousTold;
}

const std::string& currentContentFile()
{
    return contentFile;
}

bool takeFirstContentFileError()
{
    if (contentFile.empty() || contentFileTold) return false;
    // Asking marks the error as told, so a second call in the same scope answers false.
    contentFileTold = true;
    return true;
}
} // namespace vesk::tyr3
