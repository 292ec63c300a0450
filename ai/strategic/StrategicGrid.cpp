#include "ai/strategic/StrategicGrid.h"

#include "ai/strategic/Strategy.h"
#include "foundation/Log.h"

#include <new>

namespace vesk::tyr3::ai
{
namespace
{
// More cells than any level needs; larger sizes are refused as an allocation failure.
constexpr size_t MaxCells = size_t(1) << 26;

constexpr std::array<i8, CellTemperature::NumberOfNodes> Parents = {
    -1, 0,  0,  1,  1,  2,  2,  3,  4, 3, 4, 7, 7, 3, 8, 4, 8, 11, 11, 12, 12,
    13, 13, 14, 14, 16, 16, 15, 15, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6,  38, 38,
};
} // namespace

template <class T> Grid<T>::Grid(u32 width, u32 height) : width(width), height(height)
{
    const size_t cells = size_t(width) * height;
    if (cells <= MaxCells) data.reset(new (std::nothrow) T[cells]);
    if (!data) KV_LOG_AT(LogError) << "AI::Allocation failed";
}

template <class T> void Grid<T>::fill(T value)
{
    for (size_t i = 0; i < size(); ++i)
        data[i] = value;
}

template class Grid<f32>;
template class Grid<StatusMapStatus>;

void CellTemperature::reset()
{
    sums.fill(0.0f);
    weights.fill(1.0f);
}

i32 CellTemperature::parentOf(i32 node)
{
    return node >= 0 && node < NumberOfNodes ? Parents[size_t(node)] : -1;
}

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
    if (node < 0 || node >= NumberOfNodes) return;
    f32 value = 0.0f;
    for (i32 k = 0; k < 6; ++k)
        value += modifiers.combatStrengths[size_t(node * 6 + k)] * strengths[k];
    add(modifiers, node, value * scale, weight);
}
} // namespace vesk::tyr3::ai
