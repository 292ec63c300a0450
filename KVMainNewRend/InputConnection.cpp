// Connects the input library to the application shell: its module (the DirectInput device
// manager class, the device-word console types, the "ControlMap" and "InputDevices" console
// objects) takes the input slot of the module list, so that the start-up selects the
// DirectInput manager for the "InputDeviceManager" singleton.
#include "KVMainNewRend/ModuleList.h"

#include "input/InputModule.h"

namespace kv
{
namespace
{
const bool inputConnected = []
{
    installModule(ModuleSlot::Input, vesk::tyr3::io::inputModule());
    return true;
}();
} // namespace
} // namespace kv
