// Writing StandardMesh files: a mesh described in memory becomes the bytes of a ".sm" file
// in exactly the layout the template reads (StandardMeshFile.h). The sample-mesh tool,
// the tests and the fuzz seeds build their meshes with it.
//
//   MeshFileSpec spec;
//   spec.box = {{-1, -1, -1}, {1, 1, 1}};
//   spec.lods.push_back({boxMaterial("wall", Vec3(1, 1, 1), 4)});
//   std::string bytes = writeStandardMeshFile(spec);
#pragma once

#include "foundation/MathTypes.h"
#include "geom/mesh/StandardMeshFile.h"

#include <optional>
#include <string>
#include <vector>

namespace vesk::tyr3::geom
{
// One material with its data; the header's counts are taken from the data when written.
struct MeshMaterialSpec
{
    std::string shaderName;
    u32 values[3] = {};
    u32 primitiveType = 4; // triangle list
    u32 vertexFormat = 0x411;
    u32 vertexStride = 32;
    u32 flags = 0;
    std::vector<u8> vertices; // vertexStride bytes per vertex
    std::vector<u16> indexes;
    // Counts written in place of those of the data when set (for damaged files).
    std::optional<u32> vertexCountOverride;
    std::optional<u32> indexCountOverride;

    u32 vertexCount() const { return vertexStride ? u32(vertices.size() / vertexStride) : 0; }
};

using MeshLodSpec = std::vector<MeshMaterialSpec>;

// An embedded object record: absent, or a class id and the object's own block.
struct MeshObjectSpec
{
    u32 classId = 0;
    std::string block;
};

struct MeshFileSpec
{
    u32 version = 10;
    u32 reserved = 0;
    Vec3 boxMin, boxMax;
    u8 firstLodOnly = 0;
    std::vector<std::optional<MeshObjectSpec>> collisionMeshes;
    std::vector<MeshLodSpec> lods;
    bool hasShadowLods = false;
    // In drawing order: the file stores them last first.
    std::vector<MeshLodSpec> shadowLods;
    std::optional<MeshObjectSpec> portal;
};

std::string writeStandardMeshFile(const MeshFileSpec& spec);

// A material of the 32-byte vertex {position, normal, u, v} (format 0x411): an axis box of
// the given half size about the origin, each face split into divisions x divisions
// quads (so 6 x (divisions + 1)^2 vertices), faces outward.
MeshMaterialSpec boxMaterial(const std::string& shaderName, const Vec3& halfSize, u32 divisions);

// The material of a shadow level made from a 0x411 material: its positions and normals only
// (format 0x11, 24 bytes a vertex), the same triangles.
MeshMaterialSpec shadowMaterial(const MeshMaterialSpec& material);

// The vertex positions of a 0x411 material (for tests).
std::vector<Vec3> materialPositions(const MeshMaterialSpec& material);

// One texel record of a ".samples" file; a position of (0, 0, 0) marks a texel no surface covers.
struct LightmapTexel
{
    Vec3 position, normal;
};

// The bytes of a ".samples" file: u32 width, u32 height, then the texels row after row
// (position xyz, normal xyz as f32).
std::string writeLightmapSamplesFile(u32 width, u32 height, const std::vector<LightmapTexel>& texels);

// An object light map for a material of faces made as boxMaterial makes them ((divisions + 1)^2
// vertices a face, texture set 0 spanning each face 0..1): each face gets a tile of
// faceTexels + 4 texels in a light map four tiles wide, its surface covering the tile's inner
// faceTexels^2 texels (the two-texel rim the light map's gap filling completes, so that
// filtering at a face's edge stays on the face). The material gains a second texture set
// that places its vertices in the tiles (format 0x2411, 40 bytes a vertex); the result is
// the light map's ".samples" file, one texel record at each covered texel's centre.
std::string addLightmapLayout(MeshMaterialSpec& material, u32 divisions, u32 faceTexels);
} // namespace vesk::tyr3::geom
