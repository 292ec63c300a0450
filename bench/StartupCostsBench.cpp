// Costs of the program's start-up beside their plain alternatives: the CRC-32 of the program
// file (eight bytes a step, beside the byte-at-a-time table loop it replaced and zlib's
// reflected CRC of the same bytes), and a small-object pool's first chunk (made without
// touching its elements, beside a chunk whose free list is threaded through every element
// and a plain malloc of the same bytes).
#include "foundation/MemoryPool.h"
#include "game/GameTexts.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace vesk::tyr3;

namespace
{
constexpr std::size_t CrcBytes = 16u << 20;

const std::vector<u8>& crcInput()
{
    static const std::vector<u8> bytes = []
    {
        std::vector<u8> b(CrcBytes);
        for (std::size_t i = 0; i < b.size(); ++i)
            b[i] = u8(i * 2654435761u >> 13);
        return b;
    }();
    return bytes;
}

// The same sum a byte at a time through one table.
u32 byteAtATimeCrc(u32 crc, const u8* p, std::size_t n)
{
    static const std::array<u32, 256> table = []
    {
        std::array<u32, 256> t{};
        for (u32 i = 0; i < 256; ++i)
        {
            u32 c = i << 24;
            for (int bit = 0; bit < 8; ++bit)
                c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
            t[i] = c;
        }
        return t;
    }();
    for (std::size_t i = 0; i < n; ++i)
        crc = (crc << 8) ^ table[(crc >> 24) ^ p[i]];
    return crc;
}
} // namespace

static void BM_ProgramCrc_EightBytesAStep(benchmark::State& state)
{
    const std::vector<u8>& bytes = crcInput();
    for (auto _ : state)
        benchmark::DoNotOptimize(kv::game::updateCrc32(0xFFFFFFFFu, bytes.data(), bytes.size()));
    if (kv::game::updateCrc32(0xFFFFFFFFu, bytes.data(), bytes.size()) !=
        byteAtATimeCrc(0xFFFFFFFFu, bytes.data(), bytes.size()))
        state.SkipWithError("the sums differ");
    state.SetBytesProcessed(i64(state.iterations()) * i64(bytes.size()));
}
BENCHMARK(BM_ProgramCrc_EightBytesAStep)->Unit(benchmark::kMillisecond);

static void BM_ProgramCrc_ByteAtATime(benchmark::State& state)
{
    const std::vector<u8>& bytes = crcInput();
    for (auto _ : state)
        benchmark::DoNotOptimize(byteAtATimeCrc(0xFFFFFFFFu, bytes.data(), bytes.size()));
    state.SetBytesProcessed(i64(state.iterations()) * i64(bytes.size()));
}
BENCHMARK(BM_ProgramCrc_ByteAtATime)->Unit(benchmark::kMillisecond);

static void BM_ProgramCrc_Zlib(benchmark::State& state)
{
    const std::vector<u8>& bytes = crcInput();
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0L, bytes.data(), uInt(bytes.size())));
    state.SetBytesProcessed(i64(state.iterations()) * i64(bytes.size()));
}
BENCHMARK(BM_ProgramCrc_Zlib)->Unit(benchmark::kMillisecond);

namespace
{
// The program's small pool B: 10,000 elements of 256 bytes.
constexpr u32 PoolElement = 256, PoolElements = 10000;
} // namespace

// A new pool and its first allocation: the chunk's memory stays untouched.
static void BM_PoolFirstChunk_Fresh(benchmark::State& state)
{
    for (auto _ : state)
    {
        auto* pool = new StandardMemoryPool;
        pool->init(PoolElement, PoolElement * PoolElements, false);
        benchmark::DoNotOptimize(pool->allocate(PoolElement));
        pool->release();
    }
}
BENCHMARK(BM_PoolFirstChunk_Fresh)->Unit(benchmark::kMicrosecond);

// The chunk as it was made before: its free list threaded through every element.
static void BM_PoolFirstChunk_ThreadedList(benchmark::State& state)
{
    for (auto _ : state)
    {
        char* buffer = static_cast<char*>(::operator new(std::size_t(PoolElement) * PoolElements));
        for (u32 i = 0; i < PoolElements; ++i)
        {
            void* next = i + 1 < PoolElements ? buffer + std::size_t(i + 1) * PoolElement : nullptr;
            std::memcpy(buffer + std::size_t(i) * PoolElement, &next, sizeof next);
        }
        benchmark::DoNotOptimize(buffer);
        ::operator delete(buffer);
    }
}
BENCHMARK(BM_PoolFirstChunk_ThreadedList)->Unit(benchmark::kMicrosecond);

// The plain alternative: malloc of the chunk's bytes and one touch.
static void BM_PoolFirstChunk_Malloc(benchmark::State& state)
{
    for (auto _ : state)
    {
        char* buffer = static_cast<char*>(std::malloc(std::size_t(PoolElement) * PoolElements));
        buffer[0] = 1;
        benchmark::DoNotOptimize(buffer);
        std::free(buffer);
    }
}
BENCHMARK(BM_PoolFirstChunk_Malloc)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
