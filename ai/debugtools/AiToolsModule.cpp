/*
 * Builds the two debug tools when the program's Tools module starts and makes them reachable in
 * two ways: through the tool handler and through console entries. Static initialisation installs
 * the module and declares the console object; creating the tools waits for the module's init. Two
 * pointers shared across the file carry the state: init fills them, the console callbacks work
 * through them, and shutdown withdraws the tools from the handler before deleting them. A later
 * init makes new tools but does not register with the console again.
 */
#include "ai/debugtools/AiToolsModule.h"

#include "KVMainNewRend/ModuleList.h"
#include "ai/debugtools/ToolDebugPathfinding.h"
#include "ai/debugtools/ToolDebugSensing.h"
#include "console/ConsoleBinding.h"
#include "console/ConsoleRegistry.h"
#include "console/ConsoleTypes.h"
#include "foundation/Log.h"
#include "tools/handler/ToolHandler.h"

#include <new>
#include <sstream>

namespace vesk::tyr3::ai
{
KV_CONSOLE_METHOD_LIST(aiToolsConsoleMethods)
KV_MODULE_CLASS_LIST(aiToolsClasses)

namespace
{
using PathfindingMode = ToolDebugPathfinding::Mode;

// Owned here as a raw pointer. The console callbacks dereference it unchecked, so each pathfinding
// entry names hasPathfindingTool as its active predicate.
ToolDebugPathfinding* pathfindingInstance = nullptr;
ToolDebugSensing* sensingInstance = nullptr;

KV_REGISTER_CLASS(aiToolsClasses, ToolDebugPathfinding, ToolDebugPathfinding::ClassId,
                  "vesk.kv.ai.ToolDebugPathfinding");
KV_REGISTER_CLASS(aiToolsClasses, ToolDebugSensing, ToolDebugSensing::ClassId, "vesk.kv.ai.ToolDebugSensing");

// After the tool handler's module within the Tools slot.
constexpr int AiToolsModulePlace = 20;

constexpr const char* PathfindingModeType = "ToolDebugPathfinding::Mode";
constexpr const char* ToolPointType = "tyr3::Vec3";

// One word, compared exactly; anything else does not read.
bool readPathfindingMode(const std::string& text, PathfindingMode& value)
{
    // Extraction skips leading blanks and stops at the next one, so " strategic x" reads as
    // strategic. Empty text leaves the word empty, which matches no mode.
    std::istringstream in(text);
    std::string word;
    in >> word;
    // The words come from the function that also writes them, so reading and writing agree. A new
    // mode has to be added to this list to be readable.
    for (PathfindingMode m : {PathfindingMode::Local, PathfindingMode::Strategic, PathfindingMode::Full})
        if (word == pathfindingModeWord(m))
        {
            value = m;
            return true;
        }
    // The caller's value is left as it was.
    return false;
}

// The inverse of the reader: Full gives "full". A value outside the enum gives empty text, which
// the reader refuses.
void writePathfindingMode(const PathfindingMode& value, std::string& text)
{
    text = pathfindingModeWord(value);
}

bool hasPathfindingTool()
{
    return pathfindingInstance != nullptr;
}

bool hasSensingTool()
{
    return sensingInstance != nullptr;
}

bool aiToolsInit()
{
    // The registry keeps descriptors for the life of the process: entered once.
    static const bool registered = []
    {
        io::registerConsoleType<PathfindingMode, &readPathfindingMode, &writePathfindingMode>(
            PathfindingModeType);
        return io::consoleRegistry().registerMethods(aiToolsConsoleMethods());
    }();
    // Made only when absent, so a repeated init keeps the present tool and its settings. If memory
    // runs out the pointer stays null and the handler is given null.
    if (!pathfindingInstance) pathfindingInstance = new (std::nothrow) ToolDebugPathfinding;
    if (!sensingInstance) sensingInstance = new (std::nothrow) ToolDebugSensing;
    tool::ToolHandler& handler = tool::toolHandlerInstance();
    handler.setDebugTool(kv::DebugTool::Pathfinding, pathfindingInstance);
    handler.setDebugTool(kv::DebugTool::Sensing, sensingInstance);
    return registered;
}

bool aiToolsShutdown()
{
    // The handler gives up its pointers first, while the tools still exist.
    tool::ToolHandler& handler = tool::toolHandlerInstance();
    handler.setDebugTool(kv::DebugTool::Pathfinding, nullptr);
    handler.setDebugTool(kv::DebugTool::Sensing, nullptr);
    // Cleared so that no console call reaches a destroyed tool.
    delete pathfindingInstance;
    pathfindingInstance = nullptr;
    delete sensingInstance;
    sensingInstance = nullptr;
    return true;
}

// The constant exists so that its initialiser runs at program start. It may call aiToolsModule at
// that point because the module is built on first use.
const bool aiToolsModuleInstalled = []
{
    kv::installModule(kv::ModuleSlot::Tools, aiToolsModule(), AiToolsModulePlace);
    return true;
}();

KV_CONSOLE_OBJECT(aiToolsObject, aiToolsConsoleMethods, "AITools", io::ConsoleAccess::Full);

// The second argument is not used.
KV_CONSOLE_METHOD(aiToolsObject, "pathfinding_localSearch",
                  [](i32 vehicle, f32, const Vec3& start, const Vec3& goal)
                  { pathfindingInstance->searchLocal(vehicle, start, goal); },
                  {.active = &hasPathfindingTool,
                   .argumentTypes = {nullptr, nullptr, ToolPointType, ToolPointType}});
// The mode crosses the console as a word; the type name here has to equal the one registered in
// init.
KV_CONSOLE_PROPERTY(
    aiToolsObject, "pathfindingMode", [] { return pathfindingInstance->getMode(); },
    [](PathfindingMode mode) { pathfindingInstance->setMode(mode); },
    {.active = &hasPathfindingTool,
     .returnType = PathfindingModeType,
     .argumentTypes = {PathfindingModeType}});
KV_CONSOLE_PROPERTY(
    aiToolsObject, "pathfindingVehicle", [] { return pathfindingInstance->getVehicle(); },
    [](i32 vehicle) { pathfindingInstance->setVehicle(vehicle); }, {.active = &hasPathfindingTool});
KV_CONSOLE_PROPERTY(
    aiToolsObject, "pathfindingGoalRadius", [] { return pathfindingInstance->getGoalRadius(); },
    [](f32 radius) { pathfindingInstance->setGoalRadius(radius); }, {.active = &hasPathfindingTool});
// Stores the points and a request, whereas pathfinding_localSearch searches within the call.
KV_CONSOLE_METHOD(aiToolsObject, "pathfindingTrigger",
                  [](const Vec3& start, const Vec3& goal)
                  { pathfindingInstance->setSearchPoints(start, goal); },
                  {.active = &hasPathfindingTool, .argumentTypes = {ToolPointType, ToolPointType}});
KV_CONSOLE_PROPERTY(
    aiToolsObject, "sensingMode", [] { return sensingInstance->getMode(); },
    [](i32 mode) { sensingInstance->setMode(mode); }, {.active = &hasSensingTool});
} // namespace

ClassModule* aiToolsModule()
{
    static ClassModule* module = new StandardClassModule(aiToolsClasses(), &aiToolsInit, &aiToolsShutdown);
    return module;
}

ToolDebugPathfinding* pathfindingDebugTool()
{
    return pathfindingInstance;
}

ToolDebugSensing* sensingDebugTool()
{
    return sensingInstance;
}
} // namespace vesk::tyr3::ai
