/*
 * Creates the input devices a caller asks for and keeps those whose init succeeded in a map keyed
 * by device flag; acquire, unacquire and update then walk that map. The map owns one reference per
 * device, taken over from new and released on replacement or in the destructor.
 */
#include "input/DX8InputDeviceManager.h"

#include "input/GameControllerDevice.h"
#include "input/InputModule.h"
#include "input/InputVocabulary.h"
#include "input/KeyboardDevice.h"
#include "input/MouseDevice.h"

namespace vesk::tyr3::io
{
KV_REGISTER_CLASS(inputClasses, DX8InputDeviceManager, DX8InputDeviceManager::ClassId,
                  "vesk.tyr3.io.InputDeviceManager.DX8");

DX8InputDeviceManager::~DX8InputDeviceManager()
{
    for (auto& [flag, device] : devices)
        device->release();
}

IBase* DX8InputDeviceManager::queryInterface(u32 id)
{
    return (id == IBase::IID || id == InputDeviceManager::IID) ? this : nullptr;
}

void DX8InputDeviceManager::add(u32 flag, IInputDevice* device)
{
    auto it = devices.find(flag);
    if (it != devices.end()) it->second->release(); // a second init replaces the device
    devices[flag] = device;
}

bool DX8InputDeviceManager::init(u32& flags)
{
    u32 result = 0;
    if (flags & IDFMouse)
    {
        auto* mouse = new MouseDevice;
        if (mouse->init())
        {
            add(IDFMouse, mouse);
            result |= IDFMouse;
        }
        else
            mouse->release();
    }
    if (flags & IDFKeyboard)
    {
        auto* keyboard = new KeyboardDevice;
        if (keyboard->init())
        {
            add(IDFKeyboard, keyboard);
            result |= IDFKeyboard;
        }
        else
            keyboard->release();
    }
    // Two controllers at most.
    for (u32 index = 0; index < 2; ++index)
    {
        // Index 1 gives the bit above IDFGameController_0. The index also picks the attached
        // controller, so asking for the second flag alone still opens the second controller, not
        // the first.
        const u32 flag = IDFGameController_0 << index;
        if (!(flags & flag)) continue;
        auto* controller = new GameControllerDevice;
        if (controller->init(index))
        {
            add(flag, controller);
            result |= flag;
        }
        else
            controller->release();
    }
    activeFlags = result;
    // Asking for mouse, keyboard and a first controller with none attached writes back mouse and
    // keyboard and returns false; the devices that did start stay in the map.
    if (result == flags) return true;
    flags = result;
    return false;
}

IInputDevice* DX8InputDeviceManager::getDevice(u32 flag)
{
    auto it = devices.find(flag);
    return it == devices.end() ? nullptr : it->second;
}

u32 DX8InputDeviceManager::getAvailableDevices()
{
    // Covers every device in the map, including one kept from an earlier init, whereas activeFlags
    // holds the result of the last init only.
    u32 all = 0;
    for (const auto& [flag, device] : devices)
        all |= flag;
    return all;
}

bool DX8InputDeviceManager::acquire(u32 mask)
{
    for (auto& [flag, device] : devices)
        if (flag & mask) device->acquire();
    return true;
}

bool DX8InputDeviceManager::unacquire(u32 mask)
{
    for (auto& [flag, device] : devices)
        if (flag & mask) device->unacquire();
    return true;
}

void DX8InputDeviceManager::update(f32 dt)
{
    for (auto& [flag, device] : devices)
        device->update(dt);
}
} // namespace vesk::tyr3::io
