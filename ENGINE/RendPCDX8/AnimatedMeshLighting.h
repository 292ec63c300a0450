// The two process-wide lighting values of the animated-mesh drawing: a factor on every mesh's
// diffuse value and the ambient colour given to the device while animated meshes draw. The
// console members `Renderer.animatedMeshDiffuseFactor` and `Renderer.animatedMeshAmbientColor`
// set them; the animated-mesh drawing reads them.
//
//   setAnimatedMeshAmbientColor(Vec3(0.5f, 0.5f, 0.5f));
//   device->SetRenderState(D3DRS_AMBIENT, animatedMeshAmbientArgb()); // 0xFF7F7F7F
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

namespace vesk::tyr3::rend
{
// 1.0 at load.
f32 animatedMeshDiffuseFactor();
void setAnimatedMeshDiffuseFactor(f32 factor);
// (0.3, 0.3, 0.3) at load.
Vec3 animatedMeshAmbientColor();
void setAnimatedMeshAmbientColor(const Vec3& color);
// The ambient colour as the device takes it: alpha 255, each component x 255 converted to an
// integer (clamped to 0..255).
u32 animatedMeshAmbientArgb();
} // namespace vesk::tyr3::rend
