// The shadow-caster scene: the quadtree over generated records (leaf size, split, depth limit,
// records in several leaves listed once, missed frusta), the nearest-first cut, the test of a
// record against a shadow tile's view, and the snapshot of a world (which objects cast, objects
// deleted after the snapshot).
#include "RayTracerTestSupport.h"

#include "ENGINE/RendPCDX8/ViewFrustum.h"
#include "tools/raytracer/CasterScene.h"
#include "tools/raytracer/LightmapTrace.h"
#include "tools/raytracer/RayTracer.h"
#include "world/IObjectTemplate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vesk::tyr3;
using namespace vesk::tyr3::tool;
using raytracertest::BoxGeometry;

namespace
{
// A record of a cube of half side h around centre.
TraceRecord cubeRecord(const Vec3& centre, float h, u32 id = 0)
{
    TraceRecord r;
    r.objectId = id;
    r.position = centre;
    r.worldMatrix = Mat4::identity();
    r.centre = centre;
    r.radius = h * std::sqrt(3.0f);
    BoundingBox box;
    box.min = centre - Vec3(h, h, h);
    box.max = centre + Vec3(h, h, h);
    r.worldBox.setFromAABB(box);
    return r;
}

// A camera at eye looking along forward (with the up hint), 1.2 radians wide, reaching far.
Frustum cameraFrustum(const Vec3& eye, const Vec3& forward, const Vec3& upHint, float far)
{
    Vec3 right, up;
    right.cross(upHint, forward);
    right.normalize();
    up.cross(forward, right);
    Mat4 camera(Vec4(right.x, right.y, right.z, 0), Vec4(up.x, up.y, up.z, 0),
                Vec4(forward.x, forward.y, forward.z, 0), Vec4(eye.x, eye.y, eye.z, 1));
    Frustum f;
    f.setPerspective(1.2f, 1.0f, 0.01f, far);
    f.transform(camera);
    return f;
}

// Looking down on the square 0 .. 1000 of the x-z plane from high above.
Frustum overview()
{
    return cameraFrustum(Vec3(500, 3000, 500), Vec3(0, -1, 0), Vec3(0, 0, 1), 10000);
}

// A grid of n small cubes over 0 .. 1000.
void fillGrid(CasterScene& scene, u32 n)
{
    const u32 side = u32(std::ceil(std::sqrt(float(n))));
    for (u32 i = 0; i < n; ++i)
        scene.getRecords().push_back(cubeRecord(
            Vec3(1000.0f * float(i % side) / float(side), 0, 1000.0f * float(i / side) / float(side)), 1.0f,
            i + 1));
}

std::size_t nodeCount(const CasterQuadNode& node)
{
    std::size_t count = 1;
    if (node.children)
        for (const CasterQuadNode& child : *node.children)
            count += nodeCount(child);
    return count;
}

u32 deepestLeaf(const CasterQuadNode& node, u32 depth, std::size_t& recordsThere)
{
    if (!node.children)
    {
        recordsThere = node.records.size();
        return depth;
    }
    u32 deepest = depth;
    for (const CasterQuadNode& child : *node.children)
    {
        std::size_t records = 0;
        u32 d = deepestLeaf(child, depth + 1, records);
        if (d > deepest || (d == deepest && records > recordsThere))
        {
            deepest = d;
            recordsThere = records;
        }
    }
    return deepest;
}
} // namespace

TEST(CasterSceneTest, SixteenRecordsStayInTheRootAndSeventeenSplitIt)
{
    struct Case
    {
        u32 records;
        bool split;
    };
    for (const Case c : {Case{0, false}, Case{1, false}, Case{16, false}, Case{17, true}, Case{100, true}})
    {
        SCOPED_TRACE(c.records);
        CasterScene scene;
        fillGrid(scene, c.records);
        scene.build();
        const CasterQuadNode* root = scene.getTree();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(bool(root->children), c.split);
        EXPECT_EQ(root->records.size(), c.split ? 0u : c.records) << "records sit in leaves only";
        std::vector<const TraceRecord*> found;
        scene.query(overview(), found);
        EXPECT_EQ(found.size(), c.records) << "the overview sees every record";
    }
}

TEST(CasterSceneTest, SplittingHalvesTheRootInXAndZAndKeepsItsHeight)
{
    CasterScene scene;
    fillGrid(scene, 17);
    scene.getRecords().push_back(cubeRecord(Vec3(500, 40, 500), 1.0f, 99));
    scene.build();
    const CasterQuadNode& root = *scene.getTree();
    ASSERT_TRUE(root.children);
    const Vec3 half((root.box.max.x - root.box.min.x) / 2, 0, (root.box.max.z - root.box.min.z) / 2);
    const float offsets[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int q = 0; q < 4; ++q)
    {
        const CasterQuadNode& child = (*root.children)[q];
        EXPECT_FLOAT_EQ(child.box.min.x, root.box.min.x + offsets[q][0] * half.x) << q;
        EXPECT_FLOAT_EQ(child.box.min.z, root.box.min.z + offsets[q][1] * half.z) << q;
        EXPECT_FLOAT_EQ(child.box.max.x, child.box.min.x + half.x) << q;
        EXPECT_EQ(child.box.min.y, root.box.min.y) << q;
        EXPECT_EQ(child.box.max.y, root.box.max.y) << q;
        EXPECT_EQ(child.centre, (child.box.min + child.box.max) * 0.5f);
    }
}

TEST(CasterSceneTest, SubdivisionStopsAtDepthEleven)
{
    // Seventeen records bunched in one corner and one far away: every split leaves the bunch
    // in one child, down to the depth limit.
    CasterScene scene;
    scene.getRecords().push_back(cubeRecord(Vec3(0, 0, 0), 0.001f, 1));
    for (u32 i = 0; i < 17; ++i)
        scene.getRecords().push_back(cubeRecord(Vec3(1000 - 0.0001f * float(i), 0, 1000), 0.0001f, i + 2));
    scene.build();
    std::size_t records = 0;
    EXPECT_EQ(deepestLeaf(*scene.getTree(), 0, records), CasterTreeMaxDepth);
    EXPECT_EQ(records, 17u);
}

TEST(CasterSceneTest, RecordsThatOverlapEveryQuarterAreNotSplitFurther)
{
    // Forty crates stacked on one spot, and twenty objects spanning the whole area beside a
    // grid: splitting would copy them into 4^11 leaves.
    struct Case
    {
        const char* what;
        void (*fill)(CasterScene&);
        std::size_t found;
        std::size_t mostNodes;
    };
    const Case cases[] = {
        {"stacked",
         [](CasterScene& scene)
         {
             for (u32 i = 0; i < 40; ++i)
                 scene.getRecords().push_back(cubeRecord(Vec3(500, 0, 500), 1.0f, i + 1));
         },
         40, 2},
        {"spanning",
         [](CasterScene& scene)
         {
             fillGrid(scene, 100);
             for (u32 i = 0; i < 20; ++i)
                 scene.getRecords().push_back(cubeRecord(Vec3(500, 0, 500), 900.0f, i + 200));
         },
         120, 10000}, // a few nodes per small record, where every split would give 4^11

    };
    for (const Case& c : cases)
    {
        CasterScene scene;
        c.fill(scene);
        scene.build();
        EXPECT_LT(nodeCount(*scene.getTree()), c.mostNodes) << c.what;
        std::vector<const TraceRecord*> found;
        scene.query(overview(), found);
        EXPECT_EQ(found.size(), c.found) << c.what;
    }
}

TEST(CasterSceneTest, ARecordInFourLeavesIsListedOnce)
{
    CasterScene scene;
    fillGrid(scene, 16);
    scene.getRecords().push_back(cubeRecord(Vec3(450, 0, 450), 200.0f, 77)); // over the middle
    scene.build();
    const CasterQuadNode& root = *scene.getTree();
    ASSERT_TRUE(root.children);
    const TraceRecord* big = &scene.getRecords().back();
    for (const CasterQuadNode& child : *root.children)
    {
        const bool inLeaf = std::find(child.records.begin(), child.records.end(), big) != child.records.end();
        EXPECT_TRUE(inLeaf);
    }
    std::vector<const TraceRecord*> found;
    scene.query(overview(), found);
    EXPECT_EQ(found.size(), 17u);
    EXPECT_EQ(std::count(found.begin(), found.end(), big), 1);
    // The next query marks afresh.
    scene.query(overview(), found);
    EXPECT_EQ(std::count(found.begin(), found.end(), big), 1);
}

TEST(CasterSceneTest, QueriesKeepTheRecordsInsideTheFrustum)
{
    CasterScene scene;
    fillGrid(scene, 400); // 20 x 20, 50 apart
    scene.build();
    std::vector<const TraceRecord*> found;

    // Looking away from everything: only the root's own records, none on a split root.
    scene.query(cameraFrustum(Vec3(-5000, 0, -5000), Vec3(-1, 0, 0), Vec3(0, 1, 0), 1000), found);
    EXPECT_TRUE(found.empty());

    // A narrow camera over one corner sees a few records, all of them near that corner.
    scene.query(cameraFrustum(Vec3(0, 100, 0), Vec3(0, -1, 0), Vec3(0, 0, 1), 200), found);
    EXPECT_FALSE(found.empty());
    EXPECT_LT(found.size(), 400u);
    for (const TraceRecord* r : found)
        EXPECT_LT(r->centre.x + r->centre.z, 300.0f);

    // Without a tree nothing is found.
    CasterScene empty;
    empty.query(overview(), found);
    EXPECT_TRUE(found.empty());
}

// The record of the box min .. max turned by yaw degrees about y and moved to position.
TraceRecord turnedBoxRecord(const Vec3& min, const Vec3& max, float yawDegrees, const Vec3& position)
{
    TraceRecord r;
    const float a = yawDegrees * 3.14159265f / 180.0f;
    r.worldMatrix = Mat4::identity();
    r.worldMatrix.rows[0] = Vec4(std::cos(a), 0, -std::sin(a), 0);
    r.worldMatrix.rows[2] = Vec4(std::sin(a), 0, std::cos(a), 0);
    r.worldMatrix.rows[3] = Vec4(position, 1);
    r.position = position;
    BoundingBox box;
    box.min = min;
    box.max = max;
    r.worldBox.setFromAABB(box);
    r.worldBox.transform(r.worldMatrix);
    r.worldMatrix.transformPoint(box.getCenter(), r.centre);
    r.radius = (max - min).length() * 0.5f;
    return r;
}

// The view of a shadow tile at p towards a light from direction, as the tracer makes it.
rend::ViewFrustum tileView(const Vec3& p, const Vec3& direction)
{
    RayTracerLight light;
    light.setDirection(direction);
    rend::ViewFrustum view;
    view.setPerspective(light.fov * 3.14159265f / 180.0f, 1.0f, 0.001f, 0.001f + light.viewDistance);
    view.transform(tileCamera(p, p + light.direction, light));
    view.computeCorners();
    return view;
}

TEST(CasterSceneTest, AViewMeetsARecordUnlessAPlaneOfEitherPartsThem)
{
    const float half = 0.5f * 3.14159265f / 180.0f; // half a degree
    struct Case
    {
        const char* what;
        TraceRecord record;
        Vec3 p, direction;
        bool meets;
    };
    const TraceRecord plate = turnedBoxRecord(Vec3(-8, -0.1f, -8), Vec3(8, 0, 8), 0, Vec3());
    const TraceRecord crate = turnedBoxRecord(Vec3(-1, 0, -1), Vec3(1, 2, 1), 0, Vec3());
    const Case cases[] = {
        {"off the top face, the light high", plate, Vec3(0, 0.05f, 0), Vec3(0.5f, 0.87f, 0), false},
        {"off the top face, straight up", plate, Vec3(3, 0.05f, -2), Vec3(0, 1, 0), false},
        {"off the top face, the light half a degree high: the view's edge dips into the plate", plate,
         Vec3(0, 0.05f, 0), Vec3(std::cos(half), std::sin(half), 0), true},
        {"off the top of a turned crate", turnedBoxRecord(Vec3(-1, 0, -1), Vec3(1, 2, 1), 40, Vec3(5, 0, 5)),
         Vec3(5.9f, 2.05f, 5), Vec3(-0.2f, 0.9f, 0.3f), false},
        {"off a side face, looking away", crate, Vec3(1.05f, 1, 0), Vec3(1, 0.3f, 0), false},
        {"off a side face, looking back over the box", crate, Vec3(1.05f, 1.99f, 0), Vec3(-1, 0.05f, 0),
         true},
        {"inside the box", crate, Vec3(0, 1, 0), Vec3(0, 1, 0), true},
        {"a caster straight ahead", turnedBoxRecord(Vec3(-1, 9, -1), Vec3(1, 11, 1), 0, Vec3()),
         Vec3(0, 0.05f, 0), Vec3(0, 1, 0), true},
        {"a caster beside the view", turnedBoxRecord(Vec3(5, 9, -1), Vec3(7, 11, 1), 0, Vec3()),
         Vec3(0, 0.05f, 0), Vec3(0, 1, 0), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(recordMeetsView(c.record, tileView(c.p, c.direction)), c.meets) << c.what;
    // The planes of the view alone take the plate for a caster of a sample just above it.
    EXPECT_TRUE(recordInFrustum(plate, tileView(Vec3(0, 0.05f, 0), Vec3(0.5f, 0.87f, 0))));
}

TEST(CasterSceneTest, TheNearestCastersComeFirst)
{
    std::vector<TraceRecord> records = {
        cubeRecord(Vec3(30, 0, 0), 1.0f, 1), cubeRecord(Vec3(10, 0, 0), 1.0f, 2),
        cubeRecord(Vec3(20, 0, 0), 1.0f, 3), cubeRecord(Vec3(50, 0, 0), 40.0f, 4), // reaches the point
        cubeRecord(Vec3(0, 0, 5), 1.0f, 5),  cubeRecord(Vec3(0, 0, -5), 1.0f, 6),  // equal keys
    };
    struct Case
    {
        u32 keep;
        std::vector<u32> ids;
    };
    const Case cases[] = {
        {10, {4, 5, 6, 2, 3, 1}},
        {3, {4, 5, 6}},
        {0, {}},
    };
    for (const Case& c : cases)
    {
        std::vector<const TraceRecord*> list;
        for (const TraceRecord& r : records)
            list.push_back(&r);
        keepNearestCasters(list, Vec3(0, 0, 0), c.keep);
        std::vector<u32> ids;
        for (const TraceRecord* r : list)
            ids.push_back(r->objectId);
        EXPECT_EQ(ids, c.ids) << c.keep;
    }
}

namespace
{
// A template whose objects never cast shadows.
class NonCasterTemplate final : public world::ObjectTemplate
{
public:
    u32 getClassId() override { return NonCasterTemplateClassId; }
    world::IObject* createObject() override { return new (std::nothrow) world::PlayerObject(this); }
};

class CasterWorldTest : public raytracertest::RayTracerWorld
{
protected:
    CasterWorldTest() : tracer(new RayTracer) {}
    ~CasterWorldTest() override { tracer->release(); }

    // Every live record the tracer's query finds in the overview, by object.
    std::vector<world::IObject*> castersSeen()
    {
        std::vector<const TraceRecord*> found;
        tracer->queryCasters(overview(), found);
        std::vector<world::IObject*> objects;
        for (const TraceRecord* r : found)
            objects.push_back(r->object);
        return objects;
    }

    RayTracer* tracer;
    RefPtr<BoxGeometry> geometry{new BoxGeometry(Vec3(-1, 0, -1), Vec3(1, 4, 1))};
};
} // namespace

TEST_F(CasterWorldTest, TheSnapshotTakesStillObjectsWithGeometryNearTheOrigin)
{
    world::IObject* crate = place("Crate", Vec3(100, 0, 100), geometry.get());
    world::IObject* far = place("Far", Vec3(10001, 0, 0), geometry.get());
    world::IObject* edge = place("Edge", Vec3(10000, 0, 0), geometry.get());
    place("Bare", Vec3(200, 0, 200), nullptr);
    world::IObject* moving = place("Moving", Vec3(300, 0, 300), geometry.get());
    moving->setFlags(world::ObjectFlags::IsDynamic, 0);
    world::IObject* kept = place("Kept", Vec3(400, 0, 400), geometry.get());
    kept->setFlags(0, world::ObjectFlags::DestroyWhenRemoved);
    // A part of a moving object casts no shadow either.
    world::IObject* vehicle = place("Vehicle", Vec3(500, 0, 500), nullptr);
    world::IObject* wheel = place("Wheel", Vec3(500, 0, 500), geometry.get());
    vehicle->addChild(wheel);
    vehicle->setFlags(world::ObjectFlags::IsDynamic, 0);
    wheel->setFlags(0, world::ObjectFlags::IsDynamic);
    // Positions and boxes that are not numbers.
    const float nan = std::nanf("");
    world::IObject* lost = place("Lost", Vec3(nan, 0, 0), geometry.get());
    RefPtr<BoxGeometry> badBox{
        new BoxGeometry(Vec3(0, 0, 0), Vec3(1, std::numeric_limits<float>::infinity(), 1))};
    world::IObject* broken = place("Broken", Vec3(700, 0, 700), badBox.get());
    RefPtr<NonCasterTemplate> nonCaster{new NonCasterTemplate};
    world::IObject* marker = nonCaster->createObject();
    marker->setAbsolutePosition(Vec3(600, 0, 600));
    marker->setComponent(world::ComponentId::Geometry, geometry.get());

    TraceRecord record;
    EXPECT_FALSE(buildTraceRecord(far, record)) << "10001 from the origin: never traced";
    EXPECT_TRUE(buildTraceRecord(edge, record));
    EXPECT_FALSE(buildTraceRecord(lost, record));
    EXPECT_FALSE(buildTraceRecord(broken, record));
    ASSERT_TRUE(buildTraceRecord(crate, record));
    EXPECT_EQ(record.object, crate);
    EXPECT_EQ(record.objectId, crate->getObjectId());
    EXPECT_EQ(record.position, Vec3(100, 0, 100));
    EXPECT_EQ(record.centre, Vec3(100, 2, 100)) << "the box centre in the world";
    EXPECT_FLOAT_EQ(record.radius, std::sqrt(2.0f * 2.0f + 4.0f * 4.0f + 2.0f * 2.0f) / 2.0f);
    EXPECT_EQ(record.worldBox.getMax(), Vec3(101, 4, 101));

    tracer->collectCasterObjects();
    ASSERT_TRUE(tracer->hasCasterTree());
    std::vector<world::IObject*> casters;
    for (const TraceRecord& r : tracer->getCasterScene().getRecords())
        casters.push_back(r.object);
    EXPECT_EQ(casters, (std::vector<world::IObject*>{crate, edge}));
}

TEST_F(CasterWorldTest, ObjectsDeletedAfterTheSnapshotAreNeverTouched)
{
    world::IObject* first = place("Crate", Vec3(100, 0, 100), geometry.get());
    world::IObject* second = place("Crate", Vec3(200, 0, 200), geometry.get());
    world::IObject* third = place("Crate", Vec3(300, 0, 300), geometry.get());
    tracer->collectCasterObjects();
    ASSERT_EQ(castersSeen(), (std::vector<world::IObject*>{first, second, third}));

    second->remove();
    manager().processRemovals(); // destroyed: the sanitizers catch any later read
    RefPtr<BoxGeometry> other{new BoxGeometry};
    third->setComponent(world::ComponentId::Geometry, other.get()); // the old geometry may be gone too
    EXPECT_EQ(castersSeen(), std::vector<world::IObject*>{first});
    EXPECT_EQ(castersSeen(), std::vector<world::IObject*>{first}) << "and again";
}
