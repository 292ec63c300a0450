// The grid blocks of the strategic map: layers of per-cell values and the per-cell
// temperature record, filled by walking a value up the 41-node temperature tree.
//
//   MapLayer heat(columns, rows);           // values not initialised; fill() them
//   CellTemperature cell;                   // sums 0.0, weights 1.0
//   cell.add(modifiers, 39, 2.0f, 0.5f);    // 39 -> 38 -> 6 -> 2 -> 0
#pragma once

#include "AIInterfaces/AiEnumerations.h"
#include "foundation/Types.h"

#include <array>
#include <memory>

namespace vesk::tyr3::ai
{
struct TemperatureTreeModifiers;

// width x height values; values() is null when the grid could not be allocated (logged as
// "AI::Allocation failed"); the sizes are kept either way.
template <class T> class Grid
{
public:
    Grid(u32 width, u32 height);
    u32 getWidth() const { return width; }
    u32 getHeight() const { return height; }
    size_t size() const { return data ? size_t(width) * height : 0; }
    T* values() { return data.get(); }
    const T* values() const { return data.get(); }
    T& operator[](size_t i) { return data[i]; }
    const T& operator[](size_t i) const { return data[i]; }
    void fill(T value);

private:
    u32 width;
    u32 height;
    std::unique_ptr<T[]> data;
};

using MapLayer = Grid<f32>;
using StatusMap = Grid<StatusMapStatus>;

// The clock of the strategic map's time slices: ticks of the 10 MHz performance counter. Tests
// put in their own source; null restores the performance counter.
namespace mapclock
{
using Source = i64 (*)();
void setSource(Source source);
i64 now();
// The ticks of a number of seconds (none for zero, less or not a number).
i64 ticksFor(f32 seconds);
// Whether the counter has reached the deadline.
inline bool reached(i64 deadline)
{
    return now() >= deadline;
}
} // namespace mapclock

// The 3 x 3 mean of source into destination (of the same size), resumable: row is the interior
// row to go on from (0 to start); the counter is read before each interior row and a reached
// deadline keeps the row and answers false. Border cells take the mean of the cells of their
// 3 x 3 square that lie on the layer. A 1 x 1 layer is left as it is.
bool blur(const MapLayer& source, MapLayer& destination, i64 deadline, i32& row);

// The temperature gathered in one cell at the tree's five accumulating nodes, TTNTop (0),
// TTNDynamic, TTNStatic, TTNFriendly and TTNHostile (1 to 4).
struct CellTemperature
{
    static constexpr i32 NumberOfSums = 5;
    static constexpr i32 NumberOfNodes = 41;

    CellTemperature() { reset(); }
    // Sums 0.0, weights 1.0.
    void reset();
    // Walks value up from node to the top: every node's factor scales it, each accumulating
    // node on the way adds its factor times the value reaching it and multiplies its weight
    // by weight once. A node outside 0..40 changes nothing.
    void add(const TemperatureTreeModifiers& modifiers, i32 node, f32 value, f32 weight);
    // add() of the six strengths weighted by the node's combat-strength factors, times scale.
    void addStrengths(const TemperatureTreeModifiers& modifiers, i32 node, const f32 (&strengths)[6],
                      f32 scale, f32 weight);
    // The parent of a node 1..40; -1 for node 0 and outside the tree.
    static i32 parentOf(i32 node);

    std::array<f32, NumberOfSums> sums;
    std::array<f32, NumberOfSums> weights;
};
} // namespace vesk::tyr3::ai
