/*
 * Fixes the number of per-bot entries at construction, records whether each allocation succeeded,
 * and turns a bot into an index that is valid in all the arrays or into -1.
 */
#include "ai/planbuilders/PerBotArrays.h"

#include "AIInterfaces/AiFixedPool.h"
#include "AIInterfaces/IAISettings.h"
#include "AIInterfaces/IBot.h"
#include "foundation/Log.h"

#include <algorithm>

namespace vesk::tyr3::ai
{
i32 botCountFromSettings()
{
    IAISettings* settings = getAISettings();
    return settings ? std::max(settings->getMaxNBots(), 0) : 0;
}

PerBotArrays::PerBotArrays(i32 count, std::string owner)
    : count(u32(std::max(count, 0))), owner(std::move(owner))
{
}

bool PerBotArrays::noteAllocation(const void* array)
{
    if (checkAiAllocation(array)) return true;
    complete = false;
    return false;
}

i32 PerBotArrays::indexOf(const IBot* bot) const
{
    if (!bot || !complete) return -1;
    const u32 index = bot->getIndex();
    // With 16 entries, index 15 passes and 16 is refused; both values are unsigned, so no lower
    // bound is tested.
    if (index < count) return i32(index);
    if (!reportedRange)
    {
        reportedRange = true;
        KV_LOG_AT(LogWarning) << owner << ": bot " << index << " is beyond its " << count
                              << " bots (made before the maximum number of bots was raised); refused";
    }
    return -1;
}
} // namespace vesk::tyr3::ai
