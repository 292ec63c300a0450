// Info wrappers: a statement that runs one wrapped statement (which it owns) and carries a
// small record of what the plan is about, so that plan builders can compare a running plan
// with the one they would build, and behaviours can read what the bot is busy with. The
// wrapper finishes, succeeds or fails exactly when its wrapped statement does; its control
// mask is the wrapped statement's. The record never changes after construction.
//
//   auto* plan = new BAPInfoWrapperTarget(enemy, false, 0, -1, fireSerial, planId);
//   if (root->getType() == BAPSTInfoWrapper && static_cast<BAPInfoWrapper*>(root)->getInfoKind() == 0) ...
//
// Kinds: 0 target, 1 position, 3 idle, 4 roam, 5 scout, 6 cover, 7 vehicle (8: the bare base).
#pragma once

#include "AIBotActionPlan/BAPStatement.h"
#include "AIInterfaces/AiFixedPool.h"
#include "AIInterfaces/AiHandleTable.h"
#include "foundation/MathTypes.h"

namespace vesk::tyr3::ai
{
class BAPInfoWrapper : public BAPStatement
{
    KV_AI_POOLED_CLASS(BAPInfoWrapper, 10)

public:
    // Stores wrapped (owned from here) and the id; the kinds below also make themselves
    // wrapped's parent.
    BAPInfoWrapper(BAPStatement* wrapped, i32 id);
    // Deletes the wrapped statement.
    ~BAPInfoWrapper() override;

    // Runs the wrapped statement through the bot's interpreter.
    bool execute(IBot* bot, bool* ok, bool* finished) override;
    u64 getControlMask() const override;
    BAPStatementType getType() const override { return BAPSTInfoWrapper; }
    bool executesItself() const override { return true; }
    virtual i32 getInfoKind() const { return 8; }

    BAPStatement* getWrapped() const { return wrapped; }

protected:
    // Makes this wrapper the wrapped statement's parent.
    void adoptWrapped();

private:
    BAPStatement* wrapped;
};

// The object the plan acts on (fire, medic assist). value1, value2 and flag are the builders'.
class BAPInfoWrapperTarget final : public BAPInfoWrapper
{
    KV_AI_POOLED_CLASS(BAPInfoWrapperTarget, 10)

public:
    BAPInfoWrapperTarget(AiHandle targetHandle, bool flag, i32 value1, i32 value2, BAPStatement* wrapped, i32 id);
    i32 getInfoKind() const override { return 0; }

    const AiHandle targetHandle;
    const i32 value1;
    const i32 value2;
    const bool flag;
};

// The destination of a go-to-waypoint plan.
class BAPInfoWrapperPosition final : public BAPInfoWrapper
{
    KV_AI_POOLED_CLASS(BAPInfoWrapperPosition, 10)

public:
    BAPInfoWrapperPosition(const Vec3& position, BAPStatement* wrapped, i32 id);
    i32 getInfoKind() const override { return 1; }

    const Vec3 position;
};

// Where the bot's object stood when the idle plan was built.
class BAPInfoWrapperIdle final : public BAPInfoWrapper
{
    KV_AI_POOLED_CLASS(BAPInfoWrapperIdle, 10)

public:
    BAPInfoWrapperIdle(const Vec3& position, BAPStatement* wrapped, i32 id);
    i32 getInfoKind() const override { return 3; }

    const Vec3 position;
};

// The roam builder's value for the bot.
class BAPInfoWrapperRoam final : public BAPInfoWrapper
{
    KV_AI_POOLED_CLASS(BAPInfoWrapperRoam, 10)

public:
    BAPInfoWrapperRoam(u32 value, BAPStatement* wrapped, i32 id);
    i32 getInfoKind() const override { return 4; }

    const u32 value;
};

// The scouting direction.
class BAPInfoWrapperScout final : public BAPInfoWrapper
{
    KV_AI_POOLED_CLASS(BAPInfoWrapperScout, 10)

public:
    BAPInfoWrapperScout(const Vec3& direction, BAPStatement* wrapped, i32 id);
    i32 getInfoKind() const override { return 5; }

    const Vec3 direction;
};

// The cover: a position, or an object (whose position at construction is kept; the origin
// when the handle names nothing). coverHandle is NoAiHandle for a position.
class BAPInfoWrapperCover final : public BAPInfoWrapper
{
    KV_AI_POOLED_CLASS(BAPInfoWrapperCover, 5)

public:
    BAPInfoWrapperCover(const Vec3& position, BAPStatement* wrapped, i32 id);
    BAPInfoWrapperCover(AiHandle coverHandle, BAPStatement* wrapped, i32 id);
    i32 getInfoKind() const override { return 6; }

    Vec3 position;
    AiHandle coverHandle = NoAiHandle;
    bool fromObject;
};

// The vehicle of a change-vehicle plan.
class BAPInfoWrapperVehicle final : public BAPInfoWrapper
{
    KV_AI_POOLED_CLASS(BAPInfoWrapperVehicle, 10)

public:
    BAPInfoWrapperVehicle(AiHandle vehicleHandle, BAPStatement* wrapped, i32 id);
    i32 getInfoKind() const override { return 7; }

    const AiHandle vehicleHandle;
};
} // namespace vesk::tyr3::ai
