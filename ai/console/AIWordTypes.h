// The console type names of the AI's enumeration words and list arguments.
#pragma once

namespace vesk::tyr3::ai
{
// Registers every AI word type once (the AI module's start-up).
void registerAIWordTypes();
} // namespace vesk::tyr3::ai
