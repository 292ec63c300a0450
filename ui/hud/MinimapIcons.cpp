/*
 * Turns minimap marks and frames into coloured, alpha-blended quads. A mark's map offset is
 * wrapped to the copy nearest the centre and carried through M to a screen point; its quad is then
 * turned about that point and painted through the effect chain. makeFrameQuad only fills a record
 * and leaves the painting to its caller. The icon layers are one shared static store, which this
 * code hands out but neither fills nor empties.
 */
#include "ui/hud/MinimapIcons.h"

#include "gui/core/Effect.h"

#include <algorithm>
#include <cmath>

namespace kv::ui::hud
{
namespace quil = vesk::quil;

IconLayers& iconLayers()
{
    static IconLayers layers;
    return layers;
}

f32 clampAngle(f32 a)
{
    return std::clamp(a, -1000.0f, 1000.0f);
}

f32 headingFromVector(f32 x, f32 z)
{
    return std::atan2(x, z);
}

void drawMinimapQuad(const f32 M[6], f32 u, f32 v, f32 rotation, f32 width, f32 height,
                     quil::Picture* picture, quil::System* system, const quil::ClipRect* clip,
                     const f32 colour[4], quil::EffectChain* chain)
{
    if (!picture) return;
    // Wraps each offset into -0.5 up to, but not including, 0.5: u = 0.75 gives 0.75 - floor(1.25)
    // = -0.25, the copy on the other side of the centre.
    const f32 wu = u - std::floor(u + 0.5f);
    const f32 wv = v - std::floor(v + 0.5f);
    const f32 halfW = width / 2.0f;
    const f32 halfH = height / 2.0f;
    // M places the centre only; width and height are already in screen units and are not scaled by
    // it.
    const f32 x = M[2] - halfW + wv * M[1] + wu * M[0];
    const f32 y = M[5] - halfH + wv * M[4] + wu * M[3];
    quil::QuadRecord quad;
    quad.clip = clip;
    quad.blending = 1;
    quad.sourceBlend = quil::BlendSourceAlpha;
    quad.destBlend = quil::BlendOneMinusSourceAlpha;
    quad.alphaCompare = -1;
    quad.depthCompare = -1;
    quad.alphaReference = 0;
    const f32 corners[4][2] = {{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}};
    for (int i = 0; i < 4; ++i)
        quad.vertices[i] = {corners[i][0], corners[i][1], 0.0f, colour[0], colour[1], colour[2], colour[3]};
    const float centre[2] = {x + halfW, y + halfH};
    quil::rotate(&quad, centre, clampAngle(rotation));
    quil::EffectChain::paintQuad(chain, system, picture, &quad);
}

void drawMinimapIcon(const f32 M[6], f32 u, f32 v, f32 rotation, f32 size, quil::Picture* picture,
                     quil::System* system, const quil::ClipRect* clip, const f32 colour[4],
                     quil::EffectChain* chain)
{
    drawMinimapQuad(M, u, v, rotation, size, size, picture, system, clip, colour, chain);
}

void makeFrameQuad(quil::QuadRecord* out, const quil::Frame* frame, const quil::ClipRect* clip,
                   const f32 colour[4])
{
    *out = quil::QuadRecord();
    out->clip = clip;
    out->blending = 1;
    out->sourceBlend = quil::BlendSourceAlpha;
    out->destBlend = quil::BlendOneMinusSourceAlpha;
    out->alphaCompare = -1;
    out->depthCompare = -1;
    out->alphaReference = 0;
    const f32 x = frame->x, y = frame->y, w = frame->width, h = frame->height;
    const f32 corners[4][2] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    for (int i = 0; i < 4; ++i)
        out->vertices[i] = {corners[i][0], corners[i][1], frame->depth, colour[0],
                            colour[1],     colour[2],     colour[3]};
}

// The size is set in steps, so each return hands back the value last written above it. The order
// of the tests matters too: type 12 with category 2 is still a Carrier at 64, but type 8 with
// category 2 is a Plane, since category 2 is tested before the stationary types.
VehicleIcon vehicleIconOf(i32 type, i32 category, f32& size)
{
    size = 16.0f;
    if (type < 0) return VehicleIcon::None;
    if (type == 0 || type == 1 || type == 2) return VehicleIcon::Tank;
    size = 64.0f;
    if (type == 12) return VehicleIcon::Carrier;
    if (type == 11) return VehicleIcon::Battleship;
    size = 32.0f;
    if (type == 10) return VehicleIcon::Destroyer;
    if (type == 13) return VehicleIcon::Submarine;
    size = 16.0f;
    if (category == 2) return VehicleIcon::Plane;
    if (type == 9 || type == 15 || type == 8) return VehicleIcon::Stationary;
    if (type == 3) return VehicleIcon::Apc;
    if (category == 0) return VehicleIcon::CommonLand;
    return VehicleIcon::CommonOther;
}
} // namespace kv::ui::hud
