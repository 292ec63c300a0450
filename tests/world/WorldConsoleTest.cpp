/*
 * Drives the world's console members by text and checks the answers against the objects and
 * templates behind them. Lines go in singly through line(), or as a named script through
 * runScript(), which stores the text in a shared map where the installed runner finds it. Many
 * members act on the active object or active template, so the order of lines in a test matters: a
 * create or select line decides what the following lines refer to. Answers are compared as exact
 * text, error messages included.
 */
#include "WorldTestSupport.h"

#include "console/Console.h"
#include "console/ConsoleMethod.h"
#include "console/ConsoleRegistry.h"
#include "console/IConsole.h"
#include "support/LogCapture.h"
#include "world/IObject.h"
#include "world/WorldConsoleModule.h"

#include <map>
#include <string>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;

namespace
{
// Script texts by file name. They live outside the fixture because the runner is a plain function
// without access to it; the fixture's destructor empties the map.
std::map<std::string, std::string>& worldScripts()
{
    static std::map<std::string, std::string> files;
    return files;
}

// Runs in-memory script files: the file context the template manager records is set.
bool worldScriptRunner(io::Console& console, io::ScriptFileMode, const std::string& file,
                       const io::ScriptArguments&, std::string& result)
{
    auto it = worldScripts().find(file);
    if (it == worldScripts().end())
    {
        result = "Could not open file: " + file + "!";
        return false;
    }
    // Kept and put back afterwards, so a script that runs another one gets its own file name back.
    const std::string saved = console.getCurrentScriptFile();
    console.setCurrentScriptFile(file);
    std::string scratch;
    // The added line break ends the last line. Output goes to a scratch string, so result is left
    // alone when the file exists, and true means only that it was found, not that its lines
    // succeeded.
    console.execute(it->second + "\n", scratch, false, false, false, false, true);
    console.setCurrentScriptFile(saved);
    return true;
}

class WorldConsoleTest : public worldtest::WorldFixture
{
protected:
    WorldConsoleTest()
    {
        savedConsole = io::currentConsole;
        io::currentConsole = &console;
        io::setScriptFileRunner(&worldScriptRunner);
    }
    ~WorldConsoleTest() override
    {
        // The runner is global to the console code and reads the map, so it is taken out before
        // the map is cleared.
        io::setScriptFileRunner(nullptr);
        worldScripts().clear();
        io::currentConsole = savedConsole;
    }

    // One line with full access; the result text, or the console's message on failure.
    std::string line(const std::string& text)
    {
        std::string result;
        console.executeLine(text, result, io::ConsoleAccess::Total);
        return result;
    }
    // Stores the text under the name, replacing an earlier script of that name, and runs it as a
    // file would be run. The result text is dropped.
    bool runScript(const std::string& name, const std::string& text)
    {
        worldScripts()[name] = text;
        std::string result;
        return console.run(name, io::ScriptArguments{}, result);
    }
    IObject* active() { return manager().getActiveObject(); }

    io::Console console;
    io::IConsole* savedConsole = nullptr;
};

TEST_F(WorldConsoleTest, ScriptCreatesTemplatesAndPlacesObjects)
{
    ASSERT_TRUE(runScript("level/StaticObjects.con", "rem a small level\n"
                                                     "ObjectTemplate.create TestBox ammoBox\n"
                                                     "ObjectTemplate.createInvisible 1\n"
                                                     "ObjectTemplate.create testbox barrel\n"
                                                     "Object.create ammoBox\n"
                                                     "Object.name box1\n"
                                                     "Object.absolutePosition 1024.5/23/512\n"
                                                     "Object.rotation 90/0/0\n"
                                                     "Object.create barrel 1/2/3\n"));
    // The barrel, made last, is the active object.
    IObject* barrel = active();
    IObjectTemplate* ammo = templates().findTemplate("ammoBox");
    ASSERT_NE(ammo, nullptr);
    // The first flag comes from the createInvisible line, the second from creating an object out
    // of the template.
    EXPECT_EQ(ammo->getFlags(), TemplateFlags::CreateInvisible | TemplateFlags::TemplateHasBeenUsed);
    // Shows that the template took the name of the script that was running when it was created.
    EXPECT_EQ(templates().getTemplateFileName("barrel"), "level/StaticObjects.con");

    // Found although the script wrote "box1": object names are matched without regard to case.
    IObject* box = manager().findObjectByName("BOX1");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getTemplate(), ammo);
    EXPECT_FALSE(box->flags & ObjectFlags::IsVisible);
    EXPECT_TRUE(box->flags & ObjectFlags::IsSaveable);
    // Selects the box, so the lines that follow read its values and no longer the barrel's.
    EXPECT_EQ(line("Object.active box1"), "");
    EXPECT_EQ(line("Object.absolutePosition"), "1024.5/23/512");
    // The tiny third angle also appears for the barrel below, which was never turned, so it comes
    // from reading the angles back and not from the rotation that was set. The comparison is on
    // exact text and notices a change in that arithmetic.
    EXPECT_EQ(line("Object.rotation"), "90/0/9.88312e-06");
    EXPECT_EQ(line("Object.template"), "ammoBox");
    // The active template is now the box's, though barrel was the template made last.
    EXPECT_EQ(line("ObjectTemplate.name"), "ammoBox");

    // The barrel is unnamed: its text is "id" and its id.
    ASSERT_NE(barrel, nullptr);
    // Given collision so that the id text in the next line can find it.
    barrel->setFlags(ObjectFlags::HasCollision, 0);
    EXPECT_EQ(line("Object.active id" + std::to_string(barrel->getObjectId())), "");
    EXPECT_EQ(barrel->getTemplate(), templates().findTemplate("barrel"));
    // The position comes from the optional second argument of Object.create.
    EXPECT_EQ(*barrel->getAbsolutePosition(), Vec3(1, 2, 3));
    EXPECT_EQ(line("Object.active"), "id" + std::to_string(barrel->getObjectId()));
    EXPECT_EQ(line("Object.rotation"), "0/0/9.88312e-06");
}

TEST_F(WorldConsoleTest, ListTemplateClassesEndsEveryNameWithALineBreak)
{
    // The order is not alphabetical, and the two test classes come last. The broken literals join
    // into one string, with "T" and "estLeaf" forming TestLeaf, so a class added to the list
    // changes this text.
    EXPECT_EQ(line("ObjectTemplate.listTemplateClasses"),
              "Bundle\nCamera\nEntryPoint\nRotationalBundle\nSimpleObject\nSpawnPoint\nFreeCamera\nLodObject"
              "\nTestBox\nT"
              "estLeaf\n");
}

TEST_F(WorldConsoleTest, FailedCreateLeavesNoActiveTemplate)
{
    EXPECT_EQ(line("ObjectTemplate.create TestBox crate"), "crate");
    EXPECT_EQ(line("ObjectTemplate.name"), "crate");
    // Refused as a duplicate: class and template names are both compared without regard to case.
    EXPECT_EQ(line("ObjectTemplate.create TESTBOX Crate"), "NoObjectTemplate");
    // The failed create has also cleared the active template, so crate is no longer reachable here
    // even though it still exists. Without an active template the members themselves count as
    // unknown.
    EXPECT_EQ(line("ObjectTemplate.name"), "Unknown object or method!");
    EXPECT_EQ(line("ObjectTemplate.createInvisible 1"), "Unknown object or method!");
    // No class of that name is in the list, which gives the same answer as a duplicate.
    EXPECT_EQ(line("ObjectTemplate.create Tank t"), "NoObjectTemplate");
    EXPECT_EQ(line("ObjectTemplate.create TestBox"), "Too few arguments, the min no of arguments is 2!");
    EXPECT_EQ(line("ObjectTemplate.listTemplateClasses").empty(), false);
}

TEST_F(WorldConsoleTest, TemplateFlagPropertiesReadAndSetTheirBit)
{
    const struct
    {
        const char* property;
        u32 bit;
    } cases[] = {
        {"saveInSeparateFile", 0x1},    {"createNotInGrid", 0x2}, {"createInvisible", 0x4},
        {"createVisibleInEditor", 0x8}, {"isNotSaveable", 0x10},  {"templateHasBeenUsed", 0x20},
        {"preCacheObject", 0x40},
    };
    ASSERT_EQ(line("ObjectTemplate.create TestBox crate"), "crate");
    IObjectTemplate* t = templates().getActiveTemplate();
    for (const auto& c : cases)
    {
        const std::string name = std::string("ObjectTemplate.") + c.property;
        EXPECT_EQ(line(name), "0") << c.property;
        EXPECT_EQ(line(name + " 1"), "");
        // Compares the whole flag word, not just the bit, so a property that touched a
        // neighbouring bit would fail. This needs every round to start from 0, which the "set"
        // line below restores.
        EXPECT_EQ(t->getFlags(), c.bit) << c.property;
        EXPECT_EQ(line(name), "1");
        // The stored-script form reaches the property through "set".
        EXPECT_EQ(line(std::string("ObjectTemplate.set") + c.property + " 0"), "");
        EXPECT_EQ(t->getFlags(), 0u);
    }
}

TEST_F(WorldConsoleTest, ObjectFlagPropertiesReadAndSetExactlyTheirBit)
{
    const struct
    {
        const char* property;
        u32 bit;
    } cases[] = {
        {"isVisible", 0x2},  {"isInTweakMode", 0x20000}, {"hasUpdate", 0x1000},   {"hasCollision", 0x200},
        {"isInGrid", 0x800}, {"hasDynamicShadow", 0x80}, {"isSaveable", 0x40000}, {"isVisibleInEditor", 0x40},
    };
    IObject* o = makeObject();
    manager().setActiveObject(o);
    for (const auto& c : cases)
    {
        const std::string name = std::string("Object.") + c.property;
        // Taken before the bit is switched on and off, for comparison at the end of the round.
        const u32 before = o->flags;
        EXPECT_EQ(line(name + " 1"), "");
        EXPECT_EQ(o->flags & c.bit, c.bit) << c.property;
        EXPECT_EQ(line(name), "1");
        EXPECT_EQ(line(name + " 0"), "");
        EXPECT_EQ(o->flags & c.bit, 0u) << c.property;
        // Everything but the tested bit must be as before. Changed is masked out too, so setting a
        // flag may raise it without failing the test.
        EXPECT_EQ(o->flags & ~(c.bit | ObjectFlags::Changed), before & ~(c.bit | ObjectFlags::Changed));
    }
}

TEST_F(WorldConsoleTest, UnparsedBoolIsRefusedAndChangesNothing)
{
    testsupport::LogCapture log;
    IObject* o = makeObject();
    manager().setActiveObject(o);
    // Switched on first, so that a refused "true" which still wrote false would show in the check
    // below.
    EXPECT_EQ(line("Object.isVisible 1"), "");
    EXPECT_EQ(line("Object.isVisible true"),
              "object.isVisible: argument 1 \"true\" is not a bool; the call is refused");
    EXPECT_TRUE(o->flags & ObjectFlags::IsVisible);
    EXPECT_TRUE(log.contains("is not a bool"));
    // Two numbers do not make a position; the call is refused as a whole and the object stays at
    // the origin.
    EXPECT_EQ(line("Object.absolutePosition 1/2"),
              "object.absolutePosition: argument 1 \"1/2\" is not a Pos3; the call is refused");
    EXPECT_EQ(*o->getAbsolutePosition(), Vec3(0, 0, 0));
}

TEST_F(WorldConsoleTest, ObjectMembersNeedAnActiveObject)
{
    manager().setActiveObject(nullptr);
    for (const char* member : {"Object.name", "Object.rotation", "Object.isVisible", "Object.template",
                               "Object.setIsVisibleRecursive 1"})
        EXPECT_EQ(line(member), "Unknown object or method!") << member;
    // Works without an active object, unlike the members above, and with exactly the four
    // arguments it needs.
    EXPECT_EQ(line("Object.initGrid 0/0 100/100 0 0/0/0"), "");
    Vec2 min, max;
    manager().getGridExtents(min, max);
    EXPECT_EQ(max.x, 100.0f);
    EXPECT_EQ(line("Object.initGrid 0/0 100/100"), "Too few arguments, the min no of arguments is 4!");
}

TEST_F(WorldConsoleTest, ObjectWithoutTemplatePrintsNoObjectTemplate)
{
    manager().setActiveObject(makeObject());
    EXPECT_EQ(line("Object.template"), "NoObjectTemplate");
    EXPECT_EQ(line("Object.name"), "");
}

TEST_F(WorldConsoleTest, RecursiveFlagMethodsReachTheSubtreeOnly)
{
    PlayerObject* root = makeObject();
    PlayerObject* active = makeObject();
    PlayerObject* sibling = makeObject();
    PlayerObject* child = makeObject();
    PlayerObject* grandChild = makeObject();
    root->addChild(active);
    root->addChild(sibling);
    active->addChild(child);
    child->addChild(grandChild);
    // The tree is root over active and sibling, active over child, child over grandChild. All
    // start visible, so the objects that lose the flag mark exactly how far the call went.
    for (PlayerObject* o : {root, active, sibling, child, grandChild})
        o->setFlags(ObjectFlags::IsVisible, 0);
    manager().setActiveObject(active);
    EXPECT_EQ(line("Object.setIsVisibleRecursive 0"), "");
    for (PlayerObject* o : {active, child, grandChild})
        EXPECT_FALSE(o->flags & ObjectFlags::IsVisible);
    for (PlayerObject* o : {root, sibling})
        EXPECT_TRUE(o->flags & ObjectFlags::IsVisible);
    EXPECT_EQ(line("Object.setIsSaveableRecursive 1"), "");
    // Two levels below the active object, so the call must go deeper than direct children.
    EXPECT_TRUE(grandChild->flags & ObjectFlags::IsSaveable);
}

TEST_F(WorldConsoleTest, RotationOfAChildIsRelativeToItsParent)
{
    PlayerObject* parent = makeObject();
    PlayerObject* child = makeObject();
    parent->addChild(child);
    // A place away from the parent's origin, so that a rotation which disturbed the local position
    // would show below.
    child->setLocalPosition(Vec3(0, 0, 2));
    manager().setActiveObject(parent);
    EXPECT_EQ(line("Object.rotation 90/0/0"), "");
    manager().setActiveObject(child);
    // The parent is turned by 90 already, yet the child reads as unturned: the member answers the
    // local rotation, not the world one.
    EXPECT_EQ(line("Object.rotation"), "0/0/9.88312e-06");
    EXPECT_EQ(line("Object.rotation -90/0/0"), "");
    EXPECT_EQ(line("Object.rotation"), "-90/0/9.88312e-06");
    EXPECT_EQ(*child->getLocalPosition(), Vec3(0, 0, 2));
    // Parent +90 and child -90: the child faces +z in the world.
    const Mat4& world = *child->getAbsoluteMatrix();
    // The turns cancel, 90 - 90 = 0, so the third axis of the world matrix points along z again.
    EXPECT_NEAR(world.rows[2].z, 1.0f, 1e-5f);
}

TEST_F(WorldConsoleTest, CreateWithoutTemplateAnswersNoObject)
{
    testsupport::LogCapture log;
    templates().setActiveTemplate(nullptr);
    // An object is made active first, so that its loss shows: a failed create leaves none active.
    manager().setActiveObject(makeObject());
    EXPECT_EQ(line("Object.create"), "NoObject");
    EXPECT_EQ(active(), nullptr);
    EXPECT_EQ(line("Object.create nothing"), "NoObject");
    EXPECT_TRUE(log.texts().empty()); // typed at the console: no message
    // The run itself succeeds though its only line fails. From a script the failure is logged,
    // with the file and line where it happened.
    ASSERT_TRUE(runScript("level/Objects.con", "Object.create missing\n"));
    EXPECT_EQ(log.texts(), std::vector<std::string>{
                               "ObjectTemplate:missing not found. object.create fails! in level/Objects.con line 1"});
}

TEST_F(WorldConsoleTest, ObjectArgumentsNameCollisionGridObjectsById)
{
    ASSERT_EQ(line("ObjectTemplate.create TestBox crate"), "crate");
    IObject* a = nullptr;
    ASSERT_NE(line("Object.create crate"), "NoObject");
    a = active();
    // Object arguments given as an id reach only objects with collision, so it is switched on
    // before the id is used.
    ASSERT_EQ(line("Object.hasCollision 1"), "");
    IObject* b = makeObject("idol");
    // Upper case on purpose: the "id" prefix is matched without regard to case.
    const std::string idText = "ID" + std::to_string(a->getObjectId());
    EXPECT_EQ(line("Object.active " + idText), "");
    EXPECT_EQ(active(), a);
    // "idol" reads as id 0: no object; an object without a template is not selected.
    EXPECT_EQ(line("Object.active idol"), "");
    EXPECT_EQ(active(), nullptr);
    EXPECT_NE(b, nullptr);
}

TEST_F(WorldConsoleTest, TypeDisplayNamesAreEntered)
{
    io::ConsoleRegistry& registry = io::consoleRegistry();
    // The same display name must come back with and without the namespace, and for templates with
    // const in front, since the type text is looked up as written.
    EXPECT_EQ(registry.getTypeAlias("world::IObject*"), "object");
    EXPECT_EQ(registry.getTypeAlias("IObject*"), "object");
    EXPECT_EQ(registry.getTypeAlias("const IObjectTemplate*"), "objectTemplate");
    EXPECT_EQ(registry.getTypeAlias("const world::IObjectTemplate*"), "objectTemplate");
}

TEST_F(WorldConsoleTest, UnregisteringLeavesTheMembersCallable)
{
    // After the module's shutdown a create line must still find its member and work as before.
    EXPECT_TRUE(worldConsoleModule()->shutdown());
    ASSERT_EQ(line("ObjectTemplate.create TestBox crate"), "crate");
}
} // namespace
