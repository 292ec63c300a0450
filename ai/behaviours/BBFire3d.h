// The fire behaviour of the three-dimensional fire builder ("BBFire3d", builder
// "BBPFire3d"), for aircraft: it rates the remembered enemies like BBFire but measures each at
// its primary unit, counts a target ahead up to four times one behind, lets the range factor
// of a ground target grow up to three times the weapon range and rejects no target for its
// distance. When the previous target is not among the remembered ones it also rates the
// enemies the AI world lists around the bot that the bot does not remember: dangerous ones
// compete with the remembered ones, the others form a second category, and structures (and
// units nobody mans) a third whose scores are summed. A lower category counts only when the
// ones above it have nothing; its score is rise(2 x (best2 + sum3)) x radio x the category's
// own value, not the weight, so it is not bounded by the bot's weights.
#pragma once

#include "ai/behaviours/FireBehaviour.h"

namespace vesk::tyr3::ai
{
class BBFire3d final : public FireBehaviour
{
public:
    BBFire3d(u8 id, u8 group, PlanBuilderBase* planBuilder, const std::vector<u8>& maskBits,
             std::shared_ptr<UtilityCurve> curve, const f32* factors);
    BBFire3d(u8 id, u8 group, PlanBuilderBase* planBuilder, i32 botCount);

    f32 think(IBot* bot, bool evaluate, f32 weight) override;
};
} // namespace vesk::tyr3::ai
