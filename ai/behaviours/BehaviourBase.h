// The base of every behaviour class. A behaviour answers two questions for one bot at a
// time: how much the bot wants it now (think computes the bot's utility) and which plan the
// bot runs while it is the bot's active behaviour (getPlan, which asks the behaviour's plan
// builder). One behaviour serves every bot that uses it; its per-bot state lives in arrays
// indexed by the bot's index, sized by the AI settings' maximum number of bots when the
// behaviour is made.
//
//   f32 u = behaviour->think(bot, true, weight);        // stores the bot's utility
//   if (behaviour->needsReselection(bot, 0.87f, 1.15f)) behaviour->select(bot);
//   BAPStatement* plan = behaviour->getPlan(bot);        // the AI core installs it
//
// The behaviour does not own its plan builder (the behaviour registry does), its utility
// curve (shared with the registry's map) or its transition table. A bot without entries (the
// arrays could not be allocated, or the maximum number of bots was raised after the
// behaviour was made) reads utilities of 0 and is never dirty; its writes are dropped.
#pragma once

#include "AIInterfaces/IBehaviour.h"
#include "ai/planbuilders/PerBotArrays.h"
#include "foundation/Types.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace vesk::tyr3::ai
{
class AiUnitEntry;
class BAPStatement;
class UtilityCurve;

class BehaviourBase : public IBehaviour
{
public:
    ~BehaviourBase() override;

    // ---- IBehaviour
    f32 getUtility(IBot* bot) override;
    f32 getSelectedUtility(IBot* bot) override;
    f32 select(IBot* bot) override;
    bool isDirty(IBot* bot) override;
    // Changed when the utility left [low, high] times the selected one (bounds unchanged);
    // from a selected 0, any utility above 0; to a utility of 0, always.
    bool hasUtilityChanged(IBot* bot, f32 low, f32 high) override;
    // Dirty and changed.
    bool needsReselection(IBot* bot, f32 low, f32 high) override;
    IBehaviour* getActiveBehaviour() override { return this; }
    // Disables the builder for the bot; utility 0, selected 0.0001, dirty; per-bot value -1.
    void reset(IBot* bot) override;

    // ---- the behaviour's own
    // Computes, stores and answers the bot's utility; weight is the bot's weight of the
    // behaviour, evaluate false asks for a cheap update.
    virtual f32 think(IBot* bot, bool evaluate, f32 weight) = 0;
    // The plan the bot should run: the bot's held plan while its turn lock is set, else the
    // builder's plan while the builder is enabled for the bot; with the builder disabled the
    // bot's plan is deleted and null answered.
    virtual BAPStatement* getPlan(IBot* bot);
    virtual bool excludesObject(AiUnitEntry* object);
    virtual bool acceptsObject(AiUnitEntry* object);

    u8 getId() const { return id; }
    u8 getGroup() const { return group; }
    PlanBuilderBase* getPlanBuilder() const { return planBuilder; }
    const std::vector<u16>& getMaskBits() const { return maskBits; }
    // The factor of another behaviour's weight while this one is active, by its id; null
    // without a table.
    const f32* getTransitionFactors() const { return transitionFactors; }
    // Null when no curve of the name existed when the behaviour was made.
    const UtilityCurve* getUtilityCurve() const { return utilityCurve.get(); }

    // The product of (1 + level) over the encouraging and (1 - level) over the discouraging
    // radio messages the bot heard (levels 0 to 1; none without a radio).
    static f32 radioFactor(const IBot* bot, std::initializer_list<u32> encouraging,
                           std::initializer_list<u32> discouraging);

protected:
    // Per-bot arrays for the AI settings' maximum number of bots.
    BehaviourBase(u8 id, u8 group, PlanBuilderBase* planBuilder, const std::vector<u8>& maskBits,
                  std::shared_ptr<UtilityCurve> utilityCurve, const f32* transitionFactors,
                  const std::string& name);
    // Per-bot arrays for botCount bots.
    BehaviourBase(u8 id, u8 group, PlanBuilderBase* planBuilder, const std::vector<u8>& maskBits,
                  std::shared_ptr<UtilityCurve> utilityCurve, const f32* transitionFactors,
                  const std::string& name, i32 botCount);

    // The bot's index in the per-bot arrays; -1 when it has none.
    i32 indexOf(const IBot* bot) const { return arrays.indexOf(bot); }

    // ---- what the behaviour classes' think share
    // The bot's order factor while its order names this behaviour; 1.0 otherwise.
    f32 orderFactor(IBot* bot) const;
    // The view of what the bot controls; null for a stale or empty handle.
    static AiUnitEntry* controlledEntry(IBot* bot);
    // Stores the bot's utility and answers it.
    f32 storeUtility(IBot* bot, f32 value);
    // Asks the selector to choose again for the bot.
    void requestReselection(IBot* bot);
    // Hands the plan to the builder (enabled for the bot) and asks for a new choice; a
    // behaviour without a builder hands nothing over.
    void activatePlan(IBot* bot);
    // Gives up for the bot: the reselection flag takes the builder's enabled flag, the
    // builder is disabled and the utility is 0; answers 0.
    f32 giveUp(IBot* bot);
    // The cheap update of a behaviour that keeps its choice while its plan runs: no new
    // choice asked for; the stored utility while the builder is enabled for the bot, else 0.
    f32 keepWhilePlanRuns(IBot* bot);
    // Gives up without asking for a new choice: the builder disabled, utility 0; answers 0.
    f32 stopQuietly(IBot* bot);
    // A derived behaviour that keeps a per-bot value makes it with this (-1 each).
    void makePerBotValue() { perBotValue = arrays.make<i32>(-1); }

    PerBotArrays arrays;
    u8 id;
    u8 group;
    // Null until makePerBotValue.
    std::unique_ptr<i32[]> perBotValue;
    PlanBuilderBase* planBuilder;
    std::vector<u16> maskBits;
    std::unique_ptr<f32[]> utility;
    const f32* transitionFactors;
    std::unique_ptr<u8[]> dirty;
    std::unique_ptr<f32[]> selectedUtility;
    std::shared_ptr<UtilityCurve> utilityCurve;
};
} // namespace vesk::tyr3::ai
