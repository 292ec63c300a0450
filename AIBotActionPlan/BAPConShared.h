// One evaluation shared by several statements: the leader (built with the child) evaluates
// the child and stores the result in a cell; its copies (clone) answer the stored result
// without evaluating anything, so one evaluation per update serves them all. A copy asked
// before its leader has run answers false, or the leader's previous result; copies that
// outlive the leader keep answering its last result.
//
//   auto* leader = new BAPConShared(new BAPConObjectVisible(...));
//   BAPConShared* copy = leader->clone(); // null when no element can be allocated
#pragma once

#include "AIBotActionPlan/BAPCondition.h"
#include "AIInterfaces/AiFixedPool.h"

namespace vesk::tyr3::ai
{
class BAPConShared : public BAPCondition
{
    KV_AI_POOLED_CLASS(BAPConShared, 10)

public:
    static constexpr i32 TypeId = 32;

    // Adopts the child. Without a cell (a failed allocation) every holder answers false.
    explicit BAPConShared(BAPCondition* child);
    // The leader deletes its child; the last holder frees the cell.
    ~BAPConShared() override;

    bool evaluate(IBot* bot) override;
    i32 getType() const override { return TypeId; }

    // A copy on the same cell, without a child; null when no element can be allocated.
    BAPConShared* clone();

    // The result stored with every holder, and their number.
    struct SharedCell
    {
        bool result = false;
        i32 count = 1;
    };
    const SharedCell* getCell() const { return cell; }
    // The evaluated condition; null in a copy.
    BAPCondition* getChild() const { return child; }

private:
    struct CopyOf
    {
        SharedCell* cell;
    };
    explicit BAPConShared(CopyOf copy);

    SharedCell* cell;
    BAPCondition* child;
};
} // namespace vesk::tyr3::ai
