// The console object "aiCheats": the access codes of the AI's debug mode. Privileged, and
// only while the AI is active: an AI level on a game server (a client has no tickets or bots
// of its own to change).
#include "ai/AIRegistry.h"
#include "ai/console/AIConsoleMethods.h"
#include "console/ConsoleBinding.h"

namespace vesk::tyr3::ai
{
namespace
{
bool onGameServer()
{
    return AIRegistry::getIfAIActive() != nullptr;
}

KV_CONSOLE_OBJECT(cheatsObject, aiConsoleMethods, "aiCheats", io::ConsoleAccess::Full);

KV_CONSOLE_METHOD(cheatsObject, "code",
                  [](const std::string& code) { return registry().executeCheatCode(code); },
                  {.active = &onGameServer});
} // namespace
} // namespace vesk::tyr3::ai
