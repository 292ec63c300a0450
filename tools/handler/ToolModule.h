// The tool module: the classes and console members of the tool handler and the benchmark
// (the console objects "ToolHandler" and "ToolBenchmark"). It sits in the program's Tools
// slot after the editor; its start-up enters the console members once.
#pragma once

#include "console/ConsoleMethod.h"
#include "foundation/ClassRegistry.h"

namespace vesk::tyr3::tool
{
io::ConsoleMethodList& toolConsoleMethods();
ModuleClassList& toolClasses();
ClassModule* toolModule();
} // namespace vesk::tyr3::tool
