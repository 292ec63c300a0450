// Engine vectors handed to the sound output, and the deferred way the sound sources and the
// listener change it (applied together at the listener's commit).
#pragma once

#include "foundation/MathTypes.h"
#include "platform/dsound/SoundTypes.h"

namespace vesk::tyr3::sound
{
inline platform::dsound::Vector3 outputVector(float x, float y, float z)
{
    return {x, y, z};
}

inline platform::dsound::Vector3 outputVector(const Vec3& v)
{
    return {v.x, v.y, v.z};
}

inline constexpr platform::dsound::Apply deferredApply = platform::dsound::Apply::Deferred;
} // namespace vesk::tyr3::sound
