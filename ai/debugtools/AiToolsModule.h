// The AI debug tools module: publishes the pathfinding and sensing debug tool classes, keeps
// one process-wide instance of each (made at init, destroyed and cleared at shutdown), hands
// them to the shell's tool handler, and serves the console object "AITools" that sets their
// parameters. The module sits in the program's Tools slot.
//
//   AITools.pathfindingMode strategic
//   AITools.pathfindingTrigger 10/0/10 90/0/90     // searched at the tool's next step
//   AITools.sensingMode 2
#pragma once

#include "console/ConsoleMethod.h"
#include "foundation/ClassRegistry.h"

namespace vesk::tyr3::ai
{
class ToolDebugPathfinding;
class ToolDebugSensing;

io::ConsoleMethodList& aiToolsConsoleMethods();
ModuleClassList& aiToolsClasses();
ClassModule* aiToolsModule();

// The process-wide instances; null before init and after shutdown.
ToolDebugPathfinding* pathfindingDebugTool();
ToolDebugSensing* sensingDebugTool();
} // namespace vesk::tyr3::ai
