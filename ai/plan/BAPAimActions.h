// The aim actions that read the AI core: at an AI object (through the bot's memory of it)
// and at a plan point, for ground weapons, and at an AI object from an aircraft.
//
//   auto* aim = new BAPAAimAtObject(bot, target, Vec3(), stop, mask, id, true);
//   auto* shell = new BAPAAimAtPosition(bot, point, Vec3(), stop, mask, id); // point outlives it
#pragma once

#include "AIBotActionPlan/BAPAAimAt.h"
#include "AIInterfaces/AiHandleTable.h"
#include "ai/planbuilders/BAPVariables.h"

namespace vesk::tyr3::ai
{
class BAPAAimAtObject final : public BAPAAimAt
{
    KV_AI_POOLED_CLASS(BAPAAimAtObject, 10)

public:
    // aimWithoutSensing: without a memory entry of the target aim at its position instead of
    // failing.
    BAPAAimAtObject(IBot* bot, AiHandle target, const Vec3& aimOffset, BAPCondition* stopCondition,
                    u64 controlMask, i32 id, bool aimWithoutSensing);

    bool hasTargetObject() override { return true; }
    bool updateAim(const Mat4& weaponTransform, const Vec3& muzzleOffset, const Vec3& ownVelocity,
                   Vec3* outDirection, f32 precision, f32 drag, f32 speed, f32 gravityFactor,
                   bool indirect) override;
    bool getTargetVector(const Vec3& from, Vec3* out) override;
    AiHandle getTarget() const { return target; }

private:
    IBot* bot;
    AiHandle target;
    bool aimWithoutSensing;
};

class BAPAAimAtPosition final : public BAPAAimAt
{
    KV_AI_POOLED_CLASS(BAPAAimAtPosition, 10)

public:
    // The point record is neither copied nor freed: it must outlive the action.
    BAPAAimAtPosition(IBot* bot, BAPVariableVec3* point, const Vec3& aimOffset, BAPCondition* stopCondition,
                      u64 controlMask, i32 id);

    bool hasTargetObject() override { return false; }
    // The point stands still: only the bot's own velocity leads it. False without a point.
    bool updateAim(const Mat4& weaponTransform, const Vec3& muzzleOffset, const Vec3& ownVelocity,
                   Vec3* outDirection, f32 precision, f32 drag, f32 speed, f32 gravityFactor,
                   bool indirect) override;
    bool getTargetVector(const Vec3& from, Vec3* out) override;

private:
    IBot* bot;
    BAPVariableVec3* point;
};

class BAPAAimAt3dObject final : public BAPAAimAt3d
{
    KV_AI_POOLED_CLASS(BAPAAimAt3dObject, 5)

public:
    BAPAAimAt3dObject(IBot* bot, AiHandle target, const Vec3& aimOffset, BAPCondition* stopCondition,
                      u64 controlMask, i32 id, f32 desiredClearance, f32 unused);

    bool hasTargetObject() override { return true; }
    bool getTargetVector(const Vec3& from, Vec3* out) override;
    bool updateAim(const Mat4& weaponTransform, const Vec3& muzzleOffset, const Vec3& ownVelocity,
                   Vec3* outDirection, f32 precision, f32 drag, f32 speed, f32 gravityFactor,
                   bool indirect) override;
    // The height above the ground the plane control is to keep.
    f32 getDesiredClearance() const { return desiredClearance; }
    AiHandle getTarget() const { return target; }

private:
    IBot* bot;
    AiHandle target;
    f32 desiredClearance;
};

// The world's gravity for a projectile of the gravity factor, as the aim actions use it.
f32 aimGravity(f32 gravityFactor);
} // namespace vesk::tyr3::ai
