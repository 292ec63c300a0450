// Helpers of the sound tests: WAV files built byte by byte, a file manager over a temporary
// folder, and the process-wide sound device opened on a loopback output so that the tests
// can listen to the mix.
#pragma once

#include "io/IoTestSupport.h"

#include "platform/dsound/Device.h"
#include "sound/PatchTable.h"
#include "sound/SoundDevice.h"
#include "sound/SoundFileLoader.h"
#include "sound/SoundListener.h"
#include "sound/VoiceScheduler.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace soundtest
{
using namespace vesk::tyr3;
using namespace vesk::tyr3::sound;

inline void putLE(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(char((value >> (8 * i)) & 0xFF));
}

// Mono or stereo 16-bit PCM sine samples, little-endian.
inline std::string sineSamples(std::uint32_t frames, std::uint32_t rate, std::uint16_t channels = 1,
                               float hertz = 440.0f)
{
    std::string out;
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        const auto v =
            std::uint16_t(std::int16_t(std::lround(12000.0 * std::sin(6.2831853 * hertz * i / rate))));
        for (std::uint16_t c = 0; c < channels; ++c)
            putLE(out, v, 2);
    }
    return out;
}

struct WavLayout
{
    std::uint16_t formatTag = 1;
    std::uint16_t channels = 1;
    std::uint32_t rate = 22050;
    std::uint16_t bits = 16;
    std::uint32_t formatBodySize = 16;  // bytes after the "fmt " size word
    std::string chunkBeforeData;        // a whole chunk put between format and data
    std::int64_t declaredDataSize = -1; // -1: the size of the samples
    const char* riffTag = "RIFF";
    const char* waveTag = "WAVE";
};

// A WAV file of the layout around the samples.
inline std::string wavFile(const std::string& samples, const WavLayout& l = {})
{
    std::string body;
    putLE(body, l.formatTag, 2);
    putLE(body, l.channels, 2);
    putLE(body, l.rate, 4);
    const std::uint16_t align = std::uint16_t(l.channels * l.bits / 8);
    putLE(body, l.rate * align, 4);
    putLE(body, align, 2);
    putLE(body, l.bits, 2);
    if (body.size() < l.formatBodySize) putLE(body, std::uint32_t(l.formatBodySize - 18), 2); // extra size
    while (body.size() < l.formatBodySize)
        body.push_back(char(0x5A));
    body.resize(l.formatBodySize);
    std::string out = l.riffTag;
    putLE(out, 0, 4);
    out += l.waveTag;
    out += "fmt ";
    putLE(out, l.formatBodySize, 4);
    out += body;
    out += l.chunkBeforeData;
    out += "data";
    putLE(out, l.declaredDataSize < 0 ? std::uint32_t(samples.size()) : std::uint32_t(l.declaredDataSize), 4);
    out += samples;
    const std::uint32_t riffSize = std::uint32_t(out.size() - 8);
    for (int i = 0; i < 4; ++i)
        out[4 + i] = char((riffSize >> (8 * i)) & 0xFF);
    return out;
}

// A temporary folder behind the file manager and the sound device with its loader, opened
// on a loopback output; everything is taken down again at the end.
class SoundFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        iotest::registerIoModules();
        iotest::installDiskFileManager(dir.path());
        loader = std::make_unique<SoundFileLoader>();
        ASSERT_TRUE(createSoundDevice());
        std::string error;
        auto output = platform::dsound::Device::createLoopback(44100, error);
        ASSERT_NE(output, nullptr) << error;
        auto* device = static_cast<DX8SoundDevice*>(getSoundDevice());
        ASSERT_TRUE(device->initWithOutput(std::move(output), nullptr, loader.get()));
    }
    void TearDown() override
    {
        deleteListener();
        destroySoundDevice();
        loader.reset();
        io::setFileManager(nullptr);
    }
    platform::dsound::Device* output() { return getSoundDevice()->getDirectSound(); }

    iotest::TempDir dir{"kvsound"};
    std::unique_ptr<SoundFileLoader> loader;
};

// The sound fixture with a listener at the origin, the process-wide voice limit and the
// patch table, all put back at the end: no patch, no voice, the switches as at start.
class PatchFixture : public SoundFixture
{
protected:
    void SetUp() override
    {
        SoundFixture::SetUp();
        ASSERT_TRUE(createListener());
        ASSERT_TRUE(getSoundListener()->init());
        voiceScheduler().setMaxVoices(32);
    }
    void TearDown() override
    {
        clearSoundPatches();
        voiceScheduler().setMaxVoices(0);
        restoreSoundPatchDefaults();
        SoundFixture::TearDown();
    }
    // One second of a 22050 Hz tone by default.
    void writeTone(const std::string& name, std::uint32_t frames = 22050)
    {
        dir.write(name, wavFile(sineSamples(frames, 22050)));
    }
    // Mixes that many milliseconds of the output.
    void render(std::uint32_t milliseconds)
    {
        std::vector<std::int16_t> mix(std::size_t(44100) * milliseconds / 1000 * 2);
        output()->renderSamples(mix.data(), std::uint32_t(mix.size() / 2));
    }
};
} // namespace soundtest
