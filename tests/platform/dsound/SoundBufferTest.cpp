// The sound layer's buffers: formats accepted, samples shared by duplicates, playing state
// and position, volume, pan and frequency as heard in a loopback mix, and stream buffers.
#include "MixTestSupport.h"

#include "platform/dsound/StreamBuffer.h"

#include <gtest/gtest.h>

namespace kvtest
{
namespace
{
// The three controls of a buffer without a 3D position; pan and 3D cannot be combined.
constexpr u32 controls2D = BufferCtrlVolume | BufferCtrlPan | BufferCtrlFrequency;

class SoundBufferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        device = Device::createLoopback(mixRate, error);
        ASSERT_NE(device, nullptr) << error;
    }
    // Mono 16-bit sine with all 2D controls. At 44100 Hz a 441 Hz wave takes 100 frames per
    // period, and the default length is a tenth of a second.
    std::unique_ptr<Buffer> sine2D(float hertz = 441.0f, u32 frames = 4410)
    {
        return filledBuffer(*device, controls2D, sineBytes(frames, mixRate, hertz),
                            pcmFormat(1, 16, mixRate));
    }
    // Loudness of a stretch after the voice has settled.
    Loudness settledLoudness()
    {
        // The first 50 ms are mixed and dropped so that a ramp after a change does not colour the
        // 200 ms that are measured.
        render(*device, 2205);
        return renderLoudness(*device, 8820);
    }
    std::unique_ptr<Device> device;
};

// Each case has one thing wrong and must give both a null buffer and a reason.
TEST_F(SoundBufferTest, RefusesDescriptionsItCannotPlay)
{
    struct Case
    {
        const char* what;
        u32 flags;
        u32 bytes;
        WaveFormat format;
    };
    WaveFormat badAlign = pcmFormat(2, 16, 22050);
    // 16-bit stereo needs 4 bytes per frame, so 2 contradicts the other fields.
    badAlign.blockAlign = 2;
    WaveFormat adpcm = pcmFormat(1, 16, 22050);
    adpcm.formatTag = 2;
    const Case cases[] = {
        {"non-PCM tag", controls2D, 1000, adpcm},
        {"24-bit samples", controls2D, 1000, pcmFormat(1, 24, 22050)},
        {"three channels", controls2D, 1000, pcmFormat(3, 16, 22050)},
        {"block align", controls2D, 1000, badAlign},
        {"rate too low", controls2D, 1000, pcmFormat(1, 16, 50)},
        {"empty buffer", controls2D, 0, pcmFormat(1, 16, 22050)},
        {"huge buffer", controls2D, 0x10000000, pcmFormat(1, 16, 22050)},
        {"3D with pan", BufferCtrl3D | BufferCtrlPan, 1000, pcmFormat(1, 16, 22050)},
        {"primary", BufferPrimary, 1000, pcmFormat(2, 16, 22050)},
    };
    for (const Case& c : cases)
    {
        // A fresh string per case, so that text left by an earlier refusal cannot pass for this
        // one's reason.
        std::string error;
        EXPECT_EQ(device->createBuffer(BufferDesc{c.flags, c.bytes, c.format}, error), nullptr) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    // The accepted side: mono and stereo, each with 8 and 16 bits. 1000 bytes is a whole number of
    // frames in all four.
    std::string error;
    for (u16 channels : {1, 2})
        for (u16 bits : {8, 16})
            EXPECT_NE(
                device->createBuffer(BufferDesc{controls2D, 1000, pcmFormat(channels, bits, 11025)}, error),
                nullptr)
                << channels << "x" << bits << ": " << error;
}

TEST_F(SoundBufferTest, UnfilledBufferIsSilentAndLockIsExclusive)
{
    std::string error;
    auto b = device->createBuffer(BufferDesc{controls2D, 4000, pcmFormat(1, 8, 22050)}, error);
    ASSERT_NE(b, nullptr) << error;
    EXPECT_EQ(b->getSize(), 4000u);
    u8* data = nullptr;
    u32 size = 0;
    ASSERT_TRUE(b->lock(data, size));
    EXPECT_EQ(size, 4000u);
    // 8-bit samples are unsigned with their middle at 0x80, so a new buffer filled with zeros
    // would not be silent.
    EXPECT_EQ(data[0], 0x80); // 8-bit silence
    u8* again = nullptr;
    // Only one lock can be held at a time, and an unlock needs a lock before it.
    EXPECT_FALSE(b->lock(again, size));
    EXPECT_TRUE(b->unlock());
    EXPECT_FALSE(b->unlock());
    ASSERT_TRUE(b->play(PlayLooping));
    const Loudness l = settledLoudness();
    EXPECT_LT(l.left + l.right, 5.0); // output dither at most
}

TEST_F(SoundBufferTest, PlayStopAndPositionBehaveAsAPausableVoice)
{
    auto b = sine2D(441.0f, 44100);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getStatus(), 0u);
    EXPECT_FALSE(b->play(PlayLocHardware)); // no hardware voices
    ASSERT_TRUE(b->play(PlayLooping | PlayLocSoftware));
    EXPECT_EQ(b->getStatus(), StatusPlaying | StatusLooping);
    render(*device, 4410);
    ASSERT_TRUE(b->stop());
    EXPECT_EQ(b->getStatus(), 0u);
    // Stopping keeps the position, in bytes, like a pause. It must fall on a frame boundary, which
    // for 16-bit mono means an even number.
    const u32 kept = b->getCurrentPosition();
    EXPECT_GT(kept, 0u);
    EXPECT_EQ(kept % 2, 0u);
    render(*device, 4410);
    EXPECT_EQ(b->getCurrentPosition(), kept); // stopped voices do not move
    ASSERT_TRUE(b->setCurrentPosition(2000));
    EXPECT_EQ(b->getCurrentPosition(), 2000u);
    // The size is one past the last byte and so no valid position.
    EXPECT_FALSE(b->setCurrentPosition(b->getSize()));
    ASSERT_TRUE(b->play(0));
    EXPECT_EQ(b->getStatus(), StatusPlaying);
    // Playing resumed at byte 2000, which is frame 1000 of 44100, so this stretch passes the end.
    // Without looping the voice stops and its status clears by itself.
    render(*device, 44100); // runs off the end
    EXPECT_EQ(b->getStatus(), 0u);
}

TEST_F(SoundBufferTest, DuplicatesShareSamplesAndPlayOnTheirOwn)
{
    auto original = sine2D();
    ASSERT_NE(original, nullptr);
    std::string error;
    auto copy = device->duplicateBuffer(*original, error);
    ASSERT_NE(copy, nullptr) << error;
    EXPECT_EQ(copy->getSize(), original->getSize());
    EXPECT_EQ(copy->getFormat().samplesPerSec, mixRate);
    ASSERT_TRUE(copy->play(PlayLooping));
    // Status belongs to each buffer alone: playing the copy leaves the original stopped.
    EXPECT_EQ(original->getStatus(), 0u);
    // The copy outlives the buffer it was made from.
    original.reset();
    const Loudness l = settledLoudness();
    EXPECT_GT(l.left, 1000.0);
    // Buffers that never play take no mixer voice: far more than the mixer has can exist.
    std::vector<std::unique_ptr<Buffer>> many;
    for (int i = 0; i < 600; ++i)
    {
        many.push_back(device->duplicateBuffer(*copy, error));
        ASSERT_NE(many.back(), nullptr) << error;
    }
    // A buffer that has not played still remembers the position it is given.
    ASSERT_TRUE(many.back()->setCurrentPosition(400));
    EXPECT_EQ(many.back()->getCurrentPosition(), 400u);
    // Samples cannot change under a playing voice.
    u8* data = nullptr;
    u32 size = 0;
    ASSERT_TRUE(copy->lock(data, size));
    // The lock itself is granted while the copy plays; it is the unlock, which would put the new
    // samples in place, that fails.
    EXPECT_FALSE(copy->unlock());
}

TEST_F(SoundBufferTest, VolumeIsHundredthsOfADecibel)
{
    auto b = sine2D();
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->play(PlayLooping));
    const Loudness full = settledLoudness();
    ASSERT_TRUE(b->setVolume(-600)); // -6 dB: half the amplitude
    EXPECT_EQ(b->getVolume(), -600);
    const Loudness half = settledLoudness();
    // An amplitude changes by ten to the power of dB / 20. For -600, which is -6 dB, that is 10 to
    // the power of -0.3, or about 0.501.
    EXPECT_NEAR(half.left / full.left, std::pow(10.0, -0.3), 0.02);
    ASSERT_TRUE(b->setVolume(VolumeMin));
    const Loudness none = settledLoudness();
    EXPECT_LT(none.left, 5.0);
    // Volume only attenuates, so anything above 0 is refused, as is a value below the minimum.
    EXPECT_FALSE(b->setVolume(1));
    EXPECT_FALSE(b->setVolume(-10001));
}

TEST_F(SoundBufferTest, PanAttenuatesTheOtherChannel)
{
    auto b = sine2D();
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->play(PlayLooping));
    const Loudness centre = settledLoudness();
    EXPECT_NEAR(centre.left / centre.right, 1.0, 0.01);
    // Positive pan moves the sound to the right and negative to the left. The factors compare the
    // channels loosely and do not pin an exact curve.
    ASSERT_TRUE(b->setPan(3000));
    const Loudness right = settledLoudness();
    EXPECT_GT(right.right, 1.3 * right.left);
    ASSERT_TRUE(b->setPan(PanLeft));
    const Loudness left = settledLoudness();
    EXPECT_GT(left.left, 4.0 * left.right);
    EXPECT_FALSE(b->setPan(10001));
    // A refused pan leaves the earlier value in place.
    EXPECT_EQ(b->getPan(), PanLeft);
}

// Upward zero crossings of the left channel.
u32 crossings(const std::vector<std::int16_t>& stereo)
{
    u32 n = 0;
    // Compares each left sample with the one a frame earlier. Counting from below zero to zero or
    // above makes a sample of exactly zero count once.
    for (std::size_t i = 2; i < stereo.size(); i += 2)
        if (stereo[i - 2] < 0 && stereo[i] >= 0) ++n;
    return n;
}

TEST_F(SoundBufferTest, FrequencyChangesThePitch)
{
    // One second of 441 Hz holds 441 whole periods, so the loop joins without a jump that could
    // add crossings.
    auto b = sine2D(441.0f, 44100);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getFrequency(), mixRate);
    ASSERT_TRUE(b->play(PlayLooping));
    render(*device, 2205);
    const u32 normal = crossings(render(*device, 44100));
    ASSERT_TRUE(b->setFrequency(2 * mixRate));
    EXPECT_EQ(b->getFrequency(), 2 * mixRate);
    render(*device, 2205);
    const u32 doubled = crossings(render(*device, 44100));
    // One second is rendered, so the crossings are the pitch in hertz: 441 at the normal rate and
    // 882 at twice that. The tolerance allows for a period cut off at either end.
    EXPECT_NEAR(normal, 441u, 2u);
    EXPECT_NEAR(doubled, 882u, 3u);
    EXPECT_FALSE(b->setFrequency(50));
    EXPECT_FALSE(b->setFrequency(200001));
    // FrequencyOriginal goes back to the rate of the buffer's own format.
    ASSERT_TRUE(b->setFrequency(FrequencyOriginal));
    EXPECT_EQ(b->getFrequency(), mixRate);
}

TEST_F(SoundBufferTest, ControlsNeedTheirFlags)
{
    std::string error;
    // With no control flags every setter tried here must refuse, even though the values themselves
    // are in range.
    auto plain = device->createBuffer(BufferDesc{0, 1000, pcmFormat(1, 16, 22050)}, error);
    ASSERT_NE(plain, nullptr) << error;
    EXPECT_FALSE(plain->setVolume(-100));
    EXPECT_FALSE(plain->setPan(100));
    EXPECT_FALSE(plain->setFrequency(11025));
    EXPECT_FALSE(plain->setPosition({1, 2, 3}, Apply::Immediate));
    auto spatial = device->createBuffer(BufferDesc{BufferCtrl3D, 1000, pcmFormat(2, 16, 22050)}, error);
    ASSERT_NE(spatial, nullptr) << error;
    EXPECT_TRUE(spatial->setPosition({1, 2, 3}, Apply::Immediate));
    // The 3D flag does not let bad values through: a minimum distance of zero is refused, and so
    // is an inner cone wider than the outer one.
    EXPECT_FALSE(spatial->setMinDistance(0.0f, Apply::Immediate));
    EXPECT_FALSE(spatial->setConeAngles(200, 100, Apply::Immediate));
    EXPECT_TRUE(spatial->setConeAngles(90, 180, Apply::Deferred));
    u32 inside = 0, outside = 0;
    // The getter answers the deferred angles although nothing was committed.
    spatial->getConeAngles(inside, outside);
    EXPECT_EQ(inside, 90u);
    EXPECT_EQ(outside, 180u);
}

TEST_F(SoundBufferTest, StreamBufferPlaysPiecesInOrderAndBoundsItsQueue)
{
    std::string error;
    auto stream = device->createStreamBuffer(pcmFormat(1, 16, mixRate), error);
    ASSERT_NE(stream, nullptr) << error;
    // 4410 frames at 44100 Hz last 100 ms, so the queue lengths below can be counted in pieces.
    // The stream starts by itself once something is submitted.
    const std::vector<u8> piece = sineBytes(4410, mixRate, 441.0f);
    ASSERT_TRUE(stream->submit(piece.data(), u32(piece.size())));
    ASSERT_TRUE(stream->submit(piece.data(), u32(piece.size())));
    EXPECT_EQ(stream->getQueuedMilliseconds(), 200u);
    EXPECT_TRUE(stream->isPlaying());
    const Loudness l = renderLoudness(*device, 4410);
    EXPECT_GT(l.left, 1000.0);
    // One piece's worth of time has been mixed, so at most the second piece is left.
    EXPECT_LE(stream->getQueuedMilliseconds(), 100u);
    render(*device, 8820);
    EXPECT_EQ(stream->getQueuedMilliseconds(), 0u);
    EXPECT_FALSE(stream->isPlaying()); // ran dry
    // A full queue refuses more.
    u32 accepted = 0;
    // Nothing is rendered in this loop, so the queue only grows until it is full. The limit of 100
    // ends the loop if no submission is ever refused.
    while (stream->submit(piece.data(), u32(piece.size())) && accepted < 100)
        ++accepted;
    EXPECT_EQ(accepted, StreamBuffer::maxQueuedMilliseconds / 100);
    ASSERT_TRUE(stream->setPaused(true));
    render(*device, 4410);
    // A paused stream uses up none of its queue while the mix goes on; flush() empties it even
    // then.
    EXPECT_EQ(stream->getQueuedMilliseconds(), StreamBuffer::maxQueuedMilliseconds);
    stream->flush();
    EXPECT_EQ(stream->getQueuedMilliseconds(), 0u);
    EXPECT_FALSE(stream->submit(piece.data(), 1)); // less than one sample frame
    EXPECT_EQ(device->createStreamBuffer(pcmFormat(1, 24, mixRate), error), nullptr);
}
} // namespace
} // namespace kvtest
