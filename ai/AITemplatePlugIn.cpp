#include "ai/AITemplatePlugIn.h"

#include "foundation/Log.h"

namespace vesk::tyr3::ai
{
bool checkStrengthIndex(i32 index, i32 count, const char* object, const char* method)
{
    if (index >= 0 && index < count) return true;
    KV_LOG_ERROR << object << "." << method << ": strength index " << index << " is outside 0 to "
                 << count - 1 << "; refused";
    return false;
}

void UnitPlugIn::setBattleStrength(i32 type, i32 value)
{
    if (checkStrengthIndex(type, CSTNumberOfTypes, "AITemplatePlugIn", "setBattleStrength"))
        battleStrengths[type] = value;
}

void UnitPlugIn::setStrategicStrength(i32 index, i32 value)
{
    if (checkStrengthIndex(index, StrategicStrengthCount, "AITemplatePlugIn", "setStrategicStrength"))
        strategicStrengths[index] = value;
}
} // namespace vesk::tyr3::ai
