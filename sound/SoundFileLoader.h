// The sound file loader: the one object through which sound samples are read. It opens a
// file through the file manager (plain folders or archives), copies it whole into a memory
// stream and serves reads, skips and seeks from that copy. Made at sound start-up and
// handed to the sound device, which gives it out to the WAV readers.
//
//   SoundFileLoader* loader = getSoundDevice()->getFileLoader();
//   if (loader->open("sound/gun.wav")) { loader->read(header, 12); loader->close(); }
//
// Holds one file at a time; main thread only.
#pragma once

#include "foundation/Types.h"

#include <string>

namespace vesk::tyr3::io
{
class Stream;
class MemoryStream;
} // namespace vesk::tyr3::io

namespace vesk::tyr3::sound
{
class SoundFileLoader
{
public:
    SoundFileLoader();
    // Over a memory stream of the caller's (code that runs without the class registry);
    // takes the reference.
    explicit SoundFileLoader(io::MemoryStream* memory);
    virtual ~SoundFileLoader();
    SoundFileLoader(const SoundFileLoader&) = delete;
    SoundFileLoader& operator=(const SoundFileLoader&) = delete;

    // Opens the file and copies it into memory; the previous file's copy is dropped.
    virtual bool open(std::string fileName);
    // Bytes read from the memory copy.
    virtual u32 read(void* buffer, u32 count);
    // Releases the open file; the memory copy stays. Always true.
    virtual bool close();
    // Stops at the end of the copy; false when fewer bytes were left.
    virtual bool skip(u32 count);
    // Size of the open file as its stream reports it.
    virtual u32 getSize();
    virtual u32 getPosition();
    virtual bool seek(u32 position);

    // Copies a stream already opened (the loader takes it) as open does a file.
    bool openStream(io::Stream* stream, const std::string& name);
    // Bytes of the memory copy after the read position.
    u32 bytesLeft();

private:
    io::Stream* file = nullptr;
    io::MemoryStream* memory = nullptr;
};
} // namespace vesk::tyr3::sound
