// Puts the effects module into the program's module list, after the world's modules.
#include "KVMainNewRend/ModuleList.h"
#include "fx/FxModule.h"

namespace vesk::tyr3::fx
{
namespace
{
const bool fxModuleInstalled =
    (kv::installModule(kv::ModuleSlot::World, fxModule(), kv::WorldPlace::Effects), true);
} // namespace
} // namespace vesk::tyr3::fx
