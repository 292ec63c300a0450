// Memory statistics: subsystems that hold large resources (meshes, skins, animations,
// terrain caches) book the bytes they hold under a category, a type and an item, and take
// them out again when they free them. The Memory console object reports the table and a
// summary of the machine's physical memory.
//
//   MemoryStatistics::addMemory("BoneAnimation", "Skin", fileName, bytes);
//   ...
//   MemoryStatistics::removeMemory("BoneAnimation", "Skin", fileName, bytes);
//   std::string text = MemoryStatistics::report(-1);   // everything, items included
//
// Categories are grouped: "G " graphics, "I " instances, "O " other; the group prefix
// and the category name form the table's key. Main thread only.
#pragma once

#include "foundation/Types.h"

#include <map>
#include <string>

namespace vesk::tyr3
{
// The machine's physical memory and the allocation counters, in bytes or counts. The
// allocation counters stay 0: nothing in the program books them.
struct SystemMemorySnapshot
{
    u64 total = 0;      // physical memory
    u64 staticUsed = 0; // in use when the program's static initialisation ran
    u64 available = 0;
    u64 used = 0;  // total minus available
    i64 other = 0; // used minus static minus the four byte counters
    u64 newBytes = 0;
    u64 veskNewBytes = 0;
    u64 smallNewBytes = 0;
    u64 smallVeskNewBytes = 0;
    u64 newAllocations = 0;
    u64 veskNewAllocations = 0;
    u64 smallNewAllocations = 0;
    u64 smallVeskNewAllocations = 0;
    u64 newCalls = 0;
    u64 veskNewCalls = 0;
    u64 smallNewCalls = 0;
    u64 smallVeskNewCalls = 0;
    u64 allocationFigureA = 0;
    u64 allocationFigureB = 0; // shown by the statistics overlay as "Allocs: %d"
    u64 trackingBytes = 0;     // 24 x figure A
    u64 trackingBytesCopy = 0;
};

// Reads the machine's memory (total and available physical bytes); false when it cannot.
using MemoryStatusReader = bool (*)(u64& total, u64& available);
// Null selects the platform's reader.
void setMemoryStatusReader(MemoryStatusReader reader);

// Reads the machine's memory into the process-wide snapshot and answers it.
const SystemMemorySnapshot& takeSystemMemorySnapshot();
// The physical-memory summary of the Memory console object's info, from a fresh snapshot.
std::string systemMemoryInfo();
// The same text for a given snapshot.
std::string formatSystemMemoryInfo(const SystemMemorySnapshot& snapshot);

class MemoryStatistics
{
public:
    struct Entry
    {
        i64 bytes = 0;
        i64 count = 0;
    };
    using Items = std::map<std::string, Entry>;
    using Types = std::map<std::string, Items>;
    using Categories = std::map<std::string, Types>;

    // The process-wide table: bytes added and count raised by 1, or taken out again.
    static void addMemory(const char* category, const char* type, const std::string& item, u32 bytes);
    static void removeMemory(const char* category, const char* type, const std::string& item, u32 bytes);
    // filter -1: everything with items; 0: categories and types with totals; 1..10000:
    // only the type with that running number and its items; above 10000: categories and
    // totals. Percentages are of the memory in use now.
    static std::string report(i32 filter);
    static MemoryStatistics& instance();

    // The same on a table of one's own.
    void add(const char* category, const char* type, const std::string& item, u32 bytes);
    void remove(const char* category, const char* type, const std::string& item, u32 bytes);
    std::string makeReport(i32 filter, u64 usedBytes) const;
    const Categories& getCategories() const { return categories; }
    void clear() { categories.clear(); }

    // The key of a category: its group prefix and its name ("G Texture", "O PatchTerrain").
    static std::string categoryKey(const char* category);

private:
    Entry& find(const char* category, const char* type, const std::string& item);

    Categories categories;
};

// Switches of the Memory console object; they are stored and read back only.
struct MemoryDebugSwitches
{
    static constexpr i32 TraceIdCount = 24;

    bool traceFlags[TraceIdCount] = {};
    bool newBoundaryChecking = false;
    bool veskNewBoundaryChecking = false;

    // Ids outside 0 .. TraceIdCount-1 are refused with a log line.
    void setTrace(i32 id, bool on);
    bool isTracing(i32 id) const { return id >= 0 && id < TraceIdCount && traceFlags[id]; }
};
MemoryDebugSwitches& memoryDebugSwitches();
} // namespace vesk::tyr3
