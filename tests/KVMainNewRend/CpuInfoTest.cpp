/*
 * Checks the processor detection, the rounding of a measured clock, the Intel name table and the
 * machine class drawn from clock and memory. Detection runs against a played processor whose CPUID
 * leaves and clocks are static, so a test sets the leaves and clears the kept result before it
 * calls detectCpu and reads cpuInfo. The fixture puts the fake queries in before each of its tests
 * and takes them out afterwards.
 */
#include "KVMainNewRend/CpuInfo.h"
#include "KVMainNewRend/AppGraphics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

using namespace kv;

namespace
{
TEST(CpuFrequency, RoundsToClockSteps)
{
    // The steps are uneven: 41 goes to 33 and not to 40, while 45 goes up to 50. 26 is 6 above 20
    // and 7 below 33, so it falls to 20; 27 is nearer to 33 and rises. A value midway between two
    // steps goes up, as 2195 does to 2200.
    const std::pair<u32, u32> cases[] = {{1401, 1400}, {733, 733},   {1998, 2000}, {1995, 2000}, {866, 866},
                                         {1733, 1733}, {2191, 2190}, {2195, 2200}, {0, 0},       {41, 33},
                                         {45, 50},     {26, 20},     {27, 33},     {99, 100}};
    for (const auto& [measured, expected] : cases)
        EXPECT_EQ(roundCpuFrequency(measured), expected) << measured;
}

TEST(CpuName, IntelTable)
{
    struct Case
    {
        i32 family, model, type, extendedFamily;
        const char* name;
    };
    // Family 5, model 3 has two names, told apart by type 1. A non-zero extended family makes the
    // known 15/2 unknown, and a model without an entry, such as 6/15, gives that same text and not
    // null.
    const Case cases[] = {{4, 4, 0, 0, "486(TM) SL"},
                          {4, 7, 0, 0, "Write-Back Enhanced DX2(TM)"},
                          {4, 8, 0, 0, "DX4(TM)"},
                          {5, 2, 0, 0, "Pentium(R)"},
                          {5, 3, 1, 0, "Pentium(R) OverDrive(R)"},
                          {5, 3, 0, 0, "Pentium(R)"},
                          {6, 1, 0, 0, "Pentium(R) Pro"},
                          {6, 5, 0, 0, "Pentium(R) II"},
                          {6, 6, 0, 0, "Celeron(TM)"},
                          {6, 8, 0, 0, "Pentium(R) III"},
                          {6, 10, 0, 0, "Pentium(R) III Xeon"},
                          {15, 2, 0, 0, "Pentium(R) 4"},
                          {15, 2, 0, 1, "Unknown processor"},
                          {6, 15, 0, 0, "Unknown processor"}};
    for (const Case& c : cases)
        EXPECT_STREQ(intelProcessorName(c.family, c.model, c.type, c.extendedFamily), c.name)
            << c.family << "/" << c.model;
}

// A processor played by the test: CPUID leaves and clocks that advance 1 ms per reading,
// with a 1000 MHz time-stamp counter.
struct FakeProcessor
{
    static inline std::map<u32, std::array<u32, 4>> leaves;
    static inline u32 now = 0;
    // The time-stamp reading of that number (0 the first) finds the process kept waiting
    // for this many milliseconds first; -1 none.
    static inline int waitAtStamp = -1;
    static inline u32 waitMs = 0;
    static inline int stampReads = 0;

    static void cpuid(u32 leaf, u32 words[4])
    {
        auto it = leaves.find(leaf);
        // A leaf the test did not set reads as four zeros, so leaf 0x80000000 then reports no
        // extended leaves.
        for (int i = 0; i < 4; ++i)
            words[i] = it == leaves.end() ? 0 : it->second[std::size_t(i)];
    }
    static u64 timeStamp()
    {
        // The comparison sees the count before it goes up, so the first reading is 0. The wait
        // moves the shared time first, and both clocks include it from then on.
        if (stampReads++ == waitAtStamp) now += waitMs;
        // One million ticks for each millisecond make 1000 MHz. The widening to 64 bits comes
        // first, since 5000 ms already give 5,000,000,000 ticks, more than 32 bits hold.
        return u64(now) * 1000000u;
    }
    static u32 milliseconds() { return ++now; }

    static void vendor(const char* text)
    {
        u32 b, d, c;
        std::memcpy(&b, text, 4);
        std::memcpy(&d, text + 4, 4);
        std::memcpy(&c, text + 8, 4);
        // CPUID spreads the vendor text over EBX, EDX and ECX in that order: "GenuineIntel" puts
        // "Genu" in b, "ineI" in d and "ntel" in c. The first word makes leaf 1 the highest
        // standard leaf.
        leaves[0] = {1, b, c, d};
    }
};

class CpuDetection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FakeProcessor::leaves.clear();
        FakeProcessor::now = 100;
        FakeProcessor::waitAtStamp = -1;
        FakeProcessor::stampReads = 0;
        resetCpuInfo();
        setCpuQueries({&FakeProcessor::cpuid, &FakeProcessor::timeStamp, &FakeProcessor::milliseconds});
    }
    void TearDown() override
    {
        setCpuQueries({});
        resetCpuInfo();
    }
};

TEST_F(CpuDetection, IntelWithMmxAndSseLogsExactlyThoseTwo)
{
    FakeProcessor::vendor("GenuineIntel");
    // Family 6, model 8, type 0; MMX and SSE without SSE2.
    FakeProcessor::leaves[1] = {0x00000680u, 0, 0, CpuFeatureMMX | CpuFeatureSSE};
    ASSERT_TRUE(detectCpu());
    const CpuInfo& cpu = cpuInfo();
    EXPECT_EQ(cpu.name, "Pentium(R) III");
    EXPECT_EQ(cpu.clock, 1000);
    EXPECT_EQ(cpuInfoLogLines(cpu), (std::vector<std::string>{"Running on Pentium(R) III at 1000 MHz",
                                                              "Supports MMX", "Supports SSE", ""}));

    // A second call returns at once and keeps the measurement.
    const u32 before = FakeProcessor::now;
    // A new detection would see this changed leaf and would also move the time, because each
    // reading of the millisecond clock adds one.
    FakeProcessor::leaves[1] = {0, 0, 0, 0};
    EXPECT_TRUE(detectCpu());
    EXPECT_EQ(FakeProcessor::now, before);
    EXPECT_EQ(cpuInfo().clock, 1000);
}

// A window in which the process was kept waiting between its clock readings reads far off;
// the measurement keeps the middle of three windows.
TEST_F(CpuDetection, AWindowTheProcessWaitedInDoesNotSetTheClock)
{
    FakeProcessor::vendor("GenuineIntel");
    FakeProcessor::leaves[1] = {0x00000680u, 0, 0, 0};
    struct Case
    {
        int waitAtStamp; // even: a window's start, odd: its end
        u32 waitMs;
    };
    // Each window takes two stamps, so readings 0 and 1 belong to the first, 2 starts the second
    // and 5 ends the third. Each case disturbs one window; the other two still read 1000, and so
    // does the middle value.
    for (const Case c : {Case{0, 15}, Case{1, 30}, Case{2, 15}, Case{5, 40}})
    {
        SCOPED_TRACE(std::to_string(c.waitAtStamp) + " " + std::to_string(c.waitMs));
        resetCpuInfo();
        FakeProcessor::stampReads = 0;
        FakeProcessor::waitAtStamp = c.waitAtStamp;
        FakeProcessor::waitMs = c.waitMs;
        ASSERT_TRUE(detectCpu());
        EXPECT_EQ(cpuInfo().clock, 1000);
    }
}

// Vendors and what their leaves give: the name (Intel from the family/model table, AMD from
// the extended leaves when there are any), the feature bits that count and the log lines.
TEST_F(CpuDetection, VendorsGiveNameFeaturesAndLogLines)
{
    struct Case
    {
        const char* vendor;
        u32 signature, standardFeatures;
        const char* extendedName; // null: no extended leaves
        u32 extendedFeatures;
        std::string name;
        u32 features;
        i32 family;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"GenuineIntel",
         0x00000F20u,
         CpuFeatureMMX | CpuFeatureSSE | CpuFeatureSSE2,
         nullptr,
         0,
         "Pentium(R) 4",
         CpuFeatureMMX | CpuFeatureSSE | CpuFeatureSSE2,
         15,
         {"Running on Pentium(R) 4 at 1000 MHz", "Supports MMX", "Supports SSE", "Supports SSE2", ""}},
        // Without extended leaves an AMD part keeps its standard bits and has no name.
        {"AuthenticAMD",
         0x00000630u,
         CpuFeatureMMX,
         nullptr,
         0,
         "",
         CpuFeatureMMX,
         6,
         {"Running on  at 1000 MHz", "Supports MMX", ""}},
        {"AuthenticAMD",
         0x00000630u,
         0,
         "AMD Athlon(tm) Processor",
         CpuFeature3DNow | CpuFeatureMMX,
         "AMD Athlon(tm) Processor",
         CpuFeature3DNow | CpuFeatureMMX,
         6,
         {"Running on AMD Athlon(tm) Processor at 1000 MHz", "Supports AMD 3DNow", "Supports MMX", ""}},
        // Another vendor: the clock is measured, no feature counts.
        {"CentaurHauls", 0x00000680u, CpuFeatureMMX, nullptr, 0, "", 0, 0, {"Running on  at 1000 MHz", ""}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.vendor) + " " + c.name);
        // Extended leaves set for one case would otherwise still be found in the next.
        FakeProcessor::leaves.clear();
        resetCpuInfo();
        FakeProcessor::vendor(c.vendor);
        FakeProcessor::leaves[1] = {c.signature, 0, 0, c.standardFeatures};
        if (c.extendedName)
        {
            // The first word is the highest extended leaf; 0x80000004 covers the feature leaf and
            // the three name leaves.
            FakeProcessor::leaves[0x80000000u] = {0x80000004u, 0, 0, 0};
            FakeProcessor::leaves[0x80000001u] = {0, 0, 0, c.extendedFeatures};
            char name[48] = {};
            // One byte fewer than the array is copied, so a longer name is cut and the last byte
            // stays zero. The 24 characters of the Athlon name fill the first name leaf and half
            // of the second.
            std::strncpy(name, c.extendedName, sizeof name - 1);
            for (u32 i = 0; i < 3; ++i)
            {
                std::array<u32, 4> words{};
                std::memcpy(words.data(), name + 16 * i, 16);
                FakeProcessor::leaves[0x80000002u + i] = words;
            }
        }
        ASSERT_TRUE(detectCpu());
        EXPECT_EQ(cpuInfo().name, c.name);
        EXPECT_EQ(cpuInfo().features, c.features);
        EXPECT_EQ(cpuInfo().family, c.family);
        EXPECT_EQ(cpuInfo().clock, 1000);
        EXPECT_EQ(cpuInfoLogLines(cpuInfo()), c.lines);
    }
}

TEST(MachineClass, FromClockAndMemory)
{
    struct Case
    {
        i32 clock;
        bool valid;
        u32 megabytes;
        i32 expected;
    };
    // The step from class 2 to 3 lies between 1380 and 1381 MHz. Too little memory (249 MB) or a
    // clock that is not valid puts even 3000 MHz in class 1.
    const Case cases[] = {{3000, true, 512, 3},  {1000, true, 512, 2}, {1380, true, 512, 2},
                          {1381, true, 512, 3},  {780, true, 512, 1},  {3000, true, 249, 1},
                          {3000, false, 4096, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(AppGraphics::machineClassFor(c.clock, c.valid, c.megabytes), c.expected) << c.clock;
}

TEST(SecondsTimer, RunsForward)
{
    const double a = getSeconds();
    const double b = getSeconds();
    EXPECT_GE(a, 0.0);
    EXPECT_GE(b, a);
}
} // namespace
