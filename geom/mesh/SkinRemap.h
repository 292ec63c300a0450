// Ties the vertices of an animated mesh's level of detail to the vertices of its skin and
// lays the level out for one shared dynamic vertex block: mesh vertices are matched to
// skin vertices by position (through a 4096-bucket position hash), the skin vertices the
// level's indexes reach are listed in order of first use, and each material's indexes are
// moved past the vertices of the materials before it. Each frame the deformed positions
// of the listed skin vertices are put back into 32-byte vertices {position, normal, u, v}.
//
//   SkinnedLod lod;
//   if (!remapSkinnedLod(skin.getRestPositions(), inputs, lod, skinName)) refuse();
//   skin.deform(skeleton, deformed, &lod.usedSkinVertices, far);
//   float farthest = assembleSkinnedVertices(lod, deformed, uOffset, lockedBytes);
#pragma once

#include "ENGINE/RendPCDX8/Blocks.h"
#include "foundation/IBase.h"
#include "foundation/MathTypes.h"

#include <string>
#include <vector>

namespace vesk::tyr3::geom
{
// Bytes of one vertex of a skinned mesh: position, normal, texture coordinate.
constexpr u32 SkinnedVertexBytes = 32;

// The per-material data of a skinned level of detail.
struct SkinnedMaterial
{
    // Per vertex: its place in the level's used-skin-vertex list, or -1 (drawn at its
    // stored position).
    std::vector<i32> vertexSkinIndex;
    std::vector<Vec3> positions; // as read
    std::vector<Vec3> normals;   // turned into the skinned mesh's axes
    std::vector<Vec2> texCoords;
    // The material's indexes moved past the vertices of the materials before it.
    std::vector<u16> indexes;
    RefPtr<rend::IndexBlock> shadowIndexBlock;
};

struct SkinnedLod
{
    std::vector<SkinnedMaterial> materials;
    // The skin vertices the level's indexes reach, in order of first use.
    std::vector<u32> usedSkinVertices;
    u32 skinnedVertexBytes = 0; // 32 x the level's vertices
};

// One material as read from the mesh file: 32-byte vertices and its 16-bit indexes.
struct SkinRemapInput
{
    const u8* vertices = nullptr;
    u32 vertexCount = 0;
    const u16* indexes = nullptr;
    u32 indexCount = 0;
};

// The hash bucket of a position: (trunc(10y) - trunc(-10z) - trunc(-10x)) & 0xFFF.
u32 skinPositionBucket(const Vec3& p);
// A file normal in the skinned mesh's axes: (x, y, z) becomes (-x, z, y) (up to rounding).
Vec3 skinnedMeshNormal(const Vec3& fileNormal);
// Remaps one level of detail; false (logged) when its vertices do not fit 16-bit indexes.
bool remapSkinnedLod(const std::vector<Vec3>& skinRestPositions, const std::vector<SkinRemapInput>& materials,
                     SkinnedLod& out, const std::string& skinName);
// Writes the level's 32-byte vertices (skinnedVertexBytes of them) with the deformed
// positions of its used skin vertices, u less uOffset when that is not 0; answers the
// largest squared length of the written positions.
float assembleSkinnedVertices(const SkinnedLod& lod, const std::vector<Vec3>& deformed, float uOffset,
                              u8* out);
} // namespace vesk::tyr3::geom
