/*
 * Keeps the per-bot state shared by the behaviours, namely current utility, utility at the last
 * selection and a dirty flag, and links it to the plan builder. A derived think rates a bot and
 * ends by storing a score or through a helper such as stopQuietly, giveUp or keepWhilePlanRuns.
 * select then freezes the utility as the baseline against which needsReselection measures later
 * changes, and getPlan asks the builder for a plan while it is enabled for the bot.
 */
#include "ai/behaviours/BehaviourBase.h"

#include "AIBotActionPlan/BAPStatement.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/IBot.h"
#include "ai/AIRadio.h"
#include "ai/BehaviourSelector.h"
#include "ai/UtilityCurve.h"
#include "ai/planbuilders/PlanBuilderBase.h"

namespace vesk::tyr3::ai
{
BehaviourBase::BehaviourBase(u8 id, u8 group, PlanBuilderBase* planBuilder, const std::vector<u8>& maskBits,
                             std::shared_ptr<UtilityCurve> utilityCurve, const f32* transitionFactors,
                             const std::string& name)
    : BehaviourBase(id, group, planBuilder, maskBits, std::move(utilityCurve), transitionFactors, name,
                    botCountFromSettings())
{
}

// arrays has to be declared before the members made from it, as members are initialised in
// declaration order. The tiny start value of selectedUtility avoids the zero case of
// hasUtilityChanged.
BehaviourBase::BehaviourBase(u8 id, u8 group, PlanBuilderBase* planBuilder, const std::vector<u8>& maskBits,
                             std::shared_ptr<UtilityCurve> utilityCurve, const f32* transitionFactors,
                             const std::string& name, i32 botCount)
    : arrays(botCount, name), id(id), group(group), planBuilder(planBuilder),
      maskBits(maskBits.begin(), maskBits.end()), utility(arrays.make<f32>(0.0f)),
      transitionFactors(transitionFactors), dirty(arrays.make<u8>(1)),
      selectedUtility(arrays.make<f32>(0.00001f)), utilityCurve(std::move(utilityCurve))
{
}

BehaviourBase::~BehaviourBase() = default;

f32 BehaviourBase::getUtility(IBot* bot)
{
    const i32 i = indexOf(bot);
    return i >= 0 ? utility[i] : 0.0f;
}

f32 BehaviourBase::getSelectedUtility(IBot* bot)
{
    const i32 i = indexOf(bot);
    return i >= 0 ? selectedUtility[i] : 0.0f;
}

f32 BehaviourBase::select(IBot* bot)
{
    const i32 i = indexOf(bot);
    if (i < 0) return 0.0f;
    selectedUtility[i] = utility[i];
    return utility[i];
}

bool BehaviourBase::isDirty(IBot* bot)
{
    const i32 i = indexOf(bot);
    return i >= 0 && dirty[i] != 0;
}

// The two zero tests come first to avoid a division by 0: from 0 only a rise counts, and a fall to
// 0 always does. Otherwise the ratio decides: 0.4 selected and 0.5 now gives 1.25, a change for a
// high of 1.2 but not for 1.3.
bool BehaviourBase::hasUtilityChanged(IBot* bot, f32 low, f32 high)
{
    const i32 i = indexOf(bot);
    if (i < 0) return false;
    const f32 selected = selectedUtility[i];
    const f32 now = utility[i];
    if (selected == 0.0f) return now > 0.0f;
    if (now == 0.0f) return true;
    const f32 ratio = now / selected;
    return ratio < low || ratio > high;
}

bool BehaviourBase::needsReselection(IBot* bot, f32 low, f32 high)
{
    return isDirty(bot) && hasUtilityChanged(bot, low, high);
}

// The builder is disabled even for a bot without an index. Setting the dirty flag lets the next
// needsReselection pass as soon as the utility differs enough.
void BehaviourBase::reset(IBot* bot)
{
    if (planBuilder) planBuilder->disable(bot);
    const i32 i = indexOf(bot);
    if (i < 0) return;
    utility[i] = 0.0f;
    selectedUtility[i] = 0.0001f;
    dirty[i] = 1;
    if (perBotValue) perBotValue[i] = -1;
}

BAPStatement* BehaviourBase::getPlan(IBot* bot)
{
    // With the plan flag set, the bot's current plan is returned as it is and nothing is built or
    // dropped.
    if (bot->getPlanFlag()) return bot->getCurrentPlan();
    if (planBuilder && planBuilder->isEnabled(bot))
    {
        // The running plan belongs to the builder while it builds; if it survives next to the new
        // plan, its parent becomes this behaviour again.
        if (BAPStatement* current = bot->getCurrentPlan()) current->setParent(planBuilder);
        BAPStatement* built = planBuilder->build(bot);
        if (!built) return nullptr;
        built->setParent(this);
        // Read again: the builder may have deleted the plan the bot had.
        if (BAPStatement* current = bot->getCurrentPlan(); current && current != built)
            current->setParent(this);
        return built;
    }
    PlanBuilderBase::dropPlan(bot);
    return nullptr;
}

// Factors multiply from a neutral 1: an encouraging message of 0.5 gives 1.5, a discouraging one
// of 0.5 gives 0.5, both together 0.75.
f32 BehaviourBase::radioFactor(const IBot* bot, std::initializer_list<u32> encouraging,
                               std::initializer_list<u32> discouraging)
{
    const AIRadio* radio = aiRadio();
    if (!radio || !bot) return 1.0f;
    const u32 row = bot->getIndex();
    f32 factor = 1.0f;
    for (u32 id : encouraging) factor *= 1.0f + radio->getMessageValue(id, row);
    for (u32 id : discouraging) factor *= 1.0f - radio->getMessageValue(id, row);
    return factor;
}

f32 BehaviourBase::orderFactor(IBot* bot) const
{
    if (!bot->getUseModifiers() || !bot->isModifierBehaviour(id)) return 1.0f;
    const BehaviourState* state = bot->getBehaviourState();
    return state ? state->getOrderFactor() : 1.0f;
}

AiUnitEntry* BehaviourBase::controlledEntry(IBot* bot)
{
    return bot ? lookupAiHandle(bot->getVehicleHandle()) : nullptr;
}

f32 BehaviourBase::storeUtility(IBot* bot, f32 value)
{
    if (const i32 i = indexOf(bot); i >= 0) utility[i] = value;
    return value;
}

void BehaviourBase::requestReselection(IBot* bot)
{
    if (const i32 i = indexOf(bot); i >= 0) dirty[i] = 1;
}

void BehaviourBase::activatePlan(IBot* bot)
{
    if (!planBuilder) return;
    planBuilder->enable(bot);
    requestReselection(bot);
}

// The builder's state must be read before disable. Dirty is set only if a plan was being offered,
// so giving up twice in a row requests no second reselection.
f32 BehaviourBase::giveUp(IBot* bot)
{
    const bool wasEnabled = planBuilder && planBuilder->isEnabled(bot);
    if (const i32 i = indexOf(bot); i >= 0) dirty[i] = wasEnabled ? 1 : 0;
    if (planBuilder) planBuilder->disable(bot);
    return storeUtility(bot, 0.0f);
}

// The cheap path without a new rating: the last utility holds while the builder is enabled and
// drops to 0 once it is not.
f32 BehaviourBase::keepWhilePlanRuns(IBot* bot)
{
    const i32 i = indexOf(bot);
    if (i < 0) return 0.0f;
    dirty[i] = 0;
    if (planBuilder && planBuilder->isEnabled(bot)) return utility[i];
    if (planBuilder) planBuilder->disable(bot);
    utility[i] = 0.0f;
    return 0.0f;
}

// Unlike giveUp, this clears the dirty flag even when it has just disabled the builder, so
// needsReselection does not report the stop.
f32 BehaviourBase::stopQuietly(IBot* bot)
{
    if (planBuilder && planBuilder->isEnabled(bot)) planBuilder->disable(bot);
    const i32 i = indexOf(bot);
    if (i < 0) return 0.0f;
    dirty[i] = 0;
    utility[i] = 0.0f;
    return 0.0f;
}

bool BehaviourBase::excludesObject(AiUnitEntry*)
{
    return false;
}

bool BehaviourBase::acceptsObject(AiUnitEntry*)
{
    return true;
}
} // namespace vesk::tyr3::ai
