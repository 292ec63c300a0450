/*
 * Exercises the geometry template manager: creating templates by type name, finding them by name
 * without regard to case, making file templates on demand, and giving objects their geometry.
 * Calls go through the manager, the helper functions or the script console, and GeometryFixture
 * clears instances, templates and objects after each test, which is why the same names can be used
 * again. Three pieces of manager state recur: the name map, the active template, and the used mark
 * that a lookup by name sets.
 */
#include "GeometryTestSupport.h"

#include "geom/templates/SimpleGeom.h"
#include "world/CompositeObject.h"
#include "world/IObjectManager.h"

using namespace vesk::tyr3;
using namespace vesk::tyr3::geom;
using geomtest::GeometryFixture;
using geomtest::templates;

namespace
{
class GeometryTemplateManagerTest : public GeometryFixture
{
};

TEST_F(GeometryTemplateManagerTest, DuplicateNameInAnyCaseIsRefusedAndLeavesNoActiveTemplate)
{
    IGeometryTemplate* first = createTemplateByType("SimpleGeom", "Box1");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(templates().getActive(), first);
    // Names are shared by all types, so a TestMesh cannot take the name of a SimpleGeom. The
    // refusal also has an effect: the active template goes from Box1 to null.
    EXPECT_EQ(createTemplateByType("TestMesh", "box1"), nullptr);
    EXPECT_EQ(templates().getActive(), nullptr);
    EXPECT_EQ(templates().getTemplate("BOX1"), first);
}

TEST_F(GeometryTemplateManagerTest, TypeNamesAreFoundWithoutRegardToCase)
{
    IGeometryTemplate* t = createTemplateByType("simplegeom", "Ball");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getClassId(), 0x6b6b8ffdu);
    EXPECT_EQ(t->getName(), "Ball");
}

TEST_F(GeometryTemplateManagerTest, FileTemplatesAreMadeOnDemandFromTypeAndFile)
{
    // The part before the colon picks the type and the rest becomes the file name, while the whole
    // string stays the template's name. The lookup also makes the template active and marks it
    // used.
    IGeometryTemplate* t = templates().getTemplate("TestMesh:vehicles/tank");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getName(), "TestMesh:vehicles/tank");
    EXPECT_EQ(static_cast<geomtest::TestMeshTemplate*>(t)->fileName, "vehicles/tank");
    EXPECT_EQ(templates().getActive(), t);
    EXPECT_TRUE(t->used);
    // The same object comes back, so a different spelling does not make a second template.
    EXPECT_EQ(templates().getTemplate("testmesh:VEHICLES/TANK"), t);
}

TEST_F(GeometryTemplateManagerTest, NamesThatFindNothingAnswerNull)
{
    struct Case
    {
        const char* name;
        bool staysRegistered;
    };
    // The first name has an unknown type and the second has no type part, so neither leaves
    // anything behind. The third answers null at first but is found by the next lookup, so a null
    // answer does not prove that the name is still free.
    for (const Case& c :
         {Case{"nosuchtype:x", false}, Case{"plainName", false}, Case{"TestMesh:refuse", true}})
    {
        EXPECT_EQ(templates().getTemplate(c.name), nullptr) << c.name;
        templates().instantiateAll(); // TestMesh makes no instances: only the map is looked at
        EXPECT_EQ(templates().getTemplate(c.name) != nullptr, c.staysRegistered) << c.name;
    }
}

TEST_F(GeometryTemplateManagerTest, UsedTemplatesAreThoseFoundByNameInNameOrder)
{
    createTemplateByType("SimpleGeom", "zeta");
    createTemplateByType("SimpleGeom", "Alpha");
    createTemplateByType("SimpleGeom", "middle");
    // Creating a template does not mark it used; only the lookups that follow do.
    EXPECT_TRUE(templates().getUsedTemplates().empty());
    templates().getTemplate("ZETA");
    templates().getTemplate("alpha");
    // The lookups ran zeta first, but the list is in name order, and "middle" is absent because
    // nobody asked for it.
    const auto& used = templates().getUsedTemplates();
    ASSERT_EQ(used.size(), 2u);
    EXPECT_EQ(used[0]->getName(), "Alpha");
    EXPECT_EQ(used[1]->getName(), "zeta");

    templates().deleteAll();
    EXPECT_EQ(templates().getActive(), nullptr);
    EXPECT_TRUE(templates().getUsedTemplates().empty());
}

TEST_F(GeometryTemplateManagerTest, TheRunningScriptIsRecordedAsTheCreationFile)
{
    IGeometryTemplate* outside = createTemplateByType("SimpleGeom", "outside");
    // The runner makes this name the console's current script file while the text executes, and
    // that is what gets recorded. The template made outside a script has an empty record.
    ASSERT_TRUE(runScript("levels/a/Init.con", "GeometryTemplate.create SimpleGeom inside\n"));
    IGeometryTemplate* inside = templates().getTemplate("inside");
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(templates().getTemplateFile(inside), "levels/a/Init.con");
    EXPECT_EQ(templates().getTemplateFile(outside), "");
    // The record goes with the template: a later template at the same address has none.
    templates().deleteAll();
    EXPECT_EQ(templates().getTemplateFile(inside), "");
}

TEST_F(GeometryTemplateManagerTest, AnUnknownTypeIsLoggedOnlyWhileAScriptFolderIsSet)
{
    // Creation fails on both passes and only the logging differs: without a folder the failure is
    // silent.
    for (const std::string folder : {"", "levels/x/"})
    {
        testsupport::LogCapture log;
        console.setWorkingPath(folder);
        EXPECT_EQ(createTemplateByType("Teapot", "t"), nullptr);
        const auto texts = log.texts();
        if (folder.empty())
            EXPECT_TRUE(texts.empty());
        else
            EXPECT_EQ(texts, std::vector<std::string>{
                                 "GeometryTemplate type:Teapot not found. File that fails:levels/x/"});
    }
    console.setWorkingPath("");
}

TEST_F(GeometryTemplateManagerTest, AddTemplateReplacesTheEntryAndActivatesIt)
{
    IGeometryTemplate* old = createTemplateByType("SimpleGeom", "shape");
    // Keeps the old template alive past its replacement so that its count can be read: 2 here, 1
    // once the manager lets go, 0 after the release below.
    old->addRef();
    auto* made = new SimpleGeomTemplate;
    templates().addTemplate(made, "SHAPE");
    EXPECT_EQ(templates().getTemplate("shape"), made);
    EXPECT_EQ(templates().getActive(), made);
    EXPECT_EQ(made->getName(), "SHAPE");
    EXPECT_EQ(old->release(), 0u); // the manager let go of the replaced template
    // Gives up the reference from new. The manager holds its own, so the template can still be
    // found afterwards.
    made->release();
    templates().addTemplate(nullptr, "shape"); // ignored
    EXPECT_EQ(templates().getTemplate("shape"), made);
}

TEST_F(GeometryTemplateManagerTest, InstantiateAllMakesOneInstancePerTemplateUntilReleased)
{
    auto* ball = static_cast<SimpleGeomTemplate*>(createTemplateByType("SimpleGeom", "ball"));
    createTemplateByType("SimpleGeom", "plate");
    createTemplateByType("TestMesh", "mesh"); // makes none
    auto& manager = static_cast<GeometryTemplateManager&>(templates());
    manager.instantiateAll();
    // Three templates but two instances, since a template that makes no geometry adds nothing to
    // the count.
    EXPECT_EQ(manager.getInstanceCount(), 2u);
    EXPECT_EQ(ball->getGeometryCount(), 1u);
    manager.releaseInstances();
    EXPECT_EQ(manager.getInstanceCount(), 0u);
    EXPECT_EQ(ball->getGeometryCount(), 0u);
}

TEST_F(GeometryTemplateManagerTest, ObjectsGetTheirGeometryFromATemplateByName)
{
    createTemplateByType("SimpleGeom", "ball");
    auto* o = new world::PlayerObject(nullptr);
    EXPECT_FALSE(setObjectGeometry(o, "nothing"));
    ASSERT_TRUE(setObjectGeometry(o, "BALL"));
    auto* g = interfaceCast<IGeometry>(o->getComponent(world::ComponentId::Geometry, IGeometry::IID));
    ASSERT_NE(g, nullptr);
    // Found as "BALL", but the template keeps the spelling it was created with.
    EXPECT_EQ(g->getTemplate()->getName(), "ball");
    EXPECT_TRUE(o->flags & world::ObjectFlags::HasGeometry);
    // The console line below works on the active object, so this has to come first.
    world::objectManager()->setActiveObject(o);
    EXPECT_EQ(line("Object.geometry.template"), "ball");
    o->destroy(); // gives the world's reference up
}
} // namespace
