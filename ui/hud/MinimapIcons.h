// The marks of the minimap: an icon record per mark, collected in twelve layers during the
// HUD node's paint and drawn layer by layer (a higher layer over a lower one), each icon a
// picture quad placed by the map-to-screen matrix M of the node:
//   screen = (M0·du + M1·dv + M2, M3·du + M4·dv + M5) for a map offset (du, dv).
//
//   iconLayers()[2].push_back(icon);      // a vehicle
//   drawMinimapIcon(M, icon.u, icon.v, icon.rotation, icon.size, icon.picture, system, clip, colour, chain);
#pragma once

#include "foundation/Types.h"

#include <array>
#include <vector>

namespace vesk::quil
{
class Picture;
class System;
struct ClipRect;
struct EffectChain;
struct Frame;
struct QuadRecord;
} // namespace vesk::quil

namespace kv::ui::hud
{
using vesk::tyr3::f32;
using vesk::tyr3::i32;

struct MinimapIcon
{
    // Map offset from the view centre.
    f32 u = 0.0f, v = 0.0f;
    f32 r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
    f32 size = 0.0f;
    f32 rotation = 0.0f;
    vesk::quil::Picture* picture = nullptr;
};

constexpr i32 IconLayerCount = 12;
using IconLayers = std::array<std::vector<MinimapIcon>, IconLayerCount>;
// The layers, kept for the program's life; each paint empties them (keeping their storage).
IconLayers& iconLayers();

// One square icon centred on the map offset's copy nearest the centre; nothing without a picture.
void drawMinimapIcon(const f32 M[6], f32 u, f32 v, f32 rotation, f32 size, vesk::quil::Picture* picture,
                     vesk::quil::System* system, const vesk::quil::ClipRect* clip, const f32 colour[4],
                     vesk::quil::EffectChain* chain);
// The same with its own width and height.
void drawMinimapQuad(const f32 M[6], f32 u, f32 v, f32 rotation, f32 width, f32 height,
                     vesk::quil::Picture* picture, vesk::quil::System* system,
                     const vesk::quil::ClipRect* clip, const f32 colour[4], vesk::quil::EffectChain* chain);
// A quad covering the frame at its depth, in the colour.
void makeFrameQuad(vesk::quil::QuadRecord* out, const vesk::quil::Frame* frame,
                   const vesk::quil::ClipRect* clip, const f32 colour[4]);
// atan2 (x, z).
f32 headingFromVector(f32 x, f32 z);
// A sine/cosine argument clamped to -1000..1000.
f32 clampAngle(f32 a);
// Single precision, as the map has always turned.
inline constexpr f32 Pi = 3.14159265f;

// The picture slot and size of a vehicle by its template's type and category (type -1: no
// vehicle template part, no icon).
enum class VehicleIcon
{
    None,
    Tank,
    Carrier,
    Battleship,
    Destroyer,
    Submarine,
    Plane,
    Stationary,
    Apc,
    CommonLand,
    CommonOther,
};
VehicleIcon vehicleIconOf(i32 type, i32 category, f32& size);
} // namespace kv::ui::hud
