// What the keyboard, mouse and controller devices share: opening the platform's input
// object (with the log line of each failure), the cooperative level, acquiring and the
// buffered-event reads. Each device owns one InputDeviceBase.
#pragma once

#include "foundation/Types.h"
#include "platform/dinput/DirectInput.h"

#include <memory>
#include <string>

namespace vesk::tyr3::io
{
class InputDeviceBase
{
public:
    using Opener = platform::dinput::Result (*)(std::unique_ptr<platform::dinput::Input>& out,
                                                std::string* error);

    // Makes the platform input object; false after "InputDeviceBase error ..." in the log.
    bool openDirectInput();
    // Creates the platform device; false (nothing logged) when that fails.
    bool createDevice(platform::dinput::DeviceKind kind, u32 index);
    bool isOpen() const { return device != nullptr; }
    platform::dinput::Device* getDevice() { return device.get(); }
    platform::dinput::Input* getInput() { return input.get(); }

    // Sets the buffer size; logs "Failed to init buffered mode" on failure.
    void setBufferSize(u32 events);
    // Exclusive or shared, always foreground; the keyboard keeps the system keys out.
    bool setNonExclusive(bool value, bool keyboard);
    bool isNonExclusive() const { return nonExclusive; }
    bool acquire();
    bool unacquire();
    bool isAcquired() const { return device != nullptr && acquired; }
    // Acquires again after the input was lost; true when the device is usable again.
    bool reacquire();

    // Tests replace the platform's opener to see the failure messages.
    static void setOpener(Opener opener);

private:
    std::unique_ptr<platform::dinput::Input> input;
    std::unique_ptr<platform::dinput::Device> device;
    bool nonExclusive = false;
    bool acquired = false;
};
} // namespace vesk::tyr3::io
