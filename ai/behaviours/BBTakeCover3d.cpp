/*
 * Rates how threatened a bot's aircraft is and switches its evasive plan on or off with the
 * result. think adds up two sources, remembered danger reports and sensed hostile air units, each
 * valued against the aircraft's strength type. A positive sum is stored as the bot's utility and
 * enables the builder; otherwise stopQuietly of the base class disables it and stores 0. The
 * per-bot arrays written here belong to the base class.
 */
#include "ai/behaviours/BBTakeCover3d.h"

#include "AIInterfaces/AiEnumerations.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/BotMemoryRecords.h"
#include "AIInterfaces/IAIMain.h"
#include "AIInterfaces/IBot.h"
#include "ai/AiPlugInInstance.h"
#include "ai/behaviours/BehaviourFactories.h"
#include "ai/behaviours/CoverRating.h"
#include "ai/behaviours/FireRating.h"
#include "ai/planbuilders/PlanBuilderBase.h"
#include "game/RadioMessages.h"

namespace vesk::tyr3::ai
{
namespace
{
// Initialised during static initialisation, which puts the type name into the registry before any
// settings line can ask for it.
const BehaviourFactory takeCover3dFactory =
    BehaviourRegistry::registerFactory(BBTakeCover3d::TypeName, &makeListedBehaviour<BBTakeCover3d>);
} // namespace

BBTakeCover3d::BBTakeCover3d(u8 id, u8 group, PlanBuilderBase* planBuilder, const std::vector<u8>& maskBits,
                             std::shared_ptr<UtilityCurve> curve, const f32* factors)
    : BehaviourBase(id, group, planBuilder, maskBits, std::move(curve), factors, TypeName)
{
    makePerBotValue();
}

BBTakeCover3d::BBTakeCover3d(u8 id, u8 group, PlanBuilderBase* planBuilder, i32 botCount)
    : BehaviourBase(id, group, planBuilder, {}, nullptr, nullptr, TypeName, botCount)
{
    makePerBotValue();
}

f32 BBTakeCover3d::think(IBot* bot, bool evaluate, f32 weight)
{
    const i32 i = indexOf(bot);
    if (i < 0) return 0.0f;
    if (!evaluate) return keepWhilePlanRuns(bot);

    KnownEntryList& sensed = bot->getEnemyKnown();
    DangerEventList& memory = bot->getDangerEvents();
    const f32 bias = radioFactor(bot, {u32(kv::game::RMLocalCheckYourSix)}, {});
    // Nothing to weigh: the answer is the bias alone, and the utility the selector reads stays
    // as it was. Stored, it would outbid the idle flight of a bot with nothing to do while the
    // builder, never enabled, gives no plan: the aircraft would keep its last inputs.
    if (sensed.empty() && memory.empty()) return bias;

    AiUnitEntry* own = controlledEntry(bot);
    auto* physical = entryComponent<AiPhysicalComponentBase>(own, AiPlugInType::Physical);
    // This also covers a bot without an aircraft: own is used unchecked below, so entryComponent
    // has to give null for a null entry.
    if (!physical) return stopQuietly(bot);
    const CombatStrengthType type = physical->getStrType();
    const Vec3 forward = own->getTransform()[2].xyz();
    const Vec3 position = own->getPosition();
    const i32 team = i32(bot->getSide());

    f32 sum = 0.0f;
    const f32 now = aiClockTime();
    // Age weakens a report: a value of 4 with a decay of 0.5 counts 4 / (2 x 0.5 + 1) = 2 at an
    // age of 2.
    for (const DangerEventRecord& record : memory)
        if (const DangerEvent* r = record.event)
            sum += r->values[size_t(type)] / ((now - r->time) * r->decay + 1.0f);

    fire::OrderMatches order(bot, id, orderFactor(bot));
    for (const KnownEntry* record : sensed)
    {
        const AiHandle h = record ? record->handle : NoAiHandle;
        AiUnitEntry* o = lookupAiHandle(h);
        if (!o || o->getSide() == team) continue;
        if (!o->hasInformationType(ITUnit) || !o->hasInformationType(ITAir)) continue;
        if (!entryComponent<AiUnitComponentBase>(o, AiPlugInType::Unit)) continue;
        const Vec3 d = cover::normalised(o->getPosition() - position, cover::SquaredLengthLimit);
        const f32 facing = d.dot(forward) + 1.0f;
        const f32 v = cover::strengthOf(o, type) * order.factorFor(h);
        sum += v * facing;
    }

    if (sum > 0.0f)
    {
        if (order.isOrderWithoutObjects()) sum *= orderFactor(bot);
        // The dirty flag is cleared along with the store, so needsReselection answers false for
        // this bot even if its utility has just changed.
        utility[i] = sum * bias * weight;
        dirty[i] = 0;
        if (planBuilder) planBuilder->enable(bot);
        return utility[i];
    }
    return stopQuietly(bot);
}
} // namespace vesk::tyr3::ai
