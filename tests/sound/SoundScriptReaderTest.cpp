// The program's sound-script reader: containers cleared and filled per read, what ends with
// a read and what carries over, includes (and the names they may not use), and the reader
// the world templates and the shell reach.
#include "sound/SoundScriptReader.h"
#include "sound/AppSoundSystem.h"
#include "sound/OwningList.h"
#include "sound/PatchDefinition.h"
#include "sound/SoundScript.h"

#include "io/IoTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace vesk::tyr3::sound
{
namespace
{
// Each test gets its own temporary folder as the data folder and one container to read into.
// Variables and the template level outlive a read, so they are cleared before and after every test
// to keep one test's settings out of the next.
class SoundScriptReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        iotest::registerIoModules();
        // Script names such as Sound/one.ssc are looked up below this folder.
        iotest::installDiskFileManager(dir.path());
        clearSoundScriptSettings();
    }
    void TearDown() override
    {
        clearSoundScriptSettings();
        // TearDown runs before the members are destroyed, so the file manager is gone by the time
        // the folder it serves is removed.
        io::setFileManager(nullptr);
    }
    // The definition at (patch, sample) of the last read, or null.
    PatchDefinition* definition(u32 patch, u32 sample = 0)
    {
        PatchBuilder* p = patches->at(patch);
        // The result belongs to the container. The next read clears that container, so the pointer
        // must not be kept across reads.
        return p ? p->definitionAt(sample) : nullptr;
    }

    iotest::TempDir dir{"kvreader"};
    std::unique_ptr<OwningList> patches = newOwningList();
};

TEST_F(SoundScriptReaderTest, EachReadReplacesTheContainersPatches)
{
    dir.write("Sound/two.ssc", "newPatch\nload a.wav\nnewPatch\nload b.wav\nload c.wav\n");
    dir.write("Sound/one.ssc", "newPatch\nload d.wav\n");
    // The file exists, so the refusal is due to the null container alone.
    EXPECT_FALSE(readSoundScript("Sound/one.ssc", nullptr));

    ASSERT_TRUE(readSoundScript("Sound/two.ssc", patches.get()));
    ASSERT_EQ(patches->size(), 2u);
    // Patch 1, sample 1: the second load of the second patch, both counted from 0.
    EXPECT_EQ(definition(1, 1)->sampleName, "c.wav");
    ASSERT_TRUE(readSoundScript("Sound/one.ssc", patches.get()));
    ASSERT_EQ(patches->size(), 1u);
    EXPECT_EQ(definition(0)->sampleName, "d.wav");

    EXPECT_FALSE(readSoundScript("Sound/none.ssc", patches.get()));
    EXPECT_EQ(patches->size(), 0u) << "cleared although the file did not open";

    // The cursor walks the patches in order.
    ASSERT_TRUE(readSoundScript("Sound/two.ssc", patches.get()));
    // The cursor is put back to the start first; after the last patch next gives null.
    patches->rewind();
    EXPECT_EQ(patches->next(), patches->at(0));
    EXPECT_EQ(patches->next(), patches->at(1));
    EXPECT_EQ(patches->next(), nullptr);
}

TEST_F(SoundScriptReaderTest, IncludedFilesAddPatchesThatStayCurrent)
{
    // Neither file ends with a line feed: the last lines still apply.
    dir.write("Sound/only.ssc", "#include parts/engine.ssc");
    // The include is named from the folder of the including file, so parts/engine.ssc leads to
    // Sound/parts/engine.ssc.
    dir.write("Sound/parts/engine.ssc", "newPatch\nload engine.wav\nvolume 0.25");
    ASSERT_TRUE(readSoundScript("Sound/only.ssc", patches.get()));
    ASSERT_EQ(patches->size(), 1u);
    EXPECT_FLOAT_EQ(definition(0)->volume, 0.25f);

    // Loop and volume stand in the outer file but change the patch the include made. The later
    // volume wins, 0.5 over 0.25.
    dir.write("Sound/after.ssc", "#include parts/engine.ssc\nloop\nvolume 0.5\n");
    ASSERT_TRUE(readSoundScript("Sound/after.ssc", patches.get()));
    ASSERT_EQ(patches->size(), 1u);
    EXPECT_EQ(definition(0)->loop, 1) << "the included patch is still the current one";
    EXPECT_FLOAT_EQ(definition(0)->volume, 0.5f);
}

TEST_F(SoundScriptReaderTest, IncludedNamesStayInsideTheDataFolder)
{
    // The data folder is dir/Game: a script may climb to its top, not above it.
    iotest::installDiskFileManager(dir / "Game");
    // The file does exist above the data folder, so the names are refused for where they lead and
    // not for want of a file.
    dir.write("secret.ssc", "newPatch\nload secret.wav\n");
    dir.write("Game/common.ssc", "newPatch\nload common.wav\n");
    // From Game/Sound two steps up already leave Game. Sub/../../../ goes one down and three up
    // and ends in the same place. A leading slash and a drive letter are refused as well, while
    // ../common.ssc climbs only to Game itself and is read.
    dir.write("Game/Sound/outside.ssc",
              "#include ../../secret.ssc\n#include Sub/../../../secret.ssc\n"
              "#include /secret.ssc\n#include c:secret.ssc\n#include ../common.ssc\n");
    testsupport::LogCapture log;
    ASSERT_TRUE(readSoundScript("Sound/outside.ssc", patches.get()));
    ASSERT_EQ(patches->size(), 1u);
    EXPECT_EQ(definition(0)->sampleName, "common.wav");
    for (const char* name : {"\"../../secret.ssc\" refused", "\"Sub/../../../secret.ssc\" refused",
                             "\"/secret.ssc\" refused", "\"c:secret.ssc\" refused"})
        EXPECT_TRUE(log.contains(name)) << name;
}

TEST_F(SoundScriptReaderTest, MapsEndWithTheReadWhileVariablesAndLevelsCarryOver)
{
    // Entries count from 0, so High is 1. The second script uses the same map without defining it,
    // finds nothing, and the priority keeps its default of 0.
    dir.write("Sound/maps.ssc",
              "#beginMap Rank\nLow\nHigh\n#endMap\nnewPatch\nload a.wav\npriority #map<Rank::High>\n");
    dir.write("Sound/uses.ssc", "newPatch\nload @Language/a.wav\npriority #map<Rank::High>\n");
    dir.write("Sound/levels.ssc",
              "newPatch\nload a.wav\n#templateLevel LOW\nvolume 0.2\n#templateLevel HIGH\n"
              "volume 0.8\n");
    // Set once before both reads; the second script still sees it.
    setSoundScriptVariable("Language", "English");

    ASSERT_TRUE(readSoundScript("Sound/maps.ssc", patches.get()));
    EXPECT_EQ(definition(0)->priority, 1);
    ASSERT_TRUE(readSoundScript("Sound/uses.ssc", patches.get()));
    EXPECT_EQ(definition(0)->priority, 0) << "the map of the earlier read is gone";
    EXPECT_EQ(definition(0)->sampleName, "English/a.wav");

    for (const auto& [level, volume] : {std::pair{"LOW", 0.2f}, {"HIGH", 0.8f}, {"", 1.0f}})
    {
        // A named level lets only its own block through. With the empty name both blocks are
        // dropped and the volume stays at its default of 1.
        setSoundScriptTemplateLevel(level);
        ASSERT_TRUE(readSoundScript("Sound/levels.ssc", patches.get()));
        EXPECT_FLOAT_EQ(definition(0)->volume, volume) << level;
    }
}

TEST_F(SoundScriptReaderTest, TemplatesAndTheShellUseTheProgramsReader)
{
    dir.write("Sound/tank.ssc", "newPatch\nload @Language/engine.wav\n");
    AppSoundSystem shell;
    // Set through the shell and seen by the reader fetched below, so both work on the same
    // settings.
    shell.setSoundScriptVariable("Language", "German");

    world::ISoundScriptReader* reader = world::soundScriptReader();
    ASSERT_NE(reader, nullptr);
    std::unique_ptr<world::SoundScriptContainer> read = reader->readSoundScript("Sound/tank.ssc");
    // The interface returns the base container type, and the cast reaches the patches. The list is
    // still owned by read.
    auto* list = dynamic_cast<OwningList*>(read.get());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ(list->at(0)->definitionAt(0)->sampleName, "German/engine.wav");
    // Here a file that does not open gives null, not an empty container.
    EXPECT_EQ(reader->readSoundScript("Sound/none.ssc"), nullptr);
}
} // namespace
} // namespace vesk::tyr3::sound
