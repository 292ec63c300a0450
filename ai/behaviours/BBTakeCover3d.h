// The take-cover behaviour of aircraft ("BBTakeCover3d"): weighs the threat to the bot's
// aircraft, the remembered danger reports (each faded by its age) plus the hostile air units
// the bot senses, each by its strength against the aircraft's type times how far in front of
// the aircraft it is (0 straight behind, 2 straight ahead). A positive threat enables the
// builder (its evasive manoeuvre) with the score
//   threat x (1 + RMLocalCheckYourSix) x weight
// and no threat disables it with a score of 0.
//
//   aiSettings.setVehicleBehaviour kv_jet TakeCover BBTakeCover3d BBPTakeCover3d 0 1 coverCurve none
//
// With nothing sensed and nothing remembered the answer is 1 + RMLocalCheckYourSix, and the
// bot's utility and the builder are left as they are. A bot without its aircraft (or the
// aircraft's physical part) scores 0; a sensed unit without its unit part adds nothing.
#pragma once

#include "ai/behaviours/BehaviourBase.h"

namespace vesk::tyr3::ai
{
class BBTakeCover3d final : public BehaviourBase
{
public:
    static constexpr const char* TypeName = "BBTakeCover3d";

    BBTakeCover3d(u8 id, u8 group, PlanBuilderBase* planBuilder, const std::vector<u8>& maskBits,
                  std::shared_ptr<UtilityCurve> curve, const f32* factors);
    BBTakeCover3d(u8 id, u8 group, PlanBuilderBase* planBuilder, i32 botCount);

    f32 think(IBot* bot, bool evaluate, f32 weight) override;
};
} // namespace vesk::tyr3::ai
