// Obstacles: placed objects (type "Obstacle") that stop nothing. Soldiers pass through,
// slowed for a step and hurt once by the template's damage (the soldier's own collision
// does that); vehicles drive through. Every contact sends the obstacle the start message,
// which its children (effects, sounds) react to.
//
//   ObjectTemplate.create Obstacle barbed_wire
//   ObjectTemplate.damage 5
//   Object.create barbed_wire
#pragma once

#include "game/rules/GameRuleTemplates.h"
#include "world/Bundle.h"

namespace kv::game
{
class KVObstacle final : public vesk::tyr3::world::Bundle
{
public:
    explicit KVObstacle(ObstacleTemplate* t) : Bundle(t) {}

    // A soldier's contact is the soldier's to decide (true); any other contact, the
    // terrain's included, starts the children and is ignored (false).
    bool handleCollision(vesk::tyr3::world::IObject* other, const Vec3* speed, const Vec3* second,
                         const Vec3* relativePosition, i32 ownMaterial, i32 otherMaterial) override;

protected:
    ~KVObstacle() override = default;
};

static_assert(sizeof(KVObstacle) <= vesk::tyr3::world::WorldObjectBlockSize);
} // namespace kv::game
