// The AI registry's bot order and strategy commands ("AI.botMoveTo", "AI.botGiveOrder", ...).
#include "ai/AIRegistry.h"

#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/IBotManager.h"
#include "ai/AIMain.h"
#include "ai/BehaviourRegistry.h"
#include "ai/BotOrders.h"
#include "ai/strategic/StrategyManager.h"
#include "foundation/Log.h"

#include <new>

namespace vesk::tyr3::ai
{
namespace
{
// The bot an order command addresses; null while the AI is not set up or there is no such bot.
IBot* commandedBot(i32 index)
{
    IAISettings* settings = getAISettings();
    IBotManager* bots = botManager();
    if (!settings || settings->getNBehaviours() == -1 || !bots || index < 0) return nullptr;
    return bots->getBot(u32(index));
}

// Whether the bot controls an aircraft; a handle that does not resolve counts as not flying.
bool flies(IBot* bot)
{
    const AiUnitEntry* view = lookupAiHandle(bot->getVehicleHandle());
    return view && (view->getViewFlags() & AiUnitEntry::AircraftFlag);
}

// The first n of the three points, in order.
std::list<Vec3> firstPoints(i32 n, const Vec3& p1, const Vec3& p2, const Vec3& p3)
{
    std::list<Vec3> points;
    for (const Vec3* p : {&p1, &p2, &p3})
        if (i32(points.size()) < n) points.push_back(*p);
    return points;
}

// Installs the order; a failed allocation leaves the bot without one.
void giveOrder(IBot* bot, BotOrder* order)
{
    if (!order) KV_LOG_ERROR << "AI::Allocation failed";
    bot->setOrder(order);
}
} // namespace

void AIRegistry::botMoveTo(f32 radius, const Vec3& target, i32 index)
{
    IBot* bot = commandedBot(index);
    if (!bot) return;
    if (flies(bot))
        giveOrder(bot, new (std::nothrow) FlyToOrder(radius, radius, radius, 1, {target}));
    else
        giveOrder(bot, new (std::nothrow) WaypointOrder(radius, 1, std::list<Vec3>{target}, -1));
}

void AIRegistry::botFlyTo(i32 index, f32 radius, f32 verticalTolerance, f32 parameter, const Vec3& target)
{
    IBot* bot = commandedBot(index);
    if (bot && flies(bot))
        giveOrder(bot, new (std::nothrow) FlyToOrder(radius, verticalTolerance, parameter, 1, {target}));
}

void AIRegistry::botSetWaypointsPatrol(i32 index, f32 radius, i32 n, const Vec3& p1, const Vec3& p2,
                                       const Vec3& p3)
{
    IBot* bot = commandedBot(index);
    // A patrol holds at least one point.
    if (!bot || n < 1) return;
    giveOrder(bot, PatrolOrder::create(radius, u32(n) + 1, firstPoints(n, p1, p2, p3)));
}

void AIRegistry::botSetWaypointsPatrol3d(i32 index, f32 radius, i32 n, const Vec3& p1, const Vec3& p2,
                                         const Vec3& p3)
{
    IBot* bot = commandedBot(index);
    if (!bot || n < 1) return;
    giveOrder(bot, Patrol3dOrder::create(radius, 10.0f, f32(n + 1), 100, firstPoints(n, p1, p2, p3)));
}

void AIRegistry::botGiveOrder(i32 index, const std::string& behaviour, const std::string& modifierSet)
{
    IBot* bot = commandedBot(index);
    BehaviourRegistry* behaviours = BehaviourRegistry::getInstance();
    if (!bot || !behaviours) return;
    const i32 id = behaviours->getBehaviourId(behaviour);
    auto set = personalities.find(modifierSet);
    if (id < 0 || id > 255 || set == personalities.end() || set->second.empty()) return;
    BotModifierSet record;
    record.weights = set->second.data();
    record.length = u32(set->second.size());
    record.behaviour = u8(id);
    bot->installModifierSet(record);
}

void AIRegistry::addSAIStrategy(i32 side, const std::string& name)
{
    AIMain* ai = getAIMain();
    if (!ai) return;
    // Nothing is printed; a script line that names no side or strategy leaves a log line.
    ISAI* sai = ai->getStrategicAI(side);
    if (!sai)
    {
        KV_LOG_ERROR << "AI.addSAIStrategy: side " << side << " has no strategic AI";
        return;
    }
    StrategyManager* strategies = StrategyManager::getInstance();
    Strategy* strategy = strategies ? strategies->getStrategy(name) : nullptr;
    if (!strategy)
    {
        KV_LOG_ERROR << "AI.addSAIStrategy: no strategy \"" << name << "\"";
        return;
    }
    sai->addStrategy(strategy);
}
} // namespace vesk::tyr3::ai
