/*
 * Finds the ground plane under a point and tests world segments against a height map.
 * heightMapPlane picks the cell and its four samples and cellPlane chooses the triangle;
 * intersectTerrainSegment relies on the map for the hit and on the terrain for the normal.
 */
#include "geom/terrain/TerrainCell.h"

#include "geom/terrain/HeightMap.h"
#include "world/TerrainContracts.h"

#include <cfloat>
#include <cmath>

namespace vesk::tyr3::geom
{
CellPlane cellPlane(i32 ix, i32 iz, float u, float v, float h00, float h10, float h01, float h11)
{
    // Even cell with h00 = 0, h10 = 4, h01 = 2, h11 = 10 at u = 0.25, v = 0.5: u <= v picks the
    // first triangle, the slopes are 8 and 2, and the height is 0 + 2 + 1 = 3.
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

CellPlane heightMapPlane(IHeightMap* map, float fx, float fz)
{
    // Written as a negated test so that NaN fails too; the bound keeps the casts to i32 in range.
    if (!map || !(std::fabs(fx) < 1e9f && std::fabs(fz) < 1e9f)) return {};
    // floor, not a plain cast, so that -0.25 falls in cell -1 with a fraction of 0.75.
    const i32 ix = i32(std::floor(fx)), iz = i32(std::floor(fz));
    return cellPlane(ix, iz, fx - float(ix), fz - float(iz), float(map->getSample(ix, iz)),
                     float(map->getSample(ix + 1, iz)), float(map->getSample(ix, iz + 1)),
                     float(map->getSample(ix + 1, iz + 1)));
}

bool intersectTerrainSegment(IHeightMap& map, ITerrain& ground, float spacing, float heightScale,
                             const Mat4& reference, const Vec3& start, const Vec3& delta, Vec3& outNormal,
                             Vec3& outPoint, float& outFacing, float& outDepth)
{
    if (heightScale == 0.0f || spacing == 0.0f) return false;
    const Vec3 end = start + delta;
    const Vec3 toMap(1.0f / spacing, 1.0f / heightScale, 1.0f / spacing);
    const Vec3 s(start.x * toMap.x, start.y * toMap.y, start.z * toMap.z);
    const Vec3 e(end.x * toMap.x, end.y * toMap.y, end.z * toMap.z);
    Vec3 hit;
    if (!map.intersectRay(s, e, e - s, hit)) return false;
    outPoint = Vec3(hit.x * spacing, hit.y * heightScale, hit.z * spacing);
    ground.getNormal(outPoint.x, outPoint.z, outNormal);
    outDepth = (end - outPoint - reference.rows[3].xyz()).dot(outNormal);
    outFacing = delta.dot(outNormal);
    // By now the outputs are filled in even if the answer is false; the earlier returns leave them
    // untouched.
    return outFacing < -1e-5f && outDepth <= 0.0f;
}

Vec3 terrainNormalise(const Vec3& n)
{
    const float l2 = n.lengthSquared();
    if (std::fabs(l2 - 1.0f) < FLT_EPSILON) return n;
    if (l2 < FLT_EPSILON) return {};
    return n * (1.0f / std::sqrt(l2));
}
} // namespace vesk::tyr3::geom
