// Starts the sound as the program does and shuts it down again. The sound tests run it with
// OpenAL Soft settings that name the wave-file writer as the output.
//
//   sound_wave_probe
//
// Exit status 0 when the sound started, 2 without an output.
#include "sound/AppSoundSystem.h"

#include "KVMainNewRend/services/SoundService.h"

int main()
{
    if (!kv::soundSystem().startSound()) return 2;
    kv::soundSystem().shutdownSound();
    return 0;
}
