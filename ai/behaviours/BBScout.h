// "BBScout": a bot looks where danger or enemies most likely are. Each full evaluation
// splits the surroundings into eight overlapping horizontal sectors, sums the evidence per
// sector (danger reports, tracked contacts, remembered enemies out of sight, and how long
// each direction went unwatched), picks the sector with the most, and hands the look
// direction to the scout builder (IScoutPlanBuilder::setScoutDirection). The score grows with
// the evidence and the bot's curiosity, which drops once the bot has reached its scout point.
//
//   aiSettings.setVehicleBehaviour kv_soldier Scout BBScout BBPScoutInfantery 1 0 Flat Calm
//
// Sectors: 0 around +z, 1 -z, 2 +x, 3 -x, 4 (+x, +z), 5 (-x, -z), 6 (+x, -z), 7 (-x, +z); a
// direction lies in one axis sector and one diagonal sector. Each bot has a scout point (an
// AiPointObject filed in the handle table, at the origin until first moved) that follows
// the thing the bot looks at.
#pragma once

#include "AIInterfaces/AiHandleTable.h"
#include "ai/behaviours/BehaviourBase.h"
#include "foundation/MathTypes.h"

#include <array>
#include <vector>

namespace vesk::tyr3::ai
{
class AiUnitEntry;

class BBScout final : public BehaviourBase
{
public:
    static constexpr const char* TypeName = "BBScout";

    BBScout(u8 id, u8 group, PlanBuilderBase* builder, const std::vector<u8>& maskBits,
            std::shared_ptr<UtilityCurve> curve, const f32* transitionFactors, i32 botCount = botCountFromSettings());
    ~BBScout() override;

    f32 think(IBot* bot, bool evaluate, f32 weight) override;

    // The two sectors of a horizontal direction: the axis sector and the diagonal one.
    static std::array<i32, 2> sectorsOf(const Vec3& d);
    // The bot's look-around direction (IBot::getUnwatchedTime) of a sector.
    static u32 unwatchedDirection(i32 sector);
    // The jittered look direction of the sector for an entry: its base direction turned by
    // (2u - 1) x spread x pi/8 about the vertical (one draw u), crossed with the entry's up.
    static Vec3 sectorLookDirection(AiUnitEntry* entry, i32 sector, f32 spread);

    AiHandle getScoutPoint(IBot* bot) const;
    i32 getChosenSector(IBot* bot) const;
    f32 getCuriosity(IBot* bot) const;

private:
    std::unique_ptr<f32[]> curiosity;
    std::unique_ptr<f32[]> lastUpdateTime;
    std::unique_ptr<f32[]> elapsed;
    std::unique_ptr<i32[]> chosenSector;
    std::vector<AiHandle> scoutPoints;
};
} // namespace vesk::tyr3::ai
