// The roam behaviour ("BBRoam"): sends the bot towards the part of its surroundings where
// hostile units it has not sensed yet are strongest. Each full evaluation weighs every
// hostile unit the AI world reports around the bot (basicTemp x strength against the bot's
// strength type, summed over the unit group, living units only), files it in its two
// direction sectors and picks the sector whose strongest single unit is strongest (ties by
// the shared draw). The ground builder gets that unit's position, the aircraft builder its
// handle; the score is 0.8 whenever there is something to roam to.
//
//   aiSettings.setVehicleBehaviour kv_tank Roam BBRoam BBPRoam2d 0 1 roamCurve none
//
// Units the bot remembers are ignored. The cheap update drops the plan (score 0); without a
// roam builder the behaviour scores 0.
#pragma once

#include "AIInterfaces/AiHandleTable.h"
#include "ai/behaviours/BehaviourBase.h"

namespace vesk::tyr3::ai
{
class IRoamPlanBuilder;

class BBRoam final : public BehaviourBase
{
public:
    BBRoam(u8 id, u8 group, PlanBuilderBase* planBuilder, const std::vector<u8>& maskBits,
           std::shared_ptr<UtilityCurve> curve, const f32* factors);
    BBRoam(u8 id, u8 group, PlanBuilderBase* planBuilder, i32 botCount);

    f32 think(IBot* bot, bool evaluate, f32 weight) override;

    // The unit the bot roams towards; NoAiHandle for none.
    AiHandle getTarget(IBot* bot) const;

private:
    IRoamPlanBuilder* roamBuilder = nullptr;
};
} // namespace vesk::tyr3::ai
