// A secondary sound buffer: a block of samples played by its own mixer voice, made when
// the buffer first plays (buffers that never play hold no voice). 2D buffers have
// volume, pan and frequency; 3D buffers are placed in the listener's space (position,
// velocity, distances and sound cone) and are mixed mono. Duplicates share one copy of the
// samples and play independently.
//
//   BufferDesc desc{BufferCtrlVolume | BufferCtrlPan, bytes, format};
//   std::unique_ptr<Buffer> b = device->createBuffer(desc, error);
//   u8* data; u32 size;
//   if (b->lock(data, size)) { std::memcpy(data, samples, size); b->unlock(); }
//   b->play(PlayLooping);
//
// Positions are in bytes of the buffer's format. Stop keeps the position; play resumes there.
#pragma once

#include "platform/dsound/SoundTypes.h"

#include <memory>
#include <string>

namespace platform::dsound
{
struct DeviceCore;
struct SampleBlock;

struct BufferDesc
{
    u32 flags = 0;
    u32 bufferBytes = 0;
    WaveFormat format;
};

class Buffer
{
public:
    ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    // ---- samples
    // The whole buffer for writing; unlock hands the bytes to the mixer. Fails while any
    // buffer sharing the samples plays.
    bool lock(u8*& data, u32& bytes);
    bool unlock();
    u32 getSize() const;
    WaveFormat getFormat() const;
    u32 getFlags() const { return flags; }
    bool is3D() const { return (flags & BufferCtrl3D) != 0; }

    // ---- playing
    bool play(u32 playFlags);
    bool stop();
    // StatusPlaying and StatusLooping bits.
    u32 getStatus() const;
    bool setCurrentPosition(u32 byteOffset);
    u32 getCurrentPosition() const;

    // ---- 2D and common controls
    bool setVolume(i32 volume);
    i32 getVolume() const { return volume; }
    bool setPan(i32 pan);
    i32 getPan() const { return pan; }
    // FrequencyOriginal plays at the sample's own rate.
    bool setFrequency(u32 hertz);
    u32 getFrequency() const;

    // ---- 3D controls (3D buffers only; false otherwise)
    bool setPosition(const Vector3& position, Apply apply);
    bool setVelocity(const Vector3& velocity, Apply apply);
    bool setMinDistance(float distance, Apply apply);
    bool setMaxDistance(float distance, Apply apply);
    bool setConeAngles(u32 insideDegrees, u32 outsideDegrees, Apply apply);
    bool setConeOrientation(const Vector3& orientation, Apply apply);
    bool setConeOutsideVolume(i32 volume, Apply apply);
    Vector3 getPosition() const;
    Vector3 getVelocity() const;
    float getMinDistance() const;
    float getMaxDistance() const;
    void getConeAngles(u32& inside, u32& outside) const;
    Vector3 getConeOrientation() const;
    i32 getConeOutsideVolume() const;

    // Settings of a 3D buffer: what the mixer has, and what the next commit gives it.
    struct Params3D
    {
        Vector3 position;
        Vector3 velocity;
        float minDistance = 1.0f;
        float maxDistance = 1.0e9f;
        u32 coneInside = 360;
        u32 coneOutside = 360;
        Vector3 coneOrientation{0.0f, 0.0f, 1.0f};
        i32 coneOutsideVolume = 0;
    };

private:
    friend class Device;
    friend struct DeviceCore;
    Buffer(std::shared_ptr<DeviceCore> core, std::shared_ptr<SampleBlock> samples, u32 flags);
    void attach();
    // The mixer voice is made when the buffer first plays; false when none is free.
    bool ensureVoice();
    void applyGain();
    void applyPitch();
    void applyPan();
    void apply3D();
    // Called by the device when deferred settings are committed or the listener moved.
    void commit();
    void updateMute();
    // Changes the next settings, and the mixer's too unless deferred.
    template <class Change> bool change3D(Apply apply, Change change);

    std::shared_ptr<DeviceCore> core;
    std::shared_ptr<SampleBlock> samples;
    u32 flags = 0;
    unsigned source = 0;
    i32 volume = 0;
    i32 pan = 0;
    u32 frequency = FrequencyOriginal;
    u32 startFrame = 0; // position set before the voice exists
    bool muted = false;
    bool pending = false;
    Params3D applied;
    Params3D next;
};
} // namespace platform::dsound
