// The members of the console object "AI" that follow its search-map members: the bot and
// strategy queries, then the bot spawner's placements and spawns. This file builds after
// SearchMapConsole.cpp, which keeps the members in their order. The queries only read; they
// are offered while the bot queries object exists and answer as for a missing bot or
// strategic AI before "AI.init".
#include "ai/AIMain.h"
#include "ai/BotQueries.h"
#include "ai/BotSpawner.h"
#include "ai/console/AIConsoleMethods.h"
#include "ai/strategic/Strategy.h"
#include "console/ConsoleBinding.h"
#include "game/classes/GameEnums.h"

#include <algorithm>

namespace vesk::tyr3::ai
{
namespace
{
namespace ConsoleAccess = io::ConsoleAccess;

bool botQueriesExist()
{
    return botQueries() != nullptr;
}

// The side's strategic AI; null without the AI main object or for a side without one.
ISAI* sideStrategicAI(i32 side)
{
    AIMain* main = getAIMain();
    return main ? main->getStrategicAI(side) : nullptr;
}

Vec2 sideStrategyHeat(u32 index, i32 side)
{
    ISAI* sai = sideStrategicAI(side);
    if (!sai) return Vec2(0.0f, 0.0f);
    const auto values = sai->getStrategyValues(i32(std::min<u32>(index, 0x7FFFFFFFu)));
    return Vec2(values.first, values.second);
}

KV_CONSOLE_OBJECT(queryObject, aiConsoleMethods, "AI", ConsoleAccess::Full);

KV_CONSOLE_METHOD(queryObject, "getAllBots", &BotQueries::getAllBots, {.active = &botQueriesExist});
KV_CONSOLE_METHOD(queryObject, "getBotPosition", &BotQueries::getBotPosition, {.active = &botQueriesExist});
KV_CONSOLE_METHOD(queryObject, "getBotGoalPosition", &BotQueries::getBotGoalPosition, {.active = &botQueriesExist});
KV_CONSOLE_METHOD(queryObject, "getBotSide", &BotQueries::getBotSide, {.active = &botQueriesExist});
KV_CONSOLE_METHOD(queryObject, "getBotVitals", &BotQueries::getBotVitals, {.active = &botQueriesExist});
KV_CONSOLE_METHOD(queryObject, "getBotVehicle", &BotQueries::getBotVehicle, {.active = &botQueriesExist});
KV_CONSOLE_METHOD(queryObject, "getBotKit", [](u32 bot) { return kv::KitType(BotQueries::getBotKit(bot)); },
                  {.active = &botQueriesExist, .returnType = "KitType"});
KV_CONSOLE_METHOD(queryObject, "getBotBehaviourList", &BotQueries::getBotBehaviourList, {.active = &botQueriesExist});
KV_CONSOLE_METHOD(queryObject, "getBehaviourInfo", &BotQueries::getBehaviourInfo, {.active = &botQueriesExist});
KV_CONSOLE_METHOD(queryObject, "getActiveBehaviour", &BotQueries::getActiveBehaviour, {.active = &botQueriesExist});
KV_CONSOLE_METHOD(queryObject, "getStrategyHeat", sideStrategyHeat, {.active = &botQueriesExist});
KV_CONSOLE_METHOD(
    queryObject, "listSAIStrategies",
    [](i32 side)
    {
        ISAI* sai = sideStrategicAI(side);
        return sai ? sai->listStrategies() : std::string("0");
    },
    {.active = &botQueriesExist});
KV_CONSOLE_METHOD(
    queryObject, "getActiveStrategy",
    [](i32 side)
    {
        ISAI* sai = sideStrategicAI(side);
        Strategy* strategy = sai ? sai->getCurrentStrategy() : nullptr;
        return strategy ? strategy->getName() : std::string("0");
    },
    {.active = &botQueriesExist});

KV_CONSOLE_METHOD(queryObject, "addPlacement",
                  [](const std::string& name, const Pos3& position, const Vec3& rotation,
                     const std::string& text1, i32 side, const std::string& text2)
                  { return botSpawner().addPlacement(name, position, rotation, text1, side, text2); },
                  {.argumentTypes = {nullptr, "tyr3::Pos3", "tyr3::Vec3"}});
KV_CONSOLE_METHOD(queryObject, "spawnBot", [](i32 side) { return botSpawner().spawnBot(side); });
} // namespace
} // namespace vesk::tyr3::ai
