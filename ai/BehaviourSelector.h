// A bot's behaviour selector and behaviour state. The selector is a behaviour over one child
// per behaviour id (the bot's behaviours, not owned; null where the bot has none): it tells
// whether a new choice is due and chooses the child with the highest committed score. The
// state remembers the current behaviour and since when, and gives the persistence factor
// that favours keeping it.
//
//   if (selector.needsReselection(bot, 0.87f, 1.15f)) selector.select(bot);
//   f32 f = state.getPersistenceFactor(id, curve, now);
#pragma once

#include "AIInterfaces/IBehaviour.h"
#include "foundation/Types.h"

namespace vesk::tyr3::ai
{
class UtilityCurve;

class BehaviourSelector final : public IBehaviour
{
public:
    // children: childCount entries shared with the bot (may be null when childCount is 0).
    BehaviourSelector(i32 childCount, u32 creatorValue, IBehaviour** children)
        : childCount(childCount < 0 ? 0 : childCount), creatorValue(creatorValue), children(children)
    {
    }

    // The chosen behaviour's utilities; 0.0 while nothing is chosen.
    f32 getUtility(IBot* bot) override;
    f32 getSelectedUtility(IBot* bot) override;
    // Commits every present child and chooses the highest committed score above 0 (the lowest
    // id wins a tie); answers that score, 0.0 when nothing is chosen.
    f32 select(IBot* bot) override;
    // True when every present child answers true (true for none).
    bool isDirty(IBot* bot) override;
    bool hasUtilityChanged(IBot* bot, f32 low, f32 high) override;
    // True as soon as one present child's utility changed or asks for a new choice.
    bool needsReselection(IBot* bot, f32 low, f32 high) override;
    IBehaviour* getActiveBehaviour() override { return chosen; }
    void reset(IBot* bot) override;
    // Nothing is chosen any more when the behaviour was (it is about to go); true then.
    bool forget(const IBehaviour* behaviour)
    {
        if (!behaviour || chosen != behaviour) return false;
        chosen = nullptr;
        return true;
    }
    i32 getChildCount() const { return childCount; }
    u32 getCreatorValue() const { return creatorValue; }

private:
    IBehaviour* child(i32 id) const { return children ? children[id] : nullptr; }

    i32 childCount;
    u32 creatorValue;
    IBehaviour** children;
    IBehaviour* chosen = nullptr;
};

class BehaviourState
{
public:
    BehaviourState() { reset(); }
    // The values of construction; the chosen time stays.
    void reset();

    // The curve's value at the time since the behaviour was chosen when it is the current
    // one; 1.0 for any other behaviour and for a behaviour without a curve.
    f32 getPersistenceFactor(i32 behaviourId, const UtilityCurve* curve, f64 now) const;

    i32 getCurrentBehaviourId() const { return currentBehaviourId; }
    void setCurrentBehaviourId(i32 id) { currentBehaviourId = id; }
    f32 getOrderFactor() const { return orderFactor; }
    void setOrderFactor(f32 f) { orderFactor = f; }
    f64 getChosenTime() const { return chosenTime; }
    void setChosenTime(f64 t) { chosenTime = t; }

private:
    i32 currentBehaviourId = 0;
    i32 reserved1 = -1;
    f32 orderFactor = 1.0f;
    i32 reserved2 = 1;
    f64 chosenTime = 0.0;
};
} // namespace vesk::tyr3::ai
