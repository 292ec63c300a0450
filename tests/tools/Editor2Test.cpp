// Editor2: the editor's switches, the edit state and its text, and the random placement of
// objects from a fixed generator state, with a geometry of our own that takes a scale and a
// colour and answers the ground test.
#include "EditorTestSupport.h"

#include "console/ConsoleTypes.h"
#include "foundation/Random.h"
#include "world/IObjectManager.h"
#include "world/ObjectTreeSearch.h"

#include <cmath>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;
using tool::Editor2;
using tool::ObjectEditorState;

namespace
{
using editortest::FakeGeometry;

// The placement the random settings give, drawn as the editor's placement rules say: scale
// height then width, tilt, turn, three normal values (polar pairs), offset, then green, red
// and blue.
struct Placement
{
    Vec3 scale{1, 1, 1};
    Mat4 matrix;
    Vec3 colour{9, 9, 9};
    float offset = 0.0f;
    i32 generatorState = 0;
};

Placement expectedPlacement(const Editor2& e, i32 seed, const Mat4& start, float ground, bool hasGround)
{
    RandomGenerator g(seed);
    float spare = 0.0f;
    bool hasSpare = false;
    auto u = [&] { return RandomGenerator::unitDraw(g.next()); };
    auto normal = [&]
    {
        if (hasSpare)
        {
            hasSpare = false;
            return spare;
        }
        float a, b, s;
        do
        {
            a = 2.0f * u() - 1.0f;
            b = 2.0f * u() - 1.0f;
            s = a * a + b * b;
        } while (!(s > 0.0f && s <= 1.0f));
        const float f = std::sqrt(-2.0f * std::log(s) / s);
        spare = b * f;
        hasSpare = true;
        return a * f;
    };
    Placement p;
    if (e.enableRandScale)
    {
        const float h = e.randScaleHeight.x + (e.randScaleHeight.y - e.randScaleHeight.x) * u();
        const float w = (e.randScaleWidth.x + (e.randScaleWidth.y - e.randScaleWidth.x) * u()) * h;
        p.scale = Vec3(w, h, w);
    }
    p.matrix = start;
    p.matrix.setRotation(Vec3(0, 0, 0));
    if (e.enableRandTilt)
        p.matrix.rotateAroundAxis(p.matrix.rows[0].xyz(), -e.randTilt + 2.0f * e.randTilt * u());
    if (e.enableRandRotation) p.matrix.rotateAroundAxis(p.matrix.rows[1].xyz(), 360.0f * u() - 180.0f);
    if (e.enableRandPosition)
    {
        const float x = normal(), y = normal(), z = normal();
        p.matrix.rows[3] = Vec4(p.matrix.rows[3].xyz() + Vec3(x, y, z) * e.randPosVariance, 1.0f);
    }
    p.offset = e.currentRandomOffset;
    if (e.enableRandOffset) p.offset = u() * e.randOffset;
    if (e.enableRandColor)
    {
        const float gr = e.randColorMin.y + (e.randColorMax.y - e.randColorMin.y) * u();
        const float r = e.randColorMin.x + (e.randColorMax.x - e.randColorMin.x) * u();
        const float b = e.randColorMin.z + (e.randColorMax.z - e.randColorMin.z) * u();
        p.colour = Vec3(r, gr, b);
    }
    if (e.fixToGround && hasGround)
        p.matrix.rows[3].y = ground + (e.enableRandOffset ? p.offset : e.fixToGroundHeight);
    p.generatorState = g.getState();
    return p;
}

struct PlacementCase
{
    const char* name;
    void (*configure)(Editor2&);
    bool worldObject; // a "world" object whose ground is at y = 5
};

void allOff(Editor2& e)
{
    e.enableRandScale = e.enableRandRotation = e.enableRandPosition = false;
    e.enableRandTilt = e.enableRandOffset = e.enableRandColor = false;
    e.fixToGround = false;
}

const PlacementCase placementCases[] = {
    {"every switch off only resets the orientation", &allOff, true},
    {"a width range of (1, 1) gives the height's scale",
     [](Editor2& e)
     {
         allOff(e);
         e.enableRandScale = true;
         e.randScaleWidth = Vec2(1, 1);
     },
     false},
    {"every switch on draws in the rules' order",
     [](Editor2& e)
     {
         e.enableRandScale = e.enableRandRotation = e.enableRandPosition = true;
         e.enableRandTilt = e.enableRandOffset = e.enableRandColor = true;
         e.fixToGround = false;
     },
     false},
    {"the defaults", [](Editor2&) {}, false},
    {"standing on the ground at the drawn offset",
     [](Editor2& e)
     {
         allOff(e);
         e.enableRandOffset = true;
         e.fixToGround = true;
     },
     true},
    {"standing on the ground at the set height",
     [](Editor2& e)
     {
         allOff(e);
         e.fixToGround = true;
         e.fixToGroundHeight = 2.0f;
     },
     true},
    {"without ground the object keeps its height",
     [](Editor2& e)
     {
         allOff(e);
         e.enableRandPosition = true;
         e.fixToGround = true;
     },
     false},
};

class PlacementFixture : public editortest::EditorFixture
{
protected:
    PlacementFixture()
    {
        lines("ObjectTemplate.create SimpleObject rock\nObjectTemplate.create SimpleObject ground");
    }

    // An editor-made object of the template at the position, turned, with a fake geometry.
    IObject* place(const char* templateName, const char* position, FakeGeometry* geometry)
    {
        lines(std::string("Object.create ") + templateName + " " + position + "\nObject.rotation 30/10/0");
        IObject* o = manager().getActiveObject();
        if (o && geometry) o->setComponent(ComponentId::Geometry, static_cast<geom::IGeometry*>(geometry));
        return o;
    }
};

class PlacementTest : public PlacementFixture, public ::testing::WithParamInterface<PlacementCase>
{
};

TEST_P(PlacementTest, RandomizeObject)
{
    const PlacementCase& c = GetParam();
    RefPtr<FakeGeometry> groundGeometry(new FakeGeometry(5.0f));
    if (c.worldObject)
    {
        ASSERT_NE(place("ground", "0/0/0", groundGeometry.get()), nullptr);
        lines("Object.name world");
    }
    RefPtr<FakeGeometry> geometry(new FakeGeometry);
    IObject* o = place("rock", "1/20/3", geometry.get());
    ASSERT_NE(o, nullptr);

    Editor2& e = editor2();
    c.configure(e);
    constexpr i32 Seed = 123456789;
    globalRandomGenerator.setState(Seed);
    RandomGenerator::clearNormalSpare();
    const Placement want = expectedPlacement(e, Seed, getObjectWorldMatrix(o), 5.0f, c.worldObject);
    e.randomizeObject(o);

    EXPECT_EQ(globalRandomGenerator.getState(), want.generatorState) << c.name;
    const Mat4& got = getObjectWorldMatrix(o);
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(got.rows[r][k], want.matrix.rows[r][k], 1e-4f) << c.name << " row " << r << " " << k;
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_NEAR(geometry->scale[k], want.scale[k], 1e-6f) << c.name;
        EXPECT_NEAR(geometry->colour[k], want.colour[k], 1e-6f) << c.name;
    }
    EXPECT_NEAR(e.currentRandomOffset, want.offset, 1e-6f) << c.name;
    if (e.enableRandScale && e.randScaleWidth.x == e.randScaleWidth.y && e.randScaleWidth.x == 1.0f)
    {
        EXPECT_EQ(geometry->scale.x, geometry->scale.y) << c.name;
    }
    if (!e.fixToGround || !c.worldObject)
    {
        EXPECT_EQ(got.rows[3].y, want.matrix.rows[3].y) << c.name << ": the height kept";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlacementTest, ::testing::ValuesIn(placementCases));

TEST_F(PlacementFixture, TheNormalValuesShareTheProgramsSpareValue)
{
    IObject* o = place("rock", "0/0/0", nullptr);
    Editor2& e = editor2();
    allOff(e);
    e.enableRandPosition = true;
    e.randPosVariance = 1.0f;
    globalRandomGenerator.setState(42);
    RandomGenerator::clearNormalSpare();
    e.randomizeObject(o);
    // The same three values from a generator of the same state; the third came from a new
    // pair, whose partner waits for the next normal draw of the program.
    RandomGenerator::clearNormalSpare();
    RandomGenerator second(42);
    const float x = second.sample(CRD_NORMAL, 0, 1), y = second.sample(CRD_NORMAL, 0, 1);
    const float z = second.sample(CRD_NORMAL, 0, 1);
    const float partner = second.sample(CRD_NORMAL, 0, 1);
    EXPECT_NEAR(getObjectWorldMatrix(o).rows[3].x, x, 1e-5f);
    EXPECT_NEAR(getObjectWorldMatrix(o).rows[3].y, y, 1e-5f);
    EXPECT_NEAR(getObjectWorldMatrix(o).rows[3].z, z, 1e-5f);
    globalRandomGenerator.setState(42);
    RandomGenerator::clearNormalSpare();
    e.randomizeObject(o);
    EXPECT_NEAR(globalRandomGenerator.sample(CRD_NORMAL, 0, 1), partner, 1e-6f);
}

TEST_F(PlacementFixture, RandomizingATemplateTakesEveryObjectOfIt)
{
    IObject* a = place("rock", "0/0/0", nullptr);
    IObject* b = place("ground", "5/0/0", nullptr);
    IObject* c = place("rock", "9/0/0", nullptr);
    Editor2& e = editor2();
    allOff(e);
    e.randAllObjectsOfTemplate(templates().findTemplate("rock"));
    const Mat4 upright = Mat4::identity();
    EXPECT_EQ(getObjectWorldMatrix(a).rows[2], upright.rows[2]);
    EXPECT_FALSE(getObjectWorldMatrix(b).rows[2] == upright.rows[2])
        << "another template's object stays turned";
    EXPECT_EQ(getObjectWorldMatrix(c).rows[2], upright.rows[2]);
}

// ---- switches and texts

class Editor2Test : public editortest::EditorFixture
{
};

TEST_F(Editor2Test, StartValues)
{
    const Editor2 fresh;
    EXPECT_FALSE(fresh.enabled);
    EXPECT_EQ(fresh.getState(), ObjectEditorState::Select);
    EXPECT_TRUE(fresh.strafing);
    EXPECT_EQ(fresh.getRotatingAxisYPR(), "1 1 1 ");
    EXPECT_EQ(fresh.getPositionAxisDUR(), "1 1 1 ");
    EXPECT_EQ(fresh.randScaleHeight, Vec2(0.8f, 1.2f));
    EXPECT_EQ(fresh.randColorMax, Vec3(0.55f, 0.55f, 0.55f));
    EXPECT_EQ(fresh.randOffset, -0.5f);
    EXPECT_TRUE(fresh.enableRandScale && fresh.enableRandRotation && fresh.enableRandTilt &&
                fresh.enableRandColor);
    EXPECT_FALSE(fresh.enableRandPosition || fresh.enableRandOffset || fresh.fixToGround);
}

TEST_F(Editor2Test, AxisTextsAndGroundHeight)
{
    Editor2& e = editor2();
    e.setRotatingAxisYPR(true, false, true);
    EXPECT_EQ(e.getRotatingAxisYPR(), "1 0 1 ");
    e.setPositionAxisDUR(false, false, true);
    EXPECT_EQ(e.getPositionAxisDUR(), "0 0 1 ");
    e.setFixToGroundHeight(3.5f);
    e.enableRandOffset = false;
    EXPECT_EQ(e.getFixToGroundHeight(), 3.5f);
    e.enableRandOffset = true;
    e.currentRandomOffset = 0.0f;
    EXPECT_EQ(e.getFixToGroundHeight(), 0.0f) << "the drawn offset, none drawn yet";
}

TEST_F(Editor2Test, EditStateNeedsAnActiveObjectAndExactWords)
{
    Editor2& e = editor2();
    lines("ObjectTemplate.create SimpleObject rock\nObject.create rock");
    ASSERT_NE(manager().getActiveObject(), nullptr);
    struct
    {
        const char* word;
        ObjectEditorState state;
        const char* text;
    } cases[] = {
        {"rotate", ObjectEditorState::Select, "SELECT"}, {"ROTATE", ObjectEditorState::Rotate, "ROTATE"},
        {"MOVE", ObjectEditorState::Move, "MOVE"},       {" SCALE x", ObjectEditorState::Scale, "SCALE"},
        {"Scale", ObjectEditorState::Select, "SELECT"},  {"", ObjectEditorState::Select, "SELECT"}};
    for (const auto& c : cases)
    {
        e.setState(tool::readObjectEditorState(c.word));
        EXPECT_EQ(e.getState(), c.state) << c.word;
        EXPECT_EQ(tool::objectEditorStateText(e.getState()), c.text) << c.word;
    }
    EXPECT_EQ(tool::objectEditorStateText(ObjectEditorState(7)), "");
    manager().setActiveObject(nullptr);
    e.setState(ObjectEditorState::Rotate);
    EXPECT_EQ(e.getState(), ObjectEditorState::Select) << "no active object";

    const io::ConsoleType* type = io::findConsoleType("ObjectEditorState");
    ASSERT_NE(type, nullptr);
    ObjectEditorState s = ObjectEditorState::Select;
    EXPECT_TRUE(type->read("MOVE", &s));
    EXPECT_EQ(s, ObjectEditorState::Move);
}

TEST_F(Editor2Test, SwitchingOnDropsTheActiveObjectFromItsParentOnce)
{
    lines("ObjectTemplate.create SimpleObject wheel\nObjectTemplate.create Bundle "
          "car\nObjectTemplate.addTemplate "
          "wheel\nObject.create car");
    IObject* car = manager().getActiveObject();
    ASSERT_NE(car, nullptr);
    IObject* wheel = car->getFirstChild();
    ASSERT_NE(wheel, nullptr);
    Editor2& e = editor2();
    e.enabled = false;
    manager().setActiveObject(wheel);
    e.enable();
    EXPECT_TRUE(e.isEnabled());
    EXPECT_EQ(wheel->getParent(), nullptr);
    car->addChild(wheel);
    e.enable();
    EXPECT_EQ(wheel->getParent(), car) << "already on: nothing happens";
    e.disable();
    EXPECT_FALSE(e.isEnabled());
    EXPECT_EQ(wheel->getParent(), nullptr);
    car->addChild(wheel);
    manager().setActiveObject(nullptr);
}

TEST_F(Editor2Test, MoveAllObjectsMovesEditorMadeRoots)
{
    lines("ObjectTemplate.create SimpleObject wheel\nObjectTemplate.create Bundle "
          "car\nObjectTemplate.addTemplate "
          "wheel\nObject.create car 1/0/0");
    IObject* car = manager().getActiveObject();
    ASSERT_NE(car, nullptr);
    IObject* wheel = car->getFirstChild();
    ASSERT_NE(wheel, nullptr);
    PlayerObject* loose = makeObject("loose");
    ASSERT_NE(loose, nullptr);
    loose->init();
    const Vec3 wheelLocal = *wheel->getLocalPosition();
    editor2().moveAllObjects(Vec3(0, 2, 0));
    EXPECT_EQ(*car->getAbsolutePosition(), Vec3(1, 2, 0));
    EXPECT_EQ(*wheel->getLocalPosition(), wheelLocal) << "children move with their parent";
    EXPECT_EQ(*loose->getAbsolutePosition(), Vec3(0, 0, 0)) << "not made by the editor";
}

TEST_F(Editor2Test, ViewMeshRunsItsLinesOnlyForPlainNames)
{
    lines("ObjectTemplate.create SimpleObject plain");
    EXPECT_TRUE(editor2().viewMesh("StandardMesh", "Crate"));
    EXPECT_NE(templates().findTemplate("Crate"), nullptr) << "the third line made the template";
    for (const char* name : {"a b", "x\nObject.create plain", "../up", "v_name", "a;b", ""})
    {
        const std::size_t before = manager().getObjects()->size();
        EXPECT_FALSE(editor2().viewMesh("StandardMesh", name)) << name;
        EXPECT_EQ(manager().getObjects()->size(), before) << name;
    }
    EXPECT_FALSE(editor2().viewMesh("Standard\rMesh", "ok"));
}
} // namespace
