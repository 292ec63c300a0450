/*
 * Reads the keyboard by polling and keeps two generations of key states, so that pressed and
 * released are differences between them. Each update drains the buffered events, takes a snapshot
 * of the whole keyboard, moves the current states to the previous ones and then folds the events
 * in. init must have created the device first, since update does nothing without one. keyToAscii
 * stands apart from the device and works from a key code alone.
 */
#include "input/KeyboardDevice.h"

#include "platform/win32/KeyboardLayout.h"

#include <cstring>

namespace vesk::tyr3::io
{
namespace pdi = platform::dinput;

KeyboardDevice::~KeyboardDevice() = default;

IBase* KeyboardDevice::queryInterface(u32 id)
{
    if (id == IBase::IID || id == IInputDevice::IID || id == IKeyboardDevice::IID) return this;
    return nullptr;
}

bool KeyboardDevice::init()
{
    if (!base.openDirectInput()) return false;
    if (!base.createDevice(pdi::DeviceKind::Keyboard, 0)) return false;
    base.setBufferSize(BufferedEvents);
    if (!setNonExclusive(true)) return false;
    std::memset(keys, 0, sizeof keys);
    return true;
}

void KeyboardDevice::update(f32)
{
    pdi::Device* device = base.getDevice();
    if (!device) return;
    static pdi::DeviceEvent events[BufferedEvents];
    u32 count = BufferedEvents;
    pdi::Result result = device->getBufferedData(events, count);
    if (result == pdi::Result::InputLost)
    {
        if (!base.reacquire()) return;
        count = BufferedEvents;
        result = device->getBufferedData(events, count);
    }
    if (!pdi::succeeded(result)) return;

    pdi::KeyboardState state;
    if (device->getState(state) != pdi::Result::Ok) return;
    std::memcpy(previousKeys, keys, sizeof keys);
    std::memcpy(keys, state.keys, sizeof keys);
    // Bit 0x80 means down. Presses are only ORed in, so a release event cannot clear a key that
    // the snapshot shows as held.
    for (u32 i = 0; i < count; ++i)
        keys[events[i].offset & 0xFF] |= u8(events[i].data & 0x80);
}

bool KeyboardDevice::wasKeyPressed(u32 key)
{
    key &= 0xFF;
    return (keys[key] & 0x80) != 0 && (previousKeys[key] & 0x80) == 0;
}

bool KeyboardDevice::wasKeyReleased(u32 key)
{
    key &= 0xFF;
    return (keys[key] & 0x80) == 0 && (previousKeys[key] & 0x80) != 0;
}

i32 keyToAscii(u32 key, char16_t* out)
{
    if (!out) return 0;
    // Bit 7 of a key code marks an extended key: IDKey_Home, 199, splits into scan code 71 with
    // extended set.
    const u8 scanCode = u8(key & 0x7F);
    const bool extended = (key & 0x80) != 0;
    const int sdl = platform::win32::sdlScancodeForScanCode(scanCode, extended);
    if (sdl == 0) return 0;
    const platform::win32::KeyCodes codes = platform::win32::keyCodesFor(sdl, 0);
    char c = 0;
    if (platform::win32::keyToAscii(codes.virtualKey, extended ? 0 : scanCode, c) != 1) return 0;
    out[0] = char16_t(u8(c));
    return 1;
}
} // namespace vesk::tyr3::io
