// The video layer: opening the kinds of file it accepts (and refusing others), frames in
// order with their exact colours in both copy formats, the frame clock, the end of the
// file and the start again, and the sound reaching the output.
#include "platform/video/Video.h"
#include "platform/dsound/Device.h"
#include "support/TempDir.h"
#include "support/TestVideo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>
#include <vector>

namespace videotest
{
namespace
{
using namespace platform::video;
using testsupport::TempDir;
using testsupport::testVideoColour;
using testsupport::TestVideoSpec;

class VideoTest : public ::testing::Test
{
protected:
    std::string write(const std::string& name, const TestVideoSpec& spec)
    {
        std::string error;
        EXPECT_TRUE(testsupport::writeTestVideo(dir / name, spec, error)) << error;
        return dir / name;
    }
    std::unique_ptr<Video> open(const std::string& path)
    {
        std::string error;
        auto v = Video::open(openFileSource(path), error);
        EXPECT_NE(v, nullptr) << error;
        return v;
    }
    // Pixel (x, y) of the current frame copied as 32-bit, as 0xRRGGBB (alpha checked).
    static std::uint32_t pixel(Video& v, u32 x, u32 y)
    {
        std::vector<u8> bits(v.getWidth() * 4 * v.getHeight());
        if (!v.copyToBuffer(bits.data(), v.getWidth() * 4, v.getHeight(), CopyFormat::Xrgb8888))
            return 0xDEADBEEF;
        const u8* p = &bits[(y * v.getWidth() + x) * 4];
        EXPECT_EQ(p[3], 0xFF);
        return u32(p[2]) << 16 | u32(p[1]) << 8 | p[0];
    }
    TempDir dir{"kvvideo"};
};

TEST_F(VideoTest, FramesComeInOrderWithTheirColours)
{
    for (const char* container : {"avi", "matroska"})
    {
        TestVideoSpec spec;
        spec.container = container;
        auto v = open(write(std::string("clip.") + container, spec));
        ASSERT_NE(v, nullptr) << container;
        EXPECT_EQ(v->getWidth(), 32u);
        EXPECT_EQ(v->getHeight(), 24u);
        EXPECT_TRUE(v->hasPicture());
        EXPECT_EQ(double(v->getFrameRateNumerator()) / v->getFrameRateDenominator(), 10.0);
        EXPECT_EQ(v->getFrameCount(), 10u) << container;
        for (u32 i = 0; i < 10; ++i)
        {
            EXPECT_EQ(v->getFrameNumber(), i + 1);
            ASSERT_TRUE(v->doFrame()) << container << " frame " << i;
            EXPECT_EQ(pixel(*v, 5, 7), testVideoColour(i)) << container << " frame " << i;
            v->nextFrame();
        }
        // One past the last frame: the play position has reached its end.
        EXPECT_EQ(v->getFrameNumber(), 11u);
        // The next frame starts again from the first.
        ASSERT_TRUE(v->doFrame());
        EXPECT_EQ(v->getFrameNumber(), 1u);
        EXPECT_EQ(pixel(*v, 0, 0), testVideoColour(0));
    }
}

TEST_F(VideoTest, CopiesBothFormatsPixelByPixel)
{
    TestVideoSpec spec;
    spec.frames = 1;
    spec.sound = false;
    spec.colour = [](std::uint32_t, std::uint32_t x, std::uint32_t y)
    { return (x * 8) << 16 | (y * 8) << 8 | 0xF8u; };
    auto v = open(write("ramp.avi", spec));
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->doFrame());
    EXPECT_EQ(pixel(*v, 3, 2), 0x1810F8u);
    // 565: five bits of red, six of green, five of blue.
    std::vector<std::uint16_t> words(32 * 24);
    ASSERT_TRUE(v->copyToBuffer(words.data(), 64, 24, CopyFormat::Rgb565));
    const std::uint16_t expected = std::uint16_t((24 >> 3) << 11 | (16 >> 2) << 5 | (0xF8 >> 3));
    EXPECT_EQ(words[2 * 32 + 3], expected);
    // Into a larger texture: the picture fills the top-left corner, the rest is untouched.
    std::vector<std::uint32_t> texture(64 * 32, 0x12345678u);
    ASSERT_TRUE(v->copyToBuffer(texture.data(), 64 * 4, 32, CopyFormat::Xrgb8888));
    EXPECT_EQ(texture[2 * 64 + 3] & 0xFFFFFF, 0x1810F8u);
    EXPECT_EQ(texture[2 * 64 + 40], 0x12345678u);
    EXPECT_EQ(texture[30 * 64 + 3], 0x12345678u);
    // Fewer rows than the picture: only those are written.
    std::vector<std::uint32_t> shortRows(32 * 10 + 1, 0xABCDEF01u);
    ASSERT_TRUE(v->copyToBuffer(shortRows.data(), 32 * 4, 10, CopyFormat::Xrgb8888));
    EXPECT_EQ(shortRows[32 * 10], 0xABCDEF01u);
    EXPECT_FALSE(v->copyToBuffer(texture.data(), 32 * 4 - 1, 24, CopyFormat::Xrgb8888));
    EXPECT_FALSE(v->copyToBuffer(nullptr, 128, 24, CopyFormat::Xrgb8888));
}

TEST_F(VideoTest, NothingToCopyBeforeTheFirstFrame)
{
    TestVideoSpec spec;
    spec.frames = 2;
    auto v = open(write("two.avi", spec));
    ASSERT_NE(v, nullptr);
    std::vector<std::uint32_t> bits(32 * 24);
    EXPECT_FALSE(v->copyToBuffer(bits.data(), 128, 24, CopyFormat::Xrgb8888));
}

TEST_F(VideoTest, FramesFallDueOnTheClock)
{
    TestVideoSpec spec;
    spec.frames = 3;
    spec.framesPerSecond = 2; // half a second apart
    auto v = open(write("slow.avi", spec));
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(v->wait()); // the first frame is due at once
    ASSERT_TRUE(v->doFrame());
    v->nextFrame();
    EXPECT_TRUE(v->wait());
    v->pause(true);
    EXPECT_TRUE(v->isPaused());
    EXPECT_TRUE(v->wait());
    v->pause(false);
    // It becomes due in the end.
    for (int i = 0; i < 300 && v->wait(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(v->wait());
}

TEST_F(VideoTest, SoundOnlyFileCountsFramesAtThirtyASecond)
{
    TestVideoSpec spec;
    spec.picture = false;
    spec.frames = 5; // half a second of sound
    auto v = open(write("music.avi", spec));
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(v->hasPicture());
    EXPECT_EQ(v->getFrameRateNumerator(), 30u);
    EXPECT_EQ(v->getFrameRateDenominator(), 1u);
    EXPECT_NEAR(double(v->getFrameCount()), 15.0, 1.0);
    std::vector<std::uint32_t> bits(16);
    EXPECT_TRUE(v->doFrame());
    EXPECT_FALSE(v->copyToBuffer(bits.data(), 16, 1, CopyFormat::Xrgb8888));
}

TEST_F(VideoTest, SoundPlaysOnTheRegisteredOutput)
{
    std::string error;
    auto output = platform::dsound::Device::createLoopback(22050, error);
    ASSERT_NE(output, nullptr) << error;
    setSoundOutput(output.get());
    TestVideoSpec spec;
    auto v = open(write("loud.avi", spec));
    setSoundOutput(nullptr);
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->hasSound());
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(v->doFrame());
        v->nextFrame();
    }
    std::vector<std::int16_t> mix(2 * 2205);
    output->renderSamples(mix.data(), 2205);
    double energy = 0;
    for (std::int16_t s : mix)
        energy += double(s) * s;
    EXPECT_GT(std::sqrt(energy / mix.size()), 1000.0);
    // Silent at volume 0.
    v->setVolume(0);
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(v->doFrame());
        v->nextFrame();
    }
    output->renderSamples(mix.data(), 2205); // what was queued before
    output->renderSamples(mix.data(), 2205);
    energy = 0;
    for (std::int16_t s : mix)
        energy += double(s) * s;
    EXPECT_LT(std::sqrt(energy / mix.size()), 5.0);
    // Without an output a video plays silent.
    auto quiet = open(dir / "loud.avi");
    ASSERT_NE(quiet, nullptr);
    EXPECT_FALSE(quiet->hasSound());
}

TEST_F(VideoTest, RefusesFilesItDoesNotPlay)
{
    TestVideoSpec wide;
    wide.width = 4100;
    wide.height = 2;
    wide.frames = 1;
    wide.sound = false;
    const std::string tooWide = write("wide.avi", wide);
    const std::string real = write("real.avi", TestVideoSpec{});
    std::ifstream in(real, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    dir.write("cut.avi", bytes.substr(0, 200));
    dir.write("noise.bik", std::string(5000, '\x5A'));
    dir.write("empty.bik", "");
    dir.write(
        "sound.wav",
        std::string("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\1\0\1\0\x22\x56\0\0\x44\xAC\0\0\2\0\x10\0data\0\0\0\0",
                    44));
    for (const std::string& path :
         {tooWide, dir / "cut.avi", dir / "noise.bik", dir / "empty.bik", dir / "sound.wav"})
    {
        std::string error;
        auto v = Video::open(openFileSource(path), error);
        if (v)
        {
            // A cut file may open; it then just runs out of frames.
            for (int i = 0; i < 20 && v->doFrame(); ++i)
                v->nextFrame();
            continue;
        }
        EXPECT_FALSE(error.empty()) << path;
    }
    std::string error;
    EXPECT_EQ(Video::open(openFileSource(tooWide), error), nullptr);
    EXPECT_NE(error.find("4100"), std::string::npos) << error;
    EXPECT_EQ(Video::open(openFileSource(dir / "sound.wav"), error), nullptr);
    EXPECT_EQ(Video::open(openFileSource(dir / "missing.avi"), error), nullptr);
}
} // namespace
} // namespace videotest
