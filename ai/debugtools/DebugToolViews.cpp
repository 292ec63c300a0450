/*
 * Fetches a player's camera matrix and intersects a segment with the current terrain, answering
 * false where the camera or terrain interface is absent.
 */
#include "ai/debugtools/DebugToolViews.h"

#include "world/ICamera.h"
#include "world/IPlayer.h"
#include "world/NullTerrain.h"
#include "world/TerrainContracts.h"

namespace vesk::tyr3::ai
{
bool playerViewMatrix(IPlayer& player, Mat4& out)
{
    world::ICamera* camera = player.getCamera();
    return camera && camera->computeViewMatrix(0.0f, out);
}

bool terrainHit(const Vec3& origin, const Vec3& ray, Vec3& hit)
{
    auto* ground = queryInterfaceAs<geom::ITerrainIntersect>(geom::getCurrentTerrain());
    if (!ground) return false;
    Vec3 normal;
    f32 extra = 0.0f, depth = 0.0f;
    // The ray's length sets the reach. Of the outputs, only the hit is handed back.
    return ground->intersectSegment(false, Mat4::identity(), origin, ray, normal, hit, extra, depth, nullptr);
}
} // namespace vesk::tyr3::ai
