// Loopback mixing helpers of the sound layer tests: sample data, a rendered stretch of the
// mix and its loudness per channel.
#pragma once

#include "platform/dsound/Buffer.h"
#include "platform/dsound/Device.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace kvtest
{
using namespace platform::dsound;

inline constexpr u32 mixRate = 44100;

// Fills in a format whose derived fields agree with each other. A frame of 16-bit stereo takes 2 *
// 16 / 8 = 4 bytes, so 44100 Hz gives 176400 bytes per second.
inline WaveFormat pcmFormat(u16 channels, u16 bits, u32 rate)
{
    WaveFormat f;
    f.formatTag = FormatPcm;
    f.channels = channels;
    f.samplesPerSec = rate;
    f.bitsPerSample = bits;
    f.blockAlign = u16(channels * bits / 8);
    f.avgBytesPerSec = rate * f.blockAlign;
    return f;
}

// Little-endian 16-bit mono sine of the frequency and amplitude.
inline std::vector<u8> sineBytes(u32 frames, u32 rate, float hertz, float amplitude = 12000.0f)
{
    std::vector<u8> out(frames * 2);
    for (u32 i = 0; i < frames; ++i)
    {
        // Going through the signed type keeps the two's complement bits of negative samples: -2
        // becomes 0xFFFE, stored as FE, FF.
        const auto v = u16(std::int16_t(std::lround(amplitude * std::sin(6.2831853 * hertz * i / rate))));
        out[2 * i] = u8(v & 0xFF);
        out[2 * i + 1] = u8(v >> 8);
    }
    return out;
}

// Creates a buffer as large as the bytes and copies them in between lock and unlock. Any step that
// fails gives null, without the reason.
inline std::unique_ptr<Buffer> filledBuffer(Device& device, u32 flags, const std::vector<u8>& bytes,
                                            const WaveFormat& format)
{
    std::string error;
    auto b = device.createBuffer(BufferDesc{flags, u32(bytes.size()), format}, error);
    if (!b) return nullptr;
    u8* data = nullptr;
    u32 size = 0;
    if (!b->lock(data, size)) return nullptr;
    std::copy(bytes.begin(), bytes.begin() + size, data);
    if (!b->unlock()) return nullptr;
    return b;
}

struct Loudness
{
    double left = 0.0;
    double right = 0.0;
};

// RMS of each channel over frames of interleaved stereo.
inline Loudness loudnessOf(const std::vector<std::int16_t>& stereo)
{
    Loudness l;
    const std::size_t frames = stereo.size() / 2;
    // No frames means silence, not a division by zero.
    if (!frames) return l;
    for (std::size_t i = 0; i < frames; ++i)
    {
        l.left += double(stereo[2 * i]) * stereo[2 * i];
        l.right += double(stereo[2 * i + 1]) * stereo[2 * i + 1];
    }
    l.left = std::sqrt(l.left / frames);
    l.right = std::sqrt(l.right / frames);
    return l;
}

// Mixes the next stretch, two samples per frame. Rendering moves the voices on, so tests also call
// it and drop the result to let time pass.
inline std::vector<std::int16_t> render(Device& device, u32 frames)
{
    std::vector<std::int16_t> out(frames * 2);
    device.renderSamples(out.data(), frames);
    return out;
}

inline Loudness renderLoudness(Device& device, u32 frames)
{
    return loudnessOf(render(device, frames));
}
} // namespace kvtest
