// Internals of a sound device shared by the device, its listener and its buffers: the
// OpenAL device and context, the listener's settings and the 3D buffers that commits and
// listener moves reach. Private to the layer.
#pragma once

#include "platform/dsound/Buffer.h"
#include "platform/dsound/SoundTypes.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <mutex>
#include <set>

namespace platform::dsound
{
struct ListenerParams
{
    float dopplerFactor = 1.0f;
    float distanceFactor = 1.0f;
    float rolloffFactor = 1.0f;
    Vector3 front{0.0f, 0.0f, 1.0f};
    Vector3 top{0.0f, 1.0f, 0.0f};
    Vector3 position;
    Vector3 velocity;
};

struct DeviceCore
{
    ~DeviceCore();

    // Makes this device's context the current one; call with the mutex held.
    void makeCurrent();
    void applyListener();
    // Applies the pending listener and buffer settings; call with the mutex held.
    void commit();

    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool loopback = false;
    std::mutex mutex;
    ListenerParams applied;
    ListenerParams next;
    bool listenerPending = false;
    std::set<Buffer*> buffers3D;
    std::set<Buffer*> pendingBuffers;
};

// The mutex held and the context current for the scope.
class CoreLock
{
public:
    explicit CoreLock(DeviceCore& core) : guard(core.mutex) { core.makeCurrent(); }

private:
    std::lock_guard<std::mutex> guard;
};

// Engine vectors are left-handed (z ahead), OpenAL's right-handed (-z ahead).
inline void toAl(const Vector3& v, float out[3])
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}

// The OpenAL format of PCM with that many channels and bits, or 0.
int alFormatOf(u32 channels, u32 bitsPerSample);
} // namespace platform::dsound
