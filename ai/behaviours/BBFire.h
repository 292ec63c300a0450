// The fire behaviour ("BBFire"): each full evaluation rates every enemy the bot remembers
// against the weapons of what the bot controls, picks the best (a previous target stays
// unless the best scores more than 1.2 times as much), hands it with the weapon found for it
// to the fire plan builder and scores it through the rise curve. "BBFireInfantery" is the
// same behaviour with the infantry builder.
//
//   aiSettings.setVehicleBehaviour kv_soldier Fire BBFire BBPFireInfantery 1 1 fireCurve none
//
// Score: rise(2 x best) x radio (RMLocalFire, RMLocalCoverMe up; RMLocalHoldFire down) x
// weight, with the order factor on best while the bot's order names the behaviour but no
// objects. A controlled entry without its Unit, Physical or Armament component, or a
// behaviour without a fire builder, gives up (score 0).
#pragma once

#include "ai/behaviours/FireBehaviour.h"

namespace vesk::tyr3::ai
{
class BBFire : public FireBehaviour
{
public:
    BBFire(u8 id, u8 group, PlanBuilderBase* planBuilder, const std::vector<u8>& maskBits,
           std::shared_ptr<UtilityCurve> curve, const f32* factors);
    BBFire(u8 id, u8 group, PlanBuilderBase* planBuilder, i32 botCount);

    f32 think(IBot* bot, bool evaluate, f32 weight) override;
};

class BBFireInfantery final : public BBFire
{
public:
    using BBFire::BBFire;
};
} // namespace vesk::tyr3::ai
