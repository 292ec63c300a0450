/*
 * Chooses between two complete fire behaviours by the state of the first secondary place of the
 * bot's vehicle. If the unit there has its root flag set, the large-bore behaviour thinks for the
 * bot; if there is a unit without the flag, the unarmed one does; with no unit the score is 0. The
 * result is copied into this object's own utility and dirty values.
 */
#include "ai/behaviours/BBFireDriver.h"

#include "AIInterfaces/AiFixedPool.h"
#include "AIInterfaces/IBot.h"
#include "AIInterfaces/IFirePlanBuilder.h"
#include "ai/AiPlugInInstance.h"
#include "ai/BehaviourRegistry.h"
#include "ai/behaviours/BBFireLargeBore.h"
#include "ai/behaviours/BBFireUnarmed.h"
#include "ai/behaviours/FireRating.h"
#include "ai/planbuilders/PlanBuilderBase.h"

#include <new>

namespace vesk::tyr3::ai
{
namespace
{
const BehaviourFactory driverFactory = BehaviourRegistry::registerFactory(
    "BBFireDriver",
    [](i32 id, const std::string& variant, i32 group, const std::vector<u8>& bits,
       std::shared_ptr<UtilityCurve> curve, const f32* modifiers) -> IBehaviour*
    {
        PlanBuilderBase* builder = BehaviourRegistry::createListedPlanBuilder("BBFireDriver", variant, id);
        auto* behaviour =
            new (std::nothrow) BBFireDriver(u8(id), u8(group), builder, bits, std::move(curve), modifiers);
        checkAiAllocation(behaviour);
        return behaviour;
    });
} // namespace

// The curve is copied into the base, not moved, because largeBore is built from the same pointer
// afterwards. Only largeBore gets the plan builder.
BBFireDriver::BBFireDriver(u8 id, u8 group, PlanBuilderBase* planBuilder, const std::vector<u8>& maskBits,
                           std::shared_ptr<UtilityCurve> curve, const f32* factors)
    : BehaviourBase(id, group, planBuilder, maskBits, curve, factors, "BBFireDriver"),
      unarmed(new (std::nothrow) BBFireUnarmed(id, group)),
      largeBore(new (std::nothrow) BBFireLargeBore(id, group, planBuilder, maskBits, curve, factors, true))
{
    claimBuilder();
}

BBFireDriver::BBFireDriver(u8 id, u8 group, PlanBuilderBase* planBuilder, i32 botCount)
    : BehaviourBase(id, group, planBuilder, {}, nullptr, nullptr, "BBFireDriver", botCount),
      unarmed(new (std::nothrow) BBFireUnarmed(id, group, botCount)),
      largeBore(new (std::nothrow) BBFireLargeBore(id, group, planBuilder, botCount, true))
{
    claimBuilder();
}

BBFireDriver::~BBFireDriver() = default;

// Called from the constructor bodies, when both inner behaviours exist, so this setOwner is the
// last one made during construction. Without a fire builder the cast gives null and no owner is
// set.
void BBFireDriver::claimBuilder()
{
    checkAiAllocation(unarmed.get());
    checkAiAllocation(largeBore.get());
    makePerBotValue();
    if (auto* fire = dynamic_cast<IFirePlanBuilder*>(planBuilder)) fire->setOwner(this);
}

f32 BBFireDriver::think(IBot* bot, bool evaluate, f32 weight)
{
    const i32 i = indexOf(bot);
    if (i < 0) return 0.0f;
    // The place is looked up on every call, so the bot can switch between the two behaviours
    // without a full evaluation.
    AiUnitEntry* own = lookupAiHandle(bot->getVehicleHandle());
    i32 iterator = 0;
    AiUnitEntry* station =
        own ? lookupAiHandle(own->firstSecondaryEntry(iterator, i32(bot->getSide()))) : nullptr;
    AiUnitComponentBase* unit = fire::unitOf(station);
    if (unit && unit->getRootPcoFlag() && largeBore)
    {
        utility[i] = largeBore->think(bot, evaluate, weight);
        // Mirrored so that a new target chosen by largeBore also shows as a change of this
        // behaviour.
        dirty[i] = largeBore->isDirty(bot) ? 1 : 0;
        return utility[i];
    }
    // Clears a mark left from an earlier call that went to largeBore.
    dirty[i] = 0;
    utility[i] = unit && unarmed ? unarmed->think(bot, evaluate, weight) : 0.0f;
    return utility[i];
}
} // namespace vesk::tyr3::ai
