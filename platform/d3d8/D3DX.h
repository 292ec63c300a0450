// The Direct3D 8 utility helpers the renderer uses, over the layer's surfaces.
//
// loadSurfaceFromSurface copies (and scales) one surface into another of any format the
// layer can encode, with an optional colour key: source pixels equal to the key become
// transparent black.
#pragma once

#include <cstdint>

#include "platform/d3d8/Resources.h"
#include "platform/d3d8/Types.h"

namespace platform::d3d8
{

enum D3dxFilter : uint32_t
{
    D3dxFilterDefault = 0xFFFFFFFFu,
    D3dxFilterNone = 1,
    D3dxFilterPoint = 2,
    D3dxFilterLinear = 3,
    D3dxFilterTriangle = 4,
    D3dxFilterBox = 5,
};

// Palettes are for P8 surfaces (256 entries each, may be null). Rects null: whole surface.
// The default filter is box filtering when shrinking and bilinear when growing.
Result loadSurfaceFromSurface(Surface* destination, const PaletteEntry* destinationPalette,
                              const Rect* destinationRect, Surface* source, const PaletteEntry* sourcePalette,
                              const Rect* sourceRect, uint32_t filter, uint32_t colorKey);

} // namespace platform::d3d8
