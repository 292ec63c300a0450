// What plan statements and conditions ask first: the AI object the bot controls.
#pragma once

#include "AIInterfaces/AiHandleTable.h"
#include "AIInterfaces/IBot.h"

namespace vesk::tyr3::ai
{
// The object of the bot's vehicle handle; null without a bot or when the handle names nothing.
inline AiUnitEntry* botObject(IBot* bot)
{
    return bot ? lookupAiHandle(bot->getVehicleHandle()) : nullptr;
}
} // namespace vesk::tyr3::ai
