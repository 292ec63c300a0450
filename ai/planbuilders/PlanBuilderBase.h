// Plan builders: one object per behaviour turns the behaviour's wish into a bot's plan, a
// tree of plan statements the bot's interpreter runs. A builder serves every bot that runs
// its behaviour; per bot it keeps an enable flag (and whatever its setters store) in flat
// arrays indexed by the bot's index. The behaviour enables the builder for a bot (or a
// setter does), asks for the bot's plan with build and disables it when it no longer wants
// to run:
//
//   builder->enable(bot);
//   BAPStatement* root = builder->build(bot);   // the running plan again, a new tree or null
//
// Every build is made of the frame steps below, in the order each builder's own build gives:
//   exitDisabled     a disabled bot: the plan state and the bot's plan nodes are cleared (and
//                    with DeletePlan its plan is deleted); null is answered. A bot without
//                    entries counts as disabled and is left as it is.
//                      if (!isEnabled(bot)) return exitDisabled(bot, KeepPlan);
//   (vehicle update) the bot's vehicle update does nothing for a bot: no step.
//   runningPlan      the bot's running plan when this builder made it (its root's id is the
//                    builder's plan id).
//   dropPlan         the bot's plan is deleted and the bot holds none (public: behaviours
//                    drop plans too).
//   resetPlanState   the plan state is cleared and the bot's plan nodes are deleted.
//   resetInputs      the bot's axes, look axes and buttons are released.
//   (assembly)       the statements come from their pools, each allocation checked.
//   finish           the root's parent becomes the builder; the root is answered.
// The bot owns the plan it is given; a builder never keeps a pointer to a plan.
//
// A builder whose per-bot arrays could not all be allocated, and a bot whose index lies
// beyond them (the maximum number of bots was raised after the builder was made), get no
// plan: build answers null and the setters do nothing (PerBotArrays logs it).
#pragma once

#include "AIInterfaces/AiHandleTable.h"
#include "ai/planbuilders/PerBotArrays.h"
#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <memory>
#include <string>

namespace vesk::tyr3::ai
{
class BAPStatement;
class IBot;

class PlanBuilderBase
{
public:
    // The root of the bot's plan: its running plan, a new tree, or null.
    virtual BAPStatement* build(IBot* bot) = 0;
    // False for a bot without an entry.
    virtual bool isEnabled(IBot* bot);
    virtual void disable(IBot* bot);
    virtual void enable(IBot* bot);
    virtual ~PlanBuilderBase();

    PlanBuilderBase(const PlanBuilderBase&) = delete;
    PlanBuilderBase& operator=(const PlanBuilderBase&) = delete;

    // The id every statement of the builder's plans carries: its behaviour's id.
    i32 getPlanId() const { return planId; }
    // Whether the bot has entries in every per-bot array of the builder.
    bool hasEntry(const IBot* bot) const { return arrays.indexOf(bot) >= 0; }
    // Deletes the bot's plan; the bot holds none afterwards.
    static void dropPlan(IBot* bot);

protected:
    // Per-bot arrays for the AI settings' maximum number of bots.
    PlanBuilderBase(i32 planId, const std::string& name);
    // Per-bot arrays for botCount bots.
    PlanBuilderBase(i32 planId, const std::string& name, i32 botCount);

    enum PlanOnExit
    {
        KeepPlan,
        DeletePlan
    };

    // The frame steps (see above). The steps after exitDisabled take a bot that has entries.
    BAPStatement* exitDisabled(IBot* bot, PlanOnExit plan);
    // Null when the bot runs no plan, or one of another builder.
    BAPStatement* runningPlan(IBot* bot) const;
    static void resetPlanState(IBot* bot);
    static void resetInputs(IBot* bot);
    BAPStatement* finish(BAPStatement* root);

    // The bot's index in the per-bot arrays; -1 when it has none.
    i32 indexOf(const IBot* bot) const { return arrays.indexOf(bot); }

    PerBotArrays arrays;
    i32 planId;

private:
    std::unique_ptr<u8[]> enabled;
};

// The base of the idle builders: each tells its vehicle kind, by which the idle behaviour
// chooses the setter to call.
class BBPIdleBase : public PlanBuilderBase
{
public:
    // 0 here; 1 ground vehicles, 2 aircraft, 3 soldiers in the variants.
    virtual i32 getVehicleKind() { return 0; }
    // The height an aircraft idles at (the 3d builder keeps it per bot); enables the builder
    // for the bot.
    virtual void setIdleHeight(f32, IBot* bot) { enable(bot); }

protected:
    BBPIdleBase(i32 planId, const std::string& name) : PlanBuilderBase(planId, name) {}
    BBPIdleBase(i32 planId, const std::string& name, i32 botCount) : PlanBuilderBase(planId, name, botCount)
    {
    }
};

// The base of the avoid-collision builders: per bot the obstacle to avoid and the time the
// avoidance may take.
class BBPAvoidCollisionBase : public PlanBuilderBase
{
public:
    // The point to reach, the obstacle, the vector from the bot to it and the time allowed;
    // enables the builder for the bot. The builders keep the obstacle and the time only.
    virtual void setAvoidTarget(IBot* bot, const Vec3& target, AiHandle obstacle, const Vec3& obstacleVector,
                                f32 avoidTime);

protected:
    BBPAvoidCollisionBase(i32 planId, const std::string& name);
    BBPAvoidCollisionBase(i32 planId, const std::string& name, i32 botCount);
    // The frame before an avoidance tree: a disabled bot's plan is deleted and -1 answered;
    // otherwise the bot's plan is deleted, its plan state cleared and its index answered.
    i32 startAvoidBuild(IBot* bot);

    std::unique_ptr<AiHandle[]> obstacle;
    std::unique_ptr<f32[]> avoidTime;
};
} // namespace vesk::tyr3::ai
