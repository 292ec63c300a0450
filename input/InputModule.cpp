/*
 * Registers the input console types and methods on init and removes the methods on shutdown.
 */
#include "input/InputModule.h"

#include "console/ConsoleRegistry.h"
#include "input/InputVocabulary.h"

namespace vesk::tyr3::io
{
KV_MODULE_CLASS_LIST(inputClasses)
KV_CONSOLE_METHOD_LIST(inputConsoleMethods)

namespace
{
bool inputModuleInit()
{
    // Types go first, since the methods' argument types refer to them by name.
    registerInputConsoleTypes();
    consoleRegistry().registerMethods(inputConsoleMethods());
    return true;
}

bool inputModuleShutdown()
{
    consoleRegistry().unregisterMethods(inputConsoleMethods());
    return true;
}
} // namespace

ClassModule* inputModule()
{
    // Built on the first call and never deleted.
    static ClassModule* module =
        new StandardClassModule(inputClasses(), &inputModuleInit, &inputModuleShutdown);
    return module;
}
} // namespace vesk::tyr3::io
