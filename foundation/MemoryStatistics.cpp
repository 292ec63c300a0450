/*
 * Keeps two things: a process-wide snapshot of the machine's physical memory, and a table of
 * bookings nested as category, type and item. takeSystemMemorySnapshot refreshes the snapshot
 * through a replaceable reader, and formatSystemMemoryInfo turns it into text. add and remove both
 * reach their entry through find, which gets its key from categoryKey; the group letter in that
 * key is what makeReport sums by. report joins the two halves: it takes a fresh snapshot and hands
 * its used bytes to makeReport, so the percentages refer to the moment of the call.
 */
#include "foundation/MemoryStatistics.h"

#include "foundation/Log.h"
#include "foundation/StringHelpers.h"
#include "platform/win32/SystemInfo.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace vesk::tyr3
{
namespace
{
// Writes the two results only after the call has succeeded, so a caller's zeros survive a failure.
bool platformMemoryStatus(u64& total, u64& available)
{
    platform::win32::MemoryStatus status;
    if (!platform::win32::globalMemoryStatus(status)) return false;
    total = status.totalPhysical;
    available = status.availablePhysical;
    return true;
}

// Never null: setMemoryStatusReader replaces null with the platform's reader, so
// takeSystemMemorySnapshot can call what it loads without a check.
std::atomic<MemoryStatusReader> statusReader{&platformMemoryStatus};

// Built on first use, so the start-up initialiser below can write staticUsed into it whatever else
// has been initialised by then.
SystemMemorySnapshot& snapshot()
{
    static SystemMemorySnapshot s;
    return s;
}

// The memory in use when static initialisation runs; the counters start at 0.
[[maybe_unused]] const bool staticTaken = []
{
    u64 total = 0, available = 0;
    // Asks the platform directly, not through statusReader. If the call fails, staticUsed stays 0
    // and the memory in use at start-up is later counted under other.
    if (platformMemoryStatus(total, available)) snapshot().staticUsed = total - available;
    return true;
}();

const char* const graphicsCategories[] = {"Texture",   "VertexBlock",      "IndexBlock",     "Animation",
                                          "Collision", "GeometryTemplate", "ObjectTemplate", "Effect"};
const char* const instanceCategories[] = {"ObjectInstance", "MiscInstances", "PhysicInstance",
                                          "GeometryInstance"};

// The comparison is case-sensitive: "texture" is not in the graphics list and would be booked as
// "O texture".
bool listed(const char* name, const char* const* names, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (std::strcmp(name, names[i]) == 0) return true;
    return false;
}

// "%3.2fM (%dM %dk" and, with bytes, " %db": megabytes as a float, then whole megabytes,
// kilobytes and bytes.
void appendSize(std::string& out, const char* label, i64 v, bool withBytes)
{
    // The whole parts are cut, not rounded, and each is the remainder of the next larger one:
    // 1050634 bytes give "1.00M (1M 2k 10b)", since 1048576 + 2 * 1024 + 10 = 1050634. A negative
    // v, possible for other, shows its minus sign in the parts as well.
    out += label;
    if (withBytes)
        appendFormat(out, "%3.2fM (%dM %dk %db)\n", double(v) / 1048576.0, int(v / 1048576),
                     int((v / 1024) % 1024), int(v % 1024));
    else
        appendFormat(out, "%3.2fM (%dM %dk)\n", double(v) / 1048576.0, int(v / 1048576),
                     int((v / 1024) % 1024));
}

double share(double part, u64 used)
{
    // With no figure for the memory in use, a share reads 0 instead of dividing by zero.
    return used > 0 ? part * 100.0 / double(used) : 0.0;
}
} // namespace

void setMemoryStatusReader(MemoryStatusReader reader)
{
    statusReader.store(reader ? reader : &platformMemoryStatus);
}

// Answers a reference to the one shared snapshot, so the next call changes what an earlier caller
// still holds; copy it to compare two moments.
const SystemMemorySnapshot& takeSystemMemorySnapshot()
{
    SystemMemorySnapshot& s = snapshot();
    u64 total = 0, available = 0;
    // A failed read is logged but not fatal: figures the reader did not write stay 0 and the
    // snapshot is filled from them.
    if (!statusReader.load()(total, available))
        KV_LOG_AT(LogWarning) << "Memory: the machine's memory status cannot be read";
    // The subtraction below is unsigned. If a reader reports 100 total and 120 available, the
    // clamp makes used 0 instead of a huge wrapped number.
    available = std::min(available, total);
    s.total = total;
    s.available = available;
    s.used = total - available;
    // Signed on purpose of the arithmetic: memory use can fall below the start-up figure. With the
    // counters at 0, 5 GB used after 6 GB at start-up gives -1 GB.
    s.other = i64(s.used) - i64(s.staticUsed) - i64(s.newBytes) - i64(s.veskNewBytes) - i64(s.smallNewBytes) -
              i64(s.smallVeskNewBytes);
    s.trackingBytes = 24 * s.allocationFigureA;
    s.trackingBytesCopy = s.trackingBytes;
    return s;
}

std::string systemMemoryInfo()
{
    return formatSystemMemoryInfo(takeSystemMemorySnapshot());
}

std::string formatSystemMemoryInfo(const SystemMemorySnapshot& s)
{
    std::string out;
    const char* rule = "--------------------------------\n";
    appendSize(out, "Used:      ", i64(s.used), false);
    appendSize(out, "Available: ", i64(s.available), false);
    appendSize(out, "Total:     ", i64(s.total), false);
    out += "----------------------\n";
    appendSize(out, "Static:                  ", i64(s.staticUsed), false);
    appendSize(out, "new allocated:           ", i64(s.newBytes), true);
    appendSize(out, "vesk_new allocated:       ", i64(s.veskNewBytes), true);
    appendSize(out, "small new allocated:      ", i64(s.smallNewBytes), true);
    appendSize(out, "small vesk_new allocated: ", i64(s.smallVeskNewBytes), true);
    appendSize(out, "Other allocated:          ", s.other, false);
    out += rule;
    appendFormat(out, "Num new allocations:           %llu\n", (unsigned long long)s.newAllocations);
    appendFormat(out, "Num new allocation calls:      %llu\n", (unsigned long long)s.newCalls);
    appendFormat(out, "Num vesk_new allocations:      %llu\n", (unsigned long long)s.veskNewAllocations);
    appendFormat(out, "Num vesk_new allocation calls: %llu\n", (unsigned long long)s.veskNewCalls);
    out += rule;
    appendFormat(out, "Num new small allocations:           %llu\n",
                 (unsigned long long)s.smallNewAllocations);
    appendFormat(out, "Num new small allocation calls:      %llu\n", (unsigned long long)s.smallNewCalls);
    appendFormat(out, "Num vesk_new small allocations:      %llu\n",
                 (unsigned long long)s.smallVeskNewAllocations);
    appendFormat(out, "Num vesk_new small allocation calls: %llu\n", (unsigned long long)s.smallVeskNewCalls);
    return out;
}

// ---- the table

std::string MemoryStatistics::categoryKey(const char* category)
{
    if (!category) category = "";
    // The first letter is also read by makeReport to choose the group total, so the prefixes must
    // stay distinct there. As the map sorts by key, graphics rows come first, then instances, then
    // the others. A null or unlisted category falls under "O ".
    const char* prefix = listed(category, graphicsCategories, std::size(graphicsCategories))   ? "G "
                         : listed(category, instanceCategories, std::size(instanceCategories)) ? "I "
                                                                                               : "O ";
    return std::string(prefix) + category;
}

MemoryStatistics::Entry& MemoryStatistics::find(const char* category, const char* type,
                                                const std::string& item)
{
    // operator[] creates missing levels with zeroed entries, so neither add nor remove needs a
    // first-time case. A null type is stored under the empty name.
    return categories[categoryKey(category)][type ? type : ""][item];
}

void MemoryStatistics::add(const char* category, const char* type, const std::string& item, u32 bytes)
{
    Entry& e = find(category, type, item);
    e.bytes += bytes;
    e.count += 1;
}

void MemoryStatistics::remove(const char* category, const char* type, const std::string& item, u32 bytes)
{
    // Pass the same names and byte count as in the matching add. The entry is not erased when it
    // returns to 0; makeReport skips it instead.
    Entry& e = find(category, type, item);
    e.bytes -= bytes;
    e.count -= 1;
}

std::string MemoryStatistics::makeReport(i32 filter, u64 used) const
{
    const char* const line = "%-30s  num: %-5lld avgSize %-9.1f totSize: %-5.1fk\n";
    std::string out;
    i64 graphics = 0, instance = 0, other = 0, all = 0;
    i32 number = 1;
    for (const auto& [key, types] : categories)
    {
        std::string categoryText;
        i64 categoryBytes = 0, categoryCount = 0;
        for (const auto& [typeName, items] : types)
        {
            std::string typeText;
            i64 typeBytes = 0, typeCount = 0;
            for (const auto& [itemName, e] : items)
            {
                // Fully released items stay in the table with 0 bytes. Skipping them hides them
                // and keeps their zero count out of the division below.
                if (e.bytes == 0) continue;
                typeBytes += e.bytes;
                typeCount += e.count;
                // Totals are taken before this test, so a filter hides item lines without changing
                // any sum. Filter 0 never equals number, which starts at 1, and so shows no items.
                if (filter != -1 && filter != number) continue;
                typeText += "            ";
                appendFormat(typeText, line, itemName.c_str(), (long long)e.count,
                             double(e.bytes) / double(e.count), double(e.bytes) / 1024.0);
            }
            // The type's line needs totals known only after its items have been walked, so the
            // item lines wait in typeText and are appended behind it.
            if (typeBytes != 0 && (filter <= 0 || filter == number))
            {
                appendFormat(categoryText, "%-3d   ", number);
                appendFormat(categoryText, line, typeName.c_str(), (long long)typeCount,
                             double(typeBytes) / double(typeCount), double(typeBytes) / 1024.0);
                categoryText += typeText;
            }
            categoryBytes += typeBytes;
            categoryCount += typeCount;
            // Counts types without bytes too, and runs on across categories. The number shown for
            // a type therefore stays the same when others are freed, and can be passed back as the
            // filter; a new type sorting earlier shifts it.
            ++number;
        }
        if (categoryBytes != 0 && (filter <= 0 || filter > 10000))
            appendFormat(out, line, key.c_str(), (long long)categoryCount,
                         double(categoryBytes) / double(categoryCount), double(categoryBytes) / 1024.0);
        out += categoryText;
        all += categoryBytes;
        (key[0] == 'G' ? graphics : key[0] == 'I' ? instance : other) += categoryBytes;
    }
    if (filter <= 0 || filter > 10000)
    {
        // What is in use but not booked. It is signed because the bookings may add up to more than
        // used: 300k booked against 200k in use gives -100k and -50%.
        const double unknown = double(i64(used) - all);
        appendFormat(out, "Graphics memory:    %-9.1fk (%.1f%%)\n", double(graphics) / 1024.0,
                     share(double(graphics), used));
        appendFormat(out, "Instance memory:    %-9.1fk (%.1f%%)\n", double(instance) / 1024.0,
                     share(double(instance), used));
        appendFormat(out, "Other memory:       %-9.1fk (%.1f%%)\n", double(other) / 1024.0,
                     share(double(other), used));
        appendFormat(out, "Unknown memory:     %-9.1fk (%.1f%%)\n", unknown / 1024.0, share(unknown, used));
        appendFormat(out, "Total memory:       %-9.1fk\n", double(used) / 1024.0);
    }
    return out;
}

MemoryStatistics& MemoryStatistics::instance()
{
    // Lives until the process ends: owners may take their bookings out in static destructors.
    static MemoryStatistics* statistics = new MemoryStatistics;
    return *statistics;
}

void MemoryStatistics::addMemory(const char* category, const char* type, const std::string& item, u32 bytes)
{
    instance().add(category, type, item, bytes);
}

void MemoryStatistics::removeMemory(const char* category, const char* type, const std::string& item,
                                    u32 bytes)
{
    instance().remove(category, type, item, bytes);
}

std::string MemoryStatistics::report(i32 filter)
{
    return instance().makeReport(filter, takeSystemMemorySnapshot().used);
}

// ---- switches

void MemoryDebugSwitches::setTrace(i32 id, bool on)
{
    // The highest valid id is 23; 24 would write past traceFlags.
    if (id < 0 || id >= TraceIdCount)
    {
        KV_LOG_AT(LogWarning) << "Memory: trace id " << id << " out of range (0-" << TraceIdCount - 1 << ")";
        return;
    }
    traceFlags[id] = on;
}

MemoryDebugSwitches& memoryDebugSwitches()
{
    static MemoryDebugSwitches switches;
    return switches;
}
} // namespace vesk::tyr3
