// "BBMedicAssist": a bot carrying a healing tool treats damaged friendly units within 40:
// wounded soldiers and, with a repair tool, damaged vehicles. Each full evaluation picks the
// unit that most needs the bot (its temperature over its sigmoid health and its distance,
// weighted by the medic and repair radio calls) among those a healing weapon of the bot can
// treat, and hands it with that weapon's index to the medic builder
// (IMedicPlanBuilder::setPatient). The score rises with the need around the bot.
//
//   aiSettings.setVehicleBehaviour kv_soldier MedicAssist BBMedicAssist BBPMedicAssist 1 0 Flat Calm
//
// The per-bot value is the unit the bot treats (0: none).
#pragma once

#include "AIInterfaces/AiHandleTable.h"
#include "ai/behaviours/BehaviourBase.h"

#include <vector>

namespace vesk::tyr3::ai
{
class BBMedicAssist final : public BehaviourBase
{
public:
    static constexpr const char* TypeName = "BBMedicAssist";

    BBMedicAssist(u8 id, u8 group, PlanBuilderBase* builder, std::shared_ptr<UtilityCurve> curve,
                  const f32* transitionFactors, i32 botCount = botCountFromSettings());

    f32 think(IBot* bot, bool evaluate, f32 weight) override;
    // Only an object with a healing weapon in its armament gets the behaviour.
    bool acceptsObject(AiUnitEntry* object) override;

    AiHandle getPatient(IBot* bot) const;

private:
    std::vector<AiHandle> candidates;
};
} // namespace vesk::tyr3::ai
