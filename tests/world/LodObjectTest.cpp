/*
 * Exercises LOD objects, which hold several levels but present a single one as their first child.
 * Script lines make the templates, lodObject() creates an instance, and moving the camera or
 * setting a compare value changes what getFirstChild() answers. The tests tell the levels apart by
 * template name. They cover the choice of level, operations that must reach the hidden levels too,
 * adding and removing levels, script output, and tree and geometry searches. Several tests switch
 * process-wide state, such as the current view or the draw flag, so the order of their steps
 * matters.
 */
#include "GridTestSupport.h"
#include "LodTestSupport.h"
#include "ResponseRecorders.h"

#include "io/MemoryStream.h"
#include "support/LogCapture.h"
#include "support/TestPaths.h"
#include "world/BundleTemplate.h"
#include "world/LodObject.h"
#include "world/LodObjectTemplate.h"
#include "world/LodSelectorTemplateManager.h"
#include "world/LodSwitches.h"
#include "world/ObjectGeometry.h"
#include "world/ObjectTreeSearch.h"
#include "world/PhysicsInterfaces.h"
#include "world/WorldEnvironment.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;

namespace
{
// The level templates and the LOD object template of the tests, made by script:
// tank_lod has the levels tank_near, tank_mid, tank_far and the selector Tank (50/150).
class LodObjectTest : public worldtest::LodFixture
{
protected:
    LodObjectTest()
    {
        // The level templates must exist before lodTemplate() adds them by name.
        for (const char* name : {"tank_near", "tank_mid", "tank_far"})
            boxTemplate(name);
        lines("LodSelectorTemplate.create DistanceSelector Tank\n"
              "LodSelectorTemplate.addLodDistance 50\nLodSelectorTemplate.addLodDistance 150");
    }

    // A LOD object template with the three levels and the given selector line.
    IObjectTemplate* lodTemplate(const std::string& selectorLine = "ObjectTemplate.lodSelector Tank")
    {
        // The counter gives each template its own name, tank_lod1, tank_lod2 and so on, so one
        // test can make several. The new template also stays the active one, which lets a test
        // send further ObjectTemplate lines to it.
        const std::string name = "tank_lod" + std::to_string(++made);
        lines("ObjectTemplate.create LodObject " + name +
              "\nObjectTemplate.addTemplate tank_near\n"
              "ObjectTemplate.addTemplate tank_mid\nObjectTemplate.addTemplate tank_far\n" +
              selectorLine);
        return templates().findTemplate(name);
    }
    LodObject* lodObject(const std::string& selectorLine = "ObjectTemplate.lodSelector Tank")
    {
        IObject* o = lodTemplate(selectorLine)->createObject();
        o->init();
        return static_cast<LodObject*>(o);
    }
    static std::string templateOf(IObject* o)
    {
        // A missing object or template becomes "none", so a failed lookup shows as a readable
        // mismatch instead of a crash.
        return o && o->getTemplate() ? o->getTemplate()->getName() : std::string("none");
    }
    // The camera moves along x from the world origin, so the distance is right only for an object
    // that stands at the origin. The camera stays there for later calls.
    std::string shownAt(LodObject* lod, float distance)
    {
        moveCamera(Vec3(distance, 0.0f, 0.0f));
        return templateOf(lod->getFirstChild());
    }
    int made = 0;

    static std::string scriptOf(IObjectTemplate* t)
    {
        RefPtr<io::MemoryStream> out(io::newMemoryStream());
        queryInterfaceAs<IConScriptWriter>(t)->printScript(out.get());
        // The length is passed explicitly, so the text does not depend on a terminating zero in
        // the stream buffer.
        return std::string(reinterpret_cast<const char*>(out->getBuffer()), out->getSize());
    }
};

TEST_F(LodObjectTest, LevelsFollowTheChildListAndSwitchAsTheCameraMoves)
{
    LodObject* lod = lodObject();
    ASSERT_NE(lod, nullptr);
    std::vector<std::string> levels;
    for (IObject* level : lod->getLevels())
        levels.push_back(templateOf(level));
    EXPECT_EQ(levels, (std::vector<std::string>{"tank_near", "tank_mid", "tank_far"}));
    EXPECT_TRUE(lod->flags & ObjectFlags::HasChildren);
    for (IObject* level : lod->getLevels())
        EXPECT_EQ(level->getParent(), lod);

    EXPECT_EQ(shownAt(lod, 40), "tank_near");
    EXPECT_EQ(shownAt(lod, 100), "tank_mid");
    EXPECT_EQ(shownAt(lod, 200), "tank_far");
    // Exactly 50 still belongs to the nearer level, and coming back from 200 skips the middle
    // level without any lag.
    EXPECT_EQ(shownAt(lod, 50), "tank_near");
    EXPECT_EQ(lod->getFirstChild()->getNextSibling(), nullptr) << "one level at a time";

    // A 60-degree view brings the steps about 4.5% nearer.
    RefPtr<worldtest::TestRenderView> view(new worldtest::TestRenderView);
    view->setFieldOfView(std::numbers::pi_v<float> / 3.0f);
    setCurrentRenderView(view.get());
    // At 48 and 144 the plain steps of 50 and 150 would still give tank_near and tank_mid, so
    // these two distances prove that the view angle is taken into account.
    EXPECT_EQ(shownAt(lod, 48), "tank_mid");
    EXPECT_EQ(shownAt(lod, 144), "tank_far");
}

// A level joining or leaving rebuilds the collision of the LOD object and of the level, and
// the level stops (or starts again) being a body of its own.
TEST_F(LodObjectTest, AddingOrRemovingALevelMarksTheLodObjectAndTheLevelDirty)
{
    // The recorder has to be in place before the object is created, since creation itself adds the
    // three levels. Their names are empty, hence "remove " with nothing after it.
    worldtest::RecordingResponseManager manager;
    LodObject* lod = lodObject();
    EXPECT_EQ(manager.calls, std::vector<std::string>(3, "remove ")) << "the template's three levels";
    manager.calls.clear();
    // Given only after creation, so the marks count from zero and the three template levels do not
    // show in them.
    worldtest::MarkedResponse* own = worldtest::giveMarkedResponse(lod);
    PlayerObject* wreck = makeObject("wreck");
    worldtest::MarkedResponse* level = worldtest::giveMarkedResponse(wreck);
    lod->addChild(wreck);
    EXPECT_EQ(manager.calls, std::vector<std::string>{"remove wreck"});
    EXPECT_EQ(own->geometryMarks, 1);
    EXPECT_EQ(own->chainMarks, 1);
    EXPECT_EQ(level->geometryMarks, 1);
    EXPECT_EQ(level->chainMarks, 1);
    ASSERT_EQ(lod->getLevels().back(), wreck);

    // Leaving hands the level back to the response manager, and both sides are marked a second
    // time because both collision shapes have changed again.
    lod->removeChild(wreck);
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"remove wreck", "add wreck"}));
    EXPECT_EQ(own->geometryMarks, 2);
    EXPECT_EQ(own->chainMarks, 2);
    EXPECT_EQ(level->geometryMarks, 2);
    EXPECT_EQ(level->chainMarks, 2);

    // Without a response component of its own the LOD object says so.
    LodObject* bare = lodObject();
    // The capture starts after the object is built, so only the adding of "loose" can supply the
    // message.
    testsupport::LogCapture log;
    bare->addChild(makeObject("loose"));
    EXPECT_TRUE(log.contains("No parent responseComp for:tank_lod"));
}

TEST_F(LodObjectTest, ForcingTheFirstLevelShowsTheMostDetailedOne)
{
    LodObject* lod = lodObject();
    // At 500 units the selector picks tank_far, so tank_near inside the scopes can come only from
    // the forced level. Each scope must end before the next check, and the last two lines prove
    // that the override is gone.
    moveCamera(Vec3(500.0f, 0.0f, 0.0f));
    {
        ScopedLodFirstLevel detailed;
        EXPECT_EQ(templateOf(lod->getFirstChild()), "tank_near");
    }
    {
        LodPhysicsQueryScope physics;
        EXPECT_EQ(templateOf(lod->getFirstChild()), "tank_near") << "physics asks for level 0 as well";
    }
    EXPECT_FALSE(lodForceFirstLevel);
    EXPECT_EQ(templateOf(lod->getFirstChild()), "tank_far");
}

TEST_F(LodObjectTest, FirstChildWithoutSelectorLevelsOrEnoughChildren)
{
    LodObject* none = lodObject("ObjectTemplate.lodSelector");
    EXPECT_EQ(none->getLodSelector(), nullptr);
    moveCamera(Vec3(500.0f, 0.0f, 0.0f));
    EXPECT_EQ(templateOf(none->getFirstChild()), "tank_near") << "no selector: level 0";

    // An unknown name leaves the object without a selector, both from the template line and from a
    // direct call, which reports it by returning false.
    LodObject* unknown = lodObject("ObjectTemplate.lodSelector NoSuchSelector");
    EXPECT_EQ(unknown->getLodSelector(), nullptr);
    EXPECT_FALSE(unknown->setLodSelector("NoSuchSelector"));

    // Four distances, three children: the levels beyond them show the last child.
    lines("LodSelectorTemplate.create DistanceSelector Many\nLodSelectorTemplate.addLodDistance 10\n"
          "LodSelectorTemplate.addLodDistance 20\nLodSelectorTemplate.addLodDistance 30\n"
          "LodSelectorTemplate.addLodDistance 40");
    // Four distances make levels 0 to 4. At 500 units the selector asks for level 4, while the
    // last child has index 2, so tank_far is shown.
    LodObject* many = lodObject("ObjectTemplate.lodSelector Many");
    EXPECT_EQ(templateOf(many->getFirstChild()), "tank_far");

    // Destroying a level takes it out of the list, which is what ends this loop; the front is
    // fetched anew each time because the list has changed.
    while (!many->getLevels().empty())
        many->getLevels().front()->destroy();
    EXPECT_EQ(many->getFirstChild(), nullptr);
    EXPECT_FALSE(many->flags & ObjectFlags::HasChildren);
}

TEST_F(LodObjectTest, ASelectorTypeNameMakesItsTemplate)
{
    // No selector template has this name yet, so the type name serves as both type and name of a
    // new one.
    LodObject* lod = lodObject("ObjectTemplate.lodSelector DistCompareSelector");
    ASSERT_NE(lod->getLodSelector(), nullptr);
    EXPECT_EQ(lod->getLodSelector()->getClassId(), LodSelectorClassId::DistCompare);
    EXPECT_NE(lodTemplates().getTemplate("DistCompareSelector"), nullptr);
    // The vehicle's inside view switches to level 1 through the compare value.
    lodTemplates().deleteAll();
    lines("LodSelectorTemplate.create DistCompareSelector Inside\nLodSelectorTemplate.addLodComparison 0.5");
    // The lower-case name finds the template "Inside", so the lookup ignores case.
    ASSERT_TRUE(lod->setLodSelector("inside"));
    // A value of 1.0 lies above the comparison of 0.5, which selects level 1 without any camera
    // distance.
    lod->getLodSelector()->setCompareValue(1.0f);
    EXPECT_EQ(templateOf(lod->getFirstChild()), "tank_mid");
    auto* part = queryInterfaceAs<ILodObject>(static_cast<IObject*>(lod));
    EXPECT_EQ(part->getLodSelector(), lod->getLodSelector());
    EXPECT_EQ(lodSelectorKey(part), LodSelectorClassId::DistCompare);
}

TEST_F(LodObjectTest, DestroyedLevelShowsOnlyWhileDrawing)
{
    boxTemplate("tank_wreck");
    lines("LodSelectorTemplate.create DistCompareSelector2 Bridge\nLodSelectorTemplate.hasDestroyedLod 1\n"
          "LodSelectorTemplate.addLodDistance 100");
    // The wreck must be the last child: the distance of 100 separates levels 0 and 1, and the
    // destroyed level comes after them.
    lines("ObjectTemplate.create LodObject bridge_lod\nObjectTemplate.addTemplate tank_near\n"
          "ObjectTemplate.addTemplate tank_mid\nObjectTemplate.addTemplate tank_wreck\n"
          "ObjectTemplate.lodSelector Bridge");
    auto* lod = static_cast<LodObject*>(templates().findTemplate("bridge_lod")->createObject());
    moveCamera(Vec3(300.0f, 0.0f, 0.0f));
    EXPECT_EQ(templateOf(lod->getFirstChild()), "tank_near") << "collision and AI see level 0";
    // This flag is process-wide and must be back at 0 before the test ends. While it is set, 300
    // units lie beyond the step of 100, so level 1 shows.
    worldDrawInProgress = 1;
    EXPECT_EQ(templateOf(lod->getFirstChild()), "tank_mid");
    lod->getLodSelector()->setDestroyed(true);
    EXPECT_EQ(templateOf(lod->getFirstChild()), "tank_wreck");
    // The destroyed state stays set in the selector, yet outside drawing level 0 is answered
    // again.
    worldDrawInProgress = 0;
    EXPECT_EQ(templateOf(lod->getFirstChild()), "tank_near");
}

TEST_F(LodObjectTest, RemovingALevelMovesTheLaterOnesDown)
{
    LodObject* lod = lodObject();
    IObject* nearLevel = lod->getLevels()[0];
    // Removal detaches the level without destroying it, so the pointer stays usable and the test
    // must destroy the object itself.
    lod->removeChild(nearLevel);
    ASSERT_EQ(lod->getLevels().size(), 2u);
    EXPECT_EQ(templateOf(lod->getLevels()[0]), "tank_mid");
    EXPECT_EQ(nearLevel->getParent(), nullptr);
    EXPECT_TRUE(nearLevel->flags & ObjectFlags::IsRoot);
    // Level indices are positions in the list: 10 units still selects level 0, which is now
    // tank_mid.
    EXPECT_EQ(shownAt(lod, 10), "tank_mid");
    nearLevel->destroy();

    testsupport::LogCapture log;
    PlayerObject* stranger = makeObject("stranger");
    // Neither an object that is no child nor a null pointer may touch the list; both only log the
    // same message.
    lod->removeChild(stranger);
    lod->removeChild(nullptr);
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"tried to break a non child->parent relation",
                                                     "tried to break a non child->parent relation"}));
    EXPECT_EQ(lod->getLevels().size(), 2u);
}

TEST_F(LodObjectTest, AddedLevelsAreRelativeAndLeaveTheGrid)
{
    LodObject* lod = lodObject();
    lod->setAbsolutePosition(Vec3(10.0f, 0.0f, 0.0f));
    IObject* extra = boxTemplate("tank_extra")->createObject();
    // This position is dropped when the level joins. Had it been kept as an offset, the level
    // would end up at 109 instead of 10.
    extra->setAbsolutePosition(Vec3(99.0f, 0.0f, 0.0f));
    lod->addChild(extra);
    ASSERT_EQ(lod->getLevels().size(), 4u);
    EXPECT_EQ(lod->getLevels().back(), extra);
    EXPECT_FALSE(extra->flags & ObjectFlags::AbsoluteTransform);
    EXPECT_EQ(*extra->getAbsolutePosition(), Vec3(10.0f, 0.0f, 0.0f)) << "placed at the LOD object";
    lod->addChild(extra);
    EXPECT_EQ(lod->getLevels().size(), 4u) << "a level is added once";
}

TEST_F(LodObjectTest, TreeWideOperationsReachEveryLevel)
{
    LodObject* lod = lodObject();
    // Only level 0 shows at this distance, so an operation that walked the tree through
    // getFirstChild() alone would miss the other two levels.
    moveCamera(Vec3(10.0f, 0.0f, 0.0f));
    lod->setFlags(ObjectFlags::IsDynamic, 0);
    for (IObject* level : lod->getLevels())
        EXPECT_TRUE(level->flags & ObjectFlags::InDynamicParent) << templateOf(level);
    lod->setFlagsOnChildren(0, ObjectFlags::IsVisible);
    for (IObject* level : lod->getLevels())
        EXPECT_FALSE(level->flags & ObjectFlags::IsVisible) << templateOf(level);

    // Root caches: the levels' caches are cleared once the LOD object's was set.
    for (IObject* level : lod->getLevels())
        EXPECT_EQ(level->getRootParent(), lod);
    lod->getRootParent();
    // The far level is hidden, so its stale root is found only if the clearing goes through the
    // level list and not through the shown child.
    IObject* far = lod->getLevels()[2];
    PlayerObject* holder = makeObject("holder");
    holder->addChild(lod); // setParent clears the caches down the tree
    EXPECT_EQ(far->getRootParent(), holder) << "the far level is no longer cached at the LOD object";

    const std::size_t before = manager().getObjects()->size();
    lod->destroy();
    EXPECT_EQ(manager().getObjects()->size(), before - 4) << "the LOD object and its three levels";
    EXPECT_EQ(holder->getFirstChild(), nullptr);
}

TEST_F(LodObjectTest, InputIdsGoToEveryLevelByItsEntry)
{
    // The input id line applies to the template added last, so 5 belongs to entry 1 and entry 0
    // keeps -1.
    lines(
        "ObjectTemplate.create LodObject seat_lod\nObjectTemplate.addTemplate tank_near\n"
        "ObjectTemplate.addTemplate tank_mid\nObjectTemplate.setInputId 5\nObjectTemplate.lodSelector Tank");
    auto* lod = static_cast<LodObject*>(templates().findTemplate("seat_lod")->createObject());
    auto* t = queryInterfaceAs<ILodObjectTemplate>(templates().findTemplate("seat_lod"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getChildCount(), 2u);
    EXPECT_EQ(t->getChildInputId(0), -1);
    EXPECT_EQ(t->getChildInputId(1), 5);
    EXPECT_EQ(t->getChildInputId(2), -1) << "no such entry";
    moveCamera(Vec3(100.0f, 0.0f, 0.0f)); // the current level is 1
    // A level whose entry is -1 takes the object's id, here 3, while an entry with its own id
    // keeps it. The object answers its own 3 even though the current level has 5.
    lod->setInputId(3);
    EXPECT_EQ(lod->getInputId(), 3);
    EXPECT_EQ(lod->getLevels()[0]->getInputId(), 3);
    EXPECT_EQ(lod->getLevels()[1]->getInputId(), 5);
}

TEST_F(LodObjectTest, TemplateWritesTheSelectorLineAfterTheBundleLines)
{
    IObjectTemplate* t = lodTemplate();
    const std::string text = scriptOf(t);
    // A reverse search limited to position 0 succeeds only if the text begins with this line.
    EXPECT_EQ(text.rfind("ObjectTemplate.create LodObject tank_lod1\n", 0), 0u) << text;
    const std::string tail =
        "ObjectTemplate.addTemplate tank_far\nrem -------------------------------------\n"
        "ObjectTemplate.lodSelector Tank\n";
    // Checked first because the unsigned subtraction below would wrap around on a text shorter
    // than the tail.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);

    lines("ObjectTemplate.create LodObject bare");
    const std::string bare = scriptOf(templates().findTemplate("bare"));
    // The 28 characters are the 26 of the property name, a space and the line end: without a
    // selector the line is still written, with an empty value.
    EXPECT_EQ(bare.substr(bare.size() - 28), "ObjectTemplate.lodSelector \n");
}

TEST_F(LodObjectTest, TemplateAndObjectAnswerTheirInterfaces)
{
    IObjectTemplate* t = lodTemplate();
    EXPECT_EQ(t->getClassId(), TemplateClassId::LodObject);
    EXPECT_NE(t->queryInterface(ILodObjectTemplate::IID), nullptr);
    // The child list is internal to the bundle side and is not offered by the template's own
    // query.
    EXPECT_EQ(t->queryInterface(IBundleChildList::IID), nullptr);
    EXPECT_EQ(t->castTo(TemplateClassId::Bundle), t);
    EXPECT_EQ(t->castTo(TemplateClassId::SimpleObject), t);
    EXPECT_EQ(t->castTo(TemplateClassId::RotationalBundle), nullptr);

    LodObject* lod = lodObject();
    IObject* object = lod;
    IBase* part = object->queryInterface(ILodObject::IID);
    ASSERT_NE(part, nullptr);
    // The object and its LOD part are separate bases of one instance. The part is what answers for
    // IBase, and it must lead back to the object, so both directions are compared as IBase
    // pointers.
    EXPECT_EQ(object->queryInterface(IBase::IID), part);
    EXPECT_EQ(part->queryInterface(IObject::IID), static_cast<IBase*>(object));
    EXPECT_NE(object->queryInterface(IConScriptWriter::IID), nullptr);
    EXPECT_EQ(lod->getClassId(), LodObject::ClassId);
}

TEST_F(LodObjectTest, SelectorPropertyBelongsToLodObjectTemplates)
{
    lines("ObjectTemplate.create Bundle plain");
    EXPECT_EQ(line("ObjectTemplate.lodSelector"), "Unknown object or method!");
    // An empty selector line leaves the new template active with no selector, so the property
    // exists but reads as empty.
    lodTemplate("");
    EXPECT_EQ(line("ObjectTemplate.lodSelector"), "");
    lines("ObjectTemplate.lodSelector Tank");
    EXPECT_EQ(line("ObjectTemplate.lodSelector"), "Tank");
    EXPECT_EQ(line("ObjectTemplate.listTemplates"), "0 tank_near\n1 tank_mid\n2 tank_far\n")
        << "the bundle console reaches the child list";
}

TEST_F(LodObjectTest, APathThroughItsOwnLodObjectEndsAtLevelZero)
{
    lines("LodSelectorTemplate.create DistanceSelector Loop\nLodSelectorTemplate.addLodDistance 50\n"
          "LodSelectorTemplate.path child");
    moveCamera(Vec3(100.0f, 0.0f, 0.0f));
    testsupport::LogCapture log;
    LodObject* lod = lodObject("ObjectTemplate.lodSelector Loop");
    // The path's step asks the LOD object, which asks the selector again: that inner call
    // answers level 0 (tank_near, at the LOD object's place: 100 units), so level 1 shows.
    EXPECT_EQ(templateOf(lod->getFirstChild()), "tank_mid");
    // The second call repeats the recursion, so a count of one below shows that the warning is not
    // given on every query.
    EXPECT_EQ(templateOf(lod->getFirstChild()), "tank_mid");
    const std::vector<std::string> texts = log.texts(LogWarning);
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [](const std::string& t) { return t.find("passes through its own") != t.npos; }),
              1)
        << "reported once";
}

TEST_F(LodObjectTest, TreeSearchFindsLodObjectsBySelectorKind)
{
    LodObject* lod = lodObject();
    PlayerObject* vehicle = makeObject("vehicle");
    vehicle->addChild(lod);
    // The search begins at the vehicle's first child and compares the selector kind as well as the
    // class, so the same object is found for Distance and passed over for DistCompare.
    EXPECT_EQ(findObjectInTree(vehicle->getFirstChild(), TemplateClassId::LodObject,
                               LodSelectorClassId::Distance, 0),
              lod);
    EXPECT_EQ(findObjectInTree(vehicle->getFirstChild(), TemplateClassId::LodObject,
                               LodSelectorClassId::DistCompare, 0),
              nullptr);
}

TEST_F(LodObjectTest, SelectorFileDrivesAThreeLevelObjectAndSavesBackTheSame)
{
    // Read in binary mode so that the comparison at the end covers the line endings too.
    std::ifstream in(std::string(KV_TEST_DATA_DIR) + "/world/LodSelectorTemplates.con", std::ios::binary);
    const std::string file{std::istreambuf_iterator<char>(in), {}};
    ASSERT_FALSE(file.empty());
    // Removes the Tank selector made by the constructor, so the steps tested below come from the
    // file. The file is run from a temporary copy, which saveAll may then overwrite without
    // touching the test data.
    lodTemplates().deleteAll();
    tmp.write("LodSelectorTemplates.con", file);
    ASSERT_TRUE(runFile("LodSelectorTemplates.con"));

    LodObject* lod = lodObject();
    // Placed away from the origin to show that the distance is measured from the object.
    lod->setAbsolutePosition(Vec3(1000.0f, 0.0f, 1000.0f));
    RefPtr<worldtest::TestRenderView> view(new worldtest::TestRenderView);
    view->setFieldOfView(std::numbers::pi_v<float> / 3.0f); // steps at 47.75 and 143.24
    setCurrentRenderView(view.get());
    const struct
    {
        float away;
        // The pairs 47/49 and 143/145 straddle the two steps; the jumps from 400 to 100 to 0 check
        // the way back.
        const char* shown;
    } path[] = {{10, "tank_near"}, {47, "tank_near"}, {49, "tank_mid"},  {143, "tank_mid"},
                {145, "tank_far"}, {400, "tank_far"}, {100, "tank_mid"}, {0, "tank_near"}};
    for (const auto& p : path)
    {
        moveCamera(Vec3(1000.0f, 0.0f, 1000.0f + p.away));
        EXPECT_EQ(templateOf(lod->getFirstChild()), p.shown) << p.away << " units away";
    }

    ASSERT_EQ(line("LodSelectorTemplate.saveAll"), "1");
    EXPECT_EQ(tmp.read("LodSelectorTemplates.con"), file);
}

TEST_F(LodObjectTest, GeometryLookupsTakeTheMostDetailedLevel)
{
    LodObject* lod = lodObject();
    std::vector<RefPtr<worldtest::TestGeometry>> shapes;
    for (IObject* level : lod->getLevels())
    {
        shapes.emplace_back(new worldtest::TestGeometry);
        // Each level gets its own geometry, so the pointer returned by a lookup tells which level
        // was used.
        level->setComponent(ComponentId::Geometry, shapes.back().get());
    }
    PlayerObject* vehicle = makeObject("vehicle");
    vehicle->addChild(lod);
    moveCamera(Vec3(500.0f, 0.0f, 0.0f)); // the far level shows
    ASSERT_EQ(templateOf(lod->getFirstChild()), "tank_far");
    IObject* owner = nullptr;
    EXPECT_EQ(findObjectGeometry(vehicle, &owner), shapes[0].get());
    EXPECT_EQ(owner, nullptr) << "not the vehicle's own geometry";
    // The lookup must not leave the first level forced, or later queries would stop following the
    // camera.
    EXPECT_FALSE(lodForceFirstLevel);
    EXPECT_EQ(findObjectGeometryInterfaceA(vehicle), nullptr) << "no portal polygons";

    // Deeper down only a LOD object with a distance-compare selector stands for the vehicle.
    PlayerObject* carrier = makeObject("carrier");
    PlayerObject* hull = makeObject("hull");
    carrier->addChild(hull);
    // Moves the LOD object one step deeper, from child of the vehicle to grandchild of the
    // carrier, where its distance selector no longer qualifies.
    vehicle->removeChild(lod);
    hull->addChild(lod);
    EXPECT_EQ(findObjectGeometry(carrier, nullptr), nullptr);
    lines("LodSelectorTemplate.create DistCompareSelector Inside\nLodSelectorTemplate.addLodComparison 0.5");
    ASSERT_TRUE(lod->setLodSelector("Inside"));
    EXPECT_EQ(findObjectGeometry(carrier, nullptr), shapes[0].get());

    // The tree walk of collectObjectTree goes on below the most detailed level as well.
    std::vector<IObject*> tree;
    collectObjectTree(hull, tree, nullptr, nullptr);
    // The LOD object itself is not in the result; its level 0 takes its place although the camera
    // is still 500 units away.
    EXPECT_EQ(tree, (std::vector<IObject*>{hull, lod->getLevels()[0]}));
}
} // namespace
