/*
 * Chooses a damaged friendly unit that the bot can heal and hands it, with the weapon to use, to
 * the medic builder. A full evaluation first finds the best healing weapon for each strength type,
 * then rates the friendly units by condition, distance and temperature. The score grows with the
 * sum over the patients, while the target is the single best one. perBotValue keeps the chosen
 * handle, which cheap updates check without rating again.
 */
#include "ai/behaviours/BBMedicAssist.h"

#include "AIInterfaces/AiEnumerations.h"
#include "AIInterfaces/AiFixedPool.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/IBot.h"
#include "AIInterfaces/ISupportPlanBuilders.h"
#include "ai/AiArmamentInstance.h"
#include "ai/AiHelpers.h"
#include "ai/AiPlugInInstance.h"
#include "ai/AiUnit.h"
#include "ai/AiWeapon.h"
#include "ai/AiWorld.h"
#include "ai/BehaviourRegistry.h"
#include "ai/WeaponTemplate.h"
#include "ai/behaviours/BehaviourFactories.h"
#include "ai/behaviours/VehicleChangeRating.h"
#include "ai/planbuilders/PlanBuilderBase.h"
#include "game/RadioMessages.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>

namespace vesk::tyr3::ai
{
namespace
{
const BehaviourFactory medicFactory = BehaviourRegistry::registerFactory(BBMedicAssist::TypeName, &makeListedBehaviour<BBMedicAssist>);

constexpr f32 HealthyFraction = 0.95f;

bool isHealing(AiWeapon* w)
{
    return w && w->getWeaponTemplate() && w->getWeaponTemplate()->healing;
}
// The unit's side takes precedence; the entry's own side serves when it has no unit.
i32 sideOfUnit(AiUnitEntry* e)
{
    AiUnit* unit = e->getUnit();
    return unit ? unit->getSide() : e->getSide();
}
} // namespace

BBMedicAssist::BBMedicAssist(u8 id, u8 group, PlanBuilderBase* builder, std::shared_ptr<UtilityCurve> curve,
                             const f32* transitionFactors, i32 botCount)
    : BehaviourBase(id, group, builder, {}, std::move(curve), transitionFactors, TypeName, botCount)
{
    makePerBotValue();
}

AiHandle BBMedicAssist::getPatient(IBot* bot) const
{
    const i32 i = indexOf(bot);
    return i >= 0 ? AiHandle(perBotValue[i]) : NoAiHandle;
}

bool BBMedicAssist::acceptsObject(AiUnitEntry* object)
{
    auto* armament = entryComponent<AiArmamentComponentBase>(object, AiPlugInType::Armament);
    if (!armament) return false;
    const std::vector<AiWeapon*>& weapons = armament->getWeapons();
    return std::any_of(weapons.begin(), weapons.end(), isHealing);
}

f32 BBMedicAssist::think(IBot* bot, bool evaluate, f32 weight)
{
    const i32 i = indexOf(bot);
    if (i < 0) return 0.0f;
    const i32 side = i32(bot->getSide());
    if (!evaluate)
    {
        AiUnitEntry* patient = lookupAiHandle(AiHandle(perBotValue[i]));
        // A patient that still exists and is on the bot's side keeps its score, but only while the
        // builder is enabled for the bot.
        if (patient && sideOfUnit(patient) == side)
        {
            dirty[i] = 0;
            if (!planBuilder || !planBuilder->isEnabled(bot)) utility[i] = 0.0f;
            return utility[i];
        }
        // A lost patient raises dirty once: the score is zeroed on the next line, so the following
        // cheap update finds 0 and clears the flag.
        dirty[i] = utility[i] != 0.0f ? 1 : 0;
        utility[i] = 0.0f;
        if (planBuilder) planBuilder->disable(bot);
        return 0.0f;
    }

    AiUnitEntry* E = controlledEntry(bot);
    if (!E) return giveUp(bot);

    // 1. The best healing weapon per strength type.
    std::array<i32, CSTNumberOfTypes> healer;
    // Starting at 0 means that only a positive strength makes a weapon a healer. Between equal
    // strengths the weapon with the lower index stays.
    std::array<i32, CSTNumberOfTypes> bestStrength{};
    healer.fill(-1);
    if (auto* armament = entryComponent<AiArmamentComponentBase>(E, AiPlugInType::Armament))
    {
        const std::vector<AiWeapon*>& weapons = armament->getWeapons();
        for (size_t w = 0; w < weapons.size(); ++w)
        {
            // A weapon with unlimited rounds reports -1 and heals nobody.
            if (!isHealing(weapons[w]) || weapons[w]->getRounds() <= 1) continue;
            for (i32 k = 0; k < CSTNumberOfTypes; ++k)
            {
                const i32 strength = weapons[w]->getWeaponTemplate()->getStrength(k);
                if (strength > bestStrength[size_t(k)])
                {
                    bestStrength[size_t(k)] = strength;
                    healer[size_t(k)] = i32(w);
                }
            }
        }
    }

    // 2. The friendly units around the bot.
    const Vec3 P = E->getPosition();
    // The list outlives the call, so it is emptied first; without a world the loop below then sees
    // no units.
    candidates.clear();
    IAiWorld* world = aiWorld();
    if (world) world->findFriendlyUnits(candidates, P, bot);

    const f32 mMedic = radioFactor(bot, {u32(kv::game::RMLocalMedic)}, {});
    const f32 mRepair = radioFactor(bot, {u32(kv::game::RMLocalNeedRepairs)}, {});
    const bool ordered = bot->getUseModifiers() && bot->isModifierBehaviour(id);
    const std::list<u32>& orderObjects = bot->getIdList(id);
    const f32 factor = orderFactor(bot);
    size_t counted = 0;
    f32 total = 0.0f, best = 0.0f;
    AiHandle bestHandle = 0;
    i32 bestWeapon = -1;
    for (AiHandle handle : candidates)
    {
        AiUnitEntry* X = lookupAiHandle(handle);
        // The bot's own entry (at distance 0) is no patient of its own.
        if (!X || X == E) continue;
        auto* physical = entryComponent<AiPhysicalComponentBase>(X, AiPlugInType::Physical);
        if (!physical) continue;
        const i32 k = std::clamp(i32(physical->getStrType()), 0, CSTNumberOfTypes - 1);
        if (healer[size_t(k)] == -1) continue;
        const f32 h = physical->getHitPointFraction();
        // Units at 0 health and those at 0.95 or more are left out. Written this way, the test
        // also rejects a NaN.
        if (!(h > 0.0f && h < HealthyFraction)) continue;
        if (vehiclechange::uprightness(X) < vehiclechange::UprightCosine) continue;
        const Vec3 at = X->getPosition();
        const f32 d = (at - P).length();
        // Lower health and a shorter distance make the divisor smaller and the value larger;
        // doubling the distance halves the value. The check below rejects a unit at the bot's
        // exact position, which would divide by zero.
        const f32 divisor = sigmoidCurveLookup(h) * d;
        if (!(divisor > 0.0f) || !std::isfinite(divisor)) continue;
        f32 value = X->getBasicTemperature() / divisor;
        if (ordered && counted < orderObjects.size() &&
            std::find(orderObjects.begin(), orderObjects.end(), handle) != orderObjects.end())
        {
            ++counted;
            value = X->getBasicTemperature() * factor / divisor;
        }
        total += value;
        // Radio calls change which patient is picked but not the total. Values of 0.2 for a
        // soldier and 0.3 for a vehicle add up to 0.5; with a medic factor of 2 and a repair
        // factor of 1 the soldier wins by 0.4 to 0.3.
        const f32 weighted = value * (X->hasInformationType(ITSoldier) ? mMedic : mRepair);
        if (weighted > best)
        {
            best = weighted;
            bestHandle = handle;
            bestWeapon = healer[size_t(k)];
        }
    }
    if (ordered && orderObjects.empty()) total *= factor;

    const f32 score = storeUtility(bot, riseCurveLookup(total) * weight * 4.0f);
    // Compared before the slot is overwritten, otherwise a change of patient would go unnoticed.
    dirty[i] = AiHandle(perBotValue[i]) != bestHandle ? 1 : 0;
    perBotValue[i] = i32(bestHandle);
    // With no patient the builder gets handle 0 and weapon -1. The cast also covers a missing
    // builder.
    if (auto* medic = dynamic_cast<IMedicPlanBuilder*>(planBuilder)) medic->setPatient(bot, bestHandle, bestWeapon);
    return score;
}
} // namespace vesk::tyr3::ai
