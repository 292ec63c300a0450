// The base of the fire behaviours that choose a target and hand it to a fire plan builder
// (BBFire, BBFireInfantery, BBFireLargeBore, BBFire3d). Per bot it keeps the current target
// (-1 for none) and the weapon index handed over with it (-1 for no preference); the builder
// is reached through IFirePlanBuilder.
//
//   f32 score = behaviour->think(bot, true, weight);   // rates the bot's memory
//   AiHandle target = behaviour->getTarget(bot);       // what the builder was handed
//
// A bot beyond the per-bot arrays reads target -1 and score 0; nothing is written for it.
#pragma once

#include "AIInterfaces/AiHandleTable.h"
#include "ai/behaviours/BehaviourBase.h"

#include <initializer_list>

namespace vesk::tyr3::ai
{
class IFirePlanBuilder;

class FireBehaviour : public BehaviourBase
{
public:
    // Makes the bot's target the bot's current target and hands it to the builder with the
    // weapon index and the two flags.
    virtual void assignTarget(IBot* bot, i32 weapon, bool flagA, bool flagB);

    // NoAiHandle for none.
    AiHandle getTarget(IBot* bot) const;
    i32 getPreferredWeapon(IBot* bot) const;
    // Null when the behaviour's builder is not a fire builder, or it has none.
    IFirePlanBuilder* getFireBuilder() const { return fireBuilder; }

protected:
    FireBehaviour(u8 id, u8 group, PlanBuilderBase* planBuilder, const std::vector<u8>& maskBits,
                  std::shared_ptr<UtilityCurve> curve, const f32* factors, const std::string& name);
    FireBehaviour(u8 id, u8 group, PlanBuilderBase* planBuilder, const std::vector<u8>& maskBits,
                  std::shared_ptr<UtilityCurve> curve, const f32* factors, const std::string& name,
                  i32 botCount);

    // The cheap update: while the builder runs the target, the stored score (and its fire
    // demand); a target gone stale drops the plan; without a plan, score 0.
    f32 keepScore(IBot* bot, i32 i);
    // Drops the target: reselection requested, the bot's target cleared, the plan disabled,
    // score 0.
    f32 dropTarget(IBot* bot, i32 i);
    // No target left: reselection unless the previous target was kept, the bot's target and
    // the behaviour's cleared, the plan disabled, score 0.
    f32 noTarget(IBot* bot, i32 i, bool kept);
    // Stores the score and adds it to the bot's fire demand.
    f32 storeFireScore(IBot* bot, f32 score);
    void setTarget(i32 i, AiHandle handle) { perBotValue[i] = i32(handle); }
    AiHandle targetOf(i32 i) const { return AiHandle(perBotValue[i]); }

    std::unique_ptr<i32[]> preferredWeapons;
    IFirePlanBuilder* fireBuilder = nullptr;

private:
    void claimBuilder();
};
} // namespace vesk::tyr3::ai
