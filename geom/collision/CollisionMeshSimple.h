// CollisionMesh.Simple: a triangle set with its split-plane face tree, read from its stream
// block inside a mesh or tree file, answering segment queries for physics, projectiles,
// the editor and the AI.
//
// Block: u32 version 5, u32 V, V x {x, y, z, material}, u32 R, R x {3 u16 vertex numbers,
// u16}, then the face tree block (CollisionFaceTree). Every vertex number in the block
// must name a vertex.
#pragma once

#include "geom/collision/CollisionFaceTree.h"
#include "geom/collision/CollisionInterfaces.h"

#include "foundation/BoundingVolumes.h"
#include "geom/templates/GeometryInterfaces.h"

#include <array>
#include <vector>

namespace vesk::tyr3::geom
{
class CollisionMeshSimple final : public RefCounted<ICollisionMesh>
{
public:
    static constexpr u32 ClassId = CollisionMeshSimpleClassId;
    static constexpr u32 Version = 5;

    CollisionMeshSimple() = default;
    CollisionMeshSimple(const CollisionMeshSimple&) = delete;
    CollisionMeshSimple& operator=(const CollisionMeshSimple&) = delete;

    IBase* queryInterface(u32 iid) override;
    bool intersectSegment(bool twoSided, const Mat4& transform, const Vec3& start, const Vec3& direction,
                          Vec3& outNormal, Vec3& outPoint, float& outExtra, float& outDepth,
                          u32* material) override;
    // Ends at the first face the segment meets.
    bool meetsSegment(const Mat4& transform, const Vec3& start, const Vec3& direction) override;

    // The stream block. A failed read leaves the mesh as it was.
    bool read(io::Stream* stream);
    // Builds the mesh from triangles (three vertex numbers and a material each) with a
    // one-leaf face tree, for tools that write mesh files; false (the mesh unchanged) when a
    // vertex number is outside the vertices or the vertices are more than 16-bit numbers reach.
    bool setTriangles(const std::vector<CollisionVertex>& vertices,
                      const std::vector<std::array<u32, 4>>& triangles);
    bool write(io::Stream* stream);

    const BoundingBox& getBoundingBox() const { return box; }
    const std::vector<CollisionVertex>& getVertices() const { return vertices; }
    const std::vector<CollisionFaceRecord>& getFaceRecords() const { return records; }
    const CollisionFaceTree& getTree() const { return tree; }

private:
    ~CollisionMeshSimple() override = default;
    // The box around the vertices.
    void updateBox();
    // The segment in the mesh's own (unscaled) frame; false when it misses the box.
    bool toLocal(const Mat4& transform, const Vec3& start, const Vec3& direction, Vec3& localStart,
                 Vec3& localEnd) const;

    class DataPart final : public InterfacePart<ICollisionMeshData, CollisionMeshSimple>
    {
    public:
        using InterfacePart::InterfacePart;
        void setCollisionLod(i32) override {}
        i32 getCollisionLod() override { return 0; }
        i32 getCollisionLodCount() override { return 0; }
        u32 getVertexCount() override { return u32(owner.vertices.size()); }
        const CollisionVertex* getVertices() override { return owner.vertices.data(); }
        u32 getFaceCount() override { return u32(owner.records.size()); }
        const CollisionFaceRecord* getFaces() override { return owner.records.data(); }
    };
    class SerializablePart final : public InterfacePart<ISerializable, CollisionMeshSimple>
    {
    public:
        using InterfacePart::InterfacePart;
        u32 getClassId() override { return ClassId; }
        bool read(io::Stream* stream) override { return owner.read(stream); }
        bool write(io::Stream* stream) override { return owner.write(stream); }
        bool isSerializable() override { return true; }
    };

    BoundingBox box;
    std::vector<CollisionVertex> vertices;
    std::vector<CollisionFaceRecord> records;
    CollisionFaceTree tree;
    DataPart data{*this};
    SerializablePart serializable{*this};
};
} // namespace vesk::tyr3::geom
