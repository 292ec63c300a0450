// The logical conditions: not, and, or over child conditions. And and Or stop at the first
// child that decides the answer, so later children (and their state) are left alone.
//
//   auto* either = new BAPConOr;
//   either->addCondition(new BAPConNot(inRange));
//   either->addCondition(timeUp);
#pragma once

#include "AIBotActionPlan/BAPCondition.h"
#include "AIInterfaces/AiFixedPool.h"

namespace vesk::tyr3::ai
{
// True when its one child is false. Without a child it answers false.
class BAPConNot : public BAPCompoundCondition
{
    KV_AI_POOLED_CLASS(BAPConNot, 10)

public:
    static constexpr i32 TypeId = 12;

    BAPConNot() = default;
    explicit BAPConNot(BAPCondition* child);

    bool evaluate(IBot* bot) override;
    i32 getType() const override { return TypeId; }
    // Takes a child only while it has none; a second child stays with the caller. Answers
    // the number of children.
    i32 addCondition(BAPCondition* child) override;
};

// True when every child is true; true without children.
class BAPConAnd : public BAPCompoundCondition
{
    KV_AI_POOLED_CLASS(BAPConAnd, 10)

public:
    static constexpr i32 TypeId = 4;

    BAPConAnd() = default;

    bool evaluate(IBot* bot) override;
    i32 getType() const override { return TypeId; }
};

// True when a child is true; false without children.
class BAPConOr : public BAPCompoundCondition
{
    KV_AI_POOLED_CLASS(BAPConOr, 10)

public:
    static constexpr i32 TypeId = 29;

    BAPConOr() = default;
    // Adopts the children in order.
    explicit BAPConOr(const std::list<BAPCondition*>& children);

    bool evaluate(IBot* bot) override;
    i32 getType() const override { return TypeId; }
};
} // namespace vesk::tyr3::ai
