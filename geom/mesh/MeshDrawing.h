// The level of detail a mesh instance is drawn with: chosen by its squared distance from
// the camera against the template's LOD distances, scaled by the renderer's global LOD
// settings; small objects (radius below the global LOD radius) shrink the distances and
// vanish past their last level.
//
//   MeshLodInputs in; ... in.distances = {0, 150, 300}; in.position = p; in.camera = c;
//   MeshLodChoice choice = selectMeshLod(in);    // choice.level, choice.hidden
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <vector>

namespace vesk::tyr3::geom
{
struct MeshLodInputs
{
    std::vector<float> distances; // of the levels the template has
    Vec3 position, camera;
    float largestScale = 1.0f;
    float radius = 0.0f;
    bool animated = false;
    float globalLodPercent = 1.0f;
    float globalLodRadius = 0.0f;
    float globalLodRadiusScaleFactor = 1.0f;
    float cullFactor = 0.03f;
    float viewFactor = 1.0f;
};

struct MeshLodChoice
{
    i32 level = 0;
    float v = 0.0f;      // squared distance over scale, less the squared radius
    bool hidden = false; // beyond the last level of a small object
};

MeshLodChoice selectMeshLod(const MeshLodInputs& in);

// The texture-factor alpha of a translucent material at distance value v.
u32 translucentFadeAlpha(float v, float fadeMaxDist, float fadeInverseSquare);
// The texture-factor colour channel of an opaque material: terrain and template ambient
// plus the light level, held to 0..255.
u32 shadedChannel(float terrainAmbient, float templateAmbient, float lightLevel);
} // namespace vesk::tyr3::geom
