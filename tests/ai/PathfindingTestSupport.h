// The pathfinding tests' fixture and hand-made maps: search-map dimensions of 256 x 256
// (bits 8, 32, 8) and the shared random generator, both put back after each test; a level
// pyramid built from a set of blocked level-0 cells.
#pragma once

#include "ai/pathfinding/AStarEngine.h"
#include "ai/pathfinding/SearchGrid.h"
#include "foundation/Random.h"
#include "support/SearchGridCells.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace pathtest
{
using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

class PathfindingFixture : public ::testing::Test
{
protected:
    PathfindingFixture() : savedDimensions(searchMapDimensions()), savedState(globalRandomGenerator.getState())
    {
        setSearchMapDimensionBits(8, 32, 8);
        setSearchMapDimensionScales(1.0f, 1.0f, 1.0f);
    }
    ~PathfindingFixture() override
    {
        setSearchMapDimensionBits(savedDimensions.bitsX, savedDimensions.bitsY, savedDimensions.bitsZ);
        setSearchMapDimensionScales(savedDimensions.scaleX, savedDimensions.scaleY, savedDimensions.scaleZ);
        globalRandomGenerator.setState(savedState);
    }

private:
    SearchMapDimensions savedDimensions;
    i32 savedState;
};

// Fills the levels of a 256 x 256 pyramid: its level-0 cell (x, z) is blocked when
// blocked(x, z); a coarser cell is blocked when any level-0 cell in it is.
inline void fillPyramid(SearchMap& map, const std::function<bool(i32, i32)>& blocked)
{
    const i32 minLevel = map.getMinLevel();
    const i32 maxLevel = map.getMaxLevel();
    for (i32 level = minLevel; level <= maxLevel; ++level)
        map.getLevel(level)->makeUnique({0, 0, 0}, {0, 0, 0});
    for (i32 z = 0; z < 256; ++z)
        for (i32 x = 0; x < 256; ++x)
            if (blocked(x, z))
                for (i32 level = minLevel; level <= maxLevel; ++level)
                    map.getLevel(level)->set({x, 0, z}, 1);
    for (i32 level = minLevel; level <= maxLevel; ++level)
        map.getLevel(level)->compact({0, 0, 0}, {0, 0, 0});
}

// A 256 x 256 pyramid of levels minLevel..maxLevel filled as fillPyramid does.
inline std::unique_ptr<SearchMap> makePyramid(i32 minLevel, i32 maxLevel, const std::function<bool(i32, i32)>& blocked)
{
    auto map = SearchMap::create("Test", minLevel, maxLevel);
    fillPyramid(*map, blocked);
    return map;
}

using testsupport::gridCells;

// A clock that moves one second at every read; tests slice searches with it exactly.
inline f64 tickingClockNow = 0.0;
inline f64 tickingClock()
{
    tickingClockNow += 1.0;
    return tickingClockNow;
}
// A clock that never moves.
inline f64 stoppedClock()
{
    return 0.0;
}
} // namespace pathtest
