// A service interface of the program's shell (a higher library implements it and registers it in
// its slot). Implemented by the tools library's tool handler (tools/handler/ToolHandler.h);
// without it the null tool handler answers.
//
// The editor tools as the shell uses them: adding the tools at start-up, the archive
// builder of the command line, the terrain editor (its camera and its per-tick input), the
// per-tick update and the per-frame drawing of the editor tools, and the AI debug tools.
// Without the tools library no tool is added, no tool is ever active and the terrain editor
// is never active.
//
// ITool is the one interface of the editor tools and the AI debug tools, declared here so
// that the tools library and the AI library implement it without depending on each other.
//
//   if (!toolHandler().addTool("ObjectEditor")) return false;
//   toolHandler().update(tickLength, gameInput, playerInput, player);   // each input tick
//   toolHandler().renderTools(player, localPlayerCount, font);          // each frame
#pragma once

#include "KVMainNewRend/SubsystemSlot.h"

#include "foundation/IBase.h"
#include "foundation/MathTypes.h"

#include <string>

namespace vesk::tyr3
{
class IPlayer;
}
namespace vesk::tyr3::io
{
struct GameInputSnapshot;
struct PlayerInputSnapshot;
} // namespace vesk::tyr3::io
namespace vesk::tyr3::rend
{
class IRenderView;
}

namespace kv
{
using vesk::tyr3::f32;
using vesk::tyr3::i32;
using vesk::tyr3::u32;

class IFont;
class IPlayer;

// A tool the tool handler (or the AI debug module) creates from the class registry and drives.
// The view is the player's render view (null without one); the font is the shell's debug font.
class ITool : public vesk::tyr3::IBase
{
public:
    static constexpr u32 IID = 850006;

    // The tool's registry class id; the handler finds tools by it.
    virtual u32 getClassId() = 0;
    // The local player, given before every update.
    virtual void setPlayer(vesk::tyr3::IPlayer* player) = 0;
    // Told when the handler activates or deactivates the tool by name.
    virtual void setActive(bool active) = 0;
    // One input tick of an active tool.
    virtual void update(f32 timeStep, const vesk::tyr3::io::GameInputSnapshot* gameInput,
                        const vesk::tyr3::io::PlayerInputSnapshot* playerInput,
                        vesk::tyr3::rend::IRenderView* view) = 0;
    // The tool's own work of one step (not called by the handler).
    virtual void process(f32 timeStep) = 0;
    // The frame's drawing of an active tool.
    virtual void render(IFont* font, vesk::tyr3::rend::IRenderView* view) = 0;
};

// The AI debug tools the input pass drives.
enum class DebugTool
{
    Pathfinding,
    Sensing,
};

class IToolService
{
public:
    virtual ~IToolService() = default;
    // Creates the tool "vesk.tyr3.tool." + name and adds it; false when it cannot be created.
    virtual bool addTool(const std::string& name) = 0;
    // Builds archive files from a folder (ArchiveBuilder::build).
    virtual bool buildArchives(const std::string& folder, bool first, bool second) = 0;
    // The terrain editor's camera while it is active; false when it is not.
    virtual bool getTerrainEditorCamera(vesk::tyr3::Mat4& out) = 0;

    // ---- per-tick input
    // Whether the terrain editor is active.
    virtual bool isTerrainEditorActive() = 0;
    // The terrain editor's input of one tick while it is active.
    virtual void handleTerrainEditorInput(const vesk::tyr3::io::PlayerInputSnapshot& playerInput,
                                          const vesk::tyr3::io::GameInputSnapshot& gameInput,
                                          f32 tickLength) = 0;
    // Once a frame after the input stage while the terrain editor is active, the console is
    // closed and there is a local player: its typed key commands and status texts.
    virtual void updateTerrainEditor() {}
    // Once a frame: a terrain editor switched on before a level was loaded starts once one is.
    virtual void startWaitingTerrainEditor() {}
    // Whether the terrain editor is on and has not yet taken the world camera as its own.
    virtual bool isTerrainEditorStarting() { return false; }
    // Whether any editor tool is active.
    virtual bool anyToolActive() = 0;
    // The active tool's status line 0, 1 or 2 (empty: none).
    virtual std::string getStatusText(i32 line) = 0;
    // Whether an active tool takes the first local player's input: he then gets an empty one.
    virtual bool toolTakesPlayerInput() { return false; }
    // Whether an editor writes its lines over the screen (an active editor tool or the terrain
    // editor): the HUD gives way meanwhile.
    virtual bool editorLinesShown() { return false; }
    // One tick of the active tools, given the player (which may be null).
    virtual void update(f32 tickLength, const vesk::tyr3::io::GameInputSnapshot& gameInput,
                        const vesk::tyr3::io::PlayerInputSnapshot& playerInput, IPlayer* player) = 0;
    // The frame's drawing of the active tools, after the world and before the HUD, given the
    // first local player (or null), the number of local players and the debug font.
    virtual void renderTools(IPlayer* player, i32 localPlayerCount, IFont* font) = 0;
    // Whether the tool of the short name is active.
    virtual bool isToolActive(const std::string& name) = 0;
    // One tick of an AI debug tool: it takes the player, is updated and stepped.
    virtual void updateDebugTool(DebugTool tool, IPlayer& player, f32 tickLength,
                                 const vesk::tyr3::io::GameInputSnapshot& gameInput,
                                 const vesk::tyr3::io::PlayerInputSnapshot& playerInput) = 0;
    // The frame's drawing of an AI debug tool, given the first local player and the debug
    // font: it takes the player and is kept active.
    virtual void renderDebugTool(DebugTool, IPlayer&, IFont*) {}
    // The light-map ray tracer's font: the shell's first font after it made its fonts, null
    // before it deletes them. The font stays the shell's.
    virtual void setRayTracerFont(IFont* font) = 0;
};

class NullToolService final : public IToolService
{
public:
    bool addTool(const std::string&) override { return true; }
    bool buildArchives(const std::string& folder, bool first, bool second) override;
    bool getTerrainEditorCamera(vesk::tyr3::Mat4&) override { return false; }
    bool isTerrainEditorActive() override { return false; }
    void handleTerrainEditorInput(const vesk::tyr3::io::PlayerInputSnapshot&,
                                  const vesk::tyr3::io::GameInputSnapshot&, f32) override
    {
    }
    bool anyToolActive() override { return false; }
    std::string getStatusText(i32) override { return {}; }
    void update(f32, const vesk::tyr3::io::GameInputSnapshot&, const vesk::tyr3::io::PlayerInputSnapshot&,
                IPlayer*) override
    {
    }
    void renderTools(IPlayer*, i32, IFont*) override {}
    bool isToolActive(const std::string&) override { return false; }
    void updateDebugTool(DebugTool, IPlayer&, f32, const vesk::tyr3::io::GameInputSnapshot&,
                         const vesk::tyr3::io::PlayerInputSnapshot&) override
    {
    }
    void setRayTracerFont(IFont*) override {}
};

using ToolHandlerSlot = SubsystemSlot<IToolService, NullToolService>;
inline IToolService& toolHandler()
{
    return ToolHandlerSlot::get();
}
} // namespace kv
