/*
 * Provides the storage and arithmetic under the strategic map. Grids hold one value per cell, and
 * blur smooths one layer into another in slices that stop at a deadline read from the map clock.
 * Cell temperatures are gathered by walking a value from a tree node up to the root, scaled by a
 * strategy's modifiers on the way.
 */
#include "ai/strategic/StrategicGrid.h"

#include "ai/strategic/Strategy.h"
#include "foundation/Log.h"
#include "platform/win32/PerformanceCounter.h"

#include <cmath>

#include <algorithm>
#include <new>

namespace vesk::tyr3::ai
{
namespace
{
// More cells than any level needs; larger sizes are refused as an allocation failure.
constexpr size_t MaxCells = size_t(1) << 26;

// Indexed by node. Each parent has a smaller number than its child, so a walk always ends at node
// 0, whose -1 stops it: 17, 11, 7, 3, 1, 0. Keep that property when changing the table.
constexpr std::array<i8, CellTemperature::NumberOfNodes> Parents = {
    -1, 0,  0,  1,  1,  2,  2,  3,  4, 3, 4, 7, 7, 3, 8, 4, 8, 11, 11, 12, 12,
    13, 13, 14, 14, 16, 16, 15, 15, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6,  38, 38,
};
} // namespace

template <class T> Grid<T>::Grid(u32 width, u32 height) : width(width), height(height)
{
    const size_t cells = size_t(width) * height;
    // A grid of 8192 x 8192 is exactly the limit and still allowed. The non-throwing new leaves
    // data null on failure, so callers have to test values() before indexing.
    if (cells <= MaxCells) data.reset(new (std::nothrow) T[cells]);
    if (!data) KV_LOG_AT(LogError) << "AI::Allocation failed";
}

template <class T> void Grid<T>::fill(T value)
{
    // size() is 0 for a grid without storage, so filling one does nothing.
    for (size_t i = 0; i < size(); ++i)
        data[i] = value;
}

// The member bodies live in this source file, so a grid of another element type needs its own line
// here or it will not link.
template class Grid<f32>;
template class Grid<StatusMapStatus>;
template class Grid<CellTemperature>;

namespace mapclock
{
namespace
{
Source& source()
{
    static Source s = nullptr;
    return s;
}
} // namespace

void setSource(Source s)
{
    source() = s;
}

i64 now()
{
    return source() ? source()() : platform::win32::queryPerformanceCounter();
}

i64 ticksFor(f32 seconds)
{
    const f64 ticks = f64(seconds) * f64(platform::win32::queryPerformanceFrequency());
    // Written as a negation so that not-a-number also ends up here; the cap below keeps the
    // conversion inside the range of i64. Half a second at 10 MHz gives 5000000 ticks.
    if (!(ticks > 0.0)) return 0;
    return ticks >= 9.0e18 ? i64(9.0e18) : i64(ticks);
}
} // namespace mapclock

namespace
{
// The mean of the cells of the 3 x 3 square round (c, r) that lie on the layer.
f32 borderMean(const MapLayer& s, i32 w, i32 h, i32 c, i32 r)
{
    f32 sum = 0.0f;
    i32 n = 0;
    for (i32 y = std::max(r - 1, 0); y <= std::min(r + 1, h - 1); ++y)
        for (i32 x = std::max(c - 1, 0); x <= std::min(c + 1, w - 1); ++x)
        {
            sum += s[size_t(y * w + x)];
            ++n;
        }
    // Edges have 6 cells and corners 4; the default serves layers one cell wide or high, where 2
    // or 3 cells count. The cell itself is always included, so n is never 0.
    switch (n)
    {
    case 6: return sum * 0.16666667f;
    case 4: return sum * 0.25f;
    default: return sum / f32(n);
    }
}
} // namespace

// True means nothing is left to do, which includes missing storage and unequal sizes, so a caller
// does not retry those. Source and destination must be different layers, and the source must stay
// unchanged between slices. With 5 rows and the deadline met before row 2, row becomes 2 and the
// next call goes on there.
bool blur(const MapLayer& source, MapLayer& destination, i64 deadline, i32& row)
{
    const i32 w = i32(source.getWidth()), h = i32(source.getHeight());
    if (!source.values() || !destination.values() || destination.getWidth() != source.getWidth() ||
        destination.getHeight() != source.getHeight())
        return true;
    if (w * h == 1) return true;
    if (row >= 0)
    {
        for (i32 r = std::max(row, 1); r < h - 1; ++r)
        {
            if (mapclock::reached(deadline))
            {
                row = r;
                return false;
            }
            for (i32 c = 1; c < w - 1; ++c)
            {
                f32 sum = 0.0f;
                for (i32 y = r - 1; y <= r + 1; ++y)
                    for (i32 x = c - 1; x <= c + 1; ++x)
                        sum += source[size_t(y * w + x)];
                destination[size_t(r * w + c)] = sum * 0.11111111f;
            }
        }
        // Marks the interior as finished, so a later call goes straight to the border. It stays -1
        // after completion; the caller sets 0 for a new blur.
        row = -1;
        if (mapclock::reached(deadline)) return false;
    }
    for (i32 c = 0; c < w; ++c)
    {
        destination[size_t(c)] = borderMean(source, w, h, c, 0);
        destination[size_t((h - 1) * w + c)] = borderMean(source, w, h, c, h - 1);
    }
    for (i32 r = 1; r < h - 1; ++r)
    {
        destination[size_t(r * w)] = borderMean(source, w, h, 0, r);
        destination[size_t(r * w + w - 1)] = borderMean(source, w, h, w - 1, r);
    }
    return true;
}

void CellTemperature::reset()
{
    sums.fill(0.0f);
    weights.fill(1.0f);
}

i32 CellTemperature::parentOf(i32 node)
{
    return node >= 0 && node < NumberOfNodes ? Parents[size_t(node)] : -1;
}

// With value 2, weight 0.5 and all factors 1 except 3 at node 1, starting at node 3 adds 2 to sum
// 3, then 6 to sums 1 and 0, and halves those three weights.
void CellTemperature::add(const TemperatureTreeModifiers& modifiers, i32 node, f32 value, f32 weight)
{
    if (node < 0 || node >= NumberOfNodes) return;
    for (; node >= 0; node = Parents[size_t(node)])
    {
        const f32 factor = modifiers.nodes[size_t(node)];
        if (node < NumberOfSums)
        {
            sums[size_t(node)] += factor * value;
            weights[size_t(node)] *= weight;
        }
        value *= factor;
    }
}

void CellTemperature::addStrengths(const TemperatureTreeModifiers& modifiers, i32 node,
                                   const f32 (&strengths)[6], f32 scale, f32 weight)
{
    // Checked here as well as in add(), because the node indexes the strength table first: node 39
    // reads entries 234 to 239.
    if (node < 0 || node >= NumberOfNodes) return;
    f32 value = 0.0f;
    for (i32 k = 0; k < 6; ++k)
        value += modifiers.combatStrengths[size_t(node * 6 + k)] * strengths[k];
    add(modifiers, node, value * scale, weight);
}
} // namespace vesk::tyr3::ai
