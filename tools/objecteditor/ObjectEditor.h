// The object editor ("vesk.tyr3.tool.ObjectEditor", class 241001): the editor tool that
// selects, moves, rotates, scales, creates, replaces, links and deletes the level's objects
// in the running game. While active it drives an on-screen cursor with the mouse, hands the
// buttons and typed characters to the current edit mode, switches modes by hot key and runs
// a few commands on the selection itself:
//
//   ToolHandler.setToolActive ObjectEditor 1
//   (space)  the mouse drives the cursor instead of the camera, and back
//   1 Select  2 Move  3 Rotate  4 Scale  5 Create  6 Delete  7 Replace  9 Link
//   8 duplicate   0 re-randomise   R randomise placed objects   Backspace or . delete
//
// The tool is made by the tool handler and starts working at its first render. The console
// object "ObjectEditor" feeds the same input operations (without a camera).
#pragma once

#include "KVMainNewRend/services/ToolService.h"
#include "tools/handler/ToolHandler.h"
#include "tools/objecteditor/EditMode.h"
#include "tools/objecteditor/MarkerBlocks.h"
#include "tools/objecteditor/ObjectRandomizer.h"

#include "foundation/IBase.h"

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

namespace vesk::tyr3::tool
{
// A name label's screen rectangle (pixels from the top left) and its object's id.
struct LabelRect
{
    f32 left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    u32 objectId = 0;
};

class ObjectEditor2 final : public RefCounted<kv::ITool, IToolShellState>
{
public:
    static constexpr u32 ClassId = 241001;
    static constexpr u32 OtherCornerColour = 0xFFFF8000; // orange
    static constexpr u32 FirstCornerColour = 0xFF80FF00; // lime
    static constexpr u32 CrossColour = 0xFF00FF00;
    // Seconds the left button is down before the Held bit.
    static constexpr f32 HoldDelay = 0.2f;

    ObjectEditor2();
    ~ObjectEditor2() override;
    ObjectEditor2(const ObjectEditor2&) = delete;
    ObjectEditor2& operator=(const ObjectEditor2&) = delete;

    // ---- ITool
    IBase* queryInterface(u32 iid) override;
    u32 getClassId() override { return ClassId; }
    void setPlayer(IPlayer* p) override { player = p; }
    void setActive(bool on) override;
    void update(f32 frameTime, const io::GameInputSnapshot* gameInput,
                const io::PlayerInputSnapshot* playerInput, rend::IRenderView* camera) override;
    void process(f32) override {}
    // First-use initialisation, then the display (labels, corners, information lines, the
    // mode's drawing, the cursor cross, the status lines).
    void render(kv::IFont* font, rend::IRenderView* camera) override;
    // Line 1 "Edit mode: ...", line 2 "Randomize: on/off"; line 0 and others empty.
    std::string getStatusText(i32 line) override;
    // While the mouse drives the cursor (pass-through off) the player stands still.
    bool takesPlayerInput() override { return active && initialised && !cameraPassThrough; }

    // ---- input operations (update and the console object)
    void addMousePos(f32 x, f32 y, u32 modifiers, rend::IRenderView* camera);
    void addMouseLeft(bool down, u32 modifiers, rend::IRenderView* camera);
    void addMouseRight(bool down, u32 modifiers, rend::IRenderView* camera);
    void addKeyDown(u32, u32, rend::IRenderView*) {}
    // A typed character: to the mode, then the hot keys and the tool's own keys.
    void addKeyUp(u32 key, u32 modifiers, rend::IRenderView* camera);
    void setLimits(f32, f32, f32) {}
    void setToolSensitivity(f32 value);

    void deleteSelection();
    void duplicateSelection();

    // ---- settings of the console object
    void setMouseSensitivity(f32 v) { mouseSensitivity = v; }
    void setMouseSensitivityFast(f32 v) { fastMouseSensitivity = v; }
    void setMouseSensitivitySlow(f32 v) { slowMouseSensitivity = v; }
    void invertMouse() { invertMouseOn = !invertMouseOn; }
    RandomizeSettings& randomizeSettings() { return randomize; }

    // ---- state (tests, the console)
    bool isActive() const { return active; }
    bool isInitialised() const { return initialised; }
    bool isCameraPassThrough() const { return cameraPassThrough; }
    bool isMouseInverted() const { return invertMouseOn; }
    Vec2 getCursor() const { return {cursorX, cursorY}; }
    Vec2 getPreviousCursor() const { return {previousCursorX, previousCursorY}; }
    i32 getCursorPixelX() const { return cursorPixelX; }
    i32 getCursorPixelY() const { return cursorPixelY; }
    f32 getMouseSensitivity() const { return mouseSensitivity; }
    // The modifier bits of the last update that got as far as the mouse.
    u32 getLastModifiers() const { return lastModifiers; }
    // The sensitivity the last update's motion was divided by.
    f32 getLastSensitivity() const { return lastSensitivity; }
    ObjectSelection& getSelection() { return selection; }
    const std::vector<std::unique_ptr<EditMode>>& getModes() const { return modes; }
    EditMode* getCurrentMode() const { return currentMode; }
    const std::vector<LabelRect>& getNameLabels() const { return nameLabels; }
    // The hovered object, or null (also when it no longer exists).
    world::IObject* getHoveredObject();
    bool hasMarkerBlocks() const { return crossBlock && firstCornerBlock && otherCornerBlock; }
    // The devices update reads (null: the process's manager).
    void setInputDevices(io::InputDeviceManager* devices) { inputDevices = devices; }
    // Each selection box the last render drew: the object's id and whether it had the
    // first object's (lime) corners.
    struct DrawnBox
    {
        u32 objectId = 0;
        bool first = false;
    };
    const std::vector<DrawnBox>& getDrawnBoxes() const { return drawnBoxes; }

    // The marker vertices: the cross (4, a line list two units wide) and the corners of the
    // cube -1..1 (48, three strokes a tenth of an edge inward from each corner).
    static std::vector<MarkerVertex> crosshairVertices();
    static std::vector<MarkerVertex> cornerMarkerVertices(u32 colour);
    // Puts a mode in the slot (tests stand in their own modes); the current one stays current.
    void replaceMode(std::size_t index, std::unique_ptr<EditMode> mode);

private:
    // The renderer's current display size in pixels; 0, 0 without a renderer.
    static Vec2 screenSize();
    void init();
    void createCrosshair();
    void createCornerMarkers();
    void drawGameObjectInfo(kv::IFont* font);
    void drawSelectionBox(world::IObject* object, bool first);
    // Drops selected objects that are gone (destroyed, or queued for it) and remembers the
    // ids of the others.
    void pruneSelection();
    std::string modeLine() const;
    std::string randomizeLine() const;

    rend::VertexBlock* otherCornerBlock = nullptr;
    rend::VertexBlock* firstCornerBlock = nullptr;
    rend::VertexBlock* crossBlock = nullptr;
    ObjectSelection selection;
    // Ids of the selected objects as last seen alive.
    std::map<world::IObject*, u32> selectionIds;
    std::vector<std::unique_ptr<EditMode>> modes;
    EditMode* currentMode = nullptr;
    IPlayer* player = nullptr;
    f32 cursorX = 0.0f, cursorY = 0.0f;
    f32 previousCursorX = 0.0f, previousCursorY = 0.0f;
    f32 mouseSensitivity = 0.0f;
    f32 fastMouseSensitivity = 0.0f;
    f32 slowMouseSensitivity = 0.0f;
    bool active = false;
    bool initialised = false;
    bool cameraPassThrough = false;
    bool invertMouseOn = false;
    bool leftHeld = false;
    // The buttons as the last update saw them.
    bool leftWasDown = false, rightWasDown = false;
    f32 leftHoldTimer = 0.0f;
    RandomizeSettings randomize;
    std::vector<LabelRect> nameLabels;
    // The id of the object whose label is under the cursor in Select mode; 0 none.
    u32 hoveredObjectId = 0;
    i32 cursorPixelX = 0, cursorPixelY = 0;
    io::InputDeviceManager* inputDevices = nullptr;
    u32 lastModifiers = 0;
    f32 lastSensitivity = 0.0f;
    std::vector<DrawnBox> drawnBoxes;
};

// The active object editor (the one the console object acts on), or null.
ObjectEditor2* activeObjectEditor();
} // namespace vesk::tyr3::tool
