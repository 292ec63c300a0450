#include "IoTestSupport.h"

#include "io/ResourceManager.h"

#include <gtest/gtest.h>

using namespace iotest;

namespace
{
// A resource whose loads complete at once or when the test says so.
class FakeResource final : public RefCounted<ManagedResource>
{
public:
    FakeResource(std::string name, u32 size, bool resident = false)
        : name(std::move(name)), size(size), resident(resident)
    {
    }

    class Load final : public RefCounted<AsyncRequest>
    {
    public:
        bool done = true;
        IBase* queryInterface(u32 id) override
        {
            return (id == IBase::IID || id == AsyncRequest::IID) ? this : nullptr;
        }
        bool isDone() override { return done; }
        bool wait(u32) override { return done; }
    };

    IBase* queryInterface(u32 id) override
    {
        return (id == IBase::IID || id == ManagedResource::IID) ? this : nullptr;
    }
    AsyncRequest* beginLoad() override
    {
        ++loadsBegun;
        auto* load = new Load;
        load->done = !deferLoads;
        pending = load;
        return load;
    }
    void finishLoad(AsyncRequest*) override { resident = true; }
    bool unload() override
    {
        if (resident && log) log->push_back(name);
        bool was = resident;
        resident = false;
        ++unloads;
        return was;
    }
    const std::string& getName() override { return name; }
    u32 getSize() override { return size; }
    bool isLoadable() override { return loadable; }
    bool isUnloaded() override { return !resident; }

    std::string name;
    u32 size;
    bool resident;
    bool deferLoads = false;
    bool loadable = true;
    std::vector<std::string>* log = nullptr;
    Load* pending = nullptr;
    u32 loadsBegun = 0;
    u32 unloads = 0;
};

class ResourceManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerIoModules();
        manager.reset(classRegistry().create<ResourceManager>(ResourceManager::StandardClassId));
        ASSERT_TRUE(manager);
        stats = queryInterfaceAs<ResourceStatistics>(manager.get());
        ASSERT_TRUE(stats);
    }
    void TearDown() override
    {
        for (auto& r : resources)
            manager->removeResource(r.get());
    }

    FakeResource* add(const std::string& name, u32 size, u32 group = 0, bool resident = false)
    {
        resources.emplace_back(new FakeResource(name, size, resident));
        resources.back()->log = &unloadLog;
        resources.back()->loadable = loadable;
        manager->addResource(resources.back().get(), group);
        return resources.back().get();
    }

    std::vector<std::string> unloadLog;
    bool loadable = false; // resources added from now on
    std::vector<RefPtr<FakeResource>> resources;
    RefPtr<ResourceManager> manager;
    ResourceStatistics* stats = nullptr;
};

TEST_F(ResourceManagerTest, MemoryLimitInKibibytesWithoutWrap)
{
    RefPtr<ResourceManager> null(classRegistry().create<ResourceManager>(ResourceManager::NullClassId));
    ASSERT_TRUE(null);
    for (ResourceManager* m : {manager.get(), null.get()})
    {
        EXPECT_EQ(m->getMemoryLimit(), 50000u);
        m->setMemoryLimit(64);
        EXPECT_EQ(m->getMemoryLimit(), 64u);
        m->setMemoryLimit(0xffffffffu);
        EXPECT_EQ(m->getMemoryLimit(), 0xffffffffu);
        EXPECT_FALSE(m->getAutoUpdate());
    }
    // 8 GiB of limit holds a resource that a wrapped limit (0) would refuse.
    manager->setMemoryLimit(8u * 1024 * 1024);
    loadable = true;
    FakeResource* r = add("r", 1000);
    manager->update(10);
    EXPECT_FALSE(r->isUnloaded());
}

// Eviction walks the sorted list from the back, so the order of unloads shows the order.
TEST_F(ResourceManagerTest, SortOrderByGroupPriorityAndFrame)
{
    add("unrequested", 1, 0, true);
    FakeResource* strong = add("strong", 1, 0, true);
    FakeResource* weak = add("weak", 1, 0, true);
    FakeResource* group1 = add("group1", 1, 1, true);
    manager->requestResource(strong, 2.0f);
    manager->requestResource(weak, 0.5f);
    manager->requestResource(group1, 9.0f);
    manager->setMemoryLimit(0);
    manager->update(1);
    EXPECT_EQ(unloadLog, (std::vector<std::string>{"group1", "unrequested", "strong", "weak"}));
    EXPECT_EQ(stats->getResourceCount(), 4u);
    EXPECT_EQ(stats->getTotalSize(), 4u);
    EXPECT_EQ(stats->getLoadedSize(), 0u);
}

TEST_F(ResourceManagerTest, UnrequestedRecordsSortByLastRequestFrame)
{
    FakeResource* frame7 = add("frame7", 1024, 0, true);
    FakeResource* frame3 = add("frame3", 1024, 0, true);
    for (int frame = 0; frame <= 7; ++frame)
    {
        if (frame == 3) manager->requestResource(frame3, 1);
        if (frame == 7) manager->requestResource(frame7, 1);
        manager->update(1); // ends with every priority back at 0
    }
    EXPECT_TRUE(unloadLog.empty());
    manager->setMemoryLimit(1); // 1024 bytes over: the frame-7 record goes first
    manager->update(1);
    ASSERT_FALSE(unloadLog.empty());
    EXPECT_EQ(unloadLog.front(), "frame7");
}

TEST_F(ResourceManagerTest, LoadsWithinTheLimitAndWaitsForPendingLoads)
{
    loadable = true;
    manager->setMemoryLimit(2);
    FakeResource* a = add("a", 1024);
    FakeResource* b = add("b", 1024);
    FakeResource* c = add("c", 1024);
    manager->requestResource(a, 3);
    manager->requestResource(b, 2); // the smaller priority sorts first: b, a, c
    a->deferLoads = true;
    manager->update(100);
    EXPECT_FALSE(b->isUnloaded());
    EXPECT_EQ(a->loadsBegun, 1u);
    EXPECT_TRUE(a->isUnloaded());
    // Pending and not done: nothing changes, no new load starts.
    manager->update(100);
    EXPECT_EQ(a->loadsBegun + b->loadsBegun + c->loadsBegun, 2u);
    a->pending->done = true;
    manager->update(100);
    EXPECT_FALSE(a->isUnloaded());
    EXPECT_EQ(stats->getLoadedCount(), 2u);
    // c does not fit and is not given room by unloading what sorts before it.
    manager->update(100);
    EXPECT_TRUE(c->isUnloaded());
    EXPECT_FALSE(a->isUnloaded());
    EXPECT_FALSE(b->isUnloaded());
}

TEST_F(ResourceManagerTest, UnknownResourcesAreIgnoredAndRemovalForgets)
{
    FakeResource stranger("stranger", 10);
    stranger.addRef();
    manager->requestResource(&stranger, 1);
    manager->removeResource(&stranger);
    FakeResource* r = add("r", 10, 0, true);
    manager->removeResource(r);
    manager->update(1);
    EXPECT_EQ(stats->getResourceCount(), 0u);
    manager->unloadAll();
    EXPECT_EQ(r->unloads, 0u);
    FakeResource* s = add("s", 10, 0, true);
    manager->unloadAll();
    EXPECT_TRUE(s->isUnloaded());
}
} // namespace
