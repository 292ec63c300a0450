/*
 * Creates tools by name through the class registry and passes update and render calls on to the
 * active one. A tool has to be added before it can be activated. Its place in the tool list is
 * also its place in the list of active flags, and updating, rendering and status queries all go by
 * those flags. Debug tools sit in two separate slots and run without a flag, while the terrain
 * editor calls are forwarded to its own object. One shared handler serves both the tool service
 * link and the console object.
 */
#include "tools/handler/ToolHandler.h"

#include "KVMainNewRend/services/GameService.h"
#include "KVMainNewRend/services/ToolService.h"
#include "console/ConsoleBinding.h"
#include "foundation/ClassRegistry.h"
#include "game/Game.h"
#include "tools/editor/Editor.h"
#include "tools/handler/ToolModule.h"
#include "tools/raytracer/RayTracer.h"
#include "tools/terraineditor/TerrainEditor.h"

namespace vesk::tyr3::tool
{
namespace
{
// Put before the short tool name for registry lookups, so "ObjectEditor" is looked up as
// "vesk.tyr3.tool.ObjectEditor".
const char* const RegistryPrefix = "vesk.tyr3.tool.";

// Initialising this link already calls toolHandlerInstance(), so the handler is constructed during
// static initialisation, before main runs.
const kv::SubsystemLink<kv::IToolService, kv::NullToolService> toolHandlerLink(&toolHandlerInstance());

KV_CONSOLE_OBJECT(toolHandlerObject, toolConsoleMethods, "ToolHandler", io::ConsoleAccess::Full);
KV_CONSOLE_METHOD(toolHandlerObject, "setToolActive",
                  [](const std::string& name, bool active) { toolHandlerInstance().setToolActive(name, active); });
KV_CONSOLE_METHOD(toolHandlerObject, "unactivateAllTools", [] { toolHandlerInstance().unactivateAllTools(); });
} // namespace

// A null registry selects the global one. Inside the parentheses the name means the parameter, not
// the member.
ToolHandler::ToolHandler(ClassRegistry* registry) : registry(registry ? registry : &classRegistry()) {}

ToolHandler::~ToolHandler()
{
    for (kv::ITool* tool : tools)
        tool->release();
}

bool ToolHandler::findClassId(const std::string& name, u32& classId) const
{
    return registry->getClassId(RegistryPrefix + name, classId);
}

// Returns the index of the first tool with this class id, or -1. Adding the same name twice
// therefore leaves the second instance out of reach by name.
i32 ToolHandler::findTool(u32 classId)
{
    for (std::size_t i = 0; i < tools.size(); ++i)
        if (tools[i]->getClassId() == classId) return i32(i);
    return -1;
}

bool ToolHandler::addTool(const std::string& name)
{
    u32 classId = 0;
    if (!findClassId(name, classId)) return false;
    kv::ITool* tool = interfaceCast<kv::ITool>(registry->createInstance(classId, kv::ITool::IID));
    if (!tool) return false;
    // Both lists must grow together, since an index found in one is used unchecked in the other. A
    // new tool starts inactive.
    activeFlags.push_back(false);
    tools.push_back(tool);
    return true;
}

// Activation is exclusive: at most one flag is set afterwards. Passing false for any added tool
// clears the flags of all the others as well.
bool ToolHandler::setToolActive(const std::string& name, bool active)
{
    u32 classId = 0;
    if (!findClassId(name, classId)) return false;
    const i32 index = findTool(classId);
    if (index < 0) return false;
    // Runs only after the name has been resolved, so an unknown or never added name returns false
    // and leaves the current tool active.
    unactivateAllTools();
    kv::ITool* tool = tools[std::size_t(index)];
    tool->setActive(active);
    activeFlags[std::size_t(index)] = active;
    if (name == "ObjectEditor")
        objectEditorCurrentTool() = tool;
    else if (name == "ObjectAssembler")
        objectAssemblerCurrentTool() = tool;
    return true;
}

void ToolHandler::unactivateAllTools()
{
    // Overwrites the values but keeps the length, so the flags still match the tool list. With
    // three tools the result is three false entries.
    activeFlags.assign(activeFlags.size(), false);
}

bool ToolHandler::isToolActive(const std::string& name)
{
    u32 classId = 0;
    if (!findClassId(name, classId)) return false;
    const i32 index = findTool(classId);
    return index >= 0 && activeFlags[std::size_t(index)];
}

bool ToolHandler::isAnyToolActive() const
{
    for (bool flag : activeFlags)
        if (flag) return true;
    return false;
}

void ToolHandler::updateTools(f32 timeStep, const io::GameInputSnapshot* gameInput,
                              const io::PlayerInputSnapshot* playerInput, IPlayer* player, rend::IRenderView* view)
{
    // Without a player no tool is updated, not even an active one.
    if (!player) return;
    for (std::size_t i = 0; i < tools.size(); ++i)
    {
        if (!activeFlags[i]) continue;
        tools[i]->setPlayer(player);
        tools[i]->update(timeStep, gameInput, playerInput, view);
    }
}

void ToolHandler::update(f32 timeStep, const io::GameInputSnapshot& gameInput,
                         const io::PlayerInputSnapshot& playerInput, kv::IPlayer* player)
{
    // The player argument supplies only the view. The tools are given the local player instead,
    // and a null argument makes updateTools return at once.
    updateTools(timeStep, &gameInput, &playerInput, player ? kv::game::getLocalPlayer() : nullptr,
                player ? player->getRenderView() : nullptr);
}

void ToolHandler::setDebugTool(kv::DebugTool which, kv::ITool* tool)
{
    // Pathfinding uses slot 0 and every other value slot 1; getDebugTool must keep the same
    // mapping.
    debugTools[which == kv::DebugTool::Pathfinding ? 0 : 1] = tool;
}

kv::ITool* ToolHandler::getDebugTool(kv::DebugTool which) const
{
    return debugTools[which == kv::DebugTool::Pathfinding ? 0 : 1];
}

// Does nothing while the slot is empty. The player is set before update and process, and the view
// comes from the player passed in.
void ToolHandler::updateDebugTool(kv::DebugTool which, kv::IPlayer& player, f32 tickLength,
                                  const io::GameInputSnapshot& gameInput, const io::PlayerInputSnapshot& playerInput)
{
    kv::ITool* tool = getDebugTool(which);
    if (!tool) return;
    tool->setPlayer(kv::game::getLocalPlayer());
    tool->update(tickLength, &gameInput, &playerInput, player.getRenderView());
    tool->process(tickLength);
}

void ToolHandler::renderDebugTool(kv::DebugTool which, kv::IPlayer& player, kv::IFont* font)
{
    kv::ITool* tool = getDebugTool(which);
    if (!tool) return;
    tool->setPlayer(kv::game::getLocalPlayer());
    tool->setActive(true);
    // Drawing needs both a font and a view; the player and active state above are set even when
    // either is missing.
    if (rend::IRenderView* view = player.getRenderView(); font && view) tool->render(font, view);
}

void ToolHandler::setRayTracerFont(kv::IFont* font)
{
    if (RayTracer* tracer = rayTracer()) tracer->setFont(font);
}

void ToolHandler::renderTools(kv::IPlayer* player, i32 localPlayerCount, kv::IFont* font)
{
    // The view stays null without a game, a local player or a player argument. Active tools are
    // still rendered then, so their render must accept a null view; only a missing font stops
    // drawing.
    rend::IRenderView* view =
        kv::currentGame() && localPlayerCount != 0 && player ? player->getRenderView() : nullptr;
    if (!font) return;
    for (std::size_t i = 0; i < tools.size(); ++i)
        if (activeFlags[i]) tools[i]->render(font, view);
}

// Leaves out untouched and returns false while the terrain editor is disabled.
bool ToolHandler::getTerrainEditorCamera(Mat4& out)
{
    if (!terrainEditor().isEnabled()) return false;
    out = terrainEditor().getCameraMatrix();
    return true;
}

bool ToolHandler::isTerrainEditorActive()
{
    return terrainEditor().isEnabled();
}

void ToolHandler::handleTerrainEditorInput(const io::PlayerInputSnapshot& playerInput,
                                           const io::GameInputSnapshot& gameInput, f32 tickLength)
{
    terrainEditor().handleInput(playerInput, gameInput, tickLength);
}

void ToolHandler::startWaitingTerrainEditor()
{
    terrainEditor().levelLoaded();
}

bool ToolHandler::isTerrainEditorStarting()
{
    return terrainEditor().isStarting();
}

void ToolHandler::updateTerrainEditor()
{
    terrainEditor().update();
}

std::string ToolHandler::getStatusText(i32 line)
{
    // An enabled terrain editor takes precedence over the tools. Otherwise the first active tool
    // offering IToolShellState answers, and the text is empty if there is none.
    if (terrainEditor().isEnabled()) return terrainEditor().getStatusText(line);
    for (std::size_t i = 0; i < tools.size(); ++i)
        if (activeFlags[i])
            if (auto* state = queryInterfaceAs<IToolShellState>(tools[i])) return state->getStatusText(line);
    return {};
}

bool ToolHandler::toolTakesPlayerInput()
{
    for (std::size_t i = 0; i < tools.size(); ++i)
        if (activeFlags[i])
            if (auto* state = queryInterfaceAs<IToolShellState>(tools[i]); state && state->takesPlayerInput())
                return true;
    return false;
}

bool ToolHandler::editorLinesShown()
{
    if (isTerrainEditorActive()) return true;
    for (std::size_t i = 0; i < tools.size(); ++i)
        if (activeFlags[i] && queryInterfaceAs<IToolShellState>(tools[i])) return true;
    return false;
}

bool ToolHandler::buildArchives(const std::string& folder, bool recursive, bool compress)
{
    return buildFolderArchive(folder, recursive, compress, nullptr);
}

ToolHandler& toolHandlerInstance()
{
    static ToolHandler* handler = new ToolHandler; // lives until the process ends
    return *handler;
}

// Returns a reference to the pointer so that setToolActive can replace it. It is null until
// something is assigned.
kv::ITool*& objectEditorCurrentTool()
{
    static kv::ITool* tool = nullptr;
    return tool;
}

kv::ITool*& objectAssemblerCurrentTool()
{
    static kv::ITool* tool = nullptr;
    return tool;
}
} // namespace vesk::tyr3::tool
