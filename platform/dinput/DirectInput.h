// Input devices over SDL2: the system keyboard, the system mouse and game controllers
// (SDL joysticks), each read as polled state and as a buffer of events.
//
// An Input object starts SDL's event and joystick subsystems; it makes the devices. Every
// device sees SDL's events as they enter the queue (an event watch), so it does not matter
// who drains the queue: the window's message pump does, and events that tests push with
// SDL_PushEvent reach the devices the same way. A device keeps the live state (keys down,
// buttons down, mouse movement since the last read, controller axes and hats) and, while
// acquired, a bounded buffer of the events since the last read.
//
//   std::unique_ptr<Input> input;
//   if (Input::create(input, &error) != Result::Ok) fail(error);
//   std::unique_ptr<Device> keyboard;
//   input->createDevice(DeviceKind::Keyboard, 0, keyboard);
//   keyboard->setBufferSize(10);
//   keyboard->setCooperativeLevel(CoopNonExclusive | CoopForeground);
//   keyboard->acquire();
//   KeyboardState keys;
//   if (keyboard->getState(keys) == Result::InputLost) keyboard->acquire();
//
// Keys are numbered by PC scan code (set 1) with the 0xE0 prefix as bit 7 (Enter 0x1C,
// keypad Enter 0x9C). Mouse wheel movement comes in units of 120 a notch. Controller axes
// read in the range set with setAxisRange; hats in hundredths of a degree clockwise from
// up, HatCentred when centred. Focus loss (an SDL window losing the keyboard focus) takes
// foreground devices away: their next read answers InputLost until acquire() succeeds.
// An exclusive mouse puts SDL's mouse into relative mode while acquired.
//
// Devices are used from the main thread; the event watch may run on any thread that
// pushes events and is guarded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::dinput
{
enum class Result : std::int32_t
{
    Ok = 0,
    NoEffect = 1, // success, nothing to do (already acquired, not acquired, not polled)
    OldVersion = -1,
    BetaVersion = -2,
    OutOfMemory = -3,
    InvalidParam = -4,
    InputLost = -5,     // taken away by a focus loss or an unplugged device: acquire again
    NotAcquired = -6,   // never acquired, or unacquired
    NotFound = -7,      // no such device
    NotForeground = -8, // a foreground device cannot be acquired without the focus
    Unplugged = -9,
    Other = -100,
};
inline bool succeeded(Result r)
{
    return std::int32_t(r) >= 0;
}
const char* resultText(Result r);

enum class DeviceKind
{
    Keyboard,
    Mouse,
    GameController,
};

// Cooperative level bits.
constexpr std::uint32_t CoopExclusive = 1;
constexpr std::uint32_t CoopNonExclusive = 2;
constexpr std::uint32_t CoopForeground = 4;
constexpr std::uint32_t CoopBackground = 8;
constexpr std::uint32_t CoopNoWindowsKey = 16; // accepted; the system keeps the key

// One buffered event: the state field it changed (offsets below; for the keyboard the key
// code), the new data (bit 7 set = down for keys and buttons; the movement for mouse axes;
// the reading for controller axes and hats), the SDL time in ms and a running number.
struct DeviceEvent
{
    std::uint32_t offset = 0;
    std::uint32_t data = 0;
    std::uint32_t timeMs = 0;
    std::uint32_t sequence = 0;
};

struct KeyboardState
{
    std::uint8_t keys[256] = {}; // bit 7 set = down
};

struct MouseState
{
    std::int32_t x = 0; // movement since the last read
    std::int32_t y = 0;
    std::int32_t z = 0; // wheel, 120 a notch forward
    std::uint8_t buttons[8] = {};
};
constexpr std::uint32_t MouseOffsetX = 0;
constexpr std::uint32_t MouseOffsetY = 4;
constexpr std::uint32_t MouseOffsetZ = 8;
constexpr std::uint32_t MouseOffsetButton0 = 12; // button i at 12 + i

// Controller axes in this order: X, Y, Z, rotation X, Y, Z, then two sliders.
constexpr std::uint32_t MaxControllerAxes = 8;
constexpr std::uint32_t MaxControllerHats = 4;
constexpr std::uint32_t MaxControllerButtons = 128;
constexpr std::uint32_t HatCentred = 0xFFFFFFFFu;
struct JoystickState
{
    std::int32_t axes[MaxControllerAxes] = {};
    std::uint32_t hats[MaxControllerHats] = {HatCentred, HatCentred, HatCentred, HatCentred};
    std::uint8_t buttons[MaxControllerButtons] = {};
};
constexpr std::uint32_t JoystickOffsetAxis0 = 0;    // axis i at 4 i
constexpr std::uint32_t JoystickOffsetHat0 = 32;    // hat j at 32 + 4 j
constexpr std::uint32_t JoystickOffsetButton0 = 48; // button b at 48 + b

enum class AxisType : std::uint8_t
{
    X,
    Y,
    Z,
    RotationX,
    RotationY,
    RotationZ,
    Slider,
};
struct AxisObject
{
    AxisType type = AxisType::X;
    std::uint32_t id = 0; // the axis's index in JoystickState::axes
};

struct Capabilities
{
    std::uint32_t axes = 0;
    std::uint32_t buttons = 0;
    std::uint32_t hats = 0;
};

class Device
{
public:
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    DeviceKind kind() const;

    // Buffer size in events (0: no buffering).
    Result setBufferSize(std::uint32_t events);
    Result setCooperativeLevel(std::uint32_t flags);
    Result getCapabilities(Capabilities& out) const;
    // The controller's axes (empty for keyboard and mouse).
    std::vector<AxisObject> axisObjects() const;
    // Range of one controller axis; InvalidParam for other devices or axes.
    Result setAxisRange(std::uint32_t axisId, std::int32_t minimum, std::int32_t maximum);

    Result acquire();
    Result unacquire();
    bool isAcquired() const;
    // Brings a controller's state up to date (keyboard and mouse: NoEffect).
    Result poll();
    // The state of the device's kind; InvalidParam for another kind.
    Result getState(KeyboardState& out);
    Result getState(MouseState& out);
    Result getState(JoystickState& out);
    // Takes up to count events, oldest first; count becomes the number taken.
    Result getBufferedData(DeviceEvent* out, std::uint32_t& count);

    struct Impl;

private:
    friend class Input;
    explicit Device(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
};

class Input
{
public:
    // Starts SDL's event queue (and its joysticks when it can); Other with *error when the
    // event queue cannot be started.
    static Result create(std::unique_ptr<Input>& out, std::string* error = nullptr);
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // Attached game controllers: their indexes for createDevice, in SDL's order.
    std::vector<std::uint32_t> enumGameControllers() const;
    // Keyboard and mouse ignore index. NotFound when the controller index is not attached.
    Result createDevice(DeviceKind kind, std::uint32_t index, std::unique_ptr<Device>& out,
                        std::string* error = nullptr);

private:
    Input(bool joysticks) : joysticks(joysticks) {}
    bool joysticks = false;
};
} // namespace platform::dinput
