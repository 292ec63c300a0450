// Writing TreeMesh files: a tree described in memory becomes the bytes of a ".tm" file in
// exactly the layout the reader takes (TreeMeshFile.h), and a small generated tree (a
// tapered trunk, crossed leaf cards sorted for each view range, camera-facing leaf
// sprites) for the sample data, the tests and the fuzz seeds.
//
//   TreeMeshFileSpec spec = sampleTreeSpec({.height = 8.0f, .orderings = 4});
//   std::string bytes = writeTreeMeshFile(spec);
#pragma once

#include "foundation/MathTypes.h"
#include "geom/tree/TreeMeshFile.h"

#include <string>
#include <vector>

namespace vesk::tyr3::geom
{
// One vertex of the 0x2451 layout; colour is 0xAARRGGBB (stored blue, green, red, alpha).
struct TreeVertex
{
    Vec3 position;
    Vec3 normal;
    u32 colour = 0xFFFFFFFFu;
    float u0 = 0.0f, v0 = 0.0f;
    float u1 = 0.0f, v1 = 0.0f;
};

struct TreeMeshFileSpec
{
    u32 version = TreeMeshFileVersion;
    u32 reserved = 0;
    u32 orderingCount = 1;
    Vec3 boxMin, boxMax;
    Vec3 crownMin, crownMax;
    std::vector<TreeClusterRecord> parts[TreeMeshPartCount];
    u32 collisionClassId = 0;
    std::string collisionBlock; // the collision mesh's own block
    std::vector<TreeVertex> vertices;
    std::vector<u16> indexes;
};

std::string writeTreeMeshFile(const TreeMeshFileSpec& spec);
// The 44 bytes of one vertex appended to out.
void appendTreeVertex(std::string& out, const TreeVertex& v);

struct SampleTreeShape
{
    float height = 8.0f;      // to the crown top
    float trunkRadius = 0.3f; // at the foot
    float crownRadius = 2.5f; // horizontal reach of the leaves
    u32 orderings = 4;        // view ranges of the leaves and sprites
    u32 leafCards = 6;        // crossed leaf quads
    u32 sprites = 8;          // camera-facing leaf sprites
    std::string barkTexture = "TreeMesh/Samples/bark";
    std::string leafTexture = "TreeMesh/Samples/leaf";
    bool collision = true; // a box round the trunk (CollisionMesh.Simple)
};

// A small tree standing on the origin (y up, forward +z).
TreeMeshFileSpec sampleTreeSpec(const SampleTreeShape& shape);

// The camera direction (x, z) at the middle of view range k of n, as the drawing picks
// ranges: the inverse of the view-angle fraction.
Vec2 treeOrderingViewDirection(u32 k, u32 n);
} // namespace vesk::tyr3::geom
