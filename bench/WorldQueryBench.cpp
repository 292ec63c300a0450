// World queries on a level of 4,000 objects (3,000 still ones in the bin tree, 1,000
// moving ones in the quad tree): the object manager's sphere query and its nearest-hit
// ray query, each beside the plain alternative, a loop over every object with the same
// sphere and geometry tests and no index; and the blocked-segment question of the AI's sight
// lines over 4,000 boxes of triangles (collision meshes), beside a loop over every triangle
// of every box; and the moving objects' culler (a quad tree) alone with 4,000 objects: its
// sphere and segment queries.
#include "BenchWorld.h"
#include "foundation/Allocator.h"
#include "foundation/ClassRegistry.h"
#include "foundation/MemoryPool.h"
#include "geom/collision/CollisionMeshSimple.h"
#include "world/CompositeObject.h"
#include "world/GeometryContracts.h"
#include "world/ObjectFlagFilter.h"
#include "world/ObjectManager.h"
#include "world/QuadTreeCuller.h"
#include "world/WorldConsoleModule.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;

namespace
{
constexpr int StillCount = 3000;
constexpr int MovingCount = 1000;
constexpr float HalfSize = 1000.0f;

// What the queries never ask of a geometry.
class QuietGeometry : public RefCounted<geom::IGeometry>
{
public:
    void render(IBase*, IBase*) override {}
    i32 getRenderPass() override { return 1; }
    bool acceptsRenderer(IBase*) override { return true; }
    geom::IGeometryTemplate* getTemplate() override { return nullptr; }
    const BoundingBox& getBoundingBox() override { return box; }
    void setTransform(const Mat4&) override {}
    void setTransformLocked(bool) override {}
    void setLightLevel(float, float) override {}

protected:
    ~QuietGeometry() override = default;
    BoundingBox box;
};

// A geometry whose collision mesh is a sphere around its object.
class SphereGeometry final : public QuietGeometry, public geom::ICollisionMesh
{
public:
    explicit SphereGeometry(float r) : radius(r) {}
    // Both base interfaces declare the reference counting, and these overrides lead both to the
    // one count in RefCounted. A pointer held as ICollisionMesh therefore keeps the same object
    // alive as one held as IGeometry.
    u32 addRef() override { return RefCounted<geom::IGeometry>::addRef(); }
    u32 release() override { return RefCounted<geom::IGeometry>::release(); }
    // The object reaches IBase through two bases, so each answer is cast through a named one, and
    // a request for IBase itself goes through IGeometry. No reference is added for the caller
    // here.
    IBase* queryInterface(u32 iid) override
    {
        if (iid == IBase::IID || iid == geom::IGeometry::IID) return static_cast<geom::IGeometry*>(this);
        if (iid == geom::ICollisionMesh::IID) return static_cast<geom::ICollisionMesh*>(this);
        return nullptr;
    }
    float getRadius() override { return radius; }
    // Only the translation row of the matrix is used, since turning a sphere changes nothing. The
    // unnamed outputs are left as the caller had them.
    bool intersectSegment(bool, const Mat4& m, const Vec3& start, const Vec3& direction, Vec3& normal,
                          Vec3& point, float&, float&, u32*) override
    {
        return hit(m.rows[3].xyz(), start, direction, normal, point);
    }
    // Solves |v + t * direction| = radius for t, where direction is the whole segment and not a
    // unit vector, so t runs from 0 at the start to 1 at the end. With radius 2 at the origin,
    // start (-10, 0, 0) and direction (20, 0, 0): a = 400, b = -400, c = 96, the root is 80, t =
    // 0.4 and the point is (-2, 0, 0).
    bool hit(const Vec3& centre, const Vec3& start, const Vec3& direction, Vec3& normal, Vec3& point) const
    {
        const Vec3 v = start - centre;
        const float a = direction.lengthSquared();
        const float b = 2.0f * direction.dot(v);
        const float c = v.lengthSquared() - radius * radius;
        // A start inside or on the sphere counts as a hit at the start itself. There is no entry
        // point to take a normal from, so straight up stands in.
        if (c <= 0.0f)
        {
            point = start;
            normal = Vec3(0, 1, 0);
            return true;
        }
        const float disc = b * b - 4.0f * a * c;
        // A negative value means the line misses the sphere. A segment of no length has a = 0 and
        // has to leave here, before the division by a.
        if (disc < 0.0f || a == 0.0f) return false;
        // The smaller root is where the line enters the sphere; the larger one is where it leaves.
        const float t = (-b - std::sqrt(disc)) / (2.0f * a);
        // Below 0 the sphere lies behind the start, above 1 it lies past the end of the segment.
        if (t < 0.0f || t > 1.0f) return false;
        point = start + direction * t;
        // The point is one radius away from the centre, so dividing by the radius gives a unit
        // normal without a square root.
        normal = (point - centre) * (1.0f / radius);
        return true;
    }

private:
    ~SphereGeometry() override = default;
    float radius;
};

class QueryBall final : public PlayerObject
{
public:
    explicit QueryBall(float r) : PlayerObject(nullptr), ballRadius(r) {}
    float getRadius() override { return ballRadius; }
    float ballRadius;
};

// 3,000 still and 1,000 moving objects of geometry G (made from a size) spread over the
// grid; a new level takes the place of the one before.
template <class G> struct Level
{
    template <class Height> Level(u32 seed, float minSize, float maxSize, Height&& height) : manager(startBenchWorld())
    {
        manager->removeAllObjects();
        manager->initGrid(Vec2(-HalfSize, -HalfSize), Vec2(HalfSize, HalfSize), 0, Vec3());
        std::mt19937 random(seed);
        // Places stay within 95 percent of the half size, 950 of 1000, which leaves the objects
        // room at the edge of the grid.
        std::uniform_real_distribution<float> place(-HalfSize * 0.95f, HalfSize * 0.95f), size(minSize, maxSize);
        for (int i = 0; i < StillCount + MovingCount; ++i)
        {
            auto* g = new G(size(random));
            auto* b = new (std::nothrow) QueryBall(g->getRadius());
            // The ball takes the geometry as its component and the reference from new is then
            // given up. The pointers kept in geometries are bare ones that count on the ball to
            // keep its geometry alive.
            b->setComponent(ComponentId::Geometry, static_cast<geom::IGeometry*>(g));
            g->release();
            // The first 3,000 objects are still and the remaining 1,000 are dynamic.
            const bool moving = i >= StillCount;
            b->setFlags(ObjectFlags::IsVisible | ObjectFlags::HasCollision |
                            (moving ? ObjectFlags::IsDynamic : 0u),
                        0);
            b->setFlags(ObjectFlags::IsInGrid, 0);
            b->setAbsolutePosition(Vec3(place(random), height(random, size), place(random)));
            // balls[k] and geometries[k] describe the same object. The plain loops pair them by
            // index, so neither vector may be sorted or thinned alone.
            balls.push_back(b);
            geometries.push_back(g);
        }
        // Called once, when all objects have their flags and places, and outside the timed loops.
        manager->updateGrid();
    }

    IObjectManager* manager;
    std::vector<QueryBall*> balls;
    std::vector<G*> geometries;
};
using QueryLevel = Level<SphereGeometry>;

QueryLevel& level()
{
    // Heights come out between 10.5 and 16, around the 12 of the query centres and the 13 of the
    // rays, so the queries run through the layer of balls and not above it.
    static QueryLevel* l = new QueryLevel(11, 0.5f, 6.0f, [](std::mt19937& random, auto& size) { return 10.0f + size(random); });
    return *l;
}

std::vector<Vec3> queryCentres()
{
    // A fixed seed, so the grid query and the linear scan ask about the same 256 centres in the
    // same order and their found counts can be held against each other.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> place(-HalfSize, HalfSize);
    std::vector<Vec3> out;
    for (int i = 0; i < 256; ++i)
        out.push_back(Vec3(place(random), 12.0f, place(random)));
    return out;
}

// Rays of 200 units at the objects' height in random directions.
std::vector<std::pair<Vec3, Vec3>> queryRays()
{
    std::mt19937 random(9);
    // Starts stay within 800 of the centre on each axis, so a ray of 200 units ends within the
    // 1000 of the grid. The turn covers a full circle.
    std::uniform_real_distribution<float> place(-HalfSize * 0.8f, HalfSize * 0.8f), turn(0.0f, 6.2831853f);
    std::vector<std::pair<Vec3, Vec3>> out;
    for (int i = 0; i < 256; ++i)
    {
        const float a = turn(random);
        out.push_back({Vec3(place(random), 13.0f, place(random)),
                       Vec3(std::cos(a) * 200.0f, 0.0f, std::sin(a) * 200.0f)});
    }
    return out;
}

void BM_SphereQuery_Grid(benchmark::State& state)
{
    QueryLevel& l = level();
    const std::vector<Vec3> centres = queryCentres();
    std::vector<IObject*> out;
    std::size_t i = 0, found = 0;
    for (auto _ : state)
    {
        l.manager->getObjectsInSphere(&centres[i++ % centres.size()], 40.0f, &out, nullptr);
        found += out.size();
    }
    // The total is divided by the number of iterations, which makes the counter the mean number of
    // objects found per query.
    state.counters["found"] = benchmark::Counter(double(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SphereQuery_Grid);

void BM_SphereQuery_LinearScan(benchmark::State& state)
{
    QueryLevel& l = level();
    const std::vector<Vec3> centres = queryCentres();
    std::vector<IObject*> out;
    std::size_t i = 0, found = 0;
    for (auto _ : state)
    {
        const Vec3& c = centres[i++ % centres.size()];
        out.clear();
        for (QueryBall* b : l.balls)
        {
            // The squared distance is compared with the squared reach: a ball of radius 5 is found
            // when its centre is closer than 45, that is below 2025 squared.
            const float reach = b->getRadius() + 40.0f;
            if ((*b->getAbsolutePosition() - c).lengthSquared() < reach * reach) out.push_back(b);
        }
        found += out.size();
    }
    state.counters["found"] = benchmark::Counter(double(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SphereQuery_LinearScan);

// Runs answer(start, delta) over the lines in turn, counting the true answers under name.
template <class Answer>
void countOverLines(benchmark::State& state, const std::vector<std::pair<Vec3, Vec3>>& lines, const char* name,
                    Answer&& answer)
{
    // The answer is added as a number: a bool adds 0 or 1, while an answer that returns a size
    // adds all of it. The lines are used in turn and start over after the last one.
    std::size_t i = 0, count = 0;
    for (auto _ : state)
    {
        const auto& [start, delta] = lines[i++ % lines.size()];
        count += answer(start, delta);
    }
    state.counters[name] = benchmark::Counter(double(count), benchmark::Counter::kAvgIterations);
}

void BM_NearestHit_Grid(benchmark::State& state)
{
    QueryLevel& l = level();
    ObjectFlagFilter any(0);
    countOverLines(state, queryRays(), "hits", [&](const Vec3& start, const Vec3& delta) {
        IObject* hit = nullptr;
        Vec3 point, normal;
        return l.manager->findNearestHit(&hit, &point, &normal, nullptr, &start, &delta, &any);
    });
}
BENCHMARK(BM_NearestHit_Grid);

void BM_NearestHit_LinearScan(benchmark::State& state)
{
    QueryLevel& l = level();
    countOverLines(state, queryRays(), "hits", [&](const Vec3& start, const Vec3& delta) {
        // A negative value means nothing has been hit yet, which no squared distance can be. The
        // loop cannot stop at the first hit, since a later object may be nearer to the start.
        float best = -1.0f;
        for (std::size_t k = 0; k < l.balls.size(); ++k)
        {
            Vec3 point, normal;
            if (!l.geometries[k]->hit(*l.balls[k]->getAbsolutePosition(), start, delta, normal, point))
                continue;
            const float d2 = (point - start).lengthSquared();
            if (best < 0.0f || d2 < best) best = d2;
        }
        return best >= 0.0f;
    });
}
BENCHMARK(BM_NearestHit_LinearScan);

// A geometry whose collision is a mesh of triangles: a closed box of twelve faces, normals
// outward, half as tall as wide.
class BoxGeometry final : public QuietGeometry
{
public:
    explicit BoxGeometry(float half) : half(half), mesh(new geom::CollisionMeshSimple)
    {
        std::vector<geom::CollisionVertex> corners;
        // The bits of i choose the signs: bit 0 for x, bit 1 for y at half the size, bit 2 for z.
        // Corner 5 is thus (half, -half / 2, half).
        for (int i = 0; i < 8; ++i)
            corners.push_back({(i & 1) ? half : -half, (i & 2) ? half * 0.5f : -half * 0.5f, (i & 4) ? half : -half, 0});
        // Each row goes round one side of the box, so cutting it from its first to its third
        // corner gives two triangles that cover it: {0, 1, 3, 2} becomes 0, 1, 3 and 0, 3, 2.
        const u32 quads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        for (const auto& q : quads)
        {
            triangles.push_back({q[0], q[1], q[2], 0});
            triangles.push_back({q[0], q[2], q[3], 0});
        }
        // Every face turned to look out of the box.
        mesh->setTriangles(corners, triangles);
        // The mesh is filled a first time just to get its face normals. This and the copy below
        // rely on the faces coming in the order of the triangles.
        const auto& faces = mesh->getTree().getFaces();
        for (std::size_t i = 0; i < faces.size(); ++i)
        {
            const Vec3 centre = (corners[triangles[i][0]].position() + corners[triangles[i][1]].position() +
                                 corners[triangles[i][2]].position()) * (1.0f / 3.0f);
            // The box is centred on the origin, so the middle of a face, taken as a vector, points
            // outward. A normal against it looks inward, and swapping two corners reverses the
            // winding and with it the normal.
            if (faces[i].normal.dot(centre) < 0.0f) std::swap(triangles[i][1], triangles[i][2]);
        }
        // The turned triangles have to be set again, or the mesh would keep the faces made from
        // the old winding. The normals for the plain test are read only after this.
        mesh->setTriangles(corners, triangles);
        for (const auto& f : mesh->getTree().getFaces())
            normals.push_back(f.normal);
        vertices = corners;
    }
    u32 addRef() override { return RefCounted<geom::IGeometry>::addRef(); }
    u32 release() override { return RefCounted<geom::IGeometry>::release(); }
    // The box does not implement the collision interfaces itself, as SphereGeometry does; it
    // passes those requests on to its mesh.
    IBase* queryInterface(u32 iid) override
    {
        if (iid == IBase::IID || iid == geom::IGeometry::IID) return static_cast<geom::IGeometry*>(this);
        if (iid == geom::ICollisionMesh::IID || iid == geom::ICollisionMeshData::IID) return mesh->queryInterface(iid);
        return nullptr;
    }
    // This is exactly the distance to a corner: the root of 1 + 0.25 + 1 is 1.5. A smaller radius
    // would let sphere tests drop boxes whose corners are still in reach.
    float getRadius() override { return half * 1.5f; }

    // The plain test: every triangle, placed at the centre (the boxes are not turned).
    bool meets(const Vec3& centre, const Vec3& start, const Vec3& delta) const
    {
        // The segment is moved into the box's own space instead of moving twelve triangles. The
        // triangle test gets the end point, not the direction.
        const Vec3 s = start - centre, e = s + delta;
        for (std::size_t i = 0; i < triangles.size(); ++i)
        {
            Vec3 point;
            float depth = 0.0f;
            if (geom::intersectSegmentTriangle(vertices[triangles[i][0]].position(), vertices[triangles[i][1]].position(),
                                               vertices[triangles[i][2]].position(), normals[i], s, e, false, point,
                                               depth))
                return true;
        }
        return false;
    }

    float half;

private:
    // Gives back the reference the constructor got from new.
    ~BoxGeometry() override { mesh->release(); }
    geom::CollisionMeshSimple* mesh;
    std::vector<std::array<u32, 4>> triangles;
    std::vector<geom::CollisionVertex> vertices;
    std::vector<Vec3> normals;
};

using BoxLevel = Level<BoxGeometry>;

BoxLevel& boxLevel()
{
    // All boxes sit at height 12 and, with half sizes from 1 to 6, reach between 0.5 and 3 units
    // above and below it.
    static BoxLevel* l = new BoxLevel(17, 1.0f, 6.0f, [](std::mt19937&, auto&) { return 12.0f; });
    return *l;
}

// Sight lines of 100 units at the boxes' height.
std::vector<std::pair<Vec3, Vec3>> sightLines()
{
    auto lines = queryRays();
    // Half of a 200 unit ray is 100 units, and the line sinks from height 13 to 12. It so ends
    // level with the box centres, where even the lowest box can block it.
    for (auto& [start, delta] : lines)
        delta = delta * 0.5f + Vec3(0.0f, -1.0f, 0.0f);
    return lines;
}

void BM_SegmentBlocked_Grid(benchmark::State& state)
{
    BoxLevel& l = boxLevel();
    countOverLines(state, sightLines(), "blocked", [&](const Vec3& start, const Vec3& delta) {
        return l.manager->isSegmentBlocked(&start, &delta, nullptr, nullptr, nullptr);
    });
}
BENCHMARK(BM_SegmentBlocked_Grid);

void BM_SegmentBlocked_BruteForce(benchmark::State& state)
{
    BoxLevel& l = boxLevel();
    countOverLines(state, sightLines(), "blocked", [&](const Vec3& start, const Vec3& delta) {
        // One blocking triangle settles the question, so the scan ends there. Only a clear line
        // costs the test of every box.
        for (std::size_t k = 0; k < l.balls.size(); ++k)
            if (l.geometries[k]->meets(*l.balls[k]->getAbsolutePosition(), start, delta)) return true;
        return false;
    });
}
BENCHMARK(BM_SegmentBlocked_BruteForce);
} // namespace

// The quad-tree culler of moving objects alone, holding the level's 4,000 objects: sphere
// queries round the query centres, and segment queries along the rays.
struct MovingCuller
{
    // The level first: it starts the world whose classes make the culler.
    MovingCuller() : balls(level().balls), culler(classRegistry().create<ICuller>(QuadTreeCuller::ClassId))
    {
        const Vec3 centre;
        // The radius of 1500 takes in the corners of the area the objects are spread over, about
        // 1343 from the centre.
        culler->init(&centre, 0.0f, 32.0f, HalfSize * 1.5f);
        for (QueryBall* b : balls)
            culler->addObject(b->getAbsolutePosition(), b->getRadius(), b);
    }
    // Must stay declared ahead of culler. Members are initialised in the order of their
    // declaration, whatever the initialiser list says, and level() has to run before the culler is
    // created.
    std::vector<QueryBall*> balls;
    ICuller* culler;
};

MovingCuller& movingCuller()
{
    static MovingCuller* c = new MovingCuller;
    return *c;
}

void BM_MovingCuller_Sphere(benchmark::State& state)
{
    ICuller& culler = *movingCuller().culler;
    const std::vector<Vec3> centres = queryCentres();
    std::vector<IObject*> out;
    std::size_t i = 0, found = 0;
    for (auto _ : state)
    {
        out.clear();
        culler.querySphere(&centres[i++ % centres.size()], 20.0f, &out, nullptr);
        found += out.size();
    }
    state.counters["found"] = benchmark::Counter(double(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MovingCuller_Sphere);

void BM_MovingCuller_Segment(benchmark::State& state)
{
    ICuller& culler = *movingCuller().culler;
    std::vector<SegmentHit> hits;
    countOverLines(state, queryRays(), "spheres_met", [&](const Vec3& start, const Vec3& delta) {
        hits.clear();
        culler.querySegment(&start, &delta, &hits);
        // Returns the number of spheres met, not a yes or no, so the counter is the mean number of
        // hits per segment.
        return hits.size();
    });
}
BENCHMARK(BM_MovingCuller_Segment);

BENCHMARK_MAIN();
