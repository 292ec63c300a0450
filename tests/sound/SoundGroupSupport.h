// The sound memory pool for tests of patch groups: the pool classes are registered once
// when missing and the pool is made (it lives for the process, as in the program).
#pragma once

#include "foundation/Allocator.h"
#include "foundation/ClassRegistry.h"
#include "foundation/MemoryPool.h"
#include "sound/SoundPatchGroup.h"

#include <string>

namespace soundtest
{
inline bool ensureSoundMemoryPool()
{
    using namespace vesk::tyr3;
    static const bool poolClasses = []
    {
        ClassRegistry& registry = classRegistry();
        std::string name;
        u32 id = 0;
        if (!registry.getClassName(NullMemoryPool::ClassId, name)) registry.registerModule(memoryModule());
        if (!registry.getDefaultClass(MemoryPool::IID, id))
            registry.setDefaultClass(MemoryPool::IID, StandardMemoryPool::ClassId);
        return true;
    }();
    (void)poolClasses;
    return sound::createSoundMemoryPool();
}
} // namespace soundtest
