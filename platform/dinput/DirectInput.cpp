#include "platform/dinput/DirectInput.h"

#include "platform/win32/KeyboardLayout.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace platform::dinput
{
struct Device::Impl
{
    DeviceKind kind = DeviceKind::Keyboard;
    std::uint32_t bufferSize = 0;
    std::uint32_t cooperative = CoopNonExclusive | CoopForeground;
    bool acquired = false;
    bool lost = false;
    bool unplugged = false;
    std::deque<DeviceEvent> events;

    // Live state.
    std::uint8_t keys[256] = {};
    std::int32_t motion[3] = {};
    std::uint8_t buttons[MaxControllerButtons] = {};
    std::int32_t rawAxes[MaxControllerAxes] = {}; // SDL's -32768..32767
    std::uint32_t hats[MaxControllerHats] = {HatCentred, HatCentred, HatCentred, HatCentred};
    std::int32_t rangeMin[MaxControllerAxes] = {};
    std::int32_t rangeMax[MaxControllerAxes] = {};

    // Controller.
    SDL_Joystick* joystick = nullptr;
    SDL_JoystickID instance = -1;
    Capabilities caps;

    void record(std::uint32_t offset, std::uint32_t data, std::uint32_t timeMs, std::uint32_t sequence)
    {
        if (!acquired || bufferSize == 0) return;
        if (events.size() >= bufferSize) return; // overflow: newer events are lost
        events.push_back({offset, data, timeMs, sequence});
    }
    void clearLive()
    {
        std::memset(keys, 0, sizeof keys);
        std::memset(buttons, 0, sizeof buttons);
        std::memset(motion, 0, sizeof motion);
    }
    std::int32_t scaledAxis(std::uint32_t i) const
    {
        const std::int64_t span = std::int64_t(rangeMax[i]) - rangeMin[i];
        return std::int32_t(rangeMin[i] + (std::int64_t(rawAxes[i]) + 32768) * span / 65535);
    }
};

namespace
{
std::uint32_t hatFromSdl(Uint8 value)
{
    switch (value)
    {
    case SDL_HAT_UP:
        return 0;
    case SDL_HAT_RIGHTUP:
        return 4500;
    case SDL_HAT_RIGHT:
        return 9000;
    case SDL_HAT_RIGHTDOWN:
        return 13500;
    case SDL_HAT_DOWN:
        return 18000;
    case SDL_HAT_LEFTDOWN:
        return 22500;
    case SDL_HAT_LEFT:
        return 27000;
    case SDL_HAT_LEFTUP:
        return 31500;
    default:
        return HatCentred;
    }
}

// Mouse buttons: left, right, middle, then the side buttons.
int mouseButtonIndex(Uint8 sdlButton)
{
    switch (sdlButton)
    {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    default:
        return sdlButton >= 4 && sdlButton <= 8 ? sdlButton - 1 : -1;
    }
}

// The devices alive in the process, fed by one SDL event watch.
struct DeviceHub
{
    std::mutex mutex;
    std::vector<Device::Impl*> devices;
    bool watching = false;
    bool focusLost = false;
    std::uint32_t sequence = 0;
};

DeviceHub& hub()
{
    static DeviceHub* instance = new DeviceHub; // outlives every device
    return *instance;
}

void keyEvent(DeviceHub& h, const SDL_KeyboardEvent& e)
{
    const win32::KeyCodes codes = win32::keyCodesFor(e.keysym.scancode, 0);
    if (codes.scanCode == 0) return;
    const std::uint32_t key = std::uint32_t(codes.scanCode | (codes.extended ? 0x80 : 0)) & 0xFF;
    const std::uint8_t data = e.type == SDL_KEYDOWN ? 0x80 : 0;
    const std::uint32_t seq = ++h.sequence;
    for (Device::Impl* d : h.devices)
    {
        if (d->kind != DeviceKind::Keyboard) continue;
        if (data != 0 && d->keys[key] != 0) continue; // auto-repeat: no new event
        d->keys[key] = data;
        d->record(key, data, e.timestamp, seq);
    }
}

void mouseEvent(DeviceHub& h, const SDL_Event& e)
{
    const std::uint32_t seq = ++h.sequence;
    for (Device::Impl* d : h.devices)
    {
        if (d->kind != DeviceKind::Mouse) continue;
        if (e.type == SDL_MOUSEMOTION)
        {
            if (e.motion.which == SDL_TOUCH_MOUSEID) continue;
            d->motion[0] += e.motion.xrel;
            d->motion[1] += e.motion.yrel;
            if (e.motion.xrel) d->record(MouseOffsetX, std::uint32_t(e.motion.xrel), e.motion.timestamp, seq);
            if (e.motion.yrel) d->record(MouseOffsetY, std::uint32_t(e.motion.yrel), e.motion.timestamp, seq);
        }
        else if (e.type == SDL_MOUSEWHEEL)
        {
            std::int32_t notches = e.wheel.y;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            d->motion[2] += notches * 120;
            if (notches) d->record(MouseOffsetZ, std::uint32_t(notches * 120), e.wheel.timestamp, seq);
        }
        else
        {
            const int i = mouseButtonIndex(e.button.button);
            if (i < 0) continue;
            const std::uint8_t data = e.type == SDL_MOUSEBUTTONDOWN ? 0x80 : 0;
            d->buttons[i] = data;
            d->record(MouseOffsetButton0 + std::uint32_t(i), data, e.button.timestamp, seq);
        }
    }
}

void joystickEvent(DeviceHub& h, const SDL_Event& e)
{
    const std::uint32_t seq = ++h.sequence;
    for (Device::Impl* d : h.devices)
    {
        if (d->kind != DeviceKind::GameController) continue;
        switch (e.type)
        {
        case SDL_JOYAXISMOTION:
            if (e.jaxis.which != d->instance || e.jaxis.axis >= MaxControllerAxes) break;
            d->rawAxes[e.jaxis.axis] = e.jaxis.value;
            d->record(JoystickOffsetAxis0 + 4u * e.jaxis.axis, std::uint32_t(d->scaledAxis(e.jaxis.axis)),
                      e.jaxis.timestamp, seq);
            break;
        case SDL_JOYHATMOTION:
            if (e.jhat.which != d->instance || e.jhat.hat >= MaxControllerHats) break;
            d->hats[e.jhat.hat] = hatFromSdl(e.jhat.value);
            d->record(JoystickOffsetHat0 + 4u * e.jhat.hat, d->hats[e.jhat.hat], e.jhat.timestamp, seq);
            break;
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
        {
            if (e.jbutton.which != d->instance || e.jbutton.button >= MaxControllerButtons) break;
            const std::uint8_t data = e.type == SDL_JOYBUTTONDOWN ? 0x80 : 0;
            d->buttons[e.jbutton.button] = data;
            d->record(JoystickOffsetButton0 + e.jbutton.button, data, e.jbutton.timestamp, seq);
            break;
        }
        case SDL_JOYDEVICEREMOVED:
            if (e.jdevice.which != d->instance) break;
            d->unplugged = true;
            d->acquired = false;
            d->lost = true;
            break;
        default:
            break;
        }
    }
}

void focusEvent(DeviceHub& h, bool gained)
{
    h.focusLost = !gained;
    if (gained) return;
    for (Device::Impl* d : h.devices)
    {
        if (!(d->cooperative & CoopForeground) || !d->acquired) continue;
        d->acquired = false;
        d->lost = true;
        d->events.clear();
        if (d->kind != DeviceKind::GameController) d->clearLive();
    }
}

int SDLCALL watchEvents(void*, SDL_Event* event)
{
    DeviceHub& h = hub();
    std::lock_guard<std::mutex> lock(h.mutex);
    switch (event->type)
    {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        keyEvent(h, event->key);
        break;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        mouseEvent(h, *event);
        break;
    case SDL_JOYAXISMOTION:
    case SDL_JOYHATMOTION:
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
    case SDL_JOYDEVICEREMOVED:
        joystickEvent(h, *event);
        break;
    case SDL_WINDOWEVENT:
        if (event->window.event == SDL_WINDOWEVENT_FOCUS_LOST) focusEvent(h, false);
        if (event->window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focusEvent(h, true);
        break;
    default:
        break;
    }
    return 0;
}

void attach(Device::Impl* device)
{
    DeviceHub& h = hub();
    bool install = false;
    {
        std::lock_guard<std::mutex> lock(h.mutex);
        h.devices.push_back(device);
        install = !h.watching;
        h.watching = true;
    }
    if (install) SDL_AddEventWatch(&watchEvents, nullptr);
}

void detach(Device::Impl* device)
{
    DeviceHub& h = hub();
    bool remove = false;
    {
        std::lock_guard<std::mutex> lock(h.mutex);
        std::erase(h.devices, device);
        remove = h.devices.empty() && h.watching;
        if (remove) h.watching = false;
    }
    if (remove) SDL_DelEventWatch(&watchEvents, nullptr);
}

void setRelativeMouse(bool on)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE); // unsupported by some drivers: ignored
}

// The answer a read gives while the device is not usable.
Result readableState(const Device::Impl& d)
{
    if (d.lost) return Result::InputLost;
    if (!d.acquired) return Result::NotAcquired;
    return Result::Ok;
}
} // namespace

const char* resultText(Result r)
{
    switch (r)
    {
    case Result::Ok:
        return "ok";
    case Result::NoEffect:
        return "no effect";
    case Result::OldVersion:
        return "old version";
    case Result::BetaVersion:
        return "beta version";
    case Result::OutOfMemory:
        return "out of memory";
    case Result::InvalidParam:
        return "invalid parameter";
    case Result::InputLost:
        return "input lost";
    case Result::NotAcquired:
        return "not acquired";
    case Result::NotFound:
        return "device not found";
    case Result::NotForeground:
        return "the window does not have the focus";
    case Result::Unplugged:
        return "device unplugged";
    default:
        return "error";
    }
}

Device::Device(std::unique_ptr<Impl> impl) : impl(std::move(impl))
{
    attach(this->impl.get());
}

Device::~Device()
{
    unacquire();
    detach(impl.get());
    if (impl->joystick) SDL_JoystickClose(impl->joystick);
}

DeviceKind Device::kind() const
{
    return impl->kind;
}

Result Device::setBufferSize(std::uint32_t events)
{
    std::lock_guard<std::mutex> lock(hub().mutex);
    impl->bufferSize = events;
    while (impl->events.size() > events)
        impl->events.pop_back();
    return Result::Ok;
}

Result Device::setCooperativeLevel(std::uint32_t flags)
{
    const bool exclusive = (flags & CoopExclusive) != 0;
    const bool shared = (flags & CoopNonExclusive) != 0;
    const bool foreground = (flags & CoopForeground) != 0;
    const bool background = (flags & CoopBackground) != 0;
    if (exclusive == shared || foreground == background) return Result::InvalidParam;
    // Exclusive background access to the keyboard is refused, as the system does.
    if (impl->kind == DeviceKind::Keyboard && exclusive && background) return Result::InvalidParam;
    std::lock_guard<std::mutex> lock(hub().mutex);
    if (impl->acquired) return Result::InvalidParam; // change it while unacquired
    impl->cooperative = flags;
    return Result::Ok;
}

Result Device::getCapabilities(Capabilities& out) const
{
    out = impl->caps;
    return Result::Ok;
}

std::vector<AxisObject> Device::axisObjects() const
{
    std::vector<AxisObject> list;
    if (impl->kind != DeviceKind::GameController) return list;
    for (std::uint32_t i = 0; i < impl->caps.axes; ++i)
    {
        const AxisType type = i < 6 ? AxisType(i) : AxisType::Slider;
        list.push_back({type, i});
    }
    return list;
}

Result Device::setAxisRange(std::uint32_t axisId, std::int32_t minimum, std::int32_t maximum)
{
    if (impl->kind != DeviceKind::GameController || axisId >= impl->caps.axes || minimum >= maximum)
        return Result::InvalidParam;
    std::lock_guard<std::mutex> lock(hub().mutex);
    impl->rangeMin[axisId] = minimum;
    impl->rangeMax[axisId] = maximum;
    return Result::Ok;
}

Result Device::acquire()
{
    bool relative = false;
    {
        DeviceHub& h = hub();
        std::lock_guard<std::mutex> lock(h.mutex);
        if (impl->unplugged) return Result::Unplugged;
        if (impl->acquired) return Result::NoEffect;
        if ((impl->cooperative & CoopForeground) && h.focusLost) return Result::NotForeground;
        impl->acquired = true;
        impl->lost = false;
        impl->events.clear();
        std::memset(impl->motion, 0, sizeof impl->motion);
        relative = impl->kind == DeviceKind::Mouse && (impl->cooperative & CoopExclusive);
    }
    if (relative) setRelativeMouse(true);
    return Result::Ok;
}

Result Device::unacquire()
{
    bool relative = false;
    {
        std::lock_guard<std::mutex> lock(hub().mutex);
        if (!impl->acquired) return Result::NoEffect;
        impl->acquired = false;
        impl->events.clear();
        relative = impl->kind == DeviceKind::Mouse && (impl->cooperative & CoopExclusive);
    }
    if (relative) setRelativeMouse(false);
    return Result::Ok;
}

bool Device::isAcquired() const
{
    std::lock_guard<std::mutex> lock(hub().mutex);
    return impl->acquired;
}

Result Device::poll()
{
    {
        std::lock_guard<std::mutex> lock(hub().mutex);
        const Result state = readableState(*impl);
        if (state != Result::Ok) return state;
        if (impl->kind != DeviceKind::GameController) return Result::NoEffect;
    }
    // Outside the lock: the update sends events that the watch takes.
    SDL_JoystickUpdate();
    return Result::Ok;
}

Result Device::getState(KeyboardState& out)
{
    if (impl->kind != DeviceKind::Keyboard) return Result::InvalidParam;
    std::lock_guard<std::mutex> lock(hub().mutex);
    const Result state = readableState(*impl);
    if (state != Result::Ok) return state;
    std::memcpy(out.keys, impl->keys, sizeof out.keys);
    return Result::Ok;
}

Result Device::getState(MouseState& out)
{
    if (impl->kind != DeviceKind::Mouse) return Result::InvalidParam;
    std::lock_guard<std::mutex> lock(hub().mutex);
    const Result state = readableState(*impl);
    if (state != Result::Ok) return state;
    out.x = impl->motion[0];
    out.y = impl->motion[1];
    out.z = impl->motion[2];
    std::memset(impl->motion, 0, sizeof impl->motion);
    std::memcpy(out.buttons, impl->buttons, sizeof out.buttons);
    return Result::Ok;
}

Result Device::getState(JoystickState& out)
{
    if (impl->kind != DeviceKind::GameController) return Result::InvalidParam;
    std::lock_guard<std::mutex> lock(hub().mutex);
    const Result state = readableState(*impl);
    if (state != Result::Ok) return state;
    for (std::uint32_t i = 0; i < MaxControllerAxes; ++i)
        out.axes[i] = i < impl->caps.axes ? impl->scaledAxis(i) : 0;
    std::memcpy(out.hats, impl->hats, sizeof out.hats);
    std::memcpy(out.buttons, impl->buttons, sizeof out.buttons);
    return Result::Ok;
}

Result Device::getBufferedData(DeviceEvent* out, std::uint32_t& count)
{
    std::lock_guard<std::mutex> lock(hub().mutex);
    const std::uint32_t wanted = count;
    count = 0;
    const Result state = readableState(*impl);
    if (state != Result::Ok) return state;
    if (impl->bufferSize == 0) return Result::InvalidParam; // not buffered
    while (count < wanted && !impl->events.empty())
    {
        out[count++] = impl->events.front();
        impl->events.pop_front();
    }
    return Result::Ok;
}

Result Input::create(std::unique_ptr<Input>& out, std::string* error)
{
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0)
    {
        if (error) *error = SDL_GetError();
        return Result::Other;
    }
    // Without joystick support keyboard and mouse still work: no controllers are listed.
    const bool joysticks = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    out.reset(new Input(joysticks));
    return Result::Ok;
}

Input::~Input()
{
    if (joysticks) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

std::vector<std::uint32_t> Input::enumGameControllers() const
{
    std::vector<std::uint32_t> list;
    if (!joysticks) return list;
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i)
        list.push_back(std::uint32_t(i));
    return list;
}

Result Input::createDevice(DeviceKind kind, std::uint32_t index, std::unique_ptr<Device>& out,
                           std::string* error)
{
    auto impl = std::make_unique<Device::Impl>();
    impl->kind = kind;
    if (kind == DeviceKind::Keyboard)
    {
        impl->caps = {0, 256, 0};
    }
    else if (kind == DeviceKind::Mouse)
    {
        impl->caps = {3, 5, 0};
        impl->cooperative = CoopExclusive | CoopForeground;
    }
    else
    {
        if (!joysticks || int(index) >= SDL_NumJoysticks()) return Result::NotFound;
        SDL_Joystick* joystick = SDL_JoystickOpen(int(index));
        if (!joystick)
        {
            if (error) *error = SDL_GetError();
            return Result::NotFound;
        }
        impl->joystick = joystick;
        impl->instance = SDL_JoystickInstanceID(joystick);
        impl->caps.axes = std::uint32_t(std::clamp(SDL_JoystickNumAxes(joystick), 0, int(MaxControllerAxes)));
        impl->caps.buttons =
            std::uint32_t(std::clamp(SDL_JoystickNumButtons(joystick), 0, int(MaxControllerButtons)));
        impl->caps.hats = std::uint32_t(std::max(SDL_JoystickNumHats(joystick), 0)); // may exceed 4
        impl->cooperative = CoopExclusive | CoopForeground;
        for (std::uint32_t i = 0; i < MaxControllerAxes; ++i)
        {
            impl->rangeMin[i] = -32768;
            impl->rangeMax[i] = 32767;
        }
        for (std::uint32_t i = 0; i < impl->caps.axes; ++i)
            impl->rawAxes[i] = SDL_JoystickGetAxis(joystick, int(i));
        for (std::uint32_t i = 0; i < std::min(impl->caps.hats, MaxControllerHats); ++i)
            impl->hats[i] = hatFromSdl(SDL_JoystickGetHat(joystick, int(i)));
        for (std::uint32_t i = 0; i < impl->caps.buttons; ++i)
            impl->buttons[i] = SDL_JoystickGetButton(joystick, int(i)) ? 0x80 : 0;
    }
    out.reset(new Device(std::move(impl)));
    return Result::Ok;
}
} // namespace platform::dinput
