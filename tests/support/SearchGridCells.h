// Every cell of a search grid, read at its map position, rows in order: what tests and the
// file fuzz target compare grids by.
#pragma once

#include "ai/pathfinding/SearchGrid.h"

#include <vector>

namespace testsupport
{
inline std::vector<vesk::tyr3::u32> gridCells(const vesk::tyr3::ai::SearchGrid& grid)
{
    std::vector<vesk::tyr3::u32> out;
    const vesk::tyr3::i32 shift = grid.getCellShift();
    for (vesk::tyr3::i32 z = 0; z < grid.getCellsZ(); ++z)
        for (vesk::tyr3::i32 x = 0; x < grid.getCellsX(); ++x)
            out.push_back(grid.get({x << shift, 0, z << shift}));
    return out;
}
} // namespace testsupport
