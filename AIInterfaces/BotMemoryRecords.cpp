/*
 * Builds a danger report from a strength span of any length.
 */
#include "AIInterfaces/BotMemoryRecords.h"

#include <algorithm>

namespace vesk::tyr3::ai
{
DangerEvent::DangerEvent(const Vec3& position, const Vec3& secondPosition, std::span<const f32> source,
                         u8 flag, f32 time, f32 decay)
    : flag(flag), position(position), secondPosition(secondPosition), time(time), decay(decay)
{
    // Eight source values give the first six; four leave the last two at the 0 of the member's
    // initializer.
    std::copy_n(source.begin(), std::min<size_t>(source.size(), values.size()), values.begin());
}
} // namespace vesk::tyr3::ai
