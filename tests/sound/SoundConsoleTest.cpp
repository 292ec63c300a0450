// The sound console objects: listener factors kept for the next listener, the voice limit
// and the statistics text, run-time directories, the soldier step settings and the
// environment sound loaded from a console script; and the sound start-up around them.
#include "SoundGroupSupport.h"
#include "SoundTestSupport.h"

#include "KVMainNewRend/services/SoundService.h"
#include "console/Console.h"
#include "console/ConsoleMethod.h"
#include "io/ScriptFiles.h"
#include "sound/AppSoundSystem.h"
#include "sound/EnvironmentSound.h"
#include "sound/ObjectSoundPlayer.h"
#include "sound/OwningList.h"
#include "sound/SoldierSound.h"
#include "sound/SoundConsole.h"
#include "sound/SoundPatchGroup.h"
#include "sound/SoundScriptReader.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace soundtest
{
namespace
{
// Drives the sound system through console lines and scripts. The fixture puts its own console in
// place of the global ones, serves files from a temporary directory and keeps copies of the shared
// settings. A test writes its scripts and tones, usually starts the sound system, runs lines and
// then looks at the listener, the settings or the statistics text.
class SoundConsoleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        iotest::registerIoModules();
        iotest::installDiskFileManager(dir.path());
        ASSERT_TRUE(ensureSoundMemoryPool());
        ASSERT_TRUE(soundModule()->init());
        // The global pointers are saved before they are redirected to the fixture's console. They
        // must be put back in TearDown, because that console dies with the fixture.
        savedMain = io::mainConsole;
        savedCurrent = io::currentConsole;
        io::mainConsole = io::currentConsole = &console;
        savedRunner = io::getScriptFileRunner();
        io::installScriptFileRunner();
        savedFactors = soundFactors();
        savedSoldier = soldierSoundSettings();
        // The service hands out an interface. The cast gives null if another implementation is
        // installed, and the test then stops at the assertion.
        system = dynamic_cast<AppSoundSystem*>(&kv::soundSystem());
        ASSERT_NE(system, nullptr);
    }
    void TearDown() override
    {
        clearEnvironmentSound();
        clearSoundPatches();
        // TearDown also runs after a failed assertion in SetUp, when the system may not have been
        // found yet.
        if (system) system->shutdownSound();
        voiceScheduler().setMaxVoices(0);
        restoreSoundPatchDefaults();
        clearSoundScriptSettings();
        clearSoundMaterials();
        soundFactors() = savedFactors;
        soldierSoundSettings() = savedSoldier;
        io::setScriptFileRunner(savedRunner);
        io::mainConsole = savedMain;
        io::currentConsole = savedCurrent;
        io::setFileManager(nullptr);
    }
    // Runs one line with full access and returns its output. Whether the line succeeded is not
    // returned, so tests check its effect instead.
    std::string line(const std::string& text)
    {
        std::string result;
        console.executeLine(text, result, io::ConsoleAccess::Total);
        return result;
    }
    void writeTone(const std::string& name) { dir.write(name, wavFile(sineSamples(22050, 22050))); }
    // The statistics text by line position.
    std::map<int, std::string> statistics()
    {
        // The key is the y position and the x position is put in front of the text. Two texts at
        // the same height would overwrite each other, so the number of entries is the number of
        // distinct heights. The 0.1 passed along is the elapsed time from which the velocity is
        // worked out.
        std::map<int, std::string> lines;
        system->drawSoundInfo(
            [&](int x, int y, const std::string& text) { lines[y] = std::to_string(x) + " " + text; }, 0.1f);
        return lines;
    }

    iotest::TempDir dir{"kvsoundconsole"};
    io::Console console;
    io::IConsole* savedMain = nullptr;
    io::IConsole* savedCurrent = nullptr;
    io::ScriptFileRunner savedRunner = nullptr;
    SoundFactors savedFactors;
    SoldierSoundSettings savedSoldier;
    AppSoundSystem* system = nullptr;
};

TEST_F(SoundConsoleTest, FactorsSetBeforeTheStartReachTheListener)
{
    // No listener has been started yet, so the values are kept in the shared factors, and
    // startSound passes them on to the listener it creates.
    line("Sound.dopplerFactor 2");
    line("Sound.distanceFactor 0.5");
    EXPECT_EQ(line("Sound.dopplerFactor"), "2");
    ASSERT_TRUE(system->startSound());
    ASSERT_NE(getSoundListener(), nullptr);
    EXPECT_EQ(getSoundListener()->getDopplerFactor(), 2.0f);
    EXPECT_EQ(getSoundListener()->getDistanceFactor(), 0.5f);
    EXPECT_EQ(getSoundListener()->getRolloffFactor(), 1.0f);
    line("Sound.rolloffFactor 3");
    EXPECT_EQ(getSoundListener()->getRolloffFactor(), 3.0f) << "a live listener follows at once";
    EXPECT_FALSE(system->startSound()) << "a second start changes nothing";
    EXPECT_EQ(getSoundListener()->getDopplerFactor(), 2.0f);
}

TEST_F(SoundConsoleTest, TwoVoicesPlayTheHigherPriorityAndTheStatisticsSaySo)
{
    ASSERT_TRUE(system->startSound());
    // Three looping patches will compete for these two voices.
    line("Sound.maxVoices 2");
    EXPECT_EQ(line("Sound.maxVoices"), "2");
    writeTone("tone.wav");
    // The third patch has the highest priority and the lowest volume written in the script, so
    // loudness alone would not favour it.
    dir.write("three.ssc", "newPatch\nload tone.wav\nstereo\nloop\npriority 1\n"
                           "newPatch\nload tone.wav\nstereo\nloop\npriority 1\nvolume 0.9\n"
                           "newPatch\nload tone.wav\nstereo\nloop\npriority 2\nvolume 0.8\n");
    auto patches = newOwningList();
    ASSERT_TRUE(readSoundScript("three.ssc", patches.get()));
    SoundPlayerGroup group;
    ASSERT_TRUE(group.build(patches.get()));
    ASSERT_EQ(group.size(), 3u);
    group.startAll();
    // Two frames of 0.05 s make one update.
    system->updateSound(0.1f);
    EXPECT_EQ(voiceScheduler().getFreeVoices(), 0u);
    const SoundHandle& high = *group.player(2)->layerHandle(0);
    ASSERT_NE(getSoundPatch(high.patchIndex), nullptr);
    const std::map<int, std::string> lines = statistics();
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines.at(355), "100 VM Voices: Max = 2, Free = 0");
    // rfind with position 0 tests for a prefix; whatever follows it in the line is left open.
    EXPECT_EQ(lines.at(370).rfind("100 HW Voices: Max = 0, Free = 0", 0), 0u) << lines.at(370);
    EXPECT_EQ(lines.at(385),
              "100 Primary buffer frequency = " + std::to_string(getSoundDevice()->getPrimaryFrequency()));
    // The count covers the three started patches, including the one that found no free voice.
    EXPECT_EQ(lines.at(415), "100 Active patches = 3");
    EXPECT_EQ(lines.at(430), "100 Pos = X: 0.00, Y: 0.00, Z: 0.00");
    EXPECT_EQ(lines.at(445), "100 Velocity = X: 0.00, Y: 0.00, Z: 0.00");
    EXPECT_EQ(lines.at(460), "100 Speed = 0.0");
    EXPECT_EQ(lines.at(400).rfind("100 Sample memory: Total = ", 0), 0u);
    group.releaseAll();
    system->updateSound(0.1f);
}

TEST_F(SoundConsoleTest, TheListenerMotionShowsAsVelocity)
{
    ASSERT_TRUE(system->startSound());
    // This first call records the starting position, which the next one measures the movement
    // against.
    statistics();
    const Vec3 moved(1.0f, 0.0f, -2.0f);
    getSoundListener()->setPosition(&moved);
    const std::map<int, std::string> lines = statistics();
    EXPECT_EQ(lines.at(430), "100 Pos = X: 1.00, Y: 0.00, Z: -2.00");
    // The move of (1, 0, -2) is divided by the 0.1 s given to the statistics, which makes (10, 0,
    // -20). Its length is the square root of 500, about 22.36, shown as 22.4.
    EXPECT_EQ(lines.at(445), "100 Velocity = X: 10.00, Y: 0.00, Z: -20.00");
    EXPECT_EQ(lines.at(460), "100 Speed = 22.4");
}

TEST_F(SoundConsoleTest, RunTimeDirectoriesNeedBothArguments)
{
    writeTone("english/hello.wav");
    dir.write("voice.ssc", "newPatch\nload @Voice/hello.wav\n");
    // Reads the script anew on each call, so the second attempt does not depend on what the first
    // one left. The group is declared after the patch list and is therefore destroyed before it.
    auto build = [&]
    {
        auto patches = newOwningList();
        readSoundScript("voice.ssc", patches.get());
        SoundPlayerGroup group;
        return group.build(patches.get());
    };
    ASSERT_TRUE(system->startSound());
    // With the name alone nothing is registered, so @Voice leads nowhere and the build fails. With
    // the second argument, @Voice/hello.wav becomes english/hello.wav.
    line("Sound.addRunTimeDirectory Voice");
    EXPECT_FALSE(build());
    line("Sound.addRunTimeDirectory Voice english");
    EXPECT_TRUE(build());
}

TEST_F(SoundConsoleTest, SoldierStepSettingsAndMaterials)
{
    // These are the default settings. SetUp saves the soldier settings without resetting them, so
    // the numbers hold as long as other tests restore what they change.
    EXPECT_EQ(line("SoldierSound.runFrequency"), "0.37");
    EXPECT_EQ(line("SoldierSound.randomWalkFrequency"), "0.04");
    EXPECT_EQ(line("SoldierSound.hitDamageFrequency"), "0");
    line("SoldierSound.walkFrequency 0.5");
    EXPECT_EQ(soldierSoundSettings().walk, 0.5f);
    line("SoldierSound.addMaterialToSound 12 Default_Metal");
    u32 index = 0;
    ASSERT_TRUE(findSoundMaterial(12, index));
    EXPECT_EQ(index, SoundMaterial::Metal);
}

TEST_F(SoundConsoleTest, TheEnvironmentSoundLoadsBesideTheLevelScript)
{
    ASSERT_TRUE(system->startSound());
    writeTone("Levels/Sample/wind.wav");
    dir.write("Levels/Sample/Ambient.ssc", "newPatch\nload Levels/Sample/wind.wav\nstereo\nloop\n");
    // The script names Ambient.ssc without a path. It is found because the name is resolved
    // against the directory of the script being run, whereas the wave file inside the patch script
    // is given by its full path.
    dir.write("Levels/Sample/Sound.con", "EnvironmentSound.load Ambient.ssc\n");
    std::string result;
    ASSERT_TRUE(io::runScript(console, "Levels/Sample/Sound.con", result)) << result;
    ASSERT_NE(environmentSound(), nullptr);
    ASSERT_NE(environmentSound()->member(0), nullptr);
    EXPECT_EQ(environmentSound()->member(0)->size(), 1u);
    // Loading again replaces it; a name outside any script resolves as given.
    line("EnvironmentSound.load Levels/Sample/Ambient.ssc");
    ASSERT_NE(environmentSound(), nullptr);
    EXPECT_NE(environmentSound()->member(0), nullptr);
    // An empty name leaves none.
    line("EnvironmentSound.load \"\"");
    EXPECT_EQ(environmentSound(), nullptr);
    system->updateSound(0.1f); // nothing to update
}
} // namespace
} // namespace soundtest
