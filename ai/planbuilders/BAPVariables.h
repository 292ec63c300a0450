// The plan value records of the plan builders and the operations and comparisons over them.
// Each record class holds its value as its own type and takes its objects from a pool of its
// own; a builder makes the records of a plan after it has emptied the bot's plan nodes and
// puts each record in that list, which owns it from then on.
//
//   PlanNodeList& nodes = *bot->getPlanNodes();
//   auto* counter = makeOwnedVariable<BAPVariableInt>(nodes, 0);
//   auto* one = makeOwnedVariable<BAPVariableInt>(nodes, 1);
//   auto* limit = makeOwnedVariable<BAPVariableInt>(nodes, 3);
//   auto* more = new BAPConVariableLess(nullptr, counter, nullptr, limit); // counter < limit
//   auto* step = new BAPAEvaluate(new BAPVariableAdd(counter, counter, one));
//
// A record that could not be allocated is null, in the list and wherever it was handed on:
// operations over a null record do nothing and comparisons with one answer false.
#pragma once

#include "AIBotActionPlan/BAPCondition.h"
#include "AIBotActionPlan/BAPVariable.h"
#include "AIInterfaces/AiFixedPool.h"
#include "AIInterfaces/AiHandleTable.h"
#include "foundation/MathTypes.h"

namespace vesk::tyr3::ai
{
class AiWeapon;

// A record of one value of type T, copied at construction.
template <class T> class BAPVariableValue final : public BAPVariable
{
    KV_AI_POOLED_CLASS(BAPVariableValue, 64)

public:
    BAPVariableValue(PlanNodeList* owner, const T& value, void* extra = nullptr)
        : BAPVariable(owner, extra), value(value)
    {
    }

    T value;
};

// The weapon a plan fires (not owned: it belongs to the bot's armament).
using BAPVariableWeapon = BAPVariableValue<AiWeapon*>;
using BAPVariableInt = BAPVariableValue<i32>;
using BAPVariableFloat = BAPVariableValue<f32>;
// An AI object's handle.
using BAPVariableObject = BAPVariableValue<AiHandle>;
using BAPVariableVec3 = BAPVariableValue<Vec3>;

// Makes a record of the value and appends it (null when it could not be allocated, which is
// logged) to the owner list; answers it. extra: a block the record owns, or null.
template <class Record, class Value>
Record* makeOwnedVariable(PlanNodeList& owner, const Value& value, void* extra = nullptr)
{
    auto* record = new Record(&owner, value, extra);
    checkAiAllocation(record);
    owner.push_back(record);
    return record;
}

BAPVariableInt* makeOwnedVariableInt(PlanNodeList& owner, const i32& value, void* extra);

// target = a + b over 32-bit integers, wrapping on overflow. Points to its records without
// owning them.
class BAPVariableAdd final : public BAPVariableOperation
{
    KV_AI_POOLED_CLASS(BAPVariableAdd, 64)

public:
    BAPVariableAdd(BAPVariableInt* target, BAPVariableInt* a, BAPVariableInt* b) : target(target), a(a), b(b)
    {
    }

    void apply() override;
    BAPVariable* getTarget() const override { return target; }

private:
    BAPVariableInt* target;
    BAPVariableInt* a;
    BAPVariableInt* b;
};

// Both comparison conditions answer this type.
constexpr i32 BAPConCompareType = 39;

// Applies its updates (when present), then answers a < b. Owns the updates, not the records.
class BAPConVariableLess final : public BAPCondition
{
    KV_AI_POOLED_CLASS(BAPConVariableLess, 64)

public:
    BAPConVariableLess(BAPVariableOperation* firstUpdate, BAPVariableInt* a,
                       BAPVariableOperation* secondUpdate, BAPVariableInt* b)
        : firstUpdate(firstUpdate), a(a), secondUpdate(secondUpdate), b(b)
    {
    }
    ~BAPConVariableLess() override;

    bool evaluate(IBot* bot) override;
    i32 getType() const override { return BAPConCompareType; }

private:
    BAPVariableOperation* firstUpdate;
    BAPVariableInt* a;
    BAPVariableOperation* secondUpdate;
    BAPVariableInt* b;
};

// The float twin: a < b strictly, false for equal values or a NaN.
class BAPConVariableLessFloat final : public BAPCondition
{
    KV_AI_POOLED_CLASS(BAPConVariableLessFloat, 64)

public:
    BAPConVariableLessFloat(BAPVariableOperation* updateA, BAPVariableFloat* a, BAPVariableOperation* updateB,
                            BAPVariableFloat* b)
        : updateA(updateA), a(a), updateB(updateB), b(b)
    {
    }
    ~BAPConVariableLessFloat() override;

    bool evaluate(IBot* bot) override;
    i32 getType() const override { return BAPConCompareType; }

private:
    BAPVariableOperation* updateA;
    BAPVariableFloat* a;
    BAPVariableOperation* updateB;
    BAPVariableFloat* b;
};
} // namespace vesk::tyr3::ai
