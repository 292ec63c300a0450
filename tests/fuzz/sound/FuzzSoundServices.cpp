// What the WAV reader reaches beyond itself, for the fuzz target: no file manager and no
// sound device (the target hands the reader its loader).
#include "io/FileManager.h"
#include "sound/SoundDevice.h"

namespace vesk::tyr3::io
{
FileManager* fileManager()
{
    return nullptr;
}
} // namespace vesk::tyr3::io

namespace vesk::tyr3::sound
{
ISoundDevice* getSoundDevice()
{
    return nullptr;
}
} // namespace vesk::tyr3::sound
