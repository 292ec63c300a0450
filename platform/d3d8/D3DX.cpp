/*
 * Copies a rectangle of one surface into a rectangle of another in three stages: readArgb decodes
 * the source to 32-bit ARGB, the pixels are keyed and resampled in memory, and encodeRow writes
 * them in the destination's format. The source is unlocked before the destination is locked, so
 * the two locks never overlap. Both rectangles pass rectInside before any pixel is touched, and
 * the index arithmetic of the later stages relies on that.
 */
#include "platform/d3d8/D3DX.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/d3d8/Formats.h"

namespace platform::d3d8
{

namespace
{

bool rectInside(const Rect& r, const SurfaceDesc& d)
{
    // Right and bottom are exclusive, so 0,0,64,64 fits a 64 by 64 surface. The signs and the
    // order of the edges are settled first, so the unsigned casts cannot change a value; an empty
    // or inverted rectangle is refused.
    return r.left >= 0 && r.top >= 0 && r.right > r.left && r.bottom > r.top &&
           uint32_t(r.right) <= d.width && uint32_t(r.bottom) <= d.height;
}

// Reads the surface's pixels inside rect as ARGB.
Result readArgb(Surface* surface, const Rect& rect, const PaletteEntry* palette, std::vector<uint32_t>& out)
{
    SurfaceDesc desc;
    surface->getDesc(&desc);
    LockedRect locked;
    Result r = surface->lockRect(&locked, nullptr, LockReadOnly);
    if (failed(r)) return r;
    std::vector<uint32_t> all(size_t(desc.width) * desc.height);
    bool ok = decodeImage(desc.format, static_cast<const uint8_t*>(locked.bits), uint32_t(locked.pitch),
                          desc.width, desc.height, all.data(), palette);
    // Unlocked before the decoding result is looked at, so a format that cannot be decoded does
    // not leave the surface locked.
    surface->unlockRect();
    if (!ok) return ErrNotAvailable;
    uint32_t w = uint32_t(rect.right - rect.left), h = uint32_t(rect.bottom - rect.top);
    out.resize(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y)
        std::copy_n(all.begin() + ptrdiff_t(size_t(rect.top + int32_t(y)) * desc.width + size_t(rect.left)),
                    w, out.begin() + ptrdiff_t(size_t(y) * w));
    return Ok;
}

uint32_t channel(uint32_t c, int shift)
{
    return (c >> shift) & 0xFF;
}

} // namespace

Result loadSurfaceFromSurface(Surface* destination, const PaletteEntry*, const Rect* destinationRect,
                              Surface* source, const PaletteEntry* sourcePalette, const Rect* sourceRect,
                              uint32_t filter, uint32_t colorKey)
{
    if (!destination || !source) return ErrInvalidCall;
    SurfaceDesc sd, dd;
    source->getDesc(&sd);
    destination->getDesc(&dd);
    Rect sr{0, 0, int32_t(sd.width), int32_t(sd.height)};
    Rect dr{0, 0, int32_t(dd.width), int32_t(dd.height)};
    if (sourceRect) sr = *sourceRect;
    if (destinationRect) dr = *destinationRect;
    if (!rectInside(sr, sd) || !rectInside(dr, dd)) return ErrInvalidCall;
    if (formatInfo(dd.format).compressed || dd.format == FmtP8 || isDepthFormat(dd.format))
        return ErrNotAvailable;
    std::vector<uint32_t> src;
    Result r = readArgb(source, sr, sourcePalette, src);
    if (failed(r)) return r;
    uint32_t sw = uint32_t(sr.right - sr.left), sh = uint32_t(sr.bottom - sr.top);
    uint32_t dw = uint32_t(dr.right - dr.left), dh = uint32_t(dr.bottom - dr.top);
    // A key whose alpha byte is 0 switches keying off. The comparison covers alpha as well as
    // colour. Keying comes before scaling: a keyed pixel boxed with 0xFFFF0000 gives 0x80800000, a
    // half transparent edge.
    if (colorKey & 0xFF000000u)
        for (uint32_t& c : src)
            if (c == colorKey) c = 0;
    uint32_t kind = filter & 0xFF;
    if (filter == D3dxFilterDefault) kind = (dw < sw || dh < sh) ? D3dxFilterBox : D3dxFilterLinear;
    std::vector<uint32_t> out(size_t(dw) * dh);
    for (uint32_t y = 0; y < dh; ++y)
    {
        for (uint32_t x = 0; x < dw; ++x)
        {
            uint32_t value;
            if (sw == dw && sh == dh)
            {
                value = src[size_t(y) * sw + x];
            }
            else if (kind == D3dxFilterNone || kind == D3dxFilterPoint)
            {
                value = src[size_t(y * sh / dh) * sw + x * sw / dw];
            }
            else if (kind == D3dxFilterBox || kind == D3dxFilterTriangle)
            {
                // From 5 columns to 2, the boxes are 0..2 and 2..5, ends exclusive. When growing,
                // the quotients can coincide, so max keeps at least one source pixel and n below
                // is never 0.
                uint32_t x0 = x * sw / dw, x1 = std::max(x0 + 1, (x + 1) * sw / dw);
                uint32_t y0 = y * sh / dh, y1 = std::max(y0 + 1, (y + 1) * sh / dh);
                uint64_t sum[4] = {};
                for (uint32_t yy = y0; yy < y1; ++yy)
                    for (uint32_t xx = x0; xx < x1; ++xx)
                    {
                        uint32_t c = src[size_t(yy) * sw + xx];
                        for (int k = 0; k < 4; ++k)
                            sum[k] += channel(c, 8 * k);
                    }
                uint64_t n = uint64_t(x1 - x0) * (y1 - y0);
                value = 0;
                // Adding n / 2 rounds to nearest: a sum of 10 over 4 pixels gives 12 / 4 = 3.
                for (int k = 0; k < 4; ++k)
                    value |= uint32_t((sum[k] + n / 2) / n) << (8 * k);
            }
            else
            {
                // Maps pixel centres to pixel centres. From 2 columns to 4, x = 0 gives -0.25 and
                // x = 3 gives 1.25, which the clamps pull to 0 and 1.
                float fx = (float(x) + 0.5f) * float(sw) / float(dw) - 0.5f;
                float fy = (float(y) + 0.5f) * float(sh) / float(dh) - 0.5f;
                fx = std::clamp(fx, 0.0f, float(sw - 1));
                fy = std::clamp(fy, 0.0f, float(sh - 1));
                uint32_t ix = uint32_t(fx), iy = uint32_t(fy);
                // On the last column or row the neighbour is the pixel itself, which keeps the
                // reads inside src.
                uint32_t ix1 = std::min(ix + 1, sw - 1), iy1 = std::min(iy + 1, sh - 1);
                float ax = fx - float(ix), ay = fy - float(iy);
                value = 0;
                for (int k = 0; k < 4; ++k)
                {
                    float c00 = float(channel(src[size_t(iy) * sw + ix], 8 * k));
                    float c10 = float(channel(src[size_t(iy) * sw + ix1], 8 * k));
                    float c01 = float(channel(src[size_t(iy1) * sw + ix], 8 * k));
                    float c11 = float(channel(src[size_t(iy1) * sw + ix1], 8 * k));
                    float v = (c00 * (1 - ax) + c10 * ax) * (1 - ay) + (c01 * (1 - ax) + c11 * ax) * ay;
                    value |= uint32_t(std::lround(std::clamp(v, 0.0f, 255.0f))) << (8 * k);
                }
            }
            out[size_t(y) * dw + x] = value;
        }
    }
    LockedRect locked;
    r = destination->lockRect(&locked, &dr, 0);
    if (failed(r)) return r;
    for (uint32_t y = 0; y < dh; ++y)
        encodeRow(dd.format, out.data() + size_t(y) * dw, dw,
                  static_cast<uint8_t*>(locked.bits) + size_t(y) * uint32_t(locked.pitch));
    return destination->unlockRect();
}

} // namespace platform::d3d8
