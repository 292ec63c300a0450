// What the AI debug tools read of the world: the player's view and the terrain under a ray.
#pragma once

#include "foundation/MathTypes.h"

namespace vesk::tyr3
{
class IPlayer;
}

namespace vesk::tyr3::ai
{
// The player's camera-to-world matrix (row 2 the view direction, row 3 the position); false
// without a camera.
bool playerViewMatrix(IPlayer& player, Mat4& out);
// Where the segment from origin along ray first meets the current terrain.
bool terrainHit(const Vec3& origin, const Vec3& ray, Vec3& hit);
} // namespace vesk::tyr3::ai
