/*
 * Builds the triangle list of one cell code and the compact vertex list it indexes. The inner
 * quads come first, then the +X and +Z strips, all as numbers on the 17 x 17 grid; a last pass
 * renumbers the points in use. The triangles share one winding, which back-face culling relies on.
 * Each build also books its memory, and the booking is undone with the same code and sizes before
 * they change.
 */
#include "geom/terrain/PatchCellGeometry.h"

#include "foundation/MemoryStatistics.h"

#include <algorithm>
#include <string>

namespace vesk::tyr3::geom
{
namespace
{
// Grid numbers x + 17 z while the pattern is generated.
class CellTriangles
{
public:
    void add(i32 ax, i32 az, i32 bx, i32 bz, i32 cx, i32 cz)
    {
        list.push_back(u16(ax + CellGridSide * az));
        list.push_back(u16(bx + CellGridSide * bz));
        list.push_back(u16(cx + CellGridSide * cz));
    }
    // Takes off the newest triangle, so it has to be called right after the strip it trims.
    void dropLast() { list.resize(list.size() - 3); }
    std::vector<u16> list;
};

struct CellPoint
{
    i32 x, z;
};

void addCellTriangle(CellTriangles& t, CellPoint a, CellPoint b, CellPoint c)
{
    t.add(a.x, a.z, b.x, b.z, c.x, c.z);
}

std::string cellBookingText(u32 code, u32 vertices, u32 indexes)
{
    return "Code: " + std::to_string(code) + " Vertices: " + std::to_string(vertices) +
           " Indices: " + std::to_string(indexes);
}
} // namespace

PatchCellGeometry::~PatchCellGeometry()
{
    if (!indexes.empty())
        MemoryStatistics::removeMemory("PatchTerrain", "PatchCellGeometry",
                                       cellBookingText(code, u32(vertices.size()), u32(indexes.size())),
                                       bookedBytes());
}

// Grid vertices and indexes take two bytes each: code 256 has 289 + 1536 of them, so 3650 bytes.
u32 PatchCellGeometry::bookedBytes() const
{
    return u32(vertices.size() + indexes.size()) * 2;
}

// Pointers handed out by getVertices and getIndexList do not survive this call. The old booking
// goes first, while the code and both sizes still match it.
void PatchCellGeometry::build(u32 newCode)
{
    if (!indexes.empty())
        MemoryStatistics::removeMemory("PatchTerrain", "PatchCellGeometry",
                                       cellBookingText(code, u32(vertices.size()), u32(indexes.size())),
                                       bookedBytes());
    code = newCode;
    vertices.clear();
    indexes.clear();
    // Later steps rely on this check: finer edges halve the step, and the valid codes with step 1
    // have none.
    if (std::find(ValidCellCodes.begin(), ValidCellCodes.end(), newCode) == ValidCellCodes.end()) return;
    const i32 s = i32(newCode >> 8);
    const u32 flags = newCode & 0xff;
    const i32 n = CellSize / s;
    const bool edgeX = flags & (CellEdgeCoarserX | CellEdgeFinerX);
    const bool edgeZ = flags & (CellEdgeCoarserZ | CellEdgeFinerZ);
    CellTriangles t;

    // Regular quads, row by row; the diagonal alternates from the cell's origin.
    for (i32 j = 0; j < n - (edgeZ ? 1 : 0); ++j)
        for (i32 i = 0; i < n - (edgeX ? 1 : 0); ++i)
        {
            const CellPoint a{i * s, j * s}, b{i * s + s, j * s}, c{i * s, j * s + s},
                d{i * s + s, j * s + s};
            // Diagonals join points whose i + j is even, so they meet in fans around every second
            // point.
            if ((i + j) % 2 == 0)
            {
                addCellTriangle(t, a, c, d);
                addCellTriangle(t, d, b, a);
            }
            else
            {
                addCellTriangle(t, a, c, b);
                addCellTriangle(t, c, d, b);
            }
        }

    // The +X edge: blocks one step wide and two long, fanned to the neighbour's vertices.
    if (edgeX)
    {
        for (i32 k = 0; k < n / 2; ++k)
        {
            const i32 z0 = 2 * k * s;
            const CellPoint p{CellSize - s, z0}, q{CellSize - s, z0 + s}, r{CellSize - s, z0 + 2 * s};
            if (flags & CellEdgeCoarserX)
            {
                // The edge point at z0 + s is left out because the coarser neighbour has no vertex
                // there; using it would open a crack.
                const CellPoint e0{CellSize, z0}, e1{CellSize, z0 + 2 * s};
                addCellTriangle(t, p, q, e0);
                addCellTriangle(t, e0, q, e1);
                addCellTriangle(t, q, r, e1);
                continue;
            }
            // Five points half a step apart match the finer neighbour: with s = 2 and k = 1 they
            // lie at z = 4, 5, 6, 7 and 8.
            CellPoint e[5];
            for (i32 m = 0; m < 5; ++m)
                e[m] = {CellSize, z0 + m * s / 2};
            addCellTriangle(t, p, q, e[0]);
            for (i32 m = 0; m < 4; ++m)
                addCellTriangle(t, e[m], q, e[m + 1]);
            addCellTriangle(t, q, r, e[4]);
        }
        // Both strips reach into the corner square. Each gives up its last triangle, so they meet
        // on the diagonal to (16, 16) without overlapping.
        if (edgeZ) t.dropLast();
    }

    // The +Z edge likewise.
    if (edgeZ)
    {
        for (i32 k = 0; k < n / 2; ++k)
        {
            const i32 x0 = 2 * k * s;
            const CellPoint i0{x0, CellSize - s}, i1{x0 + s, CellSize - s}, i2{x0 + 2 * s, CellSize - s};
            if (flags & CellEdgeCoarserZ)
            {
                const CellPoint e0{x0, CellSize}, e1{x0 + 2 * s, CellSize};
                addCellTriangle(t, i0, e0, i1);
                addCellTriangle(t, e1, i1, e0);
                addCellTriangle(t, i1, e1, i2);
                continue;
            }
            CellPoint e[5];
            for (i32 m = 0; m < 5; ++m)
                e[m] = {x0 + m * s / 2, CellSize};
            addCellTriangle(t, i0, e[0], i1);
            for (i32 m = 0; m < 4; ++m)
                addCellTriangle(t, i1, e[m], e[m + 1]);
            addCellTriangle(t, i1, e[4], i2);
        }
        if (edgeX) t.dropLast();
    }

    // Compact the grid numbers to vertices in order of first use.
    std::array<i32, CellGridSide * CellGridSide> compact;
    // -1 marks a grid point not met yet; later uses of a point share its first vertex.
    compact.fill(-1);
    indexes.reserve(t.list.size());
    for (u16 g : t.list)
    {
        if (compact[g] < 0)
        {
            compact[g] = i32(vertices.size());
            // Undoes x + 17 z: number 37 gives z = 2 and x = 3. The row comes first in
            // CellGridVertex.
            vertices.push_back({u8(g / CellGridSide), u8(g % CellGridSide)});
        }
        indexes.push_back(u16(compact[g]));
    }
    MemoryStatistics::addMemory("PatchTerrain", "PatchCellGeometry",
                                cellBookingText(code, u32(vertices.size()), u32(indexes.size())),
                                bookedBytes());
}

u32 PatchCellGeometry::getVertices(const CellGridVertex*& out) const
{
    out = vertices.empty() ? nullptr : vertices.data();
    return u32(vertices.size());
}

u32 PatchCellGeometry::getIndexList(const u16*& out) const
{
    out = indexes.empty() ? nullptr : indexes.data();
    return u32(indexes.size());
}
} // namespace vesk::tyr3::geom
