// The sound listener: the single listener of the sound device, placed a few times a second
// at the local player's camera. Setters keep the value and pass it on deferred; commit
// applies every deferred listener and 3D source change of an update at once. Without a
// listener interface (init not run or failed) setters and commit do nothing.
//
//   createListener();
//   if (!getSoundListener()->init()) deleteListener();
//   getSoundListener()->setPosition(&camera);
//   getSoundListener()->commit();
#pragma once

#include "foundation/MathTypes.h"

namespace platform::dsound
{
class Listener;
class Device;
} // namespace platform::dsound

namespace vesk::tyr3::sound
{
class SoundListener
{
public:
    virtual ~SoundListener() = default;

    // Takes the listener of the sound device's output; false when there is none.
    virtual bool init();
    virtual void setDopplerFactor(float factor);
    virtual void setDistanceFactor(float factor);
    virtual void setRolloffFactor(float factor);
    virtual void setOrientation(const Vec3* front, const Vec3* top);
    virtual void setPosition(const Vec3* position);
    virtual void setVelocity(const Vec3* velocity);
    virtual float getDopplerFactor();
    virtual float getDistanceFactor();
    virtual float getRolloffFactor();
    virtual void getOrientation(Vec3* front, Vec3* top);
    virtual void getPosition(Vec3* position);
    virtual void getVelocity(Vec3* velocity);
    virtual void commit();

private:
    platform::dsound::Listener* live() const;

    platform::dsound::Listener* listener = nullptr;
    platform::dsound::Device* output = nullptr;
    float dopplerFactor = 0.0f;
    float distanceFactor = 1.0f;
    float rolloffFactor = 1.0f;
    Vec3 position;
    Vec3 velocity;
    Vec3 front;
    Vec3 top;
};

// The process-wide listener: true when it exists afterwards.
bool createListener();
// Frees the listener and clears the pointer (also when none exists).
void deleteListener();
SoundListener* getSoundListener();
} // namespace vesk::tyr3::sound
