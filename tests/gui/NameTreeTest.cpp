/*
 * Exercises naming: objects are registered under folder paths, found again by path, walked in
 * order, moved, refused and released. The fixture gives each test its own initialised system, and
 * an object passes to that system's name tree when registration or setObjectPath succeeds. A
 * refused object stays with the test, which has to destroy it. Results are read back through
 * findNamedObject, getObjectPath and the forEachObject walk, and several refusals are also matched
 * against their exact log line.
 */
#include "GuiTestSupport.h"

#include "gui/core/NameTree.h"

#include <gtest/gtest.h>

#include <string>

using namespace vesk::quil;
using namespace guitest;

namespace
{
class NameTreeTest : public testing::Test
{
protected:
    // Init comes first because an uninitialised system refuses registration. If it fails, the
    // ASSERT keeps the test body from running.
    void SetUp() override { ASSERT_TRUE(system.init()); }
    // A named node; the name tree owns it once registered.
    NameNode* named(const char* name)
    {
        auto* node = new NameNode;
        node->setName(name);
        return node;
    }
    TestSystem system;
};
} // namespace

TEST_F(NameTreeTest, RegisteringUnderAFolderPathCreatesTheFolders)
{
    NameNode* page = named("Start");
    ASSERT_EQ(system.registerObject(page, "Menu/Main"), page);
    EXPECT_EQ(system.findNamedObject("Menu/Main/Start"), page);
    // Both separators are accepted in a lookup, even mixed in one path, while getObjectPath
    // answers with forward slashes.
    EXPECT_EQ(system.findNamedObject("Menu\\Main\\Start"), page);
    EXPECT_EQ(system.findNamedObject("Menu/Main\\Start"), page);
    EXPECT_EQ(system.getObjectPath(page), "Menu/Main/Start");
    // A lookup needs the whole path. Neither a skipped folder nor the bare name finds the page.
    EXPECT_EQ(system.findNamedObject("Menu/Start"), nullptr);
    EXPECT_EQ(system.findNamedObject("Start"), nullptr);
    EXPECT_EQ(system.findNamedObject("menu/main/start"), nullptr) << "names are case-sensitive";

    NameNode* other = named("Other");
    ASSERT_NE(system.registerObject(other, "Menu\\Main"), nullptr) << "the same folders, other separator";
    EXPECT_EQ(system.getObjectPath(other), "Menu/Main/Other");
    // "System" is there without any registration by the test: init put the default style at the
    // root. It therefore also turns up in walks over the whole tree.
    EXPECT_EQ(system.findNamedObject("System"), system.getDefaultStyle());
}

// A duplicate name is accepted, not refused. The path keeps leading to the first object, and the
// second can be reached only by walking the tree.
TEST_F(NameTreeTest, SecondObjectOfTheSameNameStaysBehindTheFirst)
{
    NameNode* first = named("Dup");
    NameNode* second = named("Dup");
    ASSERT_NE(system.registerObject(first, "F"), nullptr);
    ASSERT_NE(system.registerObject(second, "F"), nullptr);
    EXPECT_EQ(system.findNamedObject("F/Dup"), first);
    std::vector<Object*> order;
    system.getNameTree()->forEachObject(
        [&](Object* o)
        {
            // The walk also meets objects that the test did not make, such as the default style,
            // so only the two duplicates are noted.
            if (o == first || o == second) order.push_back(o);
            return true;
        });
    EXPECT_EQ(order, (std::vector<Object*>{first, second}));
}

// Registered in the order b, a, x. Within Z the folder Sub comes first, then a and b by name. At
// the root, "System" follows everything in Z although S sorts before Z, because folders go ahead
// of objects.
TEST_F(NameTreeTest, FoldersComeFirstAndEachKindIsSorted)
{
    NameNode* b = named("b");
    NameNode* a = named("a");
    NameNode* inner = named("x");
    ASSERT_NE(system.registerObject(b, "Z"), nullptr);
    ASSERT_NE(system.registerObject(a, "Z"), nullptr);
    ASSERT_NE(system.registerObject(inner, "Z/Sub"), nullptr);
    std::vector<std::string> paths;
    system.getNameTree()->forEachObject(
        [&](Object* o)
        {
            paths.push_back(system.getObjectPath(o));
            return true;
        });
    EXPECT_EQ(paths, (std::vector<std::string>{"Z/Sub/x", "Z/a", "Z/b", "System"}));
}

// nullObject passes no object at all; otherwise a null name leaves the object without setName
// being called.
struct RefusalCase
{
    const char* what;
    bool nullObject;
    const char* name;
    const char* line;
};

class RegisterRefusal : public NameTreeTest, public testing::WithParamInterface<RefusalCase>
{
};

TEST_P(RegisterRefusal, LogsAndAnswersNull)
{
    const RefusalCase& c = GetParam();
    Object* object = nullptr;
    if (!c.nullObject)
    {
        object = new NameNode;
        if (c.name) object->setName(c.name);
    }
    EXPECT_EQ(system.registerObject(object, "Menu"), nullptr) << c.what;
    EXPECT_EQ(system.logLines.count(c.line), 1) << system.logLines.text;
    // The refused object still belongs to the test. In the null case this is called with a null
    // pointer.
    RuntimeObject::destroyObject(object);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegisterRefusal,
    testing::Values(RefusalCase{"null", true, nullptr, "Quil: Error: Cannot register null pointers\r\n"},
                    RefusalCase{"unnamed", false, nullptr,
                                "Quil: Error: Cannot register objects without name\r\n"}));

TEST_F(NameTreeTest, RefusedByOnRegisterOrByAnObjectWhereAFolderIsNeeded)
{
    // An object named "Menu" sits at the root, so the path "Menu/Main" cannot use that name as a
    // folder and registration fails.
    NameNode* blocker = named("Menu");
    ASSERT_NE(system.registerObject(blocker, nullptr), nullptr);
    NameNode* page = named("Page");
    EXPECT_EQ(system.registerObject(page, "Menu/Main"), nullptr);
    EXPECT_EQ(system.logLines.count("Quil: Error: Adding named object to nodetree (Page Menu/Main)\r\n"), 1);
    delete page;

    // Stands for a class that vetoes its own registration. Its answer is turned into a null result
    // and a log line, and the object must not stay in the tree, as it is deleted below.
    struct Refusing : NameNode
    {
        bool onRegister(System*) override { return false; }
    };
    auto* refusing = new Refusing;
    refusing->setName("No");
    EXPECT_EQ(system.registerObject(refusing, "F"), nullptr);
    EXPECT_EQ(system.logLines.count("Quil: Error: register onCreate returned false (No F)\r\n"), 1);
    delete refusing;
}

TEST_F(NameTreeTest, RegistrationCountsTheInstanceAndShutdownReleasesIt)
{
    // Taken before the node is made, so the difference of 1 covers making and registering
    // together. Shutdown has to bring the count back to this value.
    int start = NameNode::classInfo()->getInstanceCount();
    ASSERT_NE(system.registerObject(named("Counted"), "Menu"), nullptr);
    EXPECT_EQ(NameNode::classInfo()->getInstanceCount(), start + 1);
    system.shutdown();
    EXPECT_EQ(NameNode::classInfo()->getInstanceCount(), start);
    EXPECT_EQ(system.findNamedObject("Menu/Counted"), nullptr);
}

TEST_F(NameTreeTest, SetObjectPathNamesAndMovesAnObject)
{
    auto* node = new NameNode;
    // The node has neither name nor place yet. The last part of the path becomes its name, the
    // parts before it become folders, and the node is registered there.
    ASSERT_TRUE(system.setObjectPath(node, "Menu/Main/Title"));
    EXPECT_STREQ(node->getName(), "Title");
    EXPECT_EQ(system.findNamedObject("Menu/Main/Title"), node);
    EXPECT_TRUE(system.setObjectPath(node, "Menu\\Main\\Title")) << "the object's own path";

    ASSERT_TRUE(system.setObjectPath(node, "Other"));
    EXPECT_EQ(system.findNamedObject("Menu/Main/Title"), nullptr);
    EXPECT_EQ(system.findNamedObject("Other"), node);
    EXPECT_EQ(system.getObjectPath(node), "Other");

    // The path is checked before the object is changed, so a refused rival still has no name. It
    // was not registered either, which is why the test deletes it.
    auto* rival = new NameNode;
    EXPECT_FALSE(system.setObjectPath(rival, "Other")) << "another object holds the path";
    EXPECT_EQ(rival->getName(), nullptr);
    EXPECT_FALSE(system.setObjectPath(nullptr, "x"));
    EXPECT_TRUE(system.setObjectPath(rival, nullptr)) << "a null path fits an unnamed object";
    EXPECT_FALSE(system.setObjectPath(node, nullptr));
    delete rival;

    Node plain;
    EXPECT_FALSE(system.setObjectPath(&plain, "Plain")) << "a node without a name cannot be named";
}

// "a" is an object, so no folder of that name can be made for "a/b". The node is still named b and
// lands at the root. A true answer thus does not promise the requested path; ask getObjectPath
// where the object went.
TEST_F(NameTreeTest, SetObjectPathFallsBackToTheRootWhenAnObjectBlocksTheFolder)
{
    NameNode* a = named("a");
    ASSERT_NE(system.registerObject(a, nullptr), nullptr);
    auto* node = new NameNode;
    ASSERT_TRUE(system.setObjectPath(node, "a/b"));
    EXPECT_EQ(system.getObjectPath(node), "b");
    EXPECT_EQ(system.findNamedObject("b"), node);
}

// Guards against fixed path lengths. The first path has 300 + 1 + 200 = 501 characters, the second
// 300 + 1 + 300 + 1 + 201 = 803.
TEST_F(NameTreeTest, LongPathsWork)
{
    std::string folder(300, 'f');
    std::string name(200, 'n');
    NameNode* node = named(name.c_str());
    ASSERT_NE(system.registerObject(node, folder.c_str()), nullptr);
    EXPECT_EQ(system.findNamedObject((folder + "/" + name).c_str()), node);
    auto* moved = new NameNode;
    std::string path = folder + "/" + folder + "/" + name + "2";
    ASSERT_TRUE(system.setObjectPath(moved, path.c_str()));
    EXPECT_EQ(system.getObjectPath(moved), path);
}

TEST_F(NameTreeTest, LookupsBeforeInitOrWithoutPathFindNothing)
{
    // Not initialised on purpose. Registration is refused there, so the stack node below is not
    // taken over by a name tree.
    TestSystem fresh;
    EXPECT_EQ(fresh.findNamedObject("System"), nullptr);
    NameNode node;
    node.setName("x");
    EXPECT_EQ(fresh.registerObject(&node, nullptr), nullptr);
    EXPECT_EQ(system.findNamedObject(nullptr), nullptr);
    EXPECT_EQ(system.getObjectPath(&node), "");
}
