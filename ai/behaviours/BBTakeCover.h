// The take-cover behaviour of vehicles ("BBTakeCover"): rates the danger around the bot in
// the eight direction sectors from the danger reports it received and the hostile units it
// remembers, keeps the strongest source of the most dangerous sector as the bot's threat,
// looks among the cover objects near the bot for the best free spot behind one as seen from
// the threat and hands threat and spot to the cover builder.
//
//   aiSettings.setVehicleBehaviour kv_tank TakeCover BBTakeCover BBPTakeCover 0 1 coverCurve none
//
// Score: (rise(T) x sigmoid(R / 10) - 0.19) x (1 + RMLocalTakeCover) x weight, with T the
// danger total (raised by each good cover found) and R the threat's distance (at least 10);
// negative while the two curves give less than 0.19. No threat, no free cover spot or no
// danger give up (score 0; the threat found stays the bot's threat); so does a behaviour
// without a cover builder.
#pragma once

#include "AIInterfaces/AiHandleTable.h"
#include "ai/behaviours/BehaviourBase.h"
#include "ai/behaviours/BehaviourTarget.h"

#include <memory>

namespace vesk::tyr3::ai
{
class ICoverPlanBuilder;

class BBTakeCover final : public BehaviourBase
{
public:
    BBTakeCover(u8 id, u8 group, PlanBuilderBase* planBuilder, const std::vector<u8>& maskBits,
                std::shared_ptr<UtilityCurve> curve, const f32* factors);
    BBTakeCover(u8 id, u8 group, PlanBuilderBase* planBuilder, i32 botCount);
    ~BBTakeCover() override;

    f32 think(IBot* bot, bool evaluate, f32 weight) override;
    // The frame's reset; the bot's threat is forgotten.
    void reset(IBot* bot) override;

    // The bot's threat of its last full evaluation; null for none.
    const BehaviourTarget* getThreat(IBot* bot) const;
    // The cover object last chosen for the bot; NoAiHandle for none.
    AiHandle getCover(IBot* bot) const;

private:
    void makeArrays();

    ICoverPlanBuilder* coverBuilder = nullptr;
    // Owned; null for none.
    std::unique_ptr<TargetSlot[]> currentThreat;
};
} // namespace vesk::tyr3::ai
