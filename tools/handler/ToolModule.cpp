#include "tools/handler/ToolModule.h"

#include "KVMainNewRend/ModuleList.h"
#include "console/ConsoleRegistry.h"
#include "tools/terraineditor/TerrainEditor.h"

namespace vesk::tyr3::tool
{
KV_CONSOLE_METHOD_LIST(toolConsoleMethods)
KV_MODULE_CLASS_LIST(toolClasses)

namespace
{
// After the editor's module within the Tools slot.
constexpr int ToolModulePlace = 10;

bool toolModuleInit()
{
    // The registry keeps descriptors for the life of the process: entered once.
    static const bool registered = io::consoleRegistry().registerMethods(toolConsoleMethods());
    (void)registered;
    defineTerrainEditorConstants();
    return true;
}

const bool toolModuleInstalled = []
{
    kv::installModule(kv::ModuleSlot::Tools, toolModule(), ToolModulePlace);
    return true;
}();
} // namespace

ClassModule* toolModule()
{
    static ClassModule* module = new StandardClassModule(toolClasses(), &toolModuleInit);
    return module;
}
} // namespace vesk::tyr3::tool
