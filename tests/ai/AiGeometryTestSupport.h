// Small world pieces for the AI's geometry and plug-in instance tests: a flat ground that
// blocks every segment reaching below it, a geometry with a box and a triangle collision mesh
// whose faces report a material, and a fixture with the AI started, the object grid laid out
// and objects that carry AI units of the test's templates.
#pragma once

#include "AiTestSupport.h"
#include "GridTestSupport.h"
#include "NullBot.h"

#include "ai/AITemplate.h"
#include "ai/AiUnit.h"

#include "foundation/BoundingVolumes.h"
#include "world/GeometryContracts.h"
#include "world/InertPhysicsNode.h"
#include "world/NullTerrain.h"

#include <vector>

namespace aitest
{
using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

// Ground at height 0 everywhere: a segment with an end below it is blocked.
class FlatGround final : public geom::NullTerrain
{
public:
    IBase* queryInterface(u32 iid) override
    {
        return iid == geom::ITerrainIntersect::IID ? &part : NullTerrain::queryInterface(iid);
    }
    float getHeight(float, float) override { return 0.0f; }
    float getHeightAndNormal(float, float, Vec3& normal) override
    {
        normal = Vec3(0.0f, 1.0f, 0.0f);
        return 0.0f;
    }

private:
    struct Part final : geom::ITerrainIntersect
    {
        explicit Part(FlatGround& g) : g(g) {}
        u32 addRef() override { return g.addRef(); }
        u32 release() override { return g.release(); }
        IBase* queryInterface(u32 iid) override { return g.queryInterface(iid); }
        bool intersectSegment(bool, const Mat4&, const Vec3& start, const Vec3& d, Vec3& normal, Vec3& point,
                              float&, float&, u32*) override
        {
            if (start.y >= 0.0f && start.y + d.y >= 0.0f) return false;
            normal = Vec3(0.0f, 1.0f, 0.0f);
            point = start;
            return true;
        }
        FlatGround& g;
    } part{*this};
};

// A box geometry whose collision mesh is a flat square at height top (object frame), made of
// two triangles whose faces report material. An empty mesh has no vertices and no faces.
class BoxGeometry final : public RefCounted<geom::IGeometry>
{
public:
    BoxGeometry(const Vec3& min, const Vec3& max, u32 material);
    IBase* queryInterface(u32 iid) override;
    void render(IBase*, IBase*) override {}
    i32 getRenderPass() override { return 1; }
    bool acceptsRenderer(IBase*) override { return true; }
    geom::IGeometryTemplate* getTemplate() override { return nullptr; }
    const BoundingBox& getBoundingBox() override { return box; }
    float getRadius() override { return box.radius; }
    void setTransform(const Mat4&) override {}
    void setTransformLocked(bool) override {}
    void setLightLevel(float, float) override {}

    BoundingBox box;
    u32 material;
    bool withMesh = true;
    std::vector<geom::CollisionVertex> vertices;
    std::vector<geom::CollisionFaceRecord> faces;
    i32 lod = 0;
    // Answered as the polygon geometry while not empty.
    std::vector<std::vector<Vec3>> polygons;

private:
    struct Mesh final : geom::ICollisionMesh
    {
        explicit Mesh(BoxGeometry& g) : g(g) {}
        u32 addRef() override { return g.addRef(); }
        u32 release() override { return g.release(); }
        IBase* queryInterface(u32 iid) override { return g.queryInterface(iid); }
        bool intersectSegment(bool, const Mat4& m, const Vec3& start, const Vec3& d, Vec3& normal,
                              Vec3& point, float&, float&, u32* materialOut) override;
        BoxGeometry& g;
    } mesh{*this};
    struct Data final : geom::ICollisionMeshData
    {
        explicit Data(BoxGeometry& g) : g(g) {}
        u32 addRef() override { return g.addRef(); }
        u32 release() override { return g.release(); }
        IBase* queryInterface(u32 iid) override { return g.queryInterface(iid); }
        void setCollisionLod(i32 level) override { g.lod = level; }
        i32 getCollisionLod() override { return g.lod; }
        i32 getCollisionLodCount() override { return 2; }
        u32 getVertexCount() override { return u32(g.vertices.size()); }
        const geom::CollisionVertex* getVertices() override { return g.vertices.data(); }
        u32 getFaceCount() override { return u32(g.faces.size()); }
        const geom::CollisionFaceRecord* getFaces() override { return g.faces.data(); }
        BoxGeometry& g;
    } data{*this};
    struct Polygons final : geom::IPortalPolygons
    {
        explicit Polygons(BoxGeometry& g) : g(g) {}
        u32 addRef() override { return g.addRef(); }
        u32 release() override { return g.release(); }
        IBase* queryInterface(u32 iid) override { return g.queryInterface(iid); }
        u32 getPolygonCount() override { return u32(g.polygons.size()); }
        u32 getPolygonVertexCount(u32 i) override { return u32(g.polygons[i].size()); }
        void copyPolygon(u32 i, std::vector<Vec3>& out) override
        {
            out.clear();
            for (u32 j = 0; j < getPolygonVertexCount(i); ++j)
                out.push_back(*getPolygonVertex(i, j));
        }
        const Vec3* getPolygonVertex(u32 i, u32 j) override { return &g.polygons[i][j]; }
        BoxGeometry& g;
    } polygonPart{*this};
};

// A bot of side 1 in control of an entry, with a list of nearby entries.
struct SideBot final : NullBot
{
    AiHandle handle = NoAiHandle;
    AiUnitList nearby;
    AiHandle getVehicleHandle() override { return handle; }
    u32 getSide() override { return 1; }
    AiUnitList& collectNearbyObjects() override { return nearby; }
};

// A physics node that keeps the velocity and the rest counter it is given (awake above 0).
class TestPhysicsNode final : public RefCounted<world::InertPhysicsNode>
{
public:
    const Vec3& getVelocity() override { return velocity; }
    const Vec3& getAngularVelocity() override { return spin; }
    void setVelocity(const Vec3& v) override { velocity = v; }
    bool isAtRest() override { return restCounter < 1; }
    void wakeUp() override { restCounter = 100; }
    void setRestCounter(i32 counter) override { restCounter = counter; }
    i32 getRestCounter() override { return restCounter; }

    Vec3 velocity;
    Vec3 spin;
    i32 restCounter = 0;
};

class AiGeometryFixture : public AiFixture
{
protected:
    AiGeometryFixture();
    ~AiGeometryFixture() override;

    // A visible object in the grid at p; with a box geometry when size is not zero.
    worldtest::GridBall* object(const Vec3& p, const Vec3& size = Vec3(), u32 material = 0);
    // The object's geometry, or null.
    static BoxGeometry* geometryOf(world::IObject* o);
    // A unit of the template on the object, initialised at the side (its own entry there).
    AiUnit* attach(AITemplate& t, world::IObject* o, i32 side);

    worldtest::TestRenderView* view;
    RefPtr<FlatGround> ground{new FlatGround};
    geom::ScopedCurrentTerrain installedGround{ground.get()};
};
} // namespace aitest
