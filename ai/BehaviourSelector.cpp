/*
 * Scores a bot's child behaviours and keeps the winner in chosen, which the utility getters then
 * forward to. A select call decides chosen anew from nothing; the dirty and change queries only
 * ask the children and leave it alone. BehaviourState answers separately how strongly the current
 * behaviour should persist.
 */
#include "ai/BehaviourSelector.h"

#include "ai/UtilityCurve.h"

namespace vesk::tyr3::ai
{
f32 BehaviourSelector::getUtility(IBot* bot)
{
    return chosen ? chosen->getUtility(bot) : 0.0f;
}

f32 BehaviourSelector::getSelectedUtility(IBot* bot)
{
    return chosen ? chosen->getSelectedUtility(bot) : 0.0f;
}

f32 BehaviourSelector::select(IBot* bot)
{
    chosen = nullptr;
    f32 best = 0.0f;
    for (i32 id = 0; id < childCount; ++id)
    {
        IBehaviour* c = child(id);
        const f32 v = c ? c->select(bot) : 0.0f;
        // The strict test from 0 on means scores of 0.4, 0.7 and 0.7 choose the second child,
        // while a negative score chooses nothing.
        if (v > best)
        {
            best = v;
            // The child's own active behaviour is stored, since a child may itself be a selector.
            chosen = c->getActiveBehaviour();
        }
    }
    return best;
}

bool BehaviourSelector::isDirty(IBot* bot)
{
    for (i32 id = 0; id < childCount; ++id)
        if (IBehaviour* c = child(id); c && !c->isDirty(bot)) return false;
    return true;
}

bool BehaviourSelector::hasUtilityChanged(IBot* bot, f32 low, f32 high)
{
    for (i32 id = 0; id < childCount; ++id)
        if (IBehaviour* c = child(id); c && !c->hasUtilityChanged(bot, low, high)) return false;
    return true;
}

bool BehaviourSelector::needsReselection(IBot* bot, f32 low, f32 high)
{
    for (i32 id = 0; id < childCount; ++id)
        if (IBehaviour* c = child(id); c && (c->hasUtilityChanged(bot, low, high) || c->isDirty(bot)))
            return true;
    return false;
}

void BehaviourSelector::reset(IBot* bot)
{
    for (i32 id = 0; id < childCount; ++id)
        if (IBehaviour* c = child(id)) c->reset(bot);
}

void BehaviourState::reset()
{
    currentBehaviourId = 0;
    reserved1 = -1;
    orderFactor = 1.0f;
    reserved2 = 1;
}

f32 BehaviourState::getPersistenceFactor(i32 behaviourId, const UtilityCurve* curve, f64 now) const
{
    if (behaviourId != currentBehaviourId || !curve) return 1.0f;
    // Subtracting in f64 before narrowing keeps short intervals exact on a large clock.
    return curve->value(f32(now - chosenTime));
}
} // namespace vesk::tyr3::ai
