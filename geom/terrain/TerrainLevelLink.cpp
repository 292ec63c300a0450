// The water's camera height is measured from the current terrain's ground: the renderer
// asks through its terrain-level source, which this registers.
#include "ENGINE/RendPCDX8/PatchSubShaderBuilder.h"
#include "geom/templates/NullTerrain.h"

namespace vesk::tyr3::geom
{
namespace
{
class CurrentTerrainLevel final : public rend::ITerrainLevelSource
{
public:
    float getTerrainLevel(float x, float z) override
    {
        ITerrain* terrain = queryInterfaceAs<ITerrain>(currentTerrain());
        return terrain ? terrain->getHeight(x, z) : 0.0f;
    }
};

CurrentTerrainLevel currentTerrainLevel;
const bool currentTerrainLevelRegistered = (rend::setTerrainLevelSource(&currentTerrainLevel), true);
} // namespace
} // namespace vesk::tyr3::geom
