// What the take-cover behaviours ("BBTakeCover", "BBTakeCoverInfantry") tell a cover plan
// builder ("BBPTakeCover", "BBPTakeCoverInfantry"): the threat (a position or an object), the
// spot to take cover at and the cover object (NoAiHandle for a spot without one). A cover
// builder is a PlanBuilderBase that also implements this interface; the behaviour finds it
// with a cast of its builder:
//
//   if (auto* cover = dynamic_cast<ICoverPlanBuilder*>(planBuilder))
//       cover->setCoverTargetObject(bot, threat, spot, coverHandle);
//
// The position form enables the builder for the bot; the object form enables it while the
// threat's handle resolves and disables it otherwise.
#pragma once

#include "AIInterfaces/AiHandleTable.h"
#include "foundation/MathTypes.h"

namespace vesk::tyr3::ai
{
class IBot;

class ICoverPlanBuilder
{
public:
    virtual ~ICoverPlanBuilder() = default;

    virtual void setCoverTargetPosition(IBot* bot, const Vec3& threat, const Vec3& spot, AiHandle cover) = 0;
    virtual void setCoverTargetObject(IBot* bot, AiHandle threat, const Vec3& spot, AiHandle cover) = 0;
};
} // namespace vesk::tyr3::ai
