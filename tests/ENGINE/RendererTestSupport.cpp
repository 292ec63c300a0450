#include "RendererTestSupport.h"

#include "ENGINE/RendPCDX8/RendererModule.h"
#include "foundation/ClassRegistry.h"
#include "platform/d3d8/Device.h"

#include <cstring>

namespace vesk::tyr3::rend::test
{
void registerRendererModule()
{
    static const bool done = []
    {
        classRegistry().registerModule(rendererModule());
        classRegistry().createSingletons();
        rendererModule()->init();
        return true;
    }();
    (void)done;
}

u32 backBufferPixel(platform::d3d8::Device* device, u32 x, u32 y)
{
    namespace d3d = platform::d3d8;
    d3d::Surface* bb = nullptr;
    if (!device || device->getBackBuffer(0, d3d::BackBufferMono, &bb) != d3d::Ok) return 0xDEADBEEF;
    d3d::LockedRect locked;
    u32 value = 0xDEADBEEF;
    if (bb->lockRect(&locked, nullptr, d3d::LockReadOnly) == d3d::Ok)
    {
        std::memcpy(&value, static_cast<u8*>(locked.bits) + y * u32(locked.pitch) + x * 4, 4);
        bb->unlockRect();
    }
    bb->release();
    return value | 0xFF000000u;
}
} // namespace vesk::tyr3::rend::test
