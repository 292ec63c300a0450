/*
 * Runs the object editor: turns keyboard and mouse state into calls on the current edit mode, and
 * owns the selection those modes work on. Each update drains the typed characters, gathers the
 * modifier bits, moves the cursor and then reports button changes, so a press acts at the new
 * cursor position. The selection holds plain pointers, so pruneSelection runs around the calls
 * that may change it or destroy objects, checking them against remembered ids. The current mode
 * points into the list of modes, which init fills before input can reach one.
 */
#include "tools/objecteditor/ObjectEditor.h"
#include "tools/objecteditor/GizmoModes.h"
#include "tools/objecteditor/ObjectPick.h"
#include "tools/objecteditor/PickModes.h"

#include "KVMainNewRend/FrameLoop.h"
#include "foundation/ClassRegistry.h"
#include "input/InputDevice.h"
#include "input/InputVocabulary.h"
#include "io/InputDeviceManager.h"
#include "tools/handler/ToolModule.h"
#include "world/FreeCamera.h"
#include "world/GeometryContracts.h"
#include "world/IObject.h"
#include "world/IObjectManager.h"
#include "world/ObjectTemplateManager.h"
#include "world/ObjectTreeSearch.h"

#include "world/IObjectTemplate.h"
#include <algorithm>

namespace vesk::tyr3::tool
{
namespace
{
// Keyboard scan codes; the right-hand keys carry the extended bit 0x80.
constexpr u32 KeyV = 0x2F;
constexpr u32 KeyLeftAlt = 0x38, KeyRightAlt = 0xB8;
constexpr u32 KeyLeftCtrl = 0x1D, KeyRightCtrl = 0x9D;
// The right shift key has a code of its own and no extended bit.
constexpr u32 KeyLeftShift = 0x2A, KeyRightShift = 0x36;
constexpr u32 MouseLeftButton = 1, MouseRightButton = 2;

// The modes in vector order: Select, Move, Rotate, Scale, Link, Delete, Create, Replace.
std::vector<std::unique_ptr<EditMode>> createEditModes()
{
    std::vector<std::unique_ptr<EditMode>> modes;
    modes.push_back(std::make_unique<SelectMode>());
    modes.push_back(std::make_unique<MoveMode>());
    modes.push_back(std::make_unique<RotateMode>());
    modes.push_back(std::make_unique<ScaleMode>());
    modes.push_back(std::make_unique<LinkMode>());
    modes.push_back(std::make_unique<DeleteMode>());
    modes.push_back(std::make_unique<CreateMode>());
    modes.push_back(std::make_unique<ReplaceMode>());
    return modes;
}

KV_REGISTER_CLASS(toolClasses, ObjectEditor2, ObjectEditor2::ClassId, "vesk.tyr3.tool.ObjectEditor");

f32 clampCursor(f32 v)
{
    if (v >= 1.0f) return 1.0f;
    if (v <= -1.0f) return -1.0f;
    return v;
}
} // namespace

ObjectEditor2* activeObjectEditor()
{
    return dynamic_cast<ObjectEditor2*>(objectEditorCurrentTool());
}

ObjectEditor2::ObjectEditor2() = default;

ObjectEditor2::~ObjectEditor2()
{
    // Cleared only when it is this editor, so that no dead pointer stays behind and another
    // current tool is left in place.
    if (objectEditorCurrentTool() == this) objectEditorCurrentTool() = nullptr;
    for (auto& mode : modes)
        mode->shutdown();
    for (rend::VertexBlock** block : {&otherCornerBlock, &firstCornerBlock, &crossBlock})
        releaseMarkerBlock(*block);
}

IBase* ObjectEditor2::queryInterface(u32 iid)
{
    // The object converts to IBase through either interface, so the cast says which one; a query
    // for IBase itself is answered with the ITool side.
    if (iid == IBase::IID || iid == kv::ITool::IID) return static_cast<kv::ITool*>(this);
    if (iid == IToolShellState::IID) return static_cast<IToolShellState*>(this);
    return nullptr;
}

void ObjectEditor2::setActive(bool on)
{
    active = on;
    objectEditorCurrentTool() = on ? this : nullptr;
}

void ObjectEditor2::init()
{
    cameraPassThrough = true;
    invertMouseOn = false;
    cursorX = cursorY = previousCursorX = previousCursorY = 0.0f;
    mouseSensitivity = 25.0f;
    fastMouseSensitivity = 10.0f;
    slowMouseSensitivity = 100.0f;
    hoveredObjectId = 0;
    cursorPixelX = cursorPixelY = 0;
    leftHeld = false;
    leftWasDown = rightWasDown = false;
    leftHoldTimer = 0.0f;
    modes = createEditModes();
    for (auto& mode : modes)
        mode->init();
    currentMode = modes.front().get();
    createCrosshair();
    createCornerMarkers();
}

void ObjectEditor2::replaceMode(std::size_t index, std::unique_ptr<EditMode> mode)
{
    if (index >= modes.size() || !mode) return;
    // Has to be found out before the assignment below, which destroys the old mode and would leave
    // currentMode dangling. The new mode is not initialised here, so it must arrive ready for use.
    const bool current = currentMode == modes[index].get();
    modes[index]->shutdown();
    modes[index] = std::move(mode);
    if (current) currentMode = modes[index].get();
}

void ObjectEditor2::pruneSelection()
{
    world::IObjectManager* manager = world::objectManager();
    // Rebuilt from the survivors on each run, so the id of a deselected object is dropped and
    // cannot be matched with a later object at the same address.
    std::map<world::IObject*, u32> seen;
    for (auto it = selection.begin(); it != selection.end();)
    {
        world::IObject* o = *it;
        const auto known = selectionIds.find(o);
        bool alive = o != nullptr;
        // A pointer with a remembered id is not followed until the manager returns the same object
        // for that id. If the object with id 7 is gone, the lookup no longer yields this pointer
        // and the entry is erased untouched. A pointer without an id is followed at once, so it
        // must be valid when it enters the selection.
        if (alive && known != selectionIds.end())
            // Only an object seen alive before is asked whether it still is.
            alive = manager && manager->getObjectById(known->second) == o;
        if (alive) alive = !o->isRemoved();
        if (!alive)
        {
            it = selection.erase(it);
            continue;
        }
        seen[o] = known != selectionIds.end() ? known->second : o->getObjectId();
        ++it;
    }
    selectionIds = std::move(seen);
}

world::IObject* ObjectEditor2::getHoveredObject()
{
    if (hoveredObjectId == 0) return nullptr;
    world::IObjectManager* manager = world::objectManager();
    world::IObject* o = manager ? manager->getObjectById(hoveredObjectId) : nullptr;
    return o && !o->isRemoved() ? o : nullptr;
}

void ObjectEditor2::update(f32 frameTime, const io::GameInputSnapshot*, const io::PlayerInputSnapshot*,
                           rend::IRenderView* camera)
{
    // Reset before the early returns, so an inactive editor reports no hovered object; addMousePos
    // sets it again.
    hoveredObjectId = 0;
    if (!active || !initialised || !camera) return;
    io::InputDeviceManager* devices = inputDevices ? inputDevices : io::inputDeviceManager();
    if (!devices) return;
    auto* keyboard = queryInterfaceAs<io::IKeyboardDevice>(devices->getDevice(io::IDFKeyboard));
    if (!keyboard) return;

    // Comes before the first object is asked for its template, since it may have been destroyed
    // since the last update.
    pruneSelection();
    if (!selection.empty())
        if (world::ObjectTemplateManager* templates = world::objectTemplateManager())
            templates->setActiveTemplate(selection.front()->getTemplate());

    // Typed characters, then one more call with 0.
    for (;;)
    {
        u8 c = 0;
        if (!kv::characterQueue().pop(c)) c = 0;
        addKeyUp(c, 0, camera);
        // Space switches the mouse between camera and cursor, and the cursor starts again from the
        // centre. The key has already gone to the current mode by then.
        if (c == ' ')
        {
            cameraPassThrough = !cameraPassThrough;
            cursorX = cursorY = previousCursorX = previousCursorY = 0.0f;
        }
        if (c == 0) break;
    }

    u32 bits = 0;
    if (keyboard->isKeyDown(KeyV)) bits |= EditModifier::VKey;
    if (keyboard->isKeyDown(KeyLeftAlt) || keyboard->isKeyDown(KeyRightAlt)) bits |= EditModifier::Alt;
    if (keyboard->isKeyDown(KeyLeftCtrl) || keyboard->isKeyDown(KeyRightCtrl)) bits |= EditModifier::Ctrl;
    if (keyboard->isKeyDown(KeyLeftShift) || keyboard->isKeyDown(KeyRightShift)) bits |= EditModifier::Shift;

    auto* mouse = queryInterfaceAs<io::IAxisDevice>(devices->getDevice(io::IDFMouse));
    if (!mouse) return;

    // The update that sees the press only starts the timer; later ones count it down, and Held
    // stays set from the moment it runs out until the release.
    if (mouse->isButtonDown(MouseLeftButton))
    {
        if (leftHeld)
        {
            leftHoldTimer -= frameTime;
            if (leftHoldTimer <= 0.0f) bits |= EditModifier::Held;
        }
        else
        {
            leftHeld = true;
            leftHoldTimer = HoldDelay;
        }
    }
    else
        leftHeld = false;

    // The value is a divisor, so a smaller one is faster: Ctrl with 10 moves the cursor 2.5 times
    // as fast as the normal 25, Shift with 100 at a quarter of the speed. Ctrl wins when both are
    // down.
    f32 sensitivity = mouseSensitivity;
    if (bits & EditModifier::Ctrl)
        sensitivity = fastMouseSensitivity;
    else if (bits & EditModifier::Shift)
        sensitivity = slowMouseSensitivity;
    lastSensitivity = sensitivity;
    lastModifiers = bits;

    // An axis value of 500 over 0.02 s at sensitivity 25 moves the cursor by 0.4, in a range of -1
    // to 1. The vertical axis is negated because cursorY grows upwards.
    f32 dx = mouse->getAxis(0, false) * frameTime / sensitivity;
    f32 dy = -mouse->getAxis(1, false) * frameTime / sensitivity;
    if (invertMouseOn) dy = -dy;
    // With the cursor driven the shell hands the game an empty player input instead
    // (takesPlayerInput), so the player and the camera stay still.
    if (cameraPassThrough) dx = dy = 0.0f;

    // Called even when the cursor stands still, so the label under it is looked up again after the
    // reset at the top.
    addMousePos(cursorX + dx, cursorY + dy, bits, camera);
    // Presses and releases since the last update: the devices are sampled at their own rate,
    // so between two frames they may have been updated several times or not at all.
    const bool leftDown = mouse->isButtonDown(MouseLeftButton);
    const bool rightDown = mouse->isButtonDown(MouseRightButton);
    if (leftDown != leftWasDown) addMouseLeft(leftDown, bits, camera);
    if (rightDown != rightWasDown)
    {
        // A change of the right button restarts the hold delay: with the left button still down,
        // the next update sets the timer anew.
        leftHeld = false;
        currentMode->onRightButton(rightDown, bits, &randomize, &selection, camera);
        pruneSelection();
    }
    leftWasDown = leftDown;
    rightWasDown = rightDown;
}

void ObjectEditor2::addMousePos(f32 x, f32 y, u32 modifiers, rend::IRenderView* camera)
{
    if (!currentMode) return;
    previousCursorX = cursorX;
    previousCursorY = cursorY;
    cursorX = clampCursor(x);
    cursorY = clampCursor(y);
    // The mode receives the position as it was before clamping, which at the border can lie
    // outside -1 to 1.
    currentMode->onMouseMove(x, y, modifiers, &selection, camera);
    pruneSelection();

    const Vec2 screen = screenSize();
    const i32 halfWidth = i32(screen.x) / 2, halfHeight = i32(screen.y) / 2;
    // Maps -1..1 to pixels, with y turned over. On a 1024 x 768 screen the cursor (0.5, 0.5) gives
    // 512 x 1.5 = 768 and 0.5 x 384 = 192.
    cursorPixelX = i32(f32(halfWidth) * (cursorX + 1.0f));
    cursorPixelY = i32((1.0f - cursorY) * f32(halfHeight));

    // Labels react only in the mode with this name, so renaming it would switch hovering off.
    if (std::string(currentMode->getName()) != "Select") return;
    const f32 px = f32(cursorPixelX), py = f32(cursorPixelY);
    // The search does not stop at the first match, so where labels overlap the last in the list
    // wins.
    for (const LabelRect& label : nameLabels)
        if (label.left <= px && px <= label.right && label.top <= py && py <= label.bottom)
            hoveredObjectId = label.objectId;
}

void ObjectEditor2::addMouseLeft(bool down, u32 modifiers, rend::IRenderView* camera)
{
    if (!currentMode) return;
    currentMode->onLeftButton(down, modifiers, &randomize, &selection, camera);
    pruneSelection();
    if (!down) return;
    // Comes after the mode has handled the press, so a click on a name label replaces whatever the
    // mode picked behind it.
    if (world::IObject* hovered = getHoveredObject())
    {
        selection.clear();
        selection.push_back(hovered);
        pruneSelection();
    }
}

void ObjectEditor2::addMouseRight(bool down, u32 modifiers, rend::IRenderView* camera)
{
    if (!currentMode) return;
    leftHeld = false;
    currentMode->onRightButton(down, modifiers, &randomize, &selection, camera);
    pruneSelection();
}

void ObjectEditor2::addKeyUp(u32 key, u32, rend::IRenderView* camera)
{
    if (!currentMode) return;
    pruneSelection();
    currentMode->onKey(key, &selection, camera);
    pruneSelection();
    // The mode current until now has already seen the key; only then does a mode key switch over.
    // Pressing the key of the current mode activates it again, which for Move drops the grab.
    for (auto& mode : modes)
        if (mode->getKey() == key)
        {
            currentMode = mode.get();
            currentMode->activate();
        }
    switch (key)
    {
    // 8 is the backspace character. These keys work in whichever mode is current.
    case 8:
    case '.':
        deleteSelection();
        break;
    case '0':
        for (world::IObject* o : selection)
            randomizeObject(o, randomize);
        break;
    case '8':
        duplicateSelection();
        break;
    case 'R':
    case 'r':
        randomize.enabled = !randomize.enabled;
        break;
    default:
        break;
    }
}

void ObjectEditor2::setToolSensitivity(f32 value)
{
    // Reaches only the current mode; the others keep the value they had.
    if (currentMode) currentMode->setSensitivity(value);
}

void ObjectEditor2::deleteSelection()
{
    pruneSelection();
    // An object whose ancestor is selected too goes with that one; an object selected twice
    // is destroyed once.
    const std::vector<world::IObject*> doomed = independentObjects(selection);
    // Emptied before anything is destroyed, so neither list keeps pointers to the doomed objects
    // or to selected parts that go with them.
    selection.clear();
    selectionIds.clear();
    for (world::IObject* o : doomed)
        o->destroy();
}

void ObjectEditor2::duplicateSelection()
{
    pruneSelection();
    // The selection is walked as it stands, without the reduction made for deleting, so a part
    // selected along with its parent gets a call of its own.
    for (world::IObject* o : selection)
        createInPlaceOf(o->getTemplate(), o);
}
} // namespace vesk::tyr3::tool
