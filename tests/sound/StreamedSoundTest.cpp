// Streamed sounds: a WAV played from its file as it decodes, looping without gaps, placed
// left and right of the listener, honouring gain and pitch, and stopping at its end.
#include "SoundTestSupport.h"

#include "sound/StreamedSound.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace soundtest
{
namespace
{
class StreamedSoundTest : public PatchFixture
{
protected:
    // One sound update (a fifteenth of a second) of the stream and the mix it gives.
    std::vector<std::int16_t> step(StreamedSound& s, std::uint32_t frames = 2940)
    {
        s.update();
        std::vector<std::int16_t> mix(2 * std::size_t(frames));
        output()->renderSamples(mix.data(), frames);
        return mix;
    }
};

// Loudness of the left and right channels of a stretch of the mix.
std::pair<double, double> loudness(const std::int16_t* mix, std::size_t frames)
{
    double l = 0, r = 0;
    for (std::size_t i = 0; i < frames; ++i)
    {
        l += double(mix[2 * i]) * mix[2 * i];
        r += double(mix[2 * i + 1]) * mix[2 * i + 1];
    }
    return {std::sqrt(l / double(frames)), std::sqrt(r / double(frames))};
}

TEST_F(StreamedSoundTest, LoopsWithoutGapsWherever)
{
    writeTone("Sound/engine.wav", 33075); // 1.5 s
    for (float x : {-20.0f, 20.0f})
    {
        std::unique_ptr<StreamedSound> s(createStreamedSource());
        ASSERT_TRUE(s->load("Sound/engine.wav"));
        s->setPosition(x, 0, 0);
        ASSERT_TRUE(s->play(platform::dsound::PlayLooping));
        EXPECT_TRUE(s->isLooping());
        EXPECT_GE(s->getQueuedMilliseconds(), 500u) << "at least half a second ahead";
        double left = 0, right = 0;
        for (int update = 0; update < 75; ++update) // 5 s: three passes of the file
        {
            const auto mix = step(*s);
            for (std::size_t at = 0; at + 441 <= mix.size() / 2; at += 441)
            {
                const auto [l, r] = loudness(mix.data() + 2 * at, 441);
                ASSERT_GT(l + r, 100.0) << "a gap at update " << update << ", " << at << " (x " << x << ")";
                left += l;
                right += r;
            }
            ASSERT_TRUE(s->isPlaying());
            EXPECT_GE(s->getQueuedMilliseconds(), 500u);
        }
        if (x < 0)
            EXPECT_GT(left, 2 * right);
        else
            EXPECT_GT(right, 2 * left);
    }
}

TEST_F(StreamedSoundTest, EndsAtTheEndUnlessLooping)
{
    writeTone("Sound/once.wav", 11025); // 0.5 s
    std::unique_ptr<StreamedSound> s(createStreamedSource());
    ASSERT_TRUE(s->load("Sound/once.wav"));
    EXPECT_TRUE(s->stop(true)) << "stopping a stopped stream";
    ASSERT_TRUE(s->play(0));
    EXPECT_TRUE(s->play(0)) << "already playing";
    int updates = 0;
    while (s->isPlaying() && updates < 40)
    {
        step(*s);
        ++updates;
    }
    EXPECT_FALSE(s->isPlaying());
    EXPECT_GE(updates, 7) << "0.5 s of sound";
    EXPECT_LE(updates, 10);

    // Rewound: it plays again from the start; at twice the pitch it lasts half as long.
    s->setPitch(2.0f);
    EXPECT_EQ(s->getFrequency(), 44100u);
    ASSERT_TRUE(s->play(0));
    updates = 0;
    while (s->isPlaying() && updates < 40)
    {
        step(*s);
        ++updates;
    }
    EXPECT_GE(updates, 3);
    EXPECT_LE(updates, 6);
}

TEST_F(StreamedSoundTest, GainAndStop)
{
    writeTone("Sound/engine.wav");
    std::unique_ptr<StreamedSound> s(createStreamedSource());
    ASSERT_TRUE(s->load("Sound/engine.wav"));
    s->setVolume(2.0f);
    EXPECT_EQ(s->getVolume(), 1.0f);
    ASSERT_TRUE(s->play(platform::dsound::PlayLooping));
    const auto loud = step(*s);
    s->setVolume(0.1f);
    step(*s); // what was queued at full gain plays out
    const auto quiet = step(*s);
    const auto [l1, r1] = loudness(loud.data(), loud.size() / 2);
    const auto [l2, r2] = loudness(quiet.data(), quiet.size() / 2);
    EXPECT_LT(l2 + r2, 0.2 * (l1 + r1));

    EXPECT_TRUE(s->stop(false));
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->getQueuedMilliseconds(), 0u);
    const auto silent = step(*s);
    const auto [l3, r3] = loudness(silent.data(), silent.size() / 2);
    EXPECT_LT(l3 + r3, 0.01 * (l1 + r1)) << "at most the mixer's short fade";
    EXPECT_TRUE(s->release());
    EXPECT_FALSE(s->play(0)) << "released";
    EXPECT_FALSE(s->stop(true));
}

TEST_F(StreamedSoundTest, BadFilesFailToLoad)
{
    testsupport::LogCapture log;
    dir.write("Sound/text.wav", "this is not a sound file at all, only words");
    dir.write("Sound/empty.wav", "");
    std::unique_ptr<StreamedSound> s(createStreamedSource());
    EXPECT_FALSE(s->load("Sound/missing.wav"));
    EXPECT_TRUE(log.contains("cannot open Sound/missing.wav"));
    EXPECT_FALSE(s->load("Sound/text.wav"));
    EXPECT_FALSE(s->load("Sound/empty.wav"));
    EXPECT_FALSE(s->play(0));
    EXPECT_EQ(s->getFrequency(), 0u);
    s->update(); // nothing loaded: nothing happens
}
} // namespace
} // namespace soundtest
