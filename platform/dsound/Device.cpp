#include "platform/dsound/Device.h"

#include "platform/dsound/Buffer.h"
#include "platform/dsound/DeviceCore.h"
#include "platform/dsound/StreamBuffer.h"
#include "platform/win32/ResidentLibrary.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/alext.h>

#include <cmath>
#include <cstdlib>
#include <mutex>

namespace platform::dsound
{
namespace
{
// ALSA's error reporter (snd_lib_error_handler_t).
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error,
                                  const char* format, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler);

void dropAlsaError(const char*, int, const char*, int, const char*, ...) {}

// OpenAL Soft and the ALSA library it loads print their own errors to the terminal, a dozen
// lines on a machine without a sound card; the caller reports a missing output once, in
// its own words. OpenAL Soft reads its log level at its first call; ALSA reports through a
// handler, replaced in the one ALSA library of the process (OpenAL Soft opens that same
// one, when ALSA is there at all). A log level the user set keeps both talking; the one this
// program set is marked, so that a relaunched run, which inherits it, is quiet too.
constexpr const char* QuietMark = "KV2031_QUIET_SOUND_LIBRARIES";

void quietenSoundLibraries()
{
    static std::once_flag once;
    std::call_once(
        once,
        []
        {
            if (std::getenv("ALSOFT_LOGLEVEL") && !std::getenv(QuietMark)) return;
            ::setenv("ALSOFT_LOGLEVEL", "0", 1);
            ::setenv(QuietMark, "1", 1);
            if (auto set = reinterpret_cast<AlsaSetErrorHandler>(
                    platform::win32::residentLibraryFunction("libasound.so.2", "snd_lib_error_set_handler")))
                set(&dropAlsaError);
        });
}

// Secondary buffers play from 100 Hz to 100 kHz.
constexpr u32 minSampleRate = 100;
constexpr u32 maxSampleRate = 100000;
// Mixing rates a device accepts.
constexpr u32 lowestMixRate = 8000;
constexpr u32 highestMixRate = 192000;
// Speed of sound in metres per second at a distance factor of 1.
constexpr float metresPerSecond = 343.3f;

std::string alcErrorText(ALCdevice* device)
{
    const ALCchar* text = alcGetString(device, alcGetError(device));
    return text ? text : "unknown error";
}

bool makeContext(DeviceCore& core, const ALCint* attributes, std::string& error)
{
    core.context = alcCreateContext(core.device, attributes);
    if (!core.context)
    {
        error = "cannot create a sound context: " + alcErrorText(core.device);
        return false;
    }
    std::lock_guard<std::mutex> guard(core.mutex);
    core.makeCurrent();
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    core.applyListener();
    return true;
}
} // namespace

float gainOfVolume(i32 volume)
{
    if (volume <= VolumeMin) return 0.0f;
    if (volume >= VolumeMax) return 1.0f;
    return std::pow(10.0f, float(volume) / 2000.0f);
}

int alFormatOf(u32 channels, u32 bitsPerSample)
{
    if (channels == 1 && bitsPerSample == 8) return AL_FORMAT_MONO8;
    if (channels == 1 && bitsPerSample == 16) return AL_FORMAT_MONO16;
    if (channels == 2 && bitsPerSample == 8) return AL_FORMAT_STEREO8;
    if (channels == 2 && bitsPerSample == 16) return AL_FORMAT_STEREO16;
    return 0;
}

// ---- DeviceCore

DeviceCore::~DeviceCore()
{
    if (context)
    {
        if (alcGetCurrentContext() == context) alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
    }
    if (device) alcCloseDevice(device);
}

void DeviceCore::makeCurrent()
{
    if (context && alcGetCurrentContext() != context) alcMakeContextCurrent(context);
}

void DeviceCore::applyListener()
{
    float v[6];
    toAl(applied.position, v);
    alListenerfv(AL_POSITION, v);
    toAl(applied.velocity, v);
    alListenerfv(AL_VELOCITY, v);
    toAl(applied.front, v);
    toAl(applied.top, v + 3);
    alListenerfv(AL_ORIENTATION, v);
    alDopplerFactor(applied.dopplerFactor >= 0.0f ? applied.dopplerFactor : 0.0f);
    if (applied.distanceFactor > 0.0f) alSpeedOfSound(metresPerSecond / applied.distanceFactor);
}

void DeviceCore::commit()
{
    alDeferUpdatesSOFT();
    const bool listenerMoved = listenerPending;
    if (listenerPending)
    {
        applied = next;
        listenerPending = false;
        applyListener();
    }
    for (Buffer* b : pendingBuffers)
        b->commit();
    pendingBuffers.clear();
    if (listenerMoved)
    {
        for (Buffer* b : buffers3D)
        {
            if (b->source) alSourcef(b->source, AL_ROLLOFF_FACTOR, applied.rolloffFactor);
            b->updateMute();
        }
    }
    alProcessUpdatesSOFT();
}

// ---- Listener

namespace
{
template <class Change> void changeListener(DeviceCore& core, Apply apply, Change change)
{
    CoreLock lock(core);
    change(core.next);
    core.listenerPending = true;
    if (apply == Apply::Immediate) core.commit();
}
} // namespace

void Listener::setDopplerFactor(float factor, Apply apply)
{
    changeListener(core, apply, [&](ListenerParams& p) { p.dopplerFactor = factor; });
}

void Listener::setDistanceFactor(float factor, Apply apply)
{
    changeListener(core, apply, [&](ListenerParams& p) { p.distanceFactor = factor; });
}

void Listener::setRolloffFactor(float factor, Apply apply)
{
    changeListener(core, apply, [&](ListenerParams& p) { p.rolloffFactor = factor; });
}

void Listener::setOrientation(const Vector3& front, const Vector3& top, Apply apply)
{
    changeListener(core, apply,
                   [&](ListenerParams& p)
                   {
                       p.front = front;
                       p.top = top;
                   });
}

void Listener::setPosition(const Vector3& position, Apply apply)
{
    changeListener(core, apply, [&](ListenerParams& p) { p.position = position; });
}

void Listener::setVelocity(const Vector3& velocity, Apply apply)
{
    changeListener(core, apply, [&](ListenerParams& p) { p.velocity = velocity; });
}

float Listener::getDopplerFactor() const
{
    std::lock_guard<std::mutex> guard(core.mutex);
    return core.next.dopplerFactor;
}

float Listener::getDistanceFactor() const
{
    std::lock_guard<std::mutex> guard(core.mutex);
    return core.next.distanceFactor;
}

float Listener::getRolloffFactor() const
{
    std::lock_guard<std::mutex> guard(core.mutex);
    return core.next.rolloffFactor;
}

void Listener::getOrientation(Vector3& front, Vector3& top) const
{
    std::lock_guard<std::mutex> guard(core.mutex);
    front = core.next.front;
    top = core.next.top;
}

Vector3 Listener::getPosition() const
{
    std::lock_guard<std::mutex> guard(core.mutex);
    return core.next.position;
}

Vector3 Listener::getVelocity() const
{
    std::lock_guard<std::mutex> guard(core.mutex);
    return core.next.velocity;
}

// ---- Device

Device::Device(std::shared_ptr<DeviceCore> core) : core(std::move(core)), theListener(*this->core) {}

Device::~Device() = default;

std::unique_ptr<Device> Device::create(std::string& error, const std::string& name)
{
    quietenSoundLibraries();
    auto core = std::make_shared<DeviceCore>();
    core->device = alcOpenDevice(name.empty() ? nullptr : name.c_str());
    if (!core->device)
    {
        error = name.empty() ? "no sound output device" : "no sound output device named " + name;
        return nullptr;
    }
    if (!makeContext(*core, nullptr, error)) return nullptr;
    return std::unique_ptr<Device>(new Device(std::move(core)));
}

std::unique_ptr<Device> Device::createLoopback(u32 rate, std::string& error)
{
    if (rate < lowestMixRate || rate > highestMixRate)
    {
        error = "mixing rate " + std::to_string(rate) + " out of range";
        return nullptr;
    }
    quietenSoundLibraries();
    auto core = std::make_shared<DeviceCore>();
    core->loopback = true;
    core->device = alcLoopbackOpenDeviceSOFT(nullptr);
    if (!core->device)
    {
        error = "cannot open a loopback sound device";
        return nullptr;
    }
    // Plain stereo panning without limiter, so that levels can be measured.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                 ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_SHORT_SOFT,
                                 ALC_FREQUENCY,
                                 ALCint(rate),
                                 ALC_HRTF_SOFT,
                                 ALC_FALSE,
                                 ALC_OUTPUT_LIMITER_SOFT,
                                 ALC_FALSE,
                                 0};
    if (!makeContext(*core, attributes, error)) return nullptr;
    return std::unique_ptr<Device>(new Device(std::move(core)));
}

std::string Device::getName() const
{
    const ALCchar* name = alcGetString(core->device, ALC_DEVICE_SPECIFIER);
    return name ? name : "";
}

bool Device::isLoopback() const
{
    return core->loopback;
}

DeviceCaps Device::getCaps() const
{
    DeviceCaps caps;
    caps.minSecondarySampleRate = minSampleRate;
    caps.maxSecondarySampleRate = maxSampleRate;
    return caps;
}

bool Device::setPrimaryFormat(u32 samplesPerSec, std::string& error)
{
    if (samplesPerSec < lowestMixRate || samplesPerSec > highestMixRate)
    {
        error = "mixing rate " + std::to_string(samplesPerSec) + " out of range";
        return false;
    }
    std::lock_guard<std::mutex> guard(core->mutex);
    ALCboolean ok;
    if (core->loopback)
    {
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                     ALC_STEREO_SOFT,
                                     ALC_FORMAT_TYPE_SOFT,
                                     ALC_SHORT_SOFT,
                                     ALC_FREQUENCY,
                                     ALCint(samplesPerSec),
                                     ALC_HRTF_SOFT,
                                     ALC_FALSE,
                                     ALC_OUTPUT_LIMITER_SOFT,
                                     ALC_FALSE,
                                     0};
        ok = alcResetDeviceSOFT(core->device, attributes);
    }
    else
    {
        const ALCint attributes[] = {ALC_FREQUENCY, ALCint(samplesPerSec), 0};
        ok = alcResetDeviceSOFT(core->device, attributes);
    }
    if (!ok)
    {
        error = "the sound device refused the mixing rate: " + alcErrorText(core->device);
        return false;
    }
    return true;
}

WaveFormat Device::getPrimaryFormat() const
{
    ALCint rate = 0;
    alcGetIntegerv(core->device, ALC_FREQUENCY, 1, &rate);
    WaveFormat f;
    f.formatTag = FormatPcm;
    f.channels = 2;
    f.samplesPerSec = u32(rate);
    f.bitsPerSample = 16;
    f.blockAlign = 4;
    f.avgBytesPerSec = f.samplesPerSec * 4;
    return f;
}

void Device::commitDeferredSettings()
{
    CoreLock lock(*core);
    core->commit();
}

bool Device::renderSamples(std::int16_t* out, u32 frames)
{
    if (!core->loopback || !out) return false;
    std::lock_guard<std::mutex> guard(core->mutex);
    alcRenderSamplesSOFT(core->device, out, ALCsizei(frames));
    return true;
}
} // namespace platform::dsound
