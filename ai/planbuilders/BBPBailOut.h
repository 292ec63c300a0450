// The bail-out plan builder ("BBPBailOut"): the plan that makes a bot leave the vehicle it
// sits in. The use button is pressed for one update, then the bot is told to re-read its
// vehicle; at its next decision it finds itself on foot and chooses again.
//
//   Serial (plan id)
//     Trigger   PIUse, start True, stop False, mask 0x400
//     UpdateVehicle
//
// The running plan is handed back while it runs; a disabled bot keeps whatever plan it has.
#pragma once

#include "ai/planbuilders/PlanBuilderBase.h"

namespace vesk::tyr3::ai
{
class BBPBailOut final : public PlanBuilderBase
{
public:
    explicit BBPBailOut(i32 planId);

    BAPStatement* build(IBot* bot) override;

private:
    // The tree; null when its root could not be allocated.
    BAPStatement* assemble() const;
};
} // namespace vesk::tyr3::ai
