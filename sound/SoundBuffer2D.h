// The non-positional sound source: a sample with volume, pitch and pan, played from the 2D
// sample cache.
#pragma once

#include "sound/SampleSource.h"

namespace vesk::tyr3::sound
{
class SoundBuffer2D final : public SampleSource<ISoundSource>
{
public:
    SoundBuffer2D() : SampleSource(SampleCache::Kind2D) {}

    // The gain is kept as given.
    void setVolume(float gain) override;
    void setPan(float pan);
    float getPan() { return pan; }

private:
    float pan = 0.0f;
};
} // namespace vesk::tyr3::sound
