/*
 * Files entries in a uniform grid and answers circle and rectangle queries from the cells they
 * cover. The map owns one record per handle, the cell lists point to those records, and a bit per
 * cell tells whether its list is filled; the three must change together. Position changes go
 * through moveEntry, which re-files a record only when its cell range changes. Queries share one
 * walk that first collects candidates, then runs the filter and the exact test. Records removed
 * during a query are kept until it ends.
 */
#include "ai/AiObjectGrid.h"

#include "ai/AiPlugInInstance.h"

#include "AIInterfaces/AiUnitEntry.h"
#include "foundation/Log.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace vesk::tyr3::ai
{
namespace
{
// Too few cells become 1 and too many become MaxCells, so 0 gives 1 and 300 gives 256. Later index
// arithmetic relies on at least one cell per axis.
i32 clampCells(i32 n, const char* axis)
{
    if (n >= 1 && n <= AiObjectGrid::MaxCells) return n;
    const i32 clamped = std::clamp(n, 1, AiObjectGrid::MaxCells);
    KV_LOG_ERROR << "AI object grid: " << n << " cells along " << axis << " out of 1.." << AiObjectGrid::MaxCells
                 << ", using " << clamped;
    return clamped;
}

f32 checkSize(f32 size, const char* axis)
{
    // The comparison is false for a value that is not a number, and isfinite refuses infinity.
    // cellIndex divides by this size, so it must stay positive.
    if (size > 0.0f && std::isfinite(size)) return size;
    KV_LOG_ERROR << "AI object grid: world size " << size << " along " << axis << " refused, using 1";
    return 1.0f;
}

// Cell index of a coordinate: clamped in float first, so that a position that is not a
// number or far outside the grid lands in a border cell.
i32 cellIndex(f32 coordinate, f32 origin, i32 cells, f32 size)
{
    // With origin 0, 32 cells and size 4096, coordinate 300 gives 300 * 32 / 4096 = 2.34 and so
    // cell 2.
    const f32 f = (coordinate - origin) * f32(cells) / size;
    if (!(f > 0.0f)) return 0; // negative or not a number
    if (f >= f32(cells)) return cells - 1;
    return std::min(i32(f), cells - 1);
}
} // namespace

f32 physicalRadiusOf(AiUnitEntry* entry)
{
    auto* physical = entryComponent<AiPhysicalComponentBase>(entry, AiPlugInType::Physical);
    return physical ? physical->getBoundingRadius() : 0.0f;
}

// The initializers build on each other in declaration order: the cell counts come before cells,
// and wordsPerRow before occupied. The word count rounds up, so 64 columns need one word and 65
// need two.
AiObjectGrid::AiObjectGrid(i32 side, i32 nx, i32 ny, f32 ox, f32 oy, f32 sx, f32 sy)
    : sideIndex(side), cellsX(clampCells(nx, "x")), cellsY(clampCells(ny, "z")), originX(ox), originY(oy),
      sizeX(checkSize(sx, "x")), sizeY(checkSize(sy, "z")), cells(size_t(cellsX * cellsY + 1)),
      wordsPerRow((cellsX + 63) / 64), occupied(size_t(wordsPerRow) * size_t(cellsY), 0)
{
}

void AiObjectGrid::markCell(i32 ix, i32 iy, bool filled)
{
    // Column 70 is bit 6 of the row's word 1.
    u64& word = occupiedRow(iy)[ix / 64];
    const u64 bit = u64(1) << (ix % 64);
    word = filled ? word | bit : word & ~bit;
}

AiObjectGrid::~AiObjectGrid()
{
    // Only the map owns the records; the nodes in the cell lists merely point to them.
    for (auto& [handle, entry] : entries)
        delete entry;
}

AiObjectGrid::CellRange AiObjectGrid::cellRange(Vec2 lo, Vec2 hi) const
{
    return {cellIndex(lo.x, originX, cellsX, sizeX), cellIndex(lo.y, originY, cellsY, sizeY),
            cellIndex(hi.x, originX, cellsX, sizeX), cellIndex(hi.y, originY, cellsY, sizeY)};
}

AiObjectGrid::CellRange AiObjectGrid::rangeOf(const GridEntry& e) const
{
    // The range is recomputed from the record, not stored. Removal finds the right cells only
    // while x, z and radius are the values the record was filed with.
    return cellRange(Vec2(e.x - e.radius, e.z - e.radius), Vec2(e.x + e.radius, e.z + e.radius));
}

void AiObjectGrid::addToCells(AiHandle handle, GridEntry* entry)
{
    const CellRange r = rangeOf(*entry);
    for (i32 iy = r.y0; iy <= r.y1; ++iy)
        for (i32 ix = r.x0; ix <= r.x1; ++ix)
        {
            cell(ix, iy).push_back({handle, entry});
            markCell(ix, iy, true);
        }
}

void AiObjectGrid::removeFromCells(AiHandle handle, GridEntry* entry)
{
    const CellRange r = rangeOf(*entry);
    for (i32 iy = r.y0; iy <= r.y1; ++iy)
        for (i32 ix = r.x0; ix <= r.x1; ++ix)
        {
            Cell& c = cell(ix, iy);
            auto it = std::find_if(c.begin(), c.end(), [&](const Node& n) { return n.handle == handle; });
            if (it != c.end()) c.erase(it);
            // The bit is cleared only when the last node leaves, since other entries may share the
            // cell. A bit cleared too early would hide them from queries.
            if (c.empty()) markCell(ix, iy, false);
        }
}

void AiObjectGrid::moveEntry(AiHandle handle, const GridEntry& old, GridEntry* entry)
{
    // With an unchanged cell range the lists are already right, and the record holds its new
    // position.
    if (rangeOf(old) == rangeOf(*entry)) return;
    // The old values are put back for a moment so that removeFromCells visits the cells the record
    // was filed in. The record keeps its address throughout, so candidates collected by a running
    // query stay valid.
    GridEntry now = *entry;
    *entry = old;
    removeFromCells(handle, entry);
    *entry = now;
    addToCells(handle, entry);
}

void AiObjectGrid::insertOrUpdate(AiHandle handle)
{
    AiUnitEntry* object = lookupAiHandle(handle);
    if (!object) return;
    const Vec3 p = object->getPosition();
    auto it = entries.find(handle);
    if (it == entries.end())
    {
        auto* e = new GridEntry;
        if (!checkAiAllocation(e)) return;
        e->x = p.x;
        e->z = p.z;
        e->radius = physicalRadiusOf(object);
        addToCells(handle, e);
        entries.emplace(handle, e);
        return;
    }
    // The copy must be taken before x and z are overwritten, because moveEntry needs the old
    // range.
    const GridEntry old = *it->second;
    it->second->x = p.x;
    it->second->z = p.z;
    moveEntry(handle, old, it->second);
}

void AiObjectGrid::update(AiHandle handle)
{
    auto it = entries.find(handle);
    AiUnitEntry* object = lookupAiHandle(handle);
    // A dead handle stays filed here; listAll with a filter, remove or removeIf takes it out.
    if (it == entries.end() || !object) return;
    const Vec3 p = object->getPosition();
    const GridEntry old = *it->second;
    it->second->x = p.x;
    it->second->z = p.z;
    moveEntry(handle, old, it->second);
}

void AiObjectGrid::purge(std::map<AiHandle, GridEntry*>::iterator it)
{
    // The cells are cleared while the iterator is still valid. The map erase comes last, and the
    // caller must not use the iterator afterwards.
    removeFromCells(it->first, it->second);
    // A query's walk still holds the entry: it goes when the query ends.
    if (querying)
    {
        it->second->removed = true;
        retired.push_back(it->second);
    }
    else
        delete it->second;
    entries.erase(it);
}

void AiObjectGrid::remove(AiHandle handle)
{
    auto it = entries.find(handle);
    if (it != entries.end()) purge(it);
}

bool AiObjectGrid::removeIf(AiHandle handle, AiObjectFilter* filter)
{
    auto it = entries.find(handle);
    if (it == entries.end()) return true;
    AiUnitEntry* object = lookupAiHandle(handle);
    // The filter is asked only about a live entry. A dead handle, or a null filter, leads straight
    // to removal.
    if (object && filter && !filter->accept(object)) return false;
    purge(it);
    return true;
}

// Works in three steps: collect each candidate once from the filled cells, reset the visited
// marks, then filter and test. Results are appended in walk order, row by row, not sorted by
// handle.
template <class Columns, class Test>
void AiObjectGrid::walk(i32 y0, i32 y1, Columns columns, std::vector<AiHandle>& out, AiObjectFilter* filter, Test test)
{
    // The visited, walked and retired lists belong to the grid, so a nested walk would overwrite
    // the candidates of the outer one.
    if (querying)
    {
        KV_LOG_ERROR << "AI object grid: a query from inside a query of the same grid is refused";
        return;
    }
    querying = true;
    walked.clear();
    for (i32 iy = y0; iy <= y1; ++iy)
    {
        const u64* row = occupiedRow(iy);
        if (std::all_of(row, row + wordsPerRow, [](u64 word) { return word == 0; })) continue;
        // The preset span is empty, so a row for which columns names nothing is skipped.
        i32 x0 = 0, x1 = -1;
        columns(iy, x0, x1);
        // The row's filled cells from x0 to x1, in column order.
        for (i32 word = x0 / 64; x0 <= x1 && word <= x1 / 64; ++word)
        {
            u64 bits = row[word];
            // For x0 = 3 and x1 = 70, word 0 loses bits 0 to 2 and word 1 keeps bits 0 to 6.
            if (word == x0 / 64) bits &= ~u64(0) << (x0 % 64);
            // Column 63 of a word needs no upper mask, and the exception avoids a shift by 64,
            // which is undefined for a 64-bit value.
            if (word == x1 / 64 && x1 % 64 != 63) bits &= (u64(1) << (x1 % 64 + 1)) - 1;
            // bits & (bits - 1) drops the lowest set bit, and countr_zero names its column, so
            // empty cells cost nothing.
            for (; bits != 0; bits &= bits - 1)
                for (const Node& n : cell(word * 64 + std::countr_zero(bits), iy))
                {
                    // An entry wider than a cell is listed in several cells; the mark keeps it
                    // from being collected twice.
                    if (n.entry->visited) continue;
                    n.entry->visited = true;
                    visited.push_back(n.entry);
                    walked.push_back(n);
                }
        }
    }
    // A mark left set would make the next query skip the entry.
    for (GridEntry* e : visited)
        e->visited = false;
    visited.clear();
    // A filter may refresh an entry, which re-files it in these cells: it runs after the walk,
    // and the test reads the entry as filed then (a filed entry keeps its record; one the filter
    // took out, and perhaps filed anew, is looked up).
    for (const Node& n : walked)
    {
        // The handle is resolved again for each candidate, because an earlier filter call may have
        // changed what it names.
        AiUnitEntry* object = lookupAiHandle(n.handle);
        if (!object || (filter && !filter->accept(object))) continue;
        const GridEntry* filed = n.entry;
        if (filed->removed)
        {
            auto again = entries.find(n.handle);
            filed = again != entries.end() ? again->second : nullptr;
        }
        if (filed && test(*filed)) out.push_back(n.handle);
    }
    querying = false;
    // Retired records are freed only now, since the loop above still reads their removed flag.
    for (GridEntry* e : retired)
        delete e;
    retired.clear();
}

void AiObjectGrid::circleColumns(Vec2 c, f32 r, i32 iy, i32& x0, i32& x1) const
{
    // The row's extent along z; the border rows reach on without end.
    const f32 cellZ = sizeY / f32(cellsY);
    // cellIndex clamps outside positions into the border rows, so a circle beyond the grid must
    // still reach them.
    const f32 rowLo = iy == 0 ? -std::numeric_limits<f32>::infinity() : originY + f32(iy) * cellZ;
    const f32 rowHi = iy == cellsY - 1 ? std::numeric_limits<f32>::infinity() : originY + f32(iy + 1) * cellZ;
    // A hair of slack against rounding at the cell borders.
    const f32 slack = 1e-4f * cellZ;
    // Distance along z from the centre to the row, less the slack and never below 0. With rows 128
    // deep, row 2 spans 256 to 384, so a centre at 200 gives about 56.
    const f32 dz = std::max(c.y < rowLo ? rowLo - c.y : c.y > rowHi ? c.y - rowHi : 0.0f, slack) - slack;
    if (dz > r)
    {
        x0 = 0, x1 = -1;
        return;
    }
    // Half the circle's width at the row's nearest edge. For radius 100 and dz about 56 it is
    // about 82.9, so fewer columns are walked than the full 100 to each side.
    const f32 half = std::sqrt(std::max(r * r - dz * dz, 0.0f)) + 1e-4f * sizeX / f32(cellsX);
    x0 = cellIndex(c.x - half, originX, cellsX, sizeX);
    x1 = cellIndex(c.x + half, originX, cellsX, sizeX);
}

void AiObjectGrid::queryCircle(Vec2 c, f32 r, std::vector<AiHandle>& out, AiObjectFilter* filter)
{
    const auto test = [&](const GridEntry& e)
    {
        const f32 dx = c.x - e.x;
        const f32 dz = c.y - e.z;
        // Squared distances avoid a root. For radius 75 and an entry radius of 5, a distance of 79
        // counts and exactly 80 does not.
        const f32 reach = r + e.radius;
        return dx * dx + dz * dz < reach * reach;
    };
    // The box sets the rows in both cases. Its columns serve only when the centre or radius is not
    // finite or the radius is negative, where circleColumns cannot be used.
    const CellRange box = cellRange(Vec2(c.x - r, c.y - r), Vec2(c.x + r, c.y + r));
    // An entry that overlaps the circle is filed in a cell the circle touches (the cell of its
    // point nearest the centre): only those cells are walked, row by row.
    if (std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(r) && r >= 0.0f)
        walk(box.y0, box.y1, [&](i32 iy, i32& x0, i32& x1) { circleColumns(c, r, iy, x0, x1); }, out, filter,
             test);
    else
        walk(box.y0, box.y1, [&](i32, i32& x0, i32& x1) { x0 = box.x0, x1 = box.x1; }, out, filter, test);
}

void AiObjectGrid::queryRect(Vec2 lo, Vec2 hi, std::vector<AiHandle>& out, AiObjectFilter* filter)
{
    const CellRange box = cellRange(lo, hi);
    // Equality counts as a hit: an entry at x = 10 with radius 2 touches a rectangle that starts
    // at x = 12.
    walk(box.y0, box.y1, [&](i32, i32& x0, i32& x1) { x0 = box.x0, x1 = box.x1; }, out, filter,
         [&](const GridEntry& e)
         {
             return e.x - e.radius <= hi.x && lo.x <= e.x + e.radius && e.z - e.radius <= hi.y &&
                    lo.y <= e.z + e.radius;
         });
}

void AiObjectGrid::listAll(std::vector<AiHandle>& out, AiObjectFilter* include, AiObjectFilter* purgeFilter)
{
    if (!include && !purgeFilter)
    {
        for (const auto& [handle, entry] : entries)
            out.push_back(handle);
        return;
    }
    for (auto it = entries.begin(); it != entries.end();)
    {
        // Erasing from a map invalidates only the erased iterator, so the successor must be taken
        // before purge.
        auto next = std::next(it);
        AiUnitEntry* object = lookupAiHandle(it->first);
        // Purging is decided before the include filter is asked, so a purged handle is not listed.
        if (!object || (purgeFilter && purgeFilter->accept(object)))
            purge(it);
        else if (!include || include->accept(object))
            out.push_back(it->first);
        it = next;
    }
}

std::vector<AiHandle> AiObjectGrid::getCellHandles(i32 ix, i32 iy) const
{
    std::vector<AiHandle> out;
    // Indices outside the grid give an empty list instead of reading another row's cell.
    if (ix < 0 || iy < 0 || ix >= cellsX || iy >= cellsY) return out;
    for (const Node& n : cells[size_t(cellsX * iy + ix)])
        out.push_back(n.handle);
    return out;
}
} // namespace vesk::tyr3::ai
