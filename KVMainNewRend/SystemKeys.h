// System keys while loading: in full-screen play the operating system's task-switching keys
// (Ctrl+Escape, Alt+Tab, Alt+Escape, the two Windows keys) are kept from the system while a
// level loads. The loading screen switches them off and on; the shutdown switches them on.
// In a window the switch is remembered and changes nothing.
//
//   setSystemKeysEnabled(*theSetup, false);  // loading screen on
//   setSystemKeysEnabled(*theSetup, true);   // loading screen off, shutdown
#pragma once

#include "platform/win32/KeyboardLayout.h"

#include <cstdint>

namespace kv
{
class Setup;

// The process-wide switch (true: the system keys work), true at start.
bool& systemKeysSwitch();
// Installs (false) or removes (true) the keyboard hook in full screen; see above.
void setSystemKeysEnabled(Setup& setup, bool enable);
// The hook: swallows Ctrl+Escape, Alt+Tab, Alt+Escape and the Windows keys.
std::intptr_t systemKeysHookProc(int code, std::uint32_t message,
                                 const platform::win32::LowLevelKeyEvent& event);
} // namespace kv
