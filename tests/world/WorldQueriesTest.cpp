/*
 * Tests the object manager's spatial queries: what a view sees, what lies in a sphere, what a
 * segment meets, and what hides a line of sight. The fixture puts the view at (0, 5, 0) and
 * updates the grid once; each test then places balls, updates the grid again so they are sorted
 * in, and compares the reported objects with the expected ones. Where the order of a result is not
 * part of the rule under test, both lists are sorted by address first. Distances are mostly laid
 * out along z, so the expected result can be worked out from the z values and radii.
 */
#include "GridTestSupport.h"

#include "support/LogCapture.h"
#include "world/ObjectFlagFilter.h"
#include "world/ObjectGrid.h"
#include "world/ObjectQueries.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;
using worldtest::GridBall;

namespace
{
// A template of the effect bundle's class with a visible distance.
class QueryEffectTemplate final : public ObjectTemplate
{
public:
    u32 getClassId() override { return IVisibleDistanceTemplate::ClassId; }
    IBase* queryInterface(u32 iid) override
    {
        // The distance interface is answered with the inner part, as the template itself does not
        // derive from it; any other id goes to the base class.
        return iid == IVisibleDistanceTemplate::IID ? &part : ObjectTemplate::queryInterface(iid);
    }
    IObject* createObject() override { return nullptr; }

    // The part has no count of its own. It forwards addRef, release and queryInterface to the
    // template around it, so a reference taken through either one keeps the whole alive.
    struct Part final : IVisibleDistanceTemplate
    {
        explicit Part(QueryEffectTemplate& t) : t(t) {}
        u32 addRef() override { return t.addRef(); }
        u32 release() override { return t.release(); }
        IBase* queryInterface(u32 iid) override { return t.queryInterface(iid); }
        float getVisibleDistance() override { return t.visibleDistance; }
        // Bound to the enclosing template when the part is built, so the part must not outlive it;
        // as a member it cannot.
        QueryEffectTemplate& t;
    } part{*this};
    float visibleDistance = 501.0f;
};

class WorldQueriesTest : public worldtest::GridFixture
{
protected:
    WorldQueriesTest()
    {
        view->placeAt({0, 5, 0});
        manager().updateGrid(); // from here on objects go to the quad trees
    }

    // Runs the view query with the fixture's frustum and returns a fresh list. With exact false
    // the query may also report objects of a crossed node that lie outside the frustum.
    std::vector<IObject*> visible(ObjectFlagFilter* filter, bool exact = true)
    {
        std::vector<IObject*> out;
        manager().getVisibleObjects(view->getFrustum(), &out, filter, exact, 0);
        return out;
    }
    // A child ball under parent, at a local offset.
    GridBall* child(GridBall* parent, const Vec3& offset, float r = 1.0f)
    {
        auto* c = new (std::nothrow) GridBall(r);
        c->attachGeometry().radius = r;
        c->setFlags(ObjectFlags::IsVisible, 0);
        parent->addChild(c);
        // The offset is set after the child is linked, so it counts from the parent's position.
        c->setLocalPosition(offset);
        return c;
    }
    static std::vector<IObject*> sorted(std::vector<IObject*> v)
    {
        // Orders by pointer value, which means nothing by itself but makes two lists with the same
        // objects compare equal.
        std::sort(v.begin(), v.end());
        return v;
    }

    ObjectFlagFilter visibleFilter{ObjectFlags::IsVisible};
    ObjectFlagFilter rootFilter{ObjectFlags::IsRoot};
    // Asks for no flag, for findNearestHit, which reports nothing when it gets no filter at all.
    ObjectFlagFilter anyFilter{0};
};

TEST_F(WorldQueriesTest, SmallObjectsAreVisibleWithinAHundredUnitsOrWhileLargeEnoughOnScreen)
{
    // 90 degrees: an object of radius 1 stays large enough up to about 22.4 units.
    GridBall* at99 = ball({0, 5, 99}, 1.0f);
    // At 150 it fails both rules: it is beyond 100 units, and pi * 1 * 160 = 503 is far below
    // 150^2 = 22500. The ball at 99 passes by distance alone, since 99^2 = 9801 is also above 503.
    GridBall* at150 = ball({3, 5, 150}, 1.0f);
    GridBall* at20 = ball({-3, 5, 20}, 1.0f);
    manager().updateGrid();
    EXPECT_EQ(sorted(visible(&visibleFilter)), sorted({at99, at20}));
    EXPECT_EQ(sorted(visible(&rootFilter)), sorted({at99, at150, at20}))
        << "a root filter skips the distance rule";
    (void)at150;
}

TEST_F(WorldQueriesTest, TheCullRadiusScaleAndTheFarDistanceDecide)
{
    IObjectTemplate* big = templates().createTemplateByTypeName("TestBox", "query_big");
    ASSERT_NE(big, nullptr);
    // The scale multiplies the ball's radius of 1 for the size rule. Unscaled, the ball at 150
    // would be hidden like the one in the test before.
    big->setCullRadiusScale(10.0f);
    auto* scaled = new (std::nothrow) GridBall(1.0f, big);
    scaled->attachGeometry();
    scaled->setFlags(ObjectFlags::IsVisible | ObjectFlags::HasCollision, 0);
    scaled->setFlags(ObjectFlags::IsInGrid, 0);
    scaled->setAbsolutePosition({0, 5, 150}); // R = 10: pi * 100 * 160 > 150^2
    GridBall* huge = ball({0, 5, 900}, 200.0f);
    manager().updateGrid();
    EXPECT_EQ(sorted(visible(&visibleFilter)), sorted({scaled, huge}));
    // The ball of radius 200 at 900 begins at 700, beyond the new far plane, while the scaled one
    // at 150 stays well inside it.
    view->farPlane = 650.0f; // 900 > 650 + 200
    EXPECT_EQ(visible(&visibleFilter), (std::vector<IObject*>{scaled}));
}

TEST_F(WorldQueriesTest, AnEffectBundleIsVisibleUpToItsVisibleDistance)
{
    auto* effect = new QueryEffectTemplate;
    effect->visibleDistance = 300.0f;
    std::vector<GridBall*> made;
    for (float z : {299.0f, 301.0f})
    {
        // A radius of 0.01 is far too small for the size rule, and both balls are beyond 100
        // units, so only the template's distance of 300 can let the one at 299 through.
        auto* b = new (std::nothrow) GridBall(0.01f, effect);
        b->attachGeometry();
        b->setFlags(ObjectFlags::IsVisible | ObjectFlags::HasCollision, 0);
        b->setFlags(ObjectFlags::IsInGrid, 0);
        b->setAbsolutePosition({0, 5, z});
        made.push_back(b);
    }
    manager().updateGrid();
    EXPECT_EQ(visible(&visibleFilter), (std::vector<IObject*>{made[0]}));
    // The balls were built with this template, so they are removed before the test gives up its
    // own reference to it.
    manager().removeAllObjects();
    effect->release();
}

TEST_F(WorldQueriesTest, TheExactTestDropsCrossingObjectsOutsideAPlane)
{
    GridBall* behind = ball({0, 5, -3}, 1.0f); // in a node the near plane crosses
    GridBall* front = ball({0, 5, 3}, 1.0f);
    manager().updateGrid();
    // The loose result is only searched for the ball behind, not compared as a whole, because it
    // reports by node and may hold more.
    const std::vector<IObject*> loose = visible(&visibleFilter, false);
    ASSERT_NE(std::find(loose.begin(), loose.end(), behind), loose.end()) << "the quad tree reports the node";
    // The ball behind spans z from -4 to -2, wholly on the wrong side of the near plane, so the
    // exact test drops it and keeps the one in front.
    EXPECT_EQ(visible(&visibleFilter, true), (std::vector<IObject*>{front}));
}

TEST_F(WorldQueriesTest, DescendantsFollowTheirRootExceptDisabledSubtrees)
{
    GridBall* root = ball({0, 5, 30}, 3.0f);
    GridBall* hidden = child(root, {1, 0, 0});
    GridBall* underHidden = child(hidden, {0, 1, 0});
    GridBall* disabled = child(root, {-1, 0, 0});
    GridBall* underDisabled = child(disabled, {0, 1, 0});
    GridBall* shown = child(root, {0, 0, 1});
    // A missing visible flag hides just this object; the walk still goes on to its children, so
    // underHidden is reported.
    hidden->setFlags(0, ObjectFlags::IsVisible);
    // A disabled object cuts off its whole subtree, so underDisabled stays out although it has the
    // visible flag itself.
    disabled->setFlags(ObjectFlags::IsDisabled, 0);
    manager().updateGrid();
    // Depth first, a parent before its children, siblings in their chain's order.
    const std::vector<IObject*> seen = visible(&visibleFilter);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), root);
    EXPECT_EQ(sorted(seen), sorted({root, underHidden, shown}));
    EXPECT_EQ(visible(&rootFilter), (std::vector<IObject*>{root})) << "no descendants with a root filter";
    std::vector<IObject*> around;
    const Vec3 c(0, 5, 30);
    // Without a filter the hidden child is reported too, while the disabled subtree is still left
    // out.
    manager().getObjectsInSphere(&c, 1.0f, &around, nullptr);
    EXPECT_EQ(sorted(around), sorted({root, hidden, underHidden, shown}));
    (void)underDisabled;
}

TEST_F(WorldQueriesTest, SphereMoreLogsItsNoteAndAddsToTheList)
{
    GridBall* a = ball({0, 5, 30}, 1.0f);
    GridBall* b = ball({50, 5, 30}, 1.0f);
    manager().updateGrid();
    std::vector<IObject*> out;
    const Vec3 ca(0, 5, 30), cb(50, 5, 30);
    manager().getObjectsInSphere(&ca, 2.0f, &out, nullptr);
    // Capturing begins after the plain sphere query, so the note found below can only come from
    // the second call.
    testsupport::LogCapture log;
    // The call keeps what the list already holds and adds behind it, which is why a stays in front
    // of b.
    manager().getObjectsInSphereMore(&cb, 2.0f, &out, nullptr);
    EXPECT_TRUE(log.contains("getObjectsInSphereMore"));
    EXPECT_EQ(out, (std::vector<IObject*>{a, b}));
}

TEST_F(WorldQueriesTest, TheNoCollisionSphereQueryAddsWhatTheSphereQueryMisses)
{
    GridBall* solid = ball({0, 5, 30}, 1.0f);
    GridBall* loose = ball({1, 5, 30}, 1.0f, false);
    GridBall* looseChild = child(loose, {0, 1, 0});
    GridBall* farLoose = ball({40, 5, 30}, 1.0f, false);
    manager().updateGrid();                               // the still objects go to the bin trees
    GridBall* lateLoose = ball({-1, 5, 30}, 1.0f, false); // and this one to the quad tree
    manager().updateGrid();
    const Vec3 c(0, 5, 30);
    std::vector<IObject*> out;
    // The plain query finds just the solid ball, though loose and lateLoose are only 1 unit from
    // the centre.
    manager().getObjectsInSphere(&c, 3.0f, &out, nullptr);
    EXPECT_EQ(out, (std::vector<IObject*>{solid}));
    // Covers still objects, recently moved ones and children alike. The ball at x = 40 is left
    // out, as its reach ends at 39, far from the sphere's 3.
    manager().addNoCollisionObjectsInSphere(&c, 3.0f, &out, nullptr);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front(), solid) << "added behind what was there";
    EXPECT_EQ(sorted(out), sorted({solid, loose, looseChild, lateLoose}));
    (void)farLoose;
}

TEST_F(WorldQueriesTest, SegmentQueriesReportGeometryNearestFirst)
{
    GridBall* far = ball({0, 5, 40}, 1.0f);
    GridBall* nearMiss = ball({1, 5, 10}, 2.0f);
    GridBall* noGeometry = ball({0, 5, 20}, 1.0f, true, false);
    GridBall* mid = ball({0, 5, 25}, 1.0f);
    manager().updateGrid();
    // The ball is 1 unit beside the segment: its sphere of radius 2 reaches it, its geometry of
    // radius 0.5 does not.
    nearMiss->geometry()->radius = 0.5f; // its sphere is on the segment, its geometry is not
    for (GridBall* b : {far, nearMiss, mid})
        b->geometry()->collides = true;
    const Vec3 start(0, 5, 0), delta(0, 0, 50);
    std::vector<IObject*> out;
    // With the last argument false the spheres decide, so nearMiss counts. The ball without
    // geometry at z = 20 is left out even so.
    manager().getObjectsOnSegment(&start, &delta, &out, nullptr, false);
    EXPECT_EQ(out, (std::vector<IObject*>{nearMiss, mid, far}));
    // With true the geometry is tested and just the nearest hit is returned: nearMiss fails, mid
    // at 25 is hit, far is not reported. The list is replaced, not added to.
    manager().getObjectsOnSegment(&start, &delta, &out, nullptr, true);
    EXPECT_EQ(out, (std::vector<IObject*>{mid}));
    (void)noGeometry;
}

TEST_F(WorldQueriesTest, FindNearestHitReportsTheNearestGeometry)
{
    GridBall* small = ball({0, 5, 8.5f}, 0.5f);
    // The centre of small is nearer (8.5 against 10), so an answer by centre distance would pick
    // the wrong ball.
    GridBall* big = ball({0, 5, 10}, 5.0f); // its surface is 5 away, nearer than small's 8
    GridBall* far = ball({0, 5, 40}, 1.0f);
    manager().updateGrid();
    for (GridBall* b : {small, big, far})
        b->geometry()->collides = true;
    const Vec3 start(0, 5, 0), delta(0, 0, 60);
    IObject* hit = nullptr;
    Vec3 point, normal;
    ASSERT_TRUE(manager().findNearestHit(&hit, &point, &normal, nullptr, &start, &delta, &anyFilter));
    EXPECT_EQ(hit, big);
    EXPECT_NEAR(point.z, 5.0f, 1e-3f);
    EXPECT_NEAR(normal.z, -1.0f, 1e-3f);

    EXPECT_FALSE(manager().findNearestHit(&hit, &point, &normal, nullptr, &start, &delta, nullptr))
        << "no filter";
    // A segment of length zero has no direction to test along and gives no hit.
    const Vec3 none(0, 0, 0);
    EXPECT_FALSE(manager().findNearestHit(&hit, &point, &normal, nullptr, &start, &none, &anyFilter));
    // A segment that starts inside a sphere is tested from its start.
    const Vec3 inside(0, 5, 9), ahead(0, 0, 3);
    ASSERT_TRUE(manager().findNearestHit(&hit, &point, &normal, nullptr, &inside, &ahead, &anyFilter));
    EXPECT_EQ(hit, big);
    // The reported point is the start itself, z = 9, not the place where the line would have
    // entered the sphere at z = 5.
    EXPECT_NEAR(point.z, 9.0f, 1e-4f);
}

TEST_F(WorldQueriesTest, FindNearestHitKeepsTheFirstOfEqualHits)
{
    GridBall* a = ball({-0.5f, 5, 10}, 1.0f);
    GridBall* b = ball({0.5f, 5, 10}, 1.0f);
    manager().updateGrid();
    for (GridBall* g : {a, b})
        g->geometry()->collides = true;
    // Both spheres are entered at the same point (0, 5, 10 - sqrt(0.75)).
    const Vec3 start(0, 5, 0), delta(0, 0, 20);
    IObject* hit = nullptr;
    Vec3 point, normal;
    ASSERT_TRUE(manager().findNearestHit(&hit, &point, &normal, nullptr, &start, &delta, &anyFilter));
    // Which of the two comes first depends on how the grid hands them out, so the test takes that
    // order from the segment query instead of naming a or b.
    std::vector<IObject*> order;
    manager().getObjectsOnSegment(&start, &delta, &order, nullptr, false);
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(hit, order.front());
}

TEST_F(WorldQueriesTest, IsSegmentBlockedTestsTheAskedLevelAndRestoresTheFormerOne)
{
    GridBall* wall = ball({0, 5, 20}, 2.0f);
    manager().updateGrid();
    worldtest::TestGeometry& g = *wall->geometry();
    g.collides = true;
    g.lodCount = 3;
    g.lod = 1;
    // An object takes its geometry's collision parts as the geometry is attached.
    wall->setComponent(ComponentId::Geometry, static_cast<geom::IGeometry*>(&g));
    const Vec3 start(0, 5, 0), delta(0, 0, 40);
    // Asks for a level past the last one. With three levels the test is made on level 2, and the
    // geometry is back at level 1 afterwards.
    const u32 level = 7;
    EXPECT_TRUE(manager().isSegmentBlocked(&start, &delta, nullptr, nullptr, &level));
    EXPECT_EQ(g.lodTested, (std::vector<i32>{2}));
    EXPECT_EQ(g.lod, 1);
    const Vec3 aside(10, 5, 0);
    EXPECT_FALSE(manager().isSegmentBlocked(&aside, &delta, nullptr, nullptr, nullptr));
    const Vec3 zero;
    EXPECT_FALSE(manager().isSegmentBlocked(&start, &zero, nullptr, nullptr, nullptr));
}

TEST_F(WorldQueriesTest, SightOcclusionHidesByChanceScaledByPassChance)
{
    GridBall* bush = ball({0, 5, 20}, 2.0f);
    manager().updateGrid();
    bush->geometry()->collides = true;
    const Vec3 start(0, 5, 0), delta(0, 0, 40);
    IObject* hider = nullptr;
    Vec3 position, direction;
    // Through the centre (q = 0) with passChance 1 the line always gets past.
    for (int i = 0; i < 20; ++i)
        EXPECT_FALSE(manager().testSightOcclusion(&hider, &position, &direction, nullptr, &start, &delta,
                                                  nullptr, nullptr, 1.0f));
    // passChance 0: the first object the line passes within its geometry hides it.
    const Vec3 offset(1, 5, 0);
    ASSERT_TRUE(manager().testSightOcclusion(&hider, &position, &direction, nullptr, &offset, &delta, nullptr,
                                             nullptr, 0.0f));
    EXPECT_EQ(hider, bush);
    EXPECT_EQ(position, Vec3(0, 5, 20));
    EXPECT_NEAR(direction.length(), 1.0f, 1e-5f);
    // The way from the object to the line (+x) turned about the vertical: (-z, y, x).
    EXPECT_NEAR(direction.z, 1.0f, 1e-5f);
    // Passing outside the geometry radius (q >= 1) never hides.
    const Vec3 wide(2.5f, 5, 0);
    bush->ballRadius = 3.0f; // the culler still reports it
    manager().updateGrid();
    EXPECT_FALSE(manager().testSightOcclusion(&hider, &position, &direction, nullptr, &wide, &delta, nullptr,
                                              nullptr, 0.0f));
}
} // namespace
