// Plan conditions with a fixed answer: a loop that repeats until its plan is replaced, or a
// branch that must never run. Each class has its own pool.
#pragma once

#include "AIBotActionPlan/BAPCondition.h"
#include "AIInterfaces/AiFixedPool.h"

namespace vesk::tyr3::ai
{
class BAPConTrue final : public BAPCondition
{
public:
    KV_AI_POOLED_CLASS(BAPConTrue, 20)
public:
    static constexpr i32 Type = 34;

    bool evaluate(IBot*) override { return true; }
    i32 getType() const override { return Type; }
};

class BAPConFalse final : public BAPCondition
{
public:
    KV_AI_POOLED_CLASS(BAPConFalse, 20)
public:
    static constexpr i32 Type = 6;

    bool evaluate(IBot*) override { return false; }
    i32 getType() const override { return Type; }
};
} // namespace vesk::tyr3::ai
