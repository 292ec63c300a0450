/*
 * Checks how walkers that cross doorway polygons enter and leave portals, with a small mesh that
 * does the intersection test itself. The fixture places doors and walkers, and walkTo() moves a
 * walker and runs one update, in which the manager follows the passing point from its last place
 * to its new one. Events reach recording listeners that append text to one shared log, so
 * comparing the log checks kind, portal, polygon and order at once. The fixture takes its global
 * listener, the line drawer and its walkers off the manager at the end, so a test that destroys
 * such a walker must first clear the walkers list.
 */
#include "GridTestSupport.h"

#include "console/Console.h"
#include "console/ConsoleMethod.h"
#include "console/IConsole.h"
#include "world/GeometryContracts.h"
#include "world/ObjectGeometry.h"
#include "world/ObjectTemplateManager.h"
#include "world/PortalManager.h"
#include "world/SimpleObject.h"
#include "world/SimpleObjectTemplate.h"

#include <cmath>
#include <string>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;

namespace
{
// A portal mesh of the test's making: convex polygons in object space, each with an id.
// A polygon's normal is (c - a) x (b - a) of its first three vertices.
class TestPortalGeometry final : public RefCounted<geom::IGeometry>
{
public:
    // A polygon needs at least three vertices, convex and in one turning direction, since cross()
    // takes the normal from the first three and tests every side against it.
    struct Polygon
    {
        u32 id;
        std::vector<Vec3> vertices;
    };

    // The pointers go out without a new reference. The two parts forward their own queries here,
    // so a caller holding one part can get back to the mesh or to the other part.
    IBase* queryInterface(u32 iid) override
    {
        if (iid == IBase::IID || iid == geom::IGeometry::IID) return this;
        if (iid == geom::IPortalPolygons::IID) return &polygonPart;
        if (iid == geom::IPortalCrossing::IID) return &crossingPart;
        return nullptr;
    }
    void render(IBase*, IBase*) override {}
    i32 getRenderPass() override { return 1; }
    bool acceptsRenderer(IBase*) override { return true; }
    geom::IGeometryTemplate* getTemplate() override { return nullptr; }
    const BoundingBox& getBoundingBox() override { return box; }
    // Large enough for the polygons used here: the doorway's far corner (1, 2, 0) is about 2.24
    // from the origin, and (1, 2, 3) about 3.74.
    float getRadius() override { return 5.0f; }
    void setTransform(const Mat4&) override {}
    void setTransformLocked(bool) override {}
    void setLightLevel(float, float) override {}

    // Finds where the segment meets a polygon placed by m; without a hit it returns false and
    // leaves the outputs untouched. With nearest the hit closest to start wins, otherwise the
    // farthest one. For the doorway at the origin and a path from (0, 1, -5) to (0, 1, 5), n is
    // (0, 0, -1), denom is -10 and t is -5 / -10 = 0.5, so the point is (0, 1, 0).
    bool cross(const Mat4& m, const Vec3& start, const Vec3& end, bool nearest, u32& id, Vec3& normal,
               Vec3& point, float& parameter)
    {
        bool found = false;
        const Vec3 d = end - start;
        for (const Polygon& p : polygons)
        {
            // The vertices are moved first and the normal is taken from the moved ones, so it
            // follows the object's rotation too.
            std::vector<Vec3> w;
            for (const Vec3& v : p.vertices)
            {
                Vec3 t;
                w.push_back(m.transformPoint(v, t));
            }
            Vec3 n;
            n.cross(w[2] - w[0], w[1] - w[0]);
            n.normalize();
            const float denom = n.dot(d);
            // A path along the plane, or no movement at all, gives 0 here and has to be skipped
            // before the division.
            if (std::fabs(denom) < 1e-6f) continue;
            const float t = n.dot(w[0] - start) / denom;
            // Both ends count: a path that starts or stops exactly on the plane is still a hit.
            if (t < 0.0f || t > 1.0f) continue;
            const Vec3 hit = start + d * t;
            bool inside = true;
            // The hit must lie on the inner side of every edge, including the one from the last
            // vertex back to the first. For the doorway's bottom edge (2, 0, 0), the point (0, 1,
            // 0) gives a product of -2 with the normal and passes, while (0, -1, 0) gives 2 and
            // fails. The small tolerance lets points on the rim pass.
            for (std::size_t k = 0; k < w.size() && inside; ++k)
            {
                Vec3 edgeNormal;
                edgeNormal.cross(w[(k + 1) % w.size()] - w[k], hit - w[k]);
                inside = edgeNormal.dot(n) <= 1e-5f;
            }
            if (!inside) continue;
            // At equal t the polygon that comes first in the list is kept.
            if (found && (nearest ? t >= parameter : t <= parameter)) continue;
            found = true;
            id = p.id;
            normal = n;
            point = hit;
            parameter = t;
        }
        return found;
    }

    std::vector<Polygon> polygons;
    BoundingBox box;

private:
    // Lives inside the mesh and shares its reference count, so a caller that holds only this part
    // still keeps the whole mesh alive.
    struct PolygonPart final : geom::IPortalPolygons
    {
        explicit PolygonPart(TestPortalGeometry& g) : g(g) {}
        u32 addRef() override { return g.addRef(); }
        u32 release() override { return g.release(); }
        IBase* queryInterface(u32 iid) override { return g.queryInterface(iid); }
        u32 getPolygonCount() override { return u32(g.polygons.size()); }
        u32 getPolygonVertexCount(u32 i) override { return u32(g.polygons[i].vertices.size()); }
        // Whatever the vector held before is dropped, so a caller can use one vector for polygon
        // after polygon.
        void copyPolygon(u32 i, std::vector<Vec3>& out) override
        {
            out.clear();
            for (u32 j = 0; j < getPolygonVertexCount(i); ++j)
                out.push_back(*getPolygonVertex(i, j));
        }
        // Points into the mesh's own vector: changing the polygons makes the pointer invalid.
        const Vec3* getPolygonVertex(u32 i, u32 j) override { return &g.polygons[i].vertices[j]; }
        TestPortalGeometry& g;
    } polygonPart{*this};
    // Counts references on the mesh like the polygon part, and passes forward on as the choice
    // between the nearest and the farthest hit.
    struct CrossingPart final : geom::IPortalCrossing
    {
        explicit CrossingPart(TestPortalGeometry& g) : g(g) {}
        u32 addRef() override { return g.addRef(); }
        u32 release() override { return g.release(); }
        IBase* queryInterface(u32 iid) override { return g.queryInterface(iid); }
        bool intersectSegment(u32& id, Vec3& n, Vec3& p, float& t, const Mat4& m, const Vec3& s,
                              const Vec3& e, bool forward) override
        {
            return g.cross(m, s, e, forward, id, n, p, t);
        }
        TestPortalGeometry& g;
    } crossingPart{*this};
};

// A doorway 2 wide and 2 high in the plane z = 0 of its object, normal towards -z: moving
// along +z through it enters its region.
TestPortalGeometry::Polygon portalDoorway(u32 id)
{
    // The first three vertices give (2, 2, 0) x (2, 0, 0) = (0, 0, -4), hence the normal towards
    // -z. Listing them the other way round would swap entering and leaving.
    return {id, {Vec3(-1, 0, 0), Vec3(1, 0, 0), Vec3(1, 2, 0), Vec3(-1, 2, 0)}};
}

// Writes every event it is told into a shared log as "<who> <kind> <portal> <polygon>".
class PortalRecordingListener final : public IPortalListener
{
public:
    PortalRecordingListener(std::string who, std::vector<std::string>& log) : who(std::move(who)), log(log) {}
    void onPortalEvent(PortalEvent* e) override
    {
        // Any kind other than Entered is written as "left". A typical entry is "global entered
        // front 7".
        log.push_back(who + (e->kind == PortalEvent::Entered ? " entered " : " left ") +
                      e->portalObject->getName() + " " + std::to_string(e->polygonId));
    }
    std::string who;
    // A reference, so that several listeners write into one log and their relative order shows.
    std::vector<std::string>& log;
};

// Keeps copies of what it is asked to draw, in call order, so that a test can compare points and
// colours afterwards.
class PortalRecordingLines final : public IPortalLineDrawer
{
public:
    void drawLineStrip(const std::vector<Vec3>& points, u32 colour) override
    {
        strips.push_back({points, colour});
    }
    void drawLine(const Vec3& from, const Vec3& to, u32 colour) override
    {
        lines.push_back({{from, to}, colour});
    }
    std::vector<std::pair<std::vector<Vec3>, u32>> strips;
    std::vector<std::pair<std::vector<Vec3>, u32>> lines;
};

// A small scene: doors are portal objects in the grid; a walker carries its passing point
// one unit above its feet.
class PortalManagerTest : public worldtest::GridFixture
{
protected:
    // The tests need the concrete manager, since they also reach its fields and its debug drawing.
    PortalManagerTest() : portals(static_cast<PortalManager*>(portalManager()))
    {
        savedConsole = io::currentConsole;
        io::currentConsole = &console;
    }
    ~PortalManagerTest() override
    {
        // The drawer is a local of a test body and already gone at this point, so the manager must
        // not keep its pointer.
        portals->setLineDrawer(nullptr);
        portals->showStats = false;
        portals->debugLevel = 0;
        // The global listener is taken off for both kinds, whether or not the test added it,
        // before this fixture's members are destroyed.
        portals->removeListener(PortalEvent::Entered, &global);
        portals->removeListener(PortalEvent::Left, &global);
        // Only walkers that still exist may be in this list here.
        for (IObject* w : walkers)
            portals->removePortalPassingObject(w);
        // The console is a member and dies after this body, so the global pointer has to be put
        // back first.
        io::currentConsole = savedConsole;
    }

    // Makes a portal at the given place and registers it. Without polygons it gets one doorway
    // with id 7, which is the number at the end of most expected log lines.
    IObject* door(const std::string& name, const Vec3& at,
                  std::vector<TestPortalGeometry::Polygon> polygons = {})
    {
        auto* o = new (std::nothrow) worldtest::GridBall(5.0f);
        RefPtr<TestPortalGeometry> g(new TestPortalGeometry);
        g->polygons =
            polygons.empty() ? std::vector<TestPortalGeometry::Polygon>{portalDoorway(7)} : polygons;
        o->setComponent(ComponentId::Geometry, g.get());
        o->setName(name);
        o->setFlags(ObjectFlags::IsVisible | ObjectFlags::HasCollision, 0);
        o->setFlags(ObjectFlags::IsInGrid, 0);
        o->setAbsolutePosition(at);
        // The door enters the grid with this update, before it is registered and before a walker
        // can look for it there.
        manager().updateGrid();
        portals->addPortal(o);
        return o;
    }
    // The passing point is an offset from the object's position: feet at (0, 0, -5) put it at (0,
    // 1, -5), halfway up a doorway.
    IObject* walker(const Vec3& at, const Vec3& passingPoint = Vec3(0, 1, 0))
    {
        PlayerObject* o = makeObject("walker");
        o->setAbsolutePosition(at);
        portals->addPortalPassingObject(o, &passingPoint);
        walkers.push_back(o);
        return o;
    }
    // One call is one step of the path, however long: all doors between the old and the new place
    // are handled in this single update.
    void walkTo(IObject* o, const Vec3& at)
    {
        o->setAbsolutePosition(at);
        portals->update(0);
    }
    IObject* currentPortalOf(IObject* o)
    {
        // The component is there only while the object is registered as a walker; for others the
        // answer is null, the same as for a walker in no portal.
        auto* c = interfaceCast<PortalPassingComponent>(
            o->getComponent(PortalPassingComponent::IID, PortalPassingComponent::IID));
        return c ? c->getCurrentPortal() : nullptr;
    }
    // An object that is no portal gives an empty list, so a test that needs the difference has to
    // check the component itself.
    std::vector<IObject*> insideOf(IObject* portal)
    {
        std::vector<IObject*> out;
        auto* c =
            interfaceCast<PortalComponent>(portal->getComponent(PortalComponent::IID, PortalComponent::IID));
        if (c) c->getObjectsInside(out);
        return out;
    }
    std::string line(const std::string& text)
    {
        std::string result;
        console.executeLine(text, result, io::ConsoleAccess::Total);
        return result;
    }

    PortalManager* portals;
    std::vector<std::string> log;
    PortalRecordingListener global{"global", log};
    std::vector<IObject*> walkers;
    io::Console console;
    io::IConsole* savedConsole = nullptr;
};

TEST_F(PortalManagerTest, WalkingThroughADoorEntersAndWalkingBackLeaves)
{
    ASSERT_NE(portals, nullptr);
    IObject* front = door("front", Vec3(0, 0, 0));
    IObject* w = walker(Vec3(0, 0, -5));
    portals->addListener(PortalEvent::Entered, &global);
    portals->addListener(PortalEvent::Left, &global);
    portals->update(0); // from the feet to the passing point: no door on that path
    EXPECT_TRUE(log.empty());

    // The passing point goes from (0, 1, -5) to (0, 1, 5) and meets the doorway at (0, 1, 0). It
    // moves against the normal, which counts as entering.
    walkTo(w, Vec3(0, 0, 5));
    EXPECT_EQ(log, std::vector<std::string>{"global entered front 7"});
    EXPECT_EQ(currentPortalOf(w), front);
    EXPECT_EQ(insideOf(front), std::vector<IObject*>{w});

    walkTo(w, Vec3(0, 0, 6));
    EXPECT_EQ(log.size(), 1u) << "moving inside crosses nothing";

    // The same polygon crossed along its normal counts as leaving.
    walkTo(w, Vec3(0, 0, -5));
    EXPECT_EQ(log, (std::vector<std::string>{"global entered front 7", "global left front 7"}));
    EXPECT_EQ(currentPortalOf(w), nullptr);
    EXPECT_TRUE(insideOf(front).empty());

    // From (0, 1, -5) to (3, 1, 5) the plane z = 0 is met at x = 1.5, and the doorway ends at x =
    // 1.
    walkTo(w, Vec3(3, 0, 5));
    EXPECT_EQ(log.size(), 2u) << "beside the doorway";
    walkTo(w, Vec3(0, 0, 5)); // along the wall, not through it
    walkTo(w, Vec3(0, 0, 5)); // standing still: no direction, no crossing
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(PortalManagerTest, TheFirstUpdateFollowsThePathFromTheFeetToThePassingPoint)
{
    IObject* front = door("front", Vec3(0, 0, 0));
    // Feet just before the door, passing point two units ahead of them.
    IObject* w = walker(Vec3(0, 1, -1), Vec3(0, 0, 2));
    // The path runs from (0, 1, -1) to (0, 1, 1) and so goes through the doorway within the very
    // first update.
    portals->update(0);
    EXPECT_EQ(currentPortalOf(w), front);
}

TEST_F(PortalManagerTest, ListenersAreToldGlobalThenPortalThenPassingObject)
{
    IObject* front = door("front", Vec3(0, 0, 0));
    IObject* w = walker(Vec3(0, 0, -5));
    IObject* other = walker(Vec3(10, 0, -5));
    PortalRecordingListener atDoor("door", log), atWalker("walker", log), otherWalker("other", log);
    // Globally only leaving is listened to, so the expected entries for entering begin with the
    // door's line.
    portals->addListener(PortalEvent::Left, &global);
    EXPECT_TRUE(portals->addPortalListener(PortalEvent::Entered, front, &atDoor));
    EXPECT_TRUE(portals->addPortalListener(PortalEvent::Left, front, &atDoor));
    EXPECT_TRUE(portals->addPassingObjectListener(PortalEvent::Entered, w, &atWalker));
    EXPECT_TRUE(portals->addPassingObjectListener(PortalEvent::Left, w, &atWalker));
    // The second walker never moves; its listener shows that events of one walker are not told to
    // another's.
    EXPECT_TRUE(portals->addPassingObjectListener(PortalEvent::Left, other, &otherWalker));
    portals->update(0);

    walkTo(w, Vec3(0, 0, 5));
    walkTo(w, Vec3(0, 0, -5));
    EXPECT_EQ(log,
              (std::vector<std::string>{"door entered front 7", "walker entered front 7",
                                        "global left front 7", "door left front 7", "walker left front 7"}));

    log.clear();
    // One listener of each sort is removed for one kind only, and the other kind must go on being
    // reported to it.
    EXPECT_TRUE(portals->removePassingObjectListener(PortalEvent::Left, w, &atWalker));
    EXPECT_TRUE(portals->removePortalListener(PortalEvent::Entered, front, &atDoor));
    walkTo(w, Vec3(0, 0, 5));
    walkTo(w, Vec3(0, 0, -5));
    EXPECT_EQ(log, (std::vector<std::string>{"walker entered front 7", "global left front 7",
                                             "door left front 7"}));
}

TEST_F(PortalManagerTest, ListenerRegistrationNeedsARegisteredObject)
{
    IObject* front = door("front", Vec3(0, 0, 0));
    PlayerObject* stranger = makeObject("stranger");
    PortalRecordingListener l("l", log);
    // Adding and removing both answer false for an object that was never registered, and so does
    // adding for a null object.
    EXPECT_FALSE(portals->addPassingObjectListener(PortalEvent::Entered, stranger, &l));
    EXPECT_FALSE(portals->removePassingObjectListener(PortalEvent::Entered, stranger, &l));
    EXPECT_FALSE(portals->addPortalListener(PortalEvent::Entered, stranger, &l));
    EXPECT_FALSE(portals->removePortalListener(PortalEvent::Entered, stranger, &l));
    EXPECT_FALSE(portals->addPassingObjectListener(PortalEvent::Entered, nullptr, &l));
    portals->removePortal(stranger); // not a portal: nothing happens
    portals->removePortalPassingObject(stranger);
    EXPECT_EQ(portals->getPortals(), std::vector<IObject*>{front});

    // Removing the portal also takes its component off the object, after which the object is
    // refused like any stranger.
    portals->removePortal(front);
    EXPECT_TRUE(portals->getPortals().empty());
    EXPECT_EQ(front->getComponent(PortalComponent::IID, PortalComponent::IID), nullptr);
    EXPECT_FALSE(portals->addPortalListener(PortalEvent::Entered, front, &l));
}

TEST_F(PortalManagerTest, SeveralDoorsInOneStepAreHandledInTheOrderOfThePath)
{
    IObject* outer = door("outer", Vec3(0, 0, 0));
    IObject* inner = door("inner", Vec3(0, 0, 10));
    IObject* w = walker(Vec3(0, 0, -5));
    portals->addListener(PortalEvent::Entered, &global);
    portals->addListener(PortalEvent::Left, &global);
    portals->update(0);
    // The path is 20 long, from z = -5 to 15: outer is met at t = 0.25 and inner at 0.75, and the
    // events have to come in that order.
    walkTo(w, Vec3(0, 0, 15));
    EXPECT_EQ(log, (std::vector<std::string>{"global entered outer 7", "global entered inner 7"}));
    // Entering inner replaces outer as the current portal without a left event, so outer goes on
    // listing the walker.
    EXPECT_EQ(currentPortalOf(w), inner);
    EXPECT_EQ(insideOf(outer), std::vector<IObject*>{w}) << "never left through outer";

    // Inside inner only inner's polygons count: passing outer again is not seen.
    log.clear();
    walkTo(w, Vec3(0, 0, 12));
    // Inner is moved away because its doorway at z = 10 lies on the way from 12 to -5 and crossing
    // it would count as leaving. What remains on the path is outer's doorway at z = 0.
    inner->setAbsolutePosition(Vec3(50, 0, 50));
    manager().updateGrid();
    walkTo(w, Vec3(0, 0, -5));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(currentPortalOf(w), inner);
}

TEST_F(PortalManagerTest, ADoorWithTwoPolygonsReportsWhichWasCrossed)
{
    // Two doorways, one behind the other, facing each other: entering through the first
    // (normal -z) and leaving through the second (normal +z) in the same step.
    TestPortalGeometry::Polygon back{9, {Vec3(-1, 0, 3), Vec3(-1, 2, 3), Vec3(1, 2, 3), Vec3(1, 0, 3)}};
    IObject* hall = door("hall", Vec3(0, 0, 0), {portalDoorway(4), back});
    IObject* w = walker(Vec3(0, 0, -5));
    portals->addListener(PortalEvent::Entered, &global);
    portals->addListener(PortalEvent::Left, &global);
    portals->update(0);
    // The first step ends at z = 1, between the doorways at 0 and 3; the second crosses the one at
    // 3. Each update thus sees one polygon.
    walkTo(w, Vec3(0, 0, 1));
    walkTo(w, Vec3(0, 0, 8));
    EXPECT_EQ(log, (std::vector<std::string>{"global entered hall 4", "global left hall 9"}));
    EXPECT_EQ(currentPortalOf(w), nullptr);
    EXPECT_TRUE(insideOf(hall).empty());
}

TEST_F(PortalManagerTest, ObjectsDestroyedWithoutLeavingAreDropped)
{
    IObject* front = door("front", Vec3(0, 0, 0));
    IObject* w = walker(Vec3(0, 0, -5));
    portals->update(0);
    walkTo(w, Vec3(0, 0, 5));
    ASSERT_EQ(insideOf(front).size(), 1u);
    // The list is emptied before the walker is destroyed, or the fixture's destructor would pass
    // on a dead pointer.
    walkers.clear();
    w->destroy();
    EXPECT_TRUE(insideOf(front).empty()) << "only objects that still exist are listed";
    portals->addListener(PortalEvent::Left, &global);
    // A further update has to cope with the vanished walker and must not report it as having left.
    portals->update(0);
    EXPECT_TRUE(log.empty());
}

TEST_F(PortalManagerTest, PortalFilterAcceptsPortalObjectsAndAsksForRoots)
{
    IObject* front = door("front", Vec3(0, 0, 0));
    PortalObjectFilter filter;
    EXPECT_EQ(filter.getMask(), ObjectFlags::IsRoot);
    // The door passes through its portal component; an object without one and a null pointer are
    // both refused.
    EXPECT_TRUE(filter.test(front));
    EXPECT_FALSE(filter.test(makeObject("plain")));
    EXPECT_FALSE(filter.test(nullptr));
}

TEST_F(PortalManagerTest, DebugDrawingOutlinesPortalsAndGridObjectsWhileShowStatsIsOn)
{
    door("front", Vec3(0, 0, 10));
    PortalRecordingLines drawn;
    portals->setLineDrawer(&drawn);
    portals->drawDebug();
    EXPECT_TRUE(drawn.strips.empty()) << "showStats is off";

    EXPECT_EQ(line("Portal.showStats"), "0");
    // The settings are changed through the console, which shows that the script names reach the
    // fields drawDebug() reads.
    line("Portal.showStats 1");
    line("Portal.debugLevel 3");
    EXPECT_EQ(line("Portal.debugLevel"), "3");
    portals->drawDebug();
    // The registered portal, then the same object as a collision-grid object.
    ASSERT_EQ(drawn.strips.size(), 2u);
    // The outline is the doorway moved to z = 10, with the first corner repeated at the end to
    // close the strip: five points for four vertices.
    const std::vector<Vec3> outline{Vec3(-1, 0, 10), Vec3(1, 0, 10), Vec3(1, 2, 10), Vec3(-1, 2, 10),
                                    Vec3(-1, 0, 10)};
    EXPECT_EQ(drawn.strips[0], std::make_pair(outline, PortalColour::PortalOutline));
    EXPECT_EQ(drawn.strips[1], std::make_pair(outline, PortalColour::GridOutline));
    ASSERT_EQ(drawn.lines.size(), 2u);
    // The normal is drawn from the middle of the four corners, (0, 1, 10), one unit along -z.
    const std::vector<Vec3> normal{Vec3(0, 1, 10), Vec3(0, 1, 9)};
    EXPECT_EQ(drawn.lines[0], std::make_pair(normal, PortalColour::PortalNormal));
    EXPECT_EQ(drawn.lines[1], std::make_pair(normal, PortalColour::GridNormal));
}

TEST_F(PortalManagerTest, GeometryLookupsAnswerTheObjectsOwnGeometry)
{
    IObject* front = door("front", Vec3(0, 0, 0));
    EXPECT_NE(findObjectGeometryInterfaceA(front), nullptr);
    EXPECT_EQ(findObjectGeometryInterfaceB(front), nullptr) << "no collision mesh data";
    IObject* owner = nullptr;
    // The geometry sits on the door itself, so the door is also what comes back as the owner.
    EXPECT_NE(findObjectGeometry(front, &owner), nullptr);
    EXPECT_EQ(owner, front);
    PlayerObject* empty = makeObject("empty");
    EXPECT_EQ(findObjectGeometry(empty, nullptr), nullptr);
    EXPECT_EQ(findObjectGeometryInterfaceA(nullptr), nullptr);
}

TEST_F(PortalManagerTest, AnIdReusedAfterTheObjectsWentIsNotTakenForARegisteredOne)
{
    IObject* front = door("front", Vec3(0, 0, 0));
    IObject* w = walker(Vec3(0, 0, -5));
    // The ids are read while the objects still exist, to show below that the new objects really
    // got the same ones.
    const u32 doorId = front->getObjectId(), walkerId = w->getObjectId();
    walkers.clear();
    manager().removeAllObjects(); // ids start again at 1
    PlayerObject* first = makeObject("first");
    PlayerObject* second = makeObject("second");
    ASSERT_EQ(first->getObjectId(), doorId);
    ASSERT_EQ(second->getObjectId(), walkerId);
    // The first new object has the old door's id and the second the old walker's. A lookup by id
    // alone would take them for registered, so neither may be known to the manager.
    EXPECT_TRUE(portals->getPortals().empty());
    PortalRecordingListener l("l", log);
    EXPECT_FALSE(portals->addPassingObjectListener(PortalEvent::Entered, second, &l));
    portals->update(0);
    EXPECT_TRUE(log.empty());
}
// Gives every object whose template names the geometry "doorway" a doorway of its own.
class DoorwaySource final : public IGeometrySource
{
public:
    bool attachGeometry(IObject* o, const std::string& name) override
    {
        // For other names nothing is attached and the answer is false, which is what the plain
        // objects of the test rely on.
        if (name != "doorway") return false;
        RefPtr<TestPortalGeometry> g(new TestPortalGeometry);
        g->polygons = {portalDoorway(7)};
        o->setComponent(ComponentId::Geometry, g.get());
        return true;
    }
};

// Lets a test switch the world's logic on and off while objects exist.
class WorldLogicGame final : public ISimpleObjectGame
{
public:
    bool isWorldLogicEnabled() override { return enabled; }
    bool enabled = true;
};

// Doors and walkers of the level are SimpleObjects: they join the manager themselves where
// the game runs the world's logic, and leave it when they go.
TEST_F(PortalManagerTest, SimpleObjectsJoinTheManagerWhereWorldLogicRunsAndLeaveWhenDestroyed)
{
    DoorwaySource source;
    // The source is a local of this test, so it is taken out again at the end.
    setObjectGeometrySource(&source);
    // The template is created by its type name and then cast to the concrete type, whose settings
    // the test has to fill in.
    auto make = [](const std::string& name)
    {
        return static_cast<SimpleObjectTemplate*>(templates()
                                                      .createTemplateByTypeName("SimpleObject", name)
                                                      ->castTo(SimpleObjectTemplate::ClassId));
    };
    SimpleObjectTemplate* doorTemplate = make("door");
    doorTemplate->getSettings().geometryName = "doorway";
    SimpleObjectTemplate* walkerTemplate = make("walker");
    walkerTemplate->getSettings().isPortalPassing = true;
    // The same offset as the fixture's walker() uses, so the later step from z = -5 to 5 goes
    // through the middle of the doorway.
    walkerTemplate->getSettings().portalPassingPosition = Vec3(0, 1, 0);
    SimpleObjectTemplate* plainTemplate = make("plain");

    for (bool worldLogic : {true, false})
    {
        SCOPED_TRACE(worldLogic ? "world logic runs" : "world logic off");
        WorldLogicGame game;
        game.enabled = worldLogic;
        // The game lives for one pass of the loop only and has to be taken out before the pass
        // ends.
        setSimpleObjectGame(&game);
        IObject* front = doorTemplate->createObject();
        front->setName("front");
        front->setFlags(ObjectFlags::IsVisible | ObjectFlags::HasCollision | ObjectFlags::IsInGrid, 0);
        front->setAbsolutePosition(Vec3(0, 0, 0)); // placed: the next grid update takes it
        // Name, flags and place are set first; with init() the object decides whether it joins the
        // manager.
        front->init();
        // A doorway under another object is no portal of its own.
        IObject* frame = plainTemplate->createObject();
        IObject* inner = doorTemplate->createObject();
        // The child is attached before its init(), since at that moment it must already be seen to
        // have a parent.
        frame->addChild(inner);
        inner->init();
        IObject* plain = plainTemplate->createObject();
        plain->init();
        IObject* w = walkerTemplate->createObject();
        w->setAbsolutePosition(Vec3(0, 0, -5));
        w->init();
        manager().updateGrid();

        EXPECT_EQ(portals->getPortals(), worldLogic ? std::vector<IObject*>{front} : std::vector<IObject*>{});
        PortalRecordingListener mine("walker", log);
        // Registration succeeds only for a walker that has joined, so the result is the same as
        // the switch of this pass.
        EXPECT_EQ(portals->addPassingObjectListener(PortalEvent::Entered, w, &mine), worldLogic);
        portals->update(0);
        walkTo(w, Vec3(0, 0, 5));
        EXPECT_EQ(log, worldLogic ? std::vector<std::string>{"walker entered front 7"}
                                  : std::vector<std::string>{});
        // Both passes write to the same log, and the second expects to find it empty.
        log.clear();

        // Gone objects leave even when world logic was switched off since.
        game.enabled = false;
        w->destroy();
        front->destroy();
        EXPECT_TRUE(portals->getPortals().empty());
        frame->destroy();
        plain->destroy();
        setSimpleObjectGame(nullptr);
    }
    setObjectGeometrySource(nullptr);
}
} // namespace
