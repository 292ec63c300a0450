// The resource manager: keeps a list of loadable resources (the renderer's textures and
// meshes, each a ManagedResource), orders them by group, by how recently and how strongly
// they were requested, loads them within a memory limit and a time budget and unloads the
// least wanted ones when memory runs over. The "ResourceManager" singleton is the null
// variant, which does nothing; the standard one ("vesk.tyr3.io.ResourceManager.Standard")
// does the work when it is chosen through the class registry.
//
//   if (ResourceManager* rm = resourceManager()) rm->addResource(texture, 0);
//   ... rm->requestResource(texture, 1.0f); ... rm->update(0.005f);
//   rm->removeResource(texture);   // before the texture goes
#pragma once

#include "io/Stream.h"

#include <string>

namespace vesk::tyr3::io
{
// A resource the manager can load and unload. The manager holds no reference to it.
class ManagedResource : public IBase
{
public:
    static constexpr u32 IID = 0x4d52e1fd;

    // Starts a load; the request tells when the data is ready. Null when it cannot start.
    virtual AsyncRequest* beginLoad() = 0;
    virtual void finishLoad(AsyncRequest* request) = 0;
    // Frees the resident data; true when something was resident.
    virtual bool unload() = 0;
    virtual const std::string& getName() = 0;
    // Bytes the resource occupies when resident.
    virtual u32 getSize() = 0;
    virtual bool isLoadable() = 0;
    virtual bool isUnloaded() = 0;
};

class ResourceManager : public IBase
{
public:
    static constexpr u32 IID = 0x90c80ffd;
    static constexpr u32 NullClassId = 0x67e0cefe;
    static constexpr u32 StandardClassId = 0x209aecff;

    // Raises the resource's priority for this frame; unknown resources are ignored.
    virtual void requestResource(ManagedResource* resource, f32 priority) = 0;
    // Sorts, evicts and loads within the budget (seconds).
    virtual void update(f32 budget) = 0;
    virtual void addResource(ManagedResource* resource, u32 group) = 0;
    // Forgets the resource (it is not unloaded).
    virtual void removeResource(ManagedResource* resource) = 0;
    virtual void unloadAll() = 0;
    virtual void setMemoryLimit(u32 kibibytes) = 0;
    virtual u32 getMemoryLimit() = 0;
    // Sorts the list; prints nothing.
    virtual void tempPrintPriorityList() = 0;
    virtual void setAutoUpdate(bool on) = 0;
    virtual bool getAutoUpdate() = 0;
};

// Counts of the standard resource manager.
class ResourceStatistics : public IBase
{
public:
    static constexpr u32 IID = 0x8b578bfd;

    virtual u32 getResourceCount() = 0;
    // Sum of all sizes at the last recount.
    virtual u32 getTotalSize() = 0;
    virtual u32 getLoadedCount() = 0;
    virtual u32 getLoadedSize() = 0;
};

// The "ResourceManager" singleton; null before io start-up.
ResourceManager* resourceManager();
} // namespace vesk::tyr3::io
