#include "game/rules/Obstacle.h"

#include "game/classes/GameObjectHelpers.h"

#include <new>

namespace kv::game
{
using namespace vesk::tyr3;

world::IObject* ObstacleTemplate::createObject()
{
    return new (std::nothrow) KVObstacle(this);
}

bool KVObstacle::handleCollision(world::IObject* other, const Vec3*, const Vec3*, const Vec3*, i32, i32)
{
    if (other && templateClassIdOf(other) == ClassIds::KVSoldier) return true;
    handleMessage(0, 0);
    return false;
}
} // namespace kv::game
