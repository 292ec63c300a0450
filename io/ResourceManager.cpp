/*
 * Keeps resources in one ordered list and lets update() decide what is loaded and what gives way.
 * Requests only mark a record; the next update recounts sizes, sorts, evicts down to the memory
 * limit and then loads from the front. Eviction runs from the back of the same list, so both steps
 * rely on the sort before them. A load that is not finished at once is parked as the single
 * pending one, and later updates do nothing until it is done. The null variant takes the same
 * calls and only remembers its memory limit.
 */
#include "io/ResourceManager.h"

#include "io/IoModules.h"

#include "foundation/Timer.h"

#include <list>
#include <map>

namespace vesk::tyr3::io
{
namespace
{
constexpr u32 DefaultMemoryLimitKib = 50000;

IBase* resourceManagerInstance = nullptr;
SingletonLink resourceManagerLink(ioCoreClasses(), "ResourceManager", &resourceManagerInstance,
                                  ResourceManager::IID, ResourceManager::NullClassId);

class NullResourceManager final : public RefCounted<ResourceManager>
{
public:
    IBase* queryInterface(u32 id) override
    {
        return (id == IBase::IID || id == ResourceManager::IID) ? this : nullptr;
    }
    void requestResource(ManagedResource*, f32) override {}
    void update(f32) override {}
    void addResource(ManagedResource*, u32) override {}
    void removeResource(ManagedResource*) override {}
    void unloadAll() override {}
    void setMemoryLimit(u32 kibibytes) override { memoryLimit = kibibytes; }
    u32 getMemoryLimit() override { return memoryLimit; }
    void tempPrintPriorityList() override {}
    void setAutoUpdate(bool) override {}
    bool getAutoUpdate() override { return false; }

private:
    u32 memoryLimit = DefaultMemoryLimitKib;
};

struct ResourceRecord
{
    ManagedResource* resource;
    std::string name;
    f32 priority = 0;
    u32 lastRequestFrame = 0;
    u32 group = 0;
};

// The order in which records are kept and loaded; eviction walks it backwards.
bool isBefore(const ResourceRecord& a, const ResourceRecord& b)
{
    // Only groups 0 and 1 are told apart here; other group numbers fall through to the request
    // tests.
    if (a.group == 0 && b.group == 1) return true;
    if (a.group == 1 && b.group == 0) return false;
    // update() clears priorities at its end, so a nonzero one means a request since then. With
    // priorities 0.5 and 0 in one group, the first record goes ahead here, and the swapped call
    // answers false on the next line.
    if (b.priority == 0) return a.priority != 0 || a.lastRequestFrame < b.lastRequestFrame;
    if (a.priority == 0) return false;
    return a.lastRequestFrame < b.lastRequestFrame ||
           (a.lastRequestFrame == b.lastRequestFrame && a.priority < b.priority);
}

class StandardResourceManager final : public RefCounted<ResourceManager, ResourceStatistics>
{
public:
    // A load still pending is let go without finishLoad.
    ~StandardResourceManager() override { dropPending(); }

    IBase* queryInterface(u32 id) override
    {
        // The object carries two interfaces, so each id needs its own cast to reach the right
        // base; IBase is answered through ResourceManager.
        if (id == IBase::IID || id == ResourceManager::IID) return static_cast<ResourceManager*>(this);
        if (id == ResourceStatistics::IID) return static_cast<ResourceStatistics*>(this);
        return nullptr;
    }

    void requestResource(ManagedResource* resource, f32 priority) override
    {
        auto it = index.find(resource);
        if (it == index.end()) return;
        ResourceRecord& record = *it->second;
        // Several requests in one frame keep the strongest: 0.2, 0.8, then 0.5 leaves 0.8.
        if (priority > record.priority) record.priority = priority;
        record.lastRequestFrame = frame;
    }

    void addResource(ManagedResource* resource, u32 group) override
    {
        if (!resource) return;
        records.push_back({resource, resource->getName(), 0, 0, group});
        index[resource] = std::prev(records.end());
        // The budget is in seconds, so 1024 in practice lets the pass run until another condition
        // ends it.
        if (autoUpdate) update(1024);
    }

    void removeResource(ManagedResource* resource) override
    {
        index.erase(resource);
        for (auto it = records.begin(); it != records.end(); ++it)
            if (it->resource == resource)
            {
                records.erase(it);
                return;
            }
    }

    void unloadAll() override
    {
        // The records stay listed, so a later update may load these resources again.
        for (auto& [resource, record] : index)
            resource->unload();
    }

    // Kept in bytes and 64 bits wide, so that no limit wraps.
    void setMemoryLimit(u32 kibibytes) override { memoryLimit = u64(kibibytes) * 1024; }
    u32 getMemoryLimit() override { return u32(memoryLimit / 1024); }

    void tempPrintPriorityList() override { sort(); }
    void setAutoUpdate(bool on) override { autoUpdate = on; }
    bool getAutoUpdate() override { return autoUpdate; }

    u32 getResourceCount() override { return u32(records.size()); }
    u32 getTotalSize() override { return totalSize; }
    u32 getLoadedCount() override { return loadedCount; }
    u32 getLoadedSize() override { return loadedSize; }

    void update(f32 budget) override
    {
        const double start = getTime();
        if (pendingResource)
        {
            // Returning here leaves priorities and the frame number untouched, so requests made
            // while waiting still count in the update that completes the load.
            if (!pendingRequest->isDone()) return;
            pendingResource->finishLoad(pendingRequest);
            dropPending();
        }
        // Resources can change state outside update(), through unloadAll() for one, so the counts
        // are rebuilt before the limit is tested.
        recount();
        sort();
        // Passing end() means no record is protected and the walk may reach the front.
        if (loadedSize > memoryLimit) freeMemory(i64(loadedSize) - i64(memoryLimit), records.end());
        loadPass(budget, start);
        for (ResourceRecord& record : records)
            record.priority = 0;
        ++frame;
    }

private:
    using RecordList = std::list<ResourceRecord>;

    void dropPending()
    {
        if (pendingRequest) pendingRequest->release();
        if (pendingResource) pendingResource->release();
        pendingRequest = nullptr;
        pendingResource = nullptr;
    }

    void recount()
    {
        totalSize = loadedCount = loadedSize = 0;
        for (const ResourceRecord& record : records)
        {
            u32 size = record.resource->getSize();
            totalSize += size;
            if (!record.resource->isUnloaded())
            {
                ++loadedCount;
                loadedSize += size;
            }
        }
    }

    void sort()
    {
        if (records.size() >= 2) records.sort(isBefore);
    }

    // Unloads from the back until more than `amount` bytes went; with a protected record,
    // only records after it in the order are given up.
    bool freeMemory(i64 amount, RecordList::iterator protectedRecord)
    {
        for (auto it = records.end(); it != records.begin();)
        {
            --it;
            // The protected record is not before itself, so the walk stops there at the latest,
            // and also at a record that ranks equal to it.
            if (protectedRecord != records.end() && !isBefore(*it, *protectedRecord)) return false;
            ManagedResource* resource = it->resource;
            if (!resource->isUnloaded())
            {
                u32 size = resource->getSize();
                if (resource->unload())
                {
                    amount -= size;
                    --loadedCount;
                    loadedSize -= size;
                }
            }
            // Zero is not enough: with 200 bytes asked for and exactly 200 freed, the walk goes on
            // to another record.
            if (amount < 0) return true;
        }
        return false;
    }

    void loadPass(f32 budget, double start)
    {
        for (auto it = records.begin(); it != records.end(); ++it)
        {
            ManagedResource* resource = it->resource;
            if (!resource->isUnloaded()) continue;
            // Bytes by which this load would overrun the limit. With a limit of 51200000, 51000000
            // loaded and a size of 300000, 100000 must go; zero or less fits. Signed 64-bit
            // arithmetic lets the result go negative.
            i64 needed = i64(loadedSize) - i64(memoryLimit) + resource->getSize();
            // When room cannot be made the whole pass ends, so smaller records further back are
            // not tried.
            if (needed > 0 && !freeMemory(needed, it)) return;
            if (!resource->isLoadable()) continue;
            AsyncRequest* request = resource->beginLoad();
            if (!request) return;
            if (!request->isDone())
            {
                pendingRequest = request;
                pendingResource = resource;
                // The list holds no reference, so this one keeps the resource alive until
                // finishLoad even if it is removed meanwhile. dropPending() gives it back.
                resource->addRef();
                return;
            }
            resource->finishLoad(request);
            request->release();
            ++loadedCount;
            loadedSize += resource->getSize();
            // The time is tested only after a finished load, so even a budget of 0 allows one load
            // per pass.
            if (!(double(budget) > getTime() - start)) return;
        }
    }

    RecordList records;
    // List iterators survive sorting and the erasing of other records, which lets this map keep
    // them. An entry must go together with its record.
    std::map<ManagedResource*, RecordList::iterator> index;
    u32 frame = 0;
    u32 loadedCount = 0;
    u32 totalSize = 0;
    u32 loadedSize = 0;
    ManagedResource* pendingResource = nullptr;
    AsyncRequest* pendingRequest = nullptr;
    u64 memoryLimit = u64(DefaultMemoryLimitKib) * 1024;
    bool autoUpdate = false;
};
} // namespace

ResourceManager* resourceManager()
{
    return interfaceCast<ResourceManager>(resourceManagerInstance);
}

KV_REGISTER_CLASS(ioCoreClasses, NullResourceManager, ResourceManager::NullClassId,
                  "vesk.tyr3.io.ResourceManager.Null");
KV_REGISTER_CLASS(ioResourceClasses, StandardResourceManager, ResourceManager::StandardClassId,
                  "vesk.tyr3.io.ResourceManager.Standard");
} // namespace vesk::tyr3::io
