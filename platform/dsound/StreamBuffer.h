// A stream buffer: sound handed over in pieces as it is decoded (video sound), played in
// order by one non-positional voice. Pieces wait in a bounded queue; submit refuses a
// piece while the queue already holds maxQueuedMilliseconds of sound.
//
//   std::unique_ptr<StreamBuffer> s = device->createStreamBuffer(format, error);
//   s->submit(pcm, bytes);   // starts playing with the first piece
//   s->setPaused(true);
//
// Safe to use from one thread other than the one that made it (the music player).
#pragma once

#include "platform/dsound/SoundTypes.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::dsound
{
struct DeviceCore;

class StreamBuffer
{
public:
    static constexpr u32 maxQueuedMilliseconds = 2000;

    ~StreamBuffer();
    StreamBuffer(const StreamBuffer&) = delete;
    StreamBuffer& operator=(const StreamBuffer&) = delete;

    // Queues a piece (whole sample frames) and keeps playing; false when the queue is full
    // or the mixer refused it.
    bool submit(const void* data, u32 bytes);
    // Sound still queued and not yet played, in milliseconds.
    u32 getQueuedMilliseconds();
    bool setPaused(bool paused);
    bool isPaused() const { return paused; }
    bool setVolume(i32 volume);
    i32 getVolume() const { return volume; }
    // Drops everything queued.
    void flush();
    // Playing now (false while paused or starved).
    bool isPlaying();
    // Placed in the listener's space (mono streams only) instead of played as it is.
    bool setPositional(bool on);
    bool isPositional() const { return positional; }
    void setPosition(const Vector3& position);
    void setVelocity(const Vector3& velocity);
    void setDistances(float minDistance, float maxDistance);
    // Playback rate as a ratio of the stream's own (0.001 at least).
    void setPitch(float ratio);
    WaveFormat getFormat() const { return format; }

private:
    friend class Device;
    StreamBuffer(std::shared_ptr<DeviceCore> core, const WaveFormat& format, int alFormat);
    bool createVoice(std::string& error);
    void reclaimPlayed();
    u32 millisecondsOf(u32 frames) const;

    std::shared_ptr<DeviceCore> core;
    WaveFormat format;
    int alFormat = 0;
    unsigned source = 0;
    std::vector<unsigned> freeBlocks;
    std::vector<std::pair<unsigned, u32>> queued; // block, frames
    u32 queuedFrames = 0;
    i32 volume = 0;
    bool paused = false;
    bool positional = false;
    mutable std::mutex mutex;
};
} // namespace platform::dsound
