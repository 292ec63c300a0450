#include "foundation/Allocator.h"
#include "foundation/MemoryPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

using namespace vesk::tyr3;

namespace
{
// An allocator of the test's own, started on the test's thread (the sanitizer build does
// not route the global operators through the pools).
class SmallObjects : public ::testing::Test
{
protected:
    void SetUp() override { allocator.start(); }
    void TearDown() override { allocator.stop(); }

    bool inA(const void* p) const { return allocator.getPoolA()->ownsAddress(p); }
    bool inB(const void* p) const { return allocator.getPoolB()->ownsAddress(p); }

    SmallObjectAllocator allocator;
};

// An allocator of the test's own that is never started: every request is the heap's.
class SmallObjectAllocatorCounters : public ::testing::Test
{
protected:
    SmallObjectAllocator allocator;
};

void* failingHeap(std::size_t)
{
    return nullptr;
}
} // namespace

TEST_F(SmallObjects, SizesChooseThePool)
{
    u64 calls = allocator.getHeapCalls(), bytes = allocator.getHeapBytes();
    void* a = allocator.allocate(40);
    void* b = allocator.allocate(41);
    void* b2 = allocator.allocate(256);
    void* zero = allocator.allocate(0);
    EXPECT_TRUE(inA(a));
    EXPECT_TRUE(inB(b));
    EXPECT_TRUE(inB(b2));
    EXPECT_TRUE(inA(zero));
    EXPECT_EQ(allocator.getHeapCalls(), calls);

    void* h = allocator.allocate(257);
    EXPECT_FALSE(allocator.ownsBlock(h));
    EXPECT_EQ(allocator.getHeapCalls(), calls + 1);
    EXPECT_EQ(allocator.getHeapBytes(), bytes + 257);

    for (void* p : {a, b, b2, zero, h})
        allocator.free(p);
    EXPECT_EQ(allocator.getPoolA()->getUsed(), 0u);
    EXPECT_EQ(allocator.getPoolB()->getUsed(), 0u);
}

TEST_F(SmallObjects, PoolBlocksAreSixteenByteAligned)
{
    std::vector<void*> blocks;
    for (std::size_t size : {1u, 8u, 24u, 40u, 41u, 100u, 256u})
        for (int i = 0; i < 5; ++i)
            blocks.push_back(allocator.allocate(size));
    for (void* p : blocks)
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
    for (void* p : blocks)
        allocator.free(p);
}

TEST_F(SmallObjects, PoolsHaveTheirSizes)
{
    EXPECT_EQ(allocator.getPoolA()->getElementCount(), 30000u);
    EXPECT_EQ(allocator.getPoolA()->getElementSize(), 48u);
    EXPECT_EQ(allocator.getPoolB()->getElementCount(), 10000u);
    EXPECT_EQ(allocator.getPoolB()->getElementSize(), 256u);
}

TEST_F(SmallObjects, OtherThreadsUseTheHeap)
{
    u64 calls = allocator.getHeapCalls(), bytes = allocator.getHeapBytes();
    void* p = nullptr;
    std::thread t([&] { p = allocator.allocate(16); });
    t.join();
    EXPECT_FALSE(allocator.ownsBlock(p));
    EXPECT_EQ(allocator.getHeapCalls(), calls + 1);
    EXPECT_EQ(allocator.getHeapBytes(), bytes + 16);
    allocator.free(p); // back to the heap from the main thread
    EXPECT_EQ(allocator.getPoolA()->getUsed(), 0u);
}

TEST_F(SmallObjects, NullIsIgnored)
{
    allocator.free(nullptr);
    std::thread t([&] { allocator.free(nullptr); });
    t.join();
    EXPECT_EQ(allocator.getDeferredCount(), 0u);
}

TEST(SmallObjectAllocator, BlockFromBeforeTheStartGoesBackToTheHeap)
{
    SmallObjectAllocator allocator;
    void* early = allocator.allocate(24); // no pools yet
    EXPECT_EQ(allocator.getHeapCalls(), 1u);
    allocator.start();
    EXPECT_FALSE(allocator.ownsBlock(early));
    allocator.free(early);
    EXPECT_EQ(allocator.getPoolA()->getUsed(), 0u);
    allocator.start(); // a second start changes nothing
    allocator.stop();
}

TEST_F(SmallObjects, PoolAGrowsAtThe30001stBlock)
{
    std::vector<void*> blocks;
    for (int i = 0; i < 30000; ++i)
        blocks.push_back(allocator.allocate(40));
    EXPECT_EQ(allocator.getPoolA()->getChunkCount(), 1u);
    u64 calls = allocator.getHeapCalls();
    blocks.push_back(allocator.allocate(40));
    ASSERT_EQ(allocator.getPoolA()->getChunkCount(), 2u);
    EXPECT_EQ(allocator.getPoolA()->getNextChunk()->getChunkSize(), 30000u * 48u);
    EXPECT_EQ(blocks.back(), allocator.getPoolA()->getNextChunk()->getBuffer());
    EXPECT_EQ(allocator.getHeapCalls(), calls); // the chunk is the pool's, not a heap request
    for (void* p : blocks)
        allocator.free(p);
}

// Every block goes back to the chunk that holds it: after all are freed, two chunks take
// twice their elements again without a third.
TEST_F(SmallObjects, FreedBlocksReturnToTheirOwnChunks)
{
    const u32 perChunk = allocator.getPoolA()->getElementCount();
    std::vector<void*> blocks;
    for (u32 i = 0; i < perChunk + 100; ++i)
        blocks.push_back(allocator.allocate(1 + i % 40));
    StandardMemoryPool* second = allocator.getPoolA()->getNextChunk();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getUsed(), 100u);
    // Interleaved: every other block of the first chunk, then everything else.
    for (std::size_t i = 0; i < blocks.size(); i += 2)
        allocator.free(blocks[i]);
    for (std::size_t i = 1; i < blocks.size(); i += 2)
        allocator.free(blocks[i]);
    EXPECT_EQ(allocator.getPoolA()->getUsed(), 0u);
    EXPECT_EQ(second->getUsed(), 0u);

    blocks.clear();
    for (u32 i = 0; i < 2 * perChunk; ++i)
        blocks.push_back(allocator.allocate(24));
    EXPECT_EQ(allocator.getPoolA()->getChunkCount(), 2u);
    std::vector<void*> sorted = blocks;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    blocks.push_back(allocator.allocate(24));
    EXPECT_EQ(allocator.getPoolA()->getChunkCount(), 3u);
    for (void* p : blocks)
        allocator.free(p);
    for (StandardMemoryPool* c = allocator.getPoolA(); c; c = c->getNextChunk())
        EXPECT_EQ(c->getUsed(), 0u);
}

TEST_F(SmallObjects, DeleteOnAnotherThreadIsDeferredToTheMainThread)
{
    void* p = allocator.allocate(32);
    void* q = allocator.allocate(200);
    std::thread t(
        [&]
        {
            allocator.free(p);
            allocator.free(q);
        });
    t.join();
    EXPECT_EQ(allocator.getDeferredCount(), 2u);
    EXPECT_EQ(allocator.getPoolA()->getUsed(), 1u); // the pool was not touched off the main thread
    void* again = allocator.allocate(32);           // drains the queue first
    EXPECT_EQ(allocator.getDeferredCount(), 0u);
    EXPECT_EQ(again, p);
    EXPECT_EQ(allocator.getPoolB()->getUsed(), 0u);
    allocator.free(again);
}

TEST_F(SmallObjects, ManyThreadsFreeingPoolBlocksKeepThePoolsWhole)
{
    const int perThread = 2000, threads = 4;
    std::vector<std::vector<void*>> handed(threads);
    for (int t = 0; t < threads; ++t)
        for (int i = 0; i < perThread; ++i)
            handed[t].push_back(allocator.allocate(i % 2 ? 16 : 128));
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back(
            [&, t]
            {
                for (void* p : handed[t])
                    allocator.free(p);
                // Heap traffic of the worker's own meanwhile.
                for (int i = 0; i < 200; ++i)
                    allocator.free(allocator.allocate(24));
            });
    // The main thread keeps allocating and freeing (and draining) meanwhile.
    for (int i = 0; i < 20000; ++i)
        allocator.free(allocator.allocate(i % 3 ? 24 : 200));
    for (auto& w : workers)
        w.join();
    allocator.free(nullptr);
    void* last = allocator.allocate(8);
    allocator.free(last);
    EXPECT_EQ(allocator.getDeferredCount(), 0u);
    EXPECT_EQ(allocator.getPoolA()->getUsed(), 0u);
    EXPECT_EQ(allocator.getPoolB()->getUsed(), 0u);
    // Every element is distinct and free: allocating them all gives no duplicates.
    std::vector<void*> all;
    for (u32 i = 0; i < allocator.getPoolA()->getElementCount(); ++i)
        all.push_back(allocator.allocate(40));
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    EXPECT_EQ(allocator.getPoolA()->getChunkCount(), 1u);
    for (void* p : all)
        allocator.free(p);
}

// Each thread counts its heap requests in a slot of its own, the threads beyond the slots in
// a shared one: the sums are exact once the threads are done, and never go back while they
// count, as read from yet another thread.
TEST_F(SmallObjectAllocatorCounters, AddUpOverMoreThreadsThanSlots)
{
    constexpr int threads = 100, perThread = 50;
    constexpr std::size_t size = 300; // beyond the pools
    const u64 calls = allocator.getHeapCalls(), bytes = allocator.getHeapBytes();
    std::atomic<bool> done{false};
    bool monotonic = true;
    std::thread reader(
        [&]
        {
            u64 last = allocator.getHeapCalls();
            while (!done.load())
            {
                const u64 now = allocator.getHeapCalls();
                if (now < last) monotonic = false;
                last = now;
            }
        });
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back(
            [&]
            {
                for (int i = 0; i < perThread; ++i)
                    allocator.free(allocator.allocate(size));
            });
    for (auto& w : workers)
        w.join();
    done = true;
    reader.join();
    EXPECT_TRUE(monotonic);
    EXPECT_EQ(allocator.getHeapCalls(), calls + u64(threads) * perThread);
    EXPECT_EQ(allocator.getHeapBytes(), bytes + u64(threads) * perThread * size);
}

// A delete off the main thread gives a pool's block to the pool (through the queue) and any
// other to the heap: the test of whose a block is holds to the chunks' first and last bytes.
TEST_F(SmallObjects, OwnershipHoldsToTheChunksEdgesOnEveryThread)
{
    const StandardMemoryPool* a = allocator.getPoolA();
    const auto* first = static_cast<const char*>(a->getBuffer());
    const std::size_t bytes = std::size_t(a->getElementCount()) * a->getElementSize();
    void* heapBlock = std::malloc(24);
    bool owns[5] = {};
    std::thread t(
        [&]
        {
            owns[0] = allocator.ownsBlock(first);
            owns[1] = allocator.ownsBlock(first + bytes - a->getElementSize());
            owns[2] = allocator.ownsBlock(first + bytes);
            owns[3] = allocator.ownsBlock(first - 1);
            owns[4] = allocator.ownsBlock(heapBlock);
            // The heap's block goes back to the heap at once, queued for nobody.
            allocator.free(heapBlock);
        });
    t.join();
    EXPECT_TRUE(owns[0]);
    EXPECT_TRUE(owns[1]);
    EXPECT_FALSE(owns[2]);
    EXPECT_FALSE(owns[3]);
    EXPECT_FALSE(owns[4]);
    EXPECT_EQ(allocator.getDeferredCount(), 0u);
}

TEST(SmallObjectAllocatorDeathTest, ThrowingAllocationNeverAnswersNull)
{
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SmallObjectAllocator failing(&failingHeap);
    EXPECT_EQ(failing.allocate(64), nullptr); // the nothrow path answers null
    EXPECT_DEATH(allocateOrAbort(failing, 64), "mem err");
    GTEST_FLAG_SET(death_test_style, style);
}

TEST(MemoryModule, InitStartsTheProgramAllocator)
{
    ASSERT_TRUE(memoryModule()->init());
    EXPECT_TRUE(memoryModule()->shutdown());
#ifdef KV_SANITIZE
    // The sanitizers see every allocation: no pools behind operator new.
    EXPECT_EQ(globalAllocator().getPoolA(), nullptr);
#else
    ASSERT_NE(globalAllocator().getPoolA(), nullptr);
    char* small = new char[40];
    EXPECT_TRUE(globalAllocator().getPoolA()->ownsAddress(small));
    delete[] small;
    std::string* s = new std::string("pooled");
    EXPECT_TRUE(globalAllocator().ownsBlock(s));
    delete s;
    u64 calls = globalAllocator().getHeapCalls();
    char* big = new char[257];
    EXPECT_FALSE(globalAllocator().ownsBlock(big));
    EXPECT_EQ(globalAllocator().getHeapCalls(), calls + 1);
    delete[] big;
    struct alignas(64) Wide
    {
        char bytes[64];
    };
    Wide* w = new Wide;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(w) % 64, 0u);
    delete w;
    EXPECT_EQ(::operator new(std::size_t(1) << 62, std::nothrow), nullptr);
    int* fromThread = nullptr;
    std::thread t([&] { fromThread = new int(5); });
    t.join();
    EXPECT_FALSE(globalAllocator().ownsBlock(fromThread));
    delete fromThread;
#endif
}

TEST(MemoryModule, ConsoleHooksRun)
{
    // Plain function pointers cannot capture: the counters are static and start from zero
    // in every run of the test.
    static int inits, shutdowns;
    inits = 0;
    shutdowns = 0;
    setMemoryModuleConsoleHooks([] { return ++inits > 0; }, [] { return ++shutdowns > 0; });
    memoryModule()->init();
    memoryModule()->shutdown();
    setMemoryModuleConsoleHooks(nullptr, nullptr);
    EXPECT_EQ(inits, 1);
    EXPECT_EQ(shutdowns, 1);
}
