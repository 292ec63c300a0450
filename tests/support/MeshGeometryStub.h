// A geometry for world objects in tests: mesh data of its own vertices and faces, and, when
// answersRays is set, segments against the box of its vertices placed by the transform's
// translation; while it holds polygons, also the polygon geometry.
//
//   RefPtr<MeshGeometryStub> box(MeshGeometryStub::box(Vec3(-5, 0, -3), Vec3(5, 4, 3)));
//   object->setComponent(world::ComponentId::Geometry, static_cast<geom::IGeometry*>(box.get()));
#pragma once

#include "foundation/IBase.h"
#include "world/GeometryContracts.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace testsupport
{
// Gives a test's vertices, faces and polygons back through the geometry interfaces, with
// queryInterface deciding which of them the object admits to having. The constructor derives the
// bounds from the vertices, and intersectSegment tests against those bounds, not against the
// faces. The public fields answersRays and polygons are read at each query, so a test can turn an
// interface on or off after the object is built. The render, transform and light calls do nothing.
class MeshGeometryStub final
    : public vesk::tyr3::RefCounted<vesk::tyr3::geom::IGeometry, vesk::tyr3::geom::ICollisionMeshData,
                                    vesk::tyr3::geom::ICollisionMesh, vesk::tyr3::geom::IPortalPolygons>
{
public:
    using Vertex = vesk::tyr3::geom::CollisionVertex;
    using Face = vesk::tyr3::geom::CollisionFaceRecord;
    using Vec3 = vesk::tyr3::Vec3;

    explicit MeshGeometryStub(std::vector<Vertex> points, std::vector<Face> triangles = {}, float radius = 1.0f)
        : vertices(std::move(points)), faces(std::move(triangles)), radius(radius)
    {
        // Reads the member, since points has already been moved from. This runs once: vertices
        // changed later through the public field leave the bounds as they were.
        for (const Vertex& v : vertices)
            for (int i = 0; i < 3; ++i)
            {
                bounds.min[i] = std::min(bounds.min[i], v.position()[i]);
                bounds.max[i] = std::max(bounds.max[i], v.position()[i]);
            }
    }

    // The 12 triangles of the box lo .. hi; its radius reaches the farthest corner.
    static MeshGeometryStub* box(const Vec3& lo, const Vec3& hi)
    {
        std::vector<Vertex> corners;
        float radius = 0.0f;
        for (int i = 0; i < 8; ++i)
        {
            // Bit 0 of i picks x, bit 1 y and bit 2 z, so corner 5 is (hi.x, lo.y, hi.z). The
            // quads below rely on this numbering.
            corners.push_back({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z, 0});
            // Measured from the local origin, not from the box's middle: for (-5, 0, -3) .. (5, 4,
            // 3) it is sqrt(25 + 16 + 9), about 7.07.
            radius = std::max(radius, corners.back().position().length());
        }
        std::vector<Face> triangles;
        // One side a row, its corners in order round the edge. With lo below hi on each axis, the
        // cross product of a triangle's first two edges points into the box on all six sides; keep
        // that order when changing a row.
        const vesk::tyr3::u16 quads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                             {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        for (const auto& q : quads)
        {
            // Both triangles share the diagonal from q[0] to q[2]: the first row gives 0, 1, 3 and
            // 0, 3, 2.
            triangles.push_back({{q[0], q[1], q[2]}, 0});
            triangles.push_back({{q[0], q[2], q[3]}, 0});
        }
        return new MeshGeometryStub(std::move(corners), std::move(triangles), radius);
    }

    vesk::tyr3::IBase* queryInterface(vesk::tyr3::u32 iid) override
    {
        using namespace vesk::tyr3;
        // The cast chooses which base's IBase is returned, so the caller can cast it back to the
        // interface it asked for. No reference is added here.
        if (iid == IBase::IID || iid == geom::IGeometry::IID) return static_cast<geom::IGeometry*>(this);
        if (iid == geom::ICollisionMeshData::IID) return static_cast<geom::ICollisionMeshData*>(this);
        if (iid == geom::ICollisionMesh::IID && answersRays) return static_cast<geom::ICollisionMesh*>(this);
        if (iid == geom::IPortalPolygons::IID && !polygons.empty()) return static_cast<geom::IPortalPolygons*>(this);
        return nullptr;
    }
    void render(vesk::tyr3::IBase*, vesk::tyr3::IBase*) override {}
    vesk::tyr3::i32 getRenderPass() override { return 0; }
    bool acceptsRenderer(vesk::tyr3::IBase*) override { return false; }
    vesk::tyr3::geom::IGeometryTemplate* getTemplate() override { return nullptr; }
    const vesk::tyr3::BoundingBox& getBoundingBox() override { return box_; }
    float getRadius() override { return radius; }
    void setTransform(const vesk::tyr3::Mat4&) override {}
    void setTransformLocked(bool) override {}
    void setLightLevel(float, float) override {}
    void setCollisionLod(vesk::tyr3::i32) override {}
    vesk::tyr3::i32 getCollisionLod() override { return 0; }
    vesk::tyr3::i32 getCollisionLodCount() override { return 1; }
    vesk::tyr3::u32 getVertexCount() override { return vesk::tyr3::u32(vertices.size()); }
    const Vertex* getVertices() override { return vertices.data(); }
    vesk::tyr3::u32 getFaceCount() override { return vesk::tyr3::u32(faces.size()); }
    const Face* getFaces() override { return faces.data(); }
    bool intersectSegment(bool, const vesk::tyr3::Mat4& transform, const Vec3& start, const Vec3& direction, Vec3&,
                          Vec3&, float&, float&, vesk::tyr3::u32*) override
    {
        // Moves the segment into the object's space by translation alone; a rotation or scale in
        // the transform has no effect.
        const Vec3 from = start - transform.rows[3].xyz();
        const Vec3 to = from + direction;
        // x and z are tested at the start point only, y over the whole span, which suits vertical
        // segments. For the box above placed at (100, 10, 0), a start of (102, 30, 1) becomes (2,
        // 20, 1): direction (0, -25, 0) spans y -5 .. 20 and hits, (0, -10, 0) stops at 10, above
        // the top of 4, and misses. The output arguments are left untouched.
        return from.x >= bounds.min.x && from.x <= bounds.max.x && from.z >= bounds.min.z && from.z <= bounds.max.z &&
               std::min(from.y, to.y) <= bounds.max.y && std::max(from.y, to.y) >= bounds.min.y;
    }

    vesk::tyr3::u32 getPolygonCount() override { return vesk::tyr3::u32(polygons.size()); }
    vesk::tyr3::u32 getPolygonVertexCount(vesk::tyr3::u32 i) override { return vesk::tyr3::u32(polygons[i].size()); }
    void copyPolygon(vesk::tyr3::u32 i, std::vector<Vec3>& out) override { out = polygons[i]; }
    // Points into the stub's own storage, so it holds only until polygons is changed; neither
    // index is checked.
    const Vec3* getPolygonVertex(vesk::tyr3::u32 i, vesk::tyr3::u32 j) override { return &polygons[i][j]; }

    std::vector<Vertex> vertices;
    std::vector<Face> faces;
    bool answersRays = false;
    std::vector<std::vector<Vec3>> polygons;

private:
    struct Bounds
    {
        // Starts inside out so that the first vertex sets both ends. Without vertices it stays so,
        // and no ordinary segment hits.
        Vec3 min{1e30f, 1e30f, 1e30f};
        Vec3 max{-1e30f, -1e30f, -1e30f};
    };
    Bounds bounds;
    vesk::tyr3::BoundingBox box_;
    float radius;
};
} // namespace testsupport
