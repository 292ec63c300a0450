/*
 * A full evaluation rates the bot's remembered enemies within a distance of 250, stores the chosen
 * handle in perBotValue and its fire value in fireValues, and adds that value to the bot's fire
 * demand. A cheap update rates nothing: it checks that the stored handle still resolves and adds
 * the stored value again. The two getters read the same slots. The result reaches others through
 * the demand and the getters, not through the returned score.
 */
#include "ai/behaviours/BBFireUnarmed.h"

#include "AIInterfaces/AiFixedPool.h"
#include "AIInterfaces/BotMemoryRecords.h"
#include "AIInterfaces/IAIMain.h"
#include "AIInterfaces/IBot.h"
#include "AIInterfaces/IStrategicAreas.h"
#include "ai/AiHelpers.h"
#include "ai/AiMobileInstance.h"
#include "ai/AiPlugInInstance.h"
#include "ai/BehaviourRegistry.h"
#include "ai/behaviours/FireRating.h"

#include <algorithm>
#include <new>

namespace vesk::tyr3::ai
{
namespace
{
// The variant, mask bits, curve and factors of a registration are ignored: the constructor hands
// the base no builder, curve or factors.
const BehaviourFactory unarmedFactory =
    BehaviourRegistry::registerFactory("BBFireUnarmed",
                                       [](i32 id, const std::string&, i32 group, const std::vector<u8>&,
                                          std::shared_ptr<UtilityCurve>, const f32*) -> IBehaviour*
                                       {
                                           auto* behaviour =
                                               new (std::nothrow) BBFireUnarmed(u8(id), u8(group));
                                           checkAiAllocation(behaviour);
                                           return behaviour;
                                       });

bool inList(const std::list<u32>& list, AiHandle h)
{
    return std::find(list.begin(), list.end(), h) != list.end();
}
} // namespace

BBFireUnarmed::BBFireUnarmed(u8 id, u8 group)
    : BehaviourBase(id, group, nullptr, {}, nullptr, nullptr, "BBFireUnarmed"),
      fireValues(arrays.make<f32>(0.0f))
{
    makePerBotValue();
}

BBFireUnarmed::BBFireUnarmed(u8 id, u8 group, i32 botCount)
    : BehaviourBase(id, group, nullptr, {}, nullptr, nullptr, "BBFireUnarmed", botCount),
      fireValues(arrays.make<f32>(0.0f))
{
    makePerBotValue();
}

AiHandle BBFireUnarmed::getTarget(IBot* bot) const
{
    const i32 i = indexOf(bot);
    return i >= 0 ? AiHandle(perBotValue[i]) : NoAiHandle;
}

f32 BBFireUnarmed::getFireValue(IBot* bot) const
{
    const i32 i = indexOf(bot);
    return i >= 0 ? fireValues[i] : 0.0f;
}

f32 BBFireUnarmed::think(IBot* bot, bool evaluate, f32 weight)
{
    const i32 i = indexOf(bot);
    if (i < 0) return 0.0f;
    if (!evaluate)
    {
        // A target whose entry is gone makes the bot dirty, withdraws its target handle and clears
        // the fire value, so nothing is added to the demand.
        if (!lookupAiHandle(AiHandle(perBotValue[i])))
        {
            dirty[i] = 1;
            bot->setTargetHandle(NoAiHandle);
            fireValues[i] = 0.0f;
        }
        else
        {
            dirty[i] = 0;
            bot->addFireDemand(fireValues[i]);
        }
        return 0.0f;
    }

    // Without its own entry the bot has nothing to measure from: no evaluation.
    AiUnitEntry* own = lookupAiHandle(bot->getVehicleHandle());
    if (!own) return 0.0f;
    const i32 s = i32(bot->getSide());
    const CombatStrengthType ownType = fire::strTypeOf(own);
    const Vec3 P = own->getPosition();
    const bool ownMobile = entryComponent<AiMobileComponentBase>(own, AiPlugInType::Mobile) != nullptr;
    const f32 now = aiClockTime();
    // Saved before the pass because rate writes each new best straight into perBotValue.
    const AiHandle prev = AiHandle(perBotValue[i]);
    f32 best = 0.0f, prevValue = 0.0f;
    bool kept = false;
    const bool ordered = bot->getUseModifiers() && bot->isModifierBehaviour(id);
    const std::list<u32>& orderObjects = bot->getIdList(id);
    const f32 factor = orderFactor(bot);
    size_t orderCount = 0;
    IStrategicArea* area = fire::botArea(bot);
    const f32 a = fire::areaFactor(area, P);
    const f32 threshold = f32(bot->getStrengthThreshold());

    auto rate = [&](const KnownEntry* R)
    {
        AiUnitEntry* T = lookupAiHandle(R->handle);
        if (!fire::isCandidate(T, s)) return;
        const Vec3 Q = fire::positionNow(T, R->worldSample);
        const f32 d = std::max((Q - P).length(), 0.5f);
        if (d > 250.0f) return;
        const f32 g = R->unseen ? fire::sightFactor(now, R->unseenSince) : 1.0f;
        if (ordered && orderCount < orderObjects.size() && inList(orderObjects, R->handle)) ++orderCount;
        // Enemies outside the area count for three quarters only when the bot can move; a fixed
        // bot applies the factor of its own position to them unchanged.
        const f32 k = ownMobile && area && !area->isInside(Q) ? a * 0.75f : a;
        if (!fire::unitOf(T) || !hasRootPcoFlag(R->handle, s)) return;
        const f32 typeWeight = fire::targetValue(fire::strTypeOf(T));
        f32 threat = 0.0f, sum = 0.0f;
        fire::forEachGroupMember(T, R->handle, s,
                                 [&](AiUnitEntry* U, AiHandle)
                                 {
                                     AiUnitComponentBase* unit = fire::unitOf(U);
                                     // A member without a unit component adds no threat, yet its
                                     // basic temperature still goes into the sum.
                                     const f32 against = unit ? unit->getBattleStrength(ownType) : 0.0f;
                                     threat += against;
                                     f32 f = 1.0f;
                                     if (ordered && orderCount < orderObjects.size() &&
                                         inList(orderObjects, R->handle))
                                     {
                                         ++orderCount;
                                         f = factor;
                                     }
                                     sum += (against + U->getBasicTemperature()) * typeWeight * f * k;
                                 });
        // The value falls with distance: for an enemy in view, a sum of 60 gives 2 at a distance
        // of 100 (60 / 30) and 0.8 at 250 (60 / 75).
        f32 v = sum * g / std::max(0.3f * d, 0.1f);
        if (threshold >= threat) v *= fire::WeakGroupFactor;
        // The previous target's value is taken after the weak-group factor, so that it can be
        // compared with best on equal terms.
        if (R->handle == prev) kept = true, prevValue = v;
        if (v > best)
        {
            best = v;
            perBotValue[i] = i32(R->handle);
        }
    };
    fire::forEachRemembered(bot, rate);

    const f32 F = fire::fireRadioFactor(bot);
    if (best <= 0.0f)
    {
        dirty[i] = kept ? 0 : 1;
        bot->setTargetHandle(NoAiHandle);
        fireValues[i] = 0.0f;
        return 0.0f;
    }
    // A best of 1.1 against a previous 1.0 restores the old handle and leaves dirty at 0; a best
    // of 1.3 keeps the new handle and sets dirty to 1. A previous target that is itself the best
    // stays too. The fire value is computed from best in either case.
    if (kept && fire::keepsPrevious(prevValue, best))
        perBotValue[i] = i32(prev);
    else
        kept = false;
    // An order that names no objects scales the best value as a whole. This comes after the
    // comparison above, so it has no influence on whether the previous target is kept.
    if (ordered && orderObjects.empty()) best *= factor;
    dirty[i] = kept ? 0 : 1;
    fireValues[i] = riseCurveLookup(2.0f * best) * F * weight;
    bot->addFireDemand(fireValues[i]);
    return 0.0f;
}
} // namespace vesk::tyr3::ai
