#include "RendererTestSupport.h"

#include "ENGINE/RendPCDX8/RendererModule.h"
#include "foundation/ClassRegistry.h"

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
} // namespace vesk::tyr3::rend::test
