// Plan conditions about one AI object, the bot's own object, a weapon or time: does the
// object exist, how far is it, is it occupied and by which side, how healthy and how fast is
// it, has it moved, is the bot near a point or inside the map, has a timer run out, does a
// weapon need reloading or cooling. Objects are named by AI handles; "the bot's object" is
// the one its vehicle handle names; horizontal means (x, z), so a 2-D point (x, y) stands for
// the world point (x, z).
//
//   auto* inReach = new BAPConObjectDistance(target, 50.0f, false, true); // within 50 m, flat
//   auto* every2s = new BAPConTime(2.0f, false, false);                    // true once per 2 s
//   auto* cool = new BAPConWeaponHeat(weapon, 0.8f, 0.5f);                 // stop at 0.8, go at 0.5
#pragma once

#include "AIBotActionPlan/BAPCondition.h"
#include "AIInterfaces/AiFixedPool.h"
#include "AIInterfaces/AiHandleTable.h"
#include "ai/planbuilders/BAPVariables.h"
#include "foundation/MathTypes.h"

namespace vesk::tyr3::ai
{
// True while the handle names an object.
class BAPConObjectExists final : public BAPCondition
{
    KV_AI_POOLED_CLASS(BAPConObjectExists, 10)

public:
    explicit BAPConObjectExists(AiHandle handle) : handle(handle) {}
    bool evaluate(IBot* bot) override;
    i32 getType() const override { return 16; }

private:
    AiHandle handle;
};

// True when the object's unit is a player-control object with an occupant; false for a
// missing object or one without a unit part.
class BAPConObjectOccupied final : public BAPCondition
{
    KV_AI_POOLED_CLASS(BAPConObjectOccupied, 10)

public:
    explicit BAPConObjectOccupied(AiHandle handle) : handle(handle) {}
    bool evaluate(IBot* bot) override;
    i32 getType() const override { return 23; }

private:
    AiHandle handle;
};

// True when the object is occupied and belongs to a side other than the bot's.
class BAPConObjectEnemyOccupied final : public BAPCondition
{
    KV_AI_POOLED_CLASS(BAPConObjectEnemyOccupied, 10)

public:
    explicit BAPConObjectEnemyOccupied(AiHandle handle) : handle(handle) {}
    bool evaluate(IBot* bot) override;
    i32 getType() const override { return 15; }

private:
    AiHandle handle;
};

// True when the object moves slower than maxSpeed (strictly), or cannot move at all.
class BAPConObjectSpeed final : public BAPCondition
{
    KV_AI_POOLED_CLASS(BAPConObjectSpeed, 10)

public:
    BAPConObjectSpeed(AiHandle handle, f32 maxSpeed) : handle(handle), maxSpeed(maxSpeed) {}
    bool evaluate(IBot* bot) override;
    i32 getType() const override { return 24; }

private:
    AiHandle handle;
    f32 maxSpeed;
};

// True when the object's health fraction is at most the threshold; false for a missing
// object or one without a physical part.
class BAPConObjectHealth final : public BAPCondition
{
    KV_AI_POOLED_CLASS(BAPConObjectHealth, 10)

public:
    BAPConObjectHealth(AiHandle handle, f32 threshold) : handle(handle), threshold(threshold) {}
    bool evaluate(IBot* bot) override;
    i32 getType() const override { return 17; }

private:
    AiHandle handle;
    f32 threshold;
};

// True when the object's distance from the bot's object lies in [min, max] (both included);
// a vanished object counts as within range, and so does any object while the bot has none.
// usePredictedPosition: a moving object's position carried on to the present AI time.
class BAPConObjectDistance final : public BAPCondition
{
    KV_AI_POOLED_CLASS(BAPConObjectDistance, 10)

public:
    BAPConObjectDistance(AiHandle handle, f32 maxDistance, bool usePredictedPosition, bool horizontal);
    BAPConObjectDistance(AiHandle handle, f32 minDistance, f32 maxDistance, bool usePredictedPosition,
                         bool horizontal);
    bool evaluate(IBot* bot) override;
    i32 getType() const override { return 14; }

private:
    AiHandle handle;
    f32 minDistanceSquared;
    f32 maxDistanceSquared;
    bool usePredictedPosition;
    bool horizontal;
};

// True when the object is farther than distance from where it was last seen to move, which
// then becomes its position; the first reference is its position when the condition is made.
class BAPConObjectMoved final : public BAPCondition
{
    KV_AI_POOLED_CLASS(BAPConObjectMoved, 10)

public:
    BAPConObjectMoved(AiHandle handle, f32 distance);
    bool evaluate(IBot* bot) override;
    i32 getType() const override { return 22; }

private:
    AiHandle handle;
    Vec3 lastPosition;
    bool hasLastPosition = false;
    f32 distanceSquared;
};

// True when the bot's object is within radius of the point (edge included), or the bot has
// no object.
class BAPConPosition final : public BAPCondition
{
    KV_AI_POOLED_CLASS(BAPConPosition, 10)

public:
    BAPConPosition(const Vec3& point, f32 radius) : point(point), radiusSquared(radius * radius), threeD(true)
    {
    }
    // Horizontal: the 2-D point (x, y) is the world's (x, z).
    BAPConPosition(const Vec2& point, f32 radius)
        : point(point.x, 0.0f, point.y), radiusSquared(radius * radius), threeD(false)
    {
    }
    bool evaluate(IBot* bot) override;
    i32 getType() const override { return 31; }

private:
    Vec3 point;
    f32 radiusSquared;
    bool threeD;
};

// True when the bot's object keeps margin from the edges of the AI map: margin <= x <
// width - margin and the same along z. False without an object or AI settings.
class BAPConInsideMap final : public BAPCondition
{
    KV_AI_POOLED_CLASS(BAPConInsideMap, 5)

public:
    explicit BAPConInsideMap(f32 margin) : margin(margin) {}
    bool evaluate(IBot* bot) override;
    i32 getType() const override { return 9; }
    f32 getMargin() const { return margin; }

private:
    f32 margin;
};

// The bot's path has reached its last waypoint.
class BAPConOnLastWaypoint final : public BAPCondition
{
    KV_AI_POOLED_CLASS(BAPConOnLastWaypoint, 10)

public:
    BAPConOnLastWaypoint() = default;
    bool evaluate(IBot* bot) override;
    i32 getType() const override { return 5; }
};

// True once per interval of AI time, at the first evaluation at or after each deadline. The
// first interval runs from construction when started, else from the first evaluation. With
// fixedRate the next deadline keeps the schedule (late evaluations catch up one interval
// each), without it the next interval runs from the evaluation.
class BAPConTime final : public BAPCondition
{
    KV_AI_POOLED_CLASS(BAPConTime, 10)

public:
    BAPConTime(f32 interval, bool fixedRate, bool started);
    bool evaluate(IBot* bot) override;
    i32 getType() const override { return 33; }

private:
    f32 deadline;
    f32 interval;
    bool started;
    bool fixedRate;
};

// Compares the rounds of the weapon's current magazine with the rounds record r. notEqual:
// true when they differ (without magazines: r != 0); otherwise true when at most r rounds
// are left or no magazine is (the weapon needs its reload). False when the weapon reports no
// magazines at all or a record is missing.
class BAPConWeaponMagAmmo final : public BAPCondition
{
    KV_AI_POOLED_CLASS(BAPConWeaponMagAmmo, 10)

public:
    BAPConWeaponMagAmmo(BAPVariableWeapon* weapon, BAPVariableInt* rounds, bool notEqual)
        : weapon(weapon), notEqual(notEqual), rounds(rounds)
    {
    }
    bool evaluate(IBot* bot) override;
    i32 getType() const override { return 35; }

private:
    BAPVariableWeapon* weapon;
    bool notEqual;
    BAPVariableInt* rounds;
};

// A weapon's heat under a limit, with hysteresis: true while the heat stays below low; once
// it reaches low, false until it has fallen to high or below. False without a weapon.
class BAPConWeaponHeat final : public BAPCondition
{
    KV_AI_POOLED_CLASS(BAPConWeaponHeat, 10)

public:
    BAPConWeaponHeat(BAPVariableWeapon* weapon, f32 limit) : weapon(weapon), low(limit), high(limit) {}
    BAPConWeaponHeat(BAPVariableWeapon* weapon, f32 low, f32 high) : weapon(weapon), low(low), high(high) {}
    bool evaluate(IBot* bot) override;
    i32 getType() const override { return 38; }

private:
    BAPVariableWeapon* weapon;
    f32 low;
    f32 high;
    bool overLimit = false;
};
} // namespace vesk::tyr3::ai
