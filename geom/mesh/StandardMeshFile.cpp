/*
 * Reads the StandardMesh layout piece by piece and refuses data that does not add up. The helpers
 * share one CollisionBlockReader, so each must be called at the point of the stream where its
 * piece begins, and a false result means the walk has to stop. A LOD block is read in three steps:
 * the material count, all the headers, then each material's data in header order.
 * scanStandardMeshFile joins the steps into a walk of the file and adds up what it met in a
 * summary.
 */
#include "geom/mesh/StandardMeshFile.h"

#include "foundation/ByteOrder.h"
#include "foundation/Log.h"
#include "geom/collision/CollisionGrid.h"
#include "geom/collision/CollisionMeshSimple.h"
#include "geom/collision/CollisionStream.h"
#include "geom/collision/PortalMesh.h"
#include "io/Stream.h"

#include <cstring>

namespace vesk::tyr3::geom
{
bool isStandardMeshVersion(u32 version)
{
    return version >= StandardMeshFirstVersion && version <= StandardMeshLastVersion;
}

bool readMeshFileHeader(CollisionBlockReader& in, MeshFileHeader& header, const std::string& what)
{
    header.version = in.u32v();
    header.reserved = in.u32v();
    // Tested before the version is judged, so that a file too short to hold these fields is not
    // reported as one of the wrong version.
    if (!in.ok()) return false;
    if (!isStandardMeshVersion(header.version))
    {
        KV_LOG_ERROR << what << ": mesh file version " << header.version << " is not 8, 9 or 10";
        return false;
    }
    u8 box[24];
    if (!in.bytes(box, 24) || !AABB::fromBytes(box, 24, header.box)) return false;
    // Versions 8 and 9 have no such byte and leave firstLodOnly untouched, so the caller should
    // pass a fresh header, where it is 0.
    header.hasFirstLodOnly = header.version == 10;
    if (header.hasFirstLodOnly) header.firstLodOnly = in.u8v();
    return in.ok();
}

bool readMeshCount(CollisionBlockReader& in, u32 minBytes, u32 limit, u32& count, const char* field,
                   const std::string& what)
{
    count = in.u32v();
    if (!in.ok()) return false;
    // The product is taken in 64 bits. With 4 bytes per element a count of 0x40000001 needs
    // 0x100000004 bytes, which would wrap to 4 in 32 bits and pass the test.
    if (count > limit || u64(count) * minBytes > u64(in.left()))
    {
        KV_LOG_ERROR << what << ": " << field << " " << count << " is more than the file holds";
        in.fail("count too large");
        return false;
    }
    return true;
}

bool readMeshMaterialHeaders(CollisionBlockReader& in, u32 count, std::vector<MeshMaterialHeader>& headers,
                             const std::string& what)
{
    // Sizes the list by a count from the file, so readMeshCount must have checked that count
    // against the remaining bytes first.
    headers.assign(count, {});
    u64 dataBytes = 0;
    for (MeshMaterialHeader& h : headers)
    {
        h.shaderName = in.text(MaxMeshShaderName);
        for (u32& v : h.values)
            v = in.u32v();
        h.primitiveType = in.u32v();
        h.vertexFormat = in.u32v();
        h.vertexStride = in.u32v();
        h.vertexCount = in.u32v();
        h.indexCount = in.u32v();
        h.flags = in.u32v();
        if (!in.ok())
        {
            KV_LOG_ERROR << what << ": a material header is cut short (" << in.reason() << ")";
            return false;
        }
        // All headers come before any data, so the sizes are summed here and compared with the
        // bytes left after the last header. A material with 100 vertices of 32 bytes and 300
        // indexes adds 3200 + 600 = 3800.
        dataBytes += h.dataBytes();
    }
    if (dataBytes > u64(in.left()))
    {
        KV_LOG_ERROR << what << ": the materials' data (" << dataBytes
                     << " bytes) runs past the end of the file";
        in.fail("material data too large");
        return false;
    }
    return true;
}

bool readMeshMaterialData(CollisionBlockReader& in, const MeshMaterialHeader& header,
                          std::vector<u8>& vertices, std::vector<u8>& indexes, const std::string& what)
{
    const u64 vertexBytes = u64(header.vertexCount) * header.vertexStride;
    const u64 indexBytes = u64(header.indexCount) * 2;
    // Checked before the buffers are resized, so a header with huge counts is refused without
    // allocating for them.
    if (vertexBytes + indexBytes > u64(in.left()))
    {
        KV_LOG_ERROR << what << ": material data runs past the end of the file";
        in.fail("material data too large");
        return false;
    }
    vertices.resize(std::size_t(vertexBytes));
    indexes.resize(std::size_t(indexBytes));
    if (!in.bytes(vertices.data(), u32(vertexBytes)) || !in.bytes(indexes.data(), u32(indexBytes)))
        return false;
    // The index buffer holds raw little-endian bytes, two per index. With 24 vertices the indexes
    // 0 to 23 pass and 24 is refused; with no vertices, any index refuses the material.
    for (u64 i = 0; i < header.indexCount; ++i)
        if (readLE16(indexes.data() + 2 * i) >= header.vertexCount)
        {
            KV_LOG_ERROR << what << ": index " << readLE16(indexes.data() + 2 * i) << " of material \""
                         << header.shaderName << "\" names no vertex (" << header.vertexCount << " vertices)";
            in.fail("index out of range");
            return false;
        }
    return true;
}

// Only moves the stream on: the indexes of skipped data are not compared with the vertex count.
bool skipMeshMaterialData(CollisionBlockReader& in, const MeshMaterialHeader& header, const std::string& what)
{
    if (in.skip(header.dataBytes())) return true;
    KV_LOG_ERROR << what << ": material data runs past the end of the file";
    return false;
}

bool isMeshCollisionClass(u32 classId)
{
    return classId == CollisionMeshSimpleClassId || classId == CollisionMeshGridClassId;
}

bool isMeshPortalClass(u32 classId)
{
    return classId == PortalMeshClassId;
}

namespace
{
// An object record as the scanner reads it: the named class reads its own block.
bool scanMeshObjectRecord(CollisionBlockReader& in, io::Stream* stream, bool portal, bool& present)
{
    present = in.u32v() != 0;
    // One return covers two cases: a failed read answers false, while an absent object is valid
    // and answers true with present false.
    if (!in.ok() || !present) return in.ok();
    const u32 classId = in.u32v();
    if (!in.ok()) return false;
    if (portal ? !isMeshPortalClass(classId) : !isMeshCollisionClass(classId))
    {
        KV_LOG_ERROR << "mesh scan: class id " << classId << " is not a " << (portal ? "portal" : "collision")
                     << " mesh class";
        return false;
    }
    // The object is a temporary that reads its block to check it and to move the stream past it,
    // and is then released. It reads from the stream directly and not through the reader, so this
    // works only while the reader holds no bytes read ahead.
    if (classId == CollisionMeshSimpleClassId)
        return RefPtr<CollisionMeshSimple>(new CollisionMeshSimple)->read(stream);
    if (classId == CollisionMeshGridClassId) return RefPtr<CollisionGrid>(new CollisionGrid)->read(stream);
    return RefPtr<PortalMesh>(new PortalMesh)->read(stream);
}

bool scanMeshLod(CollisionBlockReader& in, MeshFileSummary& summary, bool readData, u32& lastVertexCount)
{
    const std::string what = "mesh scan";
    u32 count = 0;
    if (!readMeshCount(in, MeshMaterialHeaderMinBytes, 0xffffffffu, count, "materialCount", what))
        return false;
    std::vector<MeshMaterialHeader> headers;
    if (!readMeshMaterialHeaders(in, count, headers, what)) return false;
    std::vector<u8> vertices, indexes;
    for (const MeshMaterialHeader& h : headers)
    {
        if (!(readData ? readMeshMaterialData(in, h, vertices, indexes, what)
                       : skipMeshMaterialData(in, h, what)))
            return false;
        // Ends up as the count of the LOD's last material, not the LOD's total. A LOD without
        // materials leaves the caller's starting value in place.
        lastVertexCount = h.vertexCount;
        summary.materials += 1;
        summary.vertices += h.vertexCount;
    }
    return true;
}
} // namespace

bool scanStandardMeshFile(io::Stream* stream, MeshFileSummary& summary)
{
    summary = {};
    CollisionBlockReader in(stream);
    const std::string what = "mesh scan";
    if (!readMeshFileHeader(in, summary.header, what)) return false;
    u32 count = 0;
    // The least an object record takes is 4 bytes, its present field, hence the minimum size given
    // here.
    if (!readMeshCount(in, 4, 0xffffffffu, count, "collisionCount", what)) return false;
    for (u32 i = 0; i < count; ++i)
    {
        bool present = false;
        if (!scanMeshObjectRecord(in, stream, false, present)) return false;
        summary.collisionMeshes += present ? 1 : 0;
    }
    if (!readMeshCount(in, 4, MaxMeshLods, summary.lods, "lodCount", what)) return false;
    bool skipping = false;
    for (u32 i = 0; i < summary.lods; ++i)
    {
        // A large starting value, so that a LOD without materials does not count as a small one
        // below.
        u32 lastVertexCount = 9999999;
        if (!scanMeshLod(in, summary, !skipping, lastVertexCount)) return false;
        // Takes effect from the next LOD and stays on. If the last materials of three LODs have
        // 500, 80 and 60 vertices, the first two are read and the third is skipped, though its
        // materials and vertices still enter the summary.
        skipping = skipping || summary.header.firstLodOnly != 0 || lastVertexCount < 100;
    }
    if (summary.header.version < 9) return true;
    const u32 hasShadowLods = in.u32v();
    if (!in.ok()) return false;
    if (hasShadowLods != 0)
    {
        if (!readMeshCount(in, 4, 0xffffffffu, summary.shadowLods, "shadowLodCount", what)) return false;
        for (u32 i = 0; i < summary.shadowLods; ++i)
        {
            u32 lastVertexCount = 0;
            if (!scanMeshLod(in, summary, true, lastVertexCount)) return false;
        }
    }
    // From version 9 on the portal record is there even when the file has no shadow LODs.
    return scanMeshObjectRecord(in, stream, true, summary.portal);
}
} // namespace vesk::tyr3::geom
