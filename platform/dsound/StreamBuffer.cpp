#include "platform/dsound/StreamBuffer.h"

#include "platform/dsound/Device.h"
#include "platform/dsound/DeviceCore.h"

namespace platform::dsound
{
std::unique_ptr<StreamBuffer> Device::createStreamBuffer(const WaveFormat& format, std::string& error)
{
    const int alFormat =
        format.formatTag == FormatPcm ? alFormatOf(format.channels, format.bitsPerSample) : 0;
    if (!alFormat || format.blockAlign != format.channels * format.bitsPerSample / 8 ||
        format.samplesPerSec < 100 || format.samplesPerSec > 200000)
    {
        error = "unsupported stream format";
        return nullptr;
    }
    std::unique_ptr<StreamBuffer> stream(new StreamBuffer(core, format, alFormat));
    if (!stream->createVoice(error)) return nullptr;
    return stream;
}

StreamBuffer::StreamBuffer(std::shared_ptr<DeviceCore> c, const WaveFormat& f, int al)
    : core(std::move(c)), format(f), alFormat(al)
{
}

bool StreamBuffer::createVoice(std::string& error)
{
    CoreLock lock(*core);
    alGetError();
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR)
    {
        source = 0;
        error = "no free voice for the stream";
        return false;
    }
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    return true;
}

StreamBuffer::~StreamBuffer()
{
    std::lock_guard<std::mutex> own(mutex);
    CoreLock lock(*core);
    if (source)
    {
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
        alDeleteSources(1, &source);
    }
    for (auto& q : queued)
        freeBlocks.push_back(q.first);
    if (!freeBlocks.empty()) alDeleteBuffers(ALsizei(freeBlocks.size()), freeBlocks.data());
}

// With both locks held: takes the played blocks off the voice.
void StreamBuffer::reclaimPlayed()
{
    ALint played = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &played);
    while (played-- > 0 && !queued.empty())
    {
        ALuint block = 0;
        alSourceUnqueueBuffers(source, 1, &block);
        for (auto it = queued.begin(); it != queued.end(); ++it)
        {
            if (it->first != block) continue;
            queuedFrames -= it->second;
            queued.erase(it);
            break;
        }
        freeBlocks.push_back(block);
    }
}

bool StreamBuffer::submit(const void* data, u32 bytes)
{
    const u32 frames = bytes / format.blockAlign;
    if (!data || frames == 0) return false;
    std::lock_guard<std::mutex> own(mutex);
    CoreLock lock(*core);
    reclaimPlayed();
    if (millisecondsOf(queuedFrames) >= maxQueuedMilliseconds) return false;
    ALuint block = 0;
    alGetError();
    if (freeBlocks.empty())
    {
        alGenBuffers(1, &block);
        if (alGetError() != AL_NO_ERROR) return false;
    }
    else
    {
        block = freeBlocks.back();
        freeBlocks.pop_back();
    }
    alBufferData(block, alFormat, data, ALsizei(frames * format.blockAlign), ALsizei(format.samplesPerSec));
    alSourceQueueBuffers(source, 1, &block);
    if (alGetError() != AL_NO_ERROR)
    {
        freeBlocks.push_back(block);
        return false;
    }
    queued.emplace_back(block, frames);
    queuedFrames += frames;
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (!paused && state != AL_PLAYING) alSourcePlay(source); // first piece, or the voice ran dry
    return true;
}

u32 StreamBuffer::millisecondsOf(u32 frames) const
{
    return u32(std::uint64_t(frames) * 1000u / format.samplesPerSec);
}

u32 StreamBuffer::getQueuedMilliseconds()
{
    std::lock_guard<std::mutex> own(mutex);
    CoreLock lock(*core);
    reclaimPlayed();
    return millisecondsOf(queuedFrames);
}

bool StreamBuffer::setPaused(bool on)
{
    std::lock_guard<std::mutex> own(mutex);
    CoreLock lock(*core);
    paused = on;
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (on && state == AL_PLAYING) alSourcePause(source);
    if (!on && state != AL_PLAYING && !queued.empty()) alSourcePlay(source);
    return true;
}

bool StreamBuffer::setVolume(i32 v)
{
    if (v < VolumeMin || v > VolumeMax) return false;
    std::lock_guard<std::mutex> own(mutex);
    CoreLock lock(*core);
    volume = v;
    alSourcef(source, AL_GAIN, gainOfVolume(v));
    return true;
}

void StreamBuffer::flush()
{
    std::lock_guard<std::mutex> own(mutex);
    CoreLock lock(*core);
    alSourceStop(source);
    reclaimPlayed();
    alSourcei(source, AL_BUFFER, 0);
    for (auto& q : queued)
        freeBlocks.push_back(q.first);
    queued.clear();
    queuedFrames = 0;
}

bool StreamBuffer::isPlaying()
{
    std::lock_guard<std::mutex> own(mutex);
    CoreLock lock(*core);
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}
bool StreamBuffer::setPositional(bool on)
{
    if (on && format.channels != 1) return false; // the mixer places only mono sound
    std::lock_guard<std::mutex> own(mutex);
    CoreLock lock(*core);
    positional = on;
    alSourcei(source, AL_SOURCE_RELATIVE, on ? AL_FALSE : AL_TRUE);
    alSourcef(source, AL_ROLLOFF_FACTOR, on ? core->applied.rolloffFactor : 0.0f);
    if (!on)
    {
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        alSourcefv(source, AL_POSITION, origin);
    }
    return true;
}

void StreamBuffer::setPosition(const Vector3& p)
{
    std::lock_guard<std::mutex> own(mutex);
    CoreLock lock(*core);
    float v[3];
    toAl(p, v);
    if (positional) alSourcefv(source, AL_POSITION, v);
}

void StreamBuffer::setVelocity(const Vector3& velocity)
{
    std::lock_guard<std::mutex> own(mutex);
    CoreLock lock(*core);
    float v[3];
    toAl(velocity, v);
    if (positional) alSourcefv(source, AL_VELOCITY, v);
}

void StreamBuffer::setDistances(float minDistance, float maxDistance)
{
    std::lock_guard<std::mutex> own(mutex);
    CoreLock lock(*core);
    alSourcef(source, AL_REFERENCE_DISTANCE, minDistance);
    alSourcef(source, AL_MAX_DISTANCE, maxDistance);
}

void StreamBuffer::setPitch(float ratio)
{
    if (!(ratio >= 0.001f)) ratio = 0.001f;
    std::lock_guard<std::mutex> own(mutex);
    CoreLock lock(*core);
    alSourcef(source, AL_PITCH, ratio);
}
} // namespace platform::dsound
