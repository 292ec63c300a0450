/*
 * Two small behaviours turn the bot's weight, or the damage of its vehicle, into a stored score
 * and switch their plan builder on. Both store the result through storeUtility, and a cheap update
 * of the bail-out behaviour reads it back without rating again.
 */
#include "ai/behaviours/BBIdle.h"

#include "AIInterfaces/AiFixedPool.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "ai/AiHelpers.h"
#include "ai/AiPlugInInstance.h"
#include "ai/BehaviourRegistry.h"
#include "ai/behaviours/BehaviourFactories.h"
#include "ai/planbuilders/PlanBuilderBase.h"

#include <new>

namespace vesk::tyr3::ai
{
namespace
{
// These values are compared with the vehicle kind that the idle builder reports, so they must
// match its numbering.
enum IdleKind
{
    GroundIdle = 1,
    AircraftIdle = 2,
    SoldierIdle = 3
};

const BehaviourFactory idleFactory = BehaviourRegistry::registerFactory(BBIdle::TypeName, &makeListedBehaviour<BBIdle>);
const BehaviourFactory bailOutFactory = BehaviourRegistry::registerFactory(BBBailOut::TypeName, &makeListedBehaviour<BBBailOut>);
} // namespace

BBIdle::BBIdle(u8 id, u8 group, PlanBuilderBase* builder, std::shared_ptr<UtilityCurve> curve,
               const f32* transitionFactors, i32 botCount)
    : BehaviourBase(id, group, builder, {}, std::move(curve), transitionFactors, TypeName, botCount)
{
    for (u32 i = 0; utility && dirty && i < arrays.size(); ++i)
    {
        utility[i] = 1.0f;
        dirty[i] = 0;
    }
}

f32 BBIdle::think(IBot* bot, bool, f32 weight)
{
    // The cast yields null for a missing builder or one of another type; the score is still stored
    // then.
    if (auto* idle = dynamic_cast<BBPIdleBase*>(planBuilder))
    {
        const i32 kind = idle->getVehicleKind();
        if (kind == GroundIdle || kind == SoldierIdle)
            idle->enable(bot);
        else if (kind == AircraftIdle)
            idle->setIdleHeight(AircraftIdleHeight, bot);
    }
    return storeUtility(bot, weight);
}

void BBIdle::reset(IBot* bot)
{
    storeUtility(bot, 1.0f);
}

BBBailOut::BBBailOut(u8 id, u8 group, PlanBuilderBase* builder, std::shared_ptr<UtilityCurve> curve,
                     const f32* transitionFactors, i32 botCount)
    : BehaviourBase(id, group, builder, {}, std::move(curve), transitionFactors, TypeName, botCount)
{
}

f32 BBBailOut::think(IBot* bot, bool evaluate, f32 weight)
{
    if (!evaluate) return getUtility(bot);
    const f32 ordered = orderFactor(bot);
    AiUnitEntry* vehicle = controlledEntry(bot);
    if (!vehicle) return storeUtility(bot, 0.0f);
    auto* physical = entryComponent<AiPhysicalComponentBase>(vehicle, AiPlugInType::Physical);
    // A vehicle without a physical component counts as intact.
    const f32 health = physical ? physical->getHitPointFraction() : 1.0f;
    const f32 damage = sigmoidCurveLookup(1.0f - health);
    // The order factor scales the curve's argument, not its result, so an order moves the score
    // along the curve. The builder is then enabled whatever the score is.
    const f32 score = weight * sixthPowerCurveLookup(100.0f * ordered * damage);
    storeUtility(bot, score);
    if (planBuilder) planBuilder->enable(bot);
    return score;
}
} // namespace vesk::tyr3::ai
