// Values shared by the sound layer's device, listener and buffers: the 18-byte wave format
// record, buffer and play flags, status bits, volume and pan ranges and the device caps.
// Volumes are hundredths of a decibel (0 full, -10000 silent); pans run from -10000 (left
// only) to 10000 (right only) and give the attenuation of the other channel. 3D vectors
// are left-handed (x right, y up, z ahead), as the engine keeps them.
#pragma once

#include <cstdint>
#include <string>

namespace platform::dsound
{
using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using i32 = std::int32_t;

// Wave format record: the fields of a WAV file's format chunk plus the extra-size word.
struct WaveFormat
{
    u16 formatTag = 0;
    u16 channels = 0;
    u32 samplesPerSec = 0;
    u32 avgBytesPerSec = 0;
    u16 blockAlign = 0;
    u16 bitsPerSample = 0;
    u16 extraSize = 0;
};
inline constexpr u16 FormatPcm = 1;

// Buffer description flags.
enum BufferFlags : u32
{
    BufferPrimary = 0x1,
    BufferCtrl3D = 0x10,
    BufferCtrlFrequency = 0x20,
    BufferCtrlPan = 0x40,
    BufferCtrlVolume = 0x80,
    BufferMute3DAtMaxDistance = 0x20000,
    BufferLocDefer = 0x40000,
};

// Play flags.
enum PlayFlags : u32
{
    PlayLooping = 0x1,
    PlayLocHardware = 0x2, // refused: the layer has no hardware voices
    PlayLocSoftware = 0x4,
};

// Status bits.
enum StatusBits : u32
{
    StatusPlaying = 0x1,
    StatusLooping = 0x4,
};

inline constexpr i32 VolumeMax = 0;
inline constexpr i32 VolumeMin = -10000;
inline constexpr i32 PanLeft = -10000;
inline constexpr i32 PanRight = 10000;
// Frequency 0 asks for the sample's own rate.
inline constexpr u32 FrequencyOriginal = 0;

// How a 3D setter takes effect: now, or with the next Device::commitDeferredSettings.
enum class Apply
{
    Immediate,
    Deferred,
};

struct Vector3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    bool operator==(const Vector3&) const = default;
};

struct DeviceCaps
{
    u32 maxHw3DAllBuffers = 0; // hardware voices: none, every voice is mixed in software
    u32 freeHw3DAllBuffers = 0;
    u32 minSecondarySampleRate = 0;
    u32 maxSecondarySampleRate = 0;
};

// Linear gain of a volume in hundredths of a decibel (clamped to the volume range).
float gainOfVolume(i32 volume);
} // namespace platform::dsound
