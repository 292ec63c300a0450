// The WAV reader: one short-lived reader per sample load. It reads a file through the sound
// device's file loader in the one fixed layout the game's samples have: "RIFF", size,
// "WAVE", "fmt " with its body, then "data" with the samples, no other chunk between.
// The sound source copies the samples into its buffer and frees them.
//
//   WaveFile wave;
//   if (wave.open("sound/gun.wav")) fill(buffer, wave.samples, wave.sampleBytes, wave.format);
//
// Files are outside input: a format body longer than the record is read up to the record
// and skipped, and the data size is cut to the bytes the file holds.
#pragma once

#include "foundation/Types.h"
#include "platform/dsound/SoundTypes.h"

#include <string>

namespace vesk::tyr3::sound
{
class SoundFileLoader;

using WaveFormat = platform::dsound::WaveFormat;

// Size of the format record: the fields a format chunk body starts with.
inline constexpr u32 waveFormatRecordBytes = 18;

class WaveFile
{
public:
    WaveFile() = default;
    ~WaveFile();
    WaveFile(const WaveFile&) = delete;
    WaveFile& operator=(const WaveFile&) = delete;

    // Reads the file through the sound device's loader.
    bool open(std::string fileName);
    // Reads the file through this loader (the device's when null).
    bool openWith(SoundFileLoader* loader, std::string fileName);
    // Reads the header and samples from the loader's open file, then closes it.
    bool readFrom(SoundFileLoader& loader);
    void freeSamples();

    WaveFormat format;
    u8* samples = nullptr;
    u32 sampleBytes = 0;
    std::string fileName;
};
} // namespace vesk::tyr3::sound
