// Sound sources: one playable sample behind a small interface, owned and driven by a sound
// patch instance (play, stop, gain, pitch and, for positional sources, place and distances).
// Gains are linear (1 full), pitches are ratios (2 an octave up); the sources turn them into
// the output's hundredths of a decibel and hertz.
//
//   ISoundSource3D* s = create3DSource();
//   if (!s->load("sound/engine.wav")) { delete s; return; }
//   s->setPosition(x, y, z); s->setVolume(0.5f); s->play(PlayLooping);
#pragma once

#include "foundation/MathTypes.h"
#include "sound/WaveFile.h"

#include <string>

namespace vesk::tyr3::sound
{
class ISoundSource
{
public:
    virtual ~ISoundSource() = default;
    // Must come first; a source whose load failed is deleted by its owner.
    virtual bool load(std::string fileName) = 0;
    // PlayLooping with a play location (PlayLocHardware, PlayLocSoftware or neither).
    virtual bool play(u32 playFlags) = 0;
    virtual bool stop(bool rewind) = 0;
    virtual bool isPlaying() = 0;
    virtual bool isLooping() = 0;
    // Drops the output buffer; always true.
    virtual bool release() = 0;
    virtual void setVolume(float gain) = 0;
    virtual void setPitch(float ratio) = 0;
    // Absolute playback rate, passed on unclamped.
    virtual void setFrequency(float hertz) = 0;
    virtual float getVolume() = 0;
    virtual float getPitch() = 0;
    virtual float getPitchOctaves() = 0;
    virtual u32 getFrequency() = 0;
    virtual bool setPlayPosition(u32 byteOffset) = 0;
    virtual u32 getPlayPosition() = 0;
    virtual bool getFormat(WaveFormat* out) = 0;
};

class ISoundSource3D : public ISoundSource
{
public:
    virtual void setPosition(float x, float y, float z) = 0;
    virtual void setVelocity(float x, float y, float z) = 0;
    virtual void getPosition(Vec3* out) = 0;
    virtual void getVelocity(Vec3* out) = 0;
    virtual void setMaxDistance(float distance) = 0;
    virtual float getMaxDistance() = 0;
    virtual void setMinDistance(float distance) = 0;
    virtual float getMinDistance() = 0;
    virtual void setConeAngles(u32 inside, u32 outside) = 0;
    virtual bool getConeAngles(u32* inside, u32* outside) = 0;
    virtual void setConeOrientation(float x, float y, float z) = 0;
    virtual void getConeOrientation(Vec3* out) = 0;
    virtual void setConeOutsideVolume(float gain) = 0;
    virtual float getConeOutsideVolume() = 0;
};

// Hundredths of a decibel of a linear gain: ln(gain) x 865.617 truncated toward zero, within
// -10000 .. 0; a gain of 0 or less is silence (-10000).
i32 volumeOfGain(float gain);
// The output pan of a pan from -1 (left) to 1 (right): the attenuation of the other channel,
// ln(1 - |pan|) x 865.617 truncated, signed toward the louder side; +-10000 at the ends.
i32 panOfBalance(float pan);

// New sources, or null when out of memory.
ISoundSource* create2DSource();
ISoundSource3D* create3DSource();
} // namespace vesk::tyr3::sound
