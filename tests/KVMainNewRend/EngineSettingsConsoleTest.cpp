// The engine settings of the console objects Console and Sound: values behind them, who may
// use them, when they exist, and the sound update clock that updateFrequency drives.
#include "AppTestSupport.h"
#include "FakeSubsystems.h"

#include "KVMainNewRend/AppConsole.h"
#include "KVMainNewRend/AppSettingsConsole.h"
#include "KVMainNewRend/Setup.h"

#include "KVMainNewRend/services/MeshRenderingService.h"
#include "console/IConsole.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <limits>

namespace apptest
{
namespace
{
namespace io = vesk::tyr3::io;

// Drives the settings through console lines, as a user would, against a real Setup with fake sound
// and world services. The console's access level and the world size outlive a test, so SetUp
// records the level and TearDown puts both back.
class EngineSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        prepareProcess();
        setup = std::make_unique<kv::Setup>();
        previousAccess = io::mainConsole->getAccessLevel();
        io::mainConsole->setAccessLevel(3);
    }
    void TearDown() override
    {
        // This needs a living Setup, so it comes before the reset; a test that ended the
        // application itself has none left here.
        if (setup) kv::AppSettingsConsole(*setup).setWorldSize(4096);
        io::mainConsole->setAccessLevel(previousAccess);
        setup.reset();
    }
    // The text the console answers for one line.
    std::string run(const std::string& line)
    {
        std::string out;
        io::mainConsole->execute(line + "\n", out, false, false, false, false, false);
        // Trailing line ends are cut, so an accepted write compares equal to an empty text.
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        return out;
    }
    // strtod gives 0 for an answer that does not start with a number, so an error text reads as 0
    // too.
    double runFloat(const std::string& line) { return std::strtod(run(line).c_str(), nullptr); }

    std::unique_ptr<kv::Setup> setup;
    FakeSound sound;
    FakeWorld world;
    // The slots are declared after the fakes they point to and so are destroyed before them. They
    // are also filled before SetUp makes the Setup.
    kv::ScopedSubsystem<kv::ISoundService, kv::NullSoundService> soundSlot{&sound};
    kv::ScopedSubsystem<kv::IWorldSceneService, kv::NullWorldSceneService> worldSlot{&world};
    kv::u32 previousAccess = 1;
};

TEST_F(EngineSettingsTest, TheEffectsIntensityScaleTakesOnlyAScale)
{
    EXPECT_FLOAT_EQ(runFloat("game.intensityScale"), 1.0f);
    run("game.intensityScale 0.3");
    EXPECT_FLOAT_EQ(setup->intensityScale, 0.3f);
    EXPECT_FLOAT_EQ(runFloat("game.intensityScale"), 0.3f);
    // A negative scale, not-a-number and infinity are each refused and the earlier 0.3 stays; 0
    // itself is a valid scale.
    for (const char* bad : {"-1", "nan", "inf"})
    {
        run(std::string("game.intensityScale ") + bad);
        EXPECT_FLOAT_EQ(setup->intensityScale, 0.3f) << bad;
    }
    run("game.intensityScale 0");
    EXPECT_FLOAT_EQ(setup->intensityScale, 0.0f) << "no effects at all";
}

TEST_F(EngineSettingsTest, DefaultsAndWritesReachTheApplication)
{
    EXPECT_FLOAT_EQ(runFloat("Console.engineSpeed"), 1.0f);
    EXPECT_EQ(run("Console.worldsize"), "4096");
    EXPECT_FLOAT_EQ(runFloat("Sound.updateFrequency"), 15.0f);
    for (const char* flag : {"Console.debugOutputOnlyToFile", "Console.showFPS", "Console.showStats",
                             "Sound.showSoundInfo", "Sound.drawSoundObjects"})
        EXPECT_EQ(run(flag), "0") << flag;

    EXPECT_EQ(run("Console.engineSpeed 0.5"), "");
    EXPECT_FLOAT_EQ(setup->timeScale, 0.5f);
    EXPECT_FLOAT_EQ(runFloat("console.ENGINESPEED"), 0.5f); // names are found in any case
    run("Console.debugOutputOnlyToFile 1");
    EXPECT_TRUE(setup->noDebuggerOutput);
    run("Console.showFPS 1");
    run("Console.showStats 1");
    EXPECT_TRUE(setup->showFPS);
    EXPECT_TRUE(setup->showStats);
    run("Sound.showSoundInfo 1");
    run("Sound.drawSoundObjects 1");
    EXPECT_TRUE(setup->showSoundInfo);
    EXPECT_TRUE(setup->drawSoundObjects);
    EXPECT_EQ(run("Sound.drawSoundObjects"), "1");
}

TEST_F(EngineSettingsTest, WorldSizeRebuildsTheObjectGrid)
{
    EXPECT_EQ(run("Console.worldsize 8192"), "");
    EXPECT_EQ(run("Console.worldsize"), "8192");
    // The write reaches two places: the world service, which gets the new size of its grid, and
    // the process-wide worldSize.
    EXPECT_FLOAT_EQ(world.gridSize, 8192.0f);
    EXPECT_FLOAT_EQ(kv::worldSize(), 8192.0f);
}

TEST_F(EngineSettingsTest, UpdateFrequencyIsTheInverseOfTheInterval)
{
    run("Sound.updateFrequency 30");
    EXPECT_FLOAT_EQ(setup->soundUpdateInterval, 1.0f / 30.0f);
    EXPECT_FLOAT_EQ(runFloat("Sound.updateFrequency"), 30.0f);
    // 0 stops the updates: the interval is the largest float, read back as its inverse.
    run("Sound.updateFrequency 0");
    EXPECT_EQ(setup->soundUpdateInterval, std::numeric_limits<float>::max());
    // The largest float is about 3.4e38 and its inverse about 2.9e-39. That is below the smallest
    // normal float but not zero, so the answer has to carry it as a tiny number and not as 0.
    const double back = runFloat("Sound.updateFrequency");
    EXPECT_GT(back, 0.0) << run("Sound.updateFrequency");
    EXPECT_LT(back, 1e-30);
    // An interval of 0 has no inverse; it reads back as 0 and not as infinity.
    setup->soundUpdateInterval = 0.0f;
    EXPECT_EQ(runFloat("Sound.updateFrequency"), 0.0);
}

TEST_F(EngineSettingsTest, SoundUpdatesGatherFrameTimeUpToTheInterval)
{
    struct Step
    {
        float frameTime;
        // The running total since the case began, not the updates of this step alone.
        int updates;
        float gathered; // time handed to the last update
    };
    struct Case
    {
        const char* what;
        float frequency;
        bool started;
        std::vector<Step> steps;
    };
    // 15 per second is an interval of about 0.0667 s: 0.03 + 0.03 = 0.06 falls short, the next
    // 0.01 makes 0.07 and brings the update, and 0.05 after that is too little again. With -4 the
    // interval is -0.25, so each frame that takes time passes it; the second update gets 0.02 and
    // not 0.03, since the gathered time starts anew. A frame of 0 brings no update even there.
    const Case cases[] = {
        {"15 per second",
         15.0f,
         true,
         {{0.03f, 0, 0.0f}, {0.03f, 0, 0.0f}, {0.01f, 1, 0.07f}, {0.05f, 1, 0.07f}}},
        {"zero frame time counts nothing", 15.0f, true, {{0.0f, 0, 0.0f}, {0.0f, 0, 0.0f}}},
        {"stopped", 0.0f, true, {{5.0f, 0, 0.0f}, {1000.0f, 0, 0.0f}}},
        {"negative interval: every frame",
         -4.0f,
         true,
         {{0.01f, 1, 0.01f}, {0.02f, 2, 0.02f}, {0.0f, 2, 0.02f}}},
        {"sound off", 15.0f, false, {{1.0f, 0, 0.0f}}},
    };
    for (const Case& c : cases)
    {
        sound.updates = 0;
        sound.lastUpdateTime = 0.0f;
        // Time left over from the case before could otherwise bring the first update too early.
        setup->soundTimeGathered = 0.0f;
        setup->soundStarted = c.started;
        setup->setSoundUpdateFrequency(c.frequency);
        for (const Step& s : c.steps)
        {
            setup->tickSound(s.frameTime);
            EXPECT_EQ(sound.updates, s.updates) << c.what;
            EXPECT_NEAR(sound.lastUpdateTime, s.gathered, 1e-6) << c.what;
        }
    }
}

TEST_F(EngineSettingsTest, EndUsersMaySwitchOnlyTheOverlays)
{
    io::mainConsole->setAccessLevel(1);
    EXPECT_EQ(run("Console.showFPS 1"), "");
    EXPECT_TRUE(setup->showFPS);
    EXPECT_EQ(run("Console.showStats 1"), "");
    EXPECT_TRUE(setup->showStats);
    for (const char* line : {"Console.engineSpeed 2", "Console.worldsize 10", "Sound.updateFrequency 1",
                             "Sound.showSoundInfo 1", "Console.debugOutputOnlyToFile 1"})
    {
        EXPECT_NE(run(line).find("Unauthorised method!"), std::string::npos) << line;
    }
    // A refused line must also leave the value alone, so settings are checked as well as the
    // answers.
    EXPECT_FLOAT_EQ(setup->timeScale, 1.0f);
    EXPECT_FALSE(setup->showSoundInfo);
}

// "game.createBillboards" has the geometry make the pictures of the world's trees; a program
// without graphics has nothing to draw them with and says so.
TEST_F(EngineSettingsTest, CreateBillboardsAsksTheGeometryForTheTreesPicturesWhenThereAreGraphics)
{
    FakeMeshRendering meshes;
    kv::ScopedSubsystem<kv::IMeshRenderingService, kv::NullMeshRenderingService> meshSlot{&meshes};
    EXPECT_EQ(run("game.createBillboards"), "");
    EXPECT_EQ(meshes.calls, std::vector<std::string>{"billboards"});
    // Without graphics the call is logged and goes no further: the fake's list still holds its one
    // entry afterwards.
    setup->graphicsEnabled = false;
    {
        testsupport::LogCapture log;
        run("game.createBillboards");
        EXPECT_TRUE(log.contains("game.createBillboards: the program runs without graphics"));
    }
    EXPECT_EQ(meshes.calls.size(), 1u);
    setup.reset();
    EXPECT_NE(run("game.createBillboards").find("Unknown object or method!"), std::string::npos);
}

TEST_F(EngineSettingsTest, MembersAreDynamicAndExistOnlyWithTheApplication)
{
    EXPECT_EQ(run("Console.isDynamic Console engineSpeed"), "1");
    EXPECT_EQ(run("Console.isDynamic Sound updateFrequency"), "1");
    const std::string sound = run("Console.getActiveMethods Sound");
    for (const char* member : {"showSoundInfo", "drawSoundObjects", "updateFrequency"})
        EXPECT_NE(sound.find(member), std::string::npos) << sound;
    // Ending the application takes its members off the console. The console's own getActiveMethods
    // still answers and finds nothing left in Sound.
    setup.reset();
    EXPECT_NE(run("Sound.updateFrequency").find("Unknown object or method!"), std::string::npos);
    EXPECT_NE(run("Console.showFPS 1").find("Unknown object or method!"), std::string::npos);
    EXPECT_EQ(run("Console.getActiveMethods Sound"), "");
}
} // namespace
} // namespace apptest

namespace apptest
{
namespace
{
// The application's Debug members: which need full rights, and what they switch.
TEST_F(EngineSettingsTest, DebugMembersOfTheApplicationNeedFullRights)
{
    struct Case
    {
        const char* line;
        kv::u32 access;
        const char* answer;
    };
    // The order matters: the refused lines come first, while both switches are off, so a write
    // that slipped through would show as true. After them the same writes pass with level 3, and
    // the last line reads the value back.
    const Case cases[] = {
        {"Debug.doNotDisplayErrorWindow 1", 1, "Unauthorised method!"},
        {"Debug.useFrustumGrid 1", 1, "Unauthorised method!"},
        {"Debug.remoteConsoleEnabled 1", 1, "Unauthorised method!"},
        {"Debug.doNotDisplayErrorWindow 1", 3, ""},
        {"Debug.useFrustumGrid 1", 3, ""},
        {"Debug.doNotDisplayErrorWindow", 3, "1"},
    };
    // The start value is set here, so the checks after the refused lines do not rest on a default.
    setup->doNotDisplayErrorWindow = false;
    for (const Case& c : cases)
    {
        io::mainConsole->setAccessLevel(c.access);
        EXPECT_EQ(run(c.line), c.answer) << c.line << " with access " << c.access;
        if (c.access == 1)
        {
            EXPECT_FALSE(setup->doNotDisplayErrorWindow) << c.line;
            EXPECT_FALSE(kv::getUseFrustumGrid()) << c.line;
        }
    }
    EXPECT_TRUE(setup->doNotDisplayErrorWindow);
    EXPECT_TRUE(kv::getUseFrustumGrid());
    // This switch is read through a free function and not from Setup, so it is put back for the
    // tests that follow.
    run("Debug.useFrustumGrid 0");
    EXPECT_FALSE(kv::getUseFrustumGrid());
}
} // namespace
} // namespace apptest
