// The split of a height-map cell into two triangles, shared by everything that reads the
// ground: heights, normals, ray hits and the drawn cells. The diagonal alternates like a
// checkerboard: cells with ix + iz even run it from (ix, iz) to (ix + 1, iz + 1), odd cells
// from (ix + 1, iz) to (ix, iz + 1).
//
//   CellPlane p = cellPlane(ix, iz, u, v, h00, h10, h01, h11);
//   float h = p.height;   // raw units; p.slopeX, p.slopeZ per sample
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

namespace vesk::tyr3::geom
{
class IHeightMap;
class ITerrain;

// Whether the cell's diagonal runs from its (0, 0) corner to its (1, 1) corner.
inline bool cellHasMainDiagonal(i32 ix, i32 iz)
{
    return ((ix + iz) & 1) == 0;
}

// Whether (u, v) within cell (ix, iz) lies in the cell's first triangle: on even cells
// {(0,0), (0,1), (1,1)} for u <= v, on odd cells {(0,0), (1,0), (0,1)} for u + v < 1. Points
// on the diagonal belong to the first triangle of even cells and the second of odd ones.
inline bool inFirstCellTriangle(i32 ix, i32 iz, float u, float v)
{
    return cellHasMainDiagonal(ix, iz) ? u <= v : u + v < 1.0f;
}

// The plane of the triangle holding (u, v): its height there and its rise per sample along
// x and z.
struct CellPlane
{
    float height = 0.0f;
    float slopeX = 0.0f;
    float slopeZ = 0.0f;
};

// hXZ are the corner heights of the cell: h00 at (ix, iz), h10 at (ix + 1, iz) and so on.
CellPlane cellPlane(i32 ix, i32 iz, float u, float v, float h00, float h10, float h01, float h11);

// A terrain normal made unit length: unchanged within FLT_EPSILON of unit length, zero when
// shorter than that.
Vec3 terrainNormalise(const Vec3& n);
// The upward unit normal of a cell plane with samples spacing world units apart and
// heightScale world units per raw height unit.
inline Vec3 cellPlaneNormal(const CellPlane& p, float spacing, float heightScale)
{
    return terrainNormalise(
        Vec3(-spacing * heightScale * p.slopeX, spacing * spacing, -spacing * heightScale * p.slopeZ));
}

// The plane of the map's cell holding map position (fx, fz) (cells found with floor, the
// map repeating); a flat zero plane for no map or a position beyond any map.
CellPlane heightMapPlane(IHeightMap* map, float fx, float fz);

// A world segment start .. start + delta against the ground of a height map with samples
// spacing units apart and heightScale units per raw unit: the hit, the ground normal there
// (from ground), the facing (delta . normal) and the depth of the segment's end below the
// surface (reference's translation taken off). True only for a segment running into the
// ground and ending at or below it.
bool intersectTerrainSegment(IHeightMap& map, ITerrain& ground, float spacing, float heightScale,
                             const Mat4& reference, const Vec3& start, const Vec3& delta, Vec3& outNormal,
                             Vec3& outPoint, float& outFacing, float& outDepth);
} // namespace vesk::tyr3::geom
