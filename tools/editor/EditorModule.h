// The editor module: its class list and the one console method list that the console objects
// "Object", "ObjectTemplate" (its editor members) and "Editor" join. The module sits in the
// program's Tools slot; its start-up enters the list into the console registry and adds the
// editor's console types and hands the level loader the editor's saved level files.
//
//   KV_CONSOLE_OBJECT(editorObject, editorConsoleMethods, "Editor", ConsoleAccess::Full);
#pragma once

#include "console/ConsoleMethod.h"
#include "foundation/ClassRegistry.h"

namespace vesk::tyr3::tool
{
io::ConsoleMethodList& editorConsoleMethods();
ModuleClassList& editorClasses();
ClassModule* editorModule();
// Hands the level loader the editor's saved level files (EditorLevelFiles.cpp).
void installSavedLevelFiles();
} // namespace vesk::tyr3::tool
