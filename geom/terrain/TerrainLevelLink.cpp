// The water's camera height is measured from the current terrain's ground: the renderer
// asks through its terrain-level source, which this registers.
#include "ENGINE/RendPCDX8/PatchSubShaderBuilder.h"
#include "world/NullTerrain.h"

namespace vesk::tyr3::geom
{
namespace
{
class CurrentTerrainLevel final : public rend::ITerrainLevelSource
{
public:
    float getTerrainLevel(float x, float z) override { return currentTerrainInterface().getHeight(x, z); }
};

CurrentTerrainLevel currentTerrainLevel;
const bool currentTerrainLevelRegistered = (rend::setTerrainLevelSource(&currentTerrainLevel), true);
} // namespace
} // namespace vesk::tyr3::geom
