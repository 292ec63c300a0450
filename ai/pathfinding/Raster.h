// Painting for search-map generation: byte images (object images), bit images (the object
// cell layer and brushes), lines drawn into either, brush stamps and triangle scan
// conversion. Coordinates are integer cells, x across and z down; images are row-major.
//
//   BitImage cells(256, 256);
//   BitImage brush = makeBrushDisc(1.5f);          // 3 x 3
//   BitDrawer drawer{&cells, &brush, true};
//   drawLine(drawer, 10, 10, 40, 20, LineThin);    // stamps the brush at every cell
//   rasteriseTriangle({0, 0}, {8, 0}, {0, 8}, [](i32 x, i32 z) { ... });
//
// Every write is clipped to its image. Main thread only.
#pragma once

#include "ai/BitArray.h"
#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <functional>
#include <vector>

namespace vesk::tyr3::ai
{
// One byte a cell; a drawn cell gets 127 when value > 0, else 0.
struct ByteImage
{
    ByteImage() = default;
    ByteImage(i32 width, i32 height) : width(width), height(height), pixels(size_t(width) * size_t(height), 0) {}

    i32 width = 0;
    i32 height = 0;
    std::vector<u8> pixels;
    i32 value = 1;

    bool inside(i32 x, i32 z) const { return x >= 0 && z >= 0 && x < width && z < height; }
    // Cells outside the image are skipped.
    void draw(i32 x, i32 z);
    u8 at(i32 x, i32 z) const { return pixels[size_t(z) * size_t(width) + size_t(x)]; }
};

// One bit a cell: cell (x, z) is bit width * z + x of a bit array, least significant bit
// first; the image tests and clears the array's bits itself.
class BitImage
{
public:
    BitImage() = default;
    BitImage(i32 width, i32 height);

    i32 getWidth() const { return width; }
    i32 getHeight() const { return height; }
    bool inside(i32 x, i32 z) const { return x >= 0 && z >= 0 && x < width && z < height; }
    void set(i32 x, i32 z) { bits.set(index(x, z)); }
    void clear(i32 x, i32 z) { bits.getWords()[index(x, z) >> 5] &= ~(1u << (index(x, z) & 31)); }
    bool test(i32 x, i32 z) const { return (bits.getWords()[index(x, z) >> 5] >> (index(x, z) & 31)) & 1u; }
    void clearAll() { std::fill(bits.getWords().begin(), bits.getWords().end(), 0u); }
    u32 count() const;
    // Calls visit(x, z) for every set bit, rows in order.
    void forEachSet(const std::function<void(i32, i32)>& visit) const;
    const BitArray& getBits() const { return bits; }

private:
    u32 index(i32 x, i32 z) const { return u32(z) * u32(width) + u32(x); }

    i32 width = 0;
    i32 height = 0;
    BitArray bits;
};

struct BitDrawer
{
    BitImage* target = nullptr;
    // Null, or 1 x 1 and smaller: the one cell.
    const BitImage* brush = nullptr;
    bool setBits = true;
};

enum LineMode : i32
{
    // 8-connected.
    LineThin = 0,
    // Every cell the segment passes through, both side cells at an exact corner.
    LineCovering = 1,
};

bool drawLine(ByteImage& image, i32 x0, i32 z0, i32 x1, i32 z1, i32 mode);
bool drawLine(BitDrawer& drawer, i32 x0, i32 z0, i32 x1, i32 z1, i32 mode);
// Visits the cells of a line in drawing order (mode 0 from the end with the smaller x).
void walkLine(i32 x0, i32 z0, i32 x1, i32 z1, i32 mode, const std::function<void(i32, i32)>& visit);

// The brush centred on (x, z): brush cell (i, j) lands on (x - w/2 + i, z - h/2 + j).
void stampBrush(const BitDrawer& drawer, i32 x, i32 z);

// The largest brush radius generation accepts; larger ones are cut to it with a log line.
constexpr f32 MaxBrushRadius = 64.0f;
// The disc of radius |radius|: (2n + 1) squared cells, n = trunc(|radius|), holding the
// cells whose centre lies within the radius of the centre cell's; one cell below 1.0.
BitImage makeBrushDisc(f32 radius);
// The brush halved: ((w + 1) / 2) by ((h + 1) / 2), a cell set when any of its 2 x 2 source
// cells is.
BitImage halveBrush(const BitImage& brush);

// Calls visit(x, z) for every cell the triangle (x, z pairs) covers, row by row.
void rasteriseTriangle(const Vec2& a, const Vec2& b, const Vec2& c, const std::function<void(i32, i32)>& visit);
} // namespace vesk::tyr3::ai
