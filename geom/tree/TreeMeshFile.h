// The TreeMesh file (".tm"): one tree as ready-made vertex and index data, its textured
// triangle runs ("clusters") in four parts, two boxes and an optional collision mesh.
// All numbers are little-endian, unpadded:
//
//   u32 version (3), u32 reserved, u32 orderingCount, box min xyz, max xyz,
//   crown box min xyz, max xyz,
//   4 x cluster list (leaves, trunk, sprites, spare): u32 count, count x
//       {u32 firstIndex, u32 triangleCount, u32 nameLength, name bytes},
//   u32 collisionClassId, [the collision mesh's own block when not 0],
//   u32 vertexCount, vertexCount x 44-byte vertex (format 0x2451),
//   u32 indexCount, indexCount x u16.
//
// The leaf and sprite clusters hold orderingCount copies of their triangles back to back,
// each sorted for one range of view directions; the trunk and the spare part hold one.
// The reader checks every count against the bytes left, every cluster's index range and
// every index against the vertex count, and accepts only the collision mesh classes: a
// damaged or hostile file is refused whole, never half-read.
//
//   TreeMeshFileData data;
//   if (readTreeMeshFile(stream, data, "TreeMesh/pine.tm")) ... data.vertices ...
#pragma once

#include "foundation/BoundingVolumes.h"
#include "foundation/IBase.h"
#include "foundation/Types.h"
#include "world/GeometryContracts.h"

#include <string>
#include <vector>

namespace vesk::tyr3::io
{
class Stream;
}

namespace vesk::tyr3::geom
{
constexpr u32 TreeMeshFileVersion = 3;
constexpr u32 TreeMeshVertexFormat = 0x2451;
constexpr u32 TreeMeshVertexBytes = 44;
constexpr u32 TreeMeshPartCount = 4;
// Longest texture name a cluster may carry.
constexpr u32 MaxTreeTextureName = 1024;

enum TreeMeshPart : u32
{
    TreePartLeaves = 0,
    TreePartTrunk = 1,
    TreePartSprites = 2,
    TreePartSpare = 3,
};

// A cluster as the file holds it.
struct TreeClusterRecord
{
    u32 firstIndex = 0;
    u32 triangleCount = 0;
    std::string textureName;
};

// True for the parts whose clusters hold one ordering per view range.
inline bool treePartHasOrderings(u32 part)
{
    return part == TreePartLeaves || part == TreePartSprites;
}

// The first index of ordering k of a cluster (the trunk and the spare part have one).
inline u64 treeOrderingStart(const TreeClusterRecord& c, u32 ordering)
{
    return u64(c.firstIndex) + 3ull * u64(ordering) * c.triangleCount;
}

struct TreeMeshFileData
{
    u32 version = 0;
    u32 reserved = 0;
    u32 orderingCount = 1;
    BoundingBox box;
    BoundingBox crownBox;
    std::vector<TreeClusterRecord> parts[TreeMeshPartCount];
    u32 collisionClassId = 0;
    RefPtr<ICollisionMesh> collision; // null when the file has none
    std::vector<u8> vertices;         // 44 bytes each
    std::vector<u16> indexes;

    u32 vertexCount() const { return u32(vertices.size() / TreeMeshVertexBytes); }
};

// Reads a whole file; false with a log line naming `what` when the file is refused. A
// version other than 3 is refused without a log line (an old or foreign file).
bool readTreeMeshFile(io::Stream* stream, TreeMeshFileData& data, const std::string& what);

// The billboard half size of a bounding box: x the horizontal reach from the vertical axis,
// y half the height, z 0.
Vec3 treeBillboardHalfSize(const BoundingBox& box);
} // namespace vesk::tyr3::geom
