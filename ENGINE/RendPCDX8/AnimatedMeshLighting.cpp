/*
 * Keeps the two lighting values as plain file-level variables, read and written without locking,
 * and packs the ambient colour into one ARGB word.
 */
#include "ENGINE/RendPCDX8/AnimatedMeshLighting.h"

#include <algorithm>

namespace vesk::tyr3::rend
{
namespace
{
f32 meshDiffuseFactor = 1.0f;
Vec3 meshAmbientColor{0.3f, 0.3f, 0.3f};

// The cast truncates, so 0.3 gives 76 (0x4C); clamping keeps a component from spilling into its
// neighbour's bits.
u32 ambientChannel(f32 value)
{
    return u32(std::clamp(i32(value * 255.0f), 0, 255));
}
} // namespace

f32 animatedMeshDiffuseFactor()
{
    return meshDiffuseFactor;
}

void setAnimatedMeshDiffuseFactor(f32 factor)
{
    meshDiffuseFactor = factor;
}

Vec3 animatedMeshAmbientColor()
{
    return meshAmbientColor;
}

void setAnimatedMeshAmbientColor(const Vec3& color)
{
    meshAmbientColor = color;
}

u32 animatedMeshAmbientArgb()
{
    return 0xFF000000u | ambientChannel(meshAmbientColor.x) << 16 | ambientChannel(meshAmbientColor.y) << 8 |
           ambientChannel(meshAmbientColor.z);
}
} // namespace vesk::tyr3::rend
