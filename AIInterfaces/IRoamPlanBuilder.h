// What the roam behaviour ("BBRoam") tells a roam plan builder ("BBPRoam2d", "BBPRoam3d"):
// where to go. A roam builder is a PlanBuilderBase that also implements this interface; the
// behaviour finds it with a cast of its builder and calls the setter of the builder's kind:
//
//   if (auto* roam = dynamic_cast<IRoamPlanBuilder*>(planBuilder))
//       if (roam->getVehicleKind() == IRoamPlanBuilder::Roam2d) roam->setRoamPosition(bot, at);
//
// Both setters enable the builder for the bot.
#pragma once

#include "AIInterfaces/AiHandleTable.h"
#include "foundation/MathTypes.h"
#include "foundation/Types.h"

namespace vesk::tyr3::ai
{
class IBot;

class IRoamPlanBuilder
{
public:
    // The builder kinds getVehicleKind answers.
    enum Kind : i32
    {
        Roam2d = 1,
        Roam3d = 2
    };

    virtual ~IRoamPlanBuilder() = default;

    virtual i32 getVehicleKind() = 0;
    // The ground builder: the position to drive to.
    virtual void setRoamPosition(IBot* bot, const Vec3& position) = 0;
    // The aircraft builder: the object to fly towards.
    virtual void setRoamTarget(AiHandle target, IBot* bot) = 0;
};
} // namespace vesk::tyr3::ai
