// What world objects ask of the terrain: the water height and the ground height with its
// normal at a point of the map, and the light map that still objects take their light
// from. The terrain subsystem, which lives above the world,
// installs its answers here; until it does, a flat null terrain answers (water at 70,
// ground at 10, normal straight up), as the terrain's own null object does.
//
//   ITerrainQueries& t = terrainQueries();
//   bool wet = position.y < t.getWaterHeight(position.x, position.z);
#pragma once

#include "foundation/MathTypes.h"

namespace vesk::tyr3::world
{
class ITerrainQueries
{
public:
    virtual ~ITerrainQueries() = default;
    // The water surface's height at (x, z).
    virtual float getWaterHeight(float x, float z) = 0;
    // The ground's height at (x, z); its normal there goes to normal.
    virtual float getGroundHeight(float x, float z, Vec3& normal) = 0;
    // The size of one light-map cell along x, y and z (the null terrain: zero).
    virtual Vec3 getLightmapCellSize() { return {}; }
    // The light-map value at a world position, 100 or more where nothing shades the
    // ground (the null terrain: 0).
    virtual float getLightmapValue(const Vec3&) { return 0.0f; }
};

// The installed queries, else the null terrain's.
ITerrainQueries& terrainQueries();
// Installs the terrain's queries (null: the null terrain again); not owned.
void setTerrainQueries(ITerrainQueries* queries);
} // namespace vesk::tyr3::world
