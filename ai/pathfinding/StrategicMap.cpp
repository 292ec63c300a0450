/*
 * Cuts the map into 64 x 64 cells, floods each cell's free units into regions, ranks the regions
 * by size, and records which of the four largest connect to those of the cells at +z and +x.
 * buildStrategicMap needs its order: Info filled with 3, then the components of all cells, then
 * the links, whose searches run between the representative points found before. Position lookups
 * read Info and flood only where a 3 is ambiguous. Regions beyond the four are worked out inside
 * const methods and cached in mutable members, which dropExtras must empty whenever the cell
 * records change.
 */
#include "ai/pathfinding/StrategicMap.h"

#include "ai/pathfinding/AStarEngine.h"
#include "ai/pathfinding/AStarLocalSearch.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <deque>
#include <numeric>

namespace vesk::tyr3::ai
{
namespace
{
constexpr i32 Side = StrategicMap::CellSize;
constexpr i32 UnitsPerCell = Side * Side;

// One bit per unit, low bit first: index 13 is bit 5 of byte 1.
bool testBit(const std::vector<u8>& bits, i32 index)
{
    return (bits[size_t(index) >> 3] >> (index & 7)) & 1u;
}

void setBit(std::vector<u8>& bits, i32 index)
{
    bits[size_t(index) >> 3] = u8(bits[size_t(index) >> 3] | (1u << (index & 7)));
}

// The visited bitmap of one strategic cell that component lookups share; freed at exit.
std::vector<u8>& cellVisitedBitmap()
{
    // 4096 units take 512 bytes. The bits of the previous lookup stay in it, so a user must clear
    // it before flooding.
    static std::vector<u8> bitmap(UnitsPerCell / 8, 0);
    return bitmap;
}

// Rounds the offset down to the start of its level cell, then adds half a cell: offset 21 at level
// 3 gives 16 + 4 = 20. The cap at 6 keeps the result at 32 for coarser levels, so it still fits
// the six bits of a stored offset.
i32 cellCentre(i32 offset, i32 level)
{
    // A cell of level 6 or more covers the whole strategic cell.
    level = std::min(level, 6);
    return level > 0 ? (offset & -(1 << level)) + (1 << (level - 1)) : offset;
}

// One flood-filled region of a cell while its components are computed.
struct Region
{
    i32 units = 0;
    i32 bestLevel = 0;
    // 64 is the largest distance a unit can have from (32, 32), that of the corner (0, 0).
    i32 bestDistance = 64;
    i32 repX = 0;
    i32 repZ = 0;
};

// Floods every free region of the cell at origin, seeds every 2^minLevel units (z outer, x
// inner), 4-connected: the region number of each unit (-1 blocked) and the regions in the
// order found, with their sizes and (withPoints) representative offsets.
void floodRegions(const LocalMap& map, const MapPos& origin, std::vector<i16>& regionOf, std::vector<Region>& regions,
                  bool withPoints = true)
{
    const i32 minLevel = map.getMinLevel();
    const i32 maxLevel = map.getMaxLevel();
    const i32 s = 1 << minLevel;
    const SearchGrid& grid = *map.getGrid();
    // -1 means both blocked and not yet reached, so the region numbers serve as the visited marks
    // of the flood as well.
    regionOf.assign(UnitsPerCell, -1);
    regions.clear();
    std::deque<std::pair<i32, i32>> queue;
    const auto enterable = [&](i32 ox, i32 oz) {
        return ox >= 0 && oz >= 0 && ox < Side && oz < Side && regionOf[size_t(oz * Side + ox)] < 0 &&
               grid.get({origin.x + ox, 0, origin.z + oz}) == 0;
    };
    for (i32 sz = 0; sz < Side; sz += s)
        for (i32 sx = 0; sx < Side; sx += s)
        {
            if (!enterable(sx, sz)) continue;
            const i16 number = i16(regions.size());
            Region region;
            region.repX = sx;
            region.repZ = sz;
            queue.clear();
            queue.emplace_back(sx, sz);
            while (!queue.empty())
            {
                const auto [ox, oz] = queue.front();
                queue.pop_front();
                // Two neighbours can queue the same unit before it is numbered. Without this test
                // it would count twice in units and could change the ranking.
                if (regionOf[size_t(oz * Side + ox)] >= 0) continue;
                regionOf[size_t(oz * Side + ox)] = number;
                ++region.units;
                const std::array<std::pair<i32, i32>, 4> next = {
                    {{ox - 1, oz}, {ox + 1, oz}, {ox, oz - 1}, {ox, oz + 1}}};
                for (const auto& [nx, nz] : next)
                    if (enterable(nx, nz)) queue.emplace_back(nx, nz);
                // Skipping the points saves the level lookups. Sizes and order of discovery stay
                // the same, so the component numbers do too.
                if (!withPoints) continue;
                // The unit proposes its largest free level's cell centre.
                i32 level = minLevel;
                // Goes from the coarsest level down and stops at the first free one. minLevel
                // needs no test, because the unit is already known to be free there.
                for (i32 l = maxLevel; l > minLevel; --l)
                    if (map.getLevel(l)->get({origin.x + ox, 0, origin.z + oz}) == 0)
                    {
                        level = l;
                        break;
                    }
                const i32 distance = std::abs(32 - ox) + std::abs(32 - oz);
                // A larger free level wins outright; at equal levels the unit nearer to (32, 32)
                // wins, and on a full tie the one flooded first stays. Unit (21, 10) with level 3
                // has distance 11 + 22 = 33 and proposes the point (20, 12).
                if (level > region.bestLevel || (level == region.bestLevel && distance < region.bestDistance))
                {
                    region.bestLevel = level;
                    region.bestDistance = distance;
                    region.repX = cellCentre(ox, level);
                    region.repZ = cellCentre(oz, level);
                }
            }
            regions.push_back(region);
        }
}

// The component number of each region: the four largest (of equal sizes the later first)
// are 0..3, the others 4, 5, ... in the order found.
std::vector<i32> componentNumbers(const std::vector<Region>& regions)
{
    std::vector<i32> order(regions.size());
    std::iota(order.begin(), order.end(), 0);
    // The index breaks ties, so the order is total and the numbering repeats exactly for the same
    // regions. Sizes 50, 80, 50, 10, 50, 5 sort to the indices 1, 4, 2, 0, 3, 5.
    std::sort(order.begin(), order.end(), [&](i32 a, i32 b) {
        if (regions[size_t(a)].units != regions[size_t(b)].units)
            return regions[size_t(a)].units > regions[size_t(b)].units;
        return a > b;
    });
    std::vector<i32> numberOf(regions.size(), -1);
    for (size_t rank = 0; rank < order.size() && rank < 4; ++rank)
        numberOf[size_t(order[rank])] = i32(rank);
    i32 next = 4;
    // Walks in the order found, not by size. In the example above regions 1, 4, 2, 0 hold the
    // numbers 0 to 3, so region 3 becomes 4 and region 5 becomes 5.
    for (i32& n : numberOf)
        if (n < 0) n = next++;
    return numberOf;
}
} // namespace

// Cell counts are powers of two, which lets cellIndex shift instead of multiply. bitsX of 10 gives
// 16 cells; 6 or less gives a single one. localMap must not be null, is not owned, and has to
// outlive this object.
StrategicMap::StrategicMap(const std::string& name_, LocalMap* localMap_, i32 bitsX, i32 bitsZ)
    : name(name_), localMap(localMap_)
{
    log2CellsX = std::max(bitsX - CellShift, 0);
    log2CellsZ = std::max(bitsZ - CellShift, 0);
    cellsX = 1 << log2CellsX;
    cellsZ = 1 << log2CellsZ;
    cells.resize(size_t(cellsX) * size_t(cellsZ));
    // Two bits per cell of twice the finest level, one block per strategic cell.
    const i32 infoShift = std::min(localMap->getMinLevel() + 1, CellShift);
    info = std::make_unique<SearchGrid>(name + "Info", infoShift, 1, CellShift, bitsX, bitsZ);
}

// Defined here because the header only forward declares AStarEngine, and the unique_ptr needs the
// complete type to delete it.
StrategicMap::~StrategicMap() = default;

StrategicCell& StrategicMap::cell(const MapPos& p)
{
    // No range check here, unlike cellAt: a position outside the map would index outside the
    // vector.
    return cells[cellIndex(p.x >> CellShift, p.z >> CellShift)];
}

const StrategicCell& StrategicMap::cell(const MapPos& p) const
{
    return cells[cellIndex(p.x >> CellShift, p.z >> CellShift)];
}

StrategicCell* StrategicMap::cellAt(i32 cx, i32 cz)
{
    if (cx < 0 || cz < 0 || cx >= cellsX || cz >= cellsZ) return nullptr;
    return &cells[cellIndex(cx, cz)];
}

MapPos StrategicMap::representativePoint(const MapPos& p, i32 c) const
{
    // The y of the result carries the component number, not a height. An extra region that does
    // not exist falls through to the offsets of component 3 but keeps the c asked for in y.
    if (c > 3)
    {
        const std::vector<u8>& offsets = extrasAt(p.x >> CellShift, p.z >> CellShift).offsets;
        if (size_t(c - 4) < offsets.size() / 2)
            return {(p.x & ~(Side - 1)) + offsets[size_t(2 * (c - 4))], c,
                    (p.z & ~(Side - 1)) + offsets[size_t(2 * (c - 4) + 1)]};
    }
    const StrategicCell& record = cell(p);
    const i32 k = std::clamp(c, 0, 3);
    // Masking with 63 removes the more-than-four flag kept in bit 6 of the first byte. For x = 133
    // the cell starts at 128, so an offset of 20 gives 148.
    return {(p.x & ~(Side - 1)) + (record.offsets[2 * k] & 63), c, (p.z & ~(Side - 1)) + (record.offsets[2 * k + 1] & 63)};
}

i32 StrategicMap::componentCount(const MapPos& p, bool* moreThanFour) const
{
    const StrategicCell& record = cell(p);
    if (moreThanFour) *moreThanFour = record.hasMoreThanFour();
    // The shift drops the visit marks in the low four bits. Regions beyond the four are not
    // counted; they show only through moreThanFour.
    return std::popcount(u32(record.flags >> 4));
}

i32 StrategicMap::firstExistingComponent(const StrategicCell& record, i32 c)
{
    for (i32 k = c; k < c + 4; ++k)
        if (record.componentExists(k)) return k;
    return c;
}

bool StrategicMap::sameComponent(const MapPos& a, const MapPos& b) const
{
    if ((a.x >> CellShift) != (b.x >> CellShift) || (a.z >> CellShift) != (b.z >> CellShift)) return false;
    // Both y values are component numbers as representativePoint returns them. A number of 4 or
    // more makes hasComponent build the extras of the cell.
    return a.y >= 0 && hasComponent(a, a.y) && b.y == a.y;
}

bool StrategicMap::isFreeUnit(i32 x, i32 z) const
{
    return localMap->getGrid()->get({x, 0, z}) == 0;
}

i32 StrategicMap::getStrategicCellInfoNo(const MapPos& p) const
{
    if (!isFreeUnit(p.x, p.z)) return -1;
    const i32 v = i32(info->get(p));
    // Values below 3 were written for a ranked component and are final. A 3 is also the fill value
    // of the build, so it can mean component 3 or an unranked region.
    if (v < 3) return v;
    const StrategicCell& record = cell(p);
    // With four regions or fewer each one is ranked, so a 3 on a free unit can only be component
    // 3.
    if (!record.hasMoreThanFour()) return 3;
    std::vector<u8>& visited = cellVisitedBitmap();
    std::fill(visited.begin(), visited.end(), u8(0));
    const MapPos origin{p.x & ~(Side - 1), 0, p.z & ~(Side - 1)};
    bool reached = false;
    // In a crowded cell the flood settles it: a unit belongs to component 3 when it can reach that
    // component's representative point without leaving the cell.
    floodFillToTarget(p, origin, Side, Side, representativePoint(p, 3), &visited, reached);
    return reached ? 3 : -1;
}

// Stops as soon as the target is visited, so the count is the size of the whole region only when
// reached stays false. A blocked start, or one outside the window, gives 0.
i32 StrategicMap::floodFillToTarget(const MapPos& start, const MapPos& origin, i32 width, i32 height,
                                    const MapPos& target, std::vector<u8>* visited, bool& reached) const
{
    reached = false;
    if (width <= 0 || height <= 0) return 0;
    std::vector<u8> own;
    if (!visited)
    {
        // Rounds up to whole bytes: a 10 x 10 window needs 13. The vector is declared outside this
        // block because visited points to it for the rest of the call.
        own.assign((size_t(width) * size_t(height) + 7) / 8, 0);
        visited = &own;
    }
    const auto enterable = [&](i32 ox, i32 oz) {
        return ox >= 0 && oz >= 0 && ox < width && oz < height && !testBit(*visited, oz * width + ox) &&
               isFreeUnit(origin.x + ox, origin.z + oz);
    };
    std::deque<std::pair<i32, i32>> queue;
    const i32 sx = start.x - origin.x;
    const i32 sz = start.z - origin.z;
    if (enterable(sx, sz)) queue.emplace_back(sx, sz);
    i32 count = 0;
    while (!queue.empty())
    {
        const auto [ox, oz] = queue.front();
        queue.pop_front();
        if (testBit(*visited, oz * width + ox)) continue;
        setBit(*visited, oz * width + ox);
        ++count;
        if (origin.x + ox == target.x && origin.z + oz == target.z)
        {
            reached = true;
            break;
        }
        // The same four neighbours as in floodRegions, so both agree on what forms one region;
        // units touching only at a corner are not joined.
        const std::array<std::pair<i32, i32>, 4> next = {{{ox - 1, oz}, {ox + 1, oz}, {ox, oz - 1}, {ox, oz + 1}}};
        for (const auto& [nx, nz] : next)
            if (enterable(nx, nz)) queue.emplace_back(nx, nz);
    }
    return count;
}

void StrategicMap::buildStrategicMap()
{
    const SearchMapDimensions& d = searchMapDimensions();
    // Also makes the crowded flag unknown again, since it was worked out from the old records.
    dropExtras();
    info->makeUnique({0, 0, 0}, {0, 0, 0});
    // Value 3 everywhere; one write per Info cell sets all of its units.
    const i32 step = 1 << info->getCellShift();
    for (u64 z = 0; z < d.sizeZ; z += u64(step))
        for (u64 x = 0; x < d.sizeX; x += u64(step))
            info->set({i32(x), 0, i32(z)}, 3);
    // All cells are finished before any link is made: a link search needs the neighbour's existing
    // components and points, and computing a cell resets its record, links included.
    for (i32 cz = 0; cz < cellsZ; ++cz)
        for (i32 cx = 0; cx < cellsX; ++cx)
            computeCellComponents({cx << CellShift, 0, cz << CellShift});
    for (i32 cz = 0; cz < cellsZ; ++cz)
        for (i32 cx = 0; cx < cellsX; ++cx)
        {
            StrategicCell& here = cells[cellIndex(cx, cz)];
            const MapPos origin{cx << CellShift, 0, cz << CellShift};
            // Only links toward +z and +x are stored; the other two directions are read from the
            // neighbour's record with a and b swapped. Component 2 to component 1 is bit 9 here
            // and bit 25 toward +x.
            if (StrategicCell* up = cellAt(cx, cz + 1))
                for (i32 a = 0; a < 4; ++a)
                    for (i32 b = 0; b < 4; ++b)
                        if (here.componentExists(a) && up->componentExists(b) && areComponentsConnected(origin, 1, a, b))
                            here.links |= 1u << (4 * a + b);
            if (StrategicCell* right = cellAt(cx + 1, cz))
                for (i32 a = 0; a < 4; ++a)
                    for (i32 b = 0; b < 4; ++b)
                        if (here.componentExists(a) && right->componentExists(b) &&
                            areComponentsConnected(origin, 0, a, b))
                            here.links |= 1u << (16 + 4 * a + b);
        }
    // The engine serves only the link searches; areComponentsConnected makes a new one when
    // needed.
    linkEngine.reset();
}

// Called alone, this leaves the cell without links of its own. It expects Info to hold 3 already,
// because units of unranked regions are not written.
void StrategicMap::computeCellComponents(const MapPos& origin)
{
    dropExtras();
    StrategicCell& record = cell(origin);
    record = StrategicCell{};
    const i32 s = 1 << localMap->getMinLevel();
    std::vector<i16> regionOf;
    std::vector<Region> regions;
    floodRegions(*localMap, origin, regionOf, regions);
    const std::vector<i32> numberOf = componentNumbers(regions);
    for (size_t i = 0; i < regions.size(); ++i)
    {
        const i32 c = numberOf[i];
        if (c > 3) continue;
        // Keeps the top two bits of each byte, as bit 6 of the first one is a flag and not part of
        // the offset.
        record.offsets[2 * c] = u8((record.offsets[2 * c] & 0xC0u) | (u32(regions[i].repX) & 63u));
        record.offsets[2 * c + 1] = u8((record.offsets[2 * c + 1] & 0xC0u) | (u32(regions[i].repZ) & 63u));
        record.flags = u8(record.flags | (0x10u << c));
    }
    // An x offset of 20 with this flag is stored as 84, and masking with 63 gives 20 again.
    if (regions.size() > 4) record.offsets[0] = u8(record.offsets[0] | 0x40u);

    for (i32 sz = 0; sz < Side; sz += s)
        for (i32 sx = 0; sx < Side; sx += s)
        {
            const i16 region = regionOf[size_t(sz * Side + sx)];
            if (region >= 0 && numberOf[size_t(region)] <= 3)
                info->set({origin.x + sx, 0, origin.z + sz}, u32(numberOf[size_t(region)]));
        }
}

// Repeats the flood and ranking of computeCellComponents, so numbers below 4 match the stored
// components as long as the local map has not changed since the build.
void StrategicMap::componentMap(const MapPos& origin, std::vector<i16>& ids, std::vector<u8>* extraOffsets) const
{
    std::vector<Region> regions;
    floodRegions(*localMap, origin, ids, regions, extraOffsets != nullptr);
    const std::vector<i32> numberOf = componentNumbers(regions);
    for (i16& id : ids)
        if (id >= 0) id = i16(numberOf[size_t(id)]);
    if (!extraOffsets) return;
    // Two bytes per region beyond the four: with six regions, region 4 takes bytes 0 and 1, region
    // 5 bytes 2 and 3.
    extraOffsets->assign(2 * (regions.size() > 4 ? regions.size() - 4 : 0), 0);
    for (size_t i = 0; i < regions.size(); ++i)
        if (const i32 c = numberOf[i]; c > 3)
        {
            (*extraOffsets)[size_t(2 * (c - 4))] = u8(regions[i].repX);
            (*extraOffsets)[size_t(2 * (c - 4) + 1)] = u8(regions[i].repZ);
        }
}

// Must follow each change of the cell records. References handed out by extrasAt and borderLinks
// are no longer valid afterwards.
void StrategicMap::dropExtras()
{
    extras.clear();
    crowded = -1;
}

bool StrategicMap::hasCrowdedCells() const
{
    if (crowded < 0)
        crowded = std::any_of(cells.begin(), cells.end(), [](const StrategicCell& c) { return c.hasMoreThanFour(); });
    return crowded != 0;
}

const StrategicMap::CellExtras& StrategicMap::extrasAt(i32 cx, i32 cz) const
{
    // A shared empty record, so that callers get a valid reference for cells outside the map and
    // on maps without crowded cells.
    static const CellExtras none{true, {}, {}};
    if (cx < 0 || cz < 0 || cx >= cellsX || cz >= cellsZ || !hasCrowdedCells()) return none;
    // Sized for all cells at once, so later calls do not move the elements and earlier references
    // hold until dropExtras.
    if (extras.size() != cells.size()) extras.assign(cells.size(), CellExtras{});
    CellExtras& e = extras[cellIndex(cx, cz)];
    if (e.made) return e;
    // Set before the work, so a cell that turns out to have nothing extra is not examined again.
    e.made = true;
    // The order of these steps is the meaning of BorderLink::side: +z, +x, -z, -x.
    static constexpr i32 stepX[4] = {0, 1, 0, -1};
    static constexpr i32 stepZ[4] = {1, 0, -1, 0};
    const StrategicCell& here = cells[cellIndex(cx, cz)];
    const auto crowdedAt = [&](i32 x, i32 z) {
        return x >= 0 && z >= 0 && x < cellsX && z < cellsZ && cells[cellIndex(x, z)].hasMoreThanFour();
    };
    bool near = here.hasMoreThanFour();
    for (i32 side = 0; side < 4; ++side)
        near = near || crowdedAt(cx + stepX[side], cz + stepZ[side]);
    if (!near) return e;

    std::vector<i16> ids, there;
    componentMap({cx << CellShift, 0, cz << CellShift}, ids, here.hasMoreThanFour() ? &e.offsets : nullptr);
    for (i32 side = 0; side < 4; ++side)
    {
        const i32 nx = cx + stepX[side], nz = cz + stepZ[side];
        if (nx < 0 || nz < 0 || nx >= cellsX || nz >= cellsZ) continue;
        // Between two cells that are not crowded the link bits are used alone, so the list gets
        // nothing for that side.
        if (!here.hasMoreThanFour() && !crowdedAt(nx, nz)) continue;
        const StrategicCell& next = cells[cellIndex(nx, nz)];
        componentMap({nx << CellShift, 0, nz << CellShift}, there, nullptr);
        // Links of this side start here. The duplicate test below looks only from this point on,
        // since it does not compare sides.
        const size_t first = e.links.size();
        for (i32 k = 0; k < Side; ++k)
        {
            // The unit of this cell on the side and the one across the border.
            i32 hx = k, hz = k, tx = k, tz = k;
            switch (side)
            {
            case 0: hz = Side - 1, tz = 0; break;
            case 1: hx = Side - 1, tx = 0; break;
            case 2: hz = 0, tz = Side - 1; break;
            default: hx = 0, tx = Side - 1; break;
            }
            const i16 a = ids[size_t(hz * Side + hx)];
            const i16 b = there[size_t(tz * Side + tx)];
            if (a < 0 || b < 0) continue;
            if (a < 4 && b < 4)
            {
                // Sides 2 and 3 are held by the neighbour, seen from its own component toward this
                // one, hence (b, a). Two ranked regions that touch without a stored link still go
                // into the list.
                const bool stored = side == 0 ? here.linkedUp(a, b)
                                    : side == 1 ? here.linkedRight(a, b)
                                    : side == 2 ? next.componentExists(b) && next.linkedUp(b, a)
                                                : next.componentExists(b) && next.linkedRight(b, a);
                if (stored) continue;
            }
            const bool known = std::any_of(e.links.begin() + std::ptrdiff_t(first), e.links.end(),
                                           [&](const BorderLink& l) { return l.from == a && l.to == b; });
            if (!known) e.links.push_back({a, b, u8(side)});
        }
    }
    return e;
}

const std::vector<StrategicMap::BorderLink>& StrategicMap::borderLinks(i32 cx, i32 cz) const
{
    return extrasAt(cx, cz).links;
}

i32 StrategicMap::componentOf(const MapPos& p) const
{
    const i32 c = getStrategicCellInfoNo(p);
    // -1 stands for blocked or for an unranked region. Only the second case, possible just in a
    // crowded cell, pays for flooding the whole cell; the result is not cached.
    if (c >= 0 || !isFreeUnit(p.x, p.z) || !cell(p).hasMoreThanFour()) return c;
    std::vector<i16> ids;
    componentMap({p.x & ~(Side - 1), 0, p.z & ~(Side - 1)}, ids, nullptr);
    // The low six bits are the offsets inside the cell: (133, 70) becomes (5, 6) and index 6 * 64
    // + 5 = 389.
    return ids[size_t((p.z & (Side - 1)) * Side + (p.x & (Side - 1)))];
}

bool StrategicMap::hasComponent(const MapPos& p, i32 c) const
{
    if (c < 4) return cell(p).componentExists(c);
    return size_t(c - 4) < extrasAt(p.x >> CellShift, p.z >> CellShift).offsets.size() / 2;
}

// Both components should exist: the offsets of a missing one are zero, so the search would run
// from or to the cell's corner. The rectangle handed to the search spans just the two cells, 64 x
// 128 units for direction 1.
bool StrategicMap::areComponentsConnected(const MapPos& origin, i32 direction, i32 a, i32 b)
{
    const MapPos neighbour = direction == 1 ? MapPos{origin.x, 0, origin.z + Side} : MapPos{origin.x + Side, 0, origin.z};
    const MapPos start = representativePoint(origin, a);
    const MapPos goal = representativePoint(neighbour, b);
    const MapPos rectMax = direction == 1 ? MapPos{origin.x + Side, 0, origin.z + 2 * Side}
                                          : MapPos{origin.x + 2 * Side, 0, origin.z + Side};
    AStarLocalSearch search;
    search.initBounded(localMap, start, goal, {origin.x, 0, origin.z}, rectMax);
    if (!linkEngine) linkEngine = std::make_unique<AStarEngine>();
    const bool found = linkEngine->runToEnd(search);
    linkEngine->reset();
    return found;
}

void StrategicMap::collectReachablePoints(const MapPos& position, std::vector<MapPos>& out, f32 radius)
{
    // Written as a negation so that a NaN radius is rejected too.
    if (!(radius > 0.0f)) return;
    const i32 c = getStrategicCellInfoNo(position);
    // A start in a region beyond the four gives nothing either, as the walk follows only stored
    // links. Results are appended to out, which is not cleared.
    if (c < 0) return;
    const f64 limit = f64(radius) * f64(radius);
    const auto farAway = [&](const MapPos& point) {
        const f64 dx = f64(point.x) - f64(position.x);
        const f64 dz = f64(point.z) - f64(position.z);
        return dx * dx + dz * dz > limit;
    };
    // One frame per open walk: its cell, component, and the next of its 16 (component,
    // neighbour) tries. The walk goes depth first in the order of a recursive one.
    struct Frame
    {
        i32 cx, cz, c, next;
    };
    std::vector<Frame> stack;
    std::vector<size_t> marked;
    const auto enter = [&](i32 cx, i32 cz, i32 comp) {
        // The point is added before the distance test, which is why a point beyond the radius is
        // kept but gets no frame and leads no further.
        const MapPos point = representativePoint({cx << CellShift, 0, cz << CellShift}, comp);
        out.push_back(point);
        marked.push_back(cellIndex(cx, cz));
        if (!farAway(point)) stack.push_back({cx, cz, comp, 0});
    };
    enter(position.x >> CellShift, position.z >> CellShift, c);
    while (!stack.empty())
    {
        Frame& f = stack.back();
        if (f.next >= 16)
        {
            stack.pop_back();
            continue;
        }
        // The counter packs both loops: 6 means component 1 of the neighbour on side 2. Sides
        // change fastest.
        const i32 b = f.next >> 2;
        const i32 side = f.next & 3;
        ++f.next;
        const StrategicCell& here = cells[cellIndex(f.cx, f.cz)];
        i32 nx = f.cx, nz = f.cz;
        bool linked = false;
        switch (side)
        {
        case 0:
            nz = f.cz + 1;
            linked = here.linkedUp(f.c, b);
            break;
        case 1:
            nx = f.cx + 1;
            linked = here.linkedRight(f.c, b);
            break;
        case 2:
            nz = f.cz - 1;
            // The link belongs to the cell below, so its component comes first. At the map edge
            // cellAt gives null and linked stays false.
            if (const StrategicCell* below = cellAt(nx, nz))
                linked = below->componentExists(b) && below->linkedUp(b, f.c);
            break;
        default:
            nx = f.cx - 1;
            if (const StrategicCell* left = cellAt(nx, nz))
                linked = left->componentExists(b) && left->linkedRight(b, f.c);
            break;
        }
        if (!linked) continue;
        StrategicCell* next = cellAt(nx, nz);
        if (!next || (next->flags & (1u << b)) != 0) continue;
        // Marked before entering, so that another branch linked to the same component does not
        // walk it again.
        next->flags = u8(next->flags | (1u << b));
        enter(nx, nz, b); // may move the stack: f is not used after this
    }
    // Clears the visit marks and keeps the existence bits. Marks left behind would hide these
    // components from the next walk. A cell listed several times is simply cleared again.
    for (size_t index : marked)
        cells[index].flags = u8(cells[index].flags & 0xF0u);
}
} // namespace vesk::tyr3::ai
