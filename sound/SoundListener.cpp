/*
 * Keeps the last accepted placement and factors of the one process-wide listener and forwards them
 * to the DirectSound listener that init took from the current output. Each setter first asks live
 * whether that output is still the device's own, so after a change of device the calls are ignored
 * until init runs again. Forwarded values are deferred and take effect with commit. createListener
 * must come before getSoundListener is used, and init before the first setter.
 */
#include "sound/SoundListener.h"

#include "platform/dsound/Device.h"
#include "sound/OutputVectors.h"
#include "sound/SoundDevice.h"

#include <new>

namespace vesk::tyr3::sound
{
namespace
{
SoundListener* theSoundListener = nullptr;

} // namespace

// Only compares the stored output pointer and never follows it, since the object behind it may be
// gone. The other methods may use output and listener only after this returned non-null.
platform::dsound::Listener* SoundListener::live() const
{
    // The output may have gone with its device; the listener then acts as if it had none.
    ISoundDevice* device = getSoundDevice();
    return device && output && device->getDirectSound() == output ? listener : nullptr;
}

bool SoundListener::init()
{
    ISoundDevice* device = getSoundDevice();
    output = device ? device->getDirectSound() : nullptr;
    listener = output ? &output->listener() : nullptr;
    return listener != nullptr;
}

void SoundListener::setDopplerFactor(float factor)
{
    // A rejected call leaves the stored value alone too, so the getter keeps answering the last
    // value that was passed on.
    if (!live()) return;
    dopplerFactor = factor;
    listener->setDopplerFactor(factor, deferredApply);
}

void SoundListener::setDistanceFactor(float factor)
{
    if (!live()) return;
    distanceFactor = factor;
    listener->setDistanceFactor(factor, deferredApply);
}

void SoundListener::setRolloffFactor(float factor)
{
    if (!live()) return;
    rolloffFactor = factor;
    listener->setRolloffFactor(factor, deferredApply);
}

void SoundListener::setOrientation(const Vec3* f, const Vec3* t)
{
    // Both vectors are needed: with one null, neither is changed.
    if (!live() || !f || !t) return;
    front = *f;
    top = *t;
    listener->setOrientation(outputVector(front), outputVector(top), deferredApply);
}

void SoundListener::setPosition(const Vec3* p)
{
    if (!live() || !p) return;
    position = *p;
    listener->setPosition(outputVector(position), deferredApply);
}

void SoundListener::setVelocity(const Vec3* v)
{
    if (!live() || !v) return;
    velocity = *v;
    listener->setVelocity(outputVector(velocity), deferredApply);
}

float SoundListener::getDopplerFactor()
{
    return dopplerFactor;
}

float SoundListener::getDistanceFactor()
{
    return distanceFactor;
}

float SoundListener::getRolloffFactor()
{
    return rolloffFactor;
}

void SoundListener::getOrientation(Vec3* f, Vec3* t)
{
    if (f) *f = front;
    if (t) *t = top;
}

void SoundListener::getPosition(Vec3* p)
{
    if (p) *p = position;
}

void SoundListener::getVelocity(Vec3* v)
{
    if (v) *v = velocity;
}

void SoundListener::commit()
{
    if (live()) output->commitDeferredSettings();
}

bool createListener()
{
    if (theSoundListener) return true;
    theSoundListener = new (std::nothrow) SoundListener;
    return theSoundListener != nullptr;
}

void deleteListener()
{
    delete theSoundListener;
    theSoundListener = nullptr;
}

SoundListener* getSoundListener()
{
    return theSoundListener;
}
} // namespace vesk::tyr3::sound
