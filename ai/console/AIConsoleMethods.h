// The AI module's console method list: every AI console object ("AI", "aiSettings", ...)
// appends its methods to it; the AI module's start-up enters them into the console.
#pragma once

#include "ai/AIRegistry.h"
#include "console/ConsoleMethod.h"

namespace vesk::tyr3::ai
{
io::ConsoleMethodList& aiConsoleMethods();

// The target test and the target of the methods that reach the AI registry.
inline bool hasRegistry()
{
    return AIRegistry::getInstance() != nullptr;
}
inline AIRegistry& registry()
{
    return *AIRegistry::getInstance();
}
} // namespace vesk::tyr3::ai
