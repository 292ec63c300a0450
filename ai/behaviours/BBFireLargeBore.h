// The large-bore fire behaviour ("BBFireLargeBore"): rates the remembered enemies like BBFire,
// but a weapon too close for its minRange does not count, the usable range is 0.89 of the
// maximum and, unless the vehicle is anti-aircraft, it also rates the enemies the AI world
// lists within 850 of the bot. Dangerous ones from that list (threat above the bot's strength
// threshold) come first and are the only ones a previous target is kept among.
//
// Without a dangerous enemy the score is rise(2 x best) x radio x best: the best value
// itself stands for the weight, so such a score is not bounded by the bot's weights.
//
// In driver mode (the armed half of BBFireDriver) it rates the weapons of the first
// secondary unit of the bot's vehicle; a vehicle without one scores 0 without a reselection.
#pragma once

#include "ai/behaviours/FireBehaviour.h"

namespace vesk::tyr3::ai
{
class BBFireLargeBore : public FireBehaviour
{
public:
    BBFireLargeBore(u8 id, u8 group, PlanBuilderBase* planBuilder, const std::vector<u8>& maskBits,
                    std::shared_ptr<UtilityCurve> curve, const f32* factors, bool driverMode);
    BBFireLargeBore(u8 id, u8 group, PlanBuilderBase* planBuilder, i32 botCount, bool driverMode);

    f32 think(IBot* bot, bool evaluate, f32 weight) override;
    // As FireBehaviour's, with flag C (the target came from the world's list) for a
    // ground-vehicle gunner's builder, which takes it as its option.
    void assignTarget(IBot* bot, i32 weapon, bool flagA, bool flagB, bool flagC);

    bool isDriverMode() const { return driverMode; }

private:
    bool driverMode;
};
} // namespace vesk::tyr3::ai
