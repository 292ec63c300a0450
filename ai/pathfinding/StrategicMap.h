// The strategic map of a search type: the map cut into cells of 64 x 64 map units, each with
// up to four numbered components (the largest free regions of the cell at the search type's
// finest level), a representative point per component, and which components link to which
// components of the cells at +z and +x. A two-bit Info grid tells the component of any
// position. The strategic search plans routes over it.
//
// A cell with more than four regions (a maze of narrow corridors cuts many) keeps the others
// too, in memory only: they are numbered 4, 5, ... in the order they were found, and the
// regions of such a cell and of its neighbours link to the regions they touch across the
// cell border. They are made from the local map when first asked for; the files hold only
// the four.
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
        if (records.size() != cells.size()) return;
        cells = std::move(records);
        dropExtras();
    }

    // The cell that holds (x, z).
    StrategicCell& cell(const MapPos& position);
    const StrategicCell& cell(const MapPos& position) const;
    // Cell coordinates (x >> 6, z >> 6); null outside the map.
    StrategicCell* cellAt(i32 cx, i32 cz);

    // (origin.x + offset x, c, origin.z + offset z) of component c of the position's cell; a
    // region beyond the four that the cell does not have reads as component 3.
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
    // The region of a position for a route: as getStrategicCellInfoNo, and in a cell of more
    // than four regions 4, 5, ... for a region beyond the four. -1 when blocked.
    i32 componentOf(const MapPos& position) const;
    // Component c of the position's cell exists (c of 4 and more: a region beyond the four).
    bool hasComponent(const MapPos& position, i32 c) const;
    // Whether any cell has more than four regions.
    bool hasCrowdedCells() const;
    // The cell-border links of region c of the cell (cx, cz) that the link bits do not hold:
    // side 0 toward z + 64, 1 toward x + 64, 2 toward z - 64, 3 toward x - 64.
    struct BorderLink
    {
        i16 from;
        i16 to;
        u8 side;
    };
    const std::vector<BorderLink>& borderLinks(i32 cx, i32 cz) const;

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
    // The regions beyond the four of a cell and the border links, made on first use.
    struct CellExtras
    {
        bool made = false;
        std::vector<u8> offsets; // x, z of regions 4, 5, ...
        std::vector<BorderLink> links;
    };

    size_t cellIndex(i32 cx, i32 cz) const { return (size_t(cz) << log2CellsX) + size_t(cx); }
    bool isFreeUnit(i32 x, i32 z) const;
    // The component number of every unit of the cell at origin (-1 blocked); extraOffsets (may
    // be null) gets the representative offsets of the regions beyond the four.
    void componentMap(const MapPos& origin, std::vector<i16>& ids, std::vector<u8>* extraOffsets) const;
    const CellExtras& extrasAt(i32 cx, i32 cz) const;
    void dropExtras();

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
    mutable std::vector<CellExtras> extras;
    // -1 not yet known, else whether a cell has more than four regions.
    mutable i32 crowded = -1;
};
} // namespace vesk::tyr3::ai
