// Fuzz target of the WAV reader: the input is a WAV file, read through the sound file
// loader's memory copy. The seeds are the files kept in tests/fuzz/seeds/sound.
#include "foundation/Log.h"
#include "fuzz/FuzzQuietLog.h"
#include "io/MemoryStream.h"
#include "sound/SoundFileLoader.h"
#include "sound/WaveFile.h"

using namespace vesk::tyr3;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size)
{
    if (size > (1u << 20)) return 0;
    io::MemoryStream* file = io::newMemoryStream();
    if (size) file->write(data, u32(size));
    file->seek(0, 0);
    sound::SoundFileLoader loader(io::newMemoryStream());
    if (!loader.openStream(file, "fuzz.wav")) return 0;
    sound::WaveFile wave;
    if (wave.readFrom(loader) && wave.sampleBytes)
    {
        // Every sample byte the reader claims is there.
        volatile u8 sum = 0;
        for (u32 i = 0; i < wave.sampleBytes; ++i)
            sum = u8(sum + wave.samples[i]);
    }
    return 0;
}
