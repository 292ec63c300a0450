/*
 * Checks the three memory pools, first directly and then through the class registry that creates
 * them by number or name. The standard and the indexable pool carve elements from a chunk and
 * chain a further pool object behind it when it is full; the null pool passes requests on to the
 * heap. The tests tell elements apart by their address relative to getBuffer, so the order of
 * allocations and frees within a test matters. Pools are reference counted: they are initialised
 * before the first allocation and given up with release, not with delete.
 */
#include "foundation/MemoryPool.h"
#include "foundation/Allocator.h"
#include "foundation/ClassRegistry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>
#include <vector>

using namespace vesk::tyr3;

namespace
{
const char* at(const void* base, std::size_t offset)
{
    return static_cast<const char*>(base) + offset;
}

// Lets unique_ptr drop its reference through release, which leaves the destruction to the pool's
// own count.
struct PoolDeleter
{
    void operator()(IBase* p) const { p->release(); }
};
template <class T> using PoolPtr = std::unique_ptr<T, PoolDeleter>;

// A new pool starts with one reference, and the returned pointer owns it. The chunk argument is
// passed through unchanged: bytes for the standard pool, a number of elements for the indexable
// one.
template <class T> PoolPtr<T> makePool(u32 elementSize, u32 chunk, bool freeWhenEmpty = false)
{
    PoolPtr<T> p(new T);
    p->init(elementSize, chunk, freeWhenEmpty);
    return p;
}
} // namespace

TEST(StandardMemoryPool, RoundsElementSizeAndCountsElements)
{
    // These counters are shared by the standard pools of the whole process, so the test compares
    // differences and not absolute values.
    u32 objectsBefore = StandardMemoryPool::getPoolObjectCount();
    u64 bytesBefore = StandardMemoryPool::getPoolByteCount();
    auto pool = makePool<StandardMemoryPool>(10, 100);
    // 10 bytes round up to 12, and 100 / 12 leaves room for 8 whole elements. The byte counter
    // grows by 8 * 12 = 96, not by the 100 asked for.
    EXPECT_EQ(pool->getElementSize(), 12u);
    EXPECT_EQ(pool->getElementCount(), 8u);
    EXPECT_EQ(StandardMemoryPool::getPoolObjectCount(), objectsBefore + 1);
    EXPECT_EQ(StandardMemoryPool::getPoolByteCount(), bytesBefore + 96);
}

TEST(StandardMemoryPool, HandsOutInAddressOrderThenAddsAChunk)
{
    auto pool = makePool<StandardMemoryPool>(16, 64); // 4 elements
    const void* buffer = pool->getBuffer();
    std::vector<void*> got;
    for (int i = 0; i < 4; ++i)
        got.push_back(pool->allocate(16));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(got[i], at(buffer, 16 * i));
    // Handing out the last element does not yet add a chunk; that waits for the next request.
    EXPECT_EQ(pool->getNextChunk(), nullptr);

    u32 objects = StandardMemoryPool::getPoolObjectCount();
    void* fifth = pool->allocate(16);
    ASSERT_NE(pool->getNextChunk(), nullptr);
    EXPECT_EQ(fifth, pool->getNextChunk()->getBuffer());
    EXPECT_EQ(StandardMemoryPool::getPoolObjectCount(), objects + 1);
    // The added chunk is a pool of its own and takes over the element size of the first.
    EXPECT_EQ(pool->getNextChunk()->getElementSize(), 16u);

    pool->free(got[1]);
    EXPECT_EQ(pool->allocate(16), got[1]); // the first chunk with room serves first

    // Last in, first out.
    pool->free(got[3]);
    pool->free(got[0]);
    EXPECT_EQ(pool->allocate(16), got[0]);
    EXPECT_EQ(pool->allocate(16), got[3]);
    // The fifth element is still out as well, but it lives in the second chunk: getUsed counts the
    // chunk it is called on, not the chain.
    EXPECT_EQ(pool->getUsed(), 4u);
}

// Every chunk starts on a cache line, so elements of whole lines (records aligned to lines)
// each start on a line: in the first chunk and in the chunks added behind it.
TEST(StandardMemoryPool, ElementsOfWholeLinesStartOnALineInEveryChunk)
{
    // Three elements fit into each chunk, so ten of them spread as 3 + 3 + 3 + 1 over four chunks,
    // and the alignment is seen in added chunks too.
    for (const u32 size : {64u, 192u})
    {
        auto pool = makePool<StandardMemoryPool>(size, 3 * size);
        std::vector<void*> got;
        for (int i = 0; i < 10; ++i) // four chunks
            got.push_back(pool->allocate(size));
        EXPECT_EQ(pool->getChunkCount(), 4u) << size;
        for (void* p : got)
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 64, 0u) << size;
    }
}

// A chunk hands out elements given back before the ones it never handed out, and those in
// address order, so a half-used chunk fills up before the next chunk is made.
TEST(StandardMemoryPool, GivenBackElementsComeBeforeFreshOnes)
{
    auto pool = makePool<StandardMemoryPool>(16, 64); // 4 elements
    const void* buffer = pool->getBuffer();
    void* first = pool->allocate(16);
    void* second = pool->allocate(16);
    // Two elements have never been handed out at this point, yet the one given back must come
    // first. Only afterwards do the fresh ones at bytes 32 and 48 follow.
    pool->free(first);
    EXPECT_EQ(pool->allocate(16), first);
    pool->free(second);
    EXPECT_EQ(pool->allocate(16), second);
    EXPECT_EQ(pool->allocate(16), at(buffer, 32));
    EXPECT_EQ(pool->allocate(16), at(buffer, 48));
    EXPECT_EQ(pool->getUsed(), 4u);
    EXPECT_EQ(pool->getNextChunk(), nullptr);
    // With four elements in use the chunk is full, so this request is the one that adds the
    // second.
    EXPECT_NE(pool->allocate(16), nullptr);
    EXPECT_NE(pool->getNextChunk(), nullptr);
}

TEST(StandardMemoryPool, OwnsOnlyElementCountTimesElementSize)
{
    // Byte 95 is the last one of an element. Bytes 96 to 99 belong to the chunk's size but to no
    // element, so an address there must not count as owned.
    auto pool = makePool<StandardMemoryPool>(12, 100); // 8 x 12 = 96 bytes of 100
    const void* b = pool->getBuffer();
    EXPECT_TRUE(pool->ownsAddress(b));
    EXPECT_TRUE(pool->ownsAddress(at(b, 95)));
    EXPECT_FALSE(pool->ownsAddress(at(b, 96)));
    EXPECT_FALSE(pool->ownsAddress(at(b, 99)));
    EXPECT_FALSE(pool->ownsAddress(at(b, -1)));
    // takeBack reports false for such an address, which is how a caller learns that the block is
    // not the pool's.
    EXPECT_FALSE(pool->takeBack(const_cast<char*>(at(b, 96))));
}

TEST(StandardMemoryPool, KeepsChunksWithoutFreeWhenEmpty)
{
    // Two elements per chunk, so four need two chunks. With freeWhenEmpty off both remain after
    // the last free, ready for reuse.
    auto pool = makePool<StandardMemoryPool>(8, 16, false);
    std::vector<void*> e;
    for (int i = 0; i < 4; ++i)
        e.push_back(pool->allocate(8));
    for (void* p : e)
        pool->free(p);
    EXPECT_EQ(pool->getChunkCount(), 2u);
}

TEST(StandardMemoryPool, LinkFitsInSmallElements)
{
    // A free element has to hold a pointer to link it to the next, so a request for 4 bytes is
    // raised to at least the size of a pointer.
    auto pool = makePool<StandardMemoryPool>(4, 64);
    EXPECT_GE(pool->getElementSize(), sizeof(void*));
    void* a = pool->allocate(4);
    void* b = pool->allocate(4);
    EXPECT_NE(a, b);
    pool->free(a);
    pool->free(b);
}

TEST(IndexableMemoryPool, HandsOutTheLowestFreeElement)
{
    // The second argument counts elements here: 40 elements of 24 bytes each, not 40 bytes.
    auto pool = makePool<IndexableMemoryPool>(24, 40);
    const void* b = pool->getBuffer();
    std::vector<void*> e;
    for (int i = 0; i < 40; ++i)
        e.push_back(pool->allocate(24));
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(e[i], at(b, 24 * i));
    pool->free(e[35]);
    pool->free(e[3]);
    EXPECT_EQ(pool->allocate(24), e[3]);
    EXPECT_EQ(pool->allocate(24), e[35]);
    EXPECT_EQ(pool->getNextChunk(), nullptr);
    // The 40 elements are out again, so this request adds a chunk. Once element 0 is free, the
    // first chunk serves before the second.
    void* next = pool->allocate(24);
    ASSERT_NE(pool->getNextChunk(), nullptr);
    EXPECT_EQ(next, pool->getNextChunk()->getBuffer());
    pool->free(e[0]);
    EXPECT_EQ(pool->allocate(24), e[0]);
}

TEST(IndexableMemoryPool, SkipsFullWordsAcrossManyElements)
{
    auto pool = makePool<IndexableMemoryPool>(8, 100);
    std::vector<void*> e;
    for (int i = 0; i < 100; ++i)
        e.push_back(pool->allocate(8));
    // Everything below element 97 is in use, so the search has to pass over full groups before it
    // finds the gap.
    pool->free(e[97]);
    EXPECT_EQ(pool->allocate(8), e[97]);
    // 31 ends a group of 32 and 64 begins one, which tests the edges; the lower number has to come
    // back first.
    pool->free(e[64]);
    pool->free(e[31]);
    EXPECT_EQ(pool->allocate(8), e[31]);
    EXPECT_EQ(pool->allocate(8), e[64]);
}

// The behaviours both chunked pools share. The standard pool sizes its chunk in bytes, the
// indexable one in elements: chunkFor gives the chunk argument for a number of elements.
template <class Pool> struct PoolTraits;
// Here the chunk is a byte count: two elements of 8 bytes need 16. The indexable version ignores
// the size and returns the number of elements.
template <> struct PoolTraits<StandardMemoryPool>
{
    static u32 chunkFor(u32 elementSize, u32 elements) { return elementSize * elements; }
};
template <> struct PoolTraits<IndexableMemoryPool>
{
    static u32 chunkFor(u32, u32 elements) { return elements; }
};

// Each test of this suite runs once per pool class in ChunkedPoolClasses. A new chunked pool needs
// a PoolTraits specialisation and an entry in that list.
template <class Pool> class ChunkedMemoryPool : public ::testing::Test
{
protected:
    static PoolPtr<Pool> make(u32 elementSize, u32 elements, bool freeWhenEmpty = false)
    {
        return makePool<Pool>(elementSize, PoolTraits<Pool>::chunkFor(elementSize, elements), freeWhenEmpty);
    }
};
using ChunkedPoolClasses = ::testing::Types<StandardMemoryPool, IndexableMemoryPool>;
TYPED_TEST_SUITE(ChunkedMemoryPool, ChunkedPoolClasses);

TYPED_TEST(ChunkedMemoryPool, ForeignBlockGoesToTheHeap)
{
    // The fixture is a base class that depends on the type parameter, so its members are found
    // only through this->.
    auto pool = this->make(16, 4);
    void* mine = pool->allocate(16);
    // A block that did not come from the pool. free must recognise it by its address and hand it
    // to the heap instead of linking it into a chunk.
    void* foreign = systemMalloc(32);
    if constexpr (std::is_same_v<TypeParam, StandardMemoryPool>)
    {
        EXPECT_FALSE(pool->ownsAddress(foreign));
    }
    pool->free(foreign);                                      // the leak checker would see it otherwise
    EXPECT_EQ(pool->allocate(16), at(pool->getBuffer(), 16)); // free list untouched
    pool->free(mine);
    EXPECT_EQ(pool->allocate(16), mine);
}

TYPED_TEST(ChunkedMemoryPool, FreeWhenEmptyDropsALaterChunkOnly)
{
    // Two elements per chunk, so six make three chunks: e[0] and e[1], e[2] and e[3], e[4] and
    // e[5].
    auto pool = this->make(8, 2, true);
    std::vector<void*> e;
    for (int i = 0; i < 6; ++i)
        e.push_back(pool->allocate(8));
    ASSERT_EQ(pool->getChunkCount(), 3u);
    // Fetched before the middle chunk goes, because afterwards it can no longer be reached through
    // that chunk. It must then hang directly behind the first.
    auto* third = pool->getNextChunk()->getNextChunk();
    pool->free(e[2]);
    pool->free(e[3]); // the middle chunk is empty now
    EXPECT_EQ(pool->getChunkCount(), 2u);
    EXPECT_EQ(pool->getNextChunk(), third);
    if constexpr (std::is_same_v<TypeParam, StandardMemoryPool>)
    {
        EXPECT_TRUE(pool->ownsAddress(e[4]));
    }
    // The first chunk is the pool object the caller holds, so it has to survive being empty.
    pool->free(e[0]);
    pool->free(e[1]); // the first chunk stays
    EXPECT_EQ(pool->getChunkCount(), 2u);
    void* again = pool->allocate(8);
    // Which of the two comes back depends on the class: the standard pool returns the one freed
    // last, e[1], and the indexable pool the lowest, e[0].
    EXPECT_TRUE(again == e[0] || again == e[1]) << "from the first chunk";
    pool->free(again);
    pool->free(e[4]);
    pool->free(e[5]);
    EXPECT_EQ(pool->getChunkCount(), 1u);
}

TEST(NullMemoryPool, ElementsComeFromOperatorNew)
{
    // Blocks of the requested size, not the element size: three of 100 bytes never
    // overlap, and each keeps what was written into it.
    auto pool = makePool<NullMemoryPool>(16, 64);
    char* blocks[3];
    for (int i = 0; i < 3; ++i)
    {
        blocks[i] = static_cast<char*>(pool->allocate(100));
        ASSERT_NE(blocks[i], nullptr);
        // Each block gets its own fill byte, 0x50 to 0x52, so a write that strayed into a
        // neighbour would show in the comparison below.
        std::memset(blocks[i], 0x50 + i, 100);
    }
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            if (i == j) continue;
            EXPECT_TRUE(blocks[j] >= blocks[i] + 100 || blocks[i] >= blocks[j] + 100) << i << " " << j;
        }
        EXPECT_EQ(std::string(blocks[i], 100), std::string(100, char(0x50 + i))) << i;
    }
    for (char* p : blocks)
        pool->free(p);
}

// Gives each test a registry of its own that holds the three pool classes with the standard one as
// default, so no test depends on what others registered.
class MemoryPoolRegistry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registry = new ClassRegistry;
        registry->registerModule(memoryModule());
        registry->setDefaultClass(MemoryPool::IID, StandardMemoryPool::ClassId);
    }
    void TearDown() override { registry->release(); }
    ClassRegistry* registry = nullptr;
};

TEST_F(MemoryPoolRegistry, ModuleListsTheThreeClassesInOrder)
{
    std::vector<ClassListEntry> list;
    memoryModule()->getClassList(list);
    ASSERT_EQ(list.size(), 3u);
    // Numbers and names are written out here instead of taken from the classes, so that changing
    // either is noticed: both are used to look a class up.
    EXPECT_EQ(list[0].classId, 40051u);
    EXPECT_EQ(list[0].name, "vesk.tyr3.MemoryPool.Standard");
    EXPECT_EQ(list[1].classId, 40050u);
    EXPECT_EQ(list[1].name, "vesk.tyr3.MemoryPool.Indexable");
    EXPECT_EQ(list[2].classId, 40052u);
    EXPECT_EQ(list[2].name, "vesk.tyr3.MemoryPool.Null");
}

TEST_F(MemoryPoolRegistry, CreatesEachClassAndInitialisesIt)
{
    // Class number 0 asks for the registry's default, the standard pool. The 8 elements show that
    // the sizes reached init.
    MemoryPool* standard = createMemoryPool(10, 100, false, 0, registry);
    ASSERT_NE(standard, nullptr);
    auto* s = dynamic_cast<StandardMemoryPool*>(standard);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getElementCount(), 8u);
    // The two extra numbers do not change which element is handed out: it is still the first one
    // in the buffer.
    void* e = standard->allocateTagged(10, 1, 2);
    EXPECT_EQ(e, s->getBuffer());
    standard->freeTagged(e, 1, 2);
    standard->release();

    MemoryPool* indexable = createMemoryPool(8, 50, false, 40050, registry);
    auto* ix = dynamic_cast<IndexableMemoryPool*>(indexable);
    ASSERT_NE(ix, nullptr);
    // 50 elements, since this class counts elements; read as bytes, 50 would hold only 6 elements
    // of 8.
    EXPECT_EQ(ix->getElementCount(), 50u);
    indexable->release();

    MemoryPool* null = createMemoryPool(8, 50, false, 40052, registry);
    ASSERT_NE(dynamic_cast<NullMemoryPool*>(null), nullptr);
    // 300 bytes from a pool with element size 8: the null pool goes by the request. Writing the
    // full length proves the block is that large.
    void* p = null->allocate(300);
    std::memset(p, 1, 300);
    null->free(p);
    null->release();

    // The registry alone passes no sizes, unlike createMemoryPool, so this pool is only created
    // and released and never asked for memory.
    MemoryPool* byName = registry->create<MemoryPool>("vesk.tyr3.MemoryPool.Standard");
    ASSERT_NE(byName, nullptr);
    byName->release();
}

TEST_F(MemoryPoolRegistry, UnknownClassOrInterfaceGivesNull)
{
    // Two ways to fail: a class number nobody registered, and a known class asked for an interface
    // number it does not answer.
    EXPECT_EQ(createMemoryPool(8, 64, false, 12345, registry), nullptr);
    EXPECT_EQ(registry->createInstance(StandardMemoryPool::ClassId, 777), nullptr);
    ClassRegistry* empty = new ClassRegistry;
    EXPECT_EQ(createMemoryPool(8, 64, false, 0, empty), nullptr); // no default class
    empty->release();
}

TEST_F(MemoryPoolRegistry, QueryInterfaceAnswersOneAnd40005Only)
{
    MemoryPool* pool = createMemoryPool(8, 64, false, 0, registry);
    EXPECT_EQ(pool->queryInterface(1), pool);
    EXPECT_EQ(pool->queryInterface(40005), pool);
    EXPECT_EQ(pool->queryInterface(40004), nullptr);
    // The count goes from 1 to 2 here although queryInterface succeeded twice before, so a query
    // adds no reference and its result must not be released for it.
    EXPECT_EQ(pool->addRef(), 2u);
    EXPECT_EQ(pool->release(), 1u);
    pool->release();
}
