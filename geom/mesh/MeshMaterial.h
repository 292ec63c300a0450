// One material of one level of detail of a mesh template: its shader, its draw call and
// the renderer blocks that hold its vertices and indexes. While a file is read a material
// also keeps its vertex and index bytes in memory; they are moved into the blocks (or
// merged) before the read ends.
//
//   for (const MeshMaterial& m : lod) {
//       renderer->setVertexBlock(m.vertexBlock.get(), 0);
//       renderer->setIndexBlock(m.indexBlock.get(), 0);
//       renderer->drawIndexedPrimitive(m.primitiveType, 0, 0);
//   }
#pragma once

#include "ENGINE/RendPCDX8/Blocks.h"
#include "ENGINE/RendPCDX8/ShaderInterfaces.h"
#include "foundation/IBase.h"

#include <string>
#include <vector>

namespace vesk::tyr3::geom
{
struct MeshMaterial
{
    std::string shaderName;
    RefPtr<rend::IShader> shader;
    u32 primitiveType = 0;
    RefPtr<rend::VertexBlock> vertexBlock;
    std::vector<u8> vertexData; // while loading only
    RefPtr<rend::IndexBlock> indexBlock;
    std::vector<u8> indexData; // while loading only
    u32 values[3] = {};
    u32 flags = 0;
    u32 indexCount = 0;
    // From the header, for the drawers that need them.
    u32 vertexFormat = 0;
    u32 vertexStride = 0;
    u32 vertexCount = 0;
};

// One level of detail: its materials, one draw call each.
using MeshLod = std::vector<MeshMaterial>;

// The blocks of a template's collision debug drawing and the collision mesh they show.
struct CollisionDebugBlocks
{
    i32 index = -1;
    RefPtr<rend::VertexBlock> vertices;
    RefPtr<rend::IndexBlock> indexes;
};
} // namespace vesk::tyr3::geom
