// Sound instances: one voice of a sound patch. An instance owns one sound source, remembers
// the sample it was loaded from, and at every sound update the voice scheduler grants it,
// pushes its volume, pitch (random start pitch and pitch controllers), position and
// velocity into the source. Patches make them through createSoundInstance and hand them
// out by instance id; nobody else keeps one.
//
//   SoundInstance* v = createSoundInstance();
//   v->load("Sound/engine.wav", true, true);   // positional, looping: the streamed source
//   v->setPosition(tankPosition);
//   v->play(true);
//   v->update(dt);                               // once per sound update
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <string>

namespace vesk::tyr3::sound
{
class ControllerSet;
class ISoundSource;
class ISoundSource3D;
class SoundBuffer2D;
class StreamedSound;

// Play flags of the location family.
enum LocationFlags : u32
{
    LocationHardware = 0x2,
    LocationSoftware = 0x4,
};

// Play flags of the terminate-by family.
enum TerminateFlags : u32
{
    TerminateByTime = 0x8,
    TerminateByDistance = 0x10,
    TerminateByPriority = 0x20,
};

class ISoundInstance
{
public:
    // Own gain, kept in [0, 1].
    virtual void setVolume(f32 v) = 0;
    // How far the start pitch may fall below and rise above 1.
    virtual void setRandomPitchRange(f32 down, f32 up) = 0;
    // The pitch controllers for the next update only (not owned).
    virtual void setPitchControllers(ControllerSet* set) = 0;
    virtual void setFrequency(u32 hz) = 0;
    // 0 without a source.
    virtual u32 getFrequency() = 0;
    virtual bool isPlaying() = 0;
    // 0 Immediate, 1 ImmediateReset, 2 FinishSample.
    virtual void setStopMode(i32 mode) = 0;
    // Non-positional instances only.
    virtual void setPan(f32 pan) = 0;
    virtual f32 getPan() = 0;
    virtual void setPosition(const Vec3& p) = 0;
    virtual void getPosition(Vec3& p) = 0;
    virtual void setVelocity(const Vec3& v) = 0;
    // Positional instances only; the getters give 0 otherwise.
    virtual void setMinDistance(f32 d) = 0;
    virtual f32 getMinDistance() = 0;
    virtual void setMaxDistance(f32 d) = 0;
    virtual f32 getMaxDistance() = 0;
    virtual void setPriority(i32 p) = 0;
    virtual i32 getPriority() = 0;
    // A value with both time and distance set is ignored.
    virtual void setTerminateFlags(u32 f) = 0;
    // A value with both hardware and software set is ignored.
    virtual void setLocationFlags(u32 f) = 0;
    virtual ~ISoundInstance() = default;
    // False without a source.
    virtual bool play(bool loop) = 0;
    // By the stop mode; true whenever there is a source.
    virtual bool stop() = 0;
    virtual void update(f32 dt) = 0;
    // Loads once: the same name and flags again succeed without work, others fail.
    virtual bool load(const std::string& name, bool is3D, bool loop) = 0;
    // The distance to the listener the patch recorded.
    virtual void setDistance(f32 d) = 0;
    virtual f32 getDistance() = 0;
};

class SoundInstance final : public ISoundInstance
{
public:
    SoundInstance();
    ~SoundInstance() override;
    SoundInstance(const SoundInstance&) = delete;
    SoundInstance& operator=(const SoundInstance&) = delete;

    void setVolume(f32 v) override;
    void setRandomPitchRange(f32 down, f32 up) override;
    void setPitchControllers(ControllerSet* set) override { pitchControllers = set; }
    void setFrequency(u32 hz) override;
    u32 getFrequency() override;
    bool isPlaying() override;
    void setStopMode(i32 mode) override { stopMode = mode; }
    void setPan(f32 pan) override;
    f32 getPan() override;
    void setPosition(const Vec3& p) override { position = p; }
    void getPosition(Vec3& p) override { p = position; }
    void setVelocity(const Vec3& v) override { velocity = v; }
    void setMinDistance(f32 d) override;
    f32 getMinDistance() override;
    void setMaxDistance(f32 d) override;
    f32 getMaxDistance() override;
    void setPriority(i32 p) override { priority = p; }
    i32 getPriority() override { return priority; }
    void setTerminateFlags(u32 f) override;
    void setLocationFlags(u32 f) override;
    bool play(bool loop) override;
    bool stop() override;
    void update(f32 dt) override;
    bool load(const std::string& name, bool is3D, bool loop) override;
    void setDistance(f32 d) override { distance = d; }
    f32 getDistance() override { return distance; }

    f32 getVolume() const { return volume; }
    f32 getPitch() const { return pitch; }
    u32 getTerminateFlags() const { return terminateFlags; }
    u32 getLocationFlags() const { return locationFlags; }
    const std::string& getSampleName() const { return sampleName; }
    bool isStreamed() const { return streamed != 0; }
    // The source (null before a successful load).
    ISoundSource* getSource() const { return source; }

private:
    void dropSource();

    f32 volume = 1.0f;
    ControllerSet* pitchControllers = nullptr;
    f32 pitchTimer;
    f32 randomPitchDown = 0.0f;
    f32 randomPitchUp = 0.0f;
    f32 randomPitchOffset = 0.0f;
    bool randomPitchDrawn = false;
    f32 pitch = 1.0f;
    i32 stopMode = 1;
    u8 is3D = 0;
    f32 distance = 0.0f;
    Vec3 position;
    Vec3 velocity;
    i32 priority = 0;
    u32 terminateFlags = 0;
    u32 locationFlags = 0;
    ISoundSource* source = nullptr;
    // The same source seen through its kind (at most one is set).
    ISoundSource3D* source3D = nullptr;
    SoundBuffer2D* source2D = nullptr;
    StreamedSound* sourceStreamed = nullptr;
    std::string sampleName;
    u8 looping = 0;
    u8 streamed = 0;
};
} // namespace vesk::tyr3::sound
