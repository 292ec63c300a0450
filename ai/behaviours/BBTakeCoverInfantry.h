// The take-cover behaviour of soldiers on foot ("BBTakeCoverInfantry"): rates the danger
// around the bot in the eight direction sectors from fading danger reports, tracked contacts
// (by freshness, within their weapon's reach) and remembered units (squared strengths, half
// for those long out of sight), keeps the strongest source of the most dangerous sector as
// the bot's threat, looks for cover at the cover points of nearby objects first and behind
// whole objects next, and hands threat and cover to the cover builder. Without any danger it
// falls back on the strategic area the bot is sent to, and takes cover there.
//
//   aiSettings.setVehicleBehaviour kv_soldier TakeCover BBTakeCoverInfantry BBPTakeCoverInfantry 0 1 coverCurve none
//
// Score: rise(R / 100) x rise(T) x (1 + RMLocalTakeCover) x weight (halved in a vehicle),
// with R the threat's distance in [2, 100]; 0 while the threat is hidden from the bot or no
// cover was found, and without a cover builder; 0.2 for the strategic fallback.
#pragma once

#include "AIInterfaces/AiHandleTable.h"
#include "ai/behaviours/BehaviourBase.h"
#include "ai/behaviours/BehaviourTarget.h"
#include "foundation/MathTypes.h"

#include <memory>

namespace vesk::tyr3::ai
{
class AiUnitEntry;
class ICoverPlanBuilder;

class BBTakeCoverInfantry final : public BehaviourBase
{
public:
    BBTakeCoverInfantry(u8 id, u8 group, PlanBuilderBase* planBuilder, const std::vector<u8>& maskBits,
                        std::shared_ptr<UtilityCurve> curve, const f32* factors);
    BBTakeCoverInfantry(u8 id, u8 group, PlanBuilderBase* planBuilder, i32 botCount);

    f32 think(IBot* bot, bool evaluate, f32 weight) override;

    // The bot's threat; null for none.
    const BehaviourTarget* getThreat(IBot* bot) const;
    // The cover object last chosen for the bot; NoAiHandle for a spot without one, or none.
    AiHandle getCover(IBot* bot) const;

    struct CoverChoice
    {
        AiHandle cover = NoAiHandle;
        // y = 0.
        Vec3 spot;
        bool found() const { return cover != NoAiHandle; }
    };
    // The best cover object near the bot with a free spot for a soldier, from the reference
    // point: at a cover point of the object's AI mesh first, else behind the whole object.
    // Unless noThreat, objects less than 60 degrees off the direction of the reference point
    // are skipped; with restrictToArea a spot behind a whole object must lie in the bot's
    // strategic area.
    CoverChoice findInfantryCover(IBot* bot, const Vec3& reference, AiUnitEntry* threatVehicle, bool noThreat,
                                  bool restrictToArea) const;
    // The position (x, z) of the strategic area the bot is sent to when the area is to be
    // taken or a neighbour of it is; false otherwise.
    static bool findStrategicCoverOrigin(IBot* bot, Vec2& out);

private:
    f32 strategicFallback(IBot* bot, i32 i);
    f32 giveUpThreat(IBot* bot, i32 i);

    ICoverPlanBuilder* coverBuilder = nullptr;
    // Points into positionThreats or objectThreats; null for none.
    std::unique_ptr<BehaviourTarget*[]> currentThreat;
    std::unique_ptr<PositionTarget[]> positionThreats;
    std::unique_ptr<ObjectTarget[]> objectThreats;
};
} // namespace vesk::tyr3::ai
