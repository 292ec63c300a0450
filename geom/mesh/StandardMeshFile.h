// The StandardMesh file (".sm"): the pieces of its layout that the template's reader steps,
// the file scanner of the fuzz target and the writer share. All numbers are little-endian,
// unpadded; a string is a u32 length and its characters.
//
//   u32 version (8..10), u32 reserved, box min xyz, box max xyz, [v10: u8 firstLodOnly],
//   u32 collisionCount, collisionCount x object record,
//   u32 lodCount, lodCount x LOD block,
//   [v9+: u32 hasShadowLods, [u32 shadowLodCount, shadowLodCount x LOD block], object record]
//
//   LOD block: u32 materialCount, materialCount x header, then each material's
//              vertexCount x vertexStride bytes of vertices and indexCount x u16 indexes.
//   object record: u32 present, [u32 classId, the object's own stream block].
//
// Every count is checked against the bytes the stream still holds before anything is
// sized by it, indexes must name a vertex of their material, and an object record may
// only name the collision or portal classes: a damaged or hostile file is refused.
#pragma once

#include "foundation/BoundingVolumes.h"
#include "foundation/Types.h"

#include <string>
#include <vector>

namespace vesk::tyr3::io
{
class Stream;
}

namespace vesk::tyr3::geom
{
class CollisionBlockReader;

constexpr u32 StandardMeshFirstVersion = 8;
constexpr u32 StandardMeshLastVersion = 10;
// The LOD distance table has ten entries: a file with more LODs is refused.
constexpr u32 MaxMeshLods = 10;
// Longest shader name a material may carry.
constexpr u32 MaxMeshShaderName = 1024;

// Material flag bits.
constexpr u32 MeshMaterialTableFlag = 1;   // entered in the template's per-LOD material table
constexpr u32 MeshMaterialTranslucent = 4; // drawn in the translucent pass, left out of merges

// One material header as the file holds it.
struct MeshMaterialHeader
{
    std::string shaderName;
    u32 values[3] = {};
    u32 primitiveType = 0;
    u32 vertexFormat = 0;
    u32 vertexStride = 0;
    u32 vertexCount = 0;
    u32 indexCount = 0;
    u32 flags = 0;

    u64 dataBytes() const { return u64(vertexCount) * vertexStride + u64(indexCount) * 2; }
};

// Bytes of a header with an empty shader name.
constexpr u32 MeshMaterialHeaderMinBytes = 4 + 12 + 6 * 4 + 4;

// The header fields (1 to 5) of a file.
struct MeshFileHeader
{
    u32 version = 0;
    u32 reserved = 0;
    BoundingBox box;
    u8 firstLodOnly = 0;
    bool hasFirstLodOnly = false; // version 10
};

bool isStandardMeshVersion(u32 version);
// Reads fields 1 to 5; false with a log line for another version or a short file.
bool readMeshFileHeader(CollisionBlockReader& in, MeshFileHeader& header, const std::string& what);

// A count field whose elements take at least minBytes each; false (log line) when it is
// larger than the data left or than limit.
bool readMeshCount(CollisionBlockReader& in, u32 minBytes, u32 limit, u32& count, const char* field,
                   const std::string& what);

// The material headers of one LOD block (count already read); false (log line) when a
// header is cut short or its data would run past the end of the stream.
bool readMeshMaterialHeaders(CollisionBlockReader& in, u32 count, std::vector<MeshMaterialHeader>& headers,
                             const std::string& what);

// One material's vertex and index data: indexes that name no vertex refuse the file.
bool readMeshMaterialData(CollisionBlockReader& in, const MeshMaterialHeader& header,
                          std::vector<u8>& vertices, std::vector<u8>& indexes, const std::string& what);
// Passes over one material's data.
bool skipMeshMaterialData(CollisionBlockReader& in, const MeshMaterialHeader& header,
                          const std::string& what);

// The classes an object record may name.
bool isMeshCollisionClass(u32 classId);
bool isMeshPortalClass(u32 classId);

// What a full walk of a file found.
struct MeshFileSummary
{
    MeshFileHeader header;
    u32 collisionMeshes = 0;
    u32 lods = 0;
    u32 shadowLods = 0;
    bool portal = false;
    u32 materials = 0;
    u32 vertices = 0;
};

// Walks a whole file with the collision and portal classes reading their own blocks,
// as the template reads it but without a renderer: true when the template would accept
// it. The fuzz target runs it.
bool scanStandardMeshFile(io::Stream* stream, MeshFileSummary& summary);
} // namespace vesk::tyr3::geom
