// Statements that do their whole work in their own execute (no interpreter entry): commands
// a plan gives its bot, a statement that applies an operation over plan values, and a
// wrapper that replaces another statement's finished answer. Each runs only where the bot's
// interpreter allows its type, and all but the wrapper finish at their first call.
//
//   auto* root = new BAPFlowCSerial({new BAPICChangeVehicle(tank), new BAPAUpdateVehicle(planId)}, planId);
//   auto* keepFiring = new BAPFinishedWrapper(fireAction, false); // never ends its parent
#pragma once

#include "AIBotActionPlan/BAPStatement.h"
#include "AIInterfaces/AiFixedPool.h"
#include "AIInterfaces/AiHandleTable.h"

namespace vesk::tyr3::ai
{
class BAPVariableOperation;

// The bot re-examines its vehicle at its next decision. Drives no input.
class BAPAUpdateVehicle final : public BAPStatement
{
    KV_AI_POOLED_CLASS(BAPAUpdateVehicle, 10)

public:
    explicit BAPAUpdateVehicle(i32 id) : BAPStatement(id) {}

    bool execute(IBot* bot, bool* ok, bool* finished) override;
    u64 getControlMask() const override { return 0; }
    BAPStatementType getType() const override { return BAPSTUpdateVehicle; }
    bool executesItself() const override { return true; }
};

// Asks the bot to enter the vehicle (the request lasts until the bot's next update).
class BAPICChangeVehicle final : public BAPStatement
{
    KV_AI_POOLED_CLASS(BAPICChangeVehicle, 10)

public:
    explicit BAPICChangeVehicle(AiHandle vehicle) : vehicle(vehicle) {}

    bool execute(IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTICChangeVehicle; }
    bool executesItself() const override { return true; }
    AiHandle getVehicle() const { return vehicle; }

private:
    AiHandle vehicle;
};

// Sets or clears the bot's turn lock (its plan flag).
class BAPICTurnLock final : public BAPStatement
{
    KV_AI_POOLED_CLASS(BAPICTurnLock, 10)

public:
    explicit BAPICTurnLock(bool lock) : lock(lock) {}

    bool execute(IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTICTurnLock; }
    bool executesItself() const override { return true; }
    bool getLock() const { return lock; }

private:
    bool lock;
};

// Marks the bot as having scouted (read as true until its next update).
class BAPICScout final : public BAPStatement
{
    KV_AI_POOLED_CLASS(BAPICScout, 10)

public:
    BAPICScout() = default;

    bool execute(IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTICScout; }
    bool executesItself() const override { return true; }
};

// Applies its operation once per call. The one statement class without a pool: it comes
// from the heap.
class BAPAEvaluate final : public BAPStatement
{
public:
    // Owns the operation; without one (a failed allocation) a call does nothing.
    explicit BAPAEvaluate(BAPVariableOperation* operation) : operation(operation) {}
    ~BAPAEvaluate() override;

    bool execute(IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTEvaluate; }
    bool executesItself() const override { return true; }
    BAPVariableOperation* getOperation() const { return operation; }

private:
    BAPVariableOperation* operation;
};

// Runs the wrapped statement through the bot's interpreter and answers finished =
// finishedValue whatever it reported; ok is what the wrapped statement left (untouched
// without one).
class BAPFinishedWrapper final : public BAPStatement
{
    KV_AI_POOLED_CLASS(BAPFinishedWrapper, 10)

public:
    // Adopts the wrapped statement (null: none).
    BAPFinishedWrapper(BAPStatement* wrapped, bool finishedValue);
    ~BAPFinishedWrapper() override;

    bool execute(IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTFinishedWrapper; }
    bool executesItself() const override { return true; }
    BAPStatement* getWrapped() const { return wrapped; }

private:
    BAPStatement* wrapped;
    bool finishedValue;
};
} // namespace vesk::tyr3::ai
