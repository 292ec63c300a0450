/*
 * Hands out the installed terrain queries, or a constant null terrain while none are installed, so
 * callers get a usable reference at any time.
 */
#include "world/TerrainQueries.h"

namespace vesk::tyr3::world
{
namespace
{
class NullTerrainQueries final : public ITerrainQueries
{
public:
    float getWaterHeight(float, float) override { return 70.0f; }
    float getGroundHeight(float, float, Vec3& normal) override
    {
        normal = Vec3(0.0f, 1.0f, 0.0f);
        return 10.0f;
    }
};

NullTerrainQueries gNullTerrainQueries;
// Null stands for the null terrain.
ITerrainQueries* gTerrainQueries = nullptr;
} // namespace

ITerrainQueries& terrainQueries()
{
    return gTerrainQueries ? *gTerrainQueries : gNullTerrainQueries;
}

void setTerrainQueries(ITerrainQueries* queries)
{
    gTerrainQueries = queries;
}
} // namespace vesk::tyr3::world
