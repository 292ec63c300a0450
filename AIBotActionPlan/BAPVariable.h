// Plan values: small records a plan builder makes once per plan and shares among the
// conditions and statements of that plan, which read (or write) the value at every call. A
// record belongs to the bot's list of plan nodes and goes when a builder empties that list
// before it builds anew; the statements and conditions that point to it never delete it.
// The concrete records (weapon, integer, float, object, position) and the operations on them
// come with the plan builders.
//
//   auto* counter = makeOwnedVariable<BAPVariableInt>(*bot->getPlanNodes(), 0);
//   new BAPAEvaluate(new BAPVariableAdd(counter, counter, one)); // counter += 1 per call
#pragma once

#include "AIInterfaces/PlanNode.h"

namespace vesk::tyr3::ai
{
class BAPVariable : public PlanNode
{
public:
    // extra: an optional block the record owns (freed with the global operator delete).
    BAPVariable(PlanNodeList* owner, void* extra) : owner(owner), extra(extra) {}
    ~BAPVariable() override;
    BAPVariable(const BAPVariable&) = delete;
    BAPVariable& operator=(const BAPVariable&) = delete;

    // The list the builder put the record in; kept for the builder, never read here.
    PlanNodeList* getOwner() const { return owner; }
    void* getExtra() const { return extra; }

private:
    PlanNodeList* owner;
    void* extra;
};

// An operation over plan values that writes one of them (a counter's add). Owned by the
// statement or condition that applies it.
class BAPVariableOperation
{
public:
    virtual ~BAPVariableOperation() = default;
    virtual void apply() = 0;
    // The record the operation writes.
    virtual BAPVariable* getTarget() const = 0;
};
} // namespace vesk::tyr3::ai
