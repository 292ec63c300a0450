// Look actions: turn the bot's controlled view or turret along a direction until the stop
// condition holds. The look entries read the direction every update; the actions' own
// execute fails (ok false, finished true) for want of an entry.
//
//   auto* look = new BAPALookAtObject(bot, target, 0.05f, new BAPConFalse, mask, id);
//   auto* ahead = new BAPALookAtPosition(point - botPosition, 0.314f, stop, mask, id);
#pragma once

#include "AIBotActionPlan/BAPStatement.h"
#include "AIInterfaces/AiFixedPool.h"
#include "AIInterfaces/AiHandleTable.h"
#include "foundation/MathTypes.h"

namespace vesk::tyr3::ai
{
class BAPCondition;

class BAPALook : public BAPStatement
{
public:
    // Adopts the stop condition.
    BAPALook(f32 tolerance, BAPCondition* stopCondition, u64 controlMask, i32 id);
    ~BAPALook() override;

    bool execute(IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTLookAt; }
    bool executesItself() const override { return false; }

    // The world direction to look along (not normalised); valid false when its target is gone.
    virtual void getLookDirection(Vec3* out, bool* valid) = 0;

    BAPCondition* getStopCondition() const { return stopCondition; }
    // Radians within which the look is on target.
    f32 getTolerance() const { return tolerance; }

private:
    BAPCondition* stopCondition;
    f32 tolerance;
};

// Looks at an AI object: from the bot's controlled object to the object's position.
class BAPALookAtObject final : public BAPALook
{
    KV_AI_POOLED_CLASS(BAPALookAtObject, 10)

public:
    BAPALookAtObject(IBot* bot, AiHandle target, f32 tolerance, BAPCondition* stopCondition, u64 controlMask,
                     i32 id);
    // A target that no longer resolves: (1, 0, 0), not valid.
    void getLookDirection(Vec3* out, bool* valid) override;
    AiHandle getTarget() const { return target; }

private:
    IBot* bot;
    AiHandle target;
};

// Looks along a fixed world direction.
class BAPALookAtPosition final : public BAPALook
{
    KV_AI_POOLED_CLASS(BAPALookAtPosition, 10)

public:
    BAPALookAtPosition(const Vec3& direction, f32 tolerance, BAPCondition* stopCondition, u64 controlMask,
                       i32 id);
    void getLookDirection(Vec3* out, bool* valid) override;

private:
    Vec3 direction;
};
} // namespace vesk::tyr3::ai
