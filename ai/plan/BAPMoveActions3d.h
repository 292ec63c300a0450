// The move actions of a bot that flies: where its aircraft is to go. Like the ground moves
// they drive nothing themselves; the plane entries read them at every update.
//   BAPAMoveTo3d           to a fixed point in space, keeping desiredClearance above ground
//   BAPAMoveTo3dObject     after an object, at its position or (when the object's flag word
//                          has the bit of value 4) where its motion puts it now; the speed of
//                          a followed aircraft is matched within followDistance
//   BAPAMoveTo3dDirection  onto a straight line that starts leadDistance ahead of the
//                          aircraft at height desiredHeight and runs along its heading at the
//                          start; initLine fixes the line once (the entry calls it first)
// Executed without an entry each ends as failed.
//
//   auto* fly = new BAPAMoveTo3d(bot, w, w, speed, speed, new BAPConPosition3d(w, 24.0f), mask, 100.0f, id);
#pragma once

#include "AIBotActionPlan/BAPStatement.h"
#include "AIInterfaces/AiFixedPool.h"
#include "AIInterfaces/AiHandleTable.h"
#include "foundation/MathTypes.h"

namespace vesk::tyr3::ai
{
class BAPCondition;
class IBot;

class BAPAMoveTo3d final : public BAPStatement
{
    KV_AI_POOLED_CLASS(BAPAMoveTo3d, 5)

public:
    // Adopts the finish condition (may be null: never finished by it). The second point is not
    // read. The bot's aircraft gives the starting clearance and axes.
    BAPAMoveTo3d(IBot* bot, const Vec3& target, const Vec3& unused, f32 valueA, f32 valueB,
                 BAPCondition* finishCondition, u64 controlMask, f32 desiredClearance, i32 id);
    ~BAPAMoveTo3d() override;

    bool execute(IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTMoveTo; }
    bool executesItself() const override { return false; }

    BAPCondition* getFinishCondition() const { return finishCondition; }
    const Vec3* getTarget() const { return &target; }
    f32 getDesiredClearance() const { return desiredClearance; }
    // The speeds the move was given.
    f32 getValueA() const { return valueA; }
    f32 getValueB() const { return valueB; }

    // Written by the entry after every update.
    f32 lastHeight = 0.0f;
    f32 startClearance = 0.0f;
    Vec3 lastForward, lastUp, lastRight;

private:
    f32 valueA, valueB;
    BAPCondition* finishCondition;
    Vec3 target;
    f32 desiredClearance;
};

class BAPAMoveTo3dObject final : public BAPStatement
{
    KV_AI_POOLED_CLASS(BAPAMoveTo3dObject, 5)

public:
    BAPAMoveTo3dObject(AiHandle targetHandle, f32 followDistance, f32 value, f32 defaultSpeed,
                       f32 desiredClearance, BAPCondition* finishCondition, u64 controlMask, i32 id);
    ~BAPAMoveTo3dObject() override;

    bool execute(IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTMoveToObject; }
    bool executesItself() const override { return false; }
    u32 getTargetObjectHandle() const override { return targetHandle; }

    BAPCondition* getFinishCondition() const { return finishCondition; }
    AiHandle getTargetHandle() const { return targetHandle; }
    f32 getFollowDistance() const { return followDistance; }
    f32 getDefaultSpeed() const { return defaultSpeed; }
    f32 getDesiredClearance() const { return desiredClearance; }
    bool usesCurrentPosition() const { return useCurrentPosition; }
    // Refreshed from the object; the last value once the object is gone.
    const Vec3* getTargetPoint();

    // The entry's record of the aircraft's speed at the previous update.
    f32 lastOwnSpeed = 0.0f;
    f32 lastHeight = 0.0f;
    Vec3 lastUp{0.0f, 1.0f, 0.0f}, lastRight{0.0f, 0.0f, 1.0f}, lastForward{1.0f, 0.0f, 0.0f};

private:
    AiHandle targetHandle;
    f32 followDistance;
    f32 value;
    f32 defaultSpeed;
    BAPCondition* finishCondition;
    Vec3 targetPoint;
    f32 desiredClearance;
    bool useCurrentPosition = false;
};

class BAPAMoveTo3dDirection final : public BAPStatement
{
    KV_AI_POOLED_CLASS(BAPAMoveTo3dDirection, 5)

public:
    BAPAMoveTo3dDirection(f32 leadDistance, f32 valueA, f32 valueB, BAPCondition* finishCondition,
                          u64 controlMask, f32 desiredHeight, i32 id);
    ~BAPAMoveTo3dDirection() override;

    // Fixes the line at the first call; always ends as failed (an entry flies it).
    bool execute(IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTMoveToDirection; }
    bool executesItself() const override { return false; }

    // Once, while pending: targetPoint = leadDistance ahead of the bot's aircraft along its
    // nose at height desiredHeight, direction = its horizontal heading ((0, 0, 0) heading
    // straight up or down). Stays pending while the bot has no aircraft.
    void initLine(IBot* bot);
    bool isInitPending() const { return initPending; }
    // After a finished flight: the next start takes the line anew (a loop runs the action again).
    void restartLine()
    {
        initPending = true;
        approachMode = 0;
    }

    BAPCondition* getFinishCondition() const { return finishCondition; }
    f32 getDesiredHeight() const { return desiredHeight; }
    f32 getLeadDistance() const { return leadDistance; }

    // The line, and the entry's working record.
    Vec3 targetPoint;
    Vec3 direction;
    f32 measuredClearance = 0.0f;
    Vec3 lastForward{1.0f, 0.0f, 0.0f}, lastUp{0.0f, 1.0f, 0.0f}, lastRight{0.0f, 0.0f, 1.0f};
    // 1 while turning onto the line's circle, 2 once on it.
    i32 approachMode = 0;

private:
    f32 valueA, valueB;
    f32 desiredHeight;
    BAPCondition* finishCondition;
    f32 leadDistance;
    bool initPending = true;
};
} // namespace vesk::tyr3::ai
