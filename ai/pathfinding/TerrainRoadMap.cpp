/*
 * Gives the terrain editor a grid that it can mark cell by cell and write out as an image. The
 * dimension bits must be set before a map is created, because the grid takes its size from them
 * once, in the constructor.
 */
#include "ai/pathfinding/TerrainRoadMap.h"

#include "ai/pathfinding/SearchGrid.h"
#include "ai/pathfinding/SearchMapFiles.h"
#include "tools/terraineditor/TerrainEditor.h"

#include <memory>

namespace vesk::tyr3::ai
{
namespace
{
class TerrainRoadMap final : public tool::ITerrainRoadMap
{
public:
    TerrainRoadMap()
        : grid("roadMap", 0, 0, 6, i32(searchMapDimensions().bitsX), i32(searchMapDimensions().bitsZ))
    {
    }
    void mark(i32 x, i32 z) override
    {
        // The mask wraps coordinates into the grid and relies on power-of-two cell counts: with
        // 1024 cells, 1030 becomes 6 and -1 becomes 1023.
        const MapPos cell{x & (grid.getCellsX() - 1), 0, z & (grid.getCellsZ() - 1)};
        grid.makeUnique(cell, cell);
        grid.set(cell, 1);
    }
    bool writeImage(const std::string& folder) override { return writeGridImage(grid, folder); }

private:
    SearchGrid grid;
};

void setRoadMapBits(u32 bits)
{
    setSearchMapDimensionBits(bits, 0, bits);
}

std::unique_ptr<tool::ITerrainRoadMap> createRoadMap()
{
    return std::make_unique<TerrainRoadMap>();
}
} // namespace

void registerTerrainRoadMap()
{
    tool::setTerrainRoadMapHooks({&setRoadMapBits, &createRoadMap});
}
} // namespace vesk::tyr3::ai
