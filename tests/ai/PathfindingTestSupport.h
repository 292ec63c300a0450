// The pathfinding tests' fixture and hand-made maps: search-map dimensions of 256 x 256
// (bits 8, 32, 8) and the shared random generator, both put back after each test; a level
// pyramid built from a set of blocked level-0 cells; mazes and the plain shortest path
// length to measure searches by.
#pragma once

#include "ai/pathfinding/AStarEngine.h"
#include "ai/pathfinding/SearchGrid.h"
#include "foundation/Random.h"
#include "support/SearchGridCells.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Fills the levels of a 256 x 256 pyramid anew: its level-0 cell (x, z) is blocked when
// blocked(x, z); a coarser cell is blocked when any level-0 cell in it is.
inline void fillPyramid(SearchMap& map, const std::function<bool(i32, i32)>& blocked)
{
    const i32 minLevel = map.getMinLevel();
    const i32 maxLevel = map.getMaxLevel();
    for (i32 level = minLevel; level <= maxLevel; ++level)
        map.getLevel(level)->makeUnique({0, 0, 0}, {0, 0, 0});
    // A map filled before is cleared first.
    for (i32 z = 0; z < 256; ++z)
        for (i32 x = 0; x < 256; ++x)
            for (i32 level = minLevel; level <= maxLevel; ++level)
                map.getLevel(level)->set({x, 0, z}, 0);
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

// The length of the shortest 4-connected path over the level-0 cells (every step one cell),
// found by a plain breadth-first search; -1 when there is none.
inline i32 plainPathLength(const std::function<bool(i32, i32)>& blocked, MapPos from, MapPos to)
{
    constexpr i32 Size = 256;
    std::vector<i32> distance(size_t(Size * Size), -1);
    std::vector<std::pair<i32, i32>> queue{{from.x, from.z}};
    distance[size_t(from.z * Size + from.x)] = 0;
    for (size_t next = 0; next < queue.size(); ++next)
    {
        const auto [x, z] = queue[next];
        const i32 d = distance[size_t(z * Size + x)];
        if (x == to.x && z == to.z) return d;
        for (const auto& [dx, dz] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
        {
            const i32 nx = x + dx, nz = z + dz;
            if (nx < 0 || nz < 0 || nx >= Size || nz >= Size || blocked(nx, nz)) continue;
            if (distance[size_t(nz * Size + nx)] >= 0) continue;
            distance[size_t(nz * Size + nx)] = d + 1;
            queue.push_back({nx, nz});
        }
    }
    return -1;
}

// A 256 x 256 maze carved by a depth-first walk: walls on a pitch of `pitch` cells, corridors
// `width` cells wide starting `offset` cells into each pitch; the same maze for the same seed.
inline std::vector<u8> carveMaze(i32 pitch, i32 width, i32 offset, u32 seed)
{
    constexpr i32 Size = 256;
    const i32 cells = Size / pitch;
    std::vector<u8> blocked(size_t(Size * Size), 1);
    std::vector<u8> seen(size_t(cells * cells), 0);
    const auto open = [&](i32 ax, i32 az, i32 bx, i32 bz) {
        for (i32 z = std::min(az, bz) * pitch + offset; z < std::max(az, bz) * pitch + offset + width; ++z)
            for (i32 x = std::min(ax, bx) * pitch + offset; x < std::max(ax, bx) * pitch + offset + width; ++x)
                blocked[size_t(z * Size + x)] = 0;
    };
    std::vector<std::pair<i32, i32>> stack{{0, 0}};
    seen[0] = 1;
    open(0, 0, 0, 0);
    while (!stack.empty())
    {
        const auto [cx, cz] = stack.back();
        std::pair<i32, i32> options[4];
        i32 n = 0;
        for (const auto& [dx, dz] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
        {
            const i32 nx = cx + dx, nz = cz + dz;
            if (nx >= 0 && nz >= 0 && nx < cells && nz < cells && !seen[size_t(nz * cells + nx)]) options[n++] = {nx, nz};
        }
        if (n == 0)
        {
            stack.pop_back();
            continue;
        }
        seed = seed * 1103515245u + 12345u;
        const auto [nx, nz] = options[(seed >> 16) % u32(n)];
        seen[size_t(nz * cells + nx)] = 1;
        open(cx, cz, nx, nz);
        stack.push_back({nx, nz});
    }
    return blocked;
}

// Random clutter on a share of the cells (a tenth, a fifth, two fifths), the corners of a
// search from (32, 32) to (224, 224) kept free; the same map for the same share.
inline bool clutter(i32 x, i32 z, u32 percent)
{
    if ((x < 36 && z < 36) || (x > 220 && z > 220)) return false;
    u32 h = u32(x) * 73856093u ^ u32(z) * 19349663u ^ percent * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h % 100u < percent;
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
