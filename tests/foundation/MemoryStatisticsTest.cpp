// Memory statistics: category keys, the report and its filters, the physical-memory
// summary (64-bit, no wrap on large machines) and the Memory object's switches.
#include "foundation/MemoryStatistics.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

using namespace vesk::tyr3;

namespace
{
// Fills with blanks on the right up to the width. Longer text stays whole, so an oversized name
// shifts the columns instead of being cut.
std::string pad(const std::string& s, std::size_t width)
{
    return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

// Builds one expected report line. The figures come in as text, so a test states the rounding it
// expects instead of repeating the calculation.
std::string statLine(const std::string& name, const char* num, const char* avg, const char* tot)
{
    return pad(name, 30) + "  num: " + pad(num, 5) + " avgSize " + pad(avg, 9) + " totSize: " + pad(tot, 5) +
           "k\n";
}

// The newline at the end of the text yields no empty last line, so the size equals the number of
// printed lines.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> r;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        r.push_back(line);
    return r;
}

// A machine of the test's choosing.
u64 fakeTotal = 0;
u64 fakeAvailable = 0;
// A plain function that reads globals, because the reader is set as a function pointer and has no
// other way to receive a test's figures.
bool fakeStatus(u64& total, u64& available)
{
    total = fakeTotal;
    available = fakeAvailable;
    return true;
}

// Replaces the memory reader for the length of one test. The destructor puts the standard reader
// back and empties the shared statistics, so neither the fake machine nor leftover bookings reach
// the next test.
class MemoryStatusFixture : public ::testing::Test
{
protected:
    MemoryStatusFixture() { setMemoryStatusReader(&fakeStatus); }
    ~MemoryStatusFixture() override
    {
        setMemoryStatusReader(nullptr);
        MemoryStatistics::instance().clear();
    }
};

TEST(MemoryStatistics, CategoryKeysCarryTheirGroup)
{
    const std::pair<const char*, const char*> cases[] = {{"Animation", "G Animation"},
                                                         {"Texture", "G Texture"},
                                                         {"Effect", "G Effect"},
                                                         {"ObjectInstance", "I ObjectInstance"},
                                                         {"GeometryInstance", "I GeometryInstance"},
                                                         {"PatchTerrain", "O PatchTerrain"},
                                                         {"BoneAnimation", "O BoneAnimation"},
                                                         {"texture", "O texture"},
                                                         {"", "O "}};
    for (const auto& [category, key] : cases)
        EXPECT_EQ(MemoryStatistics::categoryKey(category), key) << category;

    MemoryStatistics stats;
    // Empty type and item names are valid keys; the booking is found under them like under any
    // other.
    stats.add("Animation", "", "", 10);
    ASSERT_TRUE(stats.getCategories().contains("G Animation"));
    const MemoryStatistics::Entry& e = stats.getCategories().at("G Animation").at("").at("");
    EXPECT_EQ(e.bytes, 10);
    EXPECT_EQ(e.count, 1);
}

TEST(MemoryStatistics, FullReportOfTwoItems)
{
    MemoryStatistics stats;
    stats.add("BoneAnimation", "Skin", "a", 1000);
    stats.add("BoneAnimation", "Skin", "b", 3000);
    // Averages are in bytes and totals in units of 1024: 4000 / 2 = 2000.0 and 4000 / 1024 = 3.9.
    // Type lines start with their number padded to six characters, item lines with twelve blanks.
    const std::string expected = statLine("O BoneAnimation", "2", "2000.0", "3.9") + "1     " +
                                 statLine("Skin", "2", "2000.0", "3.9") + "            " +
                                 statLine("a", "1", "1000.0", "1.0") + "            " +
                                 statLine("b", "1", "3000.0", "2.9") +
                                 "Graphics memory:    0.0      k (0.0%)\n"
                                 "Instance memory:    0.0      k (0.0%)\n"
                                 "Other memory:       3.9      k (0.4%)\n"
                                 "Unknown memory:     1020.1   k (99.6%)\n"
                                 "Total memory:       1024.0   k\n";
    // With 1048576 bytes in use the total is 1024.0 k. What was not booked counts as unknown: 1024
    // - 3.9 = 1020.1 k, or 99.6%.
    EXPECT_EQ(stats.makeReport(-1, 1048576), expected);
}

TEST(MemoryStatistics, FiltersSelectLinesByRunningNumber)
{
    // Numbers run on across the categories in the order of their keys, not of the calls, and a
    // type that holds nothing uses one up too.
    MemoryStatistics stats;
    stats.add("Animation", "Clip", "run", 2048);   // type 1
    stats.add("BoneAnimation", "Skin", "a", 1000); // type 2
    stats.add("BoneAnimation", "Skin", "b", 3000);
    stats.add("PatchTerrain", "PatchCellCache", "zero", 0);      // type 3, holds nothing
    stats.add("StandardMeshTemplate", "StandardMesh", "m", 100); // type 4

    // One filter value and the parts of the report that must appear for it.
    struct Case
    {
        i32 filter;
        bool categories, types, items, totals;
        const char* only; // the one type line shown, when one is selected
    };
    // -1 prints everything, while 0 and other negative values leave out the items. A positive
    // number picks one type with its items but without category or total lines. 3 names the empty
    // type and 10000 none at all, so both print nothing; 10001 gives categories and totals only.
    const Case cases[] = {
        {-1, true, true, true, true, nullptr},         {0, true, true, false, true, nullptr},
        {-5, true, true, false, true, nullptr},        {2, false, true, true, false, "Skin"},
        {4, false, true, true, false, "StandardMesh"}, {3, false, false, false, false, nullptr},
        {10000, false, false, false, false, nullptr},  {10001, true, false, false, true, nullptr},
    };
    for (const Case& c : cases)
    {
        const std::string r = stats.makeReport(c.filter, 1 << 20);
        EXPECT_EQ(r.find("O BoneAnimation") != std::string::npos, c.categories) << c.filter;
        // The two blanks in front and the one behind keep "O StandardMeshTemplate", a category
        // line, from passing as the type StandardMesh.
        EXPECT_EQ(r.find("  Skin") != std::string::npos || r.find("  StandardMesh ") != std::string::npos,
                  c.types)
            << c.filter;
        // Twelve blanks before the name mark an item line, so a letter inside some other name
        // cannot match.
        EXPECT_EQ(r.find("            a ") != std::string::npos ||
                      r.find("            m ") != std::string::npos,
                  c.items)
            << c.filter;
        EXPECT_EQ(r.find("Total memory:") != std::string::npos, c.totals) << c.filter;
        EXPECT_EQ(r.find("PatchCellCache"), std::string::npos) << c.filter; // 0 bytes: never printed
        EXPECT_EQ(r.find("zero"), std::string::npos) << c.filter;
        if (c.only)
        {
            // Type 2 has two items and so three lines, type 4 has one item and two lines.
            EXPECT_EQ(lines(r).size(), c.filter == 2 ? 3u : 2u) << c.filter;
            EXPECT_EQ(lines(r)[0].substr(0, 6 + std::strlen(c.only)),
                      pad(std::to_string(c.filter), 6) + c.only);
        }
    }
    // The empty type still took number 3: StandardMesh is 4.
    EXPECT_EQ(lines(stats.makeReport(0, 1 << 20)).at(5).substr(0, 6), "4     ");
}

TEST(MemoryStatistics, RemovalWithoutBookingLeavesANegativeEntry)
{
    MemoryStatistics stats;
    // Nothing was booked before, yet the removal is recorded, so a mismatch between the two calls
    // stays visible instead of being cut off at 0.
    stats.remove("PatchTerrain", "PatchCellCache", "c", 2048);
    const MemoryStatistics::Entry& e =
        stats.getCategories().at("O PatchTerrain").at("PatchCellCache").at("c");
    EXPECT_EQ(e.bytes, -2048);
    EXPECT_EQ(e.count, -1);
    // The average divides two negative numbers, -2048 / -1, and so comes out positive while the
    // total stays at -2.0 k.
    EXPECT_EQ(lines(stats.makeReport(-1, 1 << 20)).at(0) + "\n",
              statLine("O PatchTerrain", "-1", "2048.0", "-2.0"));

    // The matching booking brings the entry back to 0 bytes, and with that its lines leave the
    // report.
    stats.add("PatchTerrain", "PatchCellCache", "c", 2048);
    EXPECT_EQ(stats.makeReport(0, 1 << 20).find("PatchTerrain"), std::string::npos);
}

TEST(MemoryStatistics, LargeBookingsDoNotWrap)
{
    MemoryStatistics stats;
    // One booking is already too large for a signed 32-bit number, and the sum of 9 GiB for an
    // unsigned one, so both the argument and the running total are tested.
    for (int i = 0; i < 3; ++i)
        stats.add("Texture", "Dds", "huge", 0xC0000000u); // 3 GiB each
    const MemoryStatistics::Entry& e = stats.getCategories().at("G Texture").at("Dds").at("huge");
    EXPECT_EQ(e.bytes, 3 * i64(0xC0000000u));
    const u64 used = 24ull << 30;
    const std::string r = stats.makeReport(10001, used);
    // 9 GiB are 9437184 k, and 9 of 24 GiB are 37.5%.
    EXPECT_NE(r.find("Graphics memory:    9437184.0k (37.5%)\n"), std::string::npos) << r;
    EXPECT_NE(r.find("Total memory:       25165824.0k\n"), std::string::npos) << r;
}

TEST_F(MemoryStatusFixture, InfoShowsThePhysicalMemory)
{
    // Used memory is total minus available: 256M - (128M - 3k) = 128M 3k. The 3k vanish in the two
    // decimals, which is why the parts in brackets are checked too.
    fakeTotal = 268435456;
    fakeAvailable = 134217728 - 3 * 1024;
    const std::vector<std::string> info = lines(systemMemoryInfo());
    // The tests pick lines by position, so adding or moving a line in this text means changing the
    // indices here and in the next test.
    ASSERT_EQ(info.size(), 20u);
    EXPECT_EQ(info[0], "Used:      128.00M (128M 3k)");
    EXPECT_EQ(info[2], "Total:     256.00M (256M 0k)");
    EXPECT_EQ(info[3], "----------------------");
    EXPECT_EQ(info[5], "new allocated:           0.00M (0M 0k 0b)");
    EXPECT_EQ(info[11], "Num new allocations:           0");
    EXPECT_EQ(info[19], "Num vesk_new small allocation calls: 0");

    // A machine of 24 GiB: no 32-bit wrap.
    fakeTotal = 24ull << 30;
    // 24 - 1 = 23 GiB, which is 23 * 1024 = 23552M.
    fakeAvailable = 1ull << 30;
    EXPECT_EQ(lines(systemMemoryInfo())[0], "Used:      23552.00M (23552M 0k)");
    EXPECT_EQ(lines(systemMemoryInfo())[2], "Total:     24576.00M (24576M 0k)");
    EXPECT_EQ(takeSystemMemorySnapshot().used, 23ull << 30);
}

TEST(MemoryStatistics, InfoWritesByteFiguresWithTheirParts)
{
    // Formatting works on a snapshot passed in, so exact figures can be tested without a fake
    // reader. 1048576 + 1024 + 5 bytes split into 1M 1k 5b.
    SystemMemorySnapshot s;
    s.newBytes = (1 << 20) + 1024 + 5;
    s.smallVeskNewCalls = 7;
    const std::vector<std::string> info = lines(formatSystemMemoryInfo(s));
    EXPECT_EQ(info[5], "new allocated:           1.00M (1M 1k 5b)");
    EXPECT_EQ(info[19], "Num vesk_new small allocation calls: 7");
}

TEST_F(MemoryStatusFixture, ReportUsesTheMemoryInUseNow)
{
    // 8M minus 7M leaves 1M in use, so a booking of 512k is half of it and the other half is
    // unknown.
    fakeTotal = 8ull << 20;
    fakeAvailable = 7ull << 20;
    // The static calls book into the shared statistics that report reads, unlike the local objects
    // of the tests above.
    MemoryStatistics::addMemory("ObjectInstance", "Soldier", "s1", 512 * 1024);
    const std::string r = MemoryStatistics::report(10001);
    EXPECT_NE(r.find("Instance memory:    512.0    k (50.0%)\n"), std::string::npos) << r;
    EXPECT_NE(r.find("Unknown memory:     512.0    k (50.0%)\n"), std::string::npos) << r;
    // Removal uses the same names and size as the booking, which brings the entry to 0 and takes
    // the category out of the report.
    MemoryStatistics::removeMemory("ObjectInstance", "Soldier", "s1", 512 * 1024);
    EXPECT_EQ(MemoryStatistics::report(10001).find("I ObjectInstance"), std::string::npos);

    // No memory in use gives shares of 0, not a division by zero.
    fakeTotal = 0;
    fakeAvailable = 0;
    // This booking is left in place on purpose; the fixture's destructor clears it.
    MemoryStatistics::addMemory("Texture", "Tga", "t", 1024);
    EXPECT_NE(MemoryStatistics::report(10001).find("Graphics memory:    1.0      k (0.0%)\n"),
              std::string::npos);
}

TEST(MemoryDebugSwitches, TraceIdsBeyondTheTableAreRefused)
{
    MemoryDebugSwitches switches;
    // 0 and 23 are the first and last valid ids of a table of 24.
    switches.setTrace(0, true);
    switches.setTrace(23, true);
    EXPECT_TRUE(switches.isTracing(0));
    EXPECT_TRUE(switches.isTracing(23));
    // The capture starts after the valid calls, so the two warnings counted below can only come
    // from the ids 24 and -1.
    testsupport::LogCapture log;
    switches.setTrace(24, true);
    switches.setTrace(-1, true);
    EXPECT_EQ(log.texts(LogWarning).size(), 2u);
    // Asking about an id outside the table answers false, just as for a trace that is off.
    EXPECT_FALSE(switches.isTracing(24));
    EXPECT_FALSE(switches.isTracing(-1));
}
} // namespace
