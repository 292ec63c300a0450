#include "KVMainNewRend/AppConsole.h"

#include "KVMainNewRend/Setup.h"

#include "console/ConsoleBinding.h"
#include "console/ConsoleRegistry.h"

namespace kv
{
using namespace vesk::tyr3;
using namespace vesk::tyr3::io;

namespace
{
KV_CONSOLE_METHOD_LIST(applicationConsoleMethods)

bool hasSetup()
{
    return theSetup != nullptr;
}

KV_CONSOLE_OBJECT(debugObject, applicationConsoleMethods, "Debug", ConsoleAccess::Full);
KV_CONSOLE_PROPERTY(
    debugObject, "doNotDisplayErrorWindow", [] { return theSetup && theSetup->doNotDisplayErrorWindow; },
    [](bool on)
    {
        if (theSetup) theSetup->doNotDisplayErrorWindow = on;
    },
    {.active = &hasSetup});
KV_CONSOLE_METHOD(debugObject, "runScriptAfterFrames",
                  [](i32 frames, const std::string& file)
                  {
                      if (theSetup) theSetup->runScriptAfterFrames(frames, file);
                  },
                  {.active = &hasSetup});
} // namespace

void registerApplicationConsoleMembers()
{
    static const bool registered = consoleRegistry().registerMethods(applicationConsoleMethods());
    (void)registered;
}
} // namespace kv
