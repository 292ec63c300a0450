// The idle and bail-out behaviours. "BBIdle" is the fallback: it scores exactly the bot's
// weight for it, so the bot idles whenever nothing scores higher, and keeps its idle builder
// enabled. "BBBailOut" rises with the damage of the bot's vehicle (0 intact, 1.5 x weight at
// half health) and keeps the bail-out builder enabled, so a bot that picks it leaves the
// vehicle.
//
//   aiSettings.setVehicleBehaviour kv_soldier Idle BBIdle BBPIdleInfantery 2 0 Flat Calm
//   aiSettings.setVehicleBehaviour Tank BailOut BBBailOut BBPBailOut 1 0 Flat Calm
#pragma once

#include "ai/behaviours/BehaviourBase.h"

namespace vesk::tyr3::ai
{
class BBIdle final : public BehaviourBase
{
public:
    static constexpr const char* TypeName = "BBIdle";

    // Scores start at 1.0 and the bots are not dirty: idling never asks for a new choice.
    BBIdle(u8 id, u8 group, PlanBuilderBase* builder, std::shared_ptr<UtilityCurve> curve,
           const f32* transitionFactors, i32 botCount = botCountFromSettings());

    // Enables the builder by its vehicle kind (aircraft idle 50 high); the weight is the score.
    f32 think(IBot* bot, bool evaluate, f32 weight) override;
    // The score only goes back to 1.0; the builder stays as it is.
    void reset(IBot* bot) override;

    // The idle height handed to an aircraft's idle builder.
    static constexpr f32 AircraftIdleHeight = 50.0f;
};

class BBBailOut final : public BehaviourBase
{
public:
    static constexpr const char* TypeName = "BBBailOut";

    BBBailOut(u8 id, u8 group, PlanBuilderBase* builder, std::shared_ptr<UtilityCurve> curve,
              const f32* transitionFactors, i32 botCount = botCountFromSettings());

    // A cheap update answers the last score; a full one rates the vehicle's damage (0 for a
    // bot whose vehicle has no AI entry) and enables the builder.
    f32 think(IBot* bot, bool evaluate, f32 weight) override;
};
} // namespace vesk::tyr3::ai
