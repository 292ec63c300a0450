// CollisionMesh.Grid: the collision mesh of large, mostly horizontal triangle sets. The
// triangles are sorted into a two-level uniform grid over x and z: N x N top squares list
// cells, and each cell has its own M x M squares listing triangles. A segment query walks
// the squares it crosses front to back and stops at the first triangle hit.
//
// Block: u32 version 2, area (min x, min z, max x, max z), N, then counted arrays: the
// square table (N x N u32), the cell lists (u16, each ended by 65535), vertices (Vec3),
// triangles (3 u32 each), corner normals (Vec3), corner normal numbers (3 u32 each),
// materials (u8), face normals (Vec3), then the cells. Every table entry, list, marker and
// number must lie inside the arrays it refers to; reading refuses the block otherwise.
#pragma once

#include "geom/collision/CollisionInterfaces.h"
#include "geom/templates/GeometryInterfaces.h"

#include <vector>

namespace vesk::tyr3::geom
{
class CollisionBlockReader;
class CollisionBlockWriter;

struct CollisionGridCell
{
    float minX = 0.0f, minZ = 0.0f, maxX = 0.0f, maxZ = 0.0f;
    float squaresPerUnit = 0.0f;
    u32 squaresPerSide = 0;       // M
    bool shortLists = true;       // u16 lists ending with 65535, else u32 ending with 4294967295
    std::vector<u32> squareTable; // M x M starts in the lists
    std::vector<u16> shortTriangleLists;
    std::vector<u32> longTriangleLists;
};

// A square of a grid walk.
struct GridSquare
{
    i32 x = 0, z = 0;
    bool operator==(const GridSquare&) const = default;
};

// The squares from (x0, z0) to (x1, z1) in walk order: the first square, then per step
// along the major axis the square beside the line where it changes row (both beside a
// corner it passes exactly through), then the square on the line. The walk stops after
// limit squares.
void supercoverSquares(i32 x0, i32 z0, i32 x1, i32 z1, std::vector<GridSquare>& out,
                       std::size_t limit = std::size_t(-1));

class CollisionGrid final : public RefCounted<ICollisionGrid>
{
public:
    static constexpr u32 ClassId = CollisionMeshGridClassId;
    static constexpr u32 Version = 2;

    CollisionGrid() = default;
    CollisionGrid(const CollisionGrid&) = delete;
    CollisionGrid& operator=(const CollisionGrid&) = delete;

    IBase* queryInterface(u32 iid) override;
    // Uses only the transform's translation; triangles are one-sided. outExtra receives
    // direction . normal.
    bool intersectSegment(bool twoSided, const Mat4& transform, const Vec3& start, const Vec3& direction,
                          Vec3& outNormal, Vec3& outPoint, float& outExtra, float& outDepth,
                          u32* material) override;
    void setSmoothNormals(bool on) override { smoothNormals = on; }
    bool getSmoothNormals() override { return smoothNormals; }

    // A failed read leaves the grid as it was.
    bool read(io::Stream* stream);
    bool write(io::Stream* stream);

    // The grid's data, as a builder fills it (then validate()) or a read leaves it.
    struct Data
    {
        float minX = 0.0f, minZ = 0.0f, maxX = 0.0f, maxZ = 0.0f;
        u32 squaresPerSide = 0; // N
        std::vector<u32> squareTable;
        std::vector<u16> cellLists;
        std::vector<Vec3> vertices;
        std::vector<u32> triangles;
        std::vector<Vec3> cornerNormals;
        std::vector<u32> cornerNormalIndices;
        std::vector<u8> materials;
        std::vector<Vec3> faceNormals;
        std::vector<CollisionGridCell> cells;
    };
    // Takes the data when it is consistent; false (with a log line) otherwise.
    bool setData(Data data);
    const Data& getData() const { return grid; }

private:
    ~CollisionGrid() override = default;

    bool queryCell(const CollisionGridCell& cell, const Vec3& start, const Vec3& direction, Vec3& outNormal,
                   Vec3& outPoint, float& outExtra, float& outDepth, u32* material);
    bool testTriangle(u32 triangle, const Vec3& start, const Vec3& direction, Vec3& outNormal, Vec3& outPoint,
                      float& outExtra, float& outDepth, u32* material);

    class SerializablePart final : public InterfacePart<ISerializable, CollisionGrid>
    {
    public:
        using InterfacePart::InterfacePart;
        u32 getClassId() override { return ClassId; }
        bool read(io::Stream* stream) override { return owner.read(stream); }
        bool write(io::Stream* stream) override { return owner.write(stream); }
        bool isSerializable() override { return true; }
    };

    Data grid;
    bool smoothNormals = false;
    SerializablePart serializable{*this};
};

// Why the grid data cannot be trusted, or null when it can.
const char* findCollisionGridFault(const CollisionGrid::Data& data);
} // namespace vesk::tyr3::geom
