/*
 * Packs an input snapshot into 12-bit axes and button bits, unpacks it again, and merges two
 * actions into one. Encoding truncates to a step of about 0.008 and decoding rounds to hundredths,
 * so an axis comes back close to its input, not always equal.
 */
#include "net/PlayerAction.h"

#include "foundation/Log.h"
#include "input/InputVocabulary.h"
#include "input/PlayerInputSnapshot.h"

#include <algorithm>
#include <cmath>

namespace vesk::tyr3::net
{
namespace
{
// Values beyond -16..16 are clamped. An input of 8 becomes 0.5, then 3071.25, stored as 3071,
// which decodeAxis turns back into 8.00.
u16 quantiseAxis(f32 v)
{
    v = v / 16.0f;
    if (v > 1.0f)
        v = 1.0f;
    else if (v < -1.0f)
        v = -1.0f;
    return u16((v + 1.0f) * 0.5f * f32(PlayerAction::AxisMax));
}

bool pressed(const io::PlayerInputSnapshot& input, u32 id)
{
    // An input not marked present counts as released whatever its value, and so does exactly 0.5.
    return (input.mappedMask >> id & 1u) && input.values[id] > 0.5f;
}
} // namespace

PlayerAction::PlayerAction()
{
    for (u16& axis : axes)
        axis = quantiseAxis(0.0f);
}

PlayerAction::PlayerAction(const io::PlayerInputSnapshot& input)
{
    for (u32 i = 0; i < AxisCount; ++i)
        axes[i] = quantiseAxis((input.mappedMask >> i & 1u) ? input.values[i] : 0.0f);
    for (u32 id = FirstButtonInput; id <= LastButtonInput; ++id)
        if (pressed(input, id)) buttons |= 1u << (id - FirstButtonInput);
    if (pressed(input, CommunicationInput))
    {
        KV_LOG_ERROR << "playeraction, input out of range, only supports 32:buttons at the momemnt. bit:"
                     << CommunicationBit;
        buttonsHigh |= 1u << (CommunicationBit - 32);
    }
}

namespace
{
void setPresent(io::PlayerInputSnapshot& out, u32 id, f32 value)
{
    out.mappedMask |= u64(1) << id;
    out.values[id] = value;
}

// Hundredths, the middle step rounded half to even.
f32 decodeAxis(u16 axis)
{
    // A rest axis is stored as 2047, which is about -0.39 hundredths here and rounds to exactly 0,
    // so rest never turns into drift.
    const u32 clamped = std::min<u32>(axis, PlayerAction::AxisMax);
    const long double hundredths =
        (static_cast<long double>(clamped) / PlayerAction::AxisMax * 2.0L - 1.0L) * 16.0L * 100.0L;
    return f32(f64(std::lrint(hundredths)) * 0.01);
}
} // namespace

PlayerAction foldActions(const PlayerAction& earlier, const PlayerAction& later)
{
    // Mouse turns are added as decoded values, because the raw codes each carry the middle offset.
    // The sum is clamped again: 10 and 10 give 16.
    PlayerAction folded = later;
    for (u32 axis : {io::c_PIMouseLookX, io::c_PIMouseLookY})
        folded.axes[axis] = quantiseAxis(decodeAxis(earlier.axes[axis]) + decodeAxis(later.axes[axis]));
    folded.buttons |= earlier.buttons;
    folded.buttonsHigh |= earlier.buttonsHigh;
    return folded;
}

bool decodePlayerAction(const PlayerAction& action, io::PlayerInputSnapshot& out)
{
    out.clear();
    for (u32 i = 0; i < PlayerAction::AxisCount; ++i)
        setPresent(out, i, decodeAxis(action.axes[i]));
    // Released buttons are marked present too, with value 0.
    for (u32 id = PlayerAction::FirstButtonInput; id <= PlayerAction::LastButtonInput; ++id)
        setPresent(out, id, action.isPressed(id - PlayerAction::FirstButtonInput) ? 1.0f : 0.0f);
    setPresent(out, PlayerAction::CommunicationInput,
               action.isPressed(PlayerAction::CommunicationBit) ? 1.0f : 0.0f);
    return true;
}
} // namespace vesk::tyr3::net
