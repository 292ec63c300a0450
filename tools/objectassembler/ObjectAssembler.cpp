/*
 * Reads mouse and keyboard once per update and turns them into selection changes, mode switches,
 * template rebuilds and calls on the current edit mode. The update makes the modes on first use,
 * aligns the template manager's active template with the selection, handles typed characters, then
 * released function keys, and moves the cursor before it reports button changes, so a click acts
 * at the new position. The selection is kept as object ids and resolved to live pointers for each
 * call, because a rebuild or removal may end an object between two updates. Hierarchy lines under
 * the cursor take left clicks before the mode does.
 */
#include "tools/objectassembler/ObjectAssembler.h"
#include "tools/objectassembler/AssemblerModes.h"
#include "tools/objectassembler/TemplateRebuild.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/RendererTypes.h"
#include "KVMainNewRend/FrameLoop.h"
#include "console/ConsoleBinding.h"
#include "console/ConsoleTypes.h"
#include "console/IConsole.h"
#include "foundation/ClassRegistry.h"
#include "foundation/Log.h"
#include "input/InputDevice.h"
#include "input/InputVocabulary.h"
#include "io/InputDeviceManager.h"
#include "tools/editor/Editor.h"
#include "tools/handler/ToolModule.h"
#include "world/IObject.h"
#include "world/IObjectManager.h"
#include "world/IObjectTemplate.h"
#include "world/ObjectTemplateManager.h"

#include <algorithm>

namespace vesk::tyr3::tool
{
namespace
{
// Keyboard scan codes; the right-hand keys carry the extended bit 0x80.
constexpr u32 KeyV = 0x2F;
constexpr u32 KeyLeftAlt = 0x38, KeyRightAlt = 0xB8;
constexpr u32 KeyLeftCtrl = 0x1D, KeyRightCtrl = 0x9D;
// Unlike right Alt and right Ctrl, right Shift has a code of its own without the extended bit.
constexpr u32 KeyLeftShift = 0x2A, KeyRightShift = 0x36;
constexpr u32 KeyF5 = 0x3F, KeyF7 = 0x41, KeyF8 = 0x42, KeyF9 = 0x43, KeyF11 = 0x57;
constexpr u32 MouseLeftButton = 1, MouseRightButton = 2;

KV_REGISTER_CLASS(toolClasses, ObjectAssembler, ObjectAssembler::ClassId, "vesk.tyr3.tool.ObjectAssembler");

f32 clampCursor(f32 v)
{
    return std::clamp(v, -1.0f, 1.0f);
}

// Id 0 stands for no object. An object that is still registered but already marked removed counts
// as gone, so callers get either a usable pointer or null.
world::IObject* liveObject(u32 id)
{
    world::IObjectManager* objects = world::objectManager();
    world::IObject* o = id && objects ? objects->getObjectById(id) : nullptr;
    return o && !o->isRemoved() ? o : nullptr;
}

// The editor's reload of a template is ours, physics on.
class AssemblerReloader final : public ITemplateReloader
{
public:
    void reloadTemplate(IObjectTemplate* t, bool physics) override { rebuildTemplateObjects(t, physics); }
};

// The constant exists only so that its initialiser runs during static initialisation. The reloader
// is a function-local static because the installed pointer must stay valid after the lambda
// returns.
const bool reloaderInstalled = []
{
    static AssemblerReloader reloader;
    installTemplateReloader(&reloader);
    return true;
}();

// Gates the console method below: its body uses activeObjectAssembler() without a null check and
// relies on this condition.
bool hasObjectAssembler()
{
    return activeObjectAssembler() != nullptr;
}

KV_CONSOLE_OBJECT(objectAssemblerObject, toolConsoleMethods, "ObjectAssembler", io::ConsoleAccess::Full);
KV_CONSOLE_METHOD(objectAssemblerObject, "addModifiedTemplate",
                  [](const std::string& name)
                  {
                      // One word: a name with spaces is cut at the first.
                      std::string word;
                      io::readConsoleWord(name, word);
                      activeObjectAssembler()->addModifiedTemplate(word);
                  },
                  {.active = &hasObjectAssembler});
} // namespace

// The cast gives null both when no tool is current and when the current one is of another class.
ObjectAssembler* activeObjectAssembler()
{
    return dynamic_cast<ObjectAssembler*>(objectAssemblerCurrentTool());
}

ObjectAssembler::ObjectAssembler() = default;

ObjectAssembler::~ObjectAssembler()
{
    // Another assembler may have become the current tool meanwhile, so the shared pointer is
    // cleared only if it still refers to this one.
    if (objectAssemblerCurrentTool() == this) objectAssemblerCurrentTool() = nullptr;
    for (auto& mode : modes)
        mode->shutdown();
    for (rend::VertexBlock** block : {&cornerMarkerBlocks[0], &cornerMarkerBlocks[1], &crosshairBlock})
        releaseMarkerBlock(*block);
}

IBase* ObjectAssembler::queryInterface(u32 iid)
{
    // IBase is answered through the ITool base, so asking for either gives the same base object;
    // IToolShellState is a separate base with its own pointer.
    if (iid == IBase::IID || iid == kv::ITool::IID) return static_cast<kv::ITool*>(this);
    if (iid == IToolShellState::IID) return static_cast<IToolShellState*>(this);
    return nullptr;
}

// Called from update while initialised is false. The flag is set last, after the modes and marker
// blocks exist, and currentMode is a plain pointer into modes, which owns the objects.
void ObjectAssembler::init()
{
    cursorX = cursorY = previousCursorX = previousCursorY = 0.0f;
    cursorPixelX = cursorPixelY = 0;
    hoveredObjectId = 0;
    physicsEnabled = true;
    showTree = true;
    modes = createAssemblerModes();
    for (auto& mode : modes)
        mode->init();
    currentMode = modes.front().get();
    crosshairBlock = makeMarkerBlock(ObjectEditor2::crosshairVertices());
    cornerMarkerBlocks[0] =
        makeMarkerBlock(ObjectEditor2::cornerMarkerVertices(ObjectEditor2::OtherCornerColour));
    cornerMarkerBlocks[1] =
        makeMarkerBlock(ObjectEditor2::cornerMarkerVertices(ObjectEditor2::FirstCornerColour));
    initialised = true;
}

void ObjectAssembler::replaceMode(std::size_t index, std::unique_ptr<EditMode> mode)
{
    if (index >= modes.size() || !mode) return;
    // Must be read before the assignment destroys the old mode, as currentMode would then point to
    // a deleted object. The new mode gets neither init nor activate here.
    const bool current = currentMode == modes[index].get();
    modes[index]->shutdown();
    modes[index] = std::move(mode);
    if (current) currentMode = modes[index].get();
}

// Test is recognised by its slot, the fourth, not by its key or name. Before init the list is
// empty and the answer is false.
bool ObjectAssembler::isTestMode() const
{
    return modes.size() == 4 && currentMode == modes[3].get();
}

bool ObjectAssembler::hoversTree() const
{
    return !modes.empty() && (currentMode == modes[0].get() || isTestMode());
}

// Ids of vanished objects are left out of the result but stay in the member; withSelection is what
// drops them for good. The pointers are meant for immediate use, not for keeping.
ObjectSelection ObjectAssembler::getSelection() const
{
    ObjectSelection live;
    for (u32 id : selection)
        if (world::IObject* o = liveObject(id)) live.push_back(o);
    return live;
}

void ObjectAssembler::select(world::IObject* object)
{
    selection.clear();
    if (object) selection.push_back(object->getObjectId());
}

// The call may add, remove or reorder entries in the list it gets. Afterwards the stored ids are
// rebuilt from that list, so a select() made inside the call would be overwritten.
void ObjectAssembler::withSelection(const std::function<void(ObjectSelection&)>& call)
{
    ObjectSelection live = getSelection();
    call(live);
    selection.clear();
    for (world::IObject* o : live)
        if (o && !o->isRemoved()) selection.push_back(o->getObjectId());
}

bool ObjectAssembler::isExpanded(u32 objectId) const
{
    // Looks the id up with find rather than the index operator, so that asking does not add an
    // entry; an unknown id counts as closed.
    const auto it = expandedObjects.find(objectId);
    return it != expandedObjects.end() && it->second;
}

world::IObject* ObjectAssembler::getHoveredObject() const
{
    return liveObject(hoveredObjectId);
}

world::IObject* ObjectAssembler::getRootObject(world::IObject* object)
{
    if (!object) return nullptr;
    while (world::IObject* parent = object->getParent())
        object = parent;
    return object;
}

// Counts on from the value passed in: with children of ids 7, 9 and 12 and position 0, id 12 gives
// 2. An id that is not among them adds the full number of children, 3 here, and the result is
// still true.
bool ObjectAssembler::findChildPosition(world::IObject* parent, i32 objectId, i32& position)
{
    for (world::IObject* child = parent ? parent->getFirstChild() : nullptr; child;
         child = child->getNextSibling())
    {
        if (i32(child->getObjectId()) == objectId) break;
        ++position;
    }
    return true;
}

void ObjectAssembler::addModifiedTemplate(const std::string& name)
{
    // The names go into console lines again.
    if (!io::isSafeConsoleWord(name))
    {
        KV_LOG_ERROR << "objectAssembler.addModifiedTemplate: the template name \"" << name
                     << "\" is not one plain word; refused";
        return;
    }
    if (std::find(modifiedTemplates.begin(), modifiedTemplates.end(), name) == modifiedTemplates.end())
        modifiedTemplates.push_back(name);
}

void ObjectAssembler::saveActiveTemplate()
{
    world::ObjectTemplateManager* templates = world::objectTemplateManager();
    world::IObjectTemplate* t = templates ? templates->getActiveTemplate() : nullptr;
    if (!t)
    {
        KV_LOG_AT(LogWarning) << "ObjectAssembler: no active template to save";
        return;
    }
    Editor::instance().saveTemplateScripts(t, SavedTemplateFolder);
}

void ObjectAssembler::followSelection()
{
    world::ObjectTemplateManager* templates = world::objectTemplateManager();
    world::IObjectManager* objects = world::objectManager();
    if (!templates || !objects) return;
    // The last selected object decides. With a wheel selected under a car, Test mode activates the
    // wheel's template and the other modes the car's. An empty selection leaves the active
    // template as it is.
    const ObjectSelection live = getSelection();
    if (!live.empty())
    {
        world::IObject* last = live.back();
        world::IObject* owner = isTestMode() ? last : getRootObject(last);
        templates->setActiveTemplate(owner->getTemplate());
    }
    // Outside Test mode the active template must have at least one object that is not removed;
    // otherwise it is reset, so that the tool does not go on working on a template with nothing in
    // the world.
    if (isTestMode()) return;
    world::IObjectTemplate* t = templates->getActiveTemplate();
    bool living = false;
    if (t)
        for (const auto& [id, o] : *objects->getObjects())
            if (o->getTemplate() == t && !o->isRemoved())
            {
                living = true;
                break;
            }
    if (!living) templates->setActiveTemplate(nullptr);
}

// Passes null on when there is no manager or no active template, so rebuildTemplateObjects has to
// cope with null.
void ObjectAssembler::rebuild(bool physics)
{
    world::ObjectTemplateManager* templates = world::objectTemplateManager();
    rebuildTemplateObjects(templates ? templates->getActiveTemplate() : nullptr, physics);
}

void ObjectAssembler::update(f32 timeStep, const io::GameInputSnapshot*, const io::PlayerInputSnapshot*,
                             rend::IRenderView* camera)
{
    // Cleared before the early returns, since setCursor only ever sets it; otherwise a line
    // hovered earlier would still take clicks.
    hoveredObjectId = 0;
    if (!initialised) init();
    if (!active || !camera) return;
    io::InputDeviceManager* devices = inputDevices ? inputDevices : io::inputDeviceManager();
    if (!devices) return;
    auto* keyboard = queryInterfaceAs<io::IKeyboardDevice>(devices->getDevice(io::IDFKeyboard));
    auto* mouse = queryInterfaceAs<io::IAxisDevice>(devices->getDevice(io::IDFMouse));
    if (!keyboard || !mouse) return;

    followSelection();

    // Characters are taken until the queue is empty or a zero is read. Each goes to the current
    // mode first and only then may switch modes, so a newly chosen mode does not receive the key
    // that chose it.
    for (u8 c = 0; kv::characterQueue().pop(c) && c != 0;)
    {
        withSelection([&](ObjectSelection& s) { currentMode->onKey(c, &s, camera); });
        for (auto& mode : modes)
            if (mode->getKey() == c)
            {
                currentMode = mode.get();
                currentMode->activate();
            }
        if (c == ' ')
        {
            // The cursor returns to the centre on switching in either direction.
            cameraPassThrough = !cameraPassThrough;
            cursorX = cursorY = previousCursorX = previousCursorY = 0.0f;
        }
    }

    u32 modifiers = keyboard->isKeyDown(KeyV) ? EditModifier::VKey : EditModifier::None;
    if (keyboard->isKeyDown(KeyLeftAlt) || keyboard->isKeyDown(KeyRightAlt)) modifiers |= EditModifier::Alt;
    if (keyboard->isKeyDown(KeyLeftCtrl) || keyboard->isKeyDown(KeyRightCtrl))
        modifiers |= EditModifier::Ctrl;
    if (keyboard->isKeyDown(KeyLeftShift) || keyboard->isKeyDown(KeyRightShift))
        modifiers |= EditModifier::Shift;

    // A function key acts when it is let go.
    auto released = [&](u32 key)
    {
        const bool down = keyboard->isKeyDown(key);
        const bool wasDown = std::exchange(keysDown[key], down);
        return wasDown && !down;
    };
    // All five keys are polled up front, so that each stored state is refreshed whatever the
    // actions below do.
    const bool f5 = released(KeyF5), f7 = released(KeyF7), f8 = released(KeyF8), f9 = released(KeyF9),
               f11 = released(KeyF11);
    if (f5)
    {
        selection.clear();
        rebuild(true);
        modifiedTemplates.clear();
    }
    if (f7 && !isTestMode())
        if (world::ObjectTemplateManager* templates = world::objectTemplateManager();
            templates && templates->getActiveTemplate() && io::mainConsole)
        {
            std::string out;
            io::mainConsole->executeProgramText("ObjectTemplate.saveInSeparateFile 1\n", out);
        }
    if (f8) showTree = !showTree;
    if (f9) saveActiveTemplate();
    if (f11)
    {
        selection.clear();
        modifiedTemplates.clear();
        // The flag is set before the rebuild when physics comes back, but cleared after it when
        // physics goes off, so it reads true during both rebuilds.
        if (!physicsEnabled)
        {
            physicsEnabled = true;
            rebuild(true);
        }
        else
        {
            rebuild(false);
            physicsEnabled = false;
        }
    }

    // Movement is scaled by time: an axis value of 30 over 0.02 s gives 30 / 10 * 0.02 = 0.06 in
    // cursor units. The vertical axis is negated because the cursor's y grows upwards.
    f32 dx = mouse->getAxis(0, false) * (1.0f / MouseDivisor) * timeStep;
    f32 dy = -mouse->getAxis(1, false) * (1.0f / MouseDivisor) * timeStep;
    // While the tool drives the cursor the shell gives the player an empty input
    // (takesPlayerInput), so the camera and the player stay still.
    if (cameraPassThrough) dx = dy = 0.0f;
    setCursor(cursorX + dx, cursorY + dy, modifiers, camera);

    const bool leftDown = mouse->isButtonDown(MouseLeftButton);
    const bool rightDown = mouse->isButtonDown(MouseRightButton);
    const bool leftChanged = leftDown != leftWasDown, rightChanged = rightDown != rightWasDown;
    // Button states are stored before the pass-through return, so a button already held when the
    // cursor takes over is not reported as a new press.
    leftWasDown = leftDown;
    rightWasDown = rightDown;
    if (cameraPassThrough) return;
    if (leftChanged) onLeftButton(leftDown, modifiers, camera);
    if (rightChanged)
        withSelection([&](ObjectSelection& s)
                      { currentMode->onRightButton(rightDown, modifiers, &randomize, &s, camera); });
}

void ObjectAssembler::setCursor(f32 x, f32 y, u32 modifiers, rend::IRenderView* camera)
{
    if (!currentMode) return;
    previousCursorX = cursorX;
    previousCursorY = cursorY;
    cursorX = clampCursor(x);
    cursorY = clampCursor(y);
    u32 width = screenWidth, height = screenHeight;
    // The renderer is asked only when both sizes are 0. If it has no display mode either, the
    // pixel position stays 0, 0.
    if (width == 0 && height == 0)
        if (rend::IRenderer* renderer = rend::getRenderer())
            if (const rend::DisplayModeRecord* display = renderer->getCurrentDisplayMode())
            {
                width = display->width;
                height = display->height;
            }
    // Maps -1..1 to pixels with y turned over, as pixel rows count downwards. On an 800 x 600
    // screen the cursor (0.5, 0.5) gives 1.5 * 400 = 600 and 0.5 * 300 = 150.
    const i32 halfWidth = i32(width / 2), halfHeight = i32(height / 2);
    cursorPixelX = i32((cursorX + 1.0f) * f32(halfWidth));
    cursorPixelY = i32((1.0f - cursorY) * f32(halfHeight));
    if (hoversTree())
    {
        const f32 px = f32(cursorPixelX), py = f32(cursorPixelY);
        // Label edges count as inside, and where labels overlap the last one in the list wins.
        for (const LabelRect& label : treeLabels)
            if (label.left <= px && px <= label.right && label.top <= py && py <= label.bottom)
                hoveredObjectId = label.objectId;
    }
    // The mode gets x and y as passed in, not the clamped cursor: at the right edge a step of 0.02
    // arrives as 1.02 while the cursor stays at 1.0.
    withSelection([&](ObjectSelection& s) { currentMode->onMouseMove(x, y, modifiers, &s, camera); });
}

void ObjectAssembler::onLeftButton(bool down, u32 modifiers, rend::IRenderView* camera)
{
    if (!currentMode) return;
    // A line is hovered only in Select and Test mode, so in Rotate and Move the clicks go on to
    // the mode.
    world::IObject* hovered = getHoveredObject();
    if (!hovered)
    {
        withSelection([&](ObjectSelection& s)
                      { currentMode->onLeftButton(down, modifiers, &randomize, &s, camera); });
        return;
    }
    if (down)
    {
        // A first press creates the entry as false and turns it to open. The release leaves it
        // alone but selects again, replacing the whole selection whatever the modifiers.
        bool& open = expandedObjects[hovered->getObjectId()];
        open = !open;
    }
    select(hovered);
}
} // namespace vesk::tyr3::tool
