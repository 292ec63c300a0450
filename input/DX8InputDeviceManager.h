// The device manager over the platform input layer ("vesk.tyr3.io.InputDeviceManager.DX8"):
// creates the mouse, the keyboard and the first two game controllers on init, keeps them
// by device flag and polls them in flag order.
//
//   classRegistry().setSingletonClass("InputDeviceManager", DX8InputDeviceManager::ClassId);
//   u32 flags = IDFMouse | IDFKeyboard | IDFGameController_0;
//   if (!inputDeviceManager()->init(flags)) log(flags);   // flags: what was created
#pragma once

#include "io/InputDeviceManager.h"

#include <map>

namespace vesk::tyr3::io
{
class IInputDevice;

class DX8InputDeviceManager final : public RefCounted<InputDeviceManager>
{
public:
    static constexpr u32 ClassId = 0x072ed200;

    IBase* queryInterface(u32 id) override;
    bool init(u32& flags) override;
    IInputDevice* getDevice(u32 flag) override;
    u32 getAvailableDevices() override;
    bool acquire(u32 mask) override;
    bool unacquire(u32 mask) override;
    void update(f32 dt) override;
    u32 getActiveFlags() override { return activeFlags; }

private:
    ~DX8InputDeviceManager() override;
    void add(u32 flag, IInputDevice* device);

    std::map<u32, IInputDevice*> devices;
    u32 activeFlags = 0;
};
} // namespace vesk::tyr3::io
