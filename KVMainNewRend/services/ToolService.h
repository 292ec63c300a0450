// A service interface of the program's shell (a higher library implements it and registers it in
// its slot). Implemented by the tools library (to come); until then the null tool handler answers.
//
// The editor tools as the shell uses them: adding the tools at start-up, the archive
// builder of the command line, the terrain editor (its camera and its per-tick input), the
// per-tick update of the editor tools and the AI debug tools. The tools library registers
// its implementation; without it no tool is added, no tool is ever active and the terrain
// editor is never active.
//
//   if (!toolHandler().addTool("ObjectEditor")) return false;
//   toolHandler().update(tickLength, gameInput, playerInput, player);   // each input tick
#pragma once

#include "KVMainNewRend/SubsystemSlot.h"

#include "foundation/MathTypes.h"

#include <string>

namespace vesk::tyr3::io
{
struct GameInputSnapshot;
struct PlayerInputSnapshot;
} // namespace vesk::tyr3::io

namespace kv
{
using vesk::tyr3::f32;
using vesk::tyr3::i32;

class IPlayer;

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
    // Whether any editor tool is active.
    virtual bool anyToolActive() = 0;
    // The active tool's status line 0, 1 or 2 (empty: none).
    virtual std::string getStatusText(i32 line) = 0;
    // One tick of the active tools, given the player (which may be null).
    virtual void update(f32 tickLength, const vesk::tyr3::io::GameInputSnapshot& gameInput,
                        const vesk::tyr3::io::PlayerInputSnapshot& playerInput, IPlayer* player) = 0;
    // One tick of an AI debug tool: it takes the player, is updated and stepped.
    virtual void updateDebugTool(DebugTool tool, IPlayer& player, f32 tickLength,
                                 const vesk::tyr3::io::GameInputSnapshot& gameInput,
                                 const vesk::tyr3::io::PlayerInputSnapshot& playerInput) = 0;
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
    void updateDebugTool(DebugTool, IPlayer&, f32, const vesk::tyr3::io::GameInputSnapshot&,
                         const vesk::tyr3::io::PlayerInputSnapshot&) override
    {
    }
};

using ToolHandlerSlot = SubsystemSlot<IToolService, NullToolService>;
inline IToolService& toolHandler()
{
    return ToolHandlerSlot::get();
}
} // namespace kv
