// Connects the renderer library to the application shell: the renderer module takes its
// slot in the module list, and the shell's renderer hooks lead to the graphics side.
#include "KVMainNewRend/GraphicsSide.h"
#include "KVMainNewRend/ModuleList.h"
#include "KVMainNewRend/Setup.h"

#include "ENGINE/RendPCDX8/RendererModule.h"

namespace kv
{
namespace
{
const bool connected = []
{
    installModule(ModuleSlot::Renderer, vesk::tyr3::rend::rendererModule());
    installGraphicsHooks();
    appHooks().renderer.setNullDevice = &vesk::tyr3::rend::setNullDevice;
    vesk::tyr3::rend::setAllowAllRefreshRatesQuery([] { return theSetup && theSetup->allowAllRefreshRates; });
    return true;
}();
} // namespace
} // namespace kv
