/*
 * Reads a wave file with one fixed order of chunks into a sample array that the object owns. open
 * hands over to openWith, which settles on a loader and opens the file, and readFrom then parses
 * the header and takes the samples. readFrom closes the loader on each of its ways out. Samples
 * held from an earlier read are freed only once the new header has been accepted.
 */
#include "sound/WaveFile.h"

#include "foundation/ByteOrder.h"
#include "foundation/Log.h"
#include "sound/SoundDevice.h"
#include "sound/SoundFileLoader.h"

#include <cstring>
#include <new>

namespace vesk::tyr3::sound
{
namespace
{
// Reads a four-character tag and compares it.
bool readTag(SoundFileLoader& loader, const char* tag)
{
    u8 bytes[4] = {};
    return loader.read(bytes, 4) == 4 && std::memcmp(bytes, tag, 4) == 0;
}

bool readWord(SoundFileLoader& loader, u32& value)
{
    u8 bytes[4] = {};
    if (loader.read(bytes, 4) != 4) return false;
    value = readLE32(bytes);
    return true;
}

// The format record from the first bytes of a format body (missing fields stay 0).
WaveFormat formatOf(const u8* body)
{
    WaveFormat f;
    f.formatTag = readLE16(body);
    f.channels = readLE16(body + 2);
    f.samplesPerSec = readLE32(body + 4);
    f.avgBytesPerSec = readLE32(body + 8);
    f.blockAlign = readLE16(body + 12);
    f.bitsPerSample = readLE16(body + 14);
    f.extraSize = readLE16(body + 16);
    return f;
}
} // namespace

WaveFile::~WaveFile()
{
    freeSamples();
}

void WaveFile::freeSamples()
{
    delete[] samples;
    // The null pointer makes a second call harmless, such as the destructor's after an explicit
    // free.
    samples = nullptr;
}

bool WaveFile::open(std::string name)
{
    return openWith(nullptr, std::move(name));
}

bool WaveFile::openWith(SoundFileLoader* loader, std::string name)
{
    fileName = std::move(name);
    if (!loader)
    {
        ISoundDevice* device = getSoundDevice();
        loader = device ? device->getFileLoader() : nullptr;
    }
    return loader && loader->open(fileName) && readFrom(*loader);
}

bool WaveFile::readFrom(SoundFileLoader& loader)
{
    u32 riffSize = 0, bodySize = 0, dataSize = 0;
    // Each read moves the file position, so the order of these tests is the file layout, and the
    // first mismatch ends the reading.
    bool ok = readTag(loader, "RIFF") && readWord(loader, riffSize) && readTag(loader, "WAVE") &&
              readTag(loader, "fmt ") && readWord(loader, bodySize);
    if (ok)
    {
        // The record takes the body's first bytes; a longer body is skipped.
        u8 body[waveFormatRecordBytes] = {};
        // A body of 16 bytes is kept whole and the last two bytes of the record stay 0; of a body
        // of 40 bytes 18 are kept and 22 skipped.
        const u32 kept = bodySize < waveFormatRecordBytes ? bodySize : waveFormatRecordBytes;
        ok = loader.read(body, kept) == kept && loader.skip(bodySize - kept);
        format = formatOf(body);
        format.extraSize = waveFormatRecordBytes;
    }
    ok = ok && readTag(loader, "data") && readWord(loader, dataSize);
    if (!ok)
    {
        KV_LOG_AT(LogWarning) << fileName << " is not a wave file of the expected layout";
        loader.close();
        return false;
    }
    // The declared size may be anything: hold no more than the file has.
    const u32 left = loader.bytesLeft();
    // With 1000 bytes declared and 600 left, 600 are allocated and read.
    const u32 size = dataSize < left ? dataSize : left;
    freeSamples();
    samples = new (std::nothrow) u8[size ? size : 1];
    if (!samples)
    {
        KV_LOG_AT(LogWarning) << "no memory for the samples of " << fileName;
        loader.close();
        return false;
    }
    // The count is what the loader delivered, so a short read gives fewer samples and not a
    // failure.
    sampleBytes = loader.read(samples, size);
    loader.close();
    return true;
}
} // namespace vesk::tyr3::sound
