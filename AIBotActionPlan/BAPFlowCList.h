// The list flow nodes. A Serial runs its children one after another, one child a call, and
// starts over when the last one has finished. A Parallel runs all its children at every
// call, except that a child whose control mask collides with the masks of the children that
// already ran in that call is skipped for that call: of two children driving one input,
// only the earlier runs. Children run through the bot's interpreter, after the bot's onIdle.
//
//   auto* serial = new BAPFlowCSerial({moveThere, fire}, planId);
//   auto* both = new BAPFlowCParallel(planId, false); // ends when any child finishes
//   both->addStatement(serial);
//   both->addStatement(lookAround);
#pragma once

#include "AIBotActionPlan/BAPStatement.h"
#include "AIInterfaces/AiFixedPool.h"

#include <list>

namespace vesk::tyr3::ai
{
class BAPFlowCList : public BAPStatement
{
public:
    // Frees the list only: the concrete classes delete the children.
    ~BAPFlowCList() override = default;

    bool executesItself() const override { return true; }
    // Adopts the child (null is not added).
    virtual void addStatement(BAPStatement* child) = 0;

    const std::list<BAPStatement*>& getChildren() const { return children; }
    bool getWaitForAll() const { return waitForAll; }

protected:
    BAPFlowCList(i32 id, bool waitForAll) : BAPStatement(id), current(children.end()), waitForAll(waitForAll)
    {
    }
    // Makes the child the node's and appends it; false for null.
    bool adopt(BAPStatement* child);
    void deleteChildren();

    std::list<BAPStatement*> children;
    std::list<BAPStatement*>::iterator current;
    bool waitForAll;
};

class BAPFlowCSerial : public BAPFlowCList
{
    KV_AI_POOLED_CLASS(BAPFlowCSerial, 20)

public:
    explicit BAPFlowCSerial(i32 id);
    // Adopts the children in order; current is the first.
    BAPFlowCSerial(const std::list<BAPStatement*>& children, i32 id);
    ~BAPFlowCSerial() override;

    bool execute(IBot* bot, bool* ok, bool* finished) override;
    // The mask of the current child; 0 without children.
    u64 getControlMask() const override;
    BAPStatementType getType() const override { return BAPSTSerial; }
    void listMovementPoints(std::vector<Vec3>& out) const override;
    // Appends the child and goes back to the first child.
    void addStatement(BAPStatement* child) override;

    // The child that runs next; null without children.
    BAPStatement* getCurrent() const { return current == children.end() ? nullptr : *current; }
};

class BAPFlowCParallel : public BAPFlowCList
{
    KV_AI_POOLED_CLASS(BAPFlowCParallel, 20)

public:
    // waitForAll: finish when every child that ran finished in the same call (true), or when
    // any did (false).
    explicit BAPFlowCParallel(i32 id, bool waitForAll = true);
    ~BAPFlowCParallel() override;

    bool execute(IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTParallel; }
    // Appends the child, adds its present mask to the node's and a false finished flag.
    void addStatement(BAPStatement* child) override;

    // Per child, in order: what it reported the last time it ran.
    const std::list<bool>& getChildFinished() const { return childFinished; }

private:
    std::list<bool> childFinished;
};
} // namespace vesk::tyr3::ai
