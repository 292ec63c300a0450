// Fuzz target of the search-map file readers: the input's first byte picks the reader (even:
// a grid, odd: a strategic cell file of 4 x 4 cells) and, for grids, one of three grid
// shapes; the rest is the file. A failed read must leave the grid as it was; a good one must
// write back a file that reads to the same cells.
#include "fuzz/FuzzQuietLog.h"

#include "ai/pathfinding/SearchMapFormat.h"
#include "foundation/MemoryPool.h"
#include "support/SearchGridCells.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

// Grids here keep their blocks on the heap.
namespace vesk::tyr3
{
MemoryPool* createMemoryPool(u32, u32, bool, u32, ClassRegistry*)
{
    return nullptr;
}
} // namespace vesk::tyr3

namespace
{
struct BytesIn final : ByteSource
{
    BytesIn(const uint8_t* d, std::size_t n) : data(d), size(n) {}
    const uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    u32 read(void* buffer, u32 n) override
    {
        const std::size_t take = std::min<std::size_t>(n, size - at);
        if (take) std::memcpy(buffer, data + at, take);
        at += take;
        return u32(take);
    }
};

struct BytesOut final : ByteSink
{
    std::vector<uint8_t> bytes;
    u32 write(const void* buffer, u32 n) override
    {
        const auto* p = static_cast<const uint8_t*>(buffer);
        bytes.insert(bytes.end(), p, p + n);
        return n;
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (1u << 20)) return 0;
    // The file on the heap at its exact size, so a read past its end is seen.
    std::vector<uint8_t> file(data + 1, data + size);
    BytesIn in(file.data(), file.size());
    if (data[0] & 1)
    {
        std::vector<StrategicCell> read(16);
        read[3].links = 0x55;
        const std::vector<StrategicCell> before = read;
        if (!readStrategicCellsFrom(in, 4, 4, read, "fuzz"))
        {
            if (std::memcmp(read.data(), before.data(), 16 * sizeof(StrategicCell)) != 0) std::abort();
            return 0;
        }
        BytesOut out;
        if (!writeStrategicCellsTo(out, 4, 4, read) || out.bytes.size() != 8 + 16 * 16) std::abort();
        return 0;
    }
    // Level 0 and level 1 one-bit grids of a 128 x 128 map, and a two-bit Info-like grid.
    static const i32 shapes[3][3] = {{0, 0, 6}, {1, 0, 7}, {3, 1, 6}};
    const i32* shape = shapes[(data[0] >> 1) % 3];
    SearchGrid grid("fuzz", shape[0], shape[1], shape[2], 7, 7);
    grid.makeUnique({0, 0, 0}, {0, 0, 0});
    grid.set({5, 0, 9}, 1);
    const std::vector<u32> before = testsupport::gridCells(grid);
    if (!readGridFrom(grid, in, "fuzz"))
    {
        if (testsupport::gridCells(grid) != before) std::abort();
        return 0;
    }
    const std::vector<u32> read = testsupport::gridCells(grid);
    BytesOut out;
    if (!writeGridTo(grid, out)) std::abort();
    SearchGrid again("fuzz", shape[0], shape[1], shape[2], 7, 7);
    BytesIn back(out.bytes.data(), out.bytes.size());
    if (!readGridFrom(again, back, "fuzz") || testsupport::gridCells(again) != read) std::abort();
    return 0;
}
