/*
 * Registers an input device manager without devices, whose calls succeed and do nothing, so code
 * can use a manager before a real one is chosen.
 */
#include "io/InputDeviceManager.h"
#include "io/IoModules.h"

namespace vesk::tyr3::io
{
namespace
{
// Stands in until the application selects a device manager: no devices.
class NullInputDeviceManager final : public RefCounted<InputDeviceManager>
{
public:
    IBase* queryInterface(u32 id) override
    {
        return (id == IBase::IID || id == InputDeviceManager::IID) ? this : nullptr;
    }
    // Returns success without writing to the reference, so the caller's value stays as it was.
    bool init(u32&) override { return true; }
    IInputDevice* getDevice(u32) override { return nullptr; }
    u32 getAvailableDevices() override { return 0; }
    bool acquire(u32) override { return true; }
    bool unacquire(u32) override { return true; }
    void update(f32) override {}
    u32 getActiveFlags() override { return 0; }
};
} // namespace

KV_REGISTER_CLASS(ioCoreClasses, NullInputDeviceManager, InputDeviceManager::NullClassId,
                  "vesk.tyr3.io.InputDeviceManager.Null");
} // namespace vesk::tyr3::io
