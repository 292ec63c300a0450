/*
 * Feeds injected keyboard, mouse and virtual controller events to a control map and checks the
 * axis values and triggers that come out. Each test adds mappings, injects events and calls tick,
 * which moves the devices and then the map on by one step. The last argument of a mapping call
 * chooses the secondary binding when true and the primary when false. Timed results are counted in
 * steps of 1/30 s.
 */
#include "InputTestSupport.h"

using namespace inputtest;

namespace
{
constexpr f32 Tick = 1.0f / 30.0f;
// Key codes as the map takes them. The events use SDL scancodes, a different numbering, so each
// pair must name the same physical key.
constexpr u32 Numpad6 = 77, Numpad4 = 75;

class ControlMapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        startInput();
        map = RefPtr<ControlMap>(new ControlMap);
    }
    // One input tick: poll the devices, then the map.
    void tick(f32 dt = Tick)
    {
        // The map reads what the devices have just polled; in the other order an event would show
        // one tick late.
        inputDeviceManager()->update(dt);
        map->update(dt);
    }
    EventInjector events;
    RefPtr<ControlMap> map;
};

TEST_F(ControlMapTest, KeysDriveAnAxisToFullWithinATick)
{
    ASSERT_TRUE(map->addKeysToAxisMapping(i32(c_PICameraX), IDFKeyboard, Numpad6, Numpad4, false));
    events.key(SDL_SCANCODE_KP_6, true);
    tick();
    EXPECT_EQ(map->getAxisValue(i32(c_PICameraX)), 1.0f);
    EXPECT_FALSE(map->isAnalog(i32(c_PICameraX)));
    events.key(SDL_SCANCODE_KP_4, true); // both held: the positive key wins
    tick();
    EXPECT_EQ(map->getAxisValue(i32(c_PICameraX)), 1.0f);
    events.key(SDL_SCANCODE_KP_6, false);
    events.key(SDL_SCANCODE_KP_4, false);
    tick();
    EXPECT_EQ(map->getAxisValue(i32(c_PICameraX)), 0.0f);
}

TEST_F(ControlMapTest, SlowRiseRampsByOneFifteenthPerTickThroughZero)
{
    // A rise of 0.5 s is 15 ticks at 30 Hz, so the value moves by 1/15 per tick.
    map->setButtonRiseTime(0.5f);
    map->addKeysToAxisMapping(i32(c_PIThrottle), IDFKeyboard, KeyW, KeyS, false);
    events.key(SDL_SCANCODE_W, true);
    for (int i = 1; i <= 15; ++i)
    {
        tick();
        EXPECT_NEAR(map->getAxisValue(i32(c_PIThrottle)), std::min(i / 15.0f, 1.0f), 1e-5f) << i;
    }
    // Rounding can leave the sum of 15 steps just short of 1, so one more tick lets the value
    // reach its limit before the exact comparison.
    tick();
    EXPECT_EQ(map->getAxisValue(i32(c_PIThrottle)), 1.0f);
    events.key(SDL_SCANCODE_W, false);
    events.key(SDL_SCANCODE_S, true);
    // The way from +1 to -1 is two units long and so takes 30 ticks. At i = 15 the value is about
    // 0, which shows that a reversal passes through zero without a jump.
    for (int i = 1; i <= 30; ++i)
    {
        tick();
        EXPECT_NEAR(map->getAxisValue(i32(c_PIThrottle)), std::max(1.0f - i / 15.0f, -1.0f), 1e-4f) << i;
    }
}

TEST_F(ControlMapTest, SecondaryBindingWinsOnlyWithALargerMagnitude)
{
    // Primary: the mouse's x axis; secondary: two keys.
    map->addAxisToAxisMapping(i32(c_PIYaw), IDFMouse, 0, false, false);
    ASSERT_TRUE(map->addKeysToAxisMapping(i32(c_PIYaw), IDFKeyboard, Numpad6, Numpad4, true));
    events.motion(10, 0); // 0.3 a second at 30 Hz
    tick();
    EXPECT_NEAR(map->getAxisValue(i32(c_PIYaw)), 0.3f, 1e-5f);
    EXPECT_TRUE(map->isAnalog(i32(c_PIYaw)));

    // isAnalog follows the binding that wins, so it turns false when the keys beat the mouse.
    events.key(SDL_SCANCODE_KP_4, true);
    tick(); // no motion: 0 against -1
    EXPECT_EQ(map->getAxisValue(i32(c_PIYaw)), -1.0f);
    EXPECT_FALSE(map->isAnalog(i32(c_PIYaw)));

    // The key is still held at -1. Ten counts gave 0.3, so 33 would give only 0.99, and 34 is the
    // first whole count that beats the key.
    events.motion(-34, 0); // -1.02: the primary is larger
    tick();
    EXPECT_NEAR(map->getAxisValue(i32(c_PIYaw)), -1.02f, 1e-4f);
    EXPECT_TRUE(map->isAnalog(i32(c_PIYaw)));
}

TEST_F(ControlMapTest, EqualMagnitudesKeepThePrimary)
{
    map->addKeysToAxisMapping(i32(c_PIPitch), IDFKeyboard, Numpad6, Numpad4, false);
    // The secondary has the same two keys swapped, so a single key gives +1 on one binding and -1
    // on the other, a tie in magnitude.
    map->addKeysToAxisMapping(i32(c_PIPitch), IDFKeyboard, Numpad4, Numpad6, true);
    events.key(SDL_SCANCODE_KP_6, true);
    tick();
    EXPECT_EQ(map->getAxisValue(i32(c_PIPitch)), 1.0f); // +1 against -1
}

TEST_F(ControlMapTest, AxisHalvesAndDirectionsSplitTheWheel)
{
    ASSERT_TRUE(
        map->addAxisToTriggerMapping(i32(c_GIMouseWheelUp), i32(c_GIMouseWheelDown), IDFMouse, 2, false));
    // Both mappings read the same mouse axis, once as two triggers and once as two axes, and
    // neither uses the reading up for the other.
    ASSERT_TRUE(map->addAxisToAxesMapping(10, 11, IDFMouse, 2, false, false));
    events.wheel(1);
    tick();
    EXPECT_TRUE(map->isTriggered(i32(c_GIMouseWheelUp)));
    EXPECT_FALSE(map->isTriggered(i32(c_GIMouseWheelDown)));
    EXPECT_NEAR(map->getAxisValue(10), 3.6f, 1e-4f);
    EXPECT_EQ(map->getAxisValue(11), 0.0f);
    events.wheel(-1);
    tick();
    EXPECT_TRUE(map->isTriggered(i32(c_GIMouseWheelDown)));
    // The negative direction is reported as a positive amount on its own axis, not as -3.6.
    EXPECT_NEAR(map->getAxisValue(11), 3.6f, 1e-4f);
    tick(); // a reading of exactly 0 leaves both off
    EXPECT_FALSE(map->isTriggered(i32(c_GIMouseWheelUp)));
    EXPECT_FALSE(map->isTriggered(i32(c_GIMouseWheelDown)));
}

TEST_F(ControlMapTest, TriggerModesFireWhileHeldOncePerPressOrRepeatedly)
{
    // One key drives three triggers that differ only in mode, so the strings below can be compared
    // tick by tick.
    map->addKeyToTriggerMapping(1, IDFKeyboard, KeyW, c_CMPushAndHold, false);
    map->addKeyToTriggerMapping(2, IDFKeyboard, KeyW, c_CMNonRepetive, false);
    map->addKeyToTriggerMapping(3, IDFKeyboard, KeyW, 0.25f, false);
    events.key(SDL_SCANCODE_W, true);
    std::string held, once, repeat;
    for (int i = 0; i < 20; ++i)
    {
        tick();
        held += map->isTriggered(1) ? '1' : '.';
        once += map->isTriggered(2) ? '1' : '.';
        repeat += map->isTriggered(3) ? '1' : '.';
    }
    EXPECT_EQ(held, std::string(20, '1'));
    EXPECT_EQ(once, "1...................");
    // 0.25 s is 7.5 ticks, so a repeat comes on the eighth tick after the last: indices 0, 8 and
    // 16. The spare half tick is not carried over, or the third would come at 15.
    EXPECT_EQ(repeat, "1.......1.......1...");
    events.key(SDL_SCANCODE_W, false);
    tick();
    EXPECT_FALSE(map->isTriggered(1));
}

TEST_F(ControlMapTest, RepeatTimerRunsDownWhileUpSoALatePressFiresAtOnce)
{
    map->addKeyToTriggerMapping(5, IDFKeyboard, KeyS, 0.25f, false);
    events.key(SDL_SCANCODE_S, true);
    tick();
    EXPECT_TRUE(map->isTriggered(5));
    events.key(SDL_SCANCODE_S, false);
    // Ten ticks are 0.33 s, longer than the 0.25 s timer. If the timer stood still while the key
    // is up, the next press would have to wait out the rest.
    for (int i = 0; i < 10; ++i)
        tick();
    events.key(SDL_SCANCODE_S, true);
    tick();
    EXPECT_TRUE(map->isTriggered(5));
}

TEST_F(ControlMapTest, MouseButtonTriggersUseMasks)
{
    map->addButtonToTriggerMapping(i32(c_PIFire), IDFMouse, 1, c_CMPushAndHold, false);
    // The mapping takes bit masks, not SDL button numbers: the right button is 3 to SDL but mask 2
    // here. Mask 4 is not pressed, so only the negative side counts.
    map->addButtonsToAxisMapping(i32(c_PIThrottle), IDFMouse, 4, 2, false);
    events.mouseButton(SDL_BUTTON_LEFT, true);
    events.mouseButton(SDL_BUTTON_RIGHT, true);
    tick();
    EXPECT_TRUE(map->isTriggered(i32(c_PIFire)));
    EXPECT_EQ(map->getAxisValue(i32(c_PIThrottle)), -1.0f);
}

TEST_F(ControlMapTest, KeyAndButtonAxisNeedsBothDevices)
{
    map->addKeyAndButtonToAxisMapping(20, IDFKeyboard, KeyW, IDFMouse, 1, false);
    // The same key is paired with a controller that is not there; the axis must stay at 0 even
    // while the key is down.
    map->addKeyAndButtonToAxisMapping(21, IDFKeyboard, KeyW, IDFGameController_3, 1, false);
    const ControlMap::AxisMappingRecord* record = map->findAxisRecord(20);
    ASSERT_NE(record, nullptr);
    // The record keeps the button's device in deviceFlags and the key's device and code in p1 and
    // p3, although the call names the key first.
    EXPECT_EQ(record->primary.deviceFlags, IDFMouse);
    EXPECT_EQ(record->primary.p1, IDFKeyboard);
    EXPECT_EQ(record->primary.p3, KeyW);
    events.key(SDL_SCANCODE_W, true);
    tick();
    EXPECT_EQ(map->getAxisValue(20), 1.0f);
    EXPECT_EQ(map->getAxisValue(21), 0.0f); // no such controller
    events.key(SDL_SCANCODE_W, false);
    // The key gives the positive end and the button the negative one, so the axis turns to -1.
    events.mouseButton(SDL_BUTTON_LEFT, true);
    tick();
    EXPECT_EQ(map->getAxisValue(20), -1.0f);
}

TEST_F(ControlMapTest, RecordsOfTheTwoFamiliesAreSeparate)
{
    map->addKeysToAxisMapping(7, IDFKeyboard, Numpad6, Numpad4, false);
    // A secondary binding needs an existing record of its own family. The axis record with the
    // same number 7 does not count, so this call fails and must leave no trigger record behind.
    EXPECT_FALSE(map->addKeyToTriggerMapping(7, IDFKeyboard, KeyW, 0.0f, true)); // no trigger record yet
    EXPECT_FALSE(map->hasTriggerMapping(7));
    EXPECT_TRUE(map->addKeyToTriggerMapping(7, IDFKeyboard, KeyW, 0.0f, false));
    // One call removes one record: the trigger goes first and the axis only with the second call.
    map->removeMapping(7);
    EXPECT_FALSE(map->hasTriggerMapping(7));
    EXPECT_TRUE(map->hasAxisMapping(7));
    map->removeMapping(7);
    EXPECT_FALSE(map->hasAxisMapping(7));
    EXPECT_EQ(map->getAxisValue(7), 0.0f);
    EXPECT_FALSE(map->isTriggered(7));
}

TEST_F(ControlMapTest, MissingDeviceOrEmptyBindingGivesNothing)
{
    map->addKeysToAxisMapping(3, IDFGameController_1, Numpad6, Numpad4, false);
    map->addKeyToTriggerMapping(4, IDFNone, KeyW, 0.0f, false);
    map->addAxisToAxisMapping(5, IDFKeyboard, 0, true, false); // the keyboard has no axes
    // The keys are really pressed, so a binding that ignored its device would show a value.
    events.key(SDL_SCANCODE_W, true);
    events.key(SDL_SCANCODE_KP_6, true);
    tick();
    EXPECT_EQ(map->getAxisValue(3), 0.0f);
    EXPECT_FALSE(map->isTriggered(4));
    EXPECT_EQ(map->getAxisValue(5), 0.0f);
}

TEST_F(ControlMapTest, ManagerCreatesByNameAndForgetsDeletedMaps)
{
    ControlMapManager* manager = controlMapManager();
    ASSERT_NE(manager, nullptr);
    ControlMap* a = manager->create("testMapA");
    ASSERT_NE(a, nullptr);
    const i32 id = a->getId();
    a->addKeyToTriggerMapping(1, IDFKeyboard, KeyW, 0.0f, false);
    ControlMap* b = manager->create("testMapB");
    // Ids go up by one for each new map, and asking for an existing name uses up none.
    EXPECT_EQ(b->getId(), id + 1);
    EXPECT_EQ(manager->getCurrent(), b);
    EXPECT_EQ(manager->create("testMapA"), a); // same map, bindings kept, current again
    EXPECT_EQ(a->getId(), id);
    EXPECT_TRUE(a->hasTriggerMapping(1));
    EXPECT_EQ(manager->getCurrent(), a);
    EXPECT_EQ(manager->getByName("testmapa"), nullptr); // names compared exactly
    EXPECT_EQ(manager->getById(id + 1), b);

    // The map may be gone after this, so a is not used again; its name and the saved id stand for
    // it.
    manager->deleteByName("testMapA");
    EXPECT_EQ(manager->getByName("testMapA"), nullptr);
    EXPECT_EQ(manager->getById(id), nullptr);
    EXPECT_EQ(manager->getCurrent(), nullptr); // the deleted map is no longer current
    // An unknown name must pass without effect on the map that is left.
    manager->deleteByName("noSuchMap");
    manager->deleteById(id + 1);
    EXPECT_EQ(manager->getByName("testMapB"), nullptr);
}

TEST_F(ControlMapTest, ControllerHatDrivesTwoAxes)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
    // A real controller could take slot 0, and the hat readings would then not come from the
    // virtual one.
    if (SDL_NumJoysticks() != 0)
    {
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        GTEST_SKIP() << "a real controller is attached";
    }
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 2, 1);
    ASSERT_GE(index, 0);
    u32 flags = IDFMouse | IDFKeyboard | IDFGameController_0;
    // The devices are set up again after the virtual controller is attached, so that it is found
    // as controller 0.
    EXPECT_TRUE(inputDeviceManager()->init(flags));
    inputDeviceManager()->acquire(0xFFFFFFFFu);
    // SDL finds a joystick by instance id only once it has been opened, so this has to come after
    // init.
    SDL_Joystick* stick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
    ASSERT_TRUE(map->addHatToAxesMapping(30, 31, IDFGameController_0, 0, false));
    const struct
    {
        Uint8 hat;
        f32 x, y;
    } cases[] = {
        {SDL_HAT_RIGHT, 1.0f, 0.0f},
        {SDL_HAT_DOWN, 0.0f, 1.0f}, // down pushes towards +1
        {SDL_HAT_LEFTUP, -1.0f, -1.0f},
        {SDL_HAT_CENTERED, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SDL_JoystickSetVirtualHat(stick, 0, c.hat);
        tick();
        EXPECT_EQ(map->getAxisValue(30), c.x) << int(c.hat);
        EXPECT_EQ(map->getAxisValue(31), c.y) << int(c.hat);
    }
    // The devices are set up without the controller before SDL's joystick subsystem is closed, so
    // later tests start with mouse and keyboard only.
    SDL_JoystickDetachVirtual(index);
    flags = IDFMouse | IDFKeyboard;
    inputDeviceManager()->init(flags);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}
} // namespace
