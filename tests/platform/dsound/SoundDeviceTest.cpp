// The sound layer's device and listener: opening outputs, the mixing rate, caps, and where
// a positioned voice is heard in the mix.
#include "MixTestSupport.h"

#include <gtest/gtest.h>

namespace kvtest
{
namespace
{
// Opens a device that mixes on request instead of playing, at the given rate. It may return null
// after noting the failure, so callers check it.
std::unique_ptr<Device> loopback(u32 rate = mixRate)
{
    std::string error;
    auto device = Device::createLoopback(rate, error);
    EXPECT_NE(device, nullptr) << error;
    return device;
}

TEST(SoundDevice, NullOutputOpensAndUnknownOutputIsRefusedWithReason)
{
    std::string error;
    auto device = Device::create(error);
    ASSERT_NE(device, nullptr) << error;
    EXPECT_FALSE(device->isLoopback());
    auto missing = Device::create(error, "no such output 42");
    EXPECT_EQ(missing, nullptr);
    // The reason must name the output that was asked for, so that a wrong setting can be
    // recognised from the message.
    EXPECT_NE(error.find("no such output 42"), std::string::npos) << error;
}

TEST(SoundDevice, CapsReportNoHardwareVoicesAndTheSampleRateRange)
{
    auto device = loopback();
    ASSERT_NE(device, nullptr);
    const DeviceCaps caps = device->getCaps();
    EXPECT_EQ(caps.maxHw3DAllBuffers, 0u);
    EXPECT_EQ(caps.freeHw3DAllBuffers, 0u);
    EXPECT_LT(caps.minSecondarySampleRate, 11025u);
    // 88200 is twice the mixing rate of these tests, which leaves room to play a 44100 Hz sound an
    // octave higher.
    EXPECT_GE(caps.maxSecondarySampleRate, 88200u);
}

TEST(SoundDevice, PrimaryFormatFollowsTheMixingRate)
{
    auto device = loopback();
    ASSERT_NE(device, nullptr);
    std::string error;
    // The rate is changed several times on one open device. The format stays 16-bit stereo, so a
    // frame takes 4 bytes and only the two rates follow.
    for (u32 rate : {11025u, 22050u, 44100u})
    {
        ASSERT_TRUE(device->setPrimaryFormat(rate, error)) << error;
        const WaveFormat f = device->getPrimaryFormat();
        EXPECT_EQ(f.samplesPerSec, rate);
        EXPECT_EQ(f.channels, 2);
        EXPECT_EQ(f.bitsPerSample, 16);
        EXPECT_EQ(f.blockAlign, 4);
        EXPECT_EQ(f.avgBytesPerSec, rate * 4);
    }
    EXPECT_FALSE(device->setPrimaryFormat(0, error));
    EXPECT_FALSE(error.empty());
    // The refused rate of 0 leaves the last good one, 44100, in force.
    EXPECT_EQ(device->getPrimaryFormat().samplesPerSec, 44100u);
}

TEST(SoundDevice, ListenerGettersAnswerTheLastValuesGiven)
{
    auto device = loopback();
    ASSERT_NE(device, nullptr);
    Listener& l = device->listener();
    // Getters must answer what was last set whether or not it has taken effect: the deferred
    // values are read back here with no commit. These floats are stored exactly, so comparing for
    // equality is sound.
    l.setDopplerFactor(2.0f, Apply::Deferred);
    l.setDistanceFactor(0.5f, Apply::Deferred);
    l.setRolloffFactor(3.0f, Apply::Immediate);
    l.setPosition({1, 2, 3}, Apply::Deferred);
    l.setVelocity({4, 5, 6}, Apply::Deferred);
    l.setOrientation({1, 0, 0}, {0, 1, 0}, Apply::Deferred);
    EXPECT_EQ(l.getDopplerFactor(), 2.0f);
    EXPECT_EQ(l.getDistanceFactor(), 0.5f);
    EXPECT_EQ(l.getRolloffFactor(), 3.0f);
    EXPECT_EQ(l.getPosition(), (Vector3{1, 2, 3}));
    EXPECT_EQ(l.getVelocity(), (Vector3{4, 5, 6}));
    Vector3 front, top;
    l.getOrientation(front, top);
    EXPECT_EQ(front, (Vector3{1, 0, 0}));
    EXPECT_EQ(top, (Vector3{0, 1, 0}));
}

// A looping 440 Hz voice at the position, the listener at the origin facing +z (left-handed:
// +x is to its right). Answers the loudness of a stretch of the mix.
Loudness heardAt(Device& device, const Vector3& position, const Vector3& listenerFront = {0, 0, 1})
{
    auto b = filledBuffer(device, BufferCtrl3D | BufferCtrlVolume | BufferCtrlFrequency,
                          sineBytes(mixRate / 10, mixRate, 441.0f), pcmFormat(1, 16, mixRate));
    // Zero loudness makes the caller's check for an audible voice fail.
    if (!b) return {};
    device.listener().setOrientation(listenerFront, {0, 1, 0}, Apply::Deferred);
    b->setPosition(position, Apply::Deferred);
    b->setMinDistance(1.0f, Apply::Deferred);
    // Position, orientation and distance are deferred and take effect together here, before
    // playing, so the voice is heard from its place from the start.
    device.commitDeferredSettings();
    b->play(PlayLooping);
    render(device, 4410); // past the start of the voice
    return renderLoudness(device, 8820);
}

// Turns the listener as well as moving the voice. Facing +z the right side is +x; facing +x with
// +y up it is -z, so a voice at z = 4 is heard on the left.
TEST(SoundDevice, PositionedVoiceIsLouderOnItsSide)
{
    struct Case
    {
        Vector3 position;
        Vector3 front;
        bool leftLouder;
    };
    const Case cases[] = {
        {{-4, 0, 0}, {0, 0, 1}, true}, // left of a listener facing ahead
        {{4, 0, 0}, {0, 0, 1}, false}, // right
        {{0, 0, 4}, {1, 0, 0}, true},  // ahead of the scene is left of a listener facing +x
        {{0, 0, -4}, {1, 0, 0}, false},
    };
    for (const Case& c : cases)
    {
        // A new device per case keeps the listener's orientation from carrying over to the next.
        auto device = loopback();
        ASSERT_NE(device, nullptr);
        const Loudness l = heardAt(*device, c.position, c.front);
        // The ratio below means little for near silence, so the voice must be audible first.
        EXPECT_GT(l.left + l.right, 100.0);
        if (c.leftLouder)
            EXPECT_GT(l.left, 1.5 * l.right) << c.position.x << " " << c.position.z;
        else
            EXPECT_GT(l.right, 1.5 * l.left) << c.position.x << " " << c.position.z;
    }
}

// Between setting and committing, the getter and the mix disagree on purpose: getPosition()
// already answers x = 4 while the voice is still heard from x = -4 on the left.
TEST(SoundDevice, DeferredPositionTakesEffectAtCommit)
{
    auto device = loopback();
    ASSERT_NE(device, nullptr);
    auto b = filledBuffer(*device, BufferCtrl3D | BufferCtrlVolume, sineBytes(4410, mixRate, 441.0f),
                          pcmFormat(1, 16, mixRate));
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->setPosition({-4, 0, 0}, Apply::Immediate));
    ASSERT_TRUE(b->play(PlayLooping));
    render(*device, 4410);
    ASSERT_TRUE(b->setPosition({4, 0, 0}, Apply::Deferred));
    EXPECT_EQ(b->getPosition(), (Vector3{4, 0, 0}));
    const Loudness before = renderLoudness(*device, 4410);
    EXPECT_GT(before.left, before.right);
    device->commitDeferredSettings();
    // Drops 100 ms so that the change from one side to the other is over before loudness is
    // measured.
    render(*device, 4410);
    const Loudness after = renderLoudness(*device, 4410);
    EXPECT_GT(after.right, after.left);
}

TEST(SoundDevice, ListenerMoveChangesWhatIsHeard)
{
    auto device = loopback();
    ASSERT_NE(device, nullptr);
    auto b = filledBuffer(*device, BufferCtrl3D | BufferCtrlVolume | BufferMute3DAtMaxDistance,
                          sineBytes(4410, mixRate, 441.0f), pcmFormat(1, 16, mixRate));
    ASSERT_NE(b, nullptr);
    // The voice starts 10 away, well within 50. With the listener at z = -100 the distance is 110,
    // and the flag given above mutes it.
    b->setMaxDistance(50.0f, Apply::Immediate);
    b->setPosition({0, 0, 10}, Apply::Immediate);
    b->play(PlayLooping);
    render(*device, 4410);
    const Loudness near = renderLoudness(*device, 4410);
    EXPECT_GT(near.left + near.right, 100.0);
    // Past the maximum distance the voice is muted.
    device->listener().setPosition({0, 0, -100}, Apply::Deferred);
    // Listener changes wait for the commit just as voice positions do; the immediate move back
    // further down needs none.
    device->commitDeferredSettings();
    render(*device, 4410);
    const Loudness far = renderLoudness(*device, 4410);
    // Silent but not stopped: the voice is heard again below without another call to play().
    EXPECT_LT(far.left + far.right, 5.0);
    // Back within reach.
    device->listener().setPosition({0, 0, 0}, Apply::Immediate);
    render(*device, 4410);
    const Loudness back = renderLoudness(*device, 4410);
    EXPECT_GT(back.left + back.right, 100.0);
}

// Counterpart of the test above with no mute flag: past the maximum distance the level stops
// falling instead of dropping to silence.
TEST(SoundDevice, WithoutMuteFlagTheVoiceKeepsItsLevelPastMaxDistance)
{
    auto device = loopback();
    ASSERT_NE(device, nullptr);
    auto b = filledBuffer(*device, BufferCtrl3D | BufferCtrlVolume, sineBytes(4410, mixRate, 441.0f),
                          pcmFormat(1, 16, mixRate));
    ASSERT_NE(b, nullptr);
    b->setMinDistance(10.0f, Apply::Immediate);
    b->setMaxDistance(20.0f, Apply::Immediate);
    // First placed exactly at the maximum distance, which gives the lowest level the voice can
    // fall to.
    b->setPosition({0, 0, 20}, Apply::Immediate);
    b->play(PlayLooping);
    render(*device, 4410);
    const Loudness atMax = renderLoudness(*device, 4410);
    b->setPosition({0, 0, 80}, Apply::Immediate);
    render(*device, 4410);
    const Loudness beyond = renderLoudness(*device, 4410);
    EXPECT_GT(atMax.left, 100.0);
    // At 80, four times the maximum of 20, the loudness must match that at 20 within five percent.
    EXPECT_NEAR(beyond.left / atMax.left, 1.0, 0.05);
}
} // namespace
} // namespace kvtest
