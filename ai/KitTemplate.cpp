/*
 * Guards two small strength tables: each getter and setter touches its table only after
 * checkStrengthIndex accepts the index, while captureBattleStrength fills the battle table in
 * bulk, once.
 */
#include "ai/KitTemplate.h"

#include "ai/AITemplatePlugIn.h"

#include <algorithm>

namespace vesk::tyr3::ai
{
bool KitTemplate::captureBattleStrength(std::span<const i32> unitStrengths)
{
    if (battleStrengthCaptured) return false;
    // A shorter span leaves the remaining strengths as they were, and surplus values are ignored.
    // Even an empty span uses up the one capture.
    const size_t n = std::min(unitStrengths.size(), battleStrengths.size());
    for (size_t i = 0; i < n; ++i)
        battleStrengths[i] = f32(unitStrengths[i]);
    battleStrengthCaptured = true;
    return true;
}

f32 KitTemplate::getStrategicStrength(i32 index) const
{
    if (!checkStrengthIndex(index, i32(strategicStrengths.size()), "kitTemplate", "getStrategicStrength"))
        return 0.0f;
    return strategicStrengths[size_t(index)];
}

void KitTemplate::setStrategicStrength(i32 index, f32 value)
{
    if (checkStrengthIndex(index, i32(strategicStrengths.size()), "kitTemplate", "setStrategicStrength"))
        strategicStrengths[size_t(index)] = value;
}

f32 KitTemplate::getBattleStrength(i32 type) const
{
    if (!checkStrengthIndex(type, i32(battleStrengths.size()), "kitTemplate", "getBattleStrength"))
        return 0.0f;
    return battleStrengths[size_t(type)];
}

// Leaves the captured flag alone, so a later first capture still overwrites a value set here.
void KitTemplate::setBattleStrength(i32 type, f32 value)
{
    if (checkStrengthIndex(type, i32(battleStrengths.size()), "kitTemplate", "setBattleStrength"))
        battleStrengths[size_t(type)] = value;
}
} // namespace vesk::tyr3::ai
