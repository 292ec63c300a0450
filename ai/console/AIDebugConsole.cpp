// Debug.logBots: writes one line per bot to the log (its index, player name, level of detail,
// the state of its object's physics and the throttle it hands its player), so that a server's
// run shows from outside at which detail its bots move; the same lines, joined by "; ", are
// its result.
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/IBotManager.h"
#include "ai/AiBot.h"
#include "ai/AiPhysicalInstance.h"
#include "ai/AiUnit.h"
#include "ai/console/AIConsoleMethods.h"
#include "ai/plan/PlanObjects.h"
#include "console/ConsoleBinding.h"
#include "foundation/Log.h"
#include "input/InputVocabulary.h"
#include "input/PlayerInputSnapshot.h"
#include "world/PhysicsInterfaces.h"

#include <cstdio>
#include <string>

namespace vesk::tyr3::ai
{
namespace
{
const char* detailWord(u32 level)
{
    static const char* const words[] = {"Full", "Medium", "Light"};
    return level < 3 ? words[level] : "None";
}

// Frozen by the plans (counter below 0), resting, or simulated.
const char* physicsWord(AiBot* bot)
{
    AiUnitEntry* object = controlledObject(bot);
    world::IPhysicsNode* node = object && object->getUnit() ? unitPhysicsNode(object->getUnit()) : nullptr;
    if (!node) return "none";
    const i32 counter = node->getRestCounter();
    return counter < 0 ? "frozen" : counter == 0 ? "resting" : "awake";
}

std::string logBots()
{
    IBotManager* bots = botManager();
    std::string all;
    for (u32 i = 0; bots && i < bots->getBotCount(); ++i)
    {
        auto* bot = dynamic_cast<AiBot*>(bots->getBot(i));
        if (!bot) continue;
        const io::PlayerInputSnapshot& inputs = bot->getHandedInputs();
        char throttle[32];
        std::snprintf(throttle, sizeof throttle, "%.2f", inputs.values[io::c_PIThrottle]);
        const std::string line = "Bot " + std::to_string(bot->getIndex()) + " " + bot->playerOperationB() +
                                 " detail " + detailWord(bot->getControlMode()) + " physics " +
                                 physicsWord(bot) + " throttle " + throttle;
        KV_LOG_AT(LogLog) << line;
        all += (all.empty() ? "" : "; ") + line;
    }
    return all;
}

KV_CONSOLE_OBJECT(botDebugFront, aiConsoleMethods, "Debug", io::ConsoleAccess::Full);
KV_CONSOLE_METHOD(botDebugFront, "logBots", [] { return logBots(); });
} // namespace
} // namespace vesk::tyr3::ai
