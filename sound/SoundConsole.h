// The sound module: the console objects "Sound" (listener factors, where voices play, the
// voice limit, the pitch rate, the script template level and run-time directories),
// "EnvironmentSound" and "SoldierSound", and the sound memory pool the patch groups come
// from. The module's start registers them; the program installs the module in its sound
// slot.
//
//   soundFactors().doppler        // read by the listener start-up
#pragma once

#include "foundation/Types.h"

namespace vesk::tyr3
{
class ClassModule;
}

namespace vesk::tyr3::sound
{
struct SoundFactors
{
    f32 doppler = 1.0f;
    f32 rolloff = 1.0f;
    f32 distance = 1.0f;
};

// The listener factors the console set, kept for the next listener.
SoundFactors& soundFactors();

ClassModule* soundModule();
} // namespace vesk::tyr3::sound
