/*
 * Exercises the manager that maps type names to template classes and keeps the templates made from
 * them. Creating a template resolves the type name to a class id, gives the template a name and a
 * number and makes it the active one; later lookups go by name, number or class, and removal has
 * to clear them together. Further tests cover the script file noted at creation, precaching, and
 * searches through an object tree. The tests reach the manager through templates() and put back
 * the type names they change.
 */
#include "WorldTestSupport.h"

#include "console/Console.h"
#include "console/IConsole.h"
#include "world/IObject.h"

#include <string>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;
using worldtest::TestBoxClassId;

namespace
{
using ManagerTest = worldtest::WorldFixture;

TEST_F(ManagerTest, TypeNamesMatchByCaseInsensitivePrefixLowestClassFirst)
{
    // The given text has to be a prefix of a registered name, whatever the case: "Bund" finds
    // "Bundle", while "Bundles" is one letter too long and gives class 0. The empty text is a
    // prefix of every name, so the lowest class id, 38001, wins.
    const struct
    {
        const char* typeName;
        u32 classId;
    } cases[] = {
        {"Bundle", 38001}, {"bundle", 38001},
        {"Bund", 38001},   {"Camera", 38002},
        {"Free", 38027},   {"", 38001},
        {"Tank", 0},       {"SpawnPoint", 38026},
        {"Bundles", 0},    {"testbox", TestBoxClassId},
    };
    for (const auto& c : cases)
        EXPECT_EQ(templates().getClassIdOfTypeName(c.typeName), c.classId) << c.typeName;
    EXPECT_EQ(templates().getTypeName(38014), "SimpleObject");
    EXPECT_EQ(templates().getTypeName(12345), "UnknownTemplateClass");
}

TEST_F(ManagerTest, LaterRegistrationTakesATypeNameOver)
{
    // A type name belongs to one class at a time, so giving "bundle" to 38050 leaves 38001 without
    // a name.
    templates().registerTypeName(38050, "bundle");
    EXPECT_EQ(templates().getClassIdOfTypeName("Bundle"), 38050u);
    EXPECT_EQ(templates().getTypeName(38001), "UnknownTemplateClass");
    // Restore the world's own name.
    templates().registerTypeName(38001, "Bundle");
    EXPECT_EQ(templates().getTypeName(38050), "UnknownTemplateClass");
    EXPECT_EQ(templates().getClassIdOfTypeName("Bundle"), 38001u);
}

TEST_F(ManagerTest, CreateNamesNumbersAndActivates)
{
    IObjectTemplate* a = templates().createTemplateByTypeName("TestBox", "crate");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(templates().getActiveTemplate(), a);
    EXPECT_EQ(a->getName(), "crate");
    // The type may be shortened here too: "testb" still resolves to TestBox.
    IObjectTemplate* b = templates().createTemplateByTypeName("testb", "barrel");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getId(), a->getId() + 1);
    EXPECT_EQ(templates().findTemplate("CRATE"), a);
    EXPECT_EQ(templates().getTemplateById(b->getId()), b);
    EXPECT_EQ(templates().findTemplateOfClass("barrel", TestBoxClassId), b);
    // The name exists, but its template is of another class, so nothing is found.
    EXPECT_EQ(templates().findTemplateOfClass("barrel", 38001), nullptr);

    // Ids are not reused after a removal.
    const u32 removedId = b->getId();
    templates().removeTemplate(b);
    IObjectTemplate* c = templates().createTemplateByTypeName("TestBox", "barrel");
    ASSERT_NE(c, nullptr);
    // If crate has number 0 and the first barrel 1, the second barrel gets 2, although 1 is free
    // again.
    EXPECT_EQ(c->getId(), removedId + 1);
}

TEST_F(ManagerTest, CreateFailuresLeaveNoActiveTemplate)
{
    const struct
    {
        const char* typeName;
        const char* name;
    } cases[] = {
        {"Tank", "fresh"},       // no such type: class 0
        {"EntryPoint", "fresh"}, // a type given to a class that is not built
        {"TestBox", "TAKEN"},    // name in use, in another case
    };
    // No class of that id is registered; the type goes back to its class at the end.
    struct TypeScope
    {
        TypeScope() { worldtest::templates().registerTypeName(99099, "EntryPoint"); }
        ~TypeScope() { worldtest::templates().registerTypeName(TemplateClassId::EntryPoint, "EntryPoint"); }
    } typeScope;
    ASSERT_NE(templates().createTemplateByTypeName("TestBox", "taken"), nullptr);
    int n = 0;
    for (const auto& c : cases)
    {
        // A successful creation comes first in each round, so there is an active template for the
        // failure to clear. The counter keeps these names apart, as a name in use would be
        // refused.
        ASSERT_NE(templates().createTemplateByTypeName("TestBox", "ok" + std::to_string(n++)), nullptr);
        EXPECT_EQ(templates().createTemplateByTypeName(c.typeName, c.name), nullptr) << c.typeName;
        EXPECT_EQ(templates().getActiveTemplate(), nullptr) << c.typeName;
    }
}

TEST_F(ManagerTest, RemovedTemplateIsReachableByNoIndex)
{
    IObjectTemplate* t = templates().createTemplateByTypeName("TestBox", "crate");
    ASSERT_NE(t, nullptr);
    const u32 id = t->getId();
    templates().removeTemplateByName("Crate");
    EXPECT_EQ(templates().findTemplate("crate"), nullptr);
    EXPECT_EQ(templates().getTemplateById(id), nullptr);
    EXPECT_EQ(templates().getActiveTemplate(), nullptr);
    EXPECT_TRUE(templates().getTemplates().empty());
    // Null has to be accepted without any effect on the caller.
    templates().removeTemplate(nullptr);
}

TEST_F(ManagerTest, RemoveAllEmptiesEveryIndex)
{
    IObjectTemplate* t = templates().createTemplateByTypeName("TestBox", "crate");
    ASSERT_NE(t, nullptr);
    const u32 id = t->getId();
    templates().removeAllTemplates();
    EXPECT_EQ(templates().findTemplate("crate"), nullptr);
    EXPECT_EQ(templates().getTemplateById(id), nullptr);
    EXPECT_EQ(templates().getActiveTemplate(), nullptr);
    // The name can be used again, and the numbers start again as in a fresh manager: a peer
    // that runs the same scripts numbers its templates alike.
    IObjectTemplate* again = templates().createTemplateByTypeName("TestBox", "crate");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getId(), 0u);
    EXPECT_EQ(templates().getTemplateById(0), again);
}

TEST_F(ManagerTest, RemembersTheScriptFileThatCreatedATemplate)
{
    io::Console console;
    io::IConsole* saved = io::currentConsole;
    // The local console stands in for the global one while the templates are created. The saved
    // pointer goes back before the checks, so the global does not point at a console that has gone
    // out of scope.
    io::currentConsole = &console;
    console.setCurrentScriptFile("level/Templates.con");
    templates().createTemplateByTypeName("TestBox", "crate");
    console.setCurrentScriptFile("");
    templates().createTemplateByTypeName("TestBox", "barrel");
    io::currentConsole = saved;
    EXPECT_EQ(templates().getTemplateFileName("CRATE"), "level/Templates.con");
    // An empty answer has two causes: barrel was created while no script file was set, and the
    // next name belongs to no template.
    EXPECT_EQ(templates().getTemplateFileName("barrel"), "");
    EXPECT_EQ(templates().getTemplateFileName("nothing"), "");
}

TEST_F(ManagerTest, UsedTemplatesAndPrecache)
{
    IObjectTemplate* a = templates().createTemplateByTypeName("TestBox", "a");
    IObjectTemplate* b = templates().createTemplateByTypeName("TestBox", "b");
    IObjectTemplate* c = templates().createTemplateByTypeName("TestBox", "c");
    ASSERT_TRUE(a && b && c);
    std::vector<IObjectTemplate*> used;
    templates().getUsedTemplates(used);
    EXPECT_TRUE(used.empty());

    // Of the three, a lacks the precache flag and c counts as used already, which leaves b as the
    // one template that still needs an object.
    b->setFlags(TemplateFlags::PreCacheObject, 0);
    c->setFlags(TemplateFlags::PreCacheObject | TemplateFlags::TemplateHasBeenUsed, 0);
    const std::size_t before = manager().getObjects()->size();
    templates().precacheObjects();
    EXPECT_EQ(manager().getObjects()->size(), before + 1); // b only
    templates().getUsedTemplates(used);
    // Precaching has marked b as used; c was marked by hand above, and a stays out.
    EXPECT_EQ(used, (std::vector<IObjectTemplate*>{b, c}));
}

TEST_F(ManagerTest, FindsObjectsOfTemplateClassAndInterfaceByInputId)
{
    IObjectTemplate* t = templates().createTemplateByTypeName("TestBox", "part");
    ASSERT_NE(t, nullptr);
    auto* root = makeObject();
    // The cast relies on TestBox templates making PlayerObject instances.
    auto* wheel = static_cast<PlayerObject*>(t->createObject());
    auto* turret = static_cast<PlayerObject*>(t->createObject());
    root->addChild(wheel);
    wheel->addChild(turret);
    wheel->setInputId(1);
    turret->setInputId(2);
    // The turret is a grandchild of the root, so the search has to go below the first level.
    EXPECT_EQ(templates().findObjectOfTemplateClass(root, TestBoxClassId, 2), turret);
    EXPECT_EQ(templates().findObjectOfTemplateClass(root, TestBoxClassId, 1), wheel);
    EXPECT_EQ(templates().findObjectOfTemplateClass(root, TestBoxClassId, 3), nullptr);
    EXPECT_EQ(templates().findObjectOfTemplateClass(nullptr, TestBoxClassId, 1), nullptr);
    // The root still has the input id -1 that new objects start with, and the search includes the
    // object it starts from.
    EXPECT_EQ(templates().findObjectWithInterface(root, IObject::IID, -1), root);
    EXPECT_EQ(templates().findObjectWithInterface(root, IObject::IID, 2), turret);
    // Input id 2 exists in the tree, but that object does not answer interface 777, and both
    // conditions must hold.
    EXPECT_EQ(templates().findObjectWithInterface(root, 777, 2), nullptr);
    EXPECT_EQ(templates().getTemplateOfObject(turret, TestBoxClassId), t);
    EXPECT_EQ(templates().getTemplateOfObject(root, TestBoxClassId), nullptr);
}
} // namespace
