// Plan tracing: while a bot has a plan state (the bot manager's enableBotScriptDebugger, e.g.
// the console line "AIBotManager.enableBotScriptDebugger 1"), every plan the bot installs is
// written to the log: a line naming the bot and the behaviour that made the plan, then the
// lines of the plan's debug tree, two spaces per depth.
//
//   Plan of bot 0 "Bot1", behaviour MoveTo:
//   BAPSTSerial
//     BAPSTSoldierPose
//     BAPSTMoveTo
#pragma once

#include "foundation/Types.h"

#include <string>
#include <vector>

namespace vesk::tyr3::ai
{
class BAPStatement;
class IBot;

// The lines of the trace; behaviourId names the behaviour (-1: none).
std::vector<std::string> planTraceLines(IBot* bot, BAPStatement* plan, i32 behaviourId);
// Logs the lines when the bot has a plan state and the plan is not null.
void tracePlan(IBot* bot, BAPStatement* plan, i32 behaviourId);
} // namespace vesk::tyr3::ai
