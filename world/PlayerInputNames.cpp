/*
 * Turns an input number into script text, preferring the constant's name to the bare number.
 */
#include "world/PlayerInputNames.h"

#include "io/IoStartup.h"

namespace vesk::tyr3::world
{
void appendPlayerInputText(std::string& text, i32 value)
{
    // The sign is tested before the cast, which would turn -1 into 4294967295.
    const char* name = value >= 0 ? io::playerInputConstantName(u32(value)) : nullptr;
    text += name ? std::string(name) : std::to_string(value);
}
} // namespace vesk::tyr3::world
