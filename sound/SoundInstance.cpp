/*
 * Drives one sound source of a kind chosen at load: plain 2D, plain 3D or streamed 3D. Volume,
 * position and velocity are only stored by their setters and reach the source in update; pan,
 * frequency and the distance limits go straight to the source, so they have no effect before load.
 * Pitch is worked out in update from a random offset and the controllers handed over for that
 * update.
 */
#include "sound/SoundInstance.h"

#include "foundation/Random.h"
#include "platform/dsound/SoundTypes.h"
#include "sound/PatchTable.h"
#include "sound/SoundBuffer2D.h"
#include "sound/SoundControllers.h"
#include "sound/StreamedSound.h"

#include <limits>

namespace vesk::tyr3::sound
{
// The largest float exceeds any ordinary interval, so the first update with controllers applies
// them at once.
SoundInstance::SoundInstance() : pitchTimer(std::numeric_limits<f32>::max()) {}

SoundInstance::~SoundInstance()
{
    dropSource();
}

void SoundInstance::dropSource()
{
    if (source)
    {
        // The other three pointers are views of this same object, so it is deleted once and all
        // four are cleared together.
        source->release();
        delete source;
    }
    source = nullptr;
    source3D = nullptr;
    source2D = nullptr;
    sourceStreamed = nullptr;
}

void SoundInstance::setVolume(f32 v)
{
    volume = v > 1.0f ? 1.0f : (v > 0.0f ? v : 0.0f); // NaN becomes 0
}

void SoundInstance::setRandomPitchRange(f32 down, f32 up)
{
    randomPitchDown = down;
    randomPitchUp = up;
}

void SoundInstance::setFrequency(u32 hz)
{
    if (source) source->setFrequency(f32(hz));
}

u32 SoundInstance::getFrequency()
{
    return source ? source->getFrequency() : 0;
}

bool SoundInstance::isPlaying()
{
    return source && source->isPlaying();
}

void SoundInstance::setPan(f32 pan)
{
    if (!is3D && source2D) source2D->setPan(pan);
}

f32 SoundInstance::getPan()
{
    return !is3D && source2D ? source2D->getPan() : 0.0f;
}

void SoundInstance::setMinDistance(f32 d)
{
    if (is3D && source3D) source3D->setMinDistance(d);
}

f32 SoundInstance::getMinDistance()
{
    return is3D && source3D ? source3D->getMinDistance() : 0.0f;
}

void SoundInstance::setMaxDistance(f32 d)
{
    if (is3D && source3D) source3D->setMaxDistance(d);
}

f32 SoundInstance::getMaxDistance()
{
    return is3D && source3D ? source3D->getMaxDistance() : 0.0f;
}

void SoundInstance::setTerminateFlags(u32 f)
{
    // Must come before the conflict test: time with distance (0x18) becomes plain time (0x8) on a
    // non-positional instance, but is ignored on a positional one. Until load sets is3D, an
    // instance counts as non-positional.
    if (!is3D) f &= ~u32(TerminateByDistance);
    if ((f & TerminateByTime) && (f & TerminateByDistance)) return;
    terminateFlags = f & (TerminateByTime | TerminateByDistance | TerminateByPriority);
}

void SoundInstance::setLocationFlags(u32 f)
{
    if ((f & LocationHardware) && (f & LocationSoftware)) return;
    locationFlags = f & (LocationHardware | LocationSoftware);
}

bool SoundInstance::play(bool loop)
{
    if (!source) return false;
    looping = loop ? 1 : 0;
    return source->play(locationFlags | terminateFlags | (loop ? u32(platform::dsound::PlayLooping) : 0u));
}

bool SoundInstance::stop()
{
    if (!source) return false;
    switch (stopMode)
    {
    case 0:
        source->stop(false);
        break;
    case 1:
        source->stop(true);
        break;
    // Played again without the looping flag; a source that has already stopped is not restarted.
    case 2:
        // Let the sample run to its natural end.
        if (source->isPlaying()) source->play(locationFlags | terminateFlags);
        break;
    default:
        break;
    }
    return true;
}

void SoundInstance::update(f32 dt)
{
    if (!source) return;
    const bool playing = source->isPlaying();
    // Each update while silent rearms the draw, so the last offset drawn before the sound starts
    // holds for as long as it plays.
    if (!playing)
    {
        pitch = 1.0f;
        randomPitchDrawn = false;
    }
    if (!randomPitchDrawn)
    {
        const f32 r = f32(crtRand());
        randomPitchDrawn = true;
        // Maps the draw onto [-down, +up]: with down 0.1 and up 0.2, a draw of 0 gives -0.1 and
        // 32767 gives 0.2.
        randomPitchOffset = (randomPitchUp + randomPitchDown) * r * (1.0f / 32767.0f) - randomPitchDown;
        pitch += randomPitchOffset;
    }
    if (pitchControllers)
    {
        pitchTimer += dt;
        if (pitchTimer > getPitchInterval() || !playing)
        {
            // Restarts from 1 so that the controllers' factors do not compound over updates; the
            // random offset must then be added again. Between intervals the last pitch stays in
            // use.
            pitch = 1.0f;
            pitchControllers->apply(pitch);
            pitchTimer = 0.0f;
            pitch += randomPitchOffset;
        }
        pitchControllers = nullptr;
    }
    source->setPitch(pitch);
    // The master volume is read at each update, so a change also reaches sounds already playing.
    source->setVolume(getSoundMasterVolume() * volume);
    if (is3D && source3D)
    {
        source3D->setPosition(position.x, position.y, position.z);
        source3D->setVelocity(velocity.x, velocity.y, velocity.z);
    }
    if (streamed && sourceStreamed) sourceStreamed->update();
}

bool SoundInstance::load(const std::string& name, bool positional, bool loop)
{
    if (name.empty()) return false;
    if (source) return name == sampleName && u8(positional) == is3D && u8(loop) == streamed;
    is3D = positional ? 1 : 0;
    // Holds the loop request even for a non-positional sound, which gets no streamed source; the
    // repeat check above compares against it.
    streamed = loop ? 1 : 0;
    if (!positional)
    {
        // The cast is unchecked and relies on create2DSource making a SoundBuffer2D.
        auto* s = static_cast<SoundBuffer2D*>(create2DSource());
        source = source2D = s;
    }
    else if (loop)
    {
        StreamedSound* s = createStreamedSource();
        source = source3D = sourceStreamed = s;
    }
    else
    {
        ISoundSource3D* s = create3DSource();
        source = source3D = s;
    }
    if (!source || !source->load(name))
    {
        // Leaves no source behind, so load can be tried again, even with another name or other
        // flags.
        dropSource();
        return false;
    }
    if (is3D)
    {
        // Overwrites any position or velocity set earlier, so callers set these after load. The
        // distance limits need the source to be in place already.
        setPosition(Vec3());
        setVelocity(Vec3());
        setMinDistance(1.0f);
        setMaxDistance(1000000000.0f);
    }
    sampleName = name;
    return true;
}
} // namespace vesk::tyr3::sound
