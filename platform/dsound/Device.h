// The sound device: one OpenAL Soft output device with its context, the single 3D listener,
// and the factory of sample buffers and stream buffers. Everything made from a device keeps
// the device's internals alive, so buffers may outlive the Device object.
//
//   std::string error;
//   std::unique_ptr<Device> device = Device::create(error);   // null: no output, see error
//   device->setPrimaryFormat(44100, error);
//   std::unique_ptr<Buffer> b = device->createBuffer(desc, error);
//   device->listener().setPosition({0, 0, 0}, Apply::Deferred);
//   device->commitDeferredSettings();
//
// Headless: OpenAL Soft's own settings choose its output (ALSOFT_DRIVERS=null for none, a
// configuration file naming the wave-file writer); a loopback device mixes on request into
// memory (renderSamples), so tests can look at what would be heard.
#pragma once

#include "platform/dsound/SoundTypes.h"

#include <memory>
#include <string>

namespace platform::dsound
{
class Buffer;
class StreamBuffer;
struct DeviceCore;
struct BufferDesc;

// The single listener of a device. Setters store the value and pass it on now or at the
// next commit; getters answer the last value given.
class Listener
{
public:
    void setDopplerFactor(float factor, Apply apply);
    // Metres per vector unit (scales the speed of sound).
    void setDistanceFactor(float factor, Apply apply);
    // Roll-off of every 3D buffer.
    void setRolloffFactor(float factor, Apply apply);
    void setOrientation(const Vector3& front, const Vector3& top, Apply apply);
    void setPosition(const Vector3& position, Apply apply);
    void setVelocity(const Vector3& velocity, Apply apply);

    float getDopplerFactor() const;
    float getDistanceFactor() const;
    float getRolloffFactor() const;
    void getOrientation(Vector3& front, Vector3& top) const;
    Vector3 getPosition() const;
    Vector3 getVelocity() const;

private:
    friend class Device;
    explicit Listener(DeviceCore& core) : core(core) {}
    DeviceCore& core;
};

class Device
{
public:
    // Opens the default output (or the one named); null with the reason when there is none.
    static std::unique_ptr<Device> create(std::string& error, const std::string& name = {});
    // A device that mixes 16-bit stereo at the rate only when renderSamples asks.
    static std::unique_ptr<Device> createLoopback(u32 rate, std::string& error);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Name of the output OpenAL opened.
    std::string getName() const;
    DeviceCaps getCaps() const;
    // Mixing rate of the output; the device may settle on another rate than asked.
    bool setPrimaryFormat(u32 samplesPerSec, std::string& error);
    // 16-bit stereo PCM at the mixing rate.
    WaveFormat getPrimaryFormat() const;

    // A secondary buffer of the description's size and format, silent until filled.
    std::unique_ptr<Buffer> createBuffer(const BufferDesc& desc, std::string& error);
    // A new buffer sharing the samples of another (no copy), with its own play state.
    std::unique_ptr<Buffer> duplicateBuffer(const Buffer& original, std::string& error);
    // A buffer fed piece by piece (PCM 8 or 16 bit, mono or stereo).
    std::unique_ptr<StreamBuffer> createStreamBuffer(const WaveFormat& format, std::string& error);

    Listener& listener() { return theListener; }
    // Applies every deferred listener and 3D buffer change at once.
    void commitDeferredSettings();

    // Loopback devices only: mixes frames of 16-bit stereo into out (2 x frames values).
    bool renderSamples(std::int16_t* out, u32 frames);
    bool isLoopback() const;

private:
    explicit Device(std::shared_ptr<DeviceCore> core);
    std::shared_ptr<DeviceCore> core;
    Listener theListener;
};
} // namespace platform::dsound
