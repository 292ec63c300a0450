// The object assembler ("vesk.tyr3.tool.ObjectAssembler", class 341801): the editor tool that
// puts composite objects (vehicles, buildings, stationary weapons) together from their
// templates. It shows the hierarchy of the object being assembled, keeps the template
// manager's active template on it, tests it with physics on or off and reloads its template's
// scripts, rebuilding its objects in place:
//
//   ToolHandler.setToolActive ObjectAssembler 1
//   (space)  the mouse drives the cursor instead of the camera, and back
//   1 Select  2 Move  3 Rotate  4 Test
//   F5 reload and rebuild   F7 save in a file of its own   F8 hierarchy on/off
//   F9 save the template's scripts into "object/"   F11 physics off (mobile parts at rest) / on
//
// A click on a hierarchy line selects that part (and opens or closes its children). The tool
// is made by the tool handler and starts working at its first update or render. The console
// object "ObjectAssembler" (addModifiedTemplate) exists once the handler switched it.
#pragma once

#include "KVMainNewRend/services/ToolService.h"
#include "tools/handler/ToolHandler.h"
#include "tools/objecteditor/EditMode.h"
#include "tools/objecteditor/ObjectEditor.h"
#include "tools/objecteditor/ObjectRandomizer.h"

#include "foundation/IBase.h"

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vesk::tyr3::io
{
class InputDeviceManager;
}
namespace vesk::tyr3::rend
{
class VertexBlock;
}
namespace vesk::tyr3::world
{
class IObjectTemplate;
}

namespace vesk::tyr3::tool
{
class ObjectAssembler final : public RefCounted<kv::ITool, IToolShellState>
{
public:
    static constexpr u32 ClassId = 341801;
    static constexpr u32 TextColour = 0xFF00FF00;
    static constexpr u32 ShownLineColour = 0xFF00FF00;
    static constexpr u32 HoveredLineColour = 0xCC00FF00;
    static constexpr u32 LineColour = 0xFF00AA00;
    static constexpr f32 MouseDivisor = 10.0f;
    // The first hierarchy line's top and the lines' spacing, in pixels.
    static constexpr i32 FirstTreeLine = 58;
    static constexpr i32 TreeLineHeight = 12;

    ObjectAssembler();
    ~ObjectAssembler() override;
    ObjectAssembler(const ObjectAssembler&) = delete;
    ObjectAssembler& operator=(const ObjectAssembler&) = delete;

    // ---- ITool
    IBase* queryInterface(u32 iid) override;
    u32 getClassId() override { return ClassId; }
    void setPlayer(IPlayer*) override {}
    void setActive(bool on) override { active = on; }
    void update(f32 timeStep, const io::GameInputSnapshot* gameInput,
                const io::PlayerInputSnapshot* playerInput, rend::IRenderView* camera) override;
    void process(f32) override {}
    // The hierarchy, the box of the shown object, the mode's drawing, the cursor cross and the
    // status lines.
    void render(kv::IFont* font, rend::IRenderView* camera) override;
    // The tool draws its own status lines.
    std::string getStatusText(i32) override { return {}; }
    bool takesPlayerInput() override { return active && initialised && !cameraPassThrough; }

    // ---- operations of the modes and the console
    // Keeps the name once (letter case counts); a name that is not one plain word is refused.
    void addModifiedTemplate(const std::string& name);
    // The cursor (clamped to -1..1), the hovered hierarchy line, then the mode's onMouseMove.
    void setCursor(f32 x, f32 y, u32 modifiers, rend::IRenderView* camera);
    // A press or release over a hierarchy line selects its part (a press opens or closes it);
    // elsewhere the current mode gets it.
    void onLeftButton(bool down, u32 modifiers, rend::IRenderView* camera);
    // The active template's scripts into "object/"; nothing without one.
    void saveActiveTemplate();
    // The top of the object's parent chain (the object itself without a parent); null for null.
    static world::IObject* getRootObject(world::IObject* object);
    // Adds to position one for every child of parent before the one of the id; always true.
    static bool findChildPosition(world::IObject* parent, i32 objectId, i32& position);

    // ---- state (tests)
    bool isActive() const { return active; }
    bool isInitialised() const { return initialised; }
    bool isCameraPassThrough() const { return cameraPassThrough; }
    bool isPhysicsEnabled() const { return physicsEnabled; }
    bool isTreeShown() const { return showTree; }
    Vec2 getCursor() const { return {cursorX, cursorY}; }
    i32 getCursorPixelX() const { return cursorPixelX; }
    i32 getCursorPixelY() const { return cursorPixelY; }
    // The live selected objects, in selection order.
    ObjectSelection getSelection() const;
    void select(world::IObject* object);
    const std::list<std::string>& getModifiedTemplates() const { return modifiedTemplates; }
    const std::vector<LabelRect>& getTreeLabels() const { return treeLabels; }
    bool isExpanded(u32 objectId) const;
    const std::vector<std::unique_ptr<EditMode>>& getModes() const { return modes; }
    EditMode* getCurrentMode() const { return currentMode; }
    // The hovered hierarchy line's object, or null (also when it no longer exists).
    world::IObject* getHoveredObject() const;
    // The devices update reads (null: the process's manager).
    void setInputDevices(io::InputDeviceManager* devices) { inputDevices = devices; }
    // The screen size the cursor's pixel is counted in (0, 0: the renderer's display mode).
    void setScreenSize(u32 width, u32 height)
    {
        screenWidth = width;
        screenHeight = height;
    }
    // Puts a mode in the slot (tests stand in their own); the current one stays current.
    void replaceMode(std::size_t index, std::unique_ptr<EditMode> mode);
    // The id of the object whose box the last render drew; 0 none.
    u32 getDrawnBoxId() const { return drawnBoxId; }

private:
    void init();
    bool isTestMode() const;
    bool hoversTree() const;
    void followSelection();
    void rebuild(bool physics);
    // Calls the mode with the live selection and keeps the ids of what it leaves selected.
    void withSelection(const std::function<void(ObjectSelection&)>& call);
    world::IObject* shownObject() const;
    void drawTreeNode(kv::IFont* font, world::IObject* object, i32& line, i32 depth, u32 shownId);
    void drawSelectionBox(world::IObject* object);
    void drawStatus(kv::IFont* font);

    rend::VertexBlock* cornerMarkerBlocks[2] = {nullptr, nullptr};
    rend::VertexBlock* crosshairBlock = nullptr;
    // Selected objects by id, in selection order (the modes act on the first, the tool on the
    // last); ids of objects gone are dropped when read.
    std::vector<u32> selection;
    std::list<std::string> modifiedTemplates;
    std::vector<LabelRect> treeLabels;
    std::vector<std::unique_ptr<EditMode>> modes;
    EditMode* currentMode = nullptr;
    f32 cursorX = 0.0f, cursorY = 0.0f;
    f32 previousCursorX = 0.0f, previousCursorY = 0.0f;
    i32 cursorPixelX = 0, cursorPixelY = 0;
    u32 hoveredObjectId = 0;
    bool active = false;
    bool initialised = false;
    bool cameraPassThrough = true;
    RandomizeSettings randomize;
    bool physicsEnabled = true;
    bool showTree = true;
    std::map<u32, bool> expandedObjects;
    io::InputDeviceManager* inputDevices = nullptr;
    // The keys and buttons as the last update saw them: presses and releases are the changes.
    std::map<u32, bool> keysDown;
    bool leftWasDown = false, rightWasDown = false;
    u32 drawnBoxId = 0;
    u32 screenWidth = 0, screenHeight = 0;
};

// The assembler the console object acts on (the one the tool handler last switched), or null.
ObjectAssembler* activeObjectAssembler();
} // namespace vesk::tyr3::tool
