// The console object "AIRadio": the AI scripts choose the radio messages the bots listen to.
// Its methods are offered while a radio exists (the AI settings make it in setMaxNBots).
#include "ai/AIRadio.h"
#include "ai/console/AIConsoleMethods.h"
#include "console/ConsoleBinding.h"
#include "game/RadioMessages.h"

namespace vesk::tyr3::ai
{
namespace
{
namespace ConsoleAccess = io::ConsoleAccess;

bool hasRadio()
{
    return aiRadio() != nullptr;
}

KV_CONSOLE_OBJECT(radioObject, aiConsoleMethods, "AIRadio", ConsoleAccess::Full);

// The three forms (id), (id, time) and (id, time, gain) in one member.
KV_CONSOLE_METHOD(
    radioObject, "subscribeToMessage",
    [](io::ConsoleArgCount given, kv::game::RadioMessage id, f32 time, f32 gain)
    {
        if (given.count >= 3)
            aiRadio()->subscribeToMessage(u32(id), time, gain);
        else if (given.count == 2)
            aiRadio()->subscribeToMessage(u32(id), time);
        else
            aiRadio()->subscribeToMessage(u32(id));
    },
    {.minArguments = 1, .active = &hasRadio, .argumentTypes = {"RadioMessage"}});
} // namespace
} // namespace vesk::tyr3::ai
