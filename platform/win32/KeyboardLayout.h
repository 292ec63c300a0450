// Keyboard layout: key codes, key names, key states and the low-level keyboard hook.
//
// SDL reports keys by USB scan code (SDL_Scancode) and layout key code (SDL_Keycode); the
// game's code works with virtual-key codes (WindowMessages.h) and PC scan codes (set 1, the
// codes the game's key tables use, 0x1C for Enter). keyCodesFor() translates one into the
// other; the message pump uses it for every key event. The pump also keeps the key-state
// table that getKeyState()/getAsyncKeyState() read, and runs the low-level keyboard hooks
// before a key event becomes a message: a hook that answers non-zero swallows the key.
//
//   auto hook = setLowLevelKeyboardHook([](int code, std::uint32_t msg, const LowLevelKeyEvent& e) {
//       if (code == 0 && e.vkCode == VK_LWIN) return std::intptr_t(1); // swallow
//       return callNextHook(code, msg, e);
//   });
//   ...
//   removeLowLevelKeyboardHook(hook);
//
// Everything here is for the main thread (the one that pumps messages).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform::win32
{
// A key in the game's terms.
struct KeyCodes
{
    std::uint8_t virtualKey = 0; // 0: the key has no virtual-key code
    std::uint8_t scanCode = 0;   // PC set-1 scan code, 0 when none
    bool extended = false;       // the scan code has the 0xE0 prefix
};

// Codes of an SDL key: sdlScancode is an SDL_Scancode, sdlKeycode the SDL_Keycode of the
// current layout (letters and digits take their virtual key from it, so that the key
// labelled A gives 'A' on every layout); pass 0 for sdlKeycode to use the scan code alone.
KeyCodes keyCodesFor(int sdlScancode, int sdlKeycode);

// The SDL_Scancode of a PC set-1 scan code (0 when unknown).
int sdlScancodeForScanCode(std::uint8_t scanCode, bool extended);

// What mapVirtualKey translates.
enum class KeyMapping
{
    VirtualKeyToScanCode,
    ScanCodeToVirtualKey,
    VirtualKeyToChar, // the unshifted character of the key, upper-case for letters
};
// Translates a code; 0 when there is no translation.
std::uint32_t mapVirtualKey(std::uint32_t code, KeyMapping mapping);

// Name of the key with this set-1 scan code in the current layout ("Return", "A", "Left Shift");
// empty when the key is unknown. Needs SDL video for layout names; without it, US names.
std::string getKeyName(std::uint8_t scanCode, bool extended);

// The characters that the key gives with the modifiers now held (Shift, Caps Lock), as text
// entry sees them. Returns the number of characters written to out (0 or 1); letters follow
// the layout, the shifted symbols those of a US keyboard.
int keyToAscii(std::uint8_t virtualKey, std::uint8_t scanCode, char& out);

// Key state: bit 0x8000 set while the key is down; getKeyState also sets bit 1 while a
// toggle key (Caps Lock, Num Lock, Scroll Lock) is on. Generic and sided modifier codes
// (VK_SHIFT, VK_LSHIFT) and the mouse buttons (VK_LBUTTON) are all kept.
std::int16_t getKeyState(std::uint8_t virtualKey);
std::int16_t getAsyncKeyState(std::uint8_t virtualKey);

// The event a low-level keyboard hook sees.
struct LowLevelKeyEvent
{
    std::uint32_t vkCode = 0; // sided for modifiers (VK_LSHIFT, VK_RMENU)
    std::uint32_t scanCode = 0;
    std::uint32_t flags = 0; // LLKHF_ bits below
    std::uint32_t time = 0;
};
constexpr std::uint32_t LLKHF_EXTENDED = 0x01;
constexpr std::uint32_t LLKHF_ALTDOWN = 0x20;
constexpr std::uint32_t LLKHF_UP = 0x80;

// A hook: (code, message, event) -> result; code 0 means "process this event", message is
// WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN or WM_SYSKEYUP. A non-zero result swallows the key.
using LowLevelKeyboardHook = std::function<std::intptr_t(int, std::uint32_t, const LowLevelKeyEvent&)>;
using HookHandle = std::uint32_t; // 0 is never a valid handle

// Installs a hook in front of the others; returns its handle.
HookHandle setLowLevelKeyboardHook(LowLevelKeyboardHook hook);
// Removes a hook; false when the handle is not installed.
bool removeLowLevelKeyboardHook(HookHandle handle);
// Called from inside a hook: passes the event to the hook installed before the running one
// and returns its result (0 when there is none).
std::intptr_t callNextHook(int code, std::uint32_t message, const LowLevelKeyEvent& event);

namespace keyboard_detail
{
// Used by the message pump: runs the hooks (true = swallowed) and records key states.
bool runHooks(std::uint32_t message, const LowLevelKeyEvent& event);
void setKeyDown(std::uint8_t virtualKey, bool down);
void toggleKey(std::uint8_t virtualKey);
void clearKeyStates();
} // namespace keyboard_detail
} // namespace platform::win32
