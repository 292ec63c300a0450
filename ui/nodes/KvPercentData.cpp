/*
 * Computes a whole percentage from two other data and serves it as a number or, character by
 * character, as text rebuilt only when the percentage changes.
 */
#include "ui/nodes/KvPercentData.h"

#include "gui/core/Stream.h"

#include <cmath>

namespace vesk::quil
{
QUIL_IMPLEMENT_CLASS(KvPercentData, "vesk::quil::KvPercentData", Data, quilCreate<KvPercentData>)

bool KvPercentData::describe(System* owner, Stream* s)
{
    return Data::describe(owner, s) && s->dataProperty(owner, &value, "Data") &&
           s->dataProperty(owner, &maximum, "Maximum value");
}

float KvPercentData::getFloat(System* owner)
{
    const float max = maximum ? maximum->getFloat(owner) : 0.0f;
    // The negated test also turns away a NaN maximum.
    if (!value || !(max > 0.0f)) return -1.0f;
    const float share = std::trunc(value->getFloat(owner) / max * 100.0f);
    return share > 0.0f ? share : 0.0f;
}

char16_t KvPercentData::getChar(System* owner, int charIndex)
{
    const float share = getFloat(owner);
    // The cap comes before the cast, since converting a float beyond int's range is undefined.
    const int percent = share < 0.0f ? -1 : share > 1.0e6f ? 1000000 : int(share);
    if (percent != formatted)
    {
        text = percent < 0 ? std::string() : std::to_string(percent) + "%";
        formatted = percent;
    }
    return charIndex >= 0 && charIndex < int(text.size()) ? char16_t(text[std::size_t(charIndex)]) : u'\0';
}
} // namespace vesk::quil
