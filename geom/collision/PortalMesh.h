// PortalMesh.standard: the flat portal polygons a mesh carries for the portal system and
// the AI. It answers questions about the polygons and finds where a segment crosses them,
// through a face tree over a fan triangulation of the polygons (face material = polygon
// number).
//
// Block: u32 version (4 written), u32 P, per polygon u32 n and n x {x, y, z}, then from
// version 2 on the face tree block. Versions before 4 have their tree built at load.
#pragma once

#include "geom/collision/CollisionFaceTree.h"
#include "geom/collision/CollisionInterfaces.h"

#include "foundation/BoundingVolumes.h"
#include "geom/templates/GeometryInterfaces.h"

#include <vector>

namespace vesk::tyr3::geom
{
class PortalMesh final : public RefCounted<IPortalMesh>
{
public:
    static constexpr u32 ClassId = PortalMeshClassId;
    static constexpr u32 Version = 4;
    // Building stops after this many rounds of the extent loop (6400 units per axis).
    static constexpr u32 MaxExtentRounds = 64;
    // Coordinates beyond this are refused at load: the build's candidate planes lie one unit
    // apart across the whole box.
    static constexpr float MaxCoordinate = 1.0e6f;

    PortalMesh() = default;
    PortalMesh(const PortalMesh&) = delete;
    PortalMesh& operator=(const PortalMesh&) = delete;

    IBase* queryInterface(u32 iid) override;
    u32 getPolygonCount() override { return u32(polygons.size()); }
    u32 getPolygonVertexCount(u32 polygon) override { return u32(polygons[polygon].size()); }
    void copyPolygon(u32 polygon, std::vector<Vec3>& out) override;
    const Vec3* getPolygonVertex(u32 polygon, u32 vertex) override { return &polygons[polygon][vertex]; }

    // Reading fails (with a log line, the mesh unchanged) on a block it cannot trust.
    bool read(io::Stream* stream);
    bool write(io::Stream* stream);
    bool intersectSegment(u32& outPolygon, Vec3& outNormal, Vec3& outPoint, float& outDepth,
                          const Mat4& transform, const Vec3& pointA, const Vec3& pointB, bool forward);

    // Replaces the polygons and builds the tree (what a version 1 block does).
    void setPolygons(const std::vector<std::vector<Vec3>>& newPolygons);
    const BoundingBox& getBoundingBox() const { return box; }
    const CollisionFaceTree& getTree() const { return tree; }

private:
    ~PortalMesh() override = default;

    void computeBox();
    void buildTree();
    bool treeMatchesPolygons() const;

    class CollisionPart final : public InterfacePart<IPortalMeshCollision, PortalMesh>
    {
    public:
        using InterfacePart::InterfacePart;
        bool intersectSegment(u32& outPolygon, Vec3& outNormal, Vec3& outPoint, float& outDepth,
                              const Mat4& transform, const Vec3& pointA, const Vec3& pointB,
                              bool forward) override
        {
            return owner.intersectSegment(outPolygon, outNormal, outPoint, outDepth, transform, pointA,
                                          pointB, forward);
        }
    };
    class SerializablePart final : public InterfacePart<ISerializable, PortalMesh>
    {
    public:
        using InterfacePart::InterfacePart;
        u32 getClassId() override { return ClassId; }
        bool read(io::Stream* stream) override { return owner.read(stream); }
        bool write(io::Stream* stream) override { return owner.write(stream); }
        bool isSerializable() override { return true; }
    };

    CollisionFaceTree tree;
    BoundingBox box;
    std::vector<std::vector<Vec3>> polygons;
    CollisionPart collision{*this};
    SerializablePart serializable{*this};
};

// The water record of the current terrain, or null.
void* getTerrainRecord();
} // namespace vesk::tyr3::geom
