// The object assembler: made by the tool handler and its console object, the template folder
// lookup, the rounding of written values, the reload and rebuild of a template's objects (on
// the sample car's scripts and on small assemblies of our own, the game's removal and
// creation through the game rules' hooks), and the keys, mouse and overlay as input
// sequences over input devices of our own.
#include "EditorTestSupport.h"
#include "LensView.h"
#include "ToolTestInput.h"

#include "KVMainNewRend/FrameLoop.h"
#include "foundation/ClassRegistry.h"
#include "game/rules/RuleObjectGame.h"
#include "net/replication/ObjectTreeWalks.h"
#include "tools/handler/ToolHandler.h"
#include "tools/objectassembler/AssemblerModes.h"
#include "tools/objectassembler/ObjectAssembler.h"
#include "tools/objectassembler/TemplateRebuild.h"
#include "world/IObjectManager.h"
#include "world/NullTerrain.h"
#include "world/ObjectTemplateManager.h"
#include "world/SimpleObjectTemplate.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;
using tool::ObjectAssembler;
using tooltest::FakeDevices;
using tooltest::ModeCall;
using tooltest::RecordingFont;
using tooltest::RecordingMode;

namespace
{
constexpr u32 KeyF5 = 0x3F, KeyF7 = 0x41, KeyF8 = 0x42, KeyF9 = 0x43, KeyF11 = 0x57;

std::string shipped(const std::string& path)
{
    std::ifstream in(std::string(KV_DATA_DIR) + "/" + path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class ObjectAssemblerTest : public editortest::EditorFixture
{
public:
    using editortest::EditorFixture::writeData;

    ObjectAssemblerTest()
    {
        kv::game::setRuleObjectGame(&rules);
        kv::characterQueue().clear();
        tool->setInputDevices(devices.get());
        tool->setScreenSize(800, 600);
        tool->setActive(true);
        tool->render(&font, view.get());
    }
    ~ObjectAssemblerTest() override
    {
        kv::characterQueue().clear();
        geom::setCurrentTerrain(nullptr);
        kv::game::setRuleObjectGame(nullptr);
        tool::objectAssemblerCurrentTool() = nullptr;
    }

    // The six scripts of a template folder (the ones not given hold a comment).
    void writeAssembly(const std::string& folder, const std::string& objects, const std::string& physics = {},
                       const std::string& effects = {})
    {
        for (const char* script : tool::TemplateScriptNames)
        {
            std::string text = "rem " + std::string(script) + "\n";
            if (std::string(script) == "Objects.con") text += objects;
            if (std::string(script) == "Physics.con") text += physics;
            if (std::string(script) == "Effects.con") text += effects;
            writeData(folder + script, text);
        }
    }
    // The sample car's six scripts, copied from the shipped data.
    void installSampleCar()
    {
        const std::string folder = "Objects/Vehicles/Land/kv_car/";
        for (const char* script : tool::TemplateScriptNames)
            writeData(folder + script, shipped(folder + script));
        tool::runTemplateScripts(folder);
    }
    IObject* place(const char* templateName, const char* position)
    {
        lines(std::string("Object.create ") + templateName + " " + position);
        return manager().getActiveObject();
    }
    std::vector<IObject*> objectsOf(const std::string& name)
    {
        std::vector<IObject*> found;
        for (const auto& [id, o] : *manager().getObjects())
            if (o->getTemplate() && o->getTemplate()->getName() == name && !o->isRemoved())
                found.push_back(o);
        return found;
    }
    void frame(f32 step = 0.125f) { tool->update(step, nullptr, nullptr, view.get()); }
    void type(const std::string& text)
    {
        for (char c : text)
            kv::characterQueue().push(u8(c));
        frame();
    }
    // A key pressed in one frame and let go in the next.
    void tap(u32 key)
    {
        devices->keyboard->down[key] = true;
        frame();
        devices->keyboard->down[key] = false;
        frame();
    }
    void drawn()
    {
        font.texts.clear();
        tool->render(&font, view.get());
    }
    std::string textAt(i32 x, i32 y) const
    {
        for (const RecordingFont::Text& t : font.texts)
            if (t.x == x && t.y == y) return t.text;
        return "(nothing)";
    }
    // The cursor on the pixel: the mouse moves it there in one frame of the given step.
    void cursorToPixel(i32 x, i32 y)
    {
        const Vec2 target(f32(x) / 400.0f - 1.0f, 1.0f - f32(y) / 300.0f);
        const Vec2 at = tool->getCursor();
        devices->mouse->axes[0] = (target.x - at.x) * ObjectAssembler::MouseDivisor;
        devices->mouse->axes[1] = -(target.y - at.y) * ObjectAssembler::MouseDivisor;
        frame(1.0f);
        devices->mouse->axes[0] = devices->mouse->axes[1] = 0.0f;
    }
    void click(bool down)
    {
        devices->mouse->held = down ? 1u : 0u;
        frame();
    }
    IObjectTemplate* active() { return templates().getActiveTemplate(); }

    editortest::RemovingGame rules;
    RefPtr<ObjectAssembler> tool{new ObjectAssembler};
    RefPtr<FakeDevices> devices{new FakeDevices};
    RefPtr<editortest::LensView> view{new editortest::LensView(1.5707964f, 0.1f, 0.75f)};
    RecordingFont font;
    std::vector<ModeCall> calls;
};

const char* const CartObjects = "ObjectTemplate.create Bundle cart\n"
                                "ObjectTemplate.hasMobilePhysics 1\n"
                                "ObjectTemplate.addTemplate cart_axle\n"
                                "ObjectTemplate.setPosition 0/0/1\n";
const char* const CartPhysics = "ObjectTemplate.create Bundle cart_axle\n"
                                "ObjectTemplate.addTemplate cart_wheel\n"
                                "ObjectTemplate.setPosition 1/0/0\n"
                                "ObjectTemplate.addTemplate cart_smoke\n"
                                "ObjectTemplate.create Spring cart_wheel\n";
const char* const CartEffects = "ObjectTemplate.create Emitter cart_smoke\n";

TEST(ObjectAssemblerTool, MadeThroughTheRegistryOnlyAsATool)
{
    for (u32 iid : {IBase::IID, kv::ITool::IID})
    {
        IBase* made = classRegistry().createInstance(ObjectAssembler::ClassId, iid);
        ASSERT_NE(made, nullptr) << iid;
        EXPECT_EQ(made->release(), 0u);
    }
    EXPECT_EQ(classRegistry().createInstance(ObjectAssembler::ClassId, 12345), nullptr);
}

TEST_F(ObjectAssemblerTest, ConsoleObjectAppearsOnceTheHandlerSwitchedTheTool)
{
    tool::objectAssemblerCurrentTool() = nullptr;
    tool::ToolHandler handler;
    ASSERT_TRUE(handler.addTool("ObjectAssembler"));
    auto* made = dynamic_cast<ObjectAssembler*>(handler.getTools().front());
    ASSERT_NE(made, nullptr);
    line("objectAssembler.addModifiedTemplate tank");
    EXPECT_TRUE(made->getModifiedTemplates().empty()) << "absent before the handler switched it";

    ASSERT_TRUE(handler.setToolActive("ObjectAssembler", false));
    EXPECT_EQ(tool::activeObjectAssembler(), made);
    lines("objectAssembler.addModifiedTemplate tank\nobjectAssembler.addModifiedTemplate tank\n"
          "objectAssembler.addModifiedTemplate Tank\nobjectAssembler.addModifiedTemplate tank truck\n");
    EXPECT_EQ(made->getModifiedTemplates(), (std::list<std::string>{"tank", "Tank"}));

    testsupport::LogCapture log;
    made->addModifiedTemplate("a\nrun x");
    made->addModifiedTemplate("../x");
    EXPECT_EQ(made->getModifiedTemplates().size(), 2u);
    EXPECT_TRUE(log.contains("not one plain word"));

    // The first render initialises, before any update, without drawing while inactive.
    RecordingFont font;
    made->render(&font, nullptr);
    ASSERT_TRUE(made->isInitialised());
    EXPECT_TRUE(font.texts.empty());
    const char* names[] = {"Select", "Rotate", "Move", "Test"};
    const u32 keys[] = {'1', '3', '2', '4'};
    ASSERT_EQ(made->getModes().size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_STREQ(made->getModes()[i]->getName(), names[i]);
        EXPECT_EQ(made->getModes()[i]->getKey(), keys[i]);
    }
    EXPECT_EQ(made->getCurrentMode(), made->getModes()[0].get());
    EXPECT_TRUE(made->isPhysicsEnabled());
    EXPECT_TRUE(made->isTreeShown());
}

TEST_F(ObjectAssemblerTest, TemplateFolderLookup)
{
    writeData("Objects/Vehicles/Land/Tank/Objects.con", "rem\n");
    writeData("Objects/Vehicles/Assembly/jeep/Objects.con", "rem\n");
    writeData("Objects/Vehicles/Land/jeep/Objects.con", "rem\n");
    writeData("Objects/MOVE_FILES/hut/Objects.con", "rem\n");
    writeData("Objects/Buildings/Common/barn/Physics.con", "rem\n");
    writeData("Objects/Vehicles/Air/abc/Objects.con", "rem\n");
    struct Case
    {
        const char* name;
        const char* folder; // null: none found
    } cases[] = {
        {"Tank_lm", "Objects/Vehicles/Land/Tank/"},
        {"Tank", "Objects/Vehicles/Land/Tank/"},
        {"jeep", "Objects/Vehicles/Assembly/jeep/"},
        {"hut", "Objects/MOVE_FILES/hut/"},
        {"barn", nullptr}, // no Objects.con marks the folder
        {"abc", "Objects/Vehicles/Air/abc/"},
        {"ab", nullptr},
        {"tram", nullptr},
    };
    for (const Case& c : cases)
    {
        IObjectTemplate* t = templates().createTemplate(SimpleObjectTemplate::ClassId, c.name);
        ASSERT_NE(t, nullptr) << c.name;
        std::string folder;
        EXPECT_EQ(tool::findTemplateFolder(folder, t), c.folder != nullptr) << c.name;
        if (c.folder)
        {
            EXPECT_EQ(folder, c.folder) << c.name;
        }
    }
    std::string folder;
    EXPECT_FALSE(tool::findTemplateFolder(folder, nullptr));
}

TEST(ObjectAssemblerValues, RoundToThousandthsRoundsHalvesAwayFromZero)
{
    // Negative values round like positive ones: an offset written again and again stays put.
    struct Case
    {
        Vec3 in, out;
    } cases[] = {
        {{1.23456f, -1.23456f, 0.0004f}, {1.235f, -1.235f, 0.0f}},
        {{0.0005f, -0.0005f, 2.0f}, {0.001f, -0.001f, 2.0f}},
        {{-0.1f, -0.9f, -1.3f}, {-0.1f, -0.9f, -1.3f}},
        {{-3.9999f, 12.3454f, -0.0016f}, {-4.0f, 12.345f, -0.002f}},
        {{-0.0004f, 0.0f, -0.0f}, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        const Vec3 r = tool::roundToThousandths(c.in.x, c.in.y, c.in.z);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_FLOAT_EQ(r[i], c.out[i]) << c.in[i];
            // A zero is written "0", never "-0".
            if (c.out[i] == 0.0f)
            {
                EXPECT_FALSE(std::signbit(r[i])) << c.in[i];
            }
            const Vec3 again = tool::roundToThousandths(r[i], r[i], r[i]);
            EXPECT_EQ(again.x, r[i]) << "rounding again moved " << c.in[i];
        }
    }
}

TEST_F(ObjectAssemblerTest, ToolHelpers)
{
    writeAssembly("Objects/Vehicles/Land/cart/", CartObjects, CartPhysics, CartEffects);
    tool::runTemplateScripts("Objects/Vehicles/Land/cart/");
    IObject* cart = place("cart", "5/0/5");
    ASSERT_NE(cart, nullptr);
    IObject* axle = cart->getFirstChild();
    ASSERT_NE(axle, nullptr);
    IObject* wheel = axle->getFirstChild();
    ASSERT_NE(wheel, nullptr);
    IObject* smoke = wheel->getNextSibling();
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(ObjectAssembler::getRootObject(wheel), cart);
    EXPECT_EQ(ObjectAssembler::getRootObject(cart), cart);
    EXPECT_EQ(ObjectAssembler::getRootObject(nullptr), nullptr);
    i32 position = 0;
    EXPECT_TRUE(ObjectAssembler::findChildPosition(axle, i32(smoke->getObjectId()), position));
    EXPECT_EQ(position, 1);
    position = 0;
    EXPECT_TRUE(ObjectAssembler::findChildPosition(axle, -7, position));
    EXPECT_EQ(position, 2) << "every child passed";
}

TEST_F(ObjectAssemblerTest, SampleCarRebuildsInPlaceFromItsScripts)
{
    installSampleCar();
    IObject* first = place("kv_car", "262/21/246");
    IObject* second = place("kv_car", "270/22/240");
    ASSERT_TRUE(first && second);
    const u32 oldIds[] = {first->getObjectId(), second->getObjectId()};
    IObjectTemplate* engine = templates().findTemplate("kv_car_engine");
    ASSERT_NE(engine, nullptr);

    // The car's engine power is changed on disk; the reload brings it in.
    const std::string physics = shipped("Objects/Vehicles/Land/kv_car/Physics.con");
    const std::size_t torque = physics.find("setTorque 60");
    ASSERT_NE(torque, std::string::npos);
    const std::string changed = physics.substr(0, torque) + "setTorque 75" + physics.substr(torque + 12);
    writeData("Objects/Vehicles/Land/kv_car/Physics.con", changed);
    tool::rebuildTemplateObjects(templates().findTemplate("kv_car"), true);

    const std::vector<IObject*> cars = objectsOf("kv_car");
    ASSERT_EQ(cars.size(), 2u);
    EXPECT_EQ(*cars[0]->getAbsolutePosition(), Vec3(262, 21, 246));
    EXPECT_EQ(*cars[1]->getAbsolutePosition(), Vec3(270, 22, 240));
    for (IObject* car : cars)
    {
        EXPECT_NE(car->getObjectId(), oldIds[0]);
        EXPECT_NE(car->getObjectId(), oldIds[1]);
        ASSERT_NE(car->getFirstChild(), nullptr) << "the engine";
        EXPECT_EQ(car->getFirstChild()->getTemplate()->getName(), "kv_car_engine");
        EXPECT_FALSE(net::isObjectDeactivated(car));
    }
    for (u32 id : oldIds)
        EXPECT_EQ(manager().getObjectById(id), nullptr);
    EXPECT_EQ(active(), templates().findTemplate("kv_car"));
    EXPECT_NE(line("ObjectTemplate.printScript kv_car_engine").find("setTorque 75"), std::string::npos)
        << line("ObjectTemplate.printScript kv_car_engine");
    EXPECT_EQ(objectsOf("kv_car_engine").size(), 2u) << "no part left behind";
}

TEST_F(ObjectAssemblerTest, ChildTemplatesKeptOrRemoved)
{
    writeAssembly("Objects/Vehicles/Land/cart/", CartObjects, CartPhysics, CartEffects);
    tool::runTemplateScripts("Objects/Vehicles/Land/cart/");
    lines("ObjectTemplate.create Bundle cart_lamp\nObjectTemplate.create SimpleObject cart_seat\n"
          "ObjectTemplate.create Spring cart_spring\nObjectTemplate.active cart_lamp\n"
          "ObjectTemplate.saveInSeparateFile 1\nObjectTemplate.addTemplate cart_spring\n"
          "ObjectTemplate.active cart\nObjectTemplate.addTemplate cart_lamp\nObjectTemplate.addTemplate "
          "cart_seat\n");
    tool::removeChildTemplates(templates().findTemplate("cart"));
    for (const char* kept : {"cart", "cart_smoke", "cart_lamp", "cart_seat"})
        EXPECT_NE(templates().findTemplate(kept), nullptr) << kept;
    for (const char* gone : {"cart_axle", "cart_wheel", "cart_spring"})
        EXPECT_EQ(templates().findTemplate(gone), nullptr)
            << gone << " (descendants of kept ones are visited)";
}

TEST_F(ObjectAssemblerTest, PhysicsOffStandsMobileObjectsAboveTheGroundAtRest)
{
    RefPtr<editortest::FakeGeometry> ground(new editortest::FakeGeometry(10.0f));
    geom::setCurrentTerrain(static_cast<geom::IGeometry*>(ground.get()));
    writeAssembly("Objects/Vehicles/Land/cart/", CartObjects, CartPhysics, CartEffects);
    writeAssembly("Objects/Buildings/Common/shed/", "ObjectTemplate.create SimpleObject shed\n");
    tool::runTemplateScripts("Objects/Vehicles/Land/cart/");
    tool::runTemplateScripts("Objects/Buildings/Common/shed/");
    place("cart", "5/60/5");
    place("shed", "9/60/9");

    lines("ObjectTemplate.active cart");
    tap(KeyF11);
    EXPECT_FALSE(tool->isPhysicsEnabled());
    std::vector<IObject*> carts = objectsOf("cart");
    ASSERT_EQ(carts.size(), 1u);
    EXPECT_EQ(*carts[0]->getAbsolutePosition(), Vec3(5, 14, 5)) << "4 above the ground";
    EXPECT_TRUE(net::isObjectDeactivated(carts[0]));

    lines("ObjectTemplate.active shed");
    tool->setActive(true);
    tap(KeyF11);
    EXPECT_TRUE(tool->isPhysicsEnabled()) << "F11 again switches physics on";
    lines("ObjectTemplate.active shed");
    tap(KeyF11);
    ASSERT_EQ(objectsOf("shed").size(), 1u);
    EXPECT_EQ(*objectsOf("shed")[0]->getAbsolutePosition(), Vec3(9, 60, 9))
        << "a static object keeps its height";

    // With physics on again the cart is rebuilt where it stands, running.
    lines("ObjectTemplate.active cart");
    tap(KeyF11);
    carts = objectsOf("cart");
    ASSERT_EQ(carts.size(), 1u);
    EXPECT_EQ(*carts[0]->getAbsolutePosition(), Vec3(5, 14, 5));
    EXPECT_FALSE(net::isObjectDeactivated(carts[0]));
}

TEST_F(ObjectAssemblerTest, RefusedReloadsChangeNothing)
{
    struct Case
    {
        const char* what;
        const char* name;
        std::function<void(ObjectAssemblerTest&)> prepare;
        const char* logged;
    };
    const Case cases[] = {
        {"no folder", "tram", [](ObjectAssemblerTest&) {},
         "no folder holds Objects.con of the template tram"},
        {"a script missing", "tram",
         [](ObjectAssemblerTest& t)
         {
             t.writeData("Objects/Vehicles/Land/tram/Objects.con",
                         "ObjectTemplate.create SimpleObject tram\n");
             t.writeData("Objects/Vehicles/Land/tram/Geometries.con", "rem\n");
         },
         "cannot read Objects/Vehicles/Land/tram/Network.con"},
        {"not a SimpleObject", "boxy",
         [](ObjectAssemblerTest& t) { t.writeAssembly("Objects/Vehicles/Land/boxy/", "rem\n"); },
         "is not a SimpleObject"},
        {"a name that is no plain word", "tram;run",
         [](ObjectAssemblerTest& t) { t.writeAssembly("Objects/Vehicles/Land/tram;run/", "rem\n"); },
         "is not one plain word"},
    };
    for (const Case& c : cases)
    {
        c.prepare(*this);
        const bool box = std::string(c.name) == "boxy";
        IObjectTemplate* t = templates().createTemplate(
            box ? worldtest::TestBoxClassId : SimpleObjectTemplate::ClassId, c.name);
        ASSERT_NE(t, nullptr) << c.what;
        IObject* o = t->createObject();
        ASSERT_NE(o, nullptr) << c.what;
        o->init();
        const u32 id = o->getObjectId();
        testsupport::LogCapture log;
        tool::rebuildTemplateObjects(t, true);
        EXPECT_EQ(templates().findTemplate(c.name), t) << c.what;
        EXPECT_EQ(manager().getObjectById(id), o) << c.what;
        EXPECT_FALSE(o->isRemoved()) << c.what;
        EXPECT_TRUE(log.contains(c.logged)) << c.what << ": ";
        o->destroy();
        manager().update(0.0f, 0, 0);
        templates().removeTemplate(t);
    }
}

TEST_F(ObjectAssemblerTest, PartsOfOtherObjectsAndTemplatesNamingEachOtherAreLeftAlone)
{
    writeAssembly("Objects/Vehicles/Land/cart/", CartObjects, CartPhysics, CartEffects);
    writeAssembly("Objects/Vehicles/Land/cart_axle/", CartPhysics);
    tool::runTemplateScripts("Objects/Vehicles/Land/cart/");
    IObject* cart = place("cart", "1/2/3");
    const u32 axleId = cart->getFirstChild()->getObjectId();
    testsupport::LogCapture log;
    tool::rebuildTemplateObjects(templates().findTemplate("cart_axle"), true);
    EXPECT_EQ(manager().getObjectById(axleId), cart->getFirstChild()) << "the cart keeps its axle";
    EXPECT_FALSE(cart->getFirstChild()->isRemoved());
    EXPECT_TRUE(log.contains("1 part(s) of other objects made from cart_axle keep the old template"));
    EXPECT_NE(templates().findTemplate("cart_axle"), nullptr) << "reloaded";

    lines("ObjectTemplate.create Bundle loop_a\nObjectTemplate.create Bundle loop_b\n"
          "ObjectTemplate.addTemplate loop_a\nObjectTemplate.active loop_a\nObjectTemplate.addTemplate "
          "loop_b\n");
    tool::removeChildTemplates(templates().findTemplate("loop_a"));
    EXPECT_TRUE(log.contains("go deeper than 64 levels"));
}

TEST_F(ObjectAssemblerTest, ScriptsThatNoLongerMakeTheTemplateReportEachLostObject)
{
    writeAssembly("Objects/Vehicles/Land/cart/", CartObjects, CartPhysics, CartEffects);
    tool::runTemplateScripts("Objects/Vehicles/Land/cart/");
    place("cart", "1/2/3");
    place("cart", "4/5/6");
    writeAssembly("Objects/Vehicles/Land/cart/", "ObjectTemplate.create Bundle cart_renamed\n");
    testsupport::LogCapture log;
    tool::rebuildTemplateObjects(templates().findTemplate("cart"), true);
    EXPECT_TRUE(objectsOf("cart").empty());
    EXPECT_TRUE(log.contains("the object at 1/2/3 is lost"));
    EXPECT_TRUE(log.contains("the object at 4/5/6 is lost"));
}

TEST_F(ObjectAssemblerTest, EditorQuickReloadRebuildsWithPhysicsOn)
{
    writeAssembly("Objects/Vehicles/Land/cart/", CartObjects, CartPhysics, CartEffects);
    tool::runTemplateScripts("Objects/Vehicles/Land/cart/");
    const u32 id = place("cart", "1/2/3")->getObjectId();
    lines("ObjectTemplate.active cart\nEditor.quickReloadActiveTemplate");
    ASSERT_EQ(objectsOf("cart").size(), 1u);
    EXPECT_NE(objectsOf("cart")[0]->getObjectId(), id);
    EXPECT_EQ(*objectsOf("cart")[0]->getAbsolutePosition(), Vec3(1, 2, 3));
    EXPECT_FALSE(net::isObjectDeactivated(objectsOf("cart")[0]));
}

TEST_F(ObjectAssemblerTest, StatusLinesAndModeKeys)
{
    for (std::size_t i = 0; i < 4; ++i)
    {
        tool::EditMode* mode = tool->getModes()[i].get();
        tool->replaceMode(i, std::make_unique<RecordingMode>(calls, mode->getName(), mode->getKey()));
    }
    drawn();
    EXPECT_EQ(textAt(8, 24), "Edit mode: Select");
    EXPECT_EQ(textAt(258, 24), "Physics: Enabled");
    EXPECT_EQ(textAt(8, 38), "Active Template: None");
    EXPECT_EQ(textAt(258, 38), "SaveInSeperateFile: ");

    calls.clear();
    type("3");
    type("3");
    std::vector<std::string> texts;
    for (const ModeCall& c : calls)
        if (c.text.find(":move") == std::string::npos) texts.push_back(c.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Select:key 51", "Rotate:activate", "Rotate:key 51",
                                               "Rotate:activate"}));
    drawn();
    EXPECT_EQ(textAt(8, 24), "Edit mode: Rotate");

    // A space goes to the mode first, then hands the mouse to the tool.
    calls.clear();
    EXPECT_TRUE(tool->isCameraPassThrough());
    type(" ");
    EXPECT_EQ(calls.front().text, "Rotate:key 32");
    EXPECT_FALSE(tool->isCameraPassThrough());
    EXPECT_TRUE(tool->takesPlayerInput());

    // The cursor stays on the screen; the mode sees one frame's motion beyond it.
    calls.clear();
    devices->mouse->axes[0] = 100.0f;
    devices->mouse->axes[1] = 100.0f;
    frame(1.0f);
    frame(1.0f);
    EXPECT_EQ(tool->getCursor().x, 1.0f);
    EXPECT_EQ(tool->getCursor().y, -1.0f);
    EXPECT_FLOAT_EQ(calls.back().x, 11.0f);
    EXPECT_FLOAT_EQ(calls.back().y, -11.0f);
}

TEST_F(ObjectAssemblerTest, FunctionKeysOnTheActiveTemplate)
{
    writeAssembly("Objects/Vehicles/Land/cart/", CartObjects, CartPhysics, CartEffects);
    tool::runTemplateScripts("Objects/Vehicles/Land/cart/");
    IObject* cart = place("cart", "1/2/3");
    lines("ObjectTemplate.active cart");

    // F8 hides and shows the hierarchy.
    drawn();
    EXPECT_EQ(textAt(8, 58), "+cart");
    tap(KeyF8);
    drawn();
    EXPECT_EQ(textAt(8, 58), "(nothing)");
    tap(KeyF8);
    EXPECT_TRUE(tool->isTreeShown());

    // F7 outside Test mode flags the template for a file of its own; in Test mode not.
    type("4");
    lines("ObjectTemplate.active cart");
    tap(KeyF7);
    EXPECT_EQ(active()->getFlags() & 1u, 0u);
    type("1");
    tap(KeyF7);
    EXPECT_EQ(active()->getFlags() & 1u, 1u);
    drawn();
    EXPECT_EQ(textAt(258, 38), "SaveInSeperateFile: ON");
    EXPECT_EQ(textAt(8, 38), "Active Template: cart");

    // F9 writes the template's scripts into the level's "object/" folder.
    tap(KeyF9);
    const std::string saved = savedLevelFile("object/cart.con");
    EXPECT_NE(saved.find("ObjectTemplate.create Bundle cart\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("ObjectTemplate.create Spring cart_wheel"), std::string::npos) << saved;

    // F5 rebuilds in place with a new object and empties the modified list.
    const u32 oldId = cart->getObjectId();
    tool->addModifiedTemplate("cart");
    tool->select(cart);
    tap(KeyF5);
    ASSERT_EQ(objectsOf("cart").size(), 1u);
    EXPECT_NE(objectsOf("cart")[0]->getObjectId(), oldId);
    EXPECT_EQ(*objectsOf("cart")[0]->getAbsolutePosition(), Vec3(1, 2, 3));
    EXPECT_TRUE(tool->getSelection().empty());
    EXPECT_TRUE(tool->getModifiedTemplates().empty());

    // F9 with no active template writes nothing.
    objectsOf("cart")[0]->destroy();
    manager().update(0.0f, 0, 0);
    frame();
    EXPECT_EQ(active(), nullptr) << "no object of it left";
    testsupport::LogCapture log;
    tap(KeyF9);
    EXPECT_TRUE(log.contains("no active template"));
}

TEST_F(ObjectAssemblerTest, HierarchyLinesAndTheActiveTemplate)
{
    writeAssembly("Objects/Vehicles/Land/cart/", CartObjects, CartPhysics, CartEffects);
    tool::runTemplateScripts("Objects/Vehicles/Land/cart/");
    IObject* cart = place("cart", "1/2/3");
    IObject* axle = cart->getFirstChild();
    ASSERT_NE(axle, nullptr);
    lines("ObjectTemplate.active cart");
    type(" ");

    // The active template's object shown, collapsed ("+": it has children).
    drawn();
    ASSERT_EQ(tool->getTreeLabels().size(), 1u);
    EXPECT_EQ(textAt(8, 58), "+cart");
    EXPECT_EQ(font.find("+cart")->colour, ObjectAssembler::ShownLineColour);
    EXPECT_EQ(tool->getDrawnBoxId(), cart->getObjectId());
    cursorToPixel(20, 63);
    click(true);
    click(false);
    drawn();
    ASSERT_EQ(tool->getTreeLabels().size(), 2u);
    EXPECT_EQ(textAt(8, 58), "-cart");
    EXPECT_EQ(textAt(13, 70), "+cart_axle");
    EXPECT_EQ(font.find("+cart_axle")->colour, ObjectAssembler::LineColour);

    // A press on the axle's line opens it and selects it; the release selects it again.
    cursorToPixel(20, 75);
    EXPECT_EQ(tool->getHoveredObject(), axle);
    click(true);
    EXPECT_TRUE(tool->isExpanded(axle->getObjectId()));
    ASSERT_EQ(tool->getSelection().size(), 1u);
    EXPECT_EQ(tool->getSelection().front(), axle);
    cursorToPixel(20, 75);
    click(false);
    EXPECT_TRUE(tool->isExpanded(axle->getObjectId())) << "the release does not toggle";
    EXPECT_EQ(tool->getSelection().front(), axle);

    // Opened: the wheel is listed, the emitter never.
    drawn();
    EXPECT_EQ(textAt(13, 70), "-cart_axle");
    EXPECT_EQ(textAt(18, 82), "cart_wheel");
    EXPECT_EQ(tool->getTreeLabels().size(), 3u);
    for (const RecordingFont::Text& t : font.texts)
        EXPECT_EQ(t.text.find("cart_smoke"), std::string::npos);

    // The active template is the selected part's root, or in Test mode the part's own.
    frame();
    EXPECT_EQ(active()->getName(), "cart");
    type("4");
    frame();
    EXPECT_EQ(active()->getName(), "cart_axle");

    // Move mode hovers nothing, so its clicks go to the mode.
    type("2");
    cursorToPixel(20, 75);
    EXPECT_EQ(tool->getHoveredObject(), nullptr);

    // An active template without objects stays in Test mode, and goes in the others.
    lines("ObjectTemplate.create SimpleObject lonely");
    type("4");
    lines("ObjectTemplate.active lonely");
    tool->select(nullptr);
    frame();
    EXPECT_EQ(active(), templates().findTemplate("lonely"));
    type("1");
    frame();
    EXPECT_EQ(active(), nullptr) << "cleared in the first frame of Select mode";

    // The hierarchy keeps ids: a rebuild leaves no line pointing at a removed object.
    lines("ObjectTemplate.active cart");
    tap(KeyF5);
    cursorToPixel(20, 63);
    EXPECT_EQ(tool->getHoveredObject(), nullptr);
    click(true);
    click(false);
    EXPECT_TRUE(tool->getSelection().empty());
}
} // namespace
