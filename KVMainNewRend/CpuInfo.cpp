/*
 * Identifies the processor through CPUID and measures its clock by counting time-stamp ticks
 * against a millisecond clock. All raw readings go through a replaceable table of function
 * pointers, so detection runs the same on the real processor and on a simulated one. The result
 * lives in one record for the process, which detectCpu fills once and the other functions hand
 * out, clear or format. Separately, a counter reading taken at program start serves as the zero
 * point for elapsed seconds.
 */
#include "KVMainNewRend/CpuInfo.h"

#include "foundation/SharedHelpers.h"
#include "platform/win32/PerformanceCounter.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define KV_HAVE_CPUID 1
#endif

namespace kv
{
using vesk::tyr3::i64;

namespace
{
// Holds defaults until detectCpu has run; cpuInfo gives out a reference to it, so a reset shows
// through references taken earlier.
CpuInfo info;

void nativeCpuid(u32 leaf, u32 words[4])
{
    words[0] = words[1] = words[2] = words[3] = 0;
#ifdef KV_HAVE_CPUID
    // __get_cpuid checks the highest leaf first, so an unsupported leaf answers zeros.
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(leaf, &a, &b, &c, &d))
    {
        words[0] = a;
        words[1] = b;
        words[2] = c;
        words[3] = d;
    }
#else
    (void)leaf;
#endif
}

u64 nativeTimeStamp()
{
#ifdef KV_HAVE_CPUID
    // CPUID serialises execution, so the one before and the one after keep neighbouring
    // instructions from drifting across the counter read.
    u32 words[4];
    nativeCpuid(0, words);
    const u64 stamp = __rdtsc();
    nativeCpuid(0, words);
    return stamp;
#else
    // Without a time-stamp counter: nanoseconds, so the measured "MHz" is 1000.
    return u64(std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
                   .count());
#endif
}

u32 nativeMilliseconds()
{
    return u32(std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
                   .count());
}

CpuQueries queries{&nativeCpuid, &nativeTimeStamp, &nativeMilliseconds};

// Bits first..last of a word.
i32 bits(u32 word, int first, int last)
{
    // The range must be narrower than 32 bits for the mask's shift to be valid. With 0xF29, bits 8
    // to 11 give 15 and bits 4 to 7 give 2.
    return i32((word >> first) & ((1u << (last - first + 1)) - 1));
}

struct TimeOrigin
{
    i64 start = platform::win32::queryPerformanceCounter();
    i64 frequency = platform::win32::queryPerformanceFrequency();
};
const TimeOrigin& timeOrigin()
{
    // Built on the first call and kept from then on, so later callers get the same starting point.
    static const TimeOrigin origin;
    return origin;
}
// The seconds timer starts with the program.
const TimeOrigin& startOrigin = timeOrigin();
} // namespace

// Replacements take effect for a record already detected only after resetCpuInfo. A replaced
// millisecond clock must keep advancing, because the clock measurement waits for its ticks.
void setCpuQueries(const CpuQueries& q)
{
    queries.cpuid = q.cpuid ? q.cpuid : &nativeCpuid;
    queries.timeStamp = q.timeStamp ? q.timeStamp : &nativeTimeStamp;
    queries.milliseconds = q.milliseconds ? q.milliseconds : &nativeMilliseconds;
}

void cpuidWords(u32 leaf, u32 words[4])
{
    queries.cpuid(leaf, words);
}

u32 cpuidWordA(u32 leaf)
{
    u32 w[4];
    cpuidWords(leaf, w);
    return w[0];
}

u32 cpuidWordD(u32 leaf)
{
    u32 w[4];
    cpuidWords(leaf, w);
    return w[3];
}

u32 cpuidVendor(u32 leaf, char vendor[12])
{
    u32 w[4];
    cpuidWords(leaf, w);
    // The vendor text lies in words b, d, c, hence the order 1, 3, 2. Exactly 12 bytes are written
    // with no terminator; the caller supplies one if it needs it.
    std::memcpy(vendor, &w[1], 4);
    std::memcpy(vendor + 4, &w[3], 4);
    std::memcpy(vendor + 8, &w[2], 4);
    return w[0];
}

namespace
{
// The counter's rate in MHz over a window that starts and ends on a tick of the millisecond
// clock, asleep for most of it; compared by subtraction, so a wrap is safe. The window's
// start stays in the record.
u64 measureClockWindow()
{
    const u32 before = queries.milliseconds();
    // Waiting for the value to change puts the start right on a tick; starting mid-tick could add
    // an error of up to a millisecond.
    while ((info.startTime = queries.milliseconds()) == before)
    {
    }
    info.startTimeStamp = queries.timeStamp();
    // Waking two milliseconds early leaves room to catch the closing tick by polling.
    vesk::tyr3::sleepMilliseconds(CpuClockWindowMs - 2);
    u32 elapsed = 0;
    for (u32 last = queries.milliseconds();;)
    {
        const u32 now = queries.milliseconds();
        elapsed = now - info.startTime;
        // Both conditions are needed: the window is long enough, and the clock has just changed.
        // After a long sleep the loop still waits for the next tick, and the division uses the
        // real elapsed time.
        if (now != last && elapsed >= CpuClockWindowMs) break;
        last = now;
    }
    const u64 ticks = queries.timeStamp() - info.startTimeStamp;
    // Ticks per microsecond are MHz: 30,000,000 ticks over 20 ms give 30,000,000 / 20,000 = 1500.
    return ticks / (u64(elapsed) * 1000u);
}
} // namespace

bool detectCpu()
{
    if (info.detected) return true;
    info.detected = true;

    // The record has 13 bytes and cpuidVendor fills 12, so the last zero ends the text.
    std::memset(info.vendor, 0, sizeof info.vendor);
    cpuidVendor(0, info.vendor);
    const u32 signature = cpuidWordA(1);
    // For a vendor matched by neither branch the name stays empty and the features and family stay
    // 0, yet the clock is still measured.
    if (std::memcmp(info.vendor, "GenuineIntel", 12) == 0)
    {
        info.features = cpuidWordD(1);
        info.type = bits(signature, 12, 13);
        info.family = bits(signature, 8, 11);
        info.model = bits(signature, 4, 7);
        info.extendedFamily = bits(signature, 20, 27);
        info.name = intelProcessorName(info.family, info.model, info.type, info.extendedFamily);
    }
    else if (std::memcmp(info.vendor, "AuthenticAMD", 12) == 0)
    {
        // Leaf 0x80000000 answers the highest extended leaf; zero means there is none to read the
        // name from.
        if (cpuidWordA(0x80000000u) != 0)
        {
            info.features = cpuidWordD(0x80000001u);
            char text[49] = {};
            // Three leaves of 16 bytes fill 48 of the 49 bytes, which leaves a terminating zero.
            for (u32 i = 0; i < 3; ++i)
            {
                u32 w[4];
                cpuidWords(0x80000002u + i, w);
                std::memcpy(text + 16 * i, w, 16);
            }
            info.name = text; // stops at the first zero byte
        }
        else
        {
            info.features = cpuidWordD(1);
            info.name.clear();
        }
        info.type = bits(signature, 12, 13);
        info.family = bits(signature, 8, 11);
        info.model = bits(signature, 4, 7);
    }

    // The counter against the millisecond clock, over three short windows: a window the
    // process was kept waiting in reads far off, so the middle one counts.
    std::array<u64, 3> mhz{};
    for (u64& m : mhz) m = measureClockWindow();
    std::sort(mhz.begin(), mhz.end());
    // Readings of 1400, 900 and 1399 sort to a middle of 1399, which rounds to 1400.
    info.clock = i32(roundCpuFrequency(u32(mhz[1])));
    return true;
}

void resetCpuInfo()
{
    info = CpuInfo();
}

const CpuInfo& cpuInfo()
{
    return info;
}

// Answers a string literal, never null; a model not listed under its family leaves the switch and
// gets the unknown name. Type matters only for family 5 model 3, the extended family only for
// family 15.
const char* intelProcessorName(i32 family, i32 model, i32 type, i32 extendedFamily)
{
    switch (family)
    {
    case 4:
        if (model == 4) return "486(TM) SL";
        if (model == 7) return "Write-Back Enhanced DX2(TM)";
        if (model == 8) return "DX4(TM)";
        break;
    case 5:
        if (model == 1 || model == 2 || model == 4) return "Pentium(R)";
        if (model == 3) return type == 1 ? "Pentium(R) OverDrive(R)" : "Pentium(R)";
        break;
    case 6:
        if (model == 1) return "Pentium(R) Pro";
        if (model == 3 || model == 5) return "Pentium(R) II";
        if (model == 6) return "Celeron(TM)";
        if (model == 7 || model == 8) return "Pentium(R) III";
        if (model == 10) return "Pentium(R) III Xeon";
        break;
    case 15:
        if (extendedFamily == 0 && (model == 0 || model == 2)) return "Pentium(R) 4";
        break;
    default:
        break;
    }
    return "Unknown processor";
}

u32 roundCpuFrequency(u32 mhz)
{
    // Only the last two digits are rounded. They are at most 99, so the closing 100 always offers
    // an upper step.
    static const u32 steps[] = {0, 20, 33, 50, 60, 66, 80, 90, 100};
    const u32 r = mhz % 100;
    for (int i = 1; i < 9; ++i)
    {
        if (steps[i] <= r) continue;
        const u32 lower = steps[i - 1], upper = steps[i];
        // A tie goes up: 1010 lies 10 from both 1000 and 1020 and becomes 1020. A value already on
        // a step, such as 1733, has distance 0 to the lower one and stays.
        if (upper - r > r - lower) return mhz - (r - lower);
        return mhz + (upper - r);
    }
    return mhz;
}

std::vector<std::string> cpuInfoLogLines(const CpuInfo& cpu)
{
    std::vector<std::string> lines;
    lines.push_back("Running on " + cpu.name + " at " + std::to_string(cpu.clock) + " MHz");
    const std::pair<u32, const char*> features[] = {{CpuFeature3DNow, "Supports AMD 3DNow"},
                                                    {CpuFeatureMMX, "Supports MMX"},
                                                    {CpuFeatureSSE, "Supports SSE"},
                                                    {CpuFeatureSSE2, "Supports SSE2"}};
    for (const auto& [bit, text] : features)
        if (cpu.features & bit) lines.push_back(text);
    lines.push_back("");
    return lines;
}

double getSeconds()
{
    const TimeOrigin& origin = startOrigin;
    // Subtracting as integers before converting keeps precision when the raw counter is large.
    return double(platform::win32::queryPerformanceCounter() - origin.start) / double(origin.frequency);
}
} // namespace kv
