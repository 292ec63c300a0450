// Processor detection: vendor, feature bits, family and model, a readable name and the
// clock in MHz, measured once per process (the time-stamp counter over 20 ms of the
// millisecond clock, mostly asleep). Start-up logs it and the graphics start-up derives the
// machine class from the clock.
//
//   detectCpu();
//   const CpuInfo& cpu = cpuInfo();   // cpu.name, cpu.clock, cpu.features bit 23 = MMX
//
// Off x86 the CPUID queries answer zeros and the clock is measured from the monotonic
// clock, so the vendor and name stay empty.
#pragma once

#include "foundation/Types.h"

#include <string>
#include <vector>

namespace kv
{
using vesk::tyr3::i32;
using vesk::tyr3::u32;
using vesk::tyr3::u64;

struct CpuInfo
{
    bool detected = false;
    u64 startTimeStamp = 0;
    u32 startTime = 0;
    char vendor[13] = {};
    u32 features = 0;
    i32 type = 0;
    i32 family = 0;
    i32 model = 0;
    i32 extendedFamily = 0;
    std::string name;
    i32 clock = 0;
};

// Milliseconds over which the clock is measured.
constexpr u32 CpuClockWindowMs = 20;

constexpr u32 CpuFeature3DNow = 1u << 31;
constexpr u32 CpuFeatureMMX = 1u << 23;
constexpr u32 CpuFeatureSSE = 1u << 25;
constexpr u32 CpuFeatureSSE2 = 1u << 26;

// The raw processor queries; tests replace them to play another processor.
struct CpuQueries
{
    // CPUID of a leaf: words a, b, c, d.
    void (*cpuid)(u32 leaf, u32 words[4]) = nullptr;
    // The time-stamp counter, between serialising instructions.
    u64 (*timeStamp)() = nullptr;
    // Milliseconds of the multimedia clock.
    u32 (*milliseconds)() = nullptr;
};
// Null members select the processor's own.
void setCpuQueries(const CpuQueries& queries);

// Runs CPUID for the leaf: word a, word d, the vendor words b, d, c (answering word a),
// or all four words a, b, c, d.
u32 cpuidWordA(u32 leaf);
u32 cpuidWordD(u32 leaf);
u32 cpuidVendor(u32 leaf, char vendor[12]);
void cpuidWords(u32 leaf, u32 words[4]);

// Measures on the first call; later calls return at once. Always true.
bool detectCpu();
// Forgets the measurement (tests).
void resetCpuInfo();
const CpuInfo& cpuInfo();

// The Intel name of the record's family, model, type and extended family.
const char* intelProcessorName(i32 family, i32 model, i32 type, i32 extendedFamily);
// Rounds a measured MHz value to the usual clock steps (1401 -> 1400, 1998 -> 2000).
u32 roundCpuFrequency(u32 mhz);

// The log lines of the system information block after "Cpu:": the "Running on" line, one
// line per feature present (3DNow, MMX, SSE, SSE2) and an empty line.
std::vector<std::string> cpuInfoLogLines(const CpuInfo& cpu);

// Seconds of the high-resolution counter since the program started.
double getSeconds();
} // namespace kv
