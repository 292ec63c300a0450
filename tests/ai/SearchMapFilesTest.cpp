// Search-map files: grid and strategic files written (into the per-user copy of the level's
// folder) and read back (that copy first), their failures, and the grid images.
#include "AiTestSupport.h"
#include "PathfindingTestSupport.h"

#include "ai/pathfinding/SearchMapFiles.h"
#include "ai/pathfinding/SearchMapFormat.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

namespace
{
// A path below either root of the test's temporary folder: "user/" holds what the program writes
// and "data/" what is installed. The closing slash matters, as file names are appended directly.
const std::string Folder = "Levels/Test/Pathfinding/";

// Copies the bytes, since the offset need not be aligned for a u32. It does not check the length,
// so a test should make sure of the size first.
u32 le32(const std::string& bytes, size_t at)
{
    u32 v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

class SearchMapFilesTest : public aitest::AiFixture
{
protected:
    // The dimensions are global, so they are saved before the change and put back by the
    // destructor. Eight bits make the map 256 units a side.
    SearchMapFilesTest() : saved(searchMapDimensions()) { setSearchMapDimensionBits(8, 32, 8); }
    ~SearchMapFilesTest() override { setSearchMapDimensionBits(saved.bitsX, saved.bitsY, saved.bitsZ); }

    // A level-0 grid of the 256 x 256 map with a blocked diagonal band and a blocked block.
    static std::unique_ptr<SearchGrid> patternGrid(const std::string& name)
    {
        // Blocks are 64 cells a side (the 6), so the 256 cells of an axis make 4 blocks and the
        // grid has 16.
        auto grid = std::make_unique<SearchGrid>(name, 0, 0, 6, 8, 8);
        // The blocks of a new grid refer to the shared fills, as the file of an all-free grid
        // shows. They are made the grid's own before single cells are set.
        grid->makeUnique({0, 0, 0}, {0, 0, 0});
        // The pattern gives all three kinds of block: the band makes the blocks on the diagonal
        // and those next to it mixed, block (2, 0) is entirely blocked, and the others are
        // entirely free. Block 0 is mixed, which the truncation cases rely on.
        for (i32 z = 0; z < 256; ++z)
            for (i32 x = 0; x < 256; ++x)
                grid->set({x, 0, z}, (std::abs(x - z) < 3 || (x >= 128 && x < 192 && z < 64)) ? 1 : 0);
        return grid;
    }
    // A file the program wrote: in the per-user copy of the folder.
    std::string file(const std::string& name) const { return tmp.read("user/" + Folder + name); }

    SearchMapDimensions saved;
};

TEST_F(SearchMapFilesTest, AnAllFreeGridHoldsItsHeaderTheTwoFillsAndIndexZeroPerBlock)
{
    SearchGrid grid("Free", 0, 0, 6, 8, 8);
    ASSERT_TRUE(writeSearchGrid(grid, Folder));
    const std::string bytes = file("Free.raw");
    // In words: five of header, the shared count, the two fills and one index for each of the 16
    // blocks, 24 in all or 96 bytes. Blocks that refer to a fill add no cell data.
    ASSERT_EQ(bytes.size(), 4u * (5 + 1 + 2 + 16));
    // The shared count is word 5, at byte 20, and the fills are words 6 and 7, so the block
    // indexes start at byte 32. The tests that damage a file use these offsets.
    const u32 header[] = {2, 2, 6, 0, 0, 2, 0, 0xFFFFFFFFu};
    for (size_t i = 0; i < std::size(header); ++i)
        EXPECT_EQ(le32(bytes, 4 * i), header[i]) << "word " << i;
    for (size_t b = 0; b < 16; ++b)
        EXPECT_EQ(le32(bytes, 32 + 4 * b), 0u) << "block " << b;
}

// The maps the program makes go into the per-user copy of the level's folder; the level as
// installed keeps its own, which a reader takes only when the per-user copy has none.
TEST_F(SearchMapFilesTest, WrittenMapsGoToThePerUserCopyWhichIsReadFirst)
{
    auto made = patternGrid("Land");
    ASSERT_TRUE(writeSearchGrid(*made, Folder));
    ASSERT_TRUE(writeGridImage(*made, Folder));
    EXPECT_FALSE(std::filesystem::exists(tmp / "data/Levels")) << "nothing written into the install";
    EXPECT_FALSE(file("Land.raw").empty());
    EXPECT_FALSE(file("Land8Bit.raw").empty());

    // An all-free grid, so that its cells cannot be mistaken for those of the pattern.
    SearchGrid shipped("Free", 0, 0, 6, 8, 8);
    // The writer puts files only into the per-user copy, so the installed map is written under
    // another folder first and then copied into "data/" under the name Land.
    ASSERT_TRUE(writeSearchGrid(shipped, "Shipped/"));
    tmp.write("data/" + Folder + "Land.raw", tmp.read("user/Shipped/Free.raw"));
    SearchGrid read("Land", 0, 0, 6, 8, 8);
    ASSERT_TRUE(readSearchGrid(read, Folder));
    EXPECT_EQ(pathtest::gridCells(read), pathtest::gridCells(*made)) << "the per-user map";
    // Only the per-user file goes. The same grid object is read again, so its cells must change
    // from the pattern to all free.
    std::filesystem::remove(tmp / ("user/" + Folder + "Land.raw"));
    ASSERT_TRUE(readSearchGrid(read, Folder));
    EXPECT_EQ(pathtest::gridCells(read), pathtest::gridCells(shipped)) << "the installed map";
}

TEST_F(SearchMapFilesTest, AGridReadsBackCellForCell)
{
    auto written = patternGrid("Pattern");
    ASSERT_TRUE(writeSearchGrid(*written, Folder));
    SearchGrid read("Pattern", 0, 0, 6, 8, 8);
    ASSERT_TRUE(readSearchGrid(read, Folder));
    EXPECT_EQ(pathtest::gridCells(read), pathtest::gridCells(*written));
    // This block covers x 128 to 191 and z 0 to 63. patternGrid() had made it private, yet after
    // the round trip it refers to the fill of ones and takes no cell storage of its own.
    EXPECT_TRUE(read.isShared(read.getBlock(2, 0))) << "the full block came back shared";
    EXPECT_EQ(read.getBlock(2, 0), read.getSharedBlock(SearchGrid::OnesBlock));
    // A read replaces what the grid held before.
    ASSERT_TRUE(readSearchGrid(read, Folder));
    EXPECT_EQ(pathtest::gridCells(read), pathtest::gridCells(*written));
}

TEST_F(SearchMapFilesTest, BadGridFilesFailWithALogLineAndLeaveTheGridAsItWas)
{
    auto good = patternGrid("Pattern");
    ASSERT_TRUE(writeSearchGrid(*good, Folder));
    const std::string bytes = file("Pattern.raw");
    std::string badIndex = bytes;
    // Written over the index of block 0 at byte 32; only 0 and 1 are valid with two fills.
    const u32 hostile = 7; // first block entry: a shared index beyond the two fills
    std::memcpy(badIndex.data() + 32, &hostile, 4);
    std::string hugeCount = bytes;
    // At four bytes a fill this count makes 2 to the 32nd bytes, which would wrap to 0 in 32-bit
    // arithmetic.
    const u32 huge = 0x40000000u;
    std::memcpy(hugeCount.data() + 20, &huge, 4);
    std::string otherCell = bytes;
    // Word 3 of the header, at byte 12, is the cell shift. The grids here use 0, so the file
    // describes another grid than the one reading it.
    const u32 cellShift = 1;
    std::memcpy(otherCell.data() + 12, &cellShift, 4);
    // The cuts follow the layout: 10 bytes end in the header, 28 after the first of two fills, 32
    // just before the first block index, and 36 after the index of block 0, which announces
    // private words that do not follow. Cutting 5 bytes from the end breaks the last block, on the
    // diagonal and so private too.
    const struct
    {
        const char* what;
        std::string content;
        const char* logged;
    } cases[] = {
        {"empty", "", "ends inside its header"},
        {"cut in the header", bytes.substr(0, 10), "ends inside its header"},
        {"cut in the fills", bytes.substr(0, 28), "ends inside its shared blocks"},
        {"cut in a block", bytes.substr(0, bytes.size() - 5), "ends inside block"},
        {"cut after the fills", bytes.substr(0, 32), "ends at block 0 of 16"},
        {"cut after a private index", bytes.substr(0, 36), "ends inside block 0"},
        {"another cell size", otherCell, "another map size"},
        {"shared index out of range", badIndex, "names shared block 7"},
        {"shared count too large", hugeCount, "shared blocks"},
    };
    for (const auto& c : cases)
    {
        // Placed among the installed files. The program has written no Target.raw, so the reader
        // falls back to this one.
        tmp.write("data/" + Folder + "Target.raw", c.content);
        auto target = patternGrid("Target");
        // A cell that is free in the pattern. With it the target differs from the content of the
        // damaged files, so even a partly applied read would show in the comparison.
        target->set({5, 0, 100}, 1);
        const std::vector<u32> before = pathtest::gridCells(*target);
        // A new capture for each case, so a line logged by an earlier one cannot satisfy the
        // check.
        testsupport::LogCapture log;
        EXPECT_FALSE(readSearchGrid(*target, Folder)) << c.what;
        EXPECT_TRUE(log.contains(c.logged)) << c.what;
        EXPECT_EQ(pathtest::gridCells(*target), before) << c.what;
    }
    SearchGrid missing("Missing", 0, 0, 6, 8, 8);
    EXPECT_FALSE(readSearchGrid(missing, Folder));
}

// A file with no shared blocks (sharedCount 0) holds every block privately: it reads back
// cell for cell, and its shared-block indexes are refused as out of range.
TEST_F(SearchMapFilesTest, AGridFileWithNoSharedBlocksReadsBackFromItsPrivateBlocks)
{
    auto written = patternGrid("Pattern");
    ASSERT_TRUE(writeSearchGrid(*written, Folder));
    const std::string bytes = file("Pattern.raw");
    const u32 sharedCount = le32(bytes, 20);
    const size_t words = size_t(written->getWordsPerBlock());
    // Keeps the five header words and replaces the shared count with 0; the two fills are left out
    // altogether.
    std::string privateOnly = bytes.substr(0, 20) + std::string(4, '\0');
    // The read position starts behind the fills, at 24 + 4 * 2 = 32, the index of block 0.
    size_t at = 24 + 4 * size_t(sharedCount);
    const u32 privateIndex = 0xFFFFFFFFu;
    for (size_t b = 0; b < 16; ++b)
    {
        // Each entry is an index, followed by the block's words only when the index is the private
        // mark. The position must advance by both parts, or the next index would be read from cell
        // data.
        const u32 index = le32(bytes, at);
        at += 4;
        privateOnly.append(reinterpret_cast<const char*>(&privateIndex), 4);
        if (index == privateIndex)
        {
            privateOnly += bytes.substr(at, 4 * words);
            at += 4 * words;
            continue;
        }
        // The index picks a fill word, and the block is written out as that word repeated, which
        // gives the same cells as the shared form.
        const u32 fill = le32(bytes, 24 + 4 * size_t(index));
        for (size_t w = 0; w < words; ++w) privateOnly.append(reinterpret_cast<const char*>(&fill), 4);
    }
    tmp.write("data/" + Folder + "Private.raw", privateOnly);
    SearchGrid read("Private", 0, 0, 6, 8, 8);
    ASSERT_TRUE(readSearchGrid(read, Folder));
    EXPECT_EQ(pathtest::gridCells(read), pathtest::gridCells(*written));
    EXPECT_EQ(read.getSharedCount(), 0u);

    // The header with its count of 0, then index 0 for the first block. That index is valid in an
    // ordinary file, but here there is no fill for it to name.
    std::string namesShared = privateOnly.substr(0, 24);
    const u32 zero = 0;
    namesShared.append(reinterpret_cast<const char*>(&zero), 4);
    tmp.write("data/" + Folder + "Private.raw", namesShared);
    testsupport::LogCapture log;
    EXPECT_FALSE(readSearchGrid(read, Folder));
    EXPECT_TRUE(log.contains("names shared block 0 of 0"));
    // The grid still holds the cells of the read before, as the refused file changed nothing.
    EXPECT_EQ(pathtest::gridCells(read), pathtest::gridCells(*written));
}

// A grid file longer than its blocks (a level's "LandLevel0Map.raw" with bytes appended) is
// read as before, and one line names the file; a file of the right length says nothing.
TEST_F(SearchMapFilesTest, AGridFileWithBytesAfterItsBlocksIsReadAndNamedInOneLine)
{
    auto good = patternGrid("Pattern");
    ASSERT_TRUE(writeSearchGrid(*good, Folder));
    const std::string bytes = file("Pattern.raw");
    // "doubled" appends a complete second grid, so the added bytes look like valid content, and
    // the reader must still stop after its 16 blocks. However much follows, one line is logged.
    const struct
    {
        const char* what;
        std::string content;
        int lines;
    } cases[] = {
        {"as written", bytes, 0},
        {"one byte more", bytes + "x", 1},
        {"doubled", bytes + bytes, 1},
        {"4 KB of noise more", bytes + std::string(4096, '\xA5'), 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        tmp.write("data/" + Folder + "LandLevel0Map.raw", c.content);
        SearchGrid read("LandLevel0Map", 0, 0, 6, 8, 8);
        testsupport::LogCapture log;
        ASSERT_TRUE(readSearchGrid(read, Folder));
        EXPECT_EQ(pathtest::gridCells(read), pathtest::gridCells(*good));
        int named = 0;
        // The conditional covers the whole && expression, so a message counts once when it has the
        // plain log level and also names the file.
        for (const auto& m : log.messages())
            named += m.level == LogLog && m.text.find("LandLevel0Map.raw") != std::string::npos ? 1 : 0;
        EXPECT_EQ(named, c.lines);
    }
}

TEST_F(SearchMapFilesTest, StrategicCellsReadBackWithTheirVisitMarksClear)
{
    // A map over the pattern: build it, write it, read it into a second one.
    auto map = SearchMap::create("Pattern", 0, 0);
    ASSERT_TRUE(map);
    // The map owns its level grid, so the pattern is made separately and copied into it cell by
    // cell.
    const auto pattern = patternGrid("Source");
    SearchGrid& level0 = *map->getLevel(0);
    level0.makeUnique({0, 0, 0}, {0, 0, 0});
    for (i32 z = 0; z < 256; ++z)
        for (i32 x = 0; x < 256; ++x)
            level0.set({x, 0, z}, pattern->get({x, 0, z}));
    auto local = LocalMap::create(map.get(), 0);
    StrategicMap strategic("Walker", local.get(), 8, 8);
    strategic.buildStrategicMap();
    // These are bits in the lower half of the flags. Only the upper half is expected to survive
    // the file.
    strategic.cellAt(1, 1)->flags |= 0x05; // visit marks
    ASSERT_TRUE(writeStrategicMapFiles(strategic, Folder));
    const std::string cells = file("Walker.raw");
    // Two words for the size, 4 by 4 cells, then 16 records of 16 bytes, 264 bytes in all.
    ASSERT_EQ(cells.size(), 8u + 16u * 16u);
    EXPECT_EQ(le32(cells, 0), 4u);
    // Cell (1, 1) is record 1 * 4 + 1 = 5 and its flags are byte 12 of the record, so this reads
    // byte 8 + 80 + 12 = 100.
    EXPECT_EQ(u8(cells[8 + 16 * 5 + 12]) & 0x0F, 0) << "marks are not stored";
    EXPECT_FALSE(file("WalkerInfo.raw").empty());

    StrategicMap loaded("Walker", local.get(), 8, 8);
    ASSERT_TRUE(readStrategicMapFiles(loaded, Folder));
    for (size_t i = 0; i < loaded.getCells().size(); ++i)
    {
        const StrategicCell& a = loaded.getCells()[i];
        const StrategicCell& b = strategic.getCells()[i];
        EXPECT_EQ(a.links, b.links) << i;
        EXPECT_EQ(0, std::memcmp(a.offsets, b.offsets, 8)) << i;
        // Only the original is masked: the loaded flags must match as a whole, which also proves
        // their lower half is 0.
        EXPECT_EQ(a.flags, b.flags & 0xF0) << i;
    }
    EXPECT_EQ(pathtest::gridCells(loaded.getInfo()), pathtest::gridCells(strategic.getInfo()));

    // A file for another map size fails before any record is read; a bad Info grid fails
    // the whole read: the map keeps what it had.
    const std::vector<StrategicCell> before = loaded.getCells();
    std::string other = cells;
    const u32 eight = 8;
    std::memcpy(other.data(), &eight, 4);
    // Written over the per-user copy, because that is the one the reader takes first.
    tmp.write("user/" + Folder + "Walker.raw", other);
    testsupport::LogCapture log;
    EXPECT_FALSE(readStrategicMapFiles(loaded, Folder));
    EXPECT_TRUE(log.contains("8 by 4 cells"));
    tmp.write("user/" + Folder + "Walker.raw", cells);
    // Thirty bytes end inside the second fill, so the Info grid cannot be read, while the cells
    // file restored above is good.
    tmp.write("user/" + Folder + "WalkerInfo.raw", file("WalkerInfo.raw").substr(0, 30));
    // A value to recognise the old cell by. If the good cells were taken over before the Info grid
    // had been read, the failed call would have replaced it.
    loaded.cellAt(0, 0)->links = 0x1234;
    const StrategicCell changed = *loaded.cellAt(0, 0);
    EXPECT_FALSE(readStrategicMapFiles(loaded, Folder));
    EXPECT_EQ(loaded.cellAt(0, 0)->links, changed.links);

    // Cells with bytes after them are read, and the file is named in one line.
    ASSERT_TRUE(writeStrategicMapFiles(strategic, Folder));
    // Sixteen bytes are exactly one record more, so the length alone would pass for a file with 17
    // cells.
    tmp.write("user/" + Folder + "Walker.raw", cells + std::string(16, '\0'));
    // The capture is the one from the failures above, so their lines are dropped before counting.
    log.clear();
    EXPECT_TRUE(readStrategicMapFiles(loaded, Folder));
    int named = 0;
    for (const auto& m : log.messages())
        named +=
            m.level == LogLog && m.text.find("Walker.raw: bytes after its last cell") != std::string::npos;
    EXPECT_EQ(named, 1);
}

TEST_F(SearchMapFilesTest, WritesThatFailSaySo)
{
    // A file where the folder should be.
    tmp.write("user/Levels/Blocked", "x");
    auto grid = patternGrid("Pattern");
    testsupport::LogCapture log;
    EXPECT_FALSE(writeSearchGrid(*grid, "Levels/Blocked/Pathfinding/"));
    EXPECT_TRUE(log.contains("could not be opened for writing"));
    EXPECT_FALSE(writeGridImage(*grid, "Levels/Blocked/Pathfinding/"));
    auto map = SearchMap::create("Pattern", 0, 0);
    auto local = LocalMap::create(map.get(), 0);
    // The map is never built. That does not matter here, as the write has to fail on the folder.
    StrategicMap strategic("Walker", local.get(), 8, 8);
    EXPECT_FALSE(writeStrategicMapFiles(strategic, "Levels/Blocked/Pathfinding/"));
}

TEST_F(SearchMapFilesTest, GridImagesHoldOneGreyByteACell)
{
    // The size is 256 shifted right by the cell shift, squared: shift 2 gives 64 by 64 bytes and
    // shift 4 gives 16 by 16. The grey scales the value to its largest: with two bits that is 3,
    // so 3 becomes 255 and 1 becomes 255 / 3 = 85. With one bit, 1 is already full white.
    const struct
    {
        const char* name;
        i32 cellShift, log2Bits;
        u32 value;
        size_t size;
        u8 byte;
    } cases[] = {
        {"Level2Free", 2, 0, 0, 64 * 64, 0},
        {"Level0Full", 0, 0, 1, 256 * 256, 255},
        {"TwoBit", 4, 1, 3, 16 * 16, 255},
        {"TwoBitOne", 4, 1, 1, 16 * 16, 85},
    };
    for (const auto& c : cases)
    {
        SearchGrid grid(c.name, c.cellShift, c.log2Bits, 6, 8, 8);
        grid.makeUnique({0, 0, 0}, {0, 0, 0});
        // Steps by the width of a cell, so each cell is set once; with shift 4 that is every 16
        // units.
        for (i32 z = 0; z < 256; z += 1 << c.cellShift)
            for (i32 x = 0; x < 256; x += 1 << c.cellShift)
                grid.set({x, 0, z}, c.value);
        ASSERT_TRUE(writeGridImage(grid, Folder)) << c.name;
        const std::string bytes = file(std::string(c.name) + "8Bit.raw");
        ASSERT_EQ(bytes.size(), c.size) << c.name;
        // No byte differs from the expected one. The cast is needed because the string holds char,
        // where 255 may be a negative value.
        EXPECT_EQ(bytes.find_first_not_of(char(c.byte)), std::string::npos) << c.name;
    }
}
} // namespace
