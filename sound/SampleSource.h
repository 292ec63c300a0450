// What the 2D and 3D sound sources share: a buffer of a cached sample, its loading through
// the sample cache of the source's kind, playing, pitch and play position. The two source
// classes add their volume rule and their own controls.
#pragma once

#include "platform/dsound/Buffer.h"
#include "sound/SampleCache.h"
#include "sound/SoundSource.h"

#include <memory>

namespace vesk::tyr3::sound
{
template <class Interface> class SampleSource : public Interface
{
public:
    explicit SampleSource(SampleCache::Kind kind) : kind(kind) {}
    ~SampleSource() override;

    bool load(std::string fileName) override;
    bool play(u32 playFlags) override;
    bool stop(bool rewind) override;
    bool isPlaying() override;
    bool isLooping() override;
    bool release() override;
    // ratio below 0.001 counts as 0.001; the rate is kept within the device's limits.
    void setPitch(float ratio) override;
    void setFrequency(float hertz) override;
    float getVolume() override { return gain; }
    float getPitch() override;
    float getPitchOctaves() override { return pitchOctaves; }
    u32 getFrequency() override;
    bool setPlayPosition(u32 byteOffset) override;
    u32 getPlayPosition() override;
    bool getFormat(WaveFormat* out) override;

    // The output buffer (null before load and after release).
    platform::dsound::Buffer* getBuffer() { return buffer.get(); }

protected:
    std::unique_ptr<platform::dsound::Buffer> buffer;
    float gain = 1.0f;
    float pitchOctaves = 0.0f;

private:
    SampleCache::Kind kind;
    SampleCache::Entry* cacheEntry = nullptr;
};

extern template class SampleSource<ISoundSource>;
extern template class SampleSource<ISoundSource3D>;
} // namespace vesk::tyr3::sound
