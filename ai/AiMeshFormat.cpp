// The AI mesh file's name and byte layout: kept apart from the file access so that the fuzz
// target builds them alone.
#include "ai/AiMeshFile.h"

#include "foundation/ByteOrder.h"
#include "foundation/Log.h"
#include "foundation/PathRules.h"
#include "world/GeometryContracts.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vesk::tyr3::ai
{
namespace
{
// The bits are taken over unchanged, so every float pattern, infinities and not a number included,
// survives a write and a read.
f32 readFloat(const u8* p)
{
    return std::bit_cast<f32>(readLE32(p));
}
} // namespace

// Only the last underscore counts: "house_big_m1" gives "house_big". The result views the caller's
// characters and must not outlive them.
std::string_view aiMeshBaseName(std::string_view geometryTemplateName)
{
    const size_t underscore = geometryTemplateName.rfind('_');
    return underscore == std::string_view::npos ? geometryTemplateName
                                                : geometryTemplateName.substr(0, underscore);
}

std::string aiMeshName(std::string_view fileName)
{
    return std::string(aiMeshBaseName(fileName)) + "_a1";
}

std::optional<std::string> aiMeshFileName(std::string_view geometryTemplateName)
{
    // The check covers the part of the name that goes into the path; aiMeshName derives the same
    // base again below and adds only fixed text.
    const std::string_view base = aiMeshBaseName(geometryTemplateName);
    // Sub-folders are allowed; nothing that leaves "AIMeshes/".
    if (const PathFault fault = findRelativePathFault(base); fault != PathFault::None)
    {
        KV_LOG_AT(LogWarning) << "AI mesh of geometry \"" << geometryTemplateName << "\" refused: its name "
                              << pathFaultText(fault);
        return std::nullopt;
    }
    return "AIMeshes/" + aiMeshName(geometryTemplateName) + ".aim";
}

AiMeshParse parseAiMesh(std::span<const u8> bytes)
{
    AiMeshParse result;
    if (bytes.size() < 2) return result;
    result.declaredCount = readLE16(bytes.data());
    // The division drops a partial triangle at the end: 82 bytes hold (82 - 2) / 36 = 2 whole
    // ones. With a declared count of 3, two are returned and complete is false.
    const size_t present = (bytes.size() - 2) / AiMeshTriangleSize;
    // Taking the smaller number keeps p inside the bytes and the allocation in proportion to them.
    // Bytes past the declared count are ignored and do not clear complete.
    const size_t count = std::min<size_t>(result.declaredCount, present);
    result.complete = count == result.declaredCount;
    result.triangles.resize(count);
    const u8* p = bytes.data() + 2;
    for (AiMeshTriangle& t : result.triangles)
        for (Vec3& corner : t.corners)
        {
            corner = Vec3(readFloat(p), readFloat(p + 4), readFloat(p + 8));
            p += 12;
        }
    return result;
}

std::vector<u8> writeAiMesh(std::span<const AiMeshTriangle> triangles)
{
    // The stored count is 16 bits wide. The same cut number sizes the body, so the two agree even
    // for a longer list.
    const size_t count = std::min<size_t>(triangles.size(), 0xFFFF);
    std::vector<u8> out(2 + count * AiMeshTriangleSize);
    u8* p = out.data();
    writeLE16(p, u32(count));
    p += 2;
    for (size_t i = 0; i < count; ++i)
        for (const Vec3& c : triangles[i].corners)
            for (const f32 v : {c.x, c.y, c.z})
            {
                writeLE32(p, std::bit_cast<u32>(v));
                p += 4;
            }
    return out;
}
std::optional<std::vector<AiMeshTriangle>> aiMeshTriangles(geom::ICollisionMeshData& mesh, const std::string& name)
{
    const u32 faceCount = mesh.getFaceCount();
    // Refused here, since writeAiMesh would drop the surplus silently. A mesh without faces is no
    // failure and gives an empty list.
    if (faceCount > 0xFFFF)
    {
        KV_LOG_ERROR << "AI mesh " << name << ": " << faceCount << " triangles, more than an AI mesh file holds (65535)";
        return std::nullopt;
    }
    const u32 vertexCount = mesh.getVertexCount();
    const geom::CollisionFaceRecord* faces = mesh.getFaces();
    const geom::CollisionVertex* vertices = mesh.getVertices();
    std::vector<AiMeshTriangle> triangles(faceCount);
    for (u32 i = 0; i < faceCount; ++i)
        for (u32 c = 0; c < 3; ++c)
        {
            const u16 v = faces[i].vertices[c];
            // Has to precede the read of vertices[v]. One bad index discards the whole mesh, so a
            // caller never gets a partly filled list.
            if (v >= vertexCount)
            {
                KV_LOG_ERROR << "AI mesh " << name << ": triangle " << i << " names vertex " << v << " of "
                             << vertexCount;
                return std::nullopt;
            }
            triangles[i].corners[c] = vertices[v].position();
        }
    return triangles;
}
} // namespace vesk::tyr3::ai
