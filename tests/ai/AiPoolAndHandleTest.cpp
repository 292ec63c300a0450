/*
 * Drives the AI's handle table, its fixed-size block pool and its allocation check, and verifies
 * what they hand out, refuse and delete. The two larger tests are scripted: a case holds a list of
 * small operations, a loop runs them in order against a fresh table or pool, and maps remember the
 * pointers so that later operations can refer back to them. Entries report their deletion through
 * a shared counter, which shows who deletes what and when. Whatever a script still holds at its
 * end is given back before the local variables go.
 */
#include "AIInterfaces/AiFixedPool.h"
#include "AIInterfaces/AiHandleTable.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

namespace
{
// An entry that counts its deletions.
struct CountedEntry : AiUnitEntry
{
    explicit CountedEntry(int* deleted) : deleted(deleted) {}
    ~CountedEntry() override { ++*deleted; }
    // Borrowed, and written by the destructor, so the counter has to outlive the entry.
    int* deleted;
};

// One step of a handle script. What arg and expect mean depends on kind, and a field that a kind
// does not use is written as 0.
struct HandleOp
{
    enum Kind
    {
        Insert,     // a new entry; expect: its handle
        InsertMany, // arg new entries, each given a handle
        Release,    // release handle arg
        Lookup,     // handle arg finds the entry inserted as expect (0: nothing)
    } kind;
    AiHandle arg;
    AiHandle expect;
};

// A handle holds the slot in its low 16 bits and the slot's generation above them, so 0x00010007
// is slot 7 after one release. A release queues the slot at the tail of the free list and an
// insert takes the head. In the second case slot 1 is released behind slots 3 to 65535; 65533
// inserts use those up, then slot 1 returns as 0x00010001, while handle 1 stays stale.
TEST(AiHandleTable, HandlesCarryTheirSlotsGenerationAndAreReusedFirstInFirstOut)
{
    const struct
    {
        const char* name;
        std::vector<HandleOp> ops;
        // Deletions caused by the script's own releases, without those of the clean-up afterwards.
        int deleted;
        // Both ends are 0 once no slot is free. A fresh list runs from 1 to 65535, so two inserts
        // leave 3 and 65535; in the stale-handle case slot 1 is queued again behind the rest,
        // which gives head 2 and tail 1.
        i32 freeHead, freeTail;
    } cases[] = {
        {"first handles are 1 and 2", {{HandleOp::Insert, 0, 1}, {HandleOp::Insert, 0, 2}}, 0, 3, 65535},
        {"a released slot comes back after the others, one generation on",
         {{HandleOp::Insert, 0, 1},
          {HandleOp::Insert, 0, 2},
          {HandleOp::Release, 1, 0},
          {HandleOp::InsertMany, 65533, 0},
          {HandleOp::Insert, 0, 0x00010001},
          {HandleOp::Lookup, 0x00010001, 0x00010001},
          {HandleOp::Lookup, 1, 0},
          {HandleOp::Lookup, 2, 2}},
         1,
         0,
         0},
        {"a full table answers 0; a freed slot is the next insert's",
         {{HandleOp::InsertMany, 65535, 0},
          {HandleOp::Insert, 0, 0},
          {HandleOp::Release, 7, 0},
          {HandleOp::Insert, 0, 0x00010007},
          {HandleOp::Insert, 0, 0}},
         1,
         0,
         0},
        {"the last free slot empties the list",
         {{HandleOp::InsertMany, 65534, 0}, {HandleOp::Insert, 0, 65535}, {HandleOp::Insert, 0, 0}},
         0,
         0,
         0},
        {"stale, empty and invalid handles find and release nothing",
         {{HandleOp::Insert, 0, 1},
          {HandleOp::Release, 1, 0},
          {HandleOp::Release, 1, 0},
          {HandleOp::Release, 0x00010001, 0}, // current generation, but the slot is free
          {HandleOp::Release, 0, 0},
          {HandleOp::Release, NoAiHandle, 0},
          {HandleOp::Lookup, 1, 0},
          {HandleOp::Lookup, 0, 0},
          {HandleOp::Lookup, NoAiHandle, 0},
          {HandleOp::Lookup, 0x00010001, 0},
          // a slot never taken: free with generation 0, behind nothing released
          {HandleOp::Release, 3, 0},
          {HandleOp::Lookup, 3, 0},
          {HandleOp::Lookup, 65535, 0}},
         1,
         2,
         1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto table = std::make_unique<AiHandleTable>();
        int deleted = 0;
        // Released handles stay in this map, so a pointer in it may belong to a deleted entry. It
        // is compared, not followed.
        std::map<AiHandle, AiUnitEntry*> inserted;
        // A refused entry still belongs to the caller. This vector is declared after the counter
        // and so destroyed before it, which keeps the counter valid for the entries' destructors.
        std::vector<std::unique_ptr<CountedEntry>> refused;
        for (const HandleOp& op : c.ops)
            switch (op.kind)
            {
            case HandleOp::Insert:
            {
                auto* entry = new CountedEntry(&deleted);
                AiHandle h = table->insert(entry);
                EXPECT_EQ(h, op.expect);
                if (h)
                    inserted[h] = entry;
                else
                    refused.emplace_back(entry);
                break;
            }
            case HandleOp::InsertMany:
                for (AiHandle i = 0; i < op.arg; ++i)
                {
                    auto* entry = new CountedEntry(&deleted);
                    AiHandle h = table->insert(entry);
                    ASSERT_NE(h, 0u);
                    inserted[h] = entry;
                }
                break;
            case HandleOp::Release:
                table->release(op.arg);
                break;
            case HandleOp::Lookup:
                // The expected entry is found by the handle it was given earlier; at() throws if
                // the script names a handle that was not handed out.
                EXPECT_EQ(table->lookup(op.arg), op.expect ? inserted.at(op.expect) : nullptr)
                    << std::hex << op.arg;
                break;
            }
        // These checks must precede the clean-up, whose releases change both the count and the
        // free list.
        EXPECT_EQ(deleted, c.deleted);
        EXPECT_EQ(table->getFreeHead(), c.freeHead);
        EXPECT_EQ(table->getFreeTail(), c.freeTail);
        // The owners delete what is still filed.
        for (auto& [handle, entry] : inserted)
            if (table->lookup(handle) == entry) table->release(handle);
    }
}

TEST(AiHandleTable, NullGetsNoHandleAndTheProcessTableIsReplacedOnReset)
{
    auto table = std::make_unique<AiHandleTable>();
    EXPECT_EQ(table->insert(nullptr), 0u);
    EXPECT_EQ(table->getFreeHead(), 1); // no slot taken
    EXPECT_EQ(table->getFreeTail(), 65535);
    EXPECT_FALSE(table->setObject(2, nullptr)) << "a slot never taken has no object to replace";

    EXPECT_EQ(lookupAiHandle(1), nullptr); // no process table
    int deleted = 0;
    AiHandleTable* first = createAiHandleTable();
    ASSERT_NE(first, nullptr);
    auto* entry = new CountedEntry(&deleted);
    AiHandle h = aiHandleTable()->insert(entry);
    EXPECT_EQ(lookupAiHandle(h), entry);
    aiHandleTable()->release(h);
    EXPECT_EQ(deleted, 1);
    // A new table starts over: generation 0 again.
    createAiHandleTable();
    // Handle 1 proves that the table is new: in the old one slot 1 went to the tail when it was
    // released, so the next insert would have got slot 2.
    EXPECT_EQ(aiHandleTable()->insert(entry = new CountedEntry(&deleted)), 1u);
    aiHandleTable()->release(1);
    destroyAiHandleTable();
    EXPECT_EQ(aiHandleTable(), nullptr);
    // Both deletions come from the releases; the table held nothing when it was replaced and
    // nothing when it was destroyed.
    EXPECT_EQ(deleted, 2);
}

// One step of a pool script. Item numbers are names the script gives to its allocations, not slot
// indexes; the address behind a number is known once the step has run.
struct PoolOp
{
    enum Kind
    {
        Alloc,      // item arg; expect: the block count afterwards
        AllocRun,   // items arg to arg + expect - 1
        AllocOther, // a request of another size; expect: the block count afterwards
        AllocNull,  // the pool refuses
        Free,       // item arg
        SameAs,     // item arg is the address item expect had
        Shutdown,
    } kind;
    int arg;
    int expect;
};

// In the second case items 0 to 2 take the first three slots, then 2 and 0 are freed and queue
// behind slots 3 to 9. Seven requests use those up, item 10 gets item 2's address, item 11 gets
// item 0's, and item 12 needs a second block.
TEST(AiFixedPool, ItemsComeFromBlocksAndFreedOnesComeBackFirstInFirstOut)
{
    constexpr u32 ItemSize = 40;
    const struct
    {
        const char* name;
        u32 perBlock;
        // With -1 the pool goes on adding blocks; with 1 block of 2 items the third request gets
        // null.
        i32 maxBlocks;
        std::vector<PoolOp> ops;
    } cases[] = {
        {"the eleventh request of a 10-item pool makes the second block",
         10,
         -1,
         {{PoolOp::Alloc, 0, 1}, {PoolOp::AllocRun, 1, 8}, {PoolOp::Alloc, 9, 1}, {PoolOp::Alloc, 10, 2}}},
        {"freed items come back after the free slots queued before them, in the order freed",
         10,
         -1,
         {{PoolOp::AllocRun, 0, 3},
          {PoolOp::Free, 2, 0},
          {PoolOp::Free, 0, 0},
          {PoolOp::AllocRun, 3, 7}, // slots 3 to 9 of the block first
          {PoolOp::Alloc, 10, 1},
          {PoolOp::SameAs, 10, 2},
          {PoolOp::Alloc, 11, 1},
          {PoolOp::SameAs, 11, 0},
          {PoolOp::Alloc, 12, 2}}},
        {"a request of another size never touches the pool",
         10,
         -1,
         {{PoolOp::AllocOther, 0, 0},
          {PoolOp::Free, 0, 0},
          {PoolOp::Alloc, 1, 1},
          {PoolOp::AllocOther, 2, 1}}},
        {"the block limit refuses the next request",
         2,
         1,
         {{PoolOp::Alloc, 0, 1}, {PoolOp::Alloc, 1, 1}, {PoolOp::AllocNull, 0, 0}}},
        {"shutdown frees the blocks; the pool starts again",
         10,
         -1,
         {{PoolOp::Alloc, 0, 1}, {PoolOp::Shutdown, 0, 0}, {PoolOp::Alloc, 1, 1}, {PoolOp::Alloc, 2, 1}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        AiFixedPool pool(ItemSize, c.perBlock, c.maxBlocks);
        // Freed items keep their address here, because SameAs needs it to recognise a slot that
        // comes back.
        std::map<int, void*> address;    // every item handed out
        std::map<int, std::size_t> live; // items still out, with their request size
        for (const PoolOp& op : c.ops)
            switch (op.kind)
            {
            case PoolOp::AllocRun:
                for (int id = op.arg; id < op.arg + op.expect; ++id)
                {
                    address[id] = pool.alloc(ItemSize);
                    ASSERT_NE(address[id], nullptr);
                    live[id] = ItemSize;
                }
                break;
            case PoolOp::Alloc:
            case PoolOp::AllocOther:
            {
                std::size_t size = op.kind == PoolOp::Alloc ? ItemSize : ItemSize + 8;
                u32 freeBefore = pool.getFreeCount();
                void* p = pool.alloc(size);
                ASSERT_NE(p, nullptr);
                EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t), 0u);
                // Bookkeeping kept inside an item that is handed out would be overwritten here and
                // upset later counts or addresses.
                std::memset(p, 0xA5, size); // the whole item is the caller's
                address[op.arg] = p;
                live[op.arg] = size;
                EXPECT_EQ(pool.getBlockCount(), u32(op.expect));
                if (op.kind == PoolOp::AllocOther)
                {
                    EXPECT_EQ(pool.getFreeCount(), freeBefore);
                }
                break;
            }
            case PoolOp::AllocNull:
                EXPECT_EQ(pool.alloc(ItemSize), nullptr);
                break;
            case PoolOp::Free:
            {
                u32 freeBefore = pool.getFreeCount();
                // The size tells the pool whether the item is its own, so the size of the request
                // has to be passed back: a 40-byte item adds one free slot, a 48-byte item adds
                // none.
                pool.free(address[op.arg], live[op.arg]);
                EXPECT_EQ(pool.getFreeCount(), freeBefore + (live[op.arg] == ItemSize ? 1 : 0));
                live.erase(op.arg);
                break;
            }
            case PoolOp::SameAs:
                EXPECT_EQ(address[op.arg], address[op.expect]) << op.arg << " against " << op.expect;
                break;
            case PoolOp::Shutdown:
                pool.shutdown();
                // The items went with their blocks, so they must not be freed again at the end of
                // the case.
                live.clear();
                EXPECT_EQ(pool.getBlockCount(), 0u);
                break;
            }
        for (auto& [id, size] : live)
            pool.free(address[id], size);
        EXPECT_EQ(pool.getItemsInUse(), 0u);
    }
}
// A pooled class, and a derived class of another size that keeps its base's pool.
class PooledRecord
{
    KV_AI_POOLED_CLASS(PooledRecord, 4)

public:
    // Has to be virtual: deleting a BiggerRecord through a base pointer then passes the derived
    // size to operator delete, and the size decides between pool and heap.
    virtual ~PooledRecord() = default;
    double value = 0;
};
class BiggerRecord : public PooledRecord
{
public:
    double more[4] = {};
};

TEST(AiFixedPool, APooledClassTakesObjectsOfItsOwnSizeFromItsPool)
{
    AiFixedPool& pool = PooledRecord::pool();
    EXPECT_EQ(pool.getItemSize(), sizeof(PooledRecord));
    EXPECT_EQ(pool.getItemsPerBlock(), 4u);
    EXPECT_EQ(&BiggerRecord::pool(), &pool);
    // The pool belongs to the class, not to this test, so the checks compare with the count found
    // here instead of with 0.
    u32 before = pool.getItemsInUse();
    PooledRecord* record = new PooledRecord;
    PooledRecord* bigger = new BiggerRecord; // another size: the heap
#ifdef KV_SANITIZE
    EXPECT_EQ(pool.getItemsInUse(), before); // the sanitizers see every object
#else
    EXPECT_EQ(pool.getItemsInUse(), before + 1);
#endif
    delete bigger;
    delete record;
    EXPECT_EQ(pool.getItemsInUse(), before);
}

TEST(AiFixedPool, AFailedAllocationIsLoggedAsAnError)
{
    testsupport::LogCapture log;
    EXPECT_FALSE(checkAiAllocation(nullptr));
    // Any address that is not null will do. The single message expected below shows that a
    // successful check logs nothing.
    EXPECT_TRUE(checkAiAllocation(&log));
    auto messages = log.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].level, LogError);
    EXPECT_EQ(messages[0].text, "AI::Allocation failed");
    EXPECT_EQ(messages[0].module, "");
    EXPECT_EQ(messages[0].path, "");
}
} // namespace
