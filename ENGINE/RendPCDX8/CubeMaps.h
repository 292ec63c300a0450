// Lookup cube maps for per-texel lighting: a cube texture whose texel in direction d holds
// a vector made from d and a light direction, packed into a colour (x, y, z in red, green,
// blue, each -1..1 mapped to 1..255). The water's specular pass and the terrain light the
// surface through such maps.
//
//   Vec3 light(0.3f, 1.0f, 0.2f);
//   ITexture* cube = makeNormalizedHalfVectorCubeMap(64, TF_ARGB_8888, &light, false);
//   ...
//   calcCubeMap(cube, 64, &newLight, false, CubeLookupHalfVector); // light changed
//   cube->release();
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

namespace vesk::tyr3::rend
{
class ITexture;

// What a texel of a lookup cube map holds, for the face direction d and the light L.
enum CubeMapLookup : u32
{
    CubeLookupHalfVector = 1,    // normalise(d + L)
    CubeLookupDiffuse = 2,       // (d . L, d . L, d . L)
    CubeLookupNormalisation = 3, // d
};

// 0xFF in the top byte, then x, y, z as trunc(c * 127 + 128); components outside [-1, 1] are
// held to its ends.
void packVectorToColor(const Vec3& v, u32& color);

// The unnormalised direction of texel (x, y) of face 0-5 (device cube face order) of edge n.
// An edge of 1 has its one texel at the face centre.
Vec3 cubeFaceDirection(u32 face, u32 x, u32 y, u32 edge);

// Fills level 0 of all six faces; the light direction is normalised in place. With
// saveFaces the faces are also written to "ctexface0.tga" .. "ctexface5.tga". False when a
// face is missing or cannot be locked (the faces filled before stay filled).
bool calcCubeMap(ITexture* cube, u32 edge, Vec3* lightDirection, bool saveFaces, u32 lookupType);

// A new cube texture (edge n, one level, the engine format) filled with normalised half
// vectors; the caller owns the reference. Null without a renderer or when the renderer
// cannot make the texture.
ITexture* makeNormalizedHalfVectorCubeMap(u32 edge, u32 format, Vec3* lightDirection, bool saveFaces);
} // namespace vesk::tyr3::rend
