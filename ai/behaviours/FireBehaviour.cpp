/*
 * Carries a chosen target from the per-bot store to the bot and its fire plan builder, and takes
 * it back when it is lost. A derived class stores the target with setTarget, publishes it with
 * assignTarget and records the rating with storeFireScore; between full ratings keepScore holds on
 * to the choice. The dirty flag, utility and target of a bot share one index and change together.
 */
#include "ai/behaviours/FireBehaviour.h"

#include "AIInterfaces/IBot.h"
#include "AIInterfaces/IFirePlanBuilder.h"
#include "ai/BehaviourRegistry.h"
#include "ai/planbuilders/PlanBuilderBase.h"

namespace vesk::tyr3::ai
{
FireBehaviour::FireBehaviour(u8 id, u8 group, PlanBuilderBase* planBuilder, const std::vector<u8>& maskBits,
                             std::shared_ptr<UtilityCurve> curve, const f32* factors, const std::string& name)
    : BehaviourBase(id, group, planBuilder, maskBits, std::move(curve), factors, name)
{
    claimBuilder();
}

FireBehaviour::FireBehaviour(u8 id, u8 group, PlanBuilderBase* planBuilder, const std::vector<u8>& maskBits,
                             std::shared_ptr<UtilityCurve> curve, const f32* factors, const std::string& name,
                             i32 botCount)
    : BehaviourBase(id, group, planBuilder, maskBits, std::move(curve), factors, name, botCount)
{
    claimBuilder();
}

void FireBehaviour::claimBuilder()
{
    // This runs in the constructor body because the base constructor must first have set up the
    // arrays and the plan builder.
    makePerBotValue();
    preferredWeapons = arrays.make<i32>(-1);
    // The cast gives null both for a missing builder and for one of another kind, so later code
    // needs just one test.
    fireBuilder = dynamic_cast<IFirePlanBuilder*>(planBuilder);
    if (fireBuilder) fireBuilder->setOwner(this);
}

void FireBehaviour::assignTarget(IBot* bot, i32 weapon, bool flagA, bool flagB)
{
    const i32 i = indexOf(bot);
    if (i < 0) return;
    // Both receivers get the stored target, so setTarget must come before this call.
    bot->setTargetHandle(targetOf(i));
    if (fireBuilder) fireBuilder->setTarget(bot, targetOf(i), weapon, flagA, flagB);
}

AiHandle FireBehaviour::getTarget(IBot* bot) const
{
    const i32 i = indexOf(bot);
    return i >= 0 ? targetOf(i) : NoAiHandle;
}

i32 FireBehaviour::getPreferredWeapon(IBot* bot) const
{
    const i32 i = indexOf(bot);
    return i >= 0 ? preferredWeapons[i] : -1;
}

f32 FireBehaviour::keepScore(IBot* bot, i32 i)
{
    // The index is not checked here or in the two functions below, so callers must pass one that
    // indexOf answered as 0 or more.
    if (planBuilder && planBuilder->isEnabled(bot))
    {
        if (!lookupAiHandle(targetOf(i))) return dropTarget(bot, i);
        dirty[i] = 0;
        bot->addFireDemand(utility[i]);
        return utility[i];
    }
    dirty[i] = 0;
    utility[i] = 0.0f;
    return 0.0f;
}

f32 FireBehaviour::dropTarget(IBot* bot, i32 i)
{
    // The behaviour's own stored handle stays as it is; only noTarget resets it.
    dirty[i] = 1;
    bot->setTargetHandle(NoAiHandle);
    if (planBuilder) planBuilder->disable(bot);
    utility[i] = 0.0f;
    return 0.0f;
}

f32 FireBehaviour::noTarget(IBot* bot, i32 i, bool kept)
{
    // A kept target means the selector already knew this choice, so its loss alone asks for no new
    // selection.
    dirty[i] = kept ? 0 : 1;
    bot->setTargetHandle(NoAiHandle);
    if (planBuilder) planBuilder->disable(bot);
    utility[i] = 0.0f;
    setTarget(i, NoAiHandle);
    return 0.0f;
}

f32 FireBehaviour::storeFireScore(IBot* bot, f32 score)
{
    storeUtility(bot, score);
    bot->addFireDemand(score);
    return score;
}
} // namespace vesk::tyr3::ai
