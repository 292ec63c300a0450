// The input device manager: owns the keyboard, mouse and game controllers and answers
// what the control maps, menus and tools ask of them. One instance, the
// "InputDeviceManager" singleton: the null variant ("vesk.tyr3.io.InputDeviceManager.Null",
// registered by the io core module) until the application selects the DirectInput one.
//
//   if (InputDeviceManager* m = inputDeviceManager()) mouse = m->getDevice(IDFMouse);
#pragma once

#include "foundation/IBase.h"

namespace vesk::tyr3::io
{
class IInputDevice;

class InputDeviceManager : public IBase
{
public:
    static constexpr u32 IID = 0x547701fe;
    static constexpr u32 NullClassId = 0xb89556fc;

    // Creates the devices of the flags; false with the created ones written back.
    virtual bool init(u32& flags) = 0;
    // The device made for exactly that flag, or null.
    virtual IInputDevice* getDevice(u32 flag) = 0;
    virtual u32 getAvailableDevices() = 0;
    virtual bool acquire(u32 mask) = 0;
    virtual bool unacquire(u32 mask) = 0;
    // One poll of every device.
    virtual void update(f32 frameTime) = 0;
    virtual u32 getActiveFlags() = 0;
};

// The "InputDeviceManager" singleton; null before io start-up.
InputDeviceManager* inputDeviceManager();
} // namespace vesk::tyr3::io
