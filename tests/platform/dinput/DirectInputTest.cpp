/*
 * Drives the input devices with synthetic SDL events in place of real input. The fixture's helpers
 * push events into SDL's queue, and a test then reads a device either as its present state or as a
 * list of buffered changes, which are kept apart so that one read does not use up the other. That
 * queue is shared by the whole process, so the fixture flushes it before and after each test.
 * Reading needs an acquired device, which make() hands out ready to use. The controller tests
 * extend the same fixture with a virtual SDL joystick.
 */
#include "platform/dinput/DirectInput.h"
#include "platform/dinput/InjectedInput.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

using namespace platform::dinput;

namespace
{
class DirectInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_EQ(Input::create(input, &error), Result::Ok) << error;
        // Events left in the queue by SDL's start-up or an earlier test would otherwise count as
        // input of this one.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override
    {
        // SDL_PushEvent shows an event to the event watches before queueing it, so the focus gain
        // can be noticed although the next line empties the queue. It undoes a test that stopped
        // while the focus was lost.
        focus(true);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    // Creates device 0 of the kind, sizes its event buffer and acquires it. Failures are noted
    // with EXPECT because ASSERT cannot be used in a function that returns a value; a device that
    // could not be created comes back as null.
    std::unique_ptr<Device> make(DeviceKind kind, std::uint32_t buffer = 10)
    {
        std::unique_ptr<Device> device;
        EXPECT_EQ(input->createDevice(kind, 0, device), Result::Ok);
        if (!device) return device;
        EXPECT_EQ(device->setBufferSize(buffer), Result::Ok);
        EXPECT_EQ(device->acquire(), Result::Ok);
        return device;
    }

    // Queues one key event as SDL would for a real key. With repeat set it stands for the
    // auto-repeat of a key already held.
    static void key(SDL_Scancode code, bool down, bool repeat = false)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = code;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        // SDL_PushEvent answers 1 when the event was queued, 0 when a filter dropped it and a
        // negative number on error. A failed ASSERT leaves only this helper, not the test that
        // called it.
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    static void motion(int dx, int dy)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.xrel = dx;
        e.motion.yrel = dy;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    static void wheel(int notches)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = notches;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    static void mouseButton(Uint8 button, bool down)
    {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = button;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    static void focus(bool gained)
    {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
        SDL_PushEvent(&e);
    }
    // Takes the buffered events out of the device, 64 at most. The count goes in as the room in
    // the array and comes back as the number of events written.
    static std::vector<DeviceEvent> drain(Device& device)
    {
        DeviceEvent events[64];
        std::uint32_t count = 64;
        EXPECT_EQ(device.getBufferedData(events, count), Result::Ok);
        return {events, events + count};
    }

    std::unique_ptr<Input> input;
};

// Keys in the extended group have 128 added to the code of their plain twin: Return is 28 and
// keypad Enter 28 + 128 = 156. Keypad 6 has no such bit and stays at 77.
TEST_F(DirectInputTest, KeysAreNumberedByScanCodeWithTheExtendedBit)
{
    auto keyboard = make(DeviceKind::Keyboard);
    const struct
    {
        SDL_Scancode sdl;
        std::uint32_t key;
    } cases[] = {
        {SDL_SCANCODE_ESCAPE, 1},  {SDL_SCANCODE_RETURN, 28}, {SDL_SCANCODE_KP_ENTER, 156},
        {SDL_SCANCODE_UP, 200},    {SDL_SCANCODE_KP_6, 77},   {SDL_SCANCODE_RCTRL, 157},
        {SDL_SCANCODE_PAUSE, 197}, {SDL_SCANCODE_GRAVE, 41},
    };
    for (const auto& c : cases)
    {
        key(c.sdl, true);
        KeyboardState state;
        ASSERT_EQ(keyboard->getState(state), Result::Ok);
        EXPECT_EQ(state.keys[c.key], 0x80) << c.key;
        // Letting the key go proves that the state follows releases too. The eight cases make
        // sixteen events for a buffer of ten that is not drained, so the state must stay right
        // after the buffer has filled up.
        key(c.sdl, false);
        ASSERT_EQ(keyboard->getState(state), Result::Ok);
        EXPECT_EQ(state.keys[c.key], 0) << c.key;
    }
}

TEST_F(DirectInputTest, KeyPressedAndReleasedBetweenReadsShowsInTheBufferOnly)
{
    auto keyboard = make(DeviceKind::Keyboard);
    key(SDL_SCANCODE_A, true);
    key(SDL_SCANCODE_A, true, true); // auto-repeat: no second event
    key(SDL_SCANCODE_A, false);
    KeyboardState state;
    // This read works through all three queued events at once, so the state shows only the end
    // result, key up, while the press and the release wait in the buffer.
    ASSERT_EQ(keyboard->getState(state), Result::Ok);
    EXPECT_EQ(state.keys[30], 0);
    const auto events = drain(*keyboard);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].offset, 30u);
    EXPECT_EQ(events[0].data, 0x80u);
    EXPECT_EQ(events[1].data, 0u);
    // Sequence numbers must rise so that a caller can put events in order.
    EXPECT_LT(events[0].sequence, events[1].sequence);
    // The first drain removed the events, so a second one finds nothing.
    EXPECT_TRUE(drain(*keyboard).empty());
}

TEST_F(DirectInputTest, InjectedKeysByNameReachTheKeyboardAndUnknownNamesAreRefused)
{
    auto keyboard = make(DeviceKind::Keyboard);
    const struct
    {
        const char* name;
        std::uint32_t key;
    } cases[] = {{"W", 17}, {"Space", 57}, {"Left Shift", 42}, {"Up", 200}};
    for (const auto& c : cases)
    {
        // An injected key takes the same way to the device as a pushed event: it shows at the next
        // state read and stays down until it is injected as up.
        ASSERT_TRUE(injectKey(c.name, true)) << c.name;
        KeyboardState state;
        ASSERT_EQ(keyboard->getState(state), Result::Ok);
        EXPECT_EQ(state.keys[c.key], 0x80) << c.name;
        ASSERT_TRUE(injectKey(c.name, false));
        ASSERT_EQ(keyboard->getState(state), Result::Ok);
        EXPECT_EQ(state.keys[c.key], 0) << c.name;
    }
    EXPECT_FALSE(injectKey("NoSuchKey", true));
    EXPECT_FALSE(injectKey("", true));
}

TEST_F(DirectInputTest, BufferKeepsTheOldestEventsWhenFull)
{
    // Room for two events only. Q (16) and W (17) fill it and E (18) is dropped, yet drain() still
    // expects Ok, so a full buffer does not make the read fail.
    auto keyboard = make(DeviceKind::Keyboard, 2);
    key(SDL_SCANCODE_Q, true);
    key(SDL_SCANCODE_W, true);
    key(SDL_SCANCODE_E, true);
    const auto events = drain(*keyboard);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].offset, 16u);
    EXPECT_EQ(events[1].offset, 17u);
    KeyboardState state;
    ASSERT_EQ(keyboard->getState(state), Result::Ok);
    EXPECT_EQ(state.keys[18], 0x80); // the state still sees the third key
}

TEST_F(DirectInputTest, ReadsNeedAcquisitionAndEventsAreBufferedOnlyWhileAcquired)
{
    std::unique_ptr<Device> keyboard;
    ASSERT_EQ(input->createDevice(DeviceKind::Keyboard, 0, keyboard), Result::Ok);
    keyboard->setBufferSize(10);
    KeyboardState state;
    EXPECT_EQ(keyboard->getState(state), Result::NotAcquired);
    // Pressed before the device is acquired. The state must show the key as down afterwards, but
    // the change itself must not appear in the buffer.
    key(SDL_SCANCODE_B, true);
    ASSERT_EQ(keyboard->acquire(), Result::Ok);
    // Acquiring twice is harmless and is told apart from the first time by NoEffect; unacquire()
    // below follows the same rule.
    EXPECT_EQ(keyboard->acquire(), Result::NoEffect);
    ASSERT_EQ(keyboard->getState(state), Result::Ok);
    EXPECT_EQ(state.keys[48], 0x80); // held while acquiring: down
    EXPECT_TRUE(drain(*keyboard).empty());
    EXPECT_EQ(keyboard->unacquire(), Result::Ok);
    EXPECT_EQ(keyboard->unacquire(), Result::NoEffect);
    key(SDL_SCANCODE_B, false);
}

TEST_F(DirectInputTest, MouseMovementAccumulatesUntilRead)
{
    auto mouse = make(DeviceKind::Mouse, 100);
    motion(4, -2);
    motion(6, 1);
    wheel(1);
    wheel(-3);
    MouseState state;
    ASSERT_EQ(mouse->getState(state), Result::Ok);
    // Movements add up per axis: 4 + 6 = 10 and -2 + 1 = -1. A wheel notch counts 120, so 1 - 3 =
    // -2 notches give -240.
    EXPECT_EQ(state.x, 10);
    EXPECT_EQ(state.y, -1);
    EXPECT_EQ(state.z, -240);
    // Reading the state resets the sums, so a second read without new input gives zero.
    ASSERT_EQ(mouse->getState(state), Result::Ok);
    EXPECT_EQ(state.x, 0);
    EXPECT_EQ(state.z, 0);
    const auto events = drain(*mouse);
    // Each motion makes one event per axis, so two motions fill entries 0 to 3 and the wheel turns
    // are entries 4 and 5. The state reads before did not use them up.
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[4].offset, MouseOffsetZ);
    EXPECT_EQ(std::int32_t(events[4].data), 120);
}

// SDL numbers the middle button before the right one, while the device puts right at index 1 and
// middle at 2. The inner loop checks all eight buttons, so a press that also set a wrong one would
// fail.
TEST_F(DirectInputTest, MouseButtonsAreLeftRightMiddleThenSide)
{
    auto mouse = make(DeviceKind::Mouse, 100);
    const struct
    {
        Uint8 sdl;
        int index;
    } cases[] = {{SDL_BUTTON_LEFT, 0},
                 {SDL_BUTTON_RIGHT, 1},
                 {SDL_BUTTON_MIDDLE, 2},
                 {SDL_BUTTON_X1, 3},
                 {SDL_BUTTON_X2, 4}};
    for (const auto& c : cases)
    {
        mouseButton(c.sdl, true);
        MouseState state;
        ASSERT_EQ(mouse->getState(state), Result::Ok);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(state.buttons[i], i == c.index ? 0x80 : 0) << int(c.sdl) << " " << i;
        mouseButton(c.sdl, false);
        const auto events = drain(*mouse);
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0].offset, MouseOffsetButton0 + std::uint32_t(c.index));
    }
}

TEST_F(DirectInputTest, FocusLossTakesForegroundDevicesAway)
{
    auto keyboard = make(DeviceKind::Keyboard);
    std::unique_ptr<Device> background;
    ASSERT_EQ(input->createDevice(DeviceKind::Keyboard, 0, background), Result::Ok);
    // The first keyboard keeps its default level, which behaves as a foreground one. This second
    // device asks for background access and so must go on working without the focus.
    ASSERT_EQ(background->setCooperativeLevel(CoopNonExclusive | CoopBackground), Result::Ok);
    ASSERT_EQ(background->acquire(), Result::Ok);
    key(SDL_SCANCODE_C, true);

    focus(false);
    KeyboardState state;
    // Losing the focus ends the acquisition. The device cannot be acquired again until the focus
    // is back, and it does not come back by itself: the test has to call acquire() once more.
    EXPECT_EQ(keyboard->getState(state), Result::InputLost);
    EXPECT_EQ(keyboard->acquire(), Result::NotForeground);
    EXPECT_EQ(background->getState(state), Result::Ok);

    focus(true);
    ASSERT_EQ(keyboard->acquire(), Result::Ok);
    ASSERT_EQ(keyboard->getState(state), Result::Ok);
    EXPECT_EQ(state.keys[46], 0); // the held key was let go with the focus
    key(SDL_SCANCODE_C, false);
}

// A valid level picks exclusive or non-exclusive and foreground or background. Naming both of a
// pair or leaving one pair out is refused, and so is exclusive with background, although it names
// one of each.
TEST_F(DirectInputTest, CooperativeLevelsMustNameOneOfEachPair)
{
    std::unique_ptr<Device> keyboard;
    ASSERT_EQ(input->createDevice(DeviceKind::Keyboard, 0, keyboard), Result::Ok);
    EXPECT_EQ(keyboard->setCooperativeLevel(CoopNonExclusive | CoopForeground | CoopNoWindowsKey),
              Result::Ok);
    EXPECT_EQ(keyboard->setCooperativeLevel(CoopExclusive | CoopForeground | CoopNoWindowsKey), Result::Ok);
    EXPECT_EQ(keyboard->setCooperativeLevel(CoopExclusive | CoopNonExclusive | CoopForeground),
              Result::InvalidParam);
    EXPECT_EQ(keyboard->setCooperativeLevel(CoopExclusive), Result::InvalidParam);
    EXPECT_EQ(keyboard->setCooperativeLevel(CoopExclusive | CoopBackground), Result::InvalidParam);
    MouseState wrongKind;
    // The keyboard was not acquired here, yet the answer is InvalidParam rather than NotAcquired:
    // a state of the wrong kind is refused first.
    EXPECT_EQ(keyboard->getState(wrongKind), Result::InvalidParam);
}

// A virtual controller: 3 axes, 6 buttons, 1 hat.
class VirtualControllerTest : public DirectInputTest
{
protected:
    void SetUp() override
    {
        DirectInputTest::SetUp();
        // The tests open controller 0 and expect it to be the virtual one, which a real controller
        // could displace. TearDown still runs after a skip, hence the attached flag.
        if (input->enumGameControllers().size() != 0) GTEST_SKIP() << "a real controller is attached";
        deviceIndex = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 3, 6, 1);
        ASSERT_GE(deviceIndex, 0) << SDL_GetError();
        attached = true;
    }
    void TearDown() override
    {
        // The device has to let go of the joystick before it is detached. The base class comes
        // last so that its flush also removes events caused by the detaching.
        controller.reset();
        if (attached) SDL_JoystickDetachVirtual(deviceIndex);
        DirectInputTest::TearDown();
    }
    int deviceIndex = -1;
    // True while the virtual joystick is plugged in. A test that detaches it must clear this, or
    // TearDown would detach the index a second time.
    bool attached = false;
    std::unique_ptr<Device> controller;
};

TEST_F(VirtualControllerTest, ReportsCapabilitiesAndScaledState)
{
    ASSERT_EQ(input->enumGameControllers().size(), 1u);
    ASSERT_EQ(input->createDevice(DeviceKind::GameController, 0, controller), Result::Ok);
    Capabilities caps;
    controller->getCapabilities(caps);
    EXPECT_EQ(caps.axes, 3u);
    EXPECT_EQ(caps.buttons, 6u);
    EXPECT_EQ(caps.hats, 1u);
    const auto axes = controller->axisObjects();
    ASSERT_EQ(axes.size(), 3u);
    EXPECT_EQ(axes[2].type, AxisType::Z);
    for (const AxisObject& a : axes)
        ASSERT_EQ(controller->setAxisRange(a.id, -1000, 1000), Result::Ok);
    // Three axes have ids 0 to 2, so 3 is the first one refused.
    EXPECT_EQ(controller->setAxisRange(3, -1000, 1000), Result::InvalidParam);
    ASSERT_EQ(controller->setBufferSize(10), Result::Ok);
    ASSERT_EQ(controller->acquire(), Result::Ok);

    SDL_JoystickSetVirtualAxis(SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(deviceIndex)), 0,
                               32767);
    // SDL finds a joystick by instance id only while it is open, so this relies on the device
    // having opened it.
    SDL_Joystick* stick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(deviceIndex));
    ASSERT_NE(stick, nullptr);
    SDL_JoystickSetVirtualAxis(stick, 1, -32768);
    SDL_JoystickSetVirtualButton(stick, 4, 1);
    SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_RIGHT);
    // SDL holds values set on a virtual joystick until its next joystick update, so the poll comes
    // before the state is read.
    ASSERT_EQ(controller->poll(), Result::Ok);

    JoystickState state;
    ASSERT_EQ(controller->getState(state), Result::Ok);
    // Both ends of SDL's range, 32767 and -32768, must land exactly on the ends of the range set
    // above. Hats count hundredths of a degree clockwise from up, so right is 9000, and a hat the
    // controller lacks reads as centred.
    EXPECT_EQ(state.axes[0], 1000);
    EXPECT_EQ(state.axes[1], -1000);
    EXPECT_EQ(state.buttons[4], 0x80);
    EXPECT_EQ(state.hats[0], 9000u);
    EXPECT_EQ(state.hats[1], HatCentred);
    const auto events = drain(*controller);
    // The axes and the hat make events as well, so the button press is looked for anywhere in the
    // list.
    bool sawButton = false;
    for (const DeviceEvent& e : events)
        sawButton |= e.offset == JoystickOffsetButton0 + 4 && e.data == 0x80;
    EXPECT_TRUE(sawButton);
}

TEST_F(VirtualControllerTest, PushedControllerEventsReachTheDevice)
{
    ASSERT_EQ(input->createDevice(DeviceKind::GameController, 0, controller), Result::Ok);
    controller->setBufferSize(10);
    ASSERT_EQ(controller->acquire(), Result::Ok);
    SDL_Event e{};
    e.type = SDL_JOYHATMOTION;
    // Joystick events carry the instance id, which differs in meaning from the device index used
    // for attaching. No poll is needed here, as the state read picks up the queued event.
    e.jhat.which = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    e.jhat.hat = 0;
    e.jhat.value = SDL_HAT_LEFTUP;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    JoystickState state;
    ASSERT_EQ(controller->getState(state), Result::Ok);
    // Up and left is 315 degrees clockwise from up, in hundredths 31500.
    EXPECT_EQ(state.hats[0], 31500u);
}

TEST_F(VirtualControllerTest, UnpluggedControllerCannotBeAcquiredAgain)
{
    ASSERT_EQ(input->createDevice(DeviceKind::GameController, 0, controller), Result::Ok);
    ASSERT_EQ(controller->acquire(), Result::Ok);
    SDL_JoystickDetachVirtual(deviceIndex);
    attached = false;
    // Lets SDL carry out the removal and queue its events before the device is asked again.
    SDL_JoystickUpdate();
    SDL_PumpEvents();
    // The loss is first reported as InputLost; trying to acquire again then tells that the
    // controller itself is gone.
    EXPECT_EQ(controller->poll(), Result::InputLost);
    EXPECT_EQ(controller->acquire(), Result::Unplugged);
}

TEST_F(DirectInputTest, MissingControllerIsNotFound)
{
    std::unique_ptr<Device> controller;
    // Index 7 would need eight controllers attached. The output pointer must stay null on failure.
    EXPECT_EQ(input->createDevice(DeviceKind::GameController, 7, controller), Result::NotFound);
    EXPECT_EQ(controller, nullptr);
}
} // namespace
