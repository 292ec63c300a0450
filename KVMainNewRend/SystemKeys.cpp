/*
 * A process-wide flag and the hook handle kept in Setup together decide whether the task-switching
 * keys reach the system. A call that changes the flag installs or removes the hook only in full
 * screen. The hook procedure reads neither of them: it filters for as long as it is installed.
 */
#include "KVMainNewRend/SystemKeys.h"

#include "KVMainNewRend/AppGraphics.h"
#include "KVMainNewRend/Setup.h"

#include "platform/win32/WindowMessages.h"

namespace kv
{
namespace pw = platform::win32;

namespace
{
constexpr std::uint32_t KeyTab = 9, KeyEscape = 27, KeyControl = 17, KeyLeftWindows = 91,
                        KeyRightWindows = 92;

pw::HookHandle handleOf(const Setup& setup)
{
    return pw::HookHandle(reinterpret_cast<std::uintptr_t>(setup.keyboardHook));
}
} // namespace

bool& systemKeysSwitch()
{
    static bool enabled = true;
    return enabled;
}

void setSystemKeysEnabled(Setup& setup, bool enable)
{
    if (enable == systemKeysSwitch()) return;
    systemKeysSwitch() = enable;
    if (!setup.graphics || !setup.graphics->isFullscreen()) return;
    // The hook path of the newer systems is the only one here.
    if (enable)
    {
        if (setup.keyboardHook) pw::removeLowLevelKeyboardHook(handleOf(setup));
        // The null handle lets the next disabling call install the hook again.
        setup.keyboardHook = nullptr;
        return;
    }
    if (!setup.keyboardHook)
        setup.keyboardHook =
            reinterpret_cast<void*>(std::uintptr_t(pw::setLowLevelKeyboardHook(&systemKeysHookProc)));
}

std::intptr_t systemKeysHookProc(int code, std::uint32_t message, const pw::LowLevelKeyEvent& event)
{
    if (code == 0)
    {
        // The event's flags carry Alt but not Ctrl, so Ctrl is polled; bit 0x8000 means the key is
        // down now. Returning 1 swallows the event.
        const bool alt = (event.flags & pw::LLKHF_ALTDOWN) != 0;
        const bool ctrl = (pw::getAsyncKeyState(KeyControl) & 0x8000) != 0;
        const std::uint32_t key = event.vkCode;
        if ((key == KeyEscape && ctrl) || (key == KeyTab && alt) || (key == KeyEscape && alt) ||
            key == KeyLeftWindows || key == KeyRightWindows)
            return 1;
    }
    return pw::callNextHook(code, message, event);
}
} // namespace kv
