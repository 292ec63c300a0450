// Small video files written by the tests with FFmpeg's own encoders: FFV1 pictures (exact
// colours) with an optional PCM sine sound track, in an AVI or Matroska container. Tests
// that use it add TestVideo.cpp to their sources and link the FFmpeg libraries.
//
//   TestVideoSpec spec;            // 32x24, 10 frames at 10 a second, with sound
//   spec.colour = [](u32 frame, u32 x, u32 y) { return 0xFF0000u >> frame; };
//   ASSERT_TRUE(writeTestVideo(dir / "clip.avi", spec, error)) << error;
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace testsupport
{
struct TestVideoSpec
{
    std::uint32_t width = 32;
    std::uint32_t height = 24;
    std::uint32_t frames = 10;
    std::uint32_t framesPerSecond = 10;
    bool picture = true;
    bool sound = true;
    std::uint32_t soundRate = 22050;
    std::string container = "avi"; // or "matroska"
    // 0xRRGGBB of a pixel; null: frame i is a solid colour of red 20 x i, green 255 - 20 x i.
    std::function<std::uint32_t(std::uint32_t frame, std::uint32_t x, std::uint32_t y)> colour;
};

// The default colour of a frame.
inline std::uint32_t testVideoColour(std::uint32_t frame)
{
    return ((20u * frame) & 0xFF) << 16 | ((255u - 20u * frame) & 0xFF) << 8 | 0x40u;
}

bool writeTestVideo(const std::string& path, const TestVideoSpec& spec, std::string& error);
} // namespace testsupport
