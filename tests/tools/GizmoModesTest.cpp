// The object editor's Move, Rotate and Scale modes driven through the tool's input operations
// as the mouse, the keys and the console drive them, on a scene seen by a fixed camera at the
// origin looking along +z (90 degrees, aspect 0.75): a box at (0, 0, 20), one 5 to its right,
// one 10 to its right, a box turned so that its X axis points at the camera, and a bare
// object without geometry. Each mode's cases are one table of input sequences, every case on
// a fresh tool and the scene as it was.
#include "EditorTestSupport.h"
#include "LensView.h"

#include "KVMainNewRend/FrameLoop.h"
#include "KVMainNewRend/services/FxService.h"
#include "tools/objecteditor/GizmoModes.h"
#include "tools/objecteditor/ObjectEditor.h"
#include "world/IObjectManager.h"
#include "world/NullTerrain.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;
using tool::ObjectEditor2;

namespace
{
// Named apart from the other tools tests' helpers, which may share a unity source.
namespace gizmotest
{
// Shared by screenOf and the fixture's camera. The two must agree, or a cursor position worked out
// here for an arrowhead, ring or cube would not land on it.
constexpr f32 Aspect = 0.75f;

// The normalised screen position of a point in front of the camera.
Vec2 screenOf(const Vec3& p)
{
    // Half of the 90 degree view has tangent 1, so y / z is already the normalised height, and x /
    // z needs just the aspect. The point (5.4, 0, 20) gives 5.4 / 20 * 0.75 = 0.2025.
    return {p.x / p.z * Aspect, p.y / p.z};
}

// One input as a player or the console gives it.
struct Input
{
    enum Kind
    {
        Mouse,
        Key,
        Left,
        Right,
        Sensitivity,
    };
    // The helpers below fill these fields by position, so their order matters: a key puts one
    // placeholder before its code, a sensitivity puts three before its value. A field that a kind
    // does not use keeps its default, and give does not read it.
    Kind kind = Key;
    Vec2 at;
    u32 key = 0;
    bool down = false;
    f32 value = 0.0f;
    // Without a camera, as the console's ObjectEditor methods call.
    bool console = false;
};
Input mouse(Vec2 at)
{
    return {Input::Mouse, at};
}
Input mouse(f32 x, f32 y)
{
    return mouse(Vec2(x, y));
}
Input key(u32 k)
{
    return {Input::Key, {}, k};
}
Input left(bool down)
{
    return {Input::Left, {}, 0, down};
}
Input right(bool down)
{
    return {Input::Right, {}, 0, down};
}
Input sensitivity(f32 v)
{
    return {Input::Sensitivity, {}, 0, false, v};
}
// Takes the input by value and returns a marked copy, so a table row can wrap one in place, as
// byConsole(key(1013)). For a marked input give passes a null view.
Input byConsole(Input i)
{
    i.console = true;
    return i;
}

// Every text drawn, with its place.
class TextLog final : public kv::IFont
{
public:
    bool load(const std::string&) override { return true; }
    i32 getLineHeight() override { return 10; }
    u32 getColor() override { return colour; }
    void setColor(u32 argb) override { colour = argb; }
    // Texts pile up from one render to the next. A test that asks what a single render drew has to
    // clear them first.
    void drawText(i32 x, i32 y, const std::string& text) override { texts.push_back({x, y, text}); }
    bool drew(i32 x, i32 y, const std::string& text) const
    {
        for (const Text& t : texts)
            if (t.x == x && t.y == y && t.text == text) return true;
        return false;
    }
    bool drewStartingWith(const std::string& start) const
    {
        // rfind from position 0 can match there and nowhere else, which makes this a prefix test.
        for (const Text& t : texts)
            if (t.text.rfind(start, 0) == 0) return true;
        return false;
    }
    struct Text
    {
        i32 x, y;
        std::string text;
    };
    std::vector<Text> texts;
    u32 colour = 0xFFFFFFFF;
};

// Ground at y = -5 with a round hill of height 3 about (2, 20).
class HillTerrain final : public RefCounted<geom::IGeometry, geom::ICollisionMesh>
{
public:
    // The top at (2, 20) is -5 + 3 = -2. At (0, 18) the squared distance is 8, so the ground is at
    // -5 + 3 * exp(-0.4), about -2.99.
    static f32 height(f32 x, f32 z)
    {
        return -5.0f + 3.0f * std::exp(-((x - 2) * (x - 2) + (z - 20) * (z - 20)) / 20.0f);
    }

    IBase* queryInterface(u32 iid) override
    {
        // Both answers point into this one object but at different bases, so the caller gets the
        // pointer that belongs to the interface it asked for. No reference is added here.
        if (iid == IBase::IID || iid == geom::IGeometry::IID) return static_cast<geom::IGeometry*>(this);
        if (iid == geom::ICollisionMesh::IID) return static_cast<geom::ICollisionMesh*>(this);
        return nullptr;
    }
    void render(IBase*, IBase*) override {}
    i32 getRenderPass() override { return 0; }
    bool acceptsRenderer(IBase*) override { return false; }
    geom::IGeometryTemplate* getTemplate() override { return nullptr; }
    const BoundingBox& getBoundingBox() override { return box; }
    float getRadius() override { return 0.0f; }
    void setTransform(const Mat4&) override {}
    void setTransformLocked(bool) override {}
    void setLightLevel(float, float) override {}
    // The first crossing of the segment start .. start + direction, found by steps and halving;
    // a vertical segment meets the ground exactly under its start.
    bool intersectSegment(bool, const Mat4&, const Vec3& start, const Vec3& direction, Vec3& normal,
                          Vec3& point, float&, float&, u32*) override
    {
        auto above = [&](f32 t)
        {
            const Vec3 p = start + direction * t;
            return p.y - height(p.x, p.z);
        };
        // A start under the ground has no crossing from above to find, so it counts as a miss.
        if (above(0.0f) < 0.0f) return false;
        f32 from = 0.0f;
        for (int i = 1; i <= 2000; ++i)
        {
            // The march looks at 2000 even steps up to the segment's end. Ground that rises above
            // the segment for less than one step can be passed over, which matters for a much
            // longer segment or a narrower hill.
            f32 to = f32(i) / 2000.0f;
            if (above(to) > 0.0f)
            {
                from = to;
                continue;
            }
            // from is above the ground and to is on it or under it, and the halving keeps that so.
            // Forty halvings narrow the bracket to less than the f32 values involved can tell
            // apart.
            for (int k = 0; k < 40; ++k)
            {
                const f32 mid = (from + to) * 0.5f;
                if (above(mid) > 0.0f)
                    from = mid;
                else
                    to = mid;
            }
            point = start + direction * to;
            if (direction.x == 0.0f && direction.z == 0.0f)
                point = Vec3(start.x, height(start.x, start.z), start.z);
            // The normal points straight up on the hill's flank too, so this terrain cannot show a
            // tilt to the slope. The two float results and the u32 are left unwritten.
            normal = Vec3(0, 1, 0);
            return true;
        }
        return false;
    }

private:
    BoundingBox box;
};

// Where an object ends and how it is turned and scaled; unset parts are not looked at.
struct Outcome
{
    // A key of the fixture's objects map. The parts after it default to unset, so a table row can
    // stop early or skip a part with {}, as the scale rows do for position and axis.
    std::string object;
    std::optional<Vec3> position = {};
    // Its X axis (row 0 of its matrix).
    std::optional<Vec3> xAxis = {};
    std::optional<Vec3> scale = {};
};

// Measures the distance between the two, so the tolerance holds for the whole vector and not for
// one coordinate.
bool near(const Vec3& a, const Vec3& b, f32 tolerance = 1e-3f)
{
    return (a - b).length() <= tolerance;
}

// Holds one scene for a whole test and lets many cases run on it. objects, geometries and start
// share their names as keys: place fills the first two, start keeps the matrices to return to,
// begin puts the scene back and makes a new tool, give feeds it the inputs, and expectOutcomes
// compares the scene with start. runCases ties these together for a table.
class GizmoModesTest : public editortest::EditorFixture
{
protected:
    GizmoModesTest()
    {
        // Cleared here and again in the destructor, so that typed characters do not pass from one
        // test into another.
        kv::characterQueue().clear();
        manager().initGrid(Vec2(-1000.0f, -1000.0f), Vec2(1000.0f, 1000.0f), 0, Vec3());
        // The template has to exist before the first place, which creates its objects from it by
        // name.
        lines("ObjectTemplate.create SimpleObject box");
        place("a", Vec3(0, 0, 20));
        place("b", Vec3(5, 0, 20));
        place("c", Vec3(10, 0, 20));
        place("turned", Vec3(0, 0, 30));
        // X towards the camera, Z to the right.
        Mat4 turned;
        // X cross Y gives Z for these rows, as for an unturned object, so the rotate cases can
        // hold turned to the same shape check as the others.
        turned.setAxesAndPosition(Vec3(0, 0, -1), Vec3(0, 1, 0), Vec3(1, 0, 0), Vec3(0, 0, 30));
        objects["turned"]->setAbsoluteMatrix(turned);
        // Ten to the right of a, where a group scaling by 2 along X would send it to 20 if it took
        // part. Staying at 10 is therefore a real result in the scale cases.
        place("bare", Vec3(10, 0, 20), false);
        // Taken after turned has got its matrix, since begin and expectOutcomes treat start as the
        // scene's proper state. A test that adds or relinks an object has to record it again.
        for (const auto& [name, o] : objects)
            start[name] = *o->getAbsoluteMatrix();
        manager().updateGrid();
    }
    ~GizmoModesTest() override
    {
        if (tool) tool->setActive(false);
        // The current terrain is set through a free function and is not part of the fixture, so a
        // test that set one must not leave it to the next.
        geom::setCurrentTerrain(nullptr);
        kv::characterQueue().clear();
    }

    // A new object of the template named in the scene, with a geometry that scales or none.
    void place(const std::string& name, const Vec3& at, bool geometry = true,
               const std::string& templateName = "box")
    {
        lines("Object.create " + templateName + " " + std::to_string(at.x) + "/" + std::to_string(at.y) +
              "/" + std::to_string(at.z));
        // The command gives back no pointer, so the new object is fetched as the manager's active
        // one, before another command can change which that is.
        IObject* o = manager().getActiveObject();
        ASSERT_NE(o, nullptr);
        objects[name] = o;
        if (!geometry) return;
        // g lets go at the end of this function, and geometries keeps a plain pointer. The entry
        // is good for as long as the object holds its geometry component.
        RefPtr<editortest::FakeGeometry> g(new editortest::FakeGeometry);
        o->setComponent(ComponentId::Geometry, static_cast<geom::IGeometry*>(g.get()));
        geometries[name] = g.get();
    }
    // A fresh tool in the mode of the key, the scene as it was, the selection of the names.
    void begin(char modeKey, const std::vector<std::string>& selected)
    {
        // The old tool is switched off before its successor is made, so that two are not active at
        // once.
        if (tool) tool->setActive(false);
        tool = RefPtr<ObjectEditor2>(new ObjectEditor2);
        tool->setActive(true);
        tool->render(&font, camera.get());
        // Parents first: a part is put back in the world where its parent stands again.
        for (bool parts : {false, true})
            for (const auto& [name, o] : objects)
                if ((o->getParent() != nullptr) == parts) o->setAbsoluteMatrix(start[name]);
        // The scale is kept in the geometry and not in the object's matrix, so putting the
        // matrices back does not undo it.
        for (const auto& [name, g] : geometries)
            g->scale = Vec3(1, 1, 1);
        // The mode key goes in before the selection is filled, so the inputs start with just the
        // names asked for, in their order. A name given twice is entered twice, which the test
        // with the holder relies on.
        tool->addKeyUp(u32(modeKey), 0, camera.get());
        tool->getSelection().clear();
        for (const std::string& name : selected)
            tool->getSelection().push_back(objects[name]);
    }
    void give(const std::vector<Input>& inputs)
    {
        // The tool keeps its cursor, buttons and grab between calls, so a later give carries on a
        // drag that an earlier one began. The ground test holds the right button that way.
        for (const Input& i : inputs)
        {
            rend::IRenderView* view = i.console ? nullptr : camera.get();
            switch (i.kind)
            {
            case Input::Mouse:
                tool->addMousePos(i.at.x, i.at.y, 0, view);
                break;
            case Input::Key:
                tool->addKeyUp(i.key, 0, view);
                break;
            case Input::Left:
                tool->addMouseLeft(i.down, 0, view);
                break;
            case Input::Right:
                tool->addMouseRight(i.down, 0, view);
                break;
            case Input::Sensitivity:
                tool->setToolSensitivity(i.value);
                break;
            }
        }
    }
    Vec3 positionOf(const std::string& name) { return (*objects[name]->getAbsoluteMatrix())[3].xyz(); }
    Vec3 startOf(const std::string& name) { return start[name][3].xyz(); }
    // Every outcome holds, and every object the outcomes leave out is where it was, as it was.
    void expectOutcomes(const std::vector<Outcome>& outcomes, const std::string& what)
    {
        // An object named in an outcome is excused from the comparison with start below, so its
        // unset parts go unchecked: a row that gives just a scale says nothing about the position.
        // An empty list demands that the whole scene stayed as it was.
        std::map<std::string, bool> named;
        for (const Outcome& o : outcomes)
        {
            named[o.object] = true;
            const Mat4& m = *objects[o.object]->getAbsoluteMatrix();
            if (o.position)
            {
                EXPECT_TRUE(near(m[3].xyz(), *o.position))
                    << what << ": " << o.object << " at " << m[3].xyz();
            }
            if (o.xAxis)
            {
                EXPECT_TRUE(near(m[0].xyz(), *o.xAxis)) << what << ": " << o.object << " X " << m[0].xyz();
            }
            if (o.scale)
            {
                // The named object must have been placed with a geometry, so a row may not give a
                // scale for bare.
                EXPECT_TRUE(near(geometries[o.object]->scale, *o.scale))
                    << what << ": " << o.object << " scale " << geometries[o.object]->scale;
            }
        }
        for (const auto& [name, o] : objects)
        {
            if (named.count(name)) continue;
            // Exact equality, unlike the tolerance above. An untouched object keeps its very
            // values, so even the rounding of a needless edit would show.
            EXPECT_TRUE(*o->getAbsoluteMatrix() == start[name]) << what << ": " << name << " changed";
            // bare has no entry here. Reading it with operator[] would add a null pointer to the
            // map, hence the question first.
            if (geometries.count(name))
            {
                EXPECT_TRUE(geometries[name]->scale == Vec3(1, 1, 1)) << what << ": " << name << " scaled";
            }
        }
    }
    template <class Mode> Mode* current()
    {
        // The cast gives null when the tool is in another mode. EXPECT records that and goes on,
        // since ASSERT cannot be used in a function that returns a value; runCases stops on the
        // null itself.
        auto* mode = dynamic_cast<Mode*>(tool->getCurrentMode());
        EXPECT_NE(mode, nullptr);
        return mode;
    }
    // Each case on a fresh tool in the mode of the key: its inputs, then its outcomes and the
    // mode's state as check finds it.
    template <class Mode, class Case, std::size_t N, class Check>
    void runCases(char modeKey, const Case (&cases)[N], Check check)
    {
        // Case needs the fields what, selected, inputs and outcomes; its other fields are for
        // check. A failed outcome lets the table go on, with what naming the row in the message,
        // while a wrong mode ends the table because check takes the mode by reference.
        for (const Case& c : cases)
        {
            begin(modeKey, c.selected);
            give(c.inputs);
            Mode* mode = current<Mode>();
            ASSERT_NE(mode, nullptr) << c.what;
            expectOutcomes(c.outcomes, c.what);
            check(*mode, c);
        }
    }

    RefPtr<editortest::LensView> camera{
        new editortest::LensView(std::numbers::pi_v<f32> / 2.0f, 1.0f, Aspect)};
    RefPtr<ObjectEditor2> tool;
    TextLog font;
    std::map<std::string, IObject*> objects;
    std::map<std::string, editortest::FakeGeometry*> geometries;
    std::map<std::string, Mat4> start;
};

TEST_F(GizmoModesTest, ModesNameThemselvesAndMoveShowsItsGroundSetting)
{
    struct NameCase
    {
        char key;
        std::vector<u32> typed;
        const char* name;
    };
    // 'g' switches the form in either case of the letter, so 'G' and then 'g' lead back to the
    // group form that a fresh tool starts in.
    const NameCase names[] = {
        {'2', {}, "Move"},
        {'3', {}, "Rotate"},
        {'4', {}, "Scale (group)"},
        {'4', {'g'}, "Scale (individual)"},
        {'4', {'G', 'g'}, "Scale (group)"},
    };
    for (const NameCase& c : names)
    {
        begin(c.key, {"a"});
        for (u32 k : c.typed)
            tool->addKeyUp(k, 0, camera.get());
        EXPECT_STREQ(tool->getCurrentMode()->getName(), c.name);
        EXPECT_EQ(tool->getCurrentMode()->getKey(), u32(c.key));
        EXPECT_EQ(tool->getStatusText(1), std::string("Edit mode: ") + c.name);
    }

    // The ground line shows with a selection only; 'v' switches it.
    begin('2', {"a"});
    font.texts.clear();
    tool->render(&font, camera.get());
    EXPECT_TRUE(font.drew(300, 44, "Stick To Ground : Disabled"));
    tool->addKeyUp('v', 0, camera.get());
    font.texts.clear();
    tool->render(&font, camera.get());
    EXPECT_TRUE(font.drew(300, 44, "Stick To Ground : Enabled"));
    tool->getSelection().clear();
    // Pressed with nothing selected, this must not reach the setting. The proof comes once a is
    // selected again: had the key switched it, the line would then read Disabled.
    tool->addKeyUp('V', 0, camera.get());
    font.texts.clear();
    tool->render(&font, camera.get());
    EXPECT_FALSE(font.drewStartingWith("Stick To Ground")) << "nothing without a selection";
    tool->getSelection().push_back(objects["a"]);
    font.texts.clear();
    tool->render(&font, camera.get());
    EXPECT_TRUE(font.drew(300, 44, "Stick To Ground : Enabled")) << "'V' did nothing without a selection";
}

TEST_F(GizmoModesTest, MoveMode)
{
    // The gizmo grows with depth, 6 long at 20 and 9 at 30. So 5.4 here and 8.1 for turned both
    // lie nine tenths along an arrow, and both land at 0.2025 on the screen.
    const Vec2 xHead = screenOf(Vec3(5.4f, 0, 20)); // a's gizmo is 6 long at depth 20
    // a's Z axis points away from the camera and shrinks to the middle of the screen, so a click
    // 0.3 beside the centre meets the ball and the arrowhead behind it.
    const Vec2 onBallAndZHead = screenOf(Vec3(0.3f, 0, 20));
    const Vec2 turnedZHead = screenOf(Vec3(8.1f, 0, 30)); // turned's Z points right
    const Vec2 sky(0.9f, 0.9f);
    using tool::MoveMode;
    struct MoveCase
    {
        const char* what;
        // The order counts: the first name lends its axes to an axis drag and is the one a free
        // drag puts under the cursor.
        std::vector<std::string> selected;
        std::vector<Input> inputs;
        std::vector<Outcome> outcomes;
        // -1 until a part is chosen, then 0, 1, 2 for X, Y, Z, or MoveMode::Ball. It outlives a
        // click that misses, so the two flags are what tell whether a right drag would still move
        // something.
        i32 handle;
        bool axisDrag, freeDrag;
    };
    // An axis drag moves 40 per unit of sideways cursor travel, times the sensitivity. From 0.1 to
    // 0 that is -4, which along turned's X of (0, 0, -1) takes z from 30 to 34; from 0 to 0.1 at
    // sensitivity 0.5 it is 2. The keys 1013 and 1014 step up and down Y, 1015 and 1016 along X,
    // 1017 and 1018 along Z, so the fourth row nets X 2 - 1 = 1, Y -1 and Z 2 - 1 = 1.
    const MoveCase cases[] = {
        {"'x' and a right drag from 0.1 to 0 move 4 back along the first object's X, which faces the camera",
         {"turned", "a"},
         {mouse(0.1f, 0), key('x'), right(true), mouse(0, 0), right(false), mouse(-0.1f, 0)},
         {{"turned", Vec3(0, 0, 34)}, {"a", Vec3(0, 0, 24)}},
         0,
         true,
         false},
        {"a drag to the right moves along an axis across the view, scaled by the sensitivity",
         {"a"},
         {sensitivity(0.5f), key('Y'), right(true), mouse(0.1f, 0)},
         {{"a", Vec3(0, 2, 20)}},
         1,
         true,
         false},
        {"1013 at sensitivity 2 raises the selection by 2",
         {"a", "b"},
         {sensitivity(2), byConsole(key(1013))},
         {{"a", Vec3(0, 2, 20)}, {"b", Vec3(5, 2, 20)}},
         -1,
         false,
         false},
        {"the steps go along the world axes, whatever the object's own",
         {"turned"},
         {byConsole(key(1014)), byConsole(key(1015)), byConsole(key(1015)), byConsole(key(1016)),
          byConsole(key(1017)), byConsole(key(1018)), byConsole(key(1017))},
         {{"turned", Vec3(1, -1, 31)}},
         -1,
         false,
         false},
        {"a step on an empty selection, and any key, do nothing",
         {},
         {byConsole(key(1013)), key('x'), key('c')},
         {},
         -1,
         false,
         false},
        {"a click on the X arrowhead grabs it and the selection follows a right drag on screen",
         {"a", "b"},
         {mouse(xHead), left(true), left(false), right(true), mouse(xHead.x + 0.1f, 0), mouse(xHead.x + 0.05f, 0)},
         {{"a", Vec3(2, 0, 20)}, {"b", Vec3(7, 0, 20)}},
         0,
         true,
         false},
        {"an arrowhead takes the object's own axis",
         {"turned"},
         {mouse(turnedZHead), left(true), left(false), right(true), mouse(turnedZHead.x + 0.05f, 0)},
         {{"turned", Vec3(2, 0, 30)}},
         2,
         true,
         false},
        {"a click through the Z arrowhead and the ball grabs the ball",
         {"a"},
         {mouse(onBallAndZHead), left(true), left(false)},
         {},
         MoveMode::Ball,
         false,
         true},
        {"a free drag puts the first object under the cursor at its depth, the others keep their offsets",
         {"a", "b"},
         {key('c'), right(true), mouse(screenOf(Vec3(2, 1, 20))), mouse(screenOf(Vec3(-3, 3, 20)))},
         {{"a", Vec3(-3, 3, 20)}, {"b", Vec3(2, 3, 20)}},
         MoveMode::Ball,
         false,
         true},
        {"a click that misses keeps the last part yellow, and drags move nothing",
         {"a"},
         {key('y'), mouse(sky), left(true), left(false), right(true), mouse(0.5f, 0.9f)},
         {},
         1,
         false,
         false},
        {"dragging with only the left button held moves nothing",
         {"a"},
         {mouse(xHead), left(true), mouse(xHead.x - 0.1f, 0), mouse(xHead.x - 0.2f, 0)},
         {},
         0,
         true,
         false},
        {"without a camera a click picks nothing but lets go, and the free drag stays still",
         {"a"},
         {key('x'), byConsole(mouse(xHead)), byConsole(left(true)), key('c'), byConsole(right(true)),
          byConsole(mouse(0.4f, 0.2f))},
         {},
         MoveMode::Ball,
         false,
         true},
        {"the axis keys and steps need no camera",
         {"a"},
         {byConsole(key('z')), byConsole(mouse(0.1f, 0)), byConsole(right(true)), byConsole(mouse(0, 0))},
         {{"a", Vec3(0, 0, 16)}},
         2,
         true,
         false},
        {"a pressed mode key lets go of the grab",
         {"a"},
         {key('x'), key('2'), right(true), mouse(-0.1f, 0)},
         {},
         -1,
         false,
         false},
    };
    // The mode's own state is checked even where nothing moved, since a row with empty outcomes
    // would otherwise pass without the click or key having had its effect.
    runCases<MoveMode>('2', cases,
                       [](MoveMode& move, const MoveCase& c)
                       {
                           EXPECT_EQ(move.getActiveHandle(), c.handle) << c.what;
                           EXPECT_EQ(move.isAxisDrag(), c.axisDrag) << c.what;
                           EXPECT_EQ(move.isFreeDrag(), c.freeDrag) << c.what;
                       });
}

TEST_F(GizmoModesTest, MoveModeSticksTheSelectionToTheGround)
{
    RefPtr<HillTerrain> hill(new HillTerrain);
    geom::setCurrentTerrain(static_cast<geom::IGeometry*>(hill.get()));
    begin('2', {"a", "b"});
    const Vec3 a0 = positionOf("a"), b0 = positionOf("b");
    // Over the sky nothing moves, also with the ball grabbed.
    give({key('v'), key('c'), right(true), mouse(0, 0.5f)});
    EXPECT_TRUE(positionOf("a") == a0 && positionOf("b") == b0);

    // Down on the hill's flank and over its top: both sit on the ground under them, 5 apart.
    for (const Vec3& aim : {Vec3(0, -4, 18), Vec3(2, -2, 20), Vec3(-3, -5, 25)})
    {
        // The aims serve as cursor positions and not as landing points. (0, -4, 18) lies under the
        // hill's surface of about -2.99 there, so the line of sight meets the ground nearer the
        // camera. That is why the landing is compared on the screen below.
        give({mouse(screenOf(aim))});
        const Vec3 a = positionOf("a"), b = positionOf("b");
        EXPECT_NEAR(b.x - a.x, 5.0f, 1e-4f) << aim;
        EXPECT_NEAR(b.z - a.z, 0.0f, 1e-4f) << aim;
        EXPECT_NEAR(a.y, HillTerrain::height(a.x, a.z), 1e-4f) << aim;
        // b stands on another part of the hill than a, so lifting it by a's change in height would
        // fail here. It needs the ground under its own x and z.
        EXPECT_NEAR(b.y, HillTerrain::height(b.x, b.z), 1e-4f) << aim;
        // The first lands where the cursor meets the ground.
        const Vec2 seen = screenOf(a);
        EXPECT_NEAR(seen.x, screenOf(aim).x, 0.01f) << aim;
        EXPECT_NEAR(seen.y, screenOf(aim).y, 0.01f) << aim;
    }
    // The plain lies at -5. The last aim crosses the hill's near side, where a comes to rest at
    // about -3.85, so an answer that took the ground for flat would be caught.
    EXPECT_GT(positionOf("a").y, -5.0f + 1e-3f) << "on the hill, above the plain";

    // Back over the sky: the selection stays where it was last put.
    const Vec3 a1 = positionOf("a");
    give({mouse(0, 0.5f)});
    EXPECT_TRUE(positionOf("a") == a1);
}

TEST_F(GizmoModesTest, RotateMode)
{
    using tool::RotateMode;
    // The rings widen with depth as the arrows do, 6 at 20 and 9 at 30. turned's X runs along the
    // view, so its X ring is seen as a full circle, and the point 9 above its centre lies on it.
    const Vec2 zRing = screenOf(Vec3(6, 0, 20));       // a's rings are 6 wide at depth 20
    const Vec2 turnedXRing = screenOf(Vec3(0, 9, 30)); // turned's X ring faces the camera
    // A drag over 0.1 of the screen at 360 degrees per unit turns by 36 degrees.
    const f32 c36 = std::cos(36.0f * std::numbers::pi_v<f32> / 180.0f);
    const f32 s36 = std::sin(36.0f * std::numbers::pi_v<f32> / 180.0f);
    struct RotateCase
    {
        const char* what;
        // The first name is the pivot: it turns in place, and the others swing about its position
        // while turning by the same angle.
        std::vector<std::string> selected;
        std::vector<Input> inputs;
        std::vector<Outcome> outcomes;
        // -1 until a ring is chosen, then 0, 1, 2 for the object's X, Y, Z, or
        // RotateMode::ViewRing. It stays after a miss, when grabbed goes false.
        i32 ring;
        bool grabbed;
    };
    // 1013 at 90 takes X from (1, 0, 0) to (0, 0, -1), so c's offset of 10 swings from the right
    // towards the camera and its z becomes 20 - 10 = 10. In the second row 1015 and 1016 undo each
    // other, as do 1017 and 1018, which leaves 1014's turn the other way and z 30. In the last row
    // a quarter unit of drag is 90 degrees and ends where 1013 did.
    const RotateCase cases[] = {
        {"1013 at 90 turns the pair about the first: it stays, the other swings 10 about it",
         {"a", "c"},
         {sensitivity(90), byConsole(key(1013))},
         {{"a", Vec3(0, 0, 20), Vec3(0, 0, -1)}, {"c", Vec3(0, 0, 10), Vec3(0, 0, -1)}},
         -1,
         false},
        {"1014 turns the other way, 1015 to 1018 about X and Z",
         {"a", "c"},
         {sensitivity(90), byConsole(key(1014)), byConsole(key(1015)), byConsole(key(1016)),
          byConsole(key(1017)), byConsole(key(1018))},
         {{"a", Vec3(0, 0, 20), Vec3(0, 0, 1)}, {"c", Vec3(0, 0, 30), Vec3(0, 0, 1)}},
         -1,
         false},
        {"sensitivity 0 changes nothing",
         {"a", "c"},
         {sensitivity(0), byConsole(key(1013)), byConsole(key(1017))},
         {},
         -1,
         false},
        {"a step on an empty selection, and any key, do nothing",
         {},
         {byConsole(key(1013)), key('x'), key('c')},
         {},
         -1,
         false},
        {"'c' grabs the view ring and turns nothing by itself",
         {"a", "c"},
         {key('c')},
         {},
         RotateMode::ViewRing,
         true},
        {"a right drag with the view ring turns about the view direction, 360 per unit",
         {"a", "c"},
         {mouse(0.1f, 0), key('C'), right(true), mouse(0, 0)},
         {{"a", Vec3(0, 0, 20), Vec3(c36, s36, 0)}, {"c", Vec3(10 * c36, 10 * s36, 20), Vec3(c36, s36, 0)}},
         RotateMode::ViewRing,
         true},
        {"a click on the circle: the Z ring and the view ring tie, the lower wins",
         {"a"},
         {mouse(zRing), left(true), left(false)},
         {},
         2,
         true},
        {"the rings follow the object's axes: turned's X ring faces the camera",
         {"turned"},
         {mouse(turnedXRing), left(true), left(false)},
         {},
         0,
         true},
        {"a click half a unit off the ring still grabs it",
         {"a"},
         {mouse(screenOf(Vec3(6.45f, 0, 20))), left(true), left(false)},
         {},
         2,
         true},
        {"a click that misses keeps the last ring yellow, and drags turn nothing",
         {"a", "c"},
         {key('y'), mouse(screenOf(Vec3(3, 0, 20))), left(true), left(false), right(true), mouse(0.5f, 0)},
         {},
         1,
         false},
        {"dragging with only the left button held turns nothing",
         {"a"},
         {mouse(zRing), left(true), mouse(0, 0), mouse(-0.3f, 0)},
         {},
         2,
         true},
        {"without a camera 'c' and a click do nothing",
         {"a"},
         {byConsole(key('c')), byConsole(mouse(zRing)), byConsole(left(true))},
         {},
         -1,
         false},
        {"the axis keys and the drag need no camera",
         {"a", "c"},
         {byConsole(key('y')), byConsole(mouse(0.25f, 0)), byConsole(right(true)), byConsole(mouse(0, 0))},
         {{"a", Vec3(0, 0, 20), Vec3(0, 0, -1)}, {"c", Vec3(0, 0, 10), Vec3(0, 0, -1)}},
         1,
         true},
    };
    runCases<RotateMode>('3', cases,
                         [this](RotateMode& rotate, const RotateCase& c)
                         {
                             EXPECT_EQ(rotate.getActiveRing(), c.ring) << c.what;
                             EXPECT_EQ(rotate.isRingGrabbed(), c.grabbed) << c.what;
                             // Every object keeps its own shape: the turn is a rotation.
                             for (const std::string& name : c.selected)
                             {
                                 // X cross Y must still give Z, and X must still have length 1, so
                                 // a turn that mirrored or stretched the rows would fail. This
                                 // also covers the rows whose outcomes are empty.
                                 const Mat4& m = *objects[name]->getAbsoluteMatrix();
                                 Vec3 z;
                                 z.cross(m[0].xyz(), m[1].xyz());
                                 EXPECT_TRUE(near(z, m[2].xyz())) << c.what << ": " << name;
                                 EXPECT_NEAR(m[0].xyz().length(), 1.0f, 1e-4f) << c.what << ": " << name;
                             }
                         });
    // 'c' takes the camera's view direction.
    begin('3', {"a"});
    give({key('c')});
    EXPECT_TRUE(near(current<RotateMode>()->getRotationAxis(), Vec3(0, 0, 1)));
}

TEST_F(GizmoModesTest, ScaleMode)
{
    using tool::ScaleMode;
    const Vec2 yCube = screenOf(Vec3(0, 6, 20)); // a's gizmo is 6 long at depth 20
    struct ScaleCase
    {
        const char* what;
        // The order counts: the first object's scale sets the ratio, and in group form its
        // position is the centre. With bare first there is no ratio and the step does nothing;
        // with bare second a is scaled and bare is passed over.
        std::vector<std::string> selected;
        std::vector<Input> inputs;
        std::vector<Outcome> outcomes;
        // -1 until a handle is chosen, then 0, 1, 2 for X, Y, Z, or ScaleMode::Centre. An axis key
        // sets it even on an empty selection, as the row with 'z' shows.
        i32 handle;
        bool grabbed;
    };
    // A step of 1 doubles a scale of 1. A step of -1 would reach 0 but leaves a twentieth, so two
    // of them give 0.05 and then 0.0025, and c's offset from a follows in the same ratio, 10 to
    // 0.5 to 0.025. A drag counts 10 per unit and grows to the left: 0.1 to 0 is +1 and doubles, 0
    // to 0.05 is -0.5 and halves.
    const ScaleCase cases[] = {
        {"group form: 1015 doubles both X scales and the other's offset",
         {"a", "c"},
         {byConsole(key(1015))},
         {{"a", Vec3(0, 0, 20), {}, Vec3(2, 1, 1)}, {"c", Vec3(20, 0, 20), {}, Vec3(2, 1, 1)}},
         -1,
         false},
        {"individual form: the other stays where it stands",
         {"a", "c"},
         {key('g'), byConsole(key(1015))},
         {{"a", {}, {}, Vec3(2, 1, 1)}, {"c", Vec3(10, 0, 20), {}, Vec3(2, 1, 1)}},
         -1,
         false},
        {"the steps: -Y, +Z at sensitivity 0.5",
         {"a"},
         {sensitivity(0.5f), byConsole(key(1014)), byConsole(key(1017))},
         {{"a", {}, {}, Vec3(1, 0.5f, 1.5f)}},
         -1,
         false},
        {"-1 on scale 1 gives 0.05, and again 0.0025: never zero",
         {"a", "c"},
         {byConsole(key(1016)), byConsole(key(1016))},
         {{"a", {}, {}, Vec3(0.0025f, 1, 1)}, {"c", Vec3(0.025f, 0, 20), {}, Vec3(0.0025f, 1, 1)}},
         -1,
         false},
        {"'c' and a right drag scale all three by the same step",
         {"a"},
         {mouse(0.1f, 0), key('c'), right(true), mouse(0, 0)},
         {{"a", {}, {}, Vec3(2, 2, 2)}},
         ScaleMode::Centre,
         true},
        {"a drag to the right shrinks",
         {"a"},
         {key('x'), right(true), mouse(0.05f, 0)},
         {{"a", {}, {}, Vec3(0.5f, 1, 1)}},
         0,
         true},
        {"the centre cube wins over the Z cube behind it",
         {"a"},
         {mouse(0, 0), left(true), left(false)},
         {},
         ScaleMode::Centre,
         true},
        {"a click on the Y cube grabs it", {"a"}, {mouse(yCube), left(true), left(false)}, {}, 1, true},
        {"a click that misses keeps the last handle yellow, and drags scale nothing",
         {"a"},
         {key('x'), mouse(0.9f, 0.9f), left(true), left(false), right(true), mouse(0.5f, 0.9f)},
         {},
         0,
         false},
        {"dragging with only the left button held scales nothing",
         {"a"},
         {mouse(yCube), left(true), mouse(0, 0), mouse(-0.2f, 0)},
         {},
         1,
         true},
        {"a first object without a scale: steps do nothing",
         {"bare", "a"},
         {byConsole(key(1015))},
         {},
         -1,
         false},
        {"an object without a scale stays where it is in group form",
         {"a", "bare"},
         {byConsole(key(1015))},
         {{"a", {}, {}, Vec3(2, 1, 1)}},
         -1,
         false},
        {"a step on an empty selection does nothing", {}, {byConsole(key(1015)), key('z')}, {}, 2, true},
        {"without a camera a click lets go and picks nothing",
         {"a"},
         {key('y'), byConsole(mouse(0, 0)), byConsole(left(true)), byConsole(right(true)),
          byConsole(mouse(0.3f, 0))},
         {},
         1,
         false},
    };
    runCases<ScaleMode>('4', cases,
                        [](ScaleMode& scale, const ScaleCase& c)
                        {
                            EXPECT_EQ(scale.getActiveHandle(), c.handle) << c.what;
                            EXPECT_EQ(scale.isHandleGrabbed(), c.grabbed) << c.what;
                        });
}

TEST_F(GizmoModesTest, AZeroScaleIsLeftAloneWithALogLine)
{
    begin('4', {"a", "c"});
    // Set after begin, which puts the scales back to 1.
    geometries["a"]->scale = Vec3(0, 1, 1);
    testsupport::LogCapture log;
    give({byConsole(key(1015)), byConsole(key(1013))});
    EXPECT_TRUE(near(geometries["a"]->scale, Vec3(0, 2, 1)));
    EXPECT_TRUE(near(geometries["c"]->scale, Vec3(1, 2, 1)));
    // c is off a along X alone, so the Y step cannot shift it, although it doubles c's Y scale. If
    // the X step had passed on a ratio, c would have left its place.
    EXPECT_TRUE(near(positionOf("c"), startOf("c"))) << "no ratio along x";
    const std::vector<std::string> told = log.texts(LogWarning);
    // Two steps ran, and the capture was opened after begin, so a single warning has to stand for
    // both.
    ASSERT_EQ(told.size(), 1u) << "told once";
    EXPECT_NE(told[0].find("scale"), std::string::npos) << told[0];
}

TEST_F(GizmoModesTest, AnObjectWhoseParentIsSelectedGoesAlongWithIt)
{
    // b linked under a holder where it stood; the holder selected twice, b between: every
    // edit changes b once, through its holder.
    lines("ObjectTemplate.create Bundle rack");
    place("holder", Vec3(0, 0, 20), true, "rack");
    IObject* b = objects["b"];
    // Read before addChild and set again after it, so b stands where it did in the world whatever
    // the linking does to its matrix. From here on the name hides the fixture's place, which
    // therefore has to be called first.
    const Mat4 place = *b->getAbsoluteMatrix();
    objects["holder"]->addChild(b);
    b->setAbsoluteMatrix(place);
    ASSERT_EQ(b->getParent(), objects["holder"]);
    // The holder is new and b now has a parent, so start is recorded afresh. begin would otherwise
    // have no matrix for the holder to return to.
    for (const auto& [name, o] : objects)
        start[name] = *o->getAbsoluteMatrix();
    struct Case
    {
        char mode;
        std::vector<Input> inputs;
        Vec3 holder, b, scale;
    };
    // The expected values are those of one edit. Moving the holder for both of its entries would
    // put it at y 2, and moving b for its own entry as well would part it from the holder. The
    // turn swings b's offset of 5 towards the camera, 20 - 5 = 15. Scaling reaches b's geometry
    // through the holder, while b's place stays 5 to the right.
    const Case cases[] = {
        {'2', {byConsole(key(1013))}, Vec3(0, 1, 20), Vec3(5, 1, 20), Vec3(1, 1, 1)},
        {'3', {sensitivity(90), byConsole(key(1013))}, Vec3(0, 0, 20), Vec3(0, 0, 15), Vec3(1, 1, 1)},
        {'4', {byConsole(key(1015))}, Vec3(0, 0, 20), Vec3(5, 0, 20), Vec3(2, 1, 1)},
    };
    for (const Case& c : cases)
    {
        // The second holder entry and b between the two are the point of the test: a repeat must
        // be passed over even when it does not directly follow the first.
        begin(c.mode, {"holder", "b", "holder"});
        give(c.inputs);
        EXPECT_TRUE(near(positionOf("holder"), c.holder)) << c.mode << ": holder at " << positionOf("holder");
        EXPECT_TRUE(near(positionOf("b"), c.b)) << c.mode << ": b at " << positionOf("b");
        EXPECT_TRUE(near(geometries["holder"]->scale, c.scale)) << c.mode;
        EXPECT_TRUE(near(geometries["b"]->scale, c.scale)) << c.mode;
    }
}
} // namespace gizmotest
} // namespace
