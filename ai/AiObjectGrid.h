// The AI world's spatial index: a uniform grid over the horizontal plane in which the side
// entries of AI units are filed by position and physical radius, so that circle and
// rectangle questions walk only the cells they cover. A handle is listed in every cell its
// square [x - r, x + r] x [z - r, z + r] overlaps; positions outside the grid land in the
// border cells. A circle query walks only the cells the circle touches.
//
//   AiObjectGrid grid(side, 32, 32, 0, 0, 4096, 4096);
//   grid.insertOrUpdate(handle);                       // files or follows the entry
//   grid.queryCircle(Vec2(x, z), 75.0f, out, &filter); // appends; never clears out
//
// Queries are not re-entrant: a filter must not query the same grid (such a nested query is
// refused with a log line); it may re-file or remove entries. Main thread only.
#pragma once

#include "AIInterfaces/AiFixedPool.h"
#include "AIInterfaces/AiHandleTable.h"

#include "foundation/MathTypes.h"

#include <map>
#include <vector>

namespace vesk::tyr3::ai
{
class AiUnitEntry;

// Decides whether an entry takes part; a null filter accepts everything.
class AiObjectFilter
{
public:
    virtual ~AiObjectFilter() = default;
    virtual bool accept(AiUnitEntry* entry) = 0;
};

class AiObjectGrid
{
public:
    // Largest number of cells along an axis.
    static constexpr i32 MaxCells = 256;

    // Cell counts are clamped to 1..MaxCells and a size <= 0 (or not a number) is taken as
    // 1, each with a log line.
    AiObjectGrid(i32 sideIndex, i32 cellsX, i32 cellsY, f32 originX, f32 originY, f32 sizeX, f32 sizeY);
    ~AiObjectGrid();
    AiObjectGrid(const AiObjectGrid&) = delete;
    AiObjectGrid& operator=(const AiObjectGrid&) = delete;

    // Files the handle's entry, or re-reads its position when it is filed (the radius is
    // read only when it is filed). A handle that names nothing is ignored.
    void insertOrUpdate(AiHandle handle);
    void remove(AiHandle handle);
    // True when the handle is not filed or was removed; false, leaving it filed, when the
    // filter rejects its entry.
    bool removeIf(AiHandle handle, AiObjectFilter* filter);
    // Re-reads the position of a filed, live handle; anything else does nothing.
    void update(AiHandle handle);
    // Entries whose circle overlaps (strictly) the query circle; appended to out.
    void queryCircle(Vec2 centre, f32 radius, std::vector<AiHandle>& out, AiObjectFilter* filter);
    // Entries whose square touches or overlaps the rectangle; appended to out.
    void queryRect(Vec2 minCorner, Vec2 maxCorner, std::vector<AiHandle>& out, AiObjectFilter* filter);
    // Every filed handle in ascending order. With both filters null dead handles are listed
    // too; otherwise dead handles and those the purge filter accepts are removed, and the
    // rest are listed when the include filter (if any) accepts them.
    void listAll(std::vector<AiHandle>& out, AiObjectFilter* include, AiObjectFilter* purge);

    i32 getSideIndex() const { return sideIndex; }
    i32 getCellsX() const { return cellsX; }
    i32 getCellsY() const { return cellsY; }
    size_t getEntryCount() const { return entries.size(); }
    bool isFiled(AiHandle handle) const { return entries.count(handle) != 0; }
    // Handles listed in cell (ix, iy), in list order (for tests and debug views).
    std::vector<AiHandle> getCellHandles(i32 ix, i32 iy) const;

    struct CellRange
    {
        i32 x0, y0, x1, y1;
        bool operator==(const CellRange&) const = default;
    };
    // Cells covered by [minCorner, maxCorner], clamped to the grid (not a number: cell 0).
    CellRange cellRange(Vec2 minCorner, Vec2 maxCorner) const;

private:
    struct GridEntry
    {
        KV_AI_POOLED_CLASS(GridEntry, 64)
    public:
        f32 x = 0.0f;
        f32 z = 0.0f;
        f32 radius = 0.0f;
        bool visited = false;
        // Taken out of the grid while a query ran: deleted when the query ends.
        bool removed = false;
    };
    struct Node
    {
        AiHandle handle;
        GridEntry* entry;
    };
    using Cell = std::vector<Node>;

    CellRange rangeOf(const GridEntry& e) const;
    void addToCells(AiHandle handle, GridEntry* entry);
    void removeFromCells(AiHandle handle, GridEntry* entry);
    void moveEntry(AiHandle handle, const GridEntry& old, GridEntry* entry);
    void purge(std::map<AiHandle, GridEntry*>::iterator it);
    Cell& cell(i32 ix, i32 iy) { return cells[size_t(cellsX * iy + ix)]; }
    // The bits of the cells of row iy that hold a node, 64 cells a word.
    u64* occupiedRow(i32 iy) { return occupied.data() + size_t(iy) * size_t(wordsPerRow); }
    void markCell(i32 ix, i32 iy, bool filled);
    // Walks rows y0..y1, in each the cells columns(iy, x0, x1) names, once per entry; test
    // decides whether a live, accepted entry is appended.
    template <class Columns, class Test>
    void walk(i32 y0, i32 y1, Columns columns, std::vector<AiHandle>& out, AiObjectFilter* filter, Test test);
    // The cells of row iy that the circle touches (x0 > x1: none).
    void circleColumns(Vec2 centre, f32 radius, i32 iy, i32& x0, i32& x1) const;

    i32 sideIndex;
    i32 cellsX;
    i32 cellsY;
    f32 originX;
    f32 originY;
    f32 sizeX;
    f32 sizeY;
    std::vector<Cell> cells;
    i32 wordsPerRow;
    std::vector<u64> occupied;
    std::map<AiHandle, GridEntry*> entries;
    std::vector<GridEntry*> visited;
    std::vector<Node> walked;
    std::vector<GridEntry*> retired;
    bool querying = false;
};

// The physical radius an entry reports (0 without a physical component).
f32 physicalRadiusOf(AiUnitEntry* entry);
} // namespace vesk::tyr3::ai
