/*
 * Draws small worlds of balls through an IObjectDrawer and checks what was drawn, in which order
 * and with what lighting. The geometries append their label to one shared log when they are
 * rendered, so the log's order is the draw order. The tests place their objects, call updateGrid
 * so that the cullers know them, and then draw. The last two go through the program's world scene,
 * which uses a drawer of its own.
 */
#include "GridTestSupport.h"

#include "KVMainNewRend/GraphicsSettings.h"
#include "KVMainNewRend/services/WorldSceneService.h"
#include "foundation/ClassRegistry.h"
#include "world/ObjectDrawer.h"

#include <algorithm>
#include <cmath>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;
using worldtest::GridBall;
using worldtest::TestGeometry;

namespace
{
// The camera stands at (0, 5, 0) and looks along positive z, so an object's z is close to its
// distance.
class ObjectDrawerTest : public worldtest::GridFixture
{
protected:
    ObjectDrawerTest() : drawer(classRegistry().create<IObjectDrawer>(ObjectDrawer::ClassId))
    {
        view->placeAt({0, 5, 0});
        // A static call, so its state belongs to no single drawer. It is reset here and again in
        // the destructor to keep one test's shading from reaching the next.
        ObjectDrawer::resetShadingPass();
    }
    ~ObjectDrawerTest() override
    {
        if (drawer) drawer->release();
        ObjectDrawer::resetShadingPass();
    }

    // A ball whose geometry writes its label into the draw log.
    GridBall* drawn(const std::string& label, const Vec3& p, i32 pass = 1, bool collision = true)
    {
        GridBall* b = ball(p, 1.0f, collision);
        b->geometry()->label = label;
        b->geometry()->drawLog = &log;
        b->geometry()->pass = pass;
        return b;
    }
    // Makes a child without IsInGrid: it reaches the log only through the tree of its root. The
    // offset is in the parent's space.
    GridBall* childOf(GridBall* parent, const std::string& label, const Vec3& offset)
    {
        auto* c = new (std::nothrow) GridBall(1.0f);
        TestGeometry& g = c->attachGeometry();
        g.label = label;
        g.drawLog = &log;
        c->setFlags(ObjectFlags::IsVisible, 0);
        parent->addChild(c);
        c->setLocalPosition(offset);
        return c;
    }

    IObjectDrawer* drawer;
    std::vector<std::string> log;
};

TEST_F(ObjectDrawerTest, OnlyTheNearOfTwoSmallBoxesIsVisible)
{
    ASSERT_NE(drawer, nullptr);
    EXPECT_EQ(drawer->getRenderView(), view) << "the current render view of its making";
    GridBall* near = drawn("near", {0, 5, 99});
    drawn("far", {0, 5, 150});
    manager().updateGrid();
    drawer->drawVisible(0.02f);
    EXPECT_EQ(*drawer->getVisibleList(false), (std::vector<IObject*>{near}));
    EXPECT_EQ(log, (std::vector<std::string>{"near"}));
}

// Opaque objects come out as 10, 20, 30 and translucent ones after them as 40, 25, 15. The
// immediate one leads although it is the farthest of all, since it waits in neither order.
TEST_F(ObjectDrawerTest, OpaqueDrawsNearFirstTranslucentFarFirstImmediateAtOnce)
{
    drawn("o30", {0, 5, 30});
    drawn("t15", {1, 5, 15}, geom::RenderPassTranslucent);
    drawn("o10", {2, 5, 10});
    drawn("t40", {0, 5, 40}, geom::RenderPassTranslucent);
    drawn("o20", {-2, 5, 20});
    drawn("t25", {-1, 5, 25}, geom::RenderPassTranslucent, false);
    drawn("now", {0, 5, 50}, geom::RenderPassImmediate);
    manager().updateGrid();
    drawer->drawVisible(0.02f);
    const std::vector<std::string> expected{"now", "o10", "o20", "o30", "t40", "t25", "t15"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(drawer->getVisibleList(true)->size(), 1u) << "the one without collision";
    EXPECT_EQ(drawer->getVisibleList(false)->size(), 6u);
}

TEST_F(ObjectDrawerTest, EqualDistancesKeepTheirQueueOrder)
{
    GridBall* left = drawn("left", {-3, 5, 30});
    GridBall* right = drawn("right", {3, 5, 30});
    manager().updateGrid();
    drawer->drawVisible(0.02f);
    const std::vector<IObject*>& seen = *drawer->getVisibleList(false);
    ASSERT_EQ(seen.size(), 2u);
    // The culler may hand out the two in either order, so the expected log is built from the
    // visible list instead of being fixed.
    const std::vector<std::string> expected = seen[0] == left ? std::vector<std::string>{"left", "right"}
                                                              : std::vector<std::string>{"right", "left"};
    EXPECT_EQ(log, expected);
    (void)right;
}

TEST_F(ObjectDrawerTest, GeometryGetsTheViewTheContextAndItsTransform)
{
    GridBall* b = drawn("b", {0, 5, 30});
    GridBall* bare = ball({1, 5, 31}, 1.0f, true, false); // no geometry: passed over
    manager().updateGrid();
    // Starts with the test's own reference. The drawer adds one while the context is set, making
    // 2, and gives it up when null is set; the last release ends the object.
    auto* context = new worldtest::TestRenderView; // any counted object
    drawer->setDrawContext(context);
    drawer->drawVisible(0.02f);
    EXPECT_EQ(b->geometry()->lastContext, view);
    EXPECT_EQ(b->geometry()->lastRenderer, context);
    EXPECT_EQ(b->geometryTransforms, 1);
    EXPECT_EQ(bare->geometryTransforms, 0);
    EXPECT_EQ(context->getRefCount(), 2u);
    drawer->setDrawContext(nullptr);
    EXPECT_EQ(context->getRefCount(), 1u);
    context->release();
}

TEST_F(ObjectDrawerTest, TheShadingPassPreparesAndLightsRootsAndTheirDescendants)
{
    // The light equals the z of the point sampled, so a value shows where it was read: 30 is the
    // root's place, while the kid at 32 would give 32.
    environment.lightmap = [](const Vec3& p) { return p.z; };
    GridBall* root = drawn("root", {0, 5, 30});
    GridBall* kid = childOf(root, "kid", {0, 0, 2});
    GridBall* grandKid = childOf(kid, "grand", {0, 0, 1});
    GridBall* lone = drawn("lone", {0, 5, 40});
    // The kid carries the shadow flag as well, to show that it is still lit once, through its
    // root, and not a second time for itself.
    root->setFlags(ObjectFlags::HasDynamicShadow | ObjectFlags::HasPrepareDraw, 0);
    kid->setFlags(ObjectFlags::HasDynamicShadow, 0);
    manager().updateGrid();
    drawer->drawVisible(0.25f);
    ASSERT_EQ(root->prepared.size(), 1u);
    EXPECT_FLOAT_EQ(root->prepared[0].first, 0.25f);
    EXPECT_NEAR(root->prepared[0].second, 30.0f, 1e-4f);
    EXPECT_TRUE(lone->prepared.empty());
    // The root's light-map value reaches the whole tree; the child reads none of its own.
    for (GridBall* b : {root, kid, grandKid})
    {
        EXPECT_FLOAT_EQ(b->geometry()->light, 30.0f);
        EXPECT_FLOAT_EQ(b->geometry()->lightFade, 0.25f);
        EXPECT_EQ(b->geometry()->lightCalls, 1);
    }
    EXPECT_EQ(lone->geometry()->lightCalls, 0);
    EXPECT_EQ(log.size(), 4u);
}

TEST_F(ObjectDrawerTest, WhilePausedOnlyTheFirstListIsShadedOnce)
{
    GridBall* solid = drawn("solid", {0, 5, 30});
    GridBall* soft = drawn("soft", {0, 5, 40}, 1, false);
    for (GridBall* b : {solid, soft})
        b->setFlags(ObjectFlags::HasPrepareDraw, 0);
    manager().updateGrid();
    // Two paused draws shade the collision object once and the other not at all, while both are
    // drawn twice, which makes four log entries. After the pause one draw shades both, giving 2
    // and 1.
    environment.paused = true;
    drawer->drawVisible(0.02f);
    EXPECT_EQ(solid->prepared.size(), 1u);
    EXPECT_EQ(soft->prepared.size(), 0u);
    drawer->drawVisible(0.02f);
    EXPECT_EQ(solid->prepared.size(), 1u);
    EXPECT_EQ(log.size(), 4u) << "drawing goes on while paused";
    environment.paused = false;
    drawer->drawVisible(0.02f);
    EXPECT_EQ(solid->prepared.size(), 2u);
    EXPECT_EQ(soft->prepared.size(), 1u);
}

TEST_F(ObjectDrawerTest, DrawAllAndDrawObjectTreeSkipCulling)
{
    GridBall* root = drawn("root", {0, 5, -300}); // behind the camera
    childOf(root, "kid", {0, 0, 1});
    drawn("soft", {0, 5, 900}, 1, false);
    manager().updateGrid();
    drawer->drawAll();
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (std::vector<std::string>{"kid", "root", "soft"}));
    log.clear();
    drawer->drawObjectTree(root);
    EXPECT_EQ(log.size(), 2u);
    log.clear();
    drawer->drawObjectTree(nullptr);
    EXPECT_TRUE(log.empty());
}

TEST_F(ObjectDrawerTest, DrawMeshesAndTreesDrawsOnlyThoseKinds)
{
    drawn("mesh", {0, 5, 30})->geometry()->markers = {geom::IID_StandardMeshGeometry};
    // The marker decides the kind, and the missing collision puts the tree in the other set of
    // objects, so both sets have to be searched.
    drawn("tree", {1, 5, 30}, 1, false)->geometry()->markers = {geom::IID_TreeGeometry};
    drawn("other", {2, 5, 30});
    manager().updateGrid();
    drawer->drawMeshesAndTrees(0);
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (std::vector<std::string>{"mesh", "tree"}));
}

TEST_F(ObjectDrawerTest, TheProgramsSceneDrawsTheWorldsObjects)
{
    // With no current view to begin with, the scene has to set the one it is given and put null
    // back afterwards.
    setCurrentRenderView(nullptr);
    drawn("near", {0, 5, 30});
    manager().updateGrid();
    kv::GraphicsSettings settings;
    kv::worldScene().drawScene(view, settings, 0.02f);
    EXPECT_EQ(log, (std::vector<std::string>{"near"}));
    EXPECT_EQ(currentRenderView(), nullptr) << "the view is current only while it draws";
    EXPECT_EQ(worldDrawInProgress, 0u);
    // Counted while the scene's drawer still holds its reference to the view; clearTemplates
    // releases that drawer, hence one less.
    const u32 viewCount = view->getRefCount();
    kv::worldScene().clearTemplates(); // objects, templates, and the scene's drawer go
    EXPECT_TRUE(manager().getObjects()->empty());
    EXPECT_EQ(view->getRefCount(), viewCount - 1);
}
// Draws nothing; counts the water passes the scene asks of it.
class WaterCountingTerrain final : public geom::NullTerrain
{
public:
    void drawWater(rend::IRenderView*, bool) override { ++waterPasses; }
    int waterPasses = 0;
};

TEST_F(ObjectDrawerTest, TheDrawTerrainSwitchLeavesTheGroundAndItsWaterUndrawn)
{
    RefPtr<WaterCountingTerrain> ground(new WaterCountingTerrain);
    // Declared after the ground, so it is destroyed first: the scope ends while the terrain object
    // still exists.
    geom::ScopedCurrentTerrain installed(ground.get());
    drawn("near", {0, 5, 30});
    manager().updateGrid();
    kv::GraphicsSettings settings;
    kv::worldScene().drawScene(view, settings, 0.02f);
    EXPECT_EQ(ground->waterPasses, 1);
    settings.drawTerrain = false;
    log.clear();
    kv::worldScene().drawScene(view, settings, 0.02f);
    EXPECT_EQ(ground->waterPasses, 1) << "no terrain pass without the switch";
    EXPECT_EQ(log, (std::vector<std::string>{"near"})) << "the objects are drawn all the same";
}
} // namespace
