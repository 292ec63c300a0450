// Plan conditions that relate the bot to an object or a point in space: is the bot behind an
// object, is an object ahead of it, does it face the object, would it see the object in its
// view frustum, does its memory know the object with a free line of fire, is a point in
// sight from its eye. Objects are named by AI handles; "the bot's object" is the one its
// vehicle handle names; an object's axes are the rows of its transform (0 right, 1 up,
// 2 forward, 3 position); horizontal means (x, z).
//
//   auto* behind = new BAPConObjectBehind(target, -0.95f, false);  // within ~18 degrees of its back
//   auto* facing = new BAPConPointAt(target, Vec3(), 10.0f * Pi / 180.0f);
//   auto* seen = new BAPConPointInSight(spot, false, 2);           // from the crouching eye
#pragma once

#include "AIBotActionPlan/BAPCondition.h"
#include "AIInterfaces/AiFixedPool.h"
#include "AIInterfaces/AiHandleTable.h"
#include "foundation/BoundingVolumes.h"
#include "foundation/MathTypes.h"

namespace vesk::tyr3::ai
{
// True when the bot stands in the sector behind the object: the horizontal direction from the
// object to the bot against the object's horizontal forward axis has a cosine of at most
// cosThreshold. True for a vanished object or a bot without an object.
class BAPConObjectBehind final : public BAPCondition
{
    KV_AI_POOLED_CLASS(BAPConObjectBehind, 10)

public:
    BAPConObjectBehind(AiHandle handle, f32 cosThreshold, bool usePredictedPosition)
        : handle(handle), cosThreshold(cosThreshold), usePredictedPosition(usePredictedPosition)
    {
    }
    bool evaluate(IBot* bot) override;
    i32 getType() const override { return 13; }

private:
    AiHandle handle;
    f32 cosThreshold;
    bool usePredictedPosition;
};

// True when the object lies strictly beyond the plane at distance ahead of the bot's object,
// perpendicular to its forward axis. False when either object is missing.
class BAPConObjectInFront final : public BAPCondition
{
    KV_AI_POOLED_CLASS(BAPConObjectInFront, 10)

public:
    BAPConObjectInFront(AiHandle handle, f32 distance) : handle(handle), distance(distance) {}
    bool evaluate(IBot* bot) override;
    i32 getType() const override { return 18; }

private:
    AiHandle handle;
    f32 distance;
};

// True when the direction from the bot's object to the object's position plus offset lies
// within angle (radians, clamped to [-1000, 1000]) of the bot's forward axis. True for a
// vanished object or a bot without an object.
class BAPConPointAt final : public BAPCondition
{
    KV_AI_POOLED_CLASS(BAPConPointAt, 10)

public:
    BAPConPointAt(AiHandle handle, const Vec3& offset, f32 angle);
    bool evaluate(IBot* bot) override;
    i32 getType() const override { return 30; }

    f32 getCosAngle() const { return cosAngle; }

private:
    AiHandle handle;
    f32 cosAngle;
    Vec3 offset;
};

// True when the object's bounding sphere touches the view frustum of the bot's controlled
// object: 120 degrees (90 for an object with an obstructed view), square, from 0.01 to the
// view distance, fixed at the first evaluation and carried by the object's transform at every
// one. A condition built with a non-zero reserved value is always false.
class BAPConObjectInsideFrustum final : public BAPCondition
{
    KV_AI_POOLED_CLASS(BAPConObjectInsideFrustum, 10)

public:
    BAPConObjectInsideFrustum(AiHandle handle, u32 reserved) : handle(handle), reserved(reserved) {}
    bool evaluate(IBot* bot) override;
    i32 getType() const override { return 20; }

private:
    AiHandle handle;
    u32 reserved;
    Frustum frustum;
    bool frustumPending = true;
};

// True while the bot's memory holds the object.
class BAPConObjectVisible final : public BAPCondition
{
    KV_AI_POOLED_CLASS(BAPConObjectVisible, 10)

public:
    explicit BAPConObjectVisible(AiHandle handle) : handle(handle) {}
    bool evaluate(IBot* bot) override;
    i32 getType() const override { return 28; }

private:
    AiHandle handle;
};

// True when the bot's memory holds the object and its last line test to it was clear. False
// for a missing object or a bot without an object. flag and pose are kept for the builders.
class BAPConObjectLineOfFire final : public BAPCondition
{
    KV_AI_POOLED_CLASS(BAPConObjectLineOfFire, 10)

public:
    BAPConObjectLineOfFire(AiHandle handle, bool flag) : handle(handle), fromControlledObject(true), flag(flag) {}
    BAPConObjectLineOfFire(AiHandle handle, bool flag, i32 pose)
        : handle(handle), fromControlledObject(false), flag(flag), pose(pose)
    {
    }
    bool evaluate(IBot* bot) override;
    i32 getType() const override { return 21; }

private:
    AiHandle handle;
    bool fromControlledObject;
    bool flag;
    i32 pose = 0;
};

// True when nothing blocks the line from the bot's eye to the point: the position of its
// controlled object, or the view point of its unit in the given pose (1 standing, 2
// crouching, 3 lying). The bot's own unit never blocks. False for a bot without an object.
class BAPConPointInSight final : public BAPCondition
{
    KV_AI_POOLED_CLASS(BAPConPointInSight, 10)

public:
    BAPConPointInSight(const Vec3& target, bool flag) : target(target), fromControlledObject(true), flag(flag) {}
    BAPConPointInSight(const Vec3& target, bool flag, i32 pose)
        : target(target), fromControlledObject(false), flag(flag), pose(pose)
    {
    }
    bool evaluate(IBot* bot) override;
    i32 getType() const override { return 11; }

private:
    Vec3 target;
    bool fromControlledObject;
    bool flag;
    i32 pose = 0;
};
} // namespace vesk::tyr3::ai
