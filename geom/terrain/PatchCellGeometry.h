// The triangle patterns of the patch terrain's cells. A cell is 16 x 16 height samples drawn
// at a step of 1, 2, 4 or 8 samples (levels 0 .. 3); its +X and +Z edges follow a neighbour
// one level coarser or finer so that no cracks open between cells. A pattern is one
// combination of step and edge flags (its cell code, step * 256 + flags): the grid vertices
// it uses and its triangle list over them. Patterns hold no heights; the cell cache turns a
// pattern and a cell position into buffers.
//
//   PatchCellGeometry g;
//   g.build(cellCode(1, CellEdgeCoarserX));   // 513
//   const CellGridVertex* v; u32 n = g.getVertices(v);
#pragma once

#include "foundation/Types.h"

#include <array>
#include <vector>

namespace vesk::tyr3::geom
{
constexpr i32 CellSize = 16;
constexpr i32 CellGridSide = CellSize + 1;

// Edge flags of a cell code.
constexpr u32 CellEdgeCoarserX = 1;
constexpr u32 CellEdgeCoarserZ = 2;
constexpr u32 CellEdgeFinerX = 4;
constexpr u32 CellEdgeFinerZ = 8;

// The code of a cell drawn at level with the given edge flags.
constexpr u32 cellCode(i32 level, u32 flags)
{
    return (1u << level) * 256u + flags;
}

// The 26 codes that have a pattern, ascending.
constexpr std::array<u32, 26> ValidCellCodes = {256,  257,  258,  259,  512,  513,  514,  515,  516,
                                                518,  520,  521,  524,  1024, 1025, 1026, 1027, 1028,
                                                1030, 1032, 1033, 1036, 2048, 2052, 2056, 2060};

// Largest pattern per level: what a cell cache entry of that level holds.
constexpr u32 CellVertexCapacity[4] = {289, 97, 33, 13};
constexpr u32 CellIndexCapacity[4] = {1536, 432, 120, 36};

// A grid position of a pattern: row z and column x, 0 .. 16.
struct CellGridVertex
{
    u8 z = 0;
    u8 x = 0;
};

class PatchCellGeometry
{
public:
    PatchCellGeometry() = default;
    ~PatchCellGeometry();
    PatchCellGeometry(const PatchCellGeometry&) = delete;
    PatchCellGeometry& operator=(const PatchCellGeometry&) = delete;

    // Makes the pattern of the code; a code without a pattern leaves both lists empty.
    void build(u32 code);
    u32 getCode() const { return code; }
    // The grid vertices in order of first use.
    u32 getVertices(const CellGridVertex*& out) const;
    // Three indexes into the vertex list per triangle.
    u32 getIndexList(const u16*& out) const;

private:
    u32 bookedBytes() const;

    u32 code = 0;
    std::vector<CellGridVertex> vertices;
    std::vector<u16> indexes;
};
} // namespace vesk::tyr3::geom
