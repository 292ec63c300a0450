// The strategic map of a search type: the map cut into cells of 64 x 64 map units, each with
// up to four numbered components (the largest free regions of the cell at the search type's
// finest level), a representative point per component, and which components link to which
// components of the cells at +z and +x. A two-bit Info grid tells the component of any
// position. The strategic search plans routes over it.
//
//   StrategicMap strategic("Tank", localMap, bitsX, bitsZ);
//   localMap->setStrategicMap(&strategic);
//   strategic.buildStrategicMap();                       // after the level grids are filled
//   i32 c = strategic.getStrategicCellInfoNo(position);  // 0..3, or -1
//   MapPos point = strategic.representativePoint(position, c);
//
// Callers keep positions inside the map. Main thread only.
#pragma once

#include "ai/pathfinding/SearchGrid.h"

#include <memory>
#include <string>
#include <vector>

namespace vesk::tyr3::ai
{
class AStarEngine;

// 16 bytes: the links (bit 4a + b: component a to component b of the cell at z + 64; bit
// 16 + 4a + b: the same toward x + 64), the representative offsets of components 0..3
// (x, z in the low six bits; bit 6 of the first byte: more than four regions), and the flag
// byte (bits 4..7: component exists; bits 0..3: visit marks of the reachable-points walk).
struct StrategicCell
{
    u32 links = 0;
    u8 offsets[8] = {};
    u8 flags = 0;
    u8 reserved[3] = {};

    bool componentExists(i32 c) const { return c >= 0 && c < 4 && (flags & (0x10u << c)) != 0; }
    bool hasMoreThanFour() const { return (offsets[0] & 0x40u) != 0; }
    bool linkedUp(i32 a, i32 b) const { return (links >> (4 * a + b)) & 1u; }
    bool linkedRight(i32 a, i32 b) const { return (links >> (16 + 4 * a + b)) & 1u; }
};
static_assert(sizeof(StrategicCell) == 16);

class StrategicMap
{
public:
    static constexpr i32 CellShift = 6;
    static constexpr i32 CellSize = 1 << CellShift;

    // Every cell record zero; the Info grid reads 0.
    StrategicMap(const std::string& name, LocalMap* localMap, i32 bitsX, i32 bitsZ);
    ~StrategicMap();
    StrategicMap(const StrategicMap&) = delete;
    StrategicMap& operator=(const StrategicMap&) = delete;

    const std::string& getName() const { return name; }
    LocalMap* getLocalMap() const { return localMap; }
    SearchGrid& getInfo() { return *info; }
    i32 getCellsX() const { return cellsX; }
    i32 getCellsZ() const { return cellsZ; }

    // Every cell record, z outer and x inner.
    const std::vector<StrategicCell>& getCells() const { return cells; }
    // Ignored unless it holds cellsX * cellsZ records.
    void setCells(std::vector<StrategicCell> records)
    {
        if (records.size() == cells.size()) cells = std::move(records);
    }

    // The cell that holds (x, z).
    StrategicCell& cell(const MapPos& position);
    const StrategicCell& cell(const MapPos& position) const;
    // Cell coordinates (x >> 6, z >> 6); null outside the map.
    StrategicCell* cellAt(i32 cx, i32 cz);

    // (origin.x + offset x, c, origin.z + offset z) of component c of the position's cell.
    MapPos representativePoint(const MapPos& position, i32 c) const;
    // Existing components of the position's cell; moreThanFour (may be null) gets its flag.
    i32 componentCount(const MapPos& position, bool* moreThanFour) const;
    // The first of c .. c + 3 that exists (numbers above 3 never do), else c.
    static i32 firstExistingComponent(const StrategicCell& cell, i32 c);
    // Same cell, a.y exists there and b.y equals a.y.
    bool sameComponent(const MapPos& a, const MapPos& b) const;
    // The component of a position: 0..3, or -1 when it is blocked or lies in a region that did
    // not rank among the cell's four largest.
    i32 getStrategicCellInfoNo(const MapPos& position) const;

    // Computes every cell and the Info grid from the local map's level grids.
    void buildStrategicMap();
    void computeCellComponents(const MapPos& origin);
    // direction 1: the neighbour at z + 64; 0: the neighbour at x + 64.
    bool areComponentsConnected(const MapPos& origin, i32 direction, i32 a, i32 b);
    // The representative points reachable from the position's component whose walk stays
    // within radius; a point beyond the radius ends its branch but is kept. Nothing for a
    // radius of 0 or less.
    void collectReachablePoints(const MapPos& position, std::vector<MapPos>& out, f32 radius);
    // Breadth-first over free units of the window (origin, width x height) from start toward
    // target; answers the number of units visited, reached tells whether target was.
    // visited: width * height bits, cleared by the caller; null makes one for the call.
    i32 floodFillToTarget(const MapPos& start, const MapPos& windowOrigin, i32 width, i32 height,
                          const MapPos& target, std::vector<u8>* visited, bool& reached) const;

private:
    size_t cellIndex(i32 cx, i32 cz) const { return (size_t(cz) << log2CellsX) + size_t(cx); }
    bool isFreeUnit(i32 x, i32 z) const;

    std::string name;
    std::vector<StrategicCell> cells;
    std::unique_ptr<SearchGrid> info;
    LocalMap* localMap = nullptr;
    i32 log2CellsX = 0;
    i32 log2CellsZ = 0;
    i32 cellsX = 0;
    i32 cellsZ = 0;
    // Runs the link searches of a build.
    std::unique_ptr<AStarEngine> linkEngine;
};
} // namespace vesk::tyr3::ai
