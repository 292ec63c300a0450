// The sound system the shell drives: registered in the shell's slot, it starts the device
// and the listener, sets the mixing rate and takes everything down again.
#include "sound/AppSoundSystem.h"
#include "ENGINE/RendPCDX8/Win32Window.h"
#include "KVMainNewRend/services/SoundService.h"
#include "SoundTestSupport.h"
#include "platform/dsound/Device.h"
#include "sound/SoundDevice.h"
#include "sound/SoundListener.h"
#include "sound/SoundPatch.h"

#include <gtest/gtest.h>

namespace soundtest
{
namespace
{
using namespace vesk::tyr3::sound;

TEST(AppSoundSystem, RunsTheDeviceAndListenerFromStartToShutdown)
{
    auto* system = dynamic_cast<AppSoundSystem*>(&kv::soundSystem());
    ASSERT_NE(system, nullptr) << "the sound library registers its sound system";
    EXPECT_FALSE(system->applySoundOutput()); // not started
    ASSERT_TRUE(system->startSound());
    EXPECT_FALSE(system->startSound()); // once is enough: a second start changes nothing
    ASSERT_NE(getSoundDevice(), nullptr);
    ASSERT_NE(getSoundDevice()->getDirectSound(), nullptr);
    ASSERT_NE(getSoundDevice()->getFileLoader(), nullptr);
    ASSERT_NE(getSoundListener(), nullptr);
    EXPECT_EQ(getSoundListener()->getRolloffFactor(), 1.0f);
    // Video sound plays on the same output.
    ASSERT_NE(vesk::tyr3::rend::getSoundOutput(), nullptr);
    EXPECT_EQ(vesk::tyr3::rend::getSoundOutput()->getSoundDevice(), getSoundDevice()->getDirectSound());
    for (auto [quality, rate] : {std::pair<vesk::tyr3::u32, vesk::tyr3::u32>{0, 11025}, {2, 44100}})
    {
        system->setQuality(quality);
        EXPECT_TRUE(system->applySoundOutput());
        EXPECT_EQ(getSoundDevice()->getPrimaryFrequency(), rate);
    }
    system->updateSound(0.1f);
    // The start registered the game's and the menu's groups.
    EXPECT_TRUE(system->setVolumeGroup("Default", 0.5f));
    EXPECT_TRUE(system->setVolumeGroup("Menu", 1.0f));
    EXPECT_FALSE(system->setVolumeGroup("NoSuchGroup", 0.5f));
    EXPECT_TRUE(system->setVolumeGroup("Default", 1.0f));
    system->shutdownSound();
    EXPECT_FALSE(system->isStarted());
    EXPECT_EQ(getSoundDevice(), nullptr);
    EXPECT_EQ(getSoundListener(), nullptr);
    EXPECT_EQ(vesk::tyr3::rend::getSoundOutput(), nullptr);
    system->shutdownSound();
    system->updateSound(0.1f);
}
// The patches' voices hold the device's buffers: the shutdown lets them go while the device
// is there, not with the sample caches at exit.
TEST(AppSoundSystem, ShutdownLetsThePatchesGoBeforeTheDevice)
{
    iotest::TempDir dir{"kvappsound"};
    iotest::registerIoModules();
    iotest::installDiskFileManager(dir.path());
    dir.write("tone.wav", wavFile(sineSamples(22050, 22050)));
    auto* system = dynamic_cast<AppSoundSystem*>(&kv::soundSystem());
    ASSERT_NE(system, nullptr);
    ASSERT_TRUE(system->startSound());
    const u32 index = getPatchIndex(PatchKey{"tone.wav", 1, 0, 0});
    EXPECT_NE(index, 0u);
    EXPECT_EQ(getSoundPatchCount(), 1u);
    system->shutdownSound();
    EXPECT_EQ(getSoundPatchCount(), 0u);
    EXPECT_EQ(getSoundPatch(index), nullptr);
    restoreSoundPatchDefaults();
    vesk::tyr3::io::setFileManager(nullptr);
}
} // namespace
} // namespace soundtest
