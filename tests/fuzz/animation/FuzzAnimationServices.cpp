// What the animation readers reach beyond themselves, for the fuzz target: the system heap
// behind the memory pools and a machine without memory figures.
#include "foundation/Allocator.h"
#include "platform/win32/SystemInfo.h"

#include <cstdlib>

namespace vesk::tyr3
{
void* systemMalloc(std::size_t size)
{
    return std::malloc(size);
}
void systemFree(void* p)
{
    std::free(p);
}
} // namespace vesk::tyr3

namespace platform::win32
{
bool globalMemoryStatus(MemoryStatus&)
{
    return false;
}
} // namespace platform::win32
