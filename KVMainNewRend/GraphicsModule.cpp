// Registers the renderer library with the application shell: the renderer module takes its
// slot in the module list, and the renderer asks the application whether every refresh rate
// is offered.
#include "KVMainNewRend/ModuleList.h"
#include "KVMainNewRend/Setup.h"

#include "ENGINE/RendPCDX8/RendererModule.h"

namespace kv
{
namespace
{
const bool rendererRegistered = []
{
    installModule(ModuleSlot::Renderer, vesk::tyr3::rend::rendererModule());
    vesk::tyr3::rend::setAllowAllRefreshRatesQuery([] { return theSetup && theSetup->allowAllRefreshRates; });
    return true;
}();
} // namespace
} // namespace kv
