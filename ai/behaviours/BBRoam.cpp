#include "ai/behaviours/BBRoam.h"

#include "AIInterfaces/IBot.h"
#include "AIInterfaces/IRoamPlanBuilder.h"
#include "ai/AiWorld.h"
#include "ai/behaviours/BehaviourFactories.h"
#include "ai/behaviours/CoverRating.h"
#include "ai/behaviours/FireRating.h"
#include "ai/planbuilders/PlanBuilderBase.h"
#include "foundation/Random.h"

#include <array>
#include <vector>

namespace vesk::tyr3::ai
{
namespace
{
constexpr char roamName[] = "BBRoam";
const BehaviourFactory roamFactory =
    BehaviourRegistry::registerFactory(roamName, &makeListedBehaviour<BBRoam, roamName>);

constexpr f32 RoamScore = 0.8f;
} // namespace

BBRoam::BBRoam(u8 id, u8 group, PlanBuilderBase* planBuilder, const std::vector<u8>& maskBits,
               std::shared_ptr<UtilityCurve> curve, const f32* factors)
    : BehaviourBase(id, group, planBuilder, maskBits, std::move(curve), factors, roamName),
      roamBuilder(dynamic_cast<IRoamPlanBuilder*>(planBuilder))
{
    makePerBotValue();
}

BBRoam::BBRoam(u8 id, u8 group, PlanBuilderBase* planBuilder, i32 botCount)
    : BehaviourBase(id, group, planBuilder, {}, nullptr, nullptr, roamName, botCount),
      roamBuilder(dynamic_cast<IRoamPlanBuilder*>(planBuilder))
{
    makePerBotValue();
}

AiHandle BBRoam::getTarget(IBot* bot) const
{
    const i32 i = indexOf(bot);
    return i >= 0 && perBotValue ? AiHandle(perBotValue[i]) : NoAiHandle;
}

f32 BBRoam::think(IBot* bot, bool evaluate, f32)
{
    const i32 i = indexOf(bot);
    if (i < 0 || !perBotValue) return 0.0f;
    if (!evaluate) return giveUp(bot);

    AiUnitEntry* own = controlledEntry(bot);
    IAiWorld* world = aiWorld();
    if (!roamBuilder || !own || !world) return giveUp(bot);
    const Vec3 P = own->getPosition();
    const CombatStrengthType c = fire::strTypeOf(own);
    const i32 side = i32(bot->getSide());

    std::vector<AiHandle> hostile;
    world->findEnemyUnits(hostile, bot, -1.0f);
    perBotValue[i] = -1;

    std::array<f32, cover::SectorCount> bestWeight{};
    std::array<AiHandle, cover::SectorCount> bestHandle;
    bestHandle.fill(NoAiHandle);
    f32 total = 0.0f;
    for (AiHandle h : hostile)
    {
        if (bot->findKnown(h) != 0) continue;
        AiUnitEntry* e = lookupAiHandle(h);
        if (!e) continue;
        const cover::Sectors s = cover::roamSectors(e->getPosition() - P);
        f32 w = 0.0f;
        fire::forEachGroupMember(e, h, side,
                                 [&](AiUnitEntry* member, AiHandle)
                                 {
                                     if (cover::isUnitAlive(member))
                                         w += member->getBasicTemperature() * cover::strengthOf(member, c);
                                 });
        total += w;
        for (i32 sector : {s.a, s.b})
            if (bestWeight[size_t(sector)] < w)
            {
                bestWeight[size_t(sector)] = w;
                bestHandle[size_t(sector)] = h;
            }
    }
    if (hostile.empty() || total <= 0.0f) return giveUp(bot);
    if (total * orderFactor(bot) <= 0.0f) return giveUp(bot);

    f32 B = 0.0f;
    for (i32 s = 0; s < cover::SectorCount; ++s)
    {
        if (B < bestWeight[size_t(s)])
        {
            B = bestWeight[size_t(s)];
            perBotValue[i] = i32(bestHandle[size_t(s)]);
        }
        else if (B == bestWeight[size_t(s)] &&
                 RandomGenerator::unitDraw(globalRandomGenerator.next()) > 0.5f)
            perBotValue[i] = i32(bestHandle[size_t(s)]);
    }

    // planBuilder is set: roamBuilder was made from it.
    dirty[i] = planBuilder->isEnabled(bot) ? 0 : 1;
    const AiHandle target = AiHandle(perBotValue[i]);
    const i32 kind = roamBuilder->getVehicleKind();
    // The ground builder drives to the chosen unit (the bot's own position would end the plan at
    // once).
    if (kind == IRoamPlanBuilder::Roam2d)
    {
        if (AiUnitEntry* chosen = lookupAiHandle(target)) roamBuilder->setRoamPosition(bot, chosen->getPosition());
    }
    else if (kind == IRoamPlanBuilder::Roam3d)
        roamBuilder->setRoamTarget(target, bot);
    return storeUtility(bot, RoamScore);
}
} // namespace vesk::tyr3::ai
