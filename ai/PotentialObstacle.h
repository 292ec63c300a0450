// What a bot remembers of an object that came close to its vehicle: where it was, how big,
// its outline in world x and z. The search maps do not hold other players' vehicles and
// soldiers; the bot's route planning keeps out of circles around these outlines.
#pragma once

#include "AIInterfaces/AiFixedPool.h"
#include "foundation/MathTypes.h"

#include <vector>

namespace vesk::tyr3::ai
{
// A circle in world x and z that the route follower and the local searches keep out of.
struct ObstacleCircle
{
    f32 x = 0.0f;
    f32 z = 0.0f;
    f32 radius = 0.0f;
};

struct PotentialObstacle
{
    KV_AI_POOLED_CLASS(PotentialObstacle, 64)
public:
    // AI time when it was added.
    f32 time = 0.0f;
    // The radius of its shape.
    f32 radius = 0.0f;
    // Its reference point in the world when it was added.
    Vec3 centre;
    f32 outlineRadius = 0.0f;
    // World x and z.
    std::vector<Vec2> outline;
};
} // namespace vesk::tyr3::ai
