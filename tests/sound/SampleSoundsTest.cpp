// The sample sound scripts in data/: every one reads without a complaint at every template
// level, and every patch becomes a player whose samples load.
#include "SoundTestSupport.h"

#include "sound/ObjectSoundPlayer.h"
#include "sound/OwningList.h"
#include "sound/SoundScriptReader.h"
#include "sound/SoundVolumeGroups.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace soundtest
{
namespace
{
class SampleSoundsTest : public PatchFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, since the lines below build on it, and TearDown undoes
        // things in the opposite order.
        PatchFixture::SetUp();
        // The groups the sound start-up registers before any patch loads.
        registerVolumeGroup("Default");
        registerVolumeGroup("Menu");
        iotest::installDiskFileManager(KV_DATA_DIR);
        // Script settings are shared by the whole program, so anything an earlier test left is
        // cleared before Language is set.
        clearSoundScriptSettings();
        setSoundScriptVariable("Language", "English");
    }
    void TearDown() override
    {
        clearSoundScriptSettings();
        PatchFixture::TearDown();
    }
};

TEST_F(SampleSoundsTest, EveryScriptBuildsAPlayerPerPatch)
{
    // Players per script where the program relies on the count.
    const std::map<std::string, u32> expected = {
        {"Kv2031/Game/GamePlay.ssc", 5},         {"Kv2031/Game/CTF.ssc", 3},
        {"Kv2031/Game/Heartbeats.ssc", 1},       {"Objects/Soldiers/Sound/Stand.ssc", 12},
        {"Objects/Soldiers/Sound/Walk.ssc", 12}, {"Objects/Soldiers/Sound/Run.ssc", 12},
        {"Objects/Soldiers/Sound/Land.ssc", 12}, {"Menu/MenuSound.ssc", 11},
        {"Menu/MenuRadioSound.ssc", 2},
    };
    u32 scripts = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(KV_DATA_DIR))
    {
        if (entry.path().extension() != ".ssc") continue;
        // Forward slashes on every platform let the name match the keys of the map above.
        const std::string name = std::filesystem::relative(entry.path(), KV_DATA_DIR).generic_string();
        ++scripts;
        // The empty string stands for no level chosen; the player counts have to be the same at
        // all four settings.
        for (const char* level : {"", "LOW", "MEDIUM", "HIGH"})
        {
            setSoundScriptTemplateLevel(level);
            // A new capture for each script and level ties a warning to the combination that
            // caused it.
            testsupport::LogCapture log;
            auto patches = newOwningList();
            ASSERT_TRUE(readSoundScript(name, patches.get())) << name;
            SoundPlayerGroup group;
            ASSERT_TRUE(group.build(patches.get())) << name;
            EXPECT_EQ(group.size(), patches->size()) << name << " at level " << level;
            // The message is built just when the check fails, so front() is never called on an
            // empty list.
            EXPECT_TRUE(log.texts(LogWarning).empty()) << name << ": " << log.texts(LogWarning).front();
            if (const auto it = expected.find(name); it != expected.end())
            {
                EXPECT_EQ(group.size(), it->second) << name;
            }
        }
    }
    // A wrong or empty data directory would let the loop pass without testing anything; the nine
    // scripts above plus five make at least 14.
    EXPECT_GE(scripts, expected.size() + 5);
}

TEST_F(SampleSoundsTest, TheTankEngineLoopsAtItsLevelAndTheRifleShootsOneOfThree)
{
    auto patches = newOwningList();
    ASSERT_TRUE(readSoundScript("Kv2031/Levels/Sample/objects/Sound/Tank.ssc", patches.get()));
    // This pointer leads into the patch list, so all checks on the engine come before the list is
    // read into again.
    const PatchDefinition* engine = patches->at(0)->definitionAt(0);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->loop, 1);
    EXPECT_EQ(engine->stream, 1);
    EXPECT_EQ(engine->priority, 1) << "the map's Vehicle entry";
    ASSERT_NE(engine->controllers, nullptr);
    EXPECT_EQ(engine->controllers->byDestination[DestinationPitch].size(), 1u);

    ASSERT_TRUE(readSoundScript("Kv2031/Sound/Weapons/Rifle.ssc", patches.get()));
    SoundPlayerGroup group;
    ASSERT_TRUE(group.build(patches.get()));
    // The three rifle samples are layers of one player, and a random play of 1 picks one of them
    // for a shot.
    EXPECT_EQ(group.player(0)->getLayerCount(), 3u);
    EXPECT_EQ(group.player(0)->getRandomPlay(), 1u);
}
} // namespace
} // namespace soundtest
