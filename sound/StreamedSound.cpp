/*
 * Plays a sound file piece by piece instead of loading it whole: a decoder yields 16-bit mono
 * samples, and a stream buffer queues them for output. load must succeed before play; play queues
 * the first pieces, and update must then be called regularly to top up the queue and to notice the
 * end. Pitch, place and distances are kept here and applied when an output is created, so they may
 * be set before load.
 */
#include "sound/StreamedSound.h"

#include "foundation/Log.h"
#include "io/FileManager.h"
#include "io/StreamByteSource.h"
#include "platform/dsound/Device.h"
#include "platform/dsound/StreamBuffer.h"
#include "platform/video/AudioStream.h"
#include "sound/SoundDevice.h"

#include <cmath>
#include <new>

namespace vesk::tyr3::sound
{
StreamedSound* createStreamedSource()
{
    return new (std::nothrow) StreamedSound;
}

StreamedSound::StreamedSound() = default;

StreamedSound::~StreamedSound()
{
    release();
}

bool StreamedSound::load(std::string fileName)
{
    // This also puts the gain back to 1, so a volume set before load is lost, while pitch,
    // position, velocity and distances survive and are applied below.
    release();
    // Without a device there is nothing to play the stream on: no file is opened nor decoded
    // (a dedicated server arms every soldier it spawns with sounds).
    ISoundDevice* device = getSoundDevice();
    platform::dsound::Device* out = device ? device->getDirectSound() : nullptr;
    if (!out) return false;
    io::FileManager* files = io::fileManager();
    io::Stream* file = files ? files->open(fileName, io::OpenExisting, io::Read, 0) : nullptr;
    if (!file)
    {
        KV_LOG_AT(LogWarning) << "streamed sound: cannot open " << fileName;
        return false;
    }
    std::string error;
    decoder = platform::video::AudioStream::open(std::make_unique<io::StreamByteSource>(file), true, error);
    if (!decoder)
    {
        KV_LOG_AT(LogWarning) << "streamed sound " << fileName << ": " << error;
        return false;
    }
    platform::dsound::WaveFormat format;
    format.formatTag = platform::dsound::FormatPcm;
    format.channels = 1;
    format.samplesPerSec = decoder->getRate();
    format.bitsPerSample = 16;
    // One mono 16-bit frame is 2 bytes, so a rate of 44100 gives 88200 bytes a second. fill relies
    // on the same size when it submits frames * 2 bytes.
    format.blockAlign = 2;
    format.avgBytesPerSec = format.samplesPerSec * 2;
    output = out->createStreamBuffer(format, error);
    if (!output)
    {
        KV_LOG_AT(LogWarning) << "streamed sound " << fileName << ": " << error;
        // Drops the decoder that was already opened, so a failed load leaves neither half behind.
        release();
        return false;
    }
    output->setPositional(true);
    output->setDistances(minDistance, maxDistance);
    output->setPosition({position.x, position.y, position.z});
    output->setVelocity({velocity.x, velocity.y, velocity.z});
    output->setPitch(pitch);
    output->setVolume(volumeOfGain(gain));
    // Holds PieceMilliseconds of frames. The extra frame keeps the buffer from being empty at very
    // low rates; an empty one would make fill ask for 0 frames and take the answer for the end of
    // the file.
    piece.resize(std::size_t(decoder->getRate()) * PieceMilliseconds / 1000 + 1);
    return true;
}

bool StreamedSound::release()
{
    output.reset();
    decoder.reset();
    playing = false;
    looping = false;
    fileEnded = false;
    gain = 1.0f;
    return true;
}

bool StreamedSound::play(u32 playFlags)
{
    if (!output) return false;
    // A second play changes nothing, not even the looping flag; stop first to switch it.
    if (playing) return true;
    playing = true;
    looping = (playFlags & platform::dsound::PlayLooping) != 0;
    // Queues sound at once rather than waiting for the next update.
    fill();
    return true;
}

bool StreamedSound::stop(bool rewind)
{
    if (!output) return false;
    if (!playing) return true;
    // Discards what is queued but not yet heard. The decoder stays where it had read to unless
    // rewind is set.
    output->flush();
    playing = false;
    if (rewind)
    {
        decoder->rewind();
        // With the flag left set, fill would queue nothing on the next play.
        fileEnded = false;
    }
    return true;
}

// Decodes until QueuedMilliseconds of sound are waiting or the file gives no more. Needs an output
// and a decoder, which play and update ensure through their own checks.
void StreamedSound::fill()
{
    bool rewound = false;
    while (!fileEnded && output->getQueuedMilliseconds() < QueuedMilliseconds)
    {
        u32 frames = decoder->read(piece.data(), u32(piece.size()));
        if (frames == 0 && looping && !rewound)
        {
            // Straight on from the start: the queue runs on without a gap.
            rewound = true;
            if (decoder->rewind()) frames = decoder->read(piece.data(), u32(piece.size()));
        }
        if (frames == 0)
        {
            // Stops further reads until a rewinding stop or a release clears the flag. What is
            // already queued still plays out.
            fileEnded = true;
            break;
        }
        if (frames == piece.size()) rewound = false;
        if (!output->submit(piece.data(), frames * 2)) break;
    }
}

void StreamedSound::update()
{
    // The playing flag is set only while an output exists, so it also guards the output calls
    // below.
    if (!playing) return;
    // Topping up comes first, so the end test below sees the current state. Reaching the end of
    // the file is not enough to stop: the queue must also be empty, or the flush in stop would cut
    // off the tail.
    fill();
    // A file played to its end without looping stops, ready to start again.
    if (fileEnded && output->getQueuedMilliseconds() == 0) stop(true);
}

u32 StreamedSound::getQueuedMilliseconds()
{
    return output ? output->getQueuedMilliseconds() : 0;
}

void StreamedSound::setVolume(float g)
{
    gain = g > 1.0f ? 1.0f : g;
    if (output) output->setVolume(volumeOfGain(gain));
}

void StreamedSound::setPitch(float ratio)
{
    // The floor keeps the ratio positive, so its logarithm in getPitchOctaves stays finite. NaN
    // fails the comparison and becomes 0.001 as well.
    pitch = ratio >= 0.001f ? ratio : 0.001f;
    if (output) output->setPitch(pitch);
}

void StreamedSound::setFrequency(float hertz)
{
    // The rate is turned into a ratio of the file's own rate: 22050 Hz on a 44100 Hz file gives a
    // pitch of 0.5. Without a decoder, or with a rate of 0, the pitch is left alone.
    if (decoder && decoder->getRate()) setPitch(hertz / float(decoder->getRate()));
}

float StreamedSound::getPitchOctaves()
{
    // A ratio of 2 gives 1 and 0.5 gives -1.
    return std::log2(pitch);
}

u32 StreamedSound::getFrequency()
{
    return decoder ? u32(std::lround(double(decoder->getRate()) * pitch)) : 0;
}

void StreamedSound::setPosition(float x, float y, float z)
{
    position = Vec3(x, y, z);
    if (output) output->setPosition({x, y, z});
}

void StreamedSound::setVelocity(float x, float y, float z)
{
    velocity = Vec3(x, y, z);
    if (output) output->setVelocity({x, y, z});
}

void StreamedSound::getPosition(Vec3* out)
{
    *out = position;
}

void StreamedSound::getVelocity(Vec3* out)
{
    *out = velocity;
}

void StreamedSound::setMaxDistance(float distance)
{
    maxDistance = distance;
    // The output takes both distances in one call, so the kept minimum is sent again with the new
    // maximum.
    if (output) output->setDistances(minDistance, maxDistance);
}

void StreamedSound::setMinDistance(float distance)
{
    minDistance = distance;
    if (output) output->setDistances(minDistance, maxDistance);
}

void StreamedSound::getConeOrientation(Vec3* out)
{
    *out = Vec3();
}
} // namespace vesk::tyr3::sound
