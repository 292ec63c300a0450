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

    static void cpuid(u32 leaf, u32 words[4])
    {
        auto it = leaves.find(leaf);
        for (int i = 0; i < 4; ++i)
            words[i] = it == leaves.end() ? 0 : it->second[std::size_t(i)];
    }
    static u64 timeStamp() { return u64(now) * 1000000u; }
    static u32 milliseconds() { return ++now; }

    static void vendor(const char* text)
    {
        u32 b, d, c;
        std::memcpy(&b, text, 4);
        std::memcpy(&d, text + 4, 4);
        std::memcpy(&c, text + 8, 4);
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
    FakeProcessor::leaves[1] = {0, 0, 0, 0};
    EXPECT_TRUE(detectCpu());
    EXPECT_EQ(FakeProcessor::now, before);
    EXPECT_EQ(cpuInfo().clock, 1000);
}

TEST_F(CpuDetection, AmdWithoutExtendedLeavesKeepsStandardBitsAndNoName)
{
    FakeProcessor::vendor("AuthenticAMD");
    FakeProcessor::leaves[1] = {0x00000630u, 0, 0, CpuFeatureMMX};
    ASSERT_TRUE(detectCpu());
    EXPECT_EQ(cpuInfo().features, CpuFeatureMMX);
    EXPECT_EQ(cpuInfo().name, "");
    EXPECT_EQ(cpuInfo().family, 6);
}

TEST_F(CpuDetection, AmdExtendedLeavesGiveNameAnd3DNow)
{
    FakeProcessor::vendor("AuthenticAMD");
    FakeProcessor::leaves[0x80000000u] = {0x80000004u, 0, 0, 0};
    FakeProcessor::leaves[0x80000001u] = {0, 0, 0, CpuFeature3DNow | CpuFeatureMMX};
    const char name[49] = "AMD Athlon(tm) Processor";
    for (u32 i = 0; i < 3; ++i)
    {
        std::array<u32, 4> words{};
        std::memcpy(words.data(), name + 16 * i, 16);
        FakeProcessor::leaves[0x80000002u + i] = words;
    }
    ASSERT_TRUE(detectCpu());
    EXPECT_EQ(cpuInfo().name, "AMD Athlon(tm) Processor");
    const auto lines = cpuInfoLogLines(cpuInfo());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "Supports AMD 3DNow");
    EXPECT_EQ(lines[2], "Supports MMX");
}

TEST_F(CpuDetection, OtherVendorLogsTheClockButNoFeatures)
{
    FakeProcessor::vendor("CentaurHauls");
    FakeProcessor::leaves[1] = {0x00000680u, 0, 0, CpuFeatureMMX};
    ASSERT_TRUE(detectCpu());
    EXPECT_EQ(cpuInfoLogLines(cpuInfo()), (std::vector<std::string>{"Running on  at 1000 MHz", ""}));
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
