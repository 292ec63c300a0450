/*
 * Wraps one duplicated sample buffer for both kinds of source and turns pitch ratios into playback
 * rates. Loading takes a buffer and a counted cache entry, the playback calls work on that buffer
 * alone, and destruction gives the count back. Without a buffer the calls do nothing harmful: they
 * return false or 0, or just store the pitch.
 */
#include "sound/SampleSource.h"

#include "platform/dsound/Buffer.h"
#include "sound/SoundDevice.h"

#include <cmath>

namespace vesk::tyr3::sound
{
template <class I> SampleSource<I>::~SampleSource()
{
    SampleCache::of(kind).drop(cacheEntry);
    buffer.reset();
}

template <class I> bool SampleSource<I>::load(std::string fileName)
{
    buffer = SampleCache::of(kind).load(fileName, cacheEntry);
    return buffer != nullptr;
}

template <class I> bool SampleSource<I>::play(u32 playFlags)
{
    return buffer && buffer->play(playFlags);
}

template <class I> bool SampleSource<I>::stop(bool rewind)
{
    if (!buffer || !buffer->stop()) return false;
    return !rewind || buffer->setCurrentPosition(0);
}

template <class I> bool SampleSource<I>::isPlaying()
{
    return buffer && (buffer->getStatus() & platform::dsound::StatusPlaying);
}

template <class I> bool SampleSource<I>::isLooping()
{
    return buffer && (buffer->getStatus() & platform::dsound::StatusLooping);
}

template <class I> bool SampleSource<I>::release()
{
    // Frees only this source's buffer; the cache entry stays counted until the destructor drops
    // it.
    buffer.reset();
    return true;
}

template <class I> void SampleSource<I>::setPitch(float ratio)
{
    // Written as a negated comparison so that NaN also becomes 0.001, which keeps the logarithm
    // finite.
    if (!(ratio >= 0.001f)) ratio = 0.001f;
    // The factor is 1 / ln 2, so this is log2 of the ratio: 2 gives about 1 octave, 0.5 about -1.
    // With a 22050 Hz sample, 1 octave asks for about 44100 Hz.
    pitchOctaves = float(std::log(double(ratio)) * double(1.442695f));
    if (!buffer) return;
    double hertz = std::trunc(std::pow(2.0, double(pitchOctaves)) * buffer->getFormat().samplesPerSec);
    if (ISoundDevice* device = getSoundDevice())
    {
        if (hertz > device->getMaxSampleRate())
            hertz = device->getMaxSampleRate();
        else if (hertz < device->getMinSampleRate())
            hertz = device->getMinSampleRate();
    }
    // Without a device no limit was applied above, and converting a larger double to u32 would be
    // undefined.
    if (hertz > 4294967295.0) hertz = 4294967295.0;
    if (u32(hertz) != buffer->getFrequency()) buffer->setFrequency(u32(hertz));
}

// Leaves the stored octaves alone, so getPitch still reports the last setPitch.
template <class I> void SampleSource<I>::setFrequency(float hertz)
{
    // Rates outside what a u32 holds are dropped rather than wrapped.
    if (!buffer || !(hertz >= 0.0f && hertz < 4294967296.0f)) return;
    buffer->setFrequency(u32(hertz));
}

template <class I> float SampleSource<I>::getPitch()
{
    return std::pow(2.0f, pitchOctaves);
}

template <class I> u32 SampleSource<I>::getFrequency()
{
    return buffer ? buffer->getFrequency() : 0;
}

template <class I> bool SampleSource<I>::setPlayPosition(u32 byteOffset)
{
    return buffer && buffer->setCurrentPosition(byteOffset);
}

template <class I> u32 SampleSource<I>::getPlayPosition()
{
    return buffer ? buffer->getCurrentPosition() : 0;
}

template <class I> bool SampleSource<I>::getFormat(WaveFormat* out)
{
    if (!buffer || !out) return false;
    *out = buffer->getFormat();
    return true;
}

// The member bodies exist only in this file, so both variants the header declares extern must be
// instantiated here.
template class SampleSource<ISoundSource>;
template class SampleSource<ISoundSource3D>;
} // namespace vesk::tyr3::sound
