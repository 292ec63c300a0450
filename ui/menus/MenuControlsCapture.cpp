// The controls pages' input capture: while "WaitForKey" is set, the first key, mouse button,
// wheel turn or controller button pressed becomes the binding of the current control and
// slot; Escape ends the capture without a binding.
#include "ui/menuhost/KVMenu.h"

#include "foundation/IBase.h"
#include "input/InputDevice.h"
#include "input/InputVocabulary.h"
#include "io/InputDeviceManager.h"

#include <algorithm>
#include <string>

namespace kv::ui
{
namespace io = vesk::tyr3::io;
using vesk::tyr3::queryInterfaceAs;

namespace
{
template <class D> D* deviceOf(u32 flag)
{
    io::InputDeviceManager* devices = io::inputDeviceManager();
    return devices ? queryInterfaceAs<D>(devices->getDevice(flag)) : nullptr;
}

// The first button of the device pressed at its last poll, with the device's name prefix.
std::string pressedButton(io::IAxisDevice* device, const char* prefix)
{
    if (!device) return {};
    const u32 count = std::min<u32>(device->getButtonCount(), 32);
    for (u32 button = 0; button < count; ++button)
        if (device->wasButtonPressed(1u << button))
            return prefix + std::string("IDButton_") + std::to_string(button);
    return {};
}
} // namespace

std::string KVMenu::pressedInputName(bool& escape)
{
    escape = false;
    if (auto* keyboard = deviceOf<io::IKeyboardDevice>(io::IDFKeyboard))
        for (u32 key = 1; key < 256; ++key)
        {
            if (!keyboard->wasKeyPressed(key)) continue;
            if (key == io::IDKey_Escape)
            {
                escape = true;
                return {};
            }
            const std::string name = io::inputDeviceKeyName(key);
            if (!name.empty()) return name;
        }
    auto* mouse = deviceOf<io::IAxisDevice>(io::IDFMouse);
    std::string name = pressedButton(mouse, "Mouse_");
    if (!name.empty()) return name;
    if (mouse && mouse->getAxisCount() > 2)
    {
        const f32 wheel = mouse->getAxis(2, false);
        if (wheel > 0.0f) return "MWheelUp";
        if (wheel < 0.0f) return "MWheelDown";
    }
    return pressedButton(deviceOf<io::IAxisDevice>(io::IDFGameController_0), "Joystick_");
}

bool KVMenu::handleControlsCapture(io::GameInputSnapshot&)
{
    if (!waitForKey) return false;
    bool escape = false;
    const std::string name = pressedInputName(escape);
    takeCapturedInput(name, escape);
    // The menus see none of the input while a control waits for its binding.
    return true;
}

void KVMenu::takeCapturedInput(const std::string& name, bool escape)
{
    if (!waitForKey || (!escape && name.empty())) return;
    waitForKey = false;
    if (escape) return;
    setControlBinding(name, getInputDisplayText(name));
    checkControlConflicts();
}
} // namespace kv::ui
