/*
 * Pushes SDL events or moves a virtual joystick, polls a device with update(), and checks what its
 * getters answer until the next poll. The mouse and keyboard belong to the shared device manager,
 * so tests that change their scale or inversion set it back before they end. Controller tests
 * build their own device on a joystick attached for that one test. Others check how the manager
 * reports the devices it made, how failures to open are logged, and how the console refuses
 * devices without axes.
 */
#include "InputTestSupport.h"

#include "input/GameControllerDevice.h"
#include "input/InputDeviceBase.h"
#include "input/KeyboardDevice.h"
#include "input/MouseDevice.h"
#include "support/LogCapture.h"

using namespace inputtest;

namespace
{
class InputDevicesTest : public ::testing::Test
{
protected:
    void SetUp() override { startInput(); }
};

TEST_F(InputDevicesTest, KeyTappedBetweenPollsIsDownForOnePoll)
{
    EventInjector events;
    IKeyboardDevice* keys = keyboard();
    ASSERT_NE(keys, nullptr);
    // Press and release are both queued before a poll. The device must report the press first and
    // hold the release back for the next poll, or a quick tap would be lost to code that looks at
    // the key state once per poll.
    events.tap(SDL_SCANCODE_SPACE);
    keys->update(0.0f);
    EXPECT_TRUE(keys->isKeyDown(57));
    EXPECT_TRUE(keys->wasKeyPressed(57));
    keys->update(0.0f);
    EXPECT_FALSE(keys->isKeyDown(57));
    EXPECT_TRUE(keys->wasKeyReleased(57));
    EXPECT_FALSE(keys->wasKeyPressed(57));
}

TEST_F(InputDevicesTest, HeldKeyIsPressedOnceAndDownUntilReleased)
{
    EventInjector events;
    IKeyboardDevice* keys = keyboard();
    events.key(SDL_SCANCODE_KP_6, true);
    keys->update(0.0f);
    EXPECT_TRUE(keys->wasKeyPressed(77));
    keys->update(0.0f);
    // 77 + 0x100 is 333, whose low 8 bits are 77 again.
    EXPECT_TRUE(keys->isKeyDown(77 + 0x100)); // only the low 8 bits count
    EXPECT_FALSE(keys->wasKeyPressed(77));
    events.key(SDL_SCANCODE_KP_6, false);
    keys->update(0.0f);
    EXPECT_FALSE(keys->isKeyDown(77));
}

TEST_F(InputDevicesTest, MouseMovementBecomesPerPollAndPerSecondReadings)
{
    EventInjector events;
    IAxisDevice* m = mouse();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getType(), InputDeviceMouse);
    events.motion(10, -4);
    events.wheel(1);
    // With a 1/30 s poll the reading taken with true is 0.03 times the raw one: 10 counts give
    // 0.3, -4 give -0.12, and a wheel notch of 120 gives 3.6. The reading taken with false stays
    // at the raw count.
    m->update(1.0f / 30.0f);
    EXPECT_NEAR(m->getAxis(0, true), 0.3f, 1e-5f);
    EXPECT_FLOAT_EQ(m->getAxis(0, false), 10.0f);
    EXPECT_NEAR(m->getAxis(1, true), -0.12f, 1e-5f);
    EXPECT_NEAR(m->getAxis(2, true), 3.6f, 1e-4f); // 120 a notch
    m->setInvertAxis(0, true);
    // Inversion is applied when the axis is read, so the sign changes without another update().
    EXPECT_NEAR(m->getAxis(0, true), -0.3f, 1e-5f);
    EXPECT_FLOAT_EQ(m->getAxis(0, false), -10.0f);
    // The mouse object outlives this test, so a leftover inversion would flip the readings of
    // later ones.
    m->setInvertAxis(0, false);

    // dt 0 keeps the readings and still takes the buttons.
    events.motion(50, 0);
    events.mouseButton(SDL_BUTTON_RIGHT, true);
    m->update(0.0f);
    // Still the 0.3 of the poll before; the 50 counts just pushed don't show.
    EXPECT_NEAR(m->getAxis(0, true), 0.3f, 1e-5f);
    // Buttons are asked for by mask, not by SDL's button number: left is 1 and right is 2, while
    // SDL_BUTTON_RIGHT itself is 3.
    EXPECT_TRUE(m->isButtonDown(2));
    EXPECT_TRUE(m->wasButtonPressed(2));
    EXPECT_FALSE(m->isButtonDown(1));
}

TEST_F(InputDevicesTest, MouseButtonClickedBetweenPollsCountsOnce)
{
    EventInjector events;
    IAxisDevice* m = mouse();
    events.mouseButton(SDL_BUTTON_LEFT, true);
    events.mouseButton(SDL_BUTTON_LEFT, false);
    m->update(0.01f);
    EXPECT_TRUE(m->isButtonDown(1));
    m->update(0.01f);
    EXPECT_FALSE(m->isButtonDown(1));
    EXPECT_TRUE(m->wasButtonReleased(1));
}

TEST_F(InputDevicesTest, AxisSettingsIgnoreAxesTheDeviceLacks)
{
    IAxisDevice* m = mouse();
    ASSERT_EQ(m->getAxisCount(), 3u);
    // Valid axes are 0 to 2, so index 3 is the first one past the end. Setting it is ignored and
    // reading it gives 0.
    m->setAxisScale(3, 5.0f);
    EXPECT_EQ(m->getAxisScale(3), 0.0f);
    m->setAxisScale(2, 2.0f);
    EXPECT_EQ(m->getAxisScale(2), 2.0f);
    m->setAxisScale(2, 1.0f);
    m->setAxisOffset(0, 3.0f); // the mouse has no offset
    EXPECT_EQ(m->getAxisOffset(0), 0.0f);
    EXPECT_EQ(m->getAxis(7, true), 0.0f);
}

TEST_F(InputDevicesTest, ManagerCreatesAtMostTwoControllersAndReportsWhatItMade)
{
    // A second manager beside the singleton, so its init() calls don't go through the one the
    // other tests use.
    DX8InputDeviceManager* manager = interfaceCast<DX8InputDeviceManager>(
        classRegistry().createInstance(DX8InputDeviceManager::ClassId, InputDeviceManager::IID));
    ASSERT_NE(manager, nullptr);
    // init() takes the wanted devices and writes back those it made, so it needs a variable.
    // Asking for all six bits returns false because not all can be made: the result stays within
    // the low four bits, and the mouse and keyboard bits must be set.
    u32 flags = 63;
    EXPECT_FALSE(manager->init(flags));
    EXPECT_EQ(flags & ~15u, 0u);
    EXPECT_EQ(flags & 3u, 3u);
    EXPECT_EQ(manager->getActiveFlags(), flags);
    EXPECT_EQ(manager->getAvailableDevices(), flags);
    // getDevice() looks up a single device, so a combined flag finds none.
    EXPECT_EQ(manager->getDevice(IDFAll), nullptr);
    EXPECT_NE(manager->getDevice(IDFKeyboard), nullptr);
    u32 two = IDFMouse | IDFKeyboard;
    EXPECT_TRUE(manager->init(two));
    // Held by a plain pointer here, so the reference is given back by hand.
    manager->release();
}

TEST_F(InputDevicesTest, FailuresToOpenTheInputLayerAreLoggedByKind)
{
    namespace pdi = platform::dinput;
    const struct
    {
        pdi::Result result;
        const char* message;
    } cases[] = {
        {pdi::Result::OldVersion, "InputDeviceBase error oldversion"},
        {pdi::Result::OutOfMemory, "InputDeviceBase error out of memory"},
        {pdi::Result::InvalidParam, "InputDeviceBase error invalid param"},
        {pdi::Result::BetaVersion, "InputDeviceBase error betaversion"},
        {pdi::Result::Other, "InputDeviceBase error other error -100"},
    };
    // The opener lambda captures nothing, so the result it should return has to sit in a static
    // variable that the loop changes.
    static pdi::Result answer;
    InputDeviceBase::setOpener([](std::unique_ptr<pdi::Input>&, std::string*) { return answer; });
    for (const auto& c : cases)
    {
        answer = c.result;
        // A fresh capture for each case, so the count of two messages covers this device alone.
        testsupport::LogCapture log;
        RefPtr<KeyboardDevice> device(new KeyboardDevice);
        EXPECT_FALSE(device->init());
        // acquire() must fail without adding a log line of its own, as exactly two texts are
        // expected below.
        EXPECT_FALSE(device->acquire()); // never opened
        const auto texts = log.texts();
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0], c.message);
        EXPECT_EQ(texts[1], "init failed");
    }
    // The opener is set on the class, not on one device, so it would otherwise stay in force for
    // tests that run later.
    InputDeviceBase::setOpener(nullptr);
}

TEST_F(InputDevicesTest, ConsoleAxisSettingsNeedAnAxisDevice)
{
    // The printed answer is "1" when the setting was applied and "0" when it was refused.
    EXPECT_EQ(console("InputDevices.setAxisScale IDFMouse IDAxis_0 2"), "1");
    EXPECT_EQ(mouse()->getAxisScale(0), 2.0f);
    EXPECT_EQ(console("InputDevices.setAxisScale IDFMouse IDAxis_0 1"), "1");
    EXPECT_EQ(console("InputDevices.setInvertAxis IDFKeyboard IDAxis_0 1"), "0");
    // startInput() asks for mouse and keyboard alone, so there is no controller behind this flag.
    EXPECT_EQ(console("InputDevices.setInvertAxis IDFGameController_1 IDAxis_0 1"), "0");
    EXPECT_EQ(console("InputDevices.setInvertAxis IDFMuose IDAxis_1 1"), "0");
    // The misspelt device name must not fall back to the mouse.
    EXPECT_FALSE(mouse()->getInvertAxis(1));
}

// A virtual controller attached for one test.
class ControllerTest : public InputDevicesTest
{
protected:
    void SetUp() override
    {
        InputDevicesTest::SetUp();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
        // init(0) below opens the first joystick, which has to be the virtual one. TearDown still
        // runs after a skip and so has to cope with nothing attached.
        if (SDL_NumJoysticks() != 0) GTEST_SKIP() << "a real controller is attached";
    }
    void attach(int axes, int buttons, int hats)
    {
        index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, axes, buttons, hats);
        ASSERT_GE(index, 0) << SDL_GetError();
        controller = RefPtr<GameControllerDevice>(new GameControllerDevice);
        ASSERT_TRUE(controller->init(0));
        ASSERT_TRUE(controller->acquire());
        // SDL finds a joystick by instance id only while it is open, so this must follow the
        // controller's init(). The handle is borrowed; the tests use it to set axes, buttons and
        // hats.
        stick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
        ASSERT_NE(stick, nullptr);
    }
    void TearDown() override
    {
        // The device lets go of its joystick before that is detached, and the subsystem is shut
        // down last. The flush removes the events that attaching and detaching left behind.
        controller.reset();
        if (index >= 0) SDL_JoystickDetachVirtual(index);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    int index = -1;
    SDL_Joystick* stick = nullptr;
    RefPtr<GameControllerDevice> controller;
};

TEST_F(ControllerTest, AxesReadMinusOneToOneWithScaleOffsetAndInvert)
{
    attach(3, 4, 1);
    EXPECT_EQ(controller->getAxisCount(), 3u);
    // One bit per axis: three axes give binary 111, which is 7.
    EXPECT_EQ(controller->getPresentAxes(), 7u);
    SDL_JoystickSetVirtualAxis(stick, 0, 32767);
    SDL_JoystickSetVirtualAxis(stick, 2, -32768);
    controller->update(0.0f);
    EXPECT_FLOAT_EQ(controller->getAxis(0, false), 1.0f);
    EXPECT_FLOAT_EQ(controller->getAxis(2, true), -1.0f);
    controller->setAxisScale(0, 0.5f);
    controller->setAxisOffset(0, 0.25f);
    controller->update(0.0f);
    // Scale first, then offset: 1.0 * 0.5 + 0.25 = 0.75.
    EXPECT_FLOAT_EQ(controller->getAxis(0, false), 0.75f);
    controller->setInvertAxis(0, true);
    // Inversion flips the scaled value but not the offset: -0.5 + 0.25 = -0.25.
    EXPECT_FLOAT_EQ(controller->getAxis(0, false), -0.25f);
    controller->setAxisScale(3, 2.0f); // no fourth axis
    EXPECT_EQ(controller->getAxisScale(3), 0.0f);
    EXPECT_EQ(controller->getAxis(3, false), 0.0f);
}

TEST_F(ControllerTest, HatsPointInHundredthsOfADegreeAndActAsButtons)
{
    attach(2, 4, 1);
    // Each hat adds four buttons after the real ones: 4 + 4 = 8. Up takes bit 4 and right bit 5.
    EXPECT_EQ(controller->getButtonCount(), 8u);
    EXPECT_EQ(controller->getHat(0), -1);
    SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_RIGHT);
    controller->update(0.0f);
    EXPECT_EQ(controller->getHat(0), 9000);
    EXPECT_EQ(controller->getHat(1), -1);           // no second hat
    EXPECT_TRUE(controller->isButtonDown(1u << 5)); // 4 buttons + right
    EXPECT_TRUE(controller->wasButtonPressed(1u << 5));
    SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_RIGHTUP);
    controller->update(0.0f);
    // Up is 0 and right is 9000, so the diagonal between them is 4500.
    EXPECT_EQ(controller->getHat(0), 4500);
    EXPECT_FALSE(controller->isButtonDown(0xF0)); // diagonals set none
    EXPECT_TRUE(controller->wasButtonReleased(1u << 5));
}

TEST_F(ControllerTest, ButtonsBeyondTheMaskAreLeftOut)
{
    // Thirty buttons fill bits 0 to 29 of the 32-bit mask, which leaves room for hat up and hat
    // right but not for the other two directions.
    attach(2, 30, 1);
    SDL_JoystickSetVirtualButton(stick, 29, 1);
    SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_UP);
    controller->update(0.0f);
    EXPECT_TRUE(controller->isButtonDown(1u << 29));
    EXPECT_TRUE(controller->isButtonDown(1u << 30));   // hat up
    SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_DOWN); // bit 32: not represented
    controller->update(0.0f);
    // Tests bits 30 and 31: up has been let go, and down must not wrap round into either of them.
    // The angle is still reported in full.
    EXPECT_FALSE(controller->isButtonDown(0xC0000000u));
    EXPECT_EQ(controller->getHat(0), 18000);
}

TEST_F(ControllerTest, UnpluggedControllerStopsReadingWithoutLooping)
{
    attach(2, 2, 0);
    SDL_JoystickSetVirtualButton(stick, 1, 1);
    controller->update(0.0f);
    EXPECT_TRUE(controller->isButtonDown(2));
    SDL_JoystickDetachVirtual(index);
    // Tells TearDown that the joystick is already detached, so it isn't detached twice.
    index = -1;
    SDL_JoystickUpdate();
    controller->update(0.0f);
    // A second poll after the loss has to return as well and leave the answers unchanged.
    controller->update(0.0f);
    EXPECT_FALSE(controller->isAcquired());
    EXPECT_TRUE(controller->isButtonDown(2)); // the last good poll's answers
}
} // namespace
