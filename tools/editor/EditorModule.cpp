/*
 * Places the editor module in the program's Tools slot during static initialisation; its start-up
 * function later creates both editor instances and enters the console type, the saved level files
 * and the console methods.
 */
#include "tools/editor/EditorModule.h"

#include "KVMainNewRend/ModuleList.h"
#include "console/ConsoleRegistry.h"
#include "tools/editor/Editor.h"
#include "tools/editor/Editor2.h"

namespace vesk::tyr3::tool
{
KV_CONSOLE_METHOD_LIST(editorConsoleMethods)
KV_MODULE_CLASS_LIST(editorClasses)

namespace
{
bool editorModuleInit()
{
    Editor::instance();
    Editor2::instance();
    registerObjectEditorStateType();
    installSavedLevelFiles();
    // The registry keeps descriptors for the life of the process: entered once.
    static const bool registered = io::consoleRegistry().registerMethods(editorConsoleMethods());
    (void)registered;
    return true;
}

const bool editorModuleInstalled = []
{
    kv::installModule(kv::ModuleSlot::Tools, editorModule());
    return true;
}();
} // namespace

ClassModule* editorModule()
{
    // Made on first use, so the static initialiser above can already call it.
    static ClassModule* module = new StandardClassModule(editorClasses(), &editorModuleInit);
    return module;
}
} // namespace vesk::tyr3::tool
