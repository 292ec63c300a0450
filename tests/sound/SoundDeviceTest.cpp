// The sound device and the listener: the quality's mixing rate, caps, start without an
// output, and a listener that keeps nothing until it has the output's listener.
#include "SoundTestSupport.h"

#include <gtest/gtest.h>

namespace soundtest
{
namespace
{
using SoundDeviceTest = SoundFixture;

TEST_F(SoundDeviceTest, QualityChoosesTheMixingRate)
{
    const std::pair<u32, u32> cases[] = {{0, 11025}, {1, 22050}, {2, 44100}, {3, 22050}, {99, 22050}};
    ISoundDevice* device = getSoundDevice();
    for (auto [quality, rate] : cases)
    {
        ASSERT_TRUE(device->setPrimaryFormat(quality)) << quality;
        EXPECT_EQ(device->getPrimaryFrequency(), rate) << quality;
    }
}

TEST_F(SoundDeviceTest, AnswersCapsAndItsLoader)
{
    ISoundDevice* device = getSoundDevice();
    EXPECT_EQ(device->getFileLoader(), loader.get());
    EXPECT_EQ(device->getMaxHardwareVoices(), 0u); // the options menu then offers no hardware sound
    EXPECT_EQ(device->getFreeHardwareVoices(), 0u);
    EXPECT_GT(device->getMaxSampleRate(), 44100u);
    EXPECT_LT(device->getMinSampleRate(), 11025u);
    EXPECT_NE(device->getDirectSound(), nullptr);
}

TEST_F(SoundDeviceTest, SingletonIsMadeOnceAndDestroyedCleanly)
{
    ISoundDevice* first = getSoundDevice();
    EXPECT_TRUE(createSoundDevice());
    EXPECT_EQ(getSoundDevice(), first);
    destroySoundDevice();
    EXPECT_EQ(getSoundDevice(), nullptr);
    destroySoundDevice(); // nothing left to destroy
    ASSERT_TRUE(createSoundDevice());
    ISoundDevice* fresh = getSoundDevice();
    EXPECT_EQ(fresh->getDirectSound(), nullptr);
    EXPECT_EQ(fresh->getPrimaryFrequency(), 0u);
    EXPECT_FALSE(fresh->setPrimaryFormat(2));
    EXPECT_EQ(fresh->getMaxSampleRate(), 0u);
    EXPECT_FALSE(static_cast<DX8SoundDevice*>(fresh)->initWithOutput(nullptr, nullptr, loader.get()));
}

TEST_F(SoundDeviceTest, InitOpensTheSystemOutput)
{
    // The tests run OpenAL Soft on its null output, which opens like a sound card.
    destroySoundDevice();
    ASSERT_TRUE(createSoundDevice());
    ASSERT_TRUE(getSoundDevice()->init(nullptr, loader.get()));
    EXPECT_NE(getSoundDevice()->getDirectSound(), nullptr);
    EXPECT_EQ(getSoundDevice()->getFileLoader(), loader.get());
}

TEST_F(SoundDeviceTest, ListenerKeepsNothingUntilInitAndForwardsAfterwards)
{
    ASSERT_TRUE(createListener());
    SoundListener* l = getSoundListener();
    EXPECT_TRUE(createListener());
    EXPECT_EQ(getSoundListener(), l);
    const Vec3 p(1, 2, 3);
    l->setPosition(&p);
    l->setRolloffFactor(4.0f);
    Vec3 got(9, 9, 9);
    l->getPosition(&got);
    EXPECT_EQ(got.x, 0.0f);
    EXPECT_EQ(l->getRolloffFactor(), 1.0f);
    EXPECT_EQ(l->getDopplerFactor(), 0.0f);
    l->commit(); // no listener: nothing happens

    ASSERT_TRUE(l->init());
    const Vec3 front(1, 0, 0), top(0, 1, 0), v(0, 0, 5);
    l->setPosition(&p);
    l->setVelocity(&v);
    l->setOrientation(&front, &top);
    l->setDopplerFactor(2.0f);
    l->setDistanceFactor(0.5f);
    l->setRolloffFactor(4.0f);
    l->commit();
    l->getPosition(&got);
    EXPECT_EQ(got.y, 2.0f);
    EXPECT_EQ(l->getRolloffFactor(), 4.0f);
    EXPECT_EQ(l->getDistanceFactor(), 0.5f);
    EXPECT_EQ(l->getDopplerFactor(), 2.0f);
    // The output's listener got the same values.
    platform::dsound::Listener& out = output()->listener();
    EXPECT_EQ(out.getPosition(), (platform::dsound::Vector3{1, 2, 3}));
    EXPECT_EQ(out.getVelocity(), (platform::dsound::Vector3{0, 0, 5}));
    EXPECT_EQ(out.getRolloffFactor(), 4.0f);
    // With the device gone the listener acts as if it had no output.
    destroySoundDevice();
    const Vec3 elsewhere(7, 7, 7);
    l->setPosition(&elsewhere);
    l->commit();
    l->getPosition(&got);
    EXPECT_EQ(got.x, 1.0f);
    deleteListener();
    EXPECT_EQ(getSoundListener(), nullptr);
    deleteListener();
}

TEST_F(SoundDeviceTest, ListenerInitFailsWithoutOutput)
{
    destroySoundDevice();
    ASSERT_TRUE(createListener());
    EXPECT_FALSE(getSoundListener()->init());
    ASSERT_TRUE(createSoundDevice());
    EXPECT_FALSE(getSoundListener()->init());
}
} // namespace
} // namespace soundtest
