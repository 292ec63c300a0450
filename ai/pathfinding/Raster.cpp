/*
 * Turns lines, triangles and brush shapes into grid cells. The line walkers and the triangle
 * filler hand each cell to a callback and know nothing of image borders, so clipping happens where
 * a cell is written. Lines reach a byte image cell by cell, and a bit image through a brush
 * stamped at every cell. Brushes are bit images themselves, made as discs and halved for coarser
 * use.
 */
#include "ai/pathfinding/Raster.h"

#include "ai/pathfinding/SearchMapManager.h"
#include "foundation/Log.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace vesk::tyr3::ai
{
void ByteImage::draw(i32 x, i32 z)
{
    if (!inside(x, z)) return;
    pixels[size_t(z) * size_t(width) + size_t(x)] = value > 0 ? 127 : 0;
}

BitImage::BitImage(i32 w, i32 h)
    : width(std::max(w, 0)), height(std::max(h, 0)), bits(u32(width) * u32(height))
{
}

u32 BitImage::count() const
{
    u32 n = 0;
    for (const u32 w : bits.getWords())
        n += u32(std::popcount(w));
    return n;
}

void BitImage::forEachSet(const std::function<void(i32, i32)>& visit) const
{
    const std::vector<u32>& words = bits.getWords();
    for (size_t w = 0; w < words.size(); ++w)
    {
        u32 bits = words[w];
        while (bits)
        {
            // Cells are numbered z * width + x: in an image 10 wide, bit 5 of word 1 is number 37,
            // the cell (7, 3). Dropping the lowest set bit afterwards costs one step per set bit
            // instead of 32 per word.
            const size_t i = w * 32 + size_t(std::countr_zero(bits));
            bits &= bits - 1;
            visit(i32(i % size_t(width)), i32(i / size_t(width)));
        }
    }
}

namespace
{
// Bresenham, 8-connected, from the end with the smaller x.
void walkThinLine(i32 x0, i32 z0, i32 x1, i32 z1, const std::function<void(i32, i32)>& visit)
{
    // Both directions of a line thus give the same cells, but the visits may run from the caller's
    // end point back to its start.
    if (x0 > x1)
    {
        std::swap(x0, x1);
        std::swap(z0, z1);
    }
    const i64 dx = i64(x1) - x0;
    const i64 dz = i64(z1) - z0;
    const i32 stepZ = dz < 0 ? -1 : 1;
    const i64 adz = std::llabs(dz);
    const bool steep = adz > dx;
    const i64 major = steep ? adz : dx;
    const i64 minor = steep ? dx : adz;
    // Its sign decides whether the minor axis steps as well. From (0, 0) to (4, 2) it starts at 0
    // and the cells are (0, 0), (1, 0), (2, 1), (3, 1) and (4, 2), one more than the major
    // distance.
    i64 decision = 2 * minor - major;
    i32 x = x0, z = z0;
    visit(x, z);
    for (i64 i = 0; i < major; ++i)
    {
        if (steep)
            z += stepZ;
        else
            ++x;
        if (decision < 1)
        {
            decision += 2 * minor;
        }
        else
        {
            if (steep)
                ++x;
            else
                z += stepZ;
            decision += 2 * (minor - major);
        }
        visit(x, z);
    }
}
} // namespace

void walkLine(i32 x0, i32 z0, i32 x1, i32 z1, i32 mode, const std::function<void(i32, i32)>& visit)
{
    if (mode == LineCovering)
        walkLineCells(x0, z0, x1, z1, [&](i32 x, i32 z) {
            visit(x, z);
            return true;
        });
    else
        walkThinLine(x0, z0, x1, z1, visit);
}

bool drawLine(ByteImage& image, i32 x0, i32 z0, i32 x1, i32 z1, i32 mode)
{
    walkLine(x0, z0, x1, z1, mode, [&](i32 x, i32 z) { image.draw(x, z); });
    return true;
}

bool drawLine(BitDrawer& drawer, i32 x0, i32 z0, i32 x1, i32 z1, i32 mode)
{
    if (!drawer.target) return false;
    walkLine(x0, z0, x1, z1, mode, [&](i32 x, i32 z) { stampBrush(drawer, x, z); });
    return true;
}

// The target must not be null here; drawLine tests it before walking.
void stampBrush(const BitDrawer& drawer, i32 x, i32 z)
{
    BitImage& target = *drawer.target;
    const auto apply = [&](i32 cx, i32 cz) {
        if (!target.inside(cx, cz)) return;
        if (drawer.setBits)
            target.set(cx, cz);
        else
            target.clear(cx, cz);
    };
    const BitImage* brush = drawer.brush;
    // Such a brush marks the single cell even if its own bit is unset.
    if (!brush || (brush->getWidth() <= 1 && brush->getHeight() <= 1))
    {
        apply(x, z);
        return;
    }
    const i32 left = x - brush->getWidth() / 2;
    const i32 top = z - brush->getHeight() / 2;
    for (i32 j = 0; j < brush->getHeight(); ++j)
        for (i32 i = 0; i < brush->getWidth(); ++i)
            if (brush->test(i, j)) apply(left + i, top + j);
}

BitImage makeBrushDisc(f32 radius)
{
    f32 r = std::fabs(radius);
    // Written as a negation so that NaN is cut to the maximum as well.
    if (!(r <= MaxBrushRadius))
    {
        KV_LOG_AT(LogWarning) << "Search map brush " << radius << " cut to " << MaxBrushRadius;
        r = MaxBrushRadius;
    }
    const i32 n = i32(r);
    const i32 d = std::max(2 * n + 1, 1);
    BitImage disc(d, d);
    if (d == 1)
    {
        disc.set(0, 0);
        return disc;
    }
    const f32 centre = f32(n) + 0.5f;
    for (i32 y = 0; y < d; ++y)
        for (i32 x = 0; x < d; ++x)
        {
            const f32 ux = f32(x) + 0.5f - centre;
            const f32 uy = f32(y) + 0.5f - centre;
            // Distances run between cell centres: radius 1 gives a plus of five cells, radius 1.5
            // a full 3 x 3 block, as its corners lie at 2 <= 2.25.
            if (ux * ux + uy * uy <= r * r) disc.set(x, y);
        }
    return disc;
}

BitImage halveBrush(const BitImage& brush)
{
    // Rounding up keeps an odd last row or column: 3 x 3 becomes 2 x 2. One set cell among the
    // four is enough, so thin shapes survive.
    BitImage half((brush.getWidth() + 1) / 2, (brush.getHeight() + 1) / 2);
    for (i32 j = 0; j < half.getHeight(); ++j)
        for (i32 i = 0; i < half.getWidth(); ++i)
            for (i32 dz = 0; dz < 2; ++dz)
                for (i32 dx = 0; dx < 2; ++dx)
                    if (brush.inside(2 * i + dx, 2 * j + dz) && brush.test(2 * i + dx, 2 * j + dz)) half.set(i, j);
    return half;
}

void rasteriseTriangle(const Vec2& a, const Vec2& b, const Vec2& c, const std::function<void(i32, i32)>& visit)
{
    // Vec2 y is the z coordinate.
    Vec2 v[3] = {a, b, c};
    for (const Vec2& corner : v)
        if (!std::isfinite(corner.x) || !std::isfinite(corner.y)) return;
    std::sort(std::begin(v), std::end(v), [](const Vec2& l, const Vec2& r) { return l.y < r.y; });
    const Vec2 t = v[0];
    Vec2 p = v[1];
    Vec2 q = v[2];
    // Puts p on the left edge and q on the right, which span relies on: with left beyond right it
    // visits nothing.
    if ((q.y - t.y) * (p.x - t.x) - (q.x - t.x) * (p.y - t.y) > 0.0f) std::swap(p, q);

    // These are x changes per row. An edge less than one row high uses its whole x difference,
    // which also avoids a division by zero.
    const f32 sTP = p.y - t.y >= 1.0f ? (p.x - t.x) / (p.y - t.y) : p.x - t.x;
    const f32 sTQ = q.y - t.y >= 1.0f ? (q.x - t.x) / (q.y - t.y) : q.x - t.x;
    const f32 sPQ = std::fabs(p.y - q.y) >= 1.0f ? (p.x - q.x) / (p.y - q.y) : p.x - q.x;

    const auto span = [&](i32 row, f32 left, f32 right) {
        // The right end is excluded: 2.7 to 5.1 visits 2, 3 and 4.
        for (i32 x = i32(left); x < i32(right); ++x)
            visit(x, row);
    };
    const i32 r0 = i32(t.y);
    const bool pOnFirst = i32(p.y) == r0;
    const bool qOnFirst = i32(q.y) == r0;
    if (pOnFirst && qOnFirst)
    {
        span(r0, t.x + sTP, t.x + sTQ);
        return;
    }
    f32 left = t.x, right = t.x;
    if (!pOnFirst && !qOnFirst)
    {
        const f32 f = t.y - f32(r0);
        span(r0, t.x + sTP * f, t.x + sTQ * f);
    }
    else if (qOnFirst)
    {
        right = q.x;
    }
    else
    {
        left = p.x;
    }
    i32 row = r0;
    // Both sides run down from t until a row passes p or q; that side then follows the edge
    // between them. For (0, 0), (0, 4), (4, 4) row 0 stays empty and rows 1 to 4 visit 1, 2, 3 and
    // 4 cells.
    for (;;)
    {
        span(row, left, right);
        ++row;
        if (f32(row) > p.y)
        {
            for (; f32(row) <= q.y; ++row)
            {
                left += sPQ;
                right += sTQ;
                span(row, left, right);
            }
            return;
        }
        if (f32(row) > q.y)
        {
            for (; f32(row) <= p.y; ++row)
            {
                left += sTP;
                right += sPQ;
                span(row, left, right);
            }
            return;
        }
        left += sTP;
        right += sTQ;
    }
}
} // namespace vesk::tyr3::ai
