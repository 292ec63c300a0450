#include "ai/behaviours/BBMoveTo.h"

#include "AIInterfaces/AiFixedPool.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/BotOrder.h"
#include "AIInterfaces/IBot.h"
#include "ai/AiWorld.h"
#include "ai/BehaviourRegistry.h"
#include "ai/planbuilders/PlanBuilderBase.h"
#include "game/RadioMessages.h"

#include <new>

namespace vesk::tyr3::ai
{
namespace
{
// The strategic AI's areas of a bot when there is no strategic AI: two values that differ.
constexpr i32 NoTargetArea = -44;
constexpr i32 NoCurrentArea = -22;

IBehaviour* makeMoveTo(i32 id, const std::string& variant, i32 group, const std::vector<u8>& bits,
                       std::shared_ptr<UtilityCurve> curve, const f32* modifiers)
{
    PlanBuilderBase* builder = BehaviourRegistry::createListedPlanBuilder("BBMoveTo", variant, id);
    IBehaviour* made =
        new (std::nothrow) BBMoveTo(u8(id), u8(group), builder, bits, std::move(curve), modifiers);
    checkAiAllocation(made);
    return made;
}

IBehaviour* makeMoveToFixed(i32 id, const std::string&, i32 group, const std::vector<u8>&,
                            std::shared_ptr<UtilityCurve>, const f32*)
{
    IBehaviour* made = new (std::nothrow) BBMoveToFixed(u8(id), u8(group));
    checkAiAllocation(made);
    return made;
}

const BehaviourFactory moveToFactory = BehaviourRegistry::registerFactory("BBMoveTo", &makeMoveTo);
const BehaviourFactory moveToFixedFactory =
    BehaviourRegistry::registerFactory("BBMoveToFixed", &makeMoveToFixed);

// How much the bot wants to go to its order from where its vehicle stands; 0 without a
// vehicle entry or an order.
f32 rateOrder(IBot* bot, AiUnitEntry* vehicle)
{
    BotOrder* order = bot->getOrder();
    return vehicle && order ? order->update(vehicle->getPosition(), bot) : 0.0f;
}

bool orderChanged(IBot* bot)
{
    const BotOrder* order = bot->getOrder();
    return order && order->changed;
}
} // namespace

f32 BBMoveTo::moveRadioFactor(const IBot* bot)
{
    using namespace kv::game;
    return radioFactor(bot, {u32(RMLocalGo)}, {u32(RMLocalHoldPosition), u32(RMLocalWait)});
}

BBMoveTo::BBMoveTo(u8 id, u8 group, PlanBuilderBase* builder, const std::vector<u8>& bits,
                   std::shared_ptr<UtilityCurve> curve, const f32* transitionFactors, i32 botCount)
    : BehaviourBase(id, group, builder, bits, std::move(curve), transitionFactors, "BBMoveTo", botCount)
{
}

f32 BBMoveTo::think(IBot* bot, bool evaluate, f32 weight)
{
    const i32 i = indexOf(bot);
    if (i < 0) return 0.0f;
    if (!evaluate)
    {
        dirty[i] = 0;
        if (!planBuilder || !planBuilder->isEnabled(bot)) utility[i] = 0.0f;
        bot->addMoveDemand(utility[i]);
        return utility[i];
    }
    const f32 radio = moveRadioFactor(bot);
    AiUnitEntry* vehicle = controlledEntry(bot);
    if (!vehicle) return giveUp(bot);
    const f32 rating = rateOrder(bot, vehicle) * orderFactor(bot);
    utility[i] = rating * radio * weight;
    if (!(utility[i] > 0.0f)) return giveUp(bot);
    dirty[i] = orderChanged(bot) ? 1 : 0;
    if (planBuilder) planBuilder->enable(bot);
    bot->addMoveDemand(utility[i]);
    return utility[i];
}

BBMoveToFixed::BBMoveToFixed(u8 id, u8 group, i32 botCount)
    : BehaviourBase(id, group, nullptr, {}, nullptr, nullptr, "BBMoveToFixed", botCount),
      moveValues(arrays.make<f32>(0.0f))
{
}

f32 BBMoveToFixed::getMoveValue(const IBot* bot) const
{
    const i32 i = indexOf(bot);
    return i >= 0 ? moveValues[i] : 0.0f;
}

f32 BBMoveToFixed::think(IBot* bot, bool evaluate, f32 weight)
{
    const i32 i = indexOf(bot);
    if (i < 0) return 0.0f;
    if (!evaluate)
    {
        dirty[i] = 0;
        bot->addMoveDemand(moveValues[i]);
        return 0.0f;
    }
    const f32 radio = BBMoveTo::moveRadioFactor(bot);
    AiUnitEntry* vehicle = controlledEntry(bot);
    IAiWorld* world = aiWorld();
    const i32 area = world ? world->getBotStrategyValueA(bot) : NoTargetArea;
    const i32 lastArea = world ? world->getBotStrategyValueB(bot) : NoCurrentArea;
    if (area != lastArea) moveValues[i] = rateOrder(bot, vehicle);
    moveValues[i] *= orderFactor(bot);
    moveValues[i] = radio * moveValues[i] * weight;
    if (!(moveValues[i] > 0.0f))
    {
        dirty[i] = 0;
        return 0.0f;
    }
    dirty[i] = orderChanged(bot) ? 1 : 0;
    bot->addMoveDemand(moveValues[i]);
    return 0.0f;
}
} // namespace vesk::tyr3::ai
