// The AI module's console method list: every AI console object ("AI", "aiSettings", ...)
// appends its methods to it; the AI module's start-up enters them into the console.
#pragma once

#include "console/ConsoleMethod.h"

namespace vesk::tyr3::ai
{
io::ConsoleMethodList& aiConsoleMethods();
} // namespace vesk::tyr3::ai
