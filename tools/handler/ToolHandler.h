// The tool handler: owns the editor tools (the object editor, the benchmark, the object
// assembler), creates each from its short name ("vesk.tyr3.tool." + name in the class
// registry), keeps which one is active and passes it the frame's input and drawing. The
// tools library registers the one handler in the shell's tool slot; scripts reach it
// through the console object "ToolHandler" (setToolActive, unactivateAllTools).
//
//   handler.addTool("Benchmark");
//   handler.setToolActive("Benchmark", true);     // the only tool driven from now on
//   handler.updateTools(step, &gameInput, &playerInput, localPlayer, view);
//
// Clearing a tool's flag never tells the tool; tools live as long as the handler.
#pragma once

#include "KVMainNewRend/services/ToolService.h"

#include "foundation/Types.h"

#include <string>
#include <vector>

namespace vesk::tyr3
{
class ClassRegistry;
}

namespace vesk::tyr3::tool
{
// What an editor tool tells the shell: its status lines and whether it takes the player's
// input. A tool without it shows none and takes nothing.
class IToolShellState : public IBase
{
public:
    static constexpr u32 IID = 850010;

    // Line 0, 1 or 2 (empty: none).
    virtual std::string getStatusText(i32 line) = 0;
    // While true the local player stands still: the mouse and the keys drive the tool.
    virtual bool takesPlayerInput() = 0;
};

class ToolHandler final : public kv::IToolService
{
public:
    // Tools come from the given registry, or classRegistry() when null.
    explicit ToolHandler(ClassRegistry* registry = nullptr);
    ~ToolHandler() override;
    ToolHandler(const ToolHandler&) = delete;
    ToolHandler& operator=(const ToolHandler&) = delete;

    bool addTool(const std::string& name) override;
    // Makes the named tool the only one driven (or, with false, none); false when no tool
    // of that name was added.
    bool setToolActive(const std::string& name, bool active);
    void unactivateAllTools();
    bool isToolActive(const std::string& name) override;
    bool isAnyToolActive() const;
    // Sets the player and updates every active tool; nothing without a player.
    void updateTools(f32 timeStep, const io::GameInputSnapshot* gameInput, const io::PlayerInputSnapshot* playerInput,
                     IPlayer* player, rend::IRenderView* view);
    // Draws every active tool with the view (null unless a game runs, there is a local
    // player and the player is given); nothing without a font.
    void renderTools(kv::IPlayer* player, i32 localPlayerCount, kv::IFont* font) override;

    // The tools in creation order (tests).
    const std::vector<kv::ITool*>& getTools() const { return tools; }

    // ---- the shell's side
    bool anyToolActive() override { return isAnyToolActive(); }
    // The shell's local player is the player manager's local player.
    void update(f32 timeStep, const io::GameInputSnapshot& gameInput, const io::PlayerInputSnapshot& playerInput,
                kv::IPlayer* player) override;
    // +makeArchive: the folder's archive, built by the editor.
    bool buildArchives(const std::string& folder, bool recursive, bool compress) override;
    // The terrain editor (tools/terraineditor/), while it is enabled.
    bool getTerrainEditorCamera(Mat4& out) override;
    bool isTerrainEditorActive() override;
    void handleTerrainEditorInput(const io::PlayerInputSnapshot& playerInput, const io::GameInputSnapshot& gameInput,
                                  f32 tickLength) override;
    void updateTerrainEditor() override;
    void startWaitingTerrainEditor() override;
    bool isTerrainEditorStarting() override;
    // The terrain editor's status line while it is enabled, else the first active tool's.
    std::string getStatusText(i32 line) override;
    bool toolTakesPlayerInput() override;
    bool editorLinesShown() override;
    // The AI debug tools, which their own module makes and hands over (null: none).
    void setDebugTool(kv::DebugTool which, kv::ITool* tool);
    kv::ITool* getDebugTool(kv::DebugTool which) const;
    // One tick of the AI debug tool: the player, its input, then its own step.
    void updateDebugTool(kv::DebugTool which, kv::IPlayer& player, f32 tickLength,
                         const io::GameInputSnapshot& gameInput, const io::PlayerInputSnapshot& playerInput) override;
    // Activates the AI debug tool for the player and draws it with his render view.
    void renderDebugTool(kv::DebugTool which, kv::IPlayer& player, kv::IFont* font) override;
    // Hands the font to the ray tracer singleton.
    void setRayTracerFont(kv::IFont* font) override;

private:
    // The class id of the short name's tool class; false when none has that name.
    bool findClassId(const std::string& name, u32& classId) const;
    // The index of the first tool of the class, or -1.
    i32 findTool(u32 classId);

    ClassRegistry* registry;
    std::vector<kv::ITool*> tools;
    std::vector<bool> activeFlags;
    kv::ITool* debugTools[2] = {};
};

// The program's tool handler (the one in the shell's slot).
ToolHandler& toolHandlerInstance();

// The tools the object editor's and the object assembler's console members act on: set when
// the handler activates a tool under exactly "ObjectEditor" or "ObjectAssembler".
kv::ITool*& objectEditorCurrentTool();
kv::ITool*& objectAssemblerCurrentTool();
} // namespace vesk::tyr3::tool
