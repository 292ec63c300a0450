// Merging the materials of one level of detail into one (the "simplifyMeshes" setting):
// the vertices of every opaque material one after the other, their indexes moved by the
// vertices before them, one draw call for the whole LOD. Translucent materials are left
// out. A LOD whose materials differ in vertex layout, or that would need more vertices
// than 16-bit indexes reach, is not merged.
//
//   MergedMeshLod merged;
//   if (mergeMeshLod(lod, merged, "bunker")) ... one vertex and one index block from merged
#pragma once

#include "geom/mesh/MeshMaterial.h"

#include <string>
#include <vector>

namespace vesk::tyr3::geom
{
constexpr const char* SimplifiedMeshShaderName = "/StandardMesh/SimplifiedMesh/SimplifiedMesh_Material0";

struct MergedMeshLod
{
    std::vector<u8> vertices;
    std::vector<u8> indexes; // little-endian u16
    u32 vertexCount = 0;
    u32 indexCount = 0;
    u32 vertexFormat = 0;
    u32 vertexStride = 0;
    std::string shaderName;
};

// Merges the kept data of the LOD's materials; false (with a log line naming the template)
// when the LOD cannot be merged. The materials are not changed.
bool mergeMeshLod(const MeshLod& lod, MergedMeshLod& out, const std::string& templateName);
} // namespace vesk::tyr3::geom
