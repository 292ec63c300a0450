/*
 * Reads a tree file front to back in one pass: header and boxes, four cluster lists, an optional
 * collision block, vertices, then indexes. A small reader and the collision mesh classes take
 * turns on the same stream, so the order of the reads is the file format itself. Counts are held
 * against the bytes left before memory is taken for them. Cluster ranges wait until the end,
 * because the index array they point into comes last. After a false result the output holds
 * whatever was read so far, so use it only after true.
 */
#include "geom/tree/TreeMeshFile.h"

#include "foundation/ByteOrder.h"
#include "foundation/Log.h"
#include "geom/collision/CollisionGrid.h"
#include "geom/collision/CollisionMeshSimple.h"
#include "geom/collision/CollisionStream.h"
#include "geom/mesh/StandardMeshFile.h"

#include <algorithm>
#include <cmath>

namespace vesk::tyr3::geom
{
namespace
{
// The collision mesh the file names, reading its own block; null (log line) when the class
// is no collision mesh class or its block does not read.
RefPtr<ICollisionMesh> readTreeCollision(u32 classId, io::Stream* stream, const std::string& what)
{
    // The file must not pick any class of the registry.
    if (!isMeshCollisionClass(classId))
    {
        KV_LOG_ERROR << what << ": class id " << classId << " is not a collision mesh class";
        return {};
    }
    // Every accepted class other than the simple mesh is read as a grid, so a further class let
    // through by isMeshCollisionClass needs its own branch here.
    if (classId == CollisionMeshSimpleClassId)
    {
        RefPtr<CollisionMeshSimple> mesh(new CollisionMeshSimple);
        if (mesh->read(stream)) return RefPtr<ICollisionMesh>(mesh.detach());
    }
    else
    {
        RefPtr<CollisionGrid> grid(new CollisionGrid);
        if (grid->read(stream)) return RefPtr<ICollisionMesh>(grid.detach());
    }
    KV_LOG_ERROR << what << ": the collision mesh block does not read";
    return {};
}

bool readTreeClusters(CollisionBlockReader& in, std::vector<TreeClusterRecord>& list, const std::string& what)
{
    // The size test is done in 64 bits: a count of 0x40000000 times 12 would wrap to 0 in 32 bits
    // and pass.
    const u32 count = in.u32v();
    if (!in.ok()) return false;
    // A record takes at least 12 bytes.
    if (u64(count) * 12 > in.left())
    {
        KV_LOG_ERROR << what << ": cluster count " << count << " is more than the file holds";
        return false;
    }
    list.assign(count, {});
    for (TreeClusterRecord& c : list)
    {
        c.firstIndex = in.u32v();
        c.triangleCount = in.u32v();
        // Read as signed, so 0xFFFFFFFF becomes -1. Zero and negative lengths mean an empty name
        // with no bytes after it.
        const i32 length = i32(in.u32v());
        if (!in.ok()) break;
        if (length <= 0) continue;
        if (u32(length) > MaxTreeTextureName || u32(length) > in.left())
        {
            KV_LOG_ERROR << what << ": a texture name of " << length << " bytes is longer than allowed";
            return false;
        }
        c.textureName.assign(std::size_t(length), '\0');
        in.bytes(c.textureName.data(), u32(length));
    }
    if (!in.ok()) KV_LOG_ERROR << what << ": a cluster list is cut short";
    return in.ok();
}

// Every cluster's orderings must lie inside the index array.
bool checkTreeClusters(const TreeMeshFileData& data, const std::string& what)
{
    for (u32 p = 0; p < TreeMeshPartCount; ++p)
        for (const TreeClusterRecord& c : data.parts[p])
        {
            // Asking for the start of the ordering after the last one gives the end of the
            // cluster. First index 30 with 10 triangles and 4 orderings ends at 30 + 3 x 4 x 10 =
            // 150, so 150 indexes are just enough.
            const u32 orderings = treePartHasOrderings(p) ? data.orderingCount : 1;
            if (treeOrderingStart(c, orderings) <= data.indexes.size()) continue;
            KV_LOG_ERROR << what << ": cluster \"" << c.textureName << "\" of part " << p << " (first index "
                         << c.firstIndex << ", " << c.triangleCount << " triangles x " << orderings
                         << ") runs past the " << data.indexes.size() << " indexes";
            return false;
        }
    return true;
}
} // namespace

bool readTreeMeshFile(io::Stream* stream, TreeMeshFileData& data, const std::string& what)
{
    // Clears what an earlier read left, so a reused object cannot keep old clusters or an old
    // collision mesh.
    data = {};
    CollisionBlockReader in(stream);
    data.version = in.u32v();
    if (!in.ok() || data.version != TreeMeshFileVersion) return false;
    data.reserved = in.u32v();
    data.orderingCount = in.u32v();
    u8 boxes[48];
    // Both boxes come in one 48-byte read, 24 bytes each: six floats, min before max.
    if (!in.bytes(boxes, 48) || !AABB::fromBytes(reinterpret_cast<const u8(&)[24]>(boxes[0]), 24, data.box) ||
        !AABB::fromBytes(reinterpret_cast<const u8(&)[24]>(boxes[24]), 24, data.crownBox))
    {
        KV_LOG_ERROR << what << ": the file header is cut short";
        return false;
    }
    // The drawing picks one of the orderings: a file with none has nothing to pick.
    if (data.orderingCount == 0)
    {
        KV_LOG_ERROR << what << ": the ordering count is 0";
        return false;
    }
    for (auto& part : data.parts)
        if (!readTreeClusters(in, part, what)) return false;
    data.collisionClassId = in.u32v();
    if (!in.ok()) return false;
    if (data.collisionClassId != 0)
    {
        // The block carries no length in this file, so its own reader must stop exactly at its end
        // for the vertex count to be found next.
        data.collision = readTreeCollision(data.collisionClassId, stream, what);
        if (!data.collision) return false;
    }
    const u32 vertexCount = in.u32v();
    if (!in.ok() || u64(vertexCount) * TreeMeshVertexBytes > in.left())
    {
        KV_LOG_ERROR << what << ": vertex count " << vertexCount << " is more than the file holds";
        return false;
    }
    data.vertices.resize(std::size_t(vertexCount) * TreeMeshVertexBytes);
    if (!in.bytes(data.vertices.data(), u32(data.vertices.size()))) return false;
    const u32 indexCount = in.u32v();
    if (!in.ok() || u64(indexCount) * 2 > in.left())
    {
        KV_LOG_ERROR << what << ": index count " << indexCount << " is more than the file holds";
        return false;
    }
    data.indexes.resize(indexCount);
    // Each index is tested as it is read: with 100 vertices, 99 passes and 100 is refused. With no
    // vertices, only an empty index list passes.
    for (u16& index : data.indexes)
    {
        index = in.u16v();
        if (index < vertexCount) continue;
        KV_LOG_ERROR << what << ": index " << index << " names no vertex (" << vertexCount << " vertices)";
        return false;
    }
    return in.ok() && checkTreeClusters(data, what);
}

Vec3 treeBillboardHalfSize(const BoundingBox& box)
{
    // Measured from the vertical axis, not from the box centre: x from -2 to 3 with z from -1 to 1
    // gives 3, not 2.5.
    const float reach = std::max(
        {0.0f, std::fabs(box.min.x), std::fabs(box.min.z), std::fabs(box.max.x), std::fabs(box.max.z)});
    return Vec3(reach, (box.max.y - box.min.y) * 0.5f, 0.0f);
}
} // namespace vesk::tyr3::geom
