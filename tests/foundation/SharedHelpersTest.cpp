/*
 * Checks the small shared helpers: reference-counted pointers, bounds-checked containers, raw
 * memory calls, sleeping and a module that registers nothing. The pointer tests follow explicit
 * reference counts and count destructor calls, so a missing or doubled release shows as a wrong
 * number.
 */
#include "foundation/SharedHelpers.h"

#include "platform/win32/PerformanceCounter.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vesk::tyr3;

namespace
{
// Minimal counted object whose destructor calls are tallied. The tally is static and outlives each
// test, so a test sets it to 0 before using it.
struct Counted : RefCounted<IBase>
{
    IBase* queryInterface(u32 id) override { return id == IBase::IID ? this : nullptr; }
    ~Counted() override { ++destroyed; }
    static inline int destroyed = 0;
};
} // namespace

TEST(SmartPtr, NullCallsNothing)
{
    SmartPtr a;
    SmartPtr b(a);
    EXPECT_EQ(b.get(), nullptr);
    b = a;
    EXPECT_FALSE(b);
}

TEST(SmartPtr, AdoptsAndReleasesOnce)
{
    Counted::destroyed = 0;
    auto* first = new Counted;
    auto* second = new Counted;
    {
        SmartPtr p;
        p = first; // adopts the creation reference
        EXPECT_EQ(first->getRefCount(), 1u);
        second->addRef(); // the test keeps one of its own
        p = second;       // releases first exactly once; second's count unchanged
        EXPECT_EQ(Counted::destroyed, 1);
        EXPECT_EQ(second->getRefCount(), 2u);
        {
            // Inside this block the count goes 2, 3, 4, and both extra references are dropped at
            // its end.
            SmartPtr copy(p);
            EXPECT_EQ(second->getRefCount(), 3u);
            SmartPtr other;
            other = copy; // copy assignment adds its own reference
            EXPECT_EQ(second->getRefCount(), 4u);
            SmartPtr& self = other;
            other = self; // self-assignment keeps the count
            EXPECT_EQ(second->getRefCount(), 4u);
        }
        EXPECT_EQ(second->getRefCount(), 2u);
    }
    EXPECT_EQ(second->getRefCount(), 1u);
    second->release();
    EXPECT_EQ(Counted::destroyed, 2);
}

TEST(PtrVector, CheckedAccess)
{
    PtrVector<int> empty;
    EXPECT_EQ(empty.get(0), nullptr);
    EXPECT_EQ(empty.get(-1), nullptr);
    int a = 1, b = 2;
    PtrVector<int> v;
    v.push_back(&a);
    v.push_back(&b);
    EXPECT_EQ(v.get(0), &a);
    EXPECT_EQ(v.get(1), &b);
    EXPECT_EQ(v.get(2), nullptr);
    EXPECT_EQ(v.get(-1), nullptr);
}

TEST(PointerTable, SlotsStartNull)
{
    PointerTable t(0xABCD, 5);
    EXPECT_EQ(t.getCount(), 5u);
    EXPECT_EQ(t.getTag(), 0xABCDu);
    for (u32 i = 0; i < 5; ++i)
        EXPECT_EQ(t[i], nullptr);
    PointerTable none(1, 0);
    EXPECT_EQ(none.getCount(), 0u);
}

TEST(QuilMemory, AllocFreeAndMove)
{
    char* p = static_cast<char*>(quilAlloc(16));
    // Nine bytes, so the terminator is copied too. The overlapping move then writes abcdef over
    // bytes 2 to 7 and leaves the terminator at byte 8; copying upwards byte by byte would give
    // abababab instead.
    std::memcpy(p, "abcdefgh", 9);
    EXPECT_EQ(quilMemMove(p + 2, p, 6), p + 2);
    EXPECT_STREQ(p, "ababcdef");
    void* q = p;
    quilFreeAndNull(&q);
    EXPECT_EQ(q, nullptr);
    quilFreeAndNull(&q); // null again: nothing
}

TEST(SharedHelpers, SleepMilliseconds)
{
    auto start = platform::win32::queryPerformanceCounter();
    sleepMilliseconds(10);
    // The counter ticks every 100 ns, so 10 ms is 100000 ticks. Only a lower bound is checked,
    // since a sleep may last longer.
    EXPECT_GE(platform::win32::queryPerformanceCounter() - start, 10 * 10000);
}

TEST(SharedHelpers, MathModuleIsEmpty)
{
    std::vector<ClassListEntry> classes;
    std::vector<SingletonListEntry> singletons;
    mathModule()->getClassList(classes);
    mathModule()->getSingletonList(singletons);
    EXPECT_TRUE(classes.empty());
    EXPECT_TRUE(singletons.empty());
    EXPECT_TRUE(mathModule()->init());
    EXPECT_TRUE(mathModule()->shutdown());
}
