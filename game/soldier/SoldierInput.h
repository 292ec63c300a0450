// The player inputs the soldier reads and the small rules it reads them by, shared by its
// stance, ladder and parachute steps.
#pragma once

#include "foundation/IBase.h"
#include "input/PlayerInputSnapshot.h"

#include <cmath>

namespace kv::game::soldierinput
{
using vesk::tyr3::i32;

constexpr i32 PIYaw = 0;
constexpr i32 PIThrottle = 3;
constexpr i32 PIMouseLookX = 4;
constexpr i32 PIMouseLookY = 5;
constexpr i32 PIFire = 8;
constexpr i32 PIAction = 9; // jump
constexpr i32 PIReload = 24;
constexpr i32 PILie = 28;
constexpr i32 PICrouch = 29;

// The value while its mask bit is set, else 0.
inline float inputValue(const vesk::tyr3::io::PlayerInputSnapshot& in, i32 id)
{
    return (in.mappedMask >> id) & 1u ? in.values[id] : 0.0f;
}

// Writes the value only where the mask bit is set.
inline void setInput(vesk::tyr3::io::PlayerInputSnapshot& in, i32 id, float value)
{
    if ((in.mappedMask >> id) & 1u) in.values[id] = value;
}

inline void zeroInput(vesk::tyr3::io::PlayerInputSnapshot& in, i32 id)
{
    setInput(in, id, 0.0f);
}

// Magnitudes below 0.001 count as no input.
inline float small(float v)
{
    return std::fabs(v) < 0.001f ? 0.0f : v;
}

// Too small or absurdly large values count as no input.
inline float sane(float v)
{
    return v > 99999.0f || v < -99999.0f ? 0.0f : small(v);
}

// The server interface of the current game; null on a client or without a game.
vesk::tyr3::IBase* gameServerInterface();
} // namespace kv::game::soldierinput
