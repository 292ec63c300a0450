/*
 * Feeds ControlMap lines to the console and checks what they leave behind: mapping records, the
 * current map, printed answers and log entries. Mapping lines act on the current map, so a map has
 * to be created first. The manager is shared by the whole program, which is why the fixture clears
 * the current map before a test and deletes maps by name after it. A second fixture swaps in a
 * file manager rooted in the data folder, runs the controls scripts, and follows pushed SDL events
 * through the resulting maps and an InputTickBuffer into snapshots.
 */
#include "InputTestSupport.h"

#include "console/GameInputSnapshot.h"
#include "input/InputTickBuffer.h"
#include "io/FileManager.h"
#include "io/Win32FileSystem.h"
#include "support/LogCapture.h"
#include "support/TestPaths.h"

using namespace inputtest;

namespace
{
// Lives outside the test because the buffer is given a plain function to call, which can't carry a
// time of its own.
f64 consoleTestNow = 0.0;
f64 consoleTestClock()
{
    return consoleTestNow;
}

class InputConsoleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        startInput();
        manager = controlMapManager();
        ASSERT_NE(manager, nullptr);
        // A map left current by an earlier test would make the mapping lines succeed where a test
        // expects them to be refused.
        manager->setCurrent(nullptr);
    }
    void TearDown() override
    {
        // Includes the names the controls scripts create, so the derived fixture needs no list of
        // its own. Most tests create just one of these, so names that don't exist are passed here
        // as well.
        for (const char* name : {"consoleTestMap", "defaultGameControlMap", "defaultPlayerInputControlMap",
                                 "LandSeaPlayerInputControlMap", "AirPlayerInputControlMap"})
            manager->deleteByName(name);
    }
    ControlMapManager* manager = nullptr;
};

TEST_F(InputConsoleTest, MappingMembersNeedACurrentMap)
{
    const std::string before =
        console("ControlMap.addKeysToAxisMapping c_PICameraX IDFKeyboard IDKey_Numpad6 "
                "IDKey_Numpad4");
    // Without a current map the console answers as if the method didn't exist, so the refusal
    // shows in the printed text and not in a return value.
    EXPECT_NE(before.find("Unknown object or method!"), std::string::npos) << before;
    const std::string created = console("ControlMap.create consoleTestMap");
    ControlMap* map = manager->getByName("consoleTestMap");
    ASSERT_NE(map, nullptr) << created;
    // Creating a map also makes it current; the mapping line below relies on this.
    EXPECT_EQ(manager->getCurrent(), map);
    // The object name is written with a small c this time and must still be found.
    console("controlMap.addKeysToAxisMapping c_PICameraX IDFKeyboard IDKey_Numpad6 IDKey_Numpad4");
    const ControlMap::AxisMappingRecord* record = map->findAxisRecord(i32(c_PICameraX));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->primary.deviceFlags, IDFKeyboard);
    EXPECT_EQ(record->primary.sourceKind, u32(ControlMap::AxisFromKeys));
    EXPECT_EQ(record->primary.p1, 77u);
    EXPECT_EQ(record->primary.p2, 75u);

    console("ControlMap.create consoleTestMap"); // the same map again
    // Creating an existing name hands back the same object with its records kept. A script can
    // therefore run twice without losing earlier mappings.
    EXPECT_EQ(manager->getByName("consoleTestMap"), map);
    EXPECT_TRUE(map->hasAxisMapping(i32(c_PICameraX)));
}

TEST_F(InputConsoleTest, OptionalSecondaryArgumentChoosesTheSlot)
{
    console("ControlMap.create consoleTestMap");
    ControlMap* map = manager->getCurrent();
    // The last argument picks the slot: 1 means secondary, and leaving it out means primary. A
    // secondary mapping is added to an existing record, so with no record for c_PIYaw the line
    // leaves nothing behind.
    console("ControlMap.addAxisToAxisMapping c_PIYaw IDFMouse IDAxis_0 1 1"); // no record yet: refused
    EXPECT_FALSE(map->hasAxisMapping(i32(c_PIYaw)));
    console("ControlMap.addAxisToAxisMapping c_PIYaw IDFMouse IDAxis_0 1");
    console("ControlMap.addAxisToAxisMapping c_PIYaw IDFGameController_0 IDAxis_3 0 1");
    // Both slots sit in the same record. The mouse line had 1 as its invert argument, so
    // primary.invert is set; the controller line had 0 there and 1 for the slot, and its IDAxis_3
    // is stored as p2 = 3.
    const ControlMap::AxisMappingRecord* record = map->findAxisRecord(i32(c_PIYaw));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->primary.deviceFlags, IDFMouse);
    EXPECT_TRUE(record->primary.invert);
    EXPECT_EQ(record->secondary.deviceFlags, IDFGameController_0);
    EXPECT_EQ(record->secondary.p2, 3u);

    console("ControlMap.AddKeyToTriggerMapping c_PIFire IDFKeyboard IDKey_Space c_CMNonRepetive");
    console("controlmap.addkeytotriggermapping c_PIReload IDFKeyboard IDKey_R c_CMPushAndHold");
    ASSERT_NE(map->findTriggerRecord(i32(c_PIFire)), nullptr);
    EXPECT_EQ(map->findTriggerRecord(i32(c_PIFire))->primary.mode, c_CMNonRepetive);
    EXPECT_EQ(map->findTriggerRecord(i32(c_PIFire))->primary.code, 57u);
    EXPECT_TRUE(map->hasTriggerMapping(i32(c_PIReload)));

    console("ControlMap.setButtonRiseTime 0.5");
    console("ControlMap.setButtonFallTime 0.25");
    // 0.5 and 0.25 have exact binary forms, so comparing floats for equality holds here.
    EXPECT_EQ(map->getButtonRiseTime(), 0.5f);
    EXPECT_EQ(map->getButtonFallTime(), 0.25f);
}

TEST_F(InputConsoleTest, UnknownKeysAndAxesAreLoggedAndSkipped)
{
    console("ControlMap.create consoleTestMap");
    ControlMap* map = manager->getCurrent();
    // Captures from here on, after the map was created, so the names searched for below can come
    // from the bad lines alone.
    testsupport::LogCapture log;
    console("ControlMap.addKeyToTriggerMapping c_PIFire IDFKeyboard IDKey_Nonsense c_CMNonRepetive");
    console("ControlMap.addAxisToAxisMapping c_PIYaw IDFMouse IDAxis_99 0");
    console("ControlMap.addButtonToTriggerMapping c_PIUse IDFMoose IDButton_0 0");
    // An action number far outside the range must not create a record either; that is checked
    // below through hasTriggerMapping(4000).
    console("ControlMap.addKeyToTriggerMapping 4000 IDFKeyboard IDKey_E 0");
    EXPECT_FALSE(map->hasTriggerMapping(i32(c_PIFire)));
    EXPECT_FALSE(map->hasAxisMapping(i32(c_PIYaw)));
    EXPECT_FALSE(map->hasTriggerMapping(10));
    EXPECT_FALSE(map->hasTriggerMapping(4000));
    EXPECT_TRUE(log.contains("IDKey_Nonsense"));
    EXPECT_TRUE(log.contains("IDAxis_99"));
    EXPECT_TRUE(log.contains("IDFMoose"));
    // A good line after the bad ones is taken.
    console("ControlMap.addKeyToTriggerMapping c_PIFire IDFKeyboard IDKey_Unknown 0");
    // IDKey_Unknown is a name the vocabulary knows, unlike IDKey_Nonsense above, so it does
    // produce a mapping.
    EXPECT_TRUE(map->hasTriggerMapping(i32(c_PIFire)));
}

TEST_F(InputConsoleTest, DeletingTheCurrentMapDisablesTheMappingMembers)
{
    console("ControlMap.create consoleTestMap");
    console("ControlMap.deleteControlMap consoleTestMap");
    EXPECT_EQ(manager->getByName("consoleTestMap"), nullptr);
    // Deleting has to clear the current map too, or later mapping lines would work on a map the
    // manager no longer lists.
    EXPECT_EQ(manager->getCurrent(), nullptr);
    const std::string out = console("ControlMap.setButtonRiseTime 1");
    EXPECT_NE(out.find("Unknown object or method!"), std::string::npos) << out;
    // Nothing is checked after this line; deleting an unknown name just has to return.
    console("ControlMap.deleteControlMap noSuchMap");
}

// The shipped controls scripts, run from the data folder, drive the snapshots.
class ControlsScriptTest : public InputConsoleTest
{
protected:
    // The base SetUp goes first because it registers the modules whose classes the registry
    // creates here.
    void SetUp() override
    {
        InputConsoleTest::SetUp();
        previous = RefPtr<FileManager>(fileManager());
        // fileManager() yields a plain pointer. The added reference belongs to previous and keeps
        // the old manager alive while another one is installed.
        if (previous) previous->addRef();
        RefPtr<FileManager> files(classRegistry().create<FileManager>(FileManager::ClassId));
        RefPtr<Win32FileSystem> root(classRegistry().create<Win32FileSystem>(Win32FileSystem::ClassId));
        ASSERT_TRUE(files && root);
        root->setBaseDirectory(KV_DATA_DIR);
        files->setRoot(root.get());
        setFileManager(files.get());
    }
    void TearDown() override
    {
        // Restored while previous still holds its reference; previous may be null if no file
        // manager was set before.
        setFileManager(previous.get());
        InputConsoleTest::TearDown();
    }
    // ASSERT_TRUE leaves just this helper when a script fails, so the calling test carries on to
    // its own checks.
    void runControls(const char* file)
    {
        std::string result;
        ASSERT_TRUE(mainConsole->run(std::string("Settings/Default/Controls/") + file, {}, result)) << result;
    }
    RefPtr<FileManager> previous;
};

TEST_F(ControlsScriptTest, EveryShippedControlsFileBuildsItsMap)
{
    testsupport::LogCapture log;
    const std::pair<const char*, const char*> files[] = {
        {"Common.con", "defaultGameControlMap"},
        {"Infantry.con", "defaultPlayerInputControlMap"},
        {"Land.con", "LandSeaPlayerInputControlMap"},
        {"Air.con", "AirPlayerInputControlMap"},
    };
    for (const auto& [file, name] : files)
    {
        runControls(file);
        EXPECT_NE(manager->getByName(name), nullptr) << file;
    }
    // The streamed message is evaluated only when the check fails, so texts()[0] is never read
    // from an empty list.
    EXPECT_TRUE(log.texts(LogWarning).empty()) << log.texts(LogWarning)[0];
    EXPECT_TRUE(log.texts(LogError).empty()) << log.texts(LogError)[0];
}

TEST_F(ControlsScriptTest, InjectedEventsBecomeGameAndPlayerActions)
{
    runControls("Common.con");
    runControls("Infantry.con");
    // Made after the scripts have run: its constructor flushes queued events and polls twice, so
    // the buffer starts with no fresh input.
    EventInjector events;
    consoleTestNow = 50.0;
    InputTickBuffer buffer(30.0f, 1024);
    buffer.setClock(&consoleTestClock);
    ASSERT_TRUE(buffer.addPlayer("defaultPlayerInputControlMap", 0));
    // The first sample catches up from time 0 to 50; flush drops those ticks so that the counts
    // below start from zero.
    buffer.sampleAndCount();
    buffer.flush();

    events.key(SDL_SCANCODE_GRAVE, true);
    events.key(SDL_SCANCODE_W, true);
    events.mouseButton(SDL_BUTTON_LEFT, true);
    events.motion(-20, 0);
    // One period of the 30 per second buffer, plus a sliver so that rounding can't leave the tick
    // just short of due.
    consoleTestNow += 1.0 / 30.0 + 1e-7;
    ASSERT_EQ(buffer.sampleAndCount(), 1);
    GameInputSnapshot game;
    ASSERT_TRUE(buffer.getGameInput(game)); // the default game map, found by name
    EXPECT_TRUE(game.isPressed(c_GIToggleConsole));
    EXPECT_FALSE(game.isPressed(c_GIMenu));
    EXPECT_TRUE(game.isSet(c_GIMouseLookX));
    EXPECT_NE(game.analogMask & (u64(1) << 26), 0u);
    PlayerInputSnapshot player;
    ASSERT_TRUE(buffer.getPlayerInput(player, 0));
    EXPECT_EQ(player.values[c_PIThrottle], 1.0f);
    EXPECT_TRUE(player.isActive(c_PIFire));
    // The mouse turns the soldier through mouse look; c_PIYaw is the strafe keys'.
    EXPECT_NEAR(player.values[c_PIMouseLookX], -0.6f, 1e-4f);
    EXPECT_EQ(player.values[c_PIYaw], 0.0f);
    // Drops the tick just read; otherwise the next sample would count 2 and the reads would return
    // the old one.
    buffer.next();

    // The grave key is still held in this second tick, which shows that the toggle follows the
    // press and not the held state.
    consoleTestNow += 1.0 / 30.0 + 1e-7;
    ASSERT_EQ(buffer.sampleAndCount(), 1);
    ASSERT_TRUE(buffer.getGameInput(game));
    EXPECT_FALSE(game.isPressed(c_GIToggleConsole)); // once per press
}
} // namespace
