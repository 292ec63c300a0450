// The console object "AI": life cycle, the AI system's shares, the strategic AI set-up and
// the bot commands.
#include "ai/AILifecycle.h"
#include "ai/AIMain.h"
#include "ai/AIRegistry.h"
#include "ai/console/AIConsoleMethods.h"
#include "ai/strategic/Strategy.h"
#include <algorithm>
#include "console/ConsoleBinding.h"

namespace vesk::tyr3::ai
{
KV_CONSOLE_METHOD_LIST(aiConsoleMethods)

namespace
{
namespace ConsoleAccess = io::ConsoleAccess;

bool hasAIMain()
{
    return getAIMain() != nullptr;
}

AIMain& aiMain()
{
    return *getAIMain();
}

KV_CONSOLE_OBJECT(aiObject, aiConsoleMethods, "AI", ConsoleAccess::Full);

KV_CONSOLE_METHOD(aiObject, "init", [](i32 argument) { initAI(argument); }, {.active = &hasRegistry});
KV_CONSOLE_METHOD(aiObject, "reset", [] { return resetAI(); });
KV_CONSOLE_METHOD(aiObject, "kill", [] { return shutdownAI(); });
KV_CONSOLE_PROPERTY(
    aiObject, "aiSystemQuotient", [] { return aiMain().getAISystemQuotient(); },
    [](f64 value) { aiMain().setAISystemQuotient(value); }, {.active = &hasAIMain});
KV_CONSOLE_METHOD(aiObject, "setAISystemComponentsQuotient",
                  [](u32 a, u32 b) { aiMain().setAISystemComponentsQuotient(a, b); }, {.active = &hasAIMain});
KV_CONSOLE_PROPERTY(
    aiObject, "botStatisticUpdateSpeed", [] { return aiMain().getBotStatisticUpdateSpeed(); },
    [](f64 seconds) { aiMain().setBotStatisticUpdateSpeed(seconds); }, {.active = &hasAIMain});

KV_CONSOLE_METHOD(aiObject, "addBot",
                  [](const std::string& player, i32 team, const std::string& moralAdmin,
                     const std::string& personality, const std::string& equipment)
                  { return registry().addBot(player, team, moralAdmin, personality, equipment); },
                  {.active = &hasRegistry});
KV_CONSOLE_METHOD(aiObject, "addUnspawnedBot",
                  [](const std::string& player, i32 team, const std::string& moralAdmin,
                     const std::string& personality)
                  { return registry().addUnspawnedBot(player, team, moralAdmin, personality); },
                  {.active = &hasRegistry});
KV_CONSOLE_METHOD(aiObject, "deactivateBot", [](i32 id) { return aiMain().deactivateBot(u32(id)); },
                  {.active = &hasAIMain});
KV_CONSOLE_METHOD(aiObject, "updateBot", [](i32 index) { registry().updateBot(index); },
                  {.active = &hasRegistry});
KV_CONSOLE_METHOD(aiObject, "killBotId", [](i32 index) { return registry().killBotId(index); },
                  {.active = &hasRegistry});
KV_CONSOLE_METHOD(aiObject, "killBotName",
                  [](const std::string& name) { return registry().killBotName(name); },
                  {.active = &hasRegistry});
KV_CONSOLE_METHOD(aiObject, "killAllBots", [] { registry().killAllBots(); }, {.active = &hasRegistry});

KV_CONSOLE_METHOD(aiObject, "createSAI", [] { aiMain().createStrategicAIs(); }, {.active = &hasAIMain});
KV_CONSOLE_PROPERTY(
    aiObject, "saiEnable", [] { return aiMain().isSAIEnabled(); },
    [](bool on) { aiMain().setSAIEnabled(on); }, {.active = &hasAIMain});
// The side's strategic AI; null without the AI main object or for a side without one.
ISAI* strategicAIOf(i32 side)
{
    AIMain* main = getAIMain();
    return main ? main->getStrategicAI(side) : nullptr;
}

Vec2 strategyHeat(u32 index, i32 side)
{
    ISAI* sai = strategicAIOf(side);
    if (!sai) return Vec2(0.0f, 0.0f);
    const auto values = sai->getStrategyValues(i32(std::min<u32>(index, 0x7FFFFFFFu)));
    return Vec2(values.first, values.second);
}

KV_CONSOLE_METHOD(aiObject, "getStrategyHeat", strategyHeat);
KV_CONSOLE_METHOD(aiObject, "listSAIStrategies", [](i32 side) {
    ISAI* sai = strategicAIOf(side);
    return sai ? sai->listStrategies() : std::string("0");
});
KV_CONSOLE_METHOD(aiObject, "getActiveStrategy", [](i32 side) {
    ISAI* sai = strategicAIOf(side);
    Strategy* strategy = sai ? sai->getCurrentStrategy() : nullptr;
    return strategy ? strategy->getName() : std::string("0");
});
KV_CONSOLE_PROPERTY(
    aiObject, "saiMapXDimension", [] { return aiMain().getSAIMapXDimension(); },
    [](i32 cells) { aiMain().setSAIMapXDimension(cells); }, {.active = &hasAIMain});
KV_CONSOLE_PROPERTY(
    aiObject, "saiMapYDimension", [] { return aiMain().getSAIMapYDimension(); },
    [](i32 cells) { aiMain().setSAIMapYDimension(cells); }, {.active = &hasAIMain});
} // namespace
} // namespace vesk::tyr3::ai
