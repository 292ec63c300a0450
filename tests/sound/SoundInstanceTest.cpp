// Sound instances: loading once, the flag rules, stop modes, and what an update pushes into
// the source (volume, random start pitch, pitch controllers, place).
#include "SoundTestSupport.h"

#include "sound/PatchDefinition.h"
#include "sound/SoundBuffer2D.h"
#include "sound/SoundControllers.h"
#include "sound/SoundInstance.h"
#include "sound/StreamedSound.h"

#include <gtest/gtest.h>

namespace soundtest
{
namespace
{
using SoundInstanceTest = PatchFixture;

// A refused load leaves the instance empty, so a later good load still works. After a success,
// load returns true only for the same sample with the same flags. The second argument places the
// sound and the third loops it.
TEST_F(SoundInstanceTest, LoadsOnceWithItsFlags)
{
    writeTone("a.wav");
    SoundInstance v;
    EXPECT_FALSE(v.load("", true, false));
    EXPECT_FALSE(v.load("missing.wav", true, false));
    EXPECT_EQ(v.getSource(), nullptr);
    EXPECT_FALSE(v.play(false)) << "no source";
    EXPECT_FALSE(v.stop());
    EXPECT_EQ(v.getFrequency(), 0u);
    v.update(0.1f); // nothing to do

    ASSERT_TRUE(v.load("a.wav", true, false));
    // Kept so that the repeated load can be shown to keep the very same source.
    ISoundSource* first = v.getSource();
    EXPECT_TRUE(v.load("a.wav", true, false)) << "the same sample and flags again";
    EXPECT_EQ(v.getSource(), first);
    EXPECT_FALSE(v.load("a.wav", false, false)) << "other flags";
    EXPECT_FALSE(v.load("b.wav", true, false));
    EXPECT_EQ(v.getFrequency(), 22050u);
    EXPECT_FLOAT_EQ(v.getMinDistance(), 1.0f);
    EXPECT_FLOAT_EQ(v.getMaxDistance(), 1e9f);

    SoundInstance flat;
    ASSERT_TRUE(flat.load("a.wav", false, true));
    EXPECT_EQ(flat.getMinDistance(), 0.0f) << "distances are for placed sound";
    flat.setPan(-0.5f);
    EXPECT_FLOAT_EQ(flat.getPan(), -0.5f);
    v.setPan(-0.5f);
    EXPECT_EQ(v.getPan(), 0.0f) << "pan is for flat sound";

    SoundInstance looped;
    ASSERT_TRUE(looped.load("a.wav", true, true));
    EXPECT_TRUE(looped.isStreamed());
    EXPECT_NE(dynamic_cast<StreamedSound*>(looped.getSource()), nullptr) << "placed loops stream";
}

TEST_F(SoundInstanceTest, VolumeAndFlagRules)
{
    // No sample is loaded here: the volume is stored by the instance itself and held within 0 to
    // 1. NaN compares false with every bound, so it needs a case of its own and ends as 0.
    SoundInstance v;
    struct VolumeCase
    {
        f32 in, stored;
    } volumes[] = {{1.5f, 1.0f}, {-2.0f, 0.0f}, {0.25f, 0.25f}, {std::nanf(""), 0.0f}};
    for (const auto& c : volumes)
    {
        v.setVolume(c.in);
        EXPECT_EQ(v.getVolume(), c.stored) << c.in;
    }

    writeTone("a.wav");
    SoundInstance placed, flat;
    ASSERT_TRUE(placed.load("a.wav", true, false));
    ASSERT_TRUE(flat.load("a.wav", false, false));
    struct FlagCase
    {
        SoundInstance* instance;
        // The before value is set first because a refused set must leave it standing. 0x18 holds
        // both 0x08 and 0x10, so 0x20 survives. On the flat sound 0x30 loses 0x10 and leaves 0x20,
        // and 0x19 loses 0x01 and 0x10 and leaves 0x08.
        u32 before, set, after;
    } terminate[] = {
        {&placed, 0x20, 0x18, 0x20}, // time and distance together: ignored
        {&placed, 0x00, 0x30, 0x30},
        {&flat, 0x00, 0x30, 0x20}, // no distance for flat sound
        {&flat, 0x00, 0x19, 0x08}, // other bits dropped
    };
    for (const auto& c : terminate)
    {
        c.instance->setTerminateFlags(c.before);
        c.instance->setTerminateFlags(c.set);
        EXPECT_EQ(c.instance->getTerminateFlags(), c.after) << std::hex << c.set;
    }
    placed.setLocationFlags(0x4);
    // 0x6 is 0x2 and 0x4 at once, so the set changes nothing. 0x3 below loses 0x1, and the
    // remaining 0x2 replaces 0x4.
    placed.setLocationFlags(0x6);
    EXPECT_EQ(placed.getLocationFlags(), 0x4u) << "hardware and software together: ignored";
    placed.setLocationFlags(0x3);
    EXPECT_EQ(placed.getLocationFlags(), 0x2u);
}

TEST_F(SoundInstanceTest, StopModes)
{
    writeTone("a.wav");
    SoundInstance v;
    ASSERT_TRUE(v.load("a.wav", false, false));
    ISoundSource* s = v.getSource();

    v.setStopMode(0); // Immediate: stays where it was
    ASSERT_TRUE(v.play(false));
    // The play position moves only as sound is rendered. Without this step it would be 0 and mode
    // 0 would look the same as mode 1.
    render(200);
    EXPECT_TRUE(v.stop());
    EXPECT_FALSE(v.isPlaying());
    EXPECT_GT(s->getPlayPosition(), 0u);

    v.setStopMode(1); // ImmediateReset: back to the start
    ASSERT_TRUE(v.play(false));
    render(100);
    EXPECT_TRUE(v.stop());
    EXPECT_EQ(s->getPlayPosition(), 0u);

    v.setStopMode(2); // FinishSample: the loop ends at the sample's end
    // The argument of play asks for the loop, although the sample was loaded without one. Stop
    // then only takes the loop away, and the voice plays on until rendering passes the sample's
    // end.
    ASSERT_TRUE(v.play(true));
    EXPECT_TRUE(s->isLooping());
    EXPECT_TRUE(v.stop());
    EXPECT_TRUE(v.isPlaying());
    EXPECT_FALSE(s->isLooping());
    render(1100);
    EXPECT_FALSE(v.isPlaying());
    EXPECT_TRUE(v.stop()) << "a voice that ended: nothing to do";
    EXPECT_FALSE(v.isPlaying());
}

TEST_F(SoundInstanceTest, UpdatePushesVolumePitchAndPlace)
{
    writeTone("a.wav");
    SoundInstance v;
    ASSERT_TRUE(v.load("a.wav", true, false));
    // The cast holds because the instance was loaded as placed sound.
    auto* s = static_cast<ISoundSource3D*>(v.getSource());
    setSoundMasterVolume(0.5f);
    v.setVolume(0.5f);
    v.setPosition(Vec3(3, 4, 5));
    v.setVelocity(Vec3(1, 0, 0));
    v.update(0.1f);
    // Master volume times own volume: 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(s->getVolume(), 0.25f);
    Vec3 p, vel;
    s->getPosition(&p);
    s->getVelocity(&vel);
    EXPECT_EQ(p.y, 4.0f);
    EXPECT_EQ(vel.x, 1.0f);
    EXPECT_FLOAT_EQ(v.getPitch(), 1.0f) << "no random range";

    // Pitch controllers, applied every update while no rate is set.
    ControllerInputs in;
    in.speed = 30.0f;
    ControllerSet pitch;
    ControllerNodeDef def;
    def.source = SourceSpeed;
    // Offset and slope: at speed 30 the pitch is 0.5 + 0.01 * 30 = 0.8. The set reads the speed
    // through the address given to add, so later changes to the inputs count without a rebuild.
    def.params = {0.5f, 0.01f};
    ASSERT_TRUE(pitch.add(def, &in));
    v.setPitchControllers(&pitch);
    v.update(0.1f);
    EXPECT_NEAR(v.getPitch(), 0.8f, 1e-6f);
    EXPECT_NEAR(s->getPitch(), 0.8f, 0.01f);
    ASSERT_TRUE(v.play(false));
    // Were the set still in use, speed 50 would give a pitch of 1.0.
    in.speed = 50.0f;
    v.update(0.1f); // the set was for one update only
    EXPECT_NEAR(v.getPitch(), 0.8f, 1e-6f);

    // With a rate, a playing voice recomputes only once the interval has passed.
    setPitchChangeRate(2);
    // A rate of 2 means an interval of 1 / 2 = 0.5 s. The updates add up to 0.1, 0.4 and 0.7 s, so
    // only the third recomputes, and at speed 10 it gives 0.5 + 0.01 * 10 = 0.6. The set is handed
    // over again before each update because one update uses it up.
    v.setPitchControllers(&pitch);
    v.update(0.1f);
    EXPECT_NEAR(v.getPitch(), 0.8f, 1e-6f) << "0.1 s of 0.5";
    in.speed = 10.0f;
    v.setPitchControllers(&pitch);
    v.update(0.3f);
    EXPECT_NEAR(v.getPitch(), 0.8f, 1e-6f) << "0.4 s of 0.5";
    v.setPitchControllers(&pitch);
    v.update(0.3f);
    EXPECT_NEAR(v.getPitch(), 0.6f, 1e-6f);
}

TEST_F(SoundInstanceTest, RandomStartPitchHoldsForOneStart)
{
    writeTone("a.wav");
    SoundInstance v;
    ASSERT_TRUE(v.load("a.wav", false, false));
    // Down and up parts around 1: draws lie between 1 - 0.1 = 0.9 and 1 + 0.2 = 1.2.
    v.setRandomPitchRange(0.1f, 0.2f);
    std::vector<f32> starts;
    for (int start = 0; start < 20; ++start)
    {
        v.update(0.1f); // not playing: a new draw
        const f32 drawn = v.getPitch();
        EXPECT_GE(drawn, 0.9f - 1e-6f);
        EXPECT_LE(drawn, 1.2f + 1e-6f);
        ASSERT_TRUE(v.play(false));
        for (int update = 0; update < 3; ++update)
        {
            v.update(0.1f);
            EXPECT_EQ(v.getPitch(), drawn) << "one value for the whole start";
        }
        // Mode 1 ends the voice at once, so the next round's update finds it stopped and draws
        // again. Under mode 2 it would play on and keep its pitch.
        v.setStopMode(1);
        v.stop();
        starts.push_back(drawn);
    }
    // After sorting, the ends are the least and greatest draw; they are equal only if all 20
    // starts drew one value.
    std::sort(starts.begin(), starts.end());
    EXPECT_LT(starts.front(), starts.back()) << "each start draws anew";
}
} // namespace
} // namespace soundtest
