// The object assembler's Select, Rotate and Move modes on the sample car placed in front of a
// fixed camera (at the origin looking along +z): the input goes through the tool's own mouse
// and key operations, and the console lines the modes write are recorded on their way to the
// console and read back from the templates.
#include "EditorTestSupport.h"
#include "LensView.h"
#include "ToolTestInput.h"

#include "KVMainNewRend/FrameLoop.h"
#include "tools/objectassembler/AssemblerModes.h"
#include "tools/objectassembler/ObjectAssembler.h"
#include "tools/objectassembler/TemplateRebuild.h"
#include "tools/objecteditor/ObjectPick.h"
#include "world/IObjectManager.h"
#include "world/ObjectTemplateManager.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <list>
#include <sstream>
#include <string>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;
using tool::ObjectAssembler;
namespace Mod = tool::EditModifier;

namespace assemblermodestest
{
// Reads a shipped file unchanged, in binary. A file that cannot be opened gives an empty string,
// not an error.
std::string shippedFile(const std::string& path)
{
    std::ifstream in(std::string(KV_DATA_DIR) + "/" + path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Must match the last value given to the LensView below, or screenOf no longer points at what the
// camera shows.
constexpr f32 Aspect = 0.75f;

// The normalised screen position of a point in front of the camera (90 degrees, at the origin).
Vec2 screenOf(const Vec3& p)
{
    // At 90 degrees the half height of the view equals the depth, so y / z runs from -1 to 1. The
    // point (-2, 0, 20) lands at x = -0.1 x 0.75 = -0.075. z must be greater than 0.
    return {p.x / p.z * Aspect, p.y / p.z};
}

// Gives every test the same scene: the tool switched on, the car at 0/0/20 and its wheels listed
// by child number. Tests drive the tool through type, tap, setCursor and the mouse, then look at
// the selection, the recorded console lines and the drawn texts.
class AssemblerModesTest : public editortest::EditorFixture
{
protected:
    AssemblerModesTest()
    {
        // The rule object, the character queue, the current tool and the line runner are global,
        // so the destructor has to put each of them back before the members they point to are
        // gone.
        kv::game::setRuleObjectGame(&rules);
        kv::characterQueue().clear();
        manager().initGrid(Vec2(-1000.0f, -1000.0f), Vec2(1000.0f, 1000.0f), 0, Vec3());
        tool->setInputDevices(devices.get());
        tool->setScreenSize(800, 600);
        tool->setActive(true);
        // The console object acts on the tool the handler switched last.
        tool::objectAssemblerCurrentTool() = tool.get();
        tool->render(&font, view.get());
        // Records a line before running it, so written holds it even if the console refuses it.
        // The text is kept as sent, with its line end, which the expected strings therefore
        // contain too.
        tool::assemblerLineRunner() = [this](const std::string& line)
        {
            written.push_back(line);
            std::string out;
            io::mainConsole->executeProgramText(line, out);
        };
        const std::string folder = "Objects/Vehicles/Land/kv_car/";
        // The shipped scripts are copied into the test's own data first and run from there.
        for (const char* script : tool::TemplateScriptNames)
            writeData(folder + script, shippedFile(folder + script));
        tool::runTemplateScripts(folder);
        car = place("kv_car", "0/0/20");
        engine = car ? car->getFirstChild() : nullptr;
        // The sibling order gives the numbers used throughout: wheels[2] is the child that the
        // written lines call 2. If the car or engine is missing the list stays empty.
        for (IObject* w = engine ? engine->getFirstChild() : nullptr; w; w = w->getNextSibling())
            wheels.push_back(w);
        manager().updateGrid();
    }
    ~AssemblerModesTest() override
    {
        tool::assemblerLineRunner() = nullptr;
        kv::game::setRuleObjectGame(nullptr);
        kv::characterQueue().clear();
        tool::objectAssemblerCurrentTool() = nullptr;
    }

    // Depends on Object.create making the new object the active one.
    IObject* place(const char* templateName, const char* position)
    {
        lines(std::string("Object.create ") + templateName + " " + position);
        return manager().getActiveObject();
    }
    void frame() { tool->update(0.125f, nullptr, nullptr, view.get()); }
    // Queues the whole string before running a single frame. An empty string still runs that
    // frame.
    void type(const std::string& text)
    {
        for (char c : text)
            kv::characterQueue().push(u8(c));
        frame();
    }

    // Two "x/y/z" texts within a hundredth of each other.
    static void expectNear(const std::string& got, const std::string& expected)
    {
        Vec3 a, b;
        // A failed ASSERT leaves this helper but not the test that called it, which goes on to its
        // next line.
        ASSERT_EQ(std::sscanf(got.c_str(), "%f/%f/%f", &a.x, &a.y, &a.z), 3) << got;
        ASSERT_EQ(std::sscanf(expected.c_str(), "%f/%f/%f", &b.x, &b.y, &b.z), 3) << expected;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(a[i], b[i], 0.01f) << got << " against " << expected;
    }
    // A key pressed in one frame and let go in the next.
    void tap(u32 key)
    {
        // The second frame lets the tool see the key up, so a later tap of the same key counts as
        // a new press.
        devices->keyboard->down[key] = true;
        frame();
        devices->keyboard->down[key] = false;
        frame();
    }
    std::string textAt(i32 x, i32 y) const
    {
        for (const tooltest::RecordingFont::Text& t : font.texts)
            if (t.x == x && t.y == y) return t.text;
        // Returned instead of an empty string so that a failed comparison shows that no text was
        // drawn there.
        return "(nothing)";
    }
    std::string shown(i32 x, i32 y)
    {
        // Without this, textAt could find the text of an earlier render at the same place, as it
        // returns the first match.
        font.texts.clear();
        tool->render(&font, view.get());
        return textAt(x, y);
    }
    std::vector<i32> selectedWheels() const
    {
        std::vector<i32> numbers;
        // The selection is the outer loop, so the numbers come in the order of selecting: {3, 2}
        // differs from {2, 3}. Selected objects that are no wheels are left out.
        for (IObject* o : tool->getSelection())
            for (std::size_t i = 0; i < wheels.size(); ++i)
                if (wheels[i] == o) numbers.push_back(i32(i));
        return numbers;
    }

    editortest::RemovingGame rules;
    RefPtr<tooltest::FakeDevices> devices{new tooltest::FakeDevices};
    RefPtr<ObjectAssembler> tool{new ObjectAssembler};
    RefPtr<editortest::LensView> view{new editortest::LensView(1.5707964f, 0.1f, 0.75f)};
    tooltest::RecordingFont font;
    std::vector<std::string> written;
    IObject* car = nullptr;
    IObject* engine = nullptr;
    // Plain pointers into the object manager's scene, not owned here. Once a test removes a part,
    // its entry must not be used any more.
    std::vector<IObject*> wheels;
};

constexpr u32 KeyF5 = 0x3F, KeyF9 = 0x43;
constexpr u32 RightButton = 2;

TEST_F(AssemblerModesTest, SelectClicksTakeThePartItself)
{
    ASSERT_EQ(wheels.size(), 4u);
    // A step clicks a wheel (or empty space for -1) with the modifiers; the selection after
    // it is listed by wheel number.
    struct Step
    {
        i32 wheel;
        u32 modifiers;
        std::vector<i32> selected;
        // False passes a null view with the cursor and both button calls.
        bool camera = true;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };
    // Each step builds on the selection left by the one before. In the second case wheel 2 is
    // taken out of {2, 3} and added again, so it ends up behind 3.
    const std::vector<Case> cases = {
        {"a click replaces, Ctrl adds", {{2, Mod::None, {2}}, {3, Mod::Ctrl, {2, 3}}, {2, Mod::None, {2}}}},
        {"Ctrl on a selected part removes it, again appends it at the end",
         {{2, Mod::None, {2}}, {3, Mod::Ctrl, {2, 3}}, {2, Mod::Ctrl, {3}}, {2, Mod::Ctrl, {3, 2}}}},
        {"empty space: kept with Ctrl, emptied without",
         {{3, Mod::None, {3}}, {-1, Mod::Ctrl, {3}}, {-1, Mod::None, {}}}},
        {"without a camera a click does nothing",
         {{2, Mod::None, {2}}, {3, Mod::None, {2}, false}, {-1, Mod::None, {2}, false}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Empties the selection, so a case does not start with what the previous one left.
        tool->select(nullptr);
        for (const Step& step : c.steps)
        {
            // At the car's depth of 20, the point (0.9, 0.9) lies 0.9 / 0.75 x 20 = 24 units to
            // the right and 18 up, far from any wheel.
            const Vec2 at =
                step.wheel < 0 ? Vec2(0.9f, 0.9f) : screenOf(*wheels[step.wheel]->getAbsolutePosition());
            rend::IRenderView* camera = step.camera ? view.get() : nullptr;
            // The button calls carry no position, so the cursor has to be moved to the target
            // first.
            tool->setCursor(at.x, at.y, step.modifiers, camera);
            tool->onLeftButton(true, step.modifiers, camera);
            tool->onLeftButton(false, step.modifiers, camera);
            EXPECT_EQ(selectedWheels(), step.selected) << "after a click on " << step.wheel;
        }
    }
}

TEST_F(AssemblerModesTest, SelectBoxTakesRootObjectsOnly)
{
    IObject* aside = place("kv_car", "1.5/0/20");
    IObject* far = place("kv_car", "3/0/20");
    // Stands inside the view in all three cases but only 1.5 units from the eye, and is expected
    // in none of the lists.
    IObject* close = place("kv_car", "0/0/1.5");
    manager().updateGrid();
    struct Case
    {
        const char* name;
        Vec2 from, to;
        // The modifiers of the press and of the release (V let go first, or kept).
        u32 press, release;
        std::vector<IObject*> taken;
    };
    // In the last case the box's right side is a plane through the eye and (-2, 0, 20). The car is
    // 2 x 20 / sqrt(404) = 1.99 units beyond it and is still taken; the car at x = 1.5 is 3.48
    // beyond it and is not. With zero width the plane is x = 0, and the distances are 0, 1.5 and
    // 3.
    const std::vector<Case> cases = {
        {"the whole screen with Ctrl: the selection emptied, no part, none near the eye",
         {-1, -1},
         {1, 1},
         Mod::VKey | Mod::Ctrl,
         Mod::Ctrl,
         {car, aside, far}},
        {"zero width: up to 2 units beside the collapsed planes",
         {0, 0},
         {0, 0},
         Mod::VKey,
         Mod::VKey,
         {car, aside}},
        {"a box left of the main car: it stands 2 units beyond the side, the others further",
         {-1, -1},
         {screenOf(Vec3(-2.0f, 0, 20)).x, 1},
         Mod::VKey,
         Mod::None,
         {car}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A wheel is selected beforehand so that the box has something to replace: the wheel
        // appears in no expected list, not even with Ctrl.
        tool->select(wheels[2]);
        tool->setCursor(c.from.x, c.from.y, Mod::None, view.get());
        tool->onLeftButton(true, c.press, view.get());
        EXPECT_EQ(tool->getSelection().size(), 1u) << "the press only opens the box";
        tool->setCursor(c.to.x, c.to.y, c.release, view.get());
        tool->onLeftButton(false, c.release, view.get());
        // In the object manager's order.
        const tool::ObjectSelection selected = tool->getSelection();
        std::vector<IObject*> got(selected.begin(), selected.end()), expected = c.taken;
        // Sorted by address on both sides, so the comparison covers which objects were taken and
        // not their order.
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected);
    }
    // If this car had not been placed, its absence from the selections would prove nothing.
    EXPECT_NE(close, nullptr);
}

TEST_F(AssemblerModesTest, RotateTurnsTheFirstPartInItsParent)
{
    // A drag of dx with the right button held after the key grabbed a ring; the two lines it
    // writes, the first with the part's angles.
    struct Case
    {
        const char* name;
        std::string keys;
        f32 dx;
        std::string rotation;
    };
    // The expected angles fit 360 degrees per unit of cursor travel, rounded to whole degrees:
    // 0.01 gives 3.6 and so 4, 0.001 gives 0.36 and so 0.
    const std::vector<Case> cases = {
        {"to the left: positive", "y", -0.01f, "4/0/0 2\n"},
        {"to the right: negative", "y", 0.01f, "-4/0/0 2\n"},
        {"less than half a degree: written unchanged", "y", -0.001f, "0/0/0 2\n"},
        {"the camera-facing ring turns about the view direction", "c", -0.01f, "0/0/4 2\n"},
    };
    type("3 ");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Puts the wheel back in its place without any rotation, so the angles of the cases do not
        // add up.
        Mat4 upright = Mat4::identity();
        upright.rows[3] = Vec4(-0.9f, -0.5f, -1.3f, 1.0f);
        wheels[2]->setLocalMatrix(upright);
        tool->select(wheels[2]);
        type(c.keys);
        written.clear();
        frame();
        devices->mouse->held = RightButton;
        frame();
        EXPECT_TRUE(written.empty() || written[0] == "ObjectTemplate.setRotation 0/0/0 2\n")
            << "a grab and a still button turn nothing";
        // Discards what the grab may have written, so that the count below starts with the drag.
        written.clear();
        // Moving the cursor writes two lines at once, without a frame; the frame after the release
        // writes two more.
        tool->setCursor(tool->getCursor().x + c.dx, 0, Mod::None, view.get());
        devices->mouse->held = 0;
        frame();
        ASSERT_EQ(written.size(), 4u) << "the drag's frame, then the release's frame unmoved";
        EXPECT_EQ(written[0], "ObjectTemplate.setRotation " + c.rotation);
        EXPECT_EQ(written[1], "objectAssembler.addModifiedTemplate kv_car_engine\n");
        lines("ObjectTemplate.active kv_car_engine");
        // The text up to the space drops the child number and line end: "4/0/0 2" becomes "4/0/0".
        // Reading it from the template shows that the line took effect and was not merely written.
        expectNear(line("ObjectTemplate.getRotation 2"), c.rotation.substr(0, c.rotation.find(' ')));
    }

    // With two parts selected only the first turns.
    const Mat4 before = *wheels[3]->getLocalMatrix();
    tool->select(wheels[2]);
    const Vec2 other = screenOf(*wheels[3]->getAbsolutePosition());
    tool->setCursor(other.x, other.y, Mod::Ctrl, view.get());
    // Back to Select mode, as the Ctrl click that adds the second wheel belongs to it.
    type("1");
    tool->onLeftButton(true, Mod::Ctrl, view.get());
    tool->onLeftButton(false, Mod::Ctrl, view.get());
    ASSERT_EQ(selectedWheels(), (std::vector<i32>{2, 3}));
    type("3y");
    devices->mouse->held = RightButton;
    frame();
    written.clear();
    tool->setCursor(tool->getCursor().x - 0.05f, 0, Mod::None, view.get());
    // Two lines for two selected parts: one rotation and one template note. The release's frame
    // has not run yet.
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].substr(written[0].size() - 3), " 2\n");
    // Compared exactly, since the second wheel's matrix must not be touched at all.
    EXPECT_EQ(*wheels[3]->getLocalMatrix(), before);
    devices->mouse->held = 0;
    frame();

    // The parts' angles are shown beside the rings.
    font.texts.clear();
    tool->render(&font, view.get());
    // rfind with position 0 tests the start of the text; the angles after it are not checked.
    EXPECT_EQ(textAt(300, 404).rfind("coords: ", 0), 0u) << textAt(300, 404);
}

TEST_F(AssemblerModesTest, MoveStepsThePartAlongItsParentsAxes)
{
    tool->select(wheels[2]);
    type("2 ");
    // The snap step: '+' stops at 0.5, '-' at 0.005.
    struct StepCase
    {
        std::string keys;
        const char* shown;
    };
    // The step carries over from case to case: from 0.2 three '+' stop at 0.5, and six '-' from
    // there stop at 0.005. The last case must end at 0.1, because the moves below count on that
    // step.
    for (const StepCase& c : std::vector<StepCase>{{"", "snap: 0.1"},
                                                   {"+", "snap: 0.2"},
                                                   {"+++", "snap: 0.5"},
                                                   {"------", "snap: 0.005"},
                                                   {"-", "snap: 0.005"},
                                                   {"+++", "snap: 0.1"}})
    {
        type(c.keys);
        EXPECT_EQ(shown(300, 424), c.shown) << "after " << c.keys;
    }

    // Written values are rounded to the nearest thousandth (-0.9 stays -0.9).
    // Each case from the wheel's place in the engine: the keys, then a right drag by each dx
    // (none: no drag), the count of lines written (the release's frame writes too) and the
    // position written last.
    struct Case
    {
        const char* name;
        std::string keys;
        std::vector<f32> drags;
        std::string position;
        std::size_t lines;
    };
    // Each cursor move writes two lines, even with dx 0, and so does the release's frame; the grab
    // writes none. Two moves therefore give 6 lines and one gives 4. In "ylzo" there is no drag,
    // and the 'l' and 'o' steps write two lines each.
    const std::vector<Case> cases = {
        {"held still: the place written unchanged every frame", "x", {0.0f, 0.0f}, "-0.9/-0.5/-1.3 2\n", 6},
        {"a small motion right: one whole step", "x", {0.001f}, "-0.8/-0.5/-1.3 2\n", 4},
        {"a large motion right: still one step", "x", {0.5f}, "-0.8/-0.5/-1.3 2\n", 4},
        {"left: one step back", "x", {-0.01f}, "-1/-0.5/-1.3 2\n", 4},
        {"'l' forward along y, 'o' back along z", "ylzo", {}, "-0.9/-0.4/-1.4 2\n", 4},
        {"the centre ball: drags and steps move nothing", "xcol", {0.01f, -0.01f}, "", 0},
    };
    // A part turned within its parent still moves along the parent's axes.
    Mat4 turned;
    // With the wheel's own axes turned by 90 degrees, a move along them instead of the parent's
    // would show up in the written position.
    turned.setRotation(Vec3(90, 0, 0));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        turned.rows[3] = Vec4(-0.9f, -0.5f, -1.3f, 1.0f);
        wheels[2]->setLocalMatrix(turned);
        tool->select(wheels[2]);
        // Leaving Move mode and entering it again, each in its own frame, starts every case
        // afresh. The lines of that are cleared before the case's keys.
        type("1");
        type("2");
        written.clear();
        type(c.keys);
        if (!c.drags.empty())
        {
            devices->mouse->held = RightButton;
            frame();
            for (f32 dx : c.drags)
                tool->setCursor(tool->getCursor().x + dx, 0, Mod::None, view.get());
            devices->mouse->held = 0;
            frame();
        }
        ASSERT_EQ(written.size(), c.lines);
        // With no lines there is nothing to look up, and c.lines - 2 would wrap around, as the
        // count is unsigned.
        if (c.lines == 0) continue;
        EXPECT_EQ(written[c.lines - 2], "ObjectTemplate.setPosition " + c.position);
        EXPECT_EQ(written[c.lines - 1], "objectAssembler.addModifiedTemplate kv_car_engine\n");
        lines("ObjectTemplate.active kv_car_engine");
        expectNear(line("ObjectTemplate.getPosition 2"), c.position.substr(0, c.position.find(' ')));
        EXPECT_EQ(shown(300, 404), "coords: " + c.position.substr(0, c.position.find(' ')));
    }
}

TEST_F(AssemblerModesTest, MovedAndTurnedPartSavedAndRebuilt)
{
    tool->select(wheels[2]);
    // One string goes through both modes: 'l' moves the wheel one step of 0.1 along x, from -0.9
    // to -0.8, then '3' and 'y' get the ring ready for the drag.
    type("2 xl3y");
    devices->mouse->held = RightButton;
    frame();
    // At 360 degrees per unit, 0.025 to the left is 9 degrees, the angle expected in the saved
    // file.
    tool->setCursor(tool->getCursor().x - 0.025f, 0, Mod::None, view.get());
    devices->mouse->held = 0;
    frame();
    // The template is listed once although both the move and the turn noted it.
    EXPECT_EQ(tool->getModifiedTemplates(), (std::list<std::string>{"kv_car_engine"}));

    tap(KeyF9);
    const std::string saved = savedLevelFile("object/kv_car.con");
    EXPECT_NE(saved.find("ObjectTemplate.setPosition -0.8/-0.5/-1.3\nObjectTemplate.setRotation 9/0/0\n"),
              std::string::npos)
        << saved;

    // F5 rebuilds the car from what F9 saved; a saved file that no longer makes the car is
    // logged and the template folder's scripts are used.
    struct Case
    {
        const char* name;
        const char* savedText; // null: as F9 wrote it
        f32 wheelX, wheelYaw;
        const char* logged;
    };
    // The order matters: the first case needs the file that F9 wrote, and the second overwrites
    // it. Falling back to the folder's scripts brings the wheel back to -0.9 with no turn.
    const Case cases[] = {
        {"as saved", nullptr, -0.8f, 9.0f,
         "reloaded from the level's object/kv_car.con, 1 object(s) rebuilt"},
        {"a saved file without the car", "rem nothing here\n", -0.9f, 0.0f, "defines no template kv_car"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.savedText)
            tmp.write("user/" + std::string(editortest::LevelFolder) + "object/kv_car.con", c.savedText);
        IObject* old = nullptr;
        // Objects already removed can still be in the manager's map, so they are skipped;
        // otherwise the car replaced in the first case could be picked up again.
        for (const auto& [id, o] : *manager().getObjects())
            if (!o->isRemoved() && o->getTemplate()->getName() == "kv_car") old = o;
        ASSERT_NE(old, nullptr);
        // Read before F5, because the old car may not be used after the rebuild.
        const u32 oldId = old->getObjectId();
        tool->select(old);
        testsupport::LogCapture log;
        tap(KeyF5);
        EXPECT_TRUE(log.contains(c.logged));
        IObject* rebuilt = nullptr;
        for (const auto& [id, o] : *manager().getObjects())
            if (!o->isRemoved() && o->getTemplate()->getName() == "kv_car") rebuilt = o;
        ASSERT_NE(rebuilt, nullptr);
        EXPECT_NE(rebuilt->getObjectId(), oldId) << "the car was not rebuilt";
        ASSERT_NE(rebuilt->getFirstChild(), nullptr);
        IObject* wheel = rebuilt->getFirstChild()->getFirstChild();
        // Two steps from the first child lead to child 2, the wheel that was changed. The wheels
        // list still points into the old car and cannot serve here.
        for (int i = 0; i < 2 && wheel; ++i)
            wheel = wheel->getNextSibling();
        ASSERT_NE(wheel, nullptr);
        EXPECT_NEAR(wheel->getLocalPosition()->x, c.wheelX, 0.001f);
        EXPECT_NEAR(matrixToYawPitchRoll(*wheel->getLocalMatrix()).x, c.wheelYaw, 0.01f);
    }
}

TEST_F(AssemblerModesTest, RefusedNamesRootsAndRemovedPartsWriteNothing)
{
    // A parent template whose name would bring console syntax into the line.
    lines("ObjectTemplate.create Bundle \"odd;name\"\nObjectTemplate.addTemplate kv_car_wheel_rear");
    IObject* odd = place("\"odd;name\"", "0/5/20");
    struct Case
    {
        const char* name;
        IObject* part;
        const char* logged;
    };
    testsupport::LogCapture log;
    // The log check is skipped where the expected text is empty. A root object has no parent
    // template in which a position or rotation could be written.
    const std::vector<Case> cases = {
        {"a refused parent name", odd ? odd->getFirstChild() : nullptr, "not one plain word"},
        {"a root object", car, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.part, nullptr);
        tool->select(c.part);
        written.clear();
        // Tries a step in Move mode and then grabs a ring in Rotate mode, so both ways of writing
        // are covered before the drag.
        type("2xol3y");
        devices->mouse->held = RightButton;
        frame();
        tool->setCursor(tool->getCursor().x - 0.1f, 0, Mod::None, view.get());
        devices->mouse->held = 0;
        frame();
        // front() is reached only if the check fails, when there is at least one line; gtest does
        // not evaluate the message otherwise.
        EXPECT_TRUE(written.empty()) << written.front();
        if (*c.logged)
        {
            EXPECT_TRUE(log.contains(c.logged));
        }
    }

    // A selected part removed meanwhile: the keys and drags find nothing to change.
    tool->select(wheels[1]);
    // The axis is chosen while the wheel still exists, so the keys after the removal act on a mode
    // that is already set up.
    type("2x");
    wheels[1]->remove();
    // Gives the manager an update after the removal and before the tool's next frame.
    manager().update(0.0f, 0, 0);
    written.clear();
    type("lo3y");
    EXPECT_TRUE(written.empty());
    // The tool must have dropped the removed wheel from its selection by itself, as the test never
    // clears it.
    EXPECT_TRUE(tool->getSelection().empty());
}

} // namespace assemblermodestest
