// IManagedResource: a renderer resource whose device data can be written to a cache file,
// dropped when memory runs short (eviction) and brought back from that file in the
// background (restore). Block clusters answer it; the resource manager drives it.
//
//   if (resource->evict()) ...;                        // device data dropped
//   io::AsyncJob* job = resource->beginRestore();      // reads queued into locked memory
//   ... resource->finishRestore(job);                  // waits, then unlocks
#pragma once

#include "foundation/IBase.h"

#include <string>

namespace vesk::tyr3::io
{
class AsyncJob;
}

namespace vesk::tyr3::rend
{
class IManagedResource : public IBase
{
public:
    static constexpr u32 IID = 0x499309FE;
    static constexpr u32 IIDAlternative = 0x189A92FF;

    // How much the resource is wanted now.
    virtual void setPriority(float priority) = 0;
    // Starts reading the cached data back; the job, or null when it cannot start.
    virtual io::AsyncJob* beginRestore() = 0;
    // Waits for the job and ends the restore.
    virtual bool finishRestore(io::AsyncJob* job) = 0;
    virtual bool pollRestore(io::AsyncJob* job) = 0;
    // Writes the device data to the cache file.
    virtual bool writeCache() = 0;
    // Drops the device data.
    virtual bool evict() = 0;
    virtual const std::string& getName() = 0;
    // Bytes of device data.
    virtual u32 getByteSize() = 0;
    virtual bool hasCache() = 0;
    virtual bool isEvicted() = 0;
};
} // namespace vesk::tyr3::rend
