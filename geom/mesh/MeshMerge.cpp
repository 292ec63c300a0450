/*
 * Joins the opaque materials of a level in two passes: the first compares layouts and counts
 * vertices, the second appends the bytes and shifts the indexes. Every failure is decided before
 * anything is appended, so a false return leaves the result empty. A level with nothing to join
 * still succeeds, with zero vertices.
 */
#include "geom/mesh/MeshMerge.h"

#include "foundation/ByteOrder.h"
#include "foundation/Log.h"
#include "geom/mesh/StandardMeshFile.h"

namespace vesk::tyr3::geom
{
namespace
{
// Needs the in-memory vertex bytes, so merging has to run before they are moved into renderer
// blocks.
bool takesPartInMerge(const MeshMaterial& m)
{
    return !m.vertexData.empty() && (m.flags & MeshMaterialTranslucent) == 0;
}
} // namespace

bool mergeMeshLod(const MeshLod& lod, MergedMeshLod& out, const std::string& templateName)
{
    out = {};
    if (lod.empty()) return false;
    const MeshMaterial* layout = nullptr;
    u64 vertexTotal = 0;
    for (const MeshMaterial& m : lod)
    {
        if (!takesPartInMerge(m)) continue;
        if (layout && (layout->vertexStride != m.vertexStride || layout->vertexFormat != m.vertexFormat))
        {
            KV_LOG_ERROR << templateName << ": materials of vertex layouts " << layout->vertexFormat << "/"
                         << layout->vertexStride << " and " << m.vertexFormat << "/" << m.vertexStride
                         << " are not merged";
            return false;
        }
        layout = layout ? layout : &m;
        vertexTotal += m.vertexCount;
    }
    // Exactly 65536 vertices still fit, since the highest index is then 65535.
    if (vertexTotal > 65536)
    {
        KV_LOG_ERROR << templateName << ": " << vertexTotal
                     << " vertices are too many for one merged material";
        return false;
    }
    out.vertexFormat = layout ? layout->vertexFormat : lod.front().vertexFormat;
    out.vertexStride = layout ? layout->vertexStride : lod.front().vertexStride;
    const MeshMaterial* largest = nullptr;
    u32 base = 0;
    for (const MeshMaterial& m : lod)
    {
        if (!takesPartInMerge(m)) continue;
        out.vertices.insert(out.vertices.end(), m.vertexData.begin(), m.vertexData.end());
        for (std::size_t i = 0; i + 1 < m.indexData.size(); i += 2)
        {
            u8 bytes[2];
            // If the materials before hold 100 vertices, index 5 becomes 105. The total checked
            // above keeps valid indexes within 16 bits.
            writeLE16(bytes, u32(readLE16(m.indexData.data() + i)) + base);
            out.indexes.insert(out.indexes.end(), bytes, bytes + 2);
        }
        base += m.vertexCount;
        if (!largest || m.vertexData.size() > largest->vertexData.size()) largest = &m;
    }
    // Shader choice counts all materials of the level, translucent ones included: five or more
    // take the simplified shader, fewer take that of the opaque material with the most vertex
    // bytes.
    out.vertexCount = base;
    out.indexCount = u32(out.indexes.size() / 2);
    // With no opaque material the first keeps its own shader.
    out.shaderName = lod.size() > 4 ? SimplifiedMeshShaderName
                     : largest      ? largest->shaderName
                                    : lod.front().shaderName;
    return true;
}
} // namespace vesk::tyr3::geom
