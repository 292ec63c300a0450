#include "geom/terrain/TerrainCell.h"

namespace vesk::tyr3::geom
{
CellPlane cellPlane(i32 ix, i32 iz, float u, float v, float h00, float h10, float h01, float h11)
{
    CellPlane p;
    const bool first = inFirstCellTriangle(ix, iz, u, v);
    if (cellHasMainDiagonal(ix, iz))
    {
        // {(0,0), (0,1), (1,1)} or {(0,0), (1,0), (1,1)}: both hold (0, 0).
        p.slopeX = first ? h11 - h01 : h10 - h00;
        p.slopeZ = first ? h01 - h00 : h11 - h10;
        p.height = h00 + p.slopeX * u + p.slopeZ * v;
        return p;
    }
    if (first)
    {
        p.slopeX = h10 - h00;
        p.slopeZ = h01 - h00;
        p.height = h00 + p.slopeX * u + p.slopeZ * v;
        return p;
    }
    // {(1,0), (0,1), (1,1)}: measured from (1, 1).
    p.slopeX = h11 - h01;
    p.slopeZ = h11 - h10;
    p.height = h11 - p.slopeX * (1.0f - u) - p.slopeZ * (1.0f - v);
    return p;
}
} // namespace vesk::tyr3::geom
