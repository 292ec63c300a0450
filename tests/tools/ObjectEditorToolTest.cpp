// The object editor: made and activated by the tool handler, its first render, the typed
// characters, hot keys and mouse of its update over input devices of our own, the input
// operations, the selection commands, the display through a recording font and the boxes it
// drew, and the console object "ObjectEditor".
#include "EditorTestSupport.h"
#include "LensView.h"
#include "ToolTestInput.h"

#include "KVMainNewRend/FrameLoop.h"
#include "KVMainNewRend/services/FxService.h"
#include "foundation/Random.h"
#include "input/InputDevice.h"
#include "input/InputVocabulary.h"
#include "io/InputDeviceManager.h"
#include "tools/handler/ToolHandler.h"
#include "tools/objecteditor/ObjectEditor.h"
#include "world/IObjectManager.h"
#include "world/ObjectTemplateManager.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;
using tool::ObjectEditor2;
namespace Mod = tool::EditModifier;
using tooltest::FakeDevices;
using tooltest::FakeMouse;
using tooltest::ModeCall;
using tooltest::RecordingFont;
using tooltest::RecordingMode;

namespace
{
// Indexed in step with ModeKeys and in the order of the editor's own getModes(), which the first
// test compares entry by entry. Adding, removing or moving a mode means changing both arrays and
// the literal 8 in the loops that walk them.
const char* const ModeNames[8] = {"Select", "Move",   "Rotate", "Scale (group)",
                                  "Link",   "Delete", "Create", "Replace"};
// The keys don't follow the list order: Link is '9', Delete '6' and Create '5'. '8' is missing on
// purpose, because it duplicates the selection instead of choosing a mode.
const u32 ModeKeys[8] = {'1', '2', '3', '4', '9', '6', '5', '7'};

// A fresh active tool, initialised by its first render, reading our devices.
class ObjectEditorTest : public editortest::EditorFixture
{
protected:
    // The order matters. The character queue is shared by the whole process, so it is emptied
    // before this tool can read it. The tool is active before any console line needs it, and the
    // first render creates the eight modes that recordModes() replaces by index. The rock template
    // made last is what place("rock", ...) relies on.
    ObjectEditorTest()
    {
        kv::characterQueue().clear();
        tool->setInputDevices(devices.get());
        tool->setActive(true);
        tool->render(&font, view.get());
        lines("ObjectTemplate.create SimpleObject rock");
    }
    ~ObjectEditorTest() override
    {
        // Deactivating clears the pointer behind activeObjectEditor(), so a later test doesn't
        // find this fixture's tool. The second clearing drops characters a test typed but the tool
        // didn't take, as happens when update gets no camera.
        tool->setActive(false);
        kv::characterQueue().clear();
    }

    // The eight modes replaced by recording ones of the same names and keys.
    void recordModes()
    {
        // Each recording mode is handed over to the tool, and all eight write to the one calls
        // list, so the order of calls across different modes can be checked. Tests that need real
        // mode behaviour leave this out.
        for (std::size_t i = 0; i < 8; ++i)
            tool->replaceMode(i, std::make_unique<RecordingMode>(calls, ModeNames[i], ModeKeys[i]));
    }
    // Each text has the form "mode name:event", such as "Select:key 52". Positions and modifiers
    // are left out here; tests that need them read the ModeCall entries directly.
    std::vector<std::string> callTexts() const
    {
        std::vector<std::string> texts;
        for (const ModeCall& c : calls)
            texts.push_back(c.text);
        return texts;
    }
    // Goes through the console as a user would, with the position written as x/y/z. The created
    // object becomes the active one, which is how it is found again, and console lines that
    // follow, such as Object.rotation, apply to it.
    IObject* place(const char* templateName, const char* position)
    {
        lines(std::string("Object.create ") + templateName + " " + position);
        return manager().getActiveObject();
    }
    // The default step of 0.125 s is exact in binary, and the hold test counts on it: two steps
    // pass a fifth of a second, one does not. The view must be given, since update does nothing
    // without a camera.
    void frame(f32 time = 0.125f) { tool->update(time, nullptr, nullptr, view.get()); }
    void type(const std::string& text)
    {
        // The cast to u8 keeps a character above 127 from becoming negative where char is signed.
        // The characters wait in the queue until the next frame().
        for (char c : text)
            kv::characterQueue().push(u8(c));
    }
    u32 objectCount() const { return u32(manager().getObjects()->size()); }

    RefPtr<ObjectEditor2> tool{new ObjectEditor2};
    RefPtr<FakeDevices> devices{new FakeDevices};
    RefPtr<editortest::LensView> view{new editortest::LensView(1.5707964f, 0.1f, 0.75f)};
    RecordingFont font;
    std::vector<ModeCall> calls;
};

TEST(ObjectEditorTool, MadeAndActivatedByTheToolHandlerAndInitialisedByItsFirstRender)
{
    // This test builds everything itself instead of using the fixture, because the fixture has
    // already activated and rendered its tool, and the states before those steps are what is
    // checked here.
    tool::ToolHandler handler;
    ASSERT_TRUE(handler.addTool("ObjectEditor"));
    EXPECT_FALSE(handler.editorLinesShown()) << "added, not active";
    auto* made = dynamic_cast<ObjectEditor2*>(handler.getTools().front());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getClassId(), 241001u);
    // The cast to ITool is needed for a fair comparison: queryInterface hands back the interface's
    // address, which may differ from that of the whole object.
    EXPECT_EQ(made->queryInterface(kv::ITool::IID), static_cast<kv::ITool*>(made));
    EXPECT_EQ(made->queryInterface(12345), nullptr);

    ASSERT_TRUE(handler.setToolActive("ObjectEditor", true));
    EXPECT_EQ(tool::activeObjectEditor(), made);
    EXPECT_TRUE(made->isActive());

    // Nothing works before the first render, even while active.
    kv::characterQueue().clear();
    // '2' is the key of the Move mode, so an initialised editor would take it from the queue.
    // Finding it still there shows that update returned before reading any input.
    kv::characterQueue().push('2');
    RefPtr<editortest::LensView> view(new editortest::LensView(1.5707964f, 0.1f, 0.75f));
    made->update(0.1f, nullptr, nullptr, view.get());
    u8 left = 0;
    EXPECT_TRUE(kv::characterQueue().pop(left)) << "the typed character is still there";
    EXPECT_TRUE(made->getModes().empty());
    EXPECT_EQ(made->getCurrentMode(), nullptr);

    // The first render initialises even inactive and without a camera.
    made->setActive(false);
    EXPECT_EQ(tool::activeObjectEditor(), nullptr);
    RecordingFont font;
    // The null view shows that initialising doesn't depend on a camera, and the inactive state
    // that it doesn't depend on activation. Drawing is a separate step, hence the empty font
    // afterwards.
    made->render(&font, nullptr);
    EXPECT_TRUE(made->isInitialised());
    EXPECT_TRUE(font.texts.empty()) << "nothing is drawn while inactive";
    ASSERT_EQ(made->getModes().size(), 8u);
    for (std::size_t i = 0; i < 8; ++i)
    {
        EXPECT_STREQ(made->getModes()[i]->getName(), ModeNames[i]);
        EXPECT_EQ(made->getModes()[i]->getKey(), ModeKeys[i]);
    }
    EXPECT_STREQ(made->getCurrentMode()->getName(), "Select");
    EXPECT_TRUE(made->isCameraPassThrough());
    EXPECT_EQ(made->getMouseSensitivity(), 25.0f);

    // Active again: the shell's status lines come from it, and a typed space takes the mouse
    // from the player.
    ASSERT_TRUE(handler.setToolActive("ObjectEditor", true));
    EXPECT_EQ(handler.getStatusText(1), "Edit mode: Select");
    EXPECT_EQ(handler.getStatusText(2), "Randomize: off");
    // Being active is not enough to take the player's input. While pass-through is on, the mouse
    // still turns the view; the typed space below turns it off, and the handler's answer changes
    // with it.
    EXPECT_FALSE(handler.toolTakesPlayerInput());
    EXPECT_TRUE(handler.editorLinesShown()) << "its lines show while the mouse turns the view";
    RefPtr<FakeDevices> devices(new FakeDevices);
    made->setInputDevices(devices.get());
    kv::characterQueue().clear();
    kv::characterQueue().push(' ');
    made->update(0.1f, nullptr, nullptr, view.get());
    EXPECT_TRUE(handler.toolTakesPlayerInput());
    handler.unactivateAllTools();
    EXPECT_FALSE(handler.toolTakesPlayerInput());
    EXPECT_FALSE(handler.editorLinesShown());
    EXPECT_EQ(handler.getStatusText(1), "");
}

TEST(ObjectEditorTool, MarkerVertices)
{
    // Two lines of two vertices each, one horizontal and one vertical, crossing at the origin and
    // spanning -1 to 1.
    const std::vector<tool::MarkerVertex> cross = ObjectEditor2::crosshairVertices();
    ASSERT_EQ(cross.size(), 4u);
    EXPECT_TRUE(cross[0].position == Vec3(-1, 0, 0) && cross[1].position == Vec3(1, 0, 0));
    EXPECT_TRUE(cross[2].position == Vec3(0, -1, 0) && cross[3].position == Vec3(0, 1, 0));
    for (const auto& v : cross)
        EXPECT_EQ(v.colour, 0xFF00FF00u);

    const std::vector<tool::MarkerVertex> corners = ObjectEditor2::cornerMarkerVertices(0xFF80FF00u);
    // Eight corners with three strokes of two ends each give 8 * 3 * 2 = 48 vertices, so the
    // vertices of corner n begin at n * 6.
    ASSERT_EQ(corners.size(), 48u);
    // Corner 5: x and z at +1, y at -1; strokes a tenth of an edge inward along x, y and z.
    const tool::MarkerVertex* c5 = &corners[5 * 6];
    // The box edge runs from -1 to 1 and is 2 long, so a tenth of it is 0.2. Inward means towards
    // zero: x and z go from 1 to 0.8, while y goes from -1 to -0.8.
    const Vec3 corner(1, -1, 1);
    EXPECT_TRUE(c5[0].position == corner && c5[2].position == corner && c5[4].position == corner);
    EXPECT_TRUE(c5[1].position == Vec3(0.8f, -1, 1));
    EXPECT_TRUE(c5[3].position == Vec3(1, -0.8f, 1));
    EXPECT_TRUE(c5[5].position == Vec3(1, -1, 0.8f));
    for (const auto& v : corners)
        EXPECT_EQ(v.colour, 0xFF80FF00u);
}

TEST_F(ObjectEditorTest, HotKeysSwitchModesAndTheStatusLineNamesThem)
{
    recordModes();
    IObject* rock = place("rock", "1/2/3");
    tool->getSelection().push_back(rock);
    const u32 before = objectCount();
    // Creating a second template makes it the active one. Without this step the rock's template
    // would still be active, and the check after the key press would pass even if the key did
    // nothing to it.
    lines("ObjectTemplate.create SimpleObject other");
    ASSERT_NE(templates().getActiveTemplate(), rock->getTemplate());

    type("4");
    // One frame runs the whole path: the character '4' (code 52) is taken from the queue, the mode
    // changes, and the closing key 0 and the mouse motion go to the new mode. The motion is
    // reported even though the mouse axes are at zero.
    frame();
    EXPECT_EQ(templates().getActiveTemplate(), rock->getTemplate()) << "the first selected object's template";
    EXPECT_STREQ(tool->getCurrentMode()->getName(), "Scale (group)");
    EXPECT_EQ(tool->getStatusText(1), "Edit mode: Scale (group)");
    EXPECT_EQ(tool->getStatusText(2), "Randomize: off");
    EXPECT_EQ(tool->getStatusText(0), "");
    // The old mode got the key, the new one its activation, then every mode the closing 0.
    EXPECT_EQ(callTexts(), (std::vector<std::string>{"Select:key 52", "Scale (group):activate",
                                                     "Scale (group):key 0", "Scale (group):move"}));

    // The loop starts at Select while Scale is current, and neighbouring entries differ, so each
    // step is a real change of mode. Clearing first leaves two calls per step: the key to the old
    // mode, then the activation of the new one. The loop ends in Replace, which the checks below
    // expect.
    for (std::size_t i = 0; i < 8; ++i)
    {
        calls.clear();
        tool->addKeyUp(ModeKeys[i], 0, view.get());
        EXPECT_STREQ(tool->getCurrentMode()->getName(), ModeNames[i]);
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[1].text, std::string(ModeNames[i]) + ":activate");
    }
    // '8' duplicates and keeps the mode.
    tool->addKeyUp('8', 0, view.get());
    EXPECT_STREQ(tool->getCurrentMode()->getName(), "Replace");
    EXPECT_EQ(objectCount(), before + 1);
    EXPECT_EQ(tool->getSelection().size(), 1u) << "the source stays selected";
    // A code without a meaning changes nothing.
    tool->addKeyUp(1001, 0, nullptr);
    EXPECT_STREQ(tool->getCurrentMode()->getName(), "Replace");
    EXPECT_EQ(objectCount(), before + 1);

    // 'R' and 'r' flip the randomisation switch.
    tool->addKeyUp('R', 0, view.get());
    EXPECT_EQ(tool->getStatusText(2), "Randomize: on");
    tool->addKeyUp('r', 0, view.get());
    EXPECT_EQ(tool->getStatusText(2), "Randomize: off");
}

TEST_F(ObjectEditorTest, ATypedSpaceSwitchesPassThroughAndRecentresTheCursor)
{
    recordModes();
    // The cursor is moved off centre first so that the recentring can be seen. Without it the next
    // frame would end at x = 0.5 + 0.2 = 0.7 instead of 0.2.
    tool->addMousePos(0.5f, -0.25f, 0, view.get());
    devices->mouse->axes[0] = 10.0f;
    type(" ");
    frame(0.5f);
    EXPECT_FALSE(tool->isCameraPassThrough());
    // The space recentred the cursor; the motion of the same frame then moved it.
    EXPECT_FLOAT_EQ(tool->getCursor().x, 10.0f * 0.5f / 25.0f);
    // The previous cursor holds the position before the motion, here the centre set by the space.
    // This shows that typed characters are handled before the mouse within a frame.
    EXPECT_FLOAT_EQ(tool->getPreviousCursor().x, 0.0f);

    // With x at rest and 10 on the y axis, the step is again 10 * 0.5 / 25 = 0.2. It is subtracted
    // from y, giving -0.2; after the inversion the same step is added and brings y back to 0.
    devices->mouse->axes[0] = 0.0f;
    devices->mouse->axes[1] = 10.0f;
    frame(0.5f);
    EXPECT_FLOAT_EQ(tool->getCursor().y, -0.2f) << "mouse down is cursor down";
    tool->invertMouse();
    frame(0.5f);
    EXPECT_FLOAT_EQ(tool->getCursor().y, 0.0f) << "inverted";
    tool->invertMouse();

    // The y axis still reads 10 during this frame. The cursor nevertheless ends at exactly zero,
    // because the space recentres it and motion doesn't move it once pass-through is on.
    type(" ");
    frame(0.5f);
    EXPECT_TRUE(tool->isCameraPassThrough());
    EXPECT_EQ(tool->getCursor().x, 0.0f);
    EXPECT_EQ(tool->getCursor().y, 0.0f) << "the camera has the mouse again";
}

TEST_F(ObjectEditorTest, HoldingTheLeftButtonSetsHeldAfterAFifthOfASecond)
{
    recordModes();
    // held is a bit mask: 1 is the left button, 2 the right, and so 3 both. The tool has to work
    // out presses and releases by comparing it from one frame to the next.
    FakeMouse& mouse = *devices->mouse;
    mouse.held = 1;
    // The frame that finds the press starts the count of 0.2 s but takes nothing from it. The
    // second frame leaves 0.2 - 0.125 = 0.075 s, and the third passes zero and sets Held.
    frame(0.125f);
    EXPECT_EQ(tool->getLastModifiers() & Mod::Held, 0u);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().text, "Select:left down") << "a button found down is a press";
    frame(0.125f); // 0.075 s left
    EXPECT_EQ(tool->getLastModifiers() & Mod::Held, 0u);
    frame(0.125f);
    EXPECT_NE(tool->getLastModifiers() & Mod::Held, 0u);
    frame(0.125f);
    EXPECT_NE(tool->getLastModifiers() & Mod::Held, 0u) << "every later frame while held";
    // A right press starts the hold again.
    mouse.held = 3;
    frame(0.125f);
    EXPECT_EQ(calls.back().text, "Select:right down");
    mouse.held = 1;
    frame(0.125f);
    EXPECT_EQ(calls.back().text, "Select:right up");
    EXPECT_EQ(tool->getLastModifiers() & Mod::Held, 0u);
    mouse.held = 0;
    frame(0.125f);
    EXPECT_EQ(calls.back().text, "Select:left up");
    // The left button was down through six frames in a row, with the right button pressed and
    // released in between, and none of that may count as another left press.
    const auto presses = std::count_if(calls.begin(), calls.end(),
                                       [](const ModeCall& c) { return c.text == "Select:left down"; });
    EXPECT_EQ(presses, 1) << "a button held over several frames is pressed once";
}

TEST_F(ObjectEditorTest, ModifierKeysAndTheSensitivityTheyChoose)
{
    struct Case
    {
        std::vector<u32> keys;
        u32 bits;
        f32 sensitivity;
    };
    // The rows cover the left and right key of each modifier. In the row with both Ctrl and Shift
    // both bits are set but Ctrl decides the sensitivity, 10 and not 100. Alt and V set their bits
    // and leave the normal 25.
    const Case cases[] = {
        {{}, Mod::None, 25.0f},
        {{0x2A}, Mod::Shift, 100.0f},
        {{0x36}, Mod::Shift, 100.0f},
        {{0x1D}, Mod::Ctrl, 10.0f},
        {{0x9D, 0x2A}, Mod::Ctrl | Mod::Shift, 10.0f},
        {{0x38}, Mod::Alt, 25.0f},
        {{0xB8, 0x2F}, Mod::Alt | Mod::VKey, 25.0f},
    };
    for (const Case& c : cases)
    {
        // Keys stay down until released, so without this reset a row would inherit the keys of the
        // rows before it, and the comparison of the whole bit mask would fail.
        for (bool& k : devices->keyboard->down)
            k = false;
        for (u32 k : c.keys)
            devices->keyboard->down[k] = true;
        frame();
        EXPECT_EQ(tool->getLastModifiers(), c.bits) << c.keys.size();
        EXPECT_EQ(tool->getLastSensitivity(), c.sensitivity) << c.bits;
    }
    EXPECT_EQ(tool->getMouseSensitivity(), 25.0f) << "the normal value stays";

    // Without a mouse only the typed characters are handled; without a camera nothing.
    devices->withMouse = false;
    recordModes();
    type("3");
    frame();
    EXPECT_STREQ(tool->getCurrentMode()->getName(), "Rotate");
    EXPECT_EQ(callTexts().back(), "Rotate:key 0") << "no mouse motion";
    // '2' would select Move if it were handled, so a mode that is still Rotate shows that update
    // stops without a camera even on an initialised, active tool.
    type("2");
    tool->update(0.1f, nullptr, nullptr, nullptr);
    EXPECT_STREQ(tool->getCurrentMode()->getName(), "Rotate");
}

TEST_F(ObjectEditorTest, TheCursorIsClampedButTheModeGetsThePosition)
{
    recordModes();
    // The clamp to -1..1 applies to the stored cursor, not to the values passed on. A mode
    // therefore has to accept positions outside that range, here 5 and -5.
    tool->addMousePos(5.0f, -5.0f, Mod::Shift, nullptr);
    EXPECT_EQ(tool->getCursor().x, 1.0f);
    EXPECT_EQ(tool->getCursor().y, -1.0f);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].x, 5.0f);
    EXPECT_EQ(calls[0].y, -5.0f);
    EXPECT_EQ(calls[0].modifiers, Mod::Shift);
    // The tool sensitivity is forwarded to the current mode and is separate from the mouse
    // sensitivity, which scales the cursor's motion.
    tool->setToolSensitivity(7.0f);
    EXPECT_EQ(calls.back().text, "Select:sensitivity 7");
}

TEST_F(ObjectEditorTest, DeletingAParentWithItsChildDestroysOnlyTheParent)
{
    // The wheel template is added to the Bundle template, so creating the car also creates a wheel
    // as its child. That gives a parent and child without linking them by hand.
    lines("ObjectTemplate.create SimpleObject wheel\nObjectTemplate.create Bundle car\n"
          "ObjectTemplate.addTemplate wheel\nObject.create car 0/0/0");
    IObject* car = manager().getActiveObject();
    ASSERT_NE(car, nullptr);
    IObject* wheel = car->getFirstChild();
    ASSERT_NE(wheel, nullptr);
    IObject* rock = place("rock", "5/0/0");
    // The ids are read before the deletion because the pointers can't be used afterwards; looking
    // an id up in the manager is a valid question even when the object is gone.
    const u32 ids[] = {car->getObjectId(), wheel->getObjectId(), rock->getObjectId()};
    // The rock twice: destroyed once.
    tool->getSelection() = {wheel, rock, car, rock};
    tool->addKeyUp('.', 0, view.get());
    EXPECT_TRUE(tool->getSelection().empty());
    // The car took its wheel with it; the wheel was not destroyed a second time.
    for (u32 id : ids)
        EXPECT_EQ(manager().getObjectById(id), nullptr) << id;
    // Rendering once more makes the editor walk its selection and rebuild the labels, which would
    // bring out any entry left behind by the deletion.
    tool->render(&font, view.get());
    EXPECT_TRUE(tool->getNameLabels().empty());
}

TEST_F(ObjectEditorTest, ObjectsDeletedWhileSelectedOrHoveredAreForgotten)
{
    IObject* a = place("rock", "1/0/0");
    IObject* b = place("rock", "2/0/0");
    ASSERT_TRUE(a && b);
    const u32 bId = b->getObjectId();
    tool->getSelection() = {a, b};
    // This render gives the editor labels for both objects, so it has something to forget besides
    // the selection entry when b disappears.
    tool->render(&font, view.get());
    ASSERT_EQ(tool->getNameLabels().size(), 2u);

    // b is destroyed behind the editor's back, not through its delete key. The update with zero
    // time runs before the lookup, which has to use the saved id since b may no longer be read.
    b->destroy();
    manager().update(0.0f, 0, 0);
    ASSERT_EQ(manager().getObjectById(bId), nullptr) << "the object is gone";
    font.texts.clear();
    tool->render(&font, view.get());
    ASSERT_EQ(tool->getNameLabels().size(), 1u);
    EXPECT_EQ(tool->getNameLabels()[0].objectId, a->getObjectId());
    EXPECT_EQ(tool->getSelection().size(), 1u);
    EXPECT_EQ(tool->getHoveredObject(), nullptr);
    // Duplicating and randomising both walk the selection. There is no check after them: the point
    // is that they run to the end with a alone in the list.
    tool->addKeyUp('8', 0, view.get());
    tool->addKeyUp('0', 0, view.get());
}

TEST_F(ObjectEditorTest, ZeroRandomisesTheSelectionWhileRandomiseIsOff)
{
    IObject* rock = place("rock", "1/2/3");
    // The rotation applies to the active object, which is the rock just placed. It gives the key
    // something to undo.
    lines("Object.rotation 45/0/0");
    RefPtr<editortest::FakeGeometry> geometry(new editortest::FakeGeometry);
    // The scale is a property of the geometry component, so a fake one is attached to receive it
    // and let the test read it back.
    rock->setComponent(ComponentId::Geometry, static_cast<geom::IGeometry*>(geometry.get()));
    tool->getSelection().push_back(rock);
    tool::RandomizeSettings& s = tool->randomizeSettings();
    s.scale = true;
    // Equal limits leave a random draw a single possible result, so the scale can be compared
    // exactly. The switch s.enabled stays off: key '0' has to work without it.
    s.minScale = s.maxScale = Vec3(3, 3, 3);
    ASSERT_FALSE(s.enabled);
    tool->addKeyUp('0', 0, view.get());
    EXPECT_TRUE(geometry->scale == Vec3(3, 3, 3));
    // The first row of a rotation has unit length, so an x of 1 leaves nothing for y and z: the
    // rock's x axis lies along the world's again. The tolerance allows for rounding.
    EXPECT_NEAR((*rock->getAbsoluteMatrix())[0].x, 1.0f, 1e-6f) << "stood upright";
}

TEST_F(ObjectEditorTest, DuplicatesKeepScaleTransformationAndAreEditorObjects)
{
    IObject* rock = place("rock", "4/5/6");
    lines("Object.rotation 30/0/0");
    RefPtr<editortest::FakeGeometry> geometry(new editortest::FakeGeometry);
    geometry->scale = Vec3(2, 3, 4);
    rock->setComponent(ComponentId::Geometry, static_cast<geom::IGeometry*>(geometry.get()));
    tool->getSelection().push_back(rock);
    // duplicateSelection() returns nothing, so the copy is found by difference: the object whose
    // id was not in the list taken beforehand. The rock has no children, so a single new id is
    // expected.
    std::vector<u32> before;
    for (const auto& [id, o] : *manager().getObjects())
        before.push_back(id);
    tool->duplicateSelection();
    IObject* copy = nullptr;
    for (const auto& [id, o] : *manager().getObjects())
        if (std::find(before.begin(), before.end(), id) == before.end()) copy = o;
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getTemplate(), rock->getTemplate());
    // An exact comparison, with no tolerance: the copy takes over the source's position and
    // rotation as they are, so it stands in the same place until it is moved.
    EXPECT_TRUE(*copy->getAbsoluteMatrix() == *rock->getAbsoluteMatrix());
    EXPECT_NE(copy->flags & ObjectFlags::IsSaveable, 0u);
}

TEST_F(ObjectEditorTest, TheDisplayOfThreeSelectedObjects)
{
    // The three values set here come back in the information lines further down. Team, spawner and
    // spawn group differ from each other, so a line showing the wrong property would be noticed.
    lines("ObjectTemplate.create ControlPoint hill\nObjectTemplate.spawnGroupId 3\n"
          "ObjectTemplate.objectSpawnerId 7\nObjectTemplate.team 2");
    IObject* hill = place("hill", "0/0/0");
    ASSERT_NE(hill, nullptr);
    IObject* a = place("rock", "1/0/0");
    IObject* b = place("rock", "2/0/0");
    tool->getSelection() = {hill, a, b};
    font.texts.clear();
    tool->render(&font, view.get());

    const auto& labels = tool->getNameLabels();
    ASSERT_EQ(labels.size(), 3u);
    const IObject* objects[] = {hill, a, b};
    for (std::size_t i = 0; i < 3; ++i)
    {
        // Rows are 12 apart and 10 high, which leaves a gap of 2 between the boxes. The third
        // label, for example, runs from 40 + 24 = 64 to 74.
        const f32 top = 40.0f + 12.0f * f32(i);
        EXPECT_EQ(labels[i].left, 8.0f);
        EXPECT_EQ(labels[i].top, top);
        EXPECT_EQ(labels[i].right, 118.0f);
        EXPECT_EQ(labels[i].bottom, top + 10.0f);
        EXPECT_EQ(labels[i].objectId, const_cast<IObject*>(objects[i])->getObjectId());
    }
    std::vector<std::pair<i32, std::string>> names;
    // The range 40 to 64 picks out the three name rows. The mode line at 24 and the information
    // lines from 324 on fall outside it, so text added within the range would change the result.
    for (const auto& t : font.texts)
        if (t.y >= 40 && t.y <= 64)
        {
            names.emplace_back(t.y, t.text);
            EXPECT_EQ(t.colour, 0xFF00AA00u);
        }
    EXPECT_EQ(names, (std::vector<std::pair<i32, std::string>>{{40, "hill"}, {52, "rock"}, {64, "rock"}}));

    const auto& boxes = tool->getDrawnBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_TRUE(boxes[0].first) << "lime corners for the first";
    EXPECT_FALSE(boxes[1].first) << "orange for the others";
    EXPECT_FALSE(boxes[2].first);

    // The lines are 20 apart and have a fixed order of their own, which is not the order in which
    // the console set the values.
    const std::pair<i32, std::string> info[] = {
        {324, "ControlPoint: hill"}, {344, "Team: 2"}, {364, "ObjectSpawnerId: 7"}, {384, "SpawnGroupId: 3"}};
    for (const auto& [y, text] : info)
    {
        const RecordingFont::Text* t = font.find(text);
        ASSERT_NE(t, nullptr) << text;
        EXPECT_EQ(t->x, 8);
        EXPECT_EQ(t->y, y);
    }
    const RecordingFont::Text* mode = font.find("Edit mode: Select");
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(std::make_pair(mode->x, mode->y), std::make_pair(8, 24));
    const RecordingFont::Text* randomise = font.find("Randomize: off");
    ASSERT_NE(randomise, nullptr);
    EXPECT_EQ(std::make_pair(randomise->x, randomise->y), std::make_pair(300, 24));
    EXPECT_EQ(font.colour, 0xFFFFFFFFu) << "the font's colour is put back";

    // A rock first shows no information lines.
    tool->getSelection() = {a, hill};
    font.texts.clear();
    tool->render(&font, view.get());
    EXPECT_EQ(font.find("SpawnGroupId: 3"), nullptr);
}

// The console object over the active tool.
TEST_F(ObjectEditorTest, TheConsoleObjectDrivesTheActiveEditor)
{
    recordModes();
    testsupport::LogCapture log;
    // Same values as in the clamping test, now through the console: the cursor is clamped and the
    // mode gets 5 and -5 unchanged.
    lines("ObjectEditor.addMousePos 5 -5");
    EXPECT_EQ(tool->getCursor().x, 1.0f);
    EXPECT_EQ(tool->getCursor().y, -1.0f);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().x, 5.0f);
    EXPECT_EQ(calls.back().y, -5.0f);

    lines("ObjectEditor.addMousePos 0.5 0.5 Shift");
    EXPECT_EQ(calls.back().modifiers, Mod::Shift);
    const std::size_t before = calls.size();
    // Modifier words are case-sensitive. The refused call must not reach the mode at all, not even
    // without the modifier, and the log has to name the member.
    lines("ObjectEditor.addMousePos 0.25 0.25 shift");
    EXPECT_EQ(calls.size(), before) << "an unknown modifier word refuses the call";
    EXPECT_TRUE(log.contains("addMousePos"));

    // Without arguments the call means a press with no modifiers; a first argument of 0 makes it a
    // release, and a modifier word may follow it.
    lines("ObjectEditor.addMouseLeft");
    EXPECT_EQ(calls.back().text, "Select:left down");
    EXPECT_EQ(calls.back().modifiers, Mod::None);
    lines("ObjectEditor.addMouseLeft 0 Ctrl");
    EXPECT_EQ(calls.back().text, "Select:left up");
    EXPECT_EQ(calls.back().modifiers, Mod::Ctrl);
    lines("ObjectEditor.addMouseRight");
    EXPECT_EQ(calls.back().text, "Select:right down");

    // The state is read first and compared, not assumed, since the command flips it and takes no
    // argument.
    const bool inverted = tool->isMouseInverted();
    lines("ObjectEditor.invertMouse");
    EXPECT_NE(tool->isMouseInverted(), inverted);
    lines("ObjectEditor.invertMouse");
    EXPECT_EQ(tool->isMouseInverted(), inverted);

    IObject* rock = place("rock", "1/2/3");
    tool->getSelection().push_back(rock);
    const u32 count = objectCount();
    lines("ObjectEditor.addKeyUp 56");
    EXPECT_EQ(objectCount(), count + 1) << "56 is '8'";
    const bool passThrough = tool->isCameraPassThrough();
    // 32 is the code of a space. Here it reaches the mode like any other key, because the switch
    // of pass-through belongs to update's handling of typed characters and not to addKeyUp.
    lines("ObjectEditor.addKeyUp 32");
    EXPECT_EQ(calls.back().text, "Select:key 32");
    EXPECT_EQ(tool->isCameraPassThrough(), passThrough) << "only a typed space switches";
    // 50 is the code of '2', which would select Move as a key up. As a key down it changes
    // nothing, and neither the unknown code 1001 nor setLimits affects the mode or the objects.
    lines("ObjectEditor.addKeyUp 1001\nObjectEditor.addKeyDown 50\nObjectEditor.setLimits 1 2 3");
    EXPECT_STREQ(tool->getCurrentMode()->getName(), "Select");
    EXPECT_EQ(objectCount(), count + 1);

    // Without an argument the member reports its value as text; with one it sets it. Reading
    // before and after shows both forms at work on the same setting.
    EXPECT_EQ(line("ObjectEditor.enableRandTilt"), "0");
    lines("ObjectEditor.enableRandTilt 1");
    EXPECT_TRUE(tool->randomizeSettings().tilt);
    EXPECT_EQ(line("ObjectEditor.enableRandTilt"), "1");
    lines("ObjectEditor.setRandMinScale 1/2/3\nObjectEditor.setRandMaxScale 4/5/6\n"
          "ObjectEditor.setRandMinColor 0.5/0.5/0.5\nObjectEditor.setRandMaxColor 2/2/2\n"
          "ObjectEditor.setRandMaxTilt 12\nObjectEditor.enableRandScale 1\nObjectEditor.enableRandColor 1\n"
          "ObjectEditor.enableRandRotation 1\nObjectEditor.setMouseSensitivity 40\n"
          "ObjectEditor.setToolSensitivity 3");
    // One batch sets all values before any is checked, with different numbers for the limits, so a
    // command writing to its neighbour's field would show up.
    const tool::RandomizeSettings& s = tool->randomizeSettings();
    EXPECT_TRUE(s.minScale == Vec3(1, 2, 3) && s.maxScale == Vec3(4, 5, 6));
    EXPECT_TRUE(s.minColor == Vec3(0.5f, 0.5f, 0.5f) && s.maxColor == Vec3(2, 2, 2));
    EXPECT_EQ(s.maxTilt, 12.0f);
    EXPECT_TRUE(s.scale && s.color && s.rotation);
    EXPECT_EQ(tool->getMouseSensitivity(), 40.0f);
    EXPECT_EQ(calls.back().text, "Select:sensitivity 3");
}

TEST_F(ObjectEditorTest, WithoutAnActiveEditorEveryMemberIsRefused)
{
    recordModes();
    // The recording modes stay in place after the deactivation, so a call that still got through
    // to a mode would leave an entry in calls.
    tool->setActive(false);
    // The values given to the setters differ from the defaults checked below, such as 3 against a
    // mouse sensitivity of 25 and 2/2/2 against a smallest scale of 1/1/1. A setter that still
    // worked would therefore be seen there.
    const char* const members[] = {"addMousePos 1 1",
                                   "addMouseLeft",
                                   "addMouseRight 1",
                                   "addKeyDown 49",
                                   "addKeyUp 50",
                                   "setLimits 1 2 3",
                                   "setMouseSensitivity 3",
                                   "setMouseSensitivityFast 3",
                                   "setMouseSensitivitySlow 3",
                                   "setToolSensitivity 3",
                                   "invertMouse",
                                   "setRandMinScale 2/2/2",
                                   "setRandMaxScale 2/2/2",
                                   "setRandMinColor 2/2/2",
                                   "setRandMaxColor 2/2/2",
                                   "setRandMaxTilt 3",
                                   "enableRandScale 1",
                                   "enableRandRotation",
                                   "enableRandTilt",
                                   "enableRandColor 1"};
    for (const char* member : members)
        lines(std::string("ObjectEditor.") + member);
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(tool->isMouseInverted());
    EXPECT_EQ(tool->getMouseSensitivity(), 25.0f);
    EXPECT_TRUE(tool->randomizeSettings().minScale == Vec3(1, 1, 1));
    EXPECT_FALSE(tool->randomizeSettings().scale || tool->randomizeSettings().color);
}
} // namespace
