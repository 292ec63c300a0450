/*
 * Translates between SDL key identifiers, virtual-key codes and set-1 scan codes through one
 * constant table, and holds the key states and the hook chain that the message pump drives.
 * Lookups start from a table row; where SDL video runs, the current layout's key code then refines
 * the US result. The pump writes the state table through keyboard_detail, and keyToAscii() reads
 * Shift and Caps Lock from it, so its answer depends on the events converted so far. Hooks run
 * from newest to oldest, and each one decides whether callNextHook() carries the event further.
 */
#include "platform/win32/KeyboardLayout.h"

#include "platform/win32/WindowMessages.h"

#include <SDL.h>

#include <array>
#include <cctype>
#include <vector>

namespace platform::win32
{
namespace
{
// One key in all three numberings. The lookups return the first matching row, so row order decides
// where a value occurs twice: VK_RETURN finds the main Enter before the keypad one, and scan code
// 0x2B finds SDL_SCANCODE_BACKSLASH before SDL_SCANCODE_NONUSHASH. Put a new alias after the row
// that should win.
struct KeyEntry
{
    int sdl;
    std::uint8_t vk;
    std::uint8_t scan;
    // Part of the key's identity, since the scan byte alone is ambiguous: 0x48 is keypad 8 without
    // the prefix and the Up arrow with it.
    bool extended;
};

// SDL scan code -> virtual key, set-1 scan code, extended prefix.
constexpr KeyEntry keyTable[] = {
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE, 0x01, false},
    {SDL_SCANCODE_1, '1', 0x02, false},
    {SDL_SCANCODE_2, '2', 0x03, false},
    {SDL_SCANCODE_3, '3', 0x04, false},
    {SDL_SCANCODE_4, '4', 0x05, false},
    {SDL_SCANCODE_5, '5', 0x06, false},
    {SDL_SCANCODE_6, '6', 0x07, false},
    {SDL_SCANCODE_7, '7', 0x08, false},
    {SDL_SCANCODE_8, '8', 0x09, false},
    {SDL_SCANCODE_9, '9', 0x0A, false},
    {SDL_SCANCODE_0, '0', 0x0B, false},
    {SDL_SCANCODE_MINUS, VK_OEM_MINUS, 0x0C, false},
    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS, 0x0D, false},
    {SDL_SCANCODE_BACKSPACE, VK_BACK, 0x0E, false},
    {SDL_SCANCODE_TAB, VK_TAB, 0x0F, false},
    {SDL_SCANCODE_Q, 'Q', 0x10, false},
    {SDL_SCANCODE_W, 'W', 0x11, false},
    {SDL_SCANCODE_E, 'E', 0x12, false},
    {SDL_SCANCODE_R, 'R', 0x13, false},
    {SDL_SCANCODE_T, 'T', 0x14, false},
    {SDL_SCANCODE_Y, 'Y', 0x15, false},
    {SDL_SCANCODE_U, 'U', 0x16, false},
    {SDL_SCANCODE_I, 'I', 0x17, false},
    {SDL_SCANCODE_O, 'O', 0x18, false},
    {SDL_SCANCODE_P, 'P', 0x19, false},
    {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4, 0x1A, false},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6, 0x1B, false},
    {SDL_SCANCODE_RETURN, VK_RETURN, 0x1C, false},
    {SDL_SCANCODE_LCTRL, VK_LCONTROL, 0x1D, false},
    {SDL_SCANCODE_A, 'A', 0x1E, false},
    {SDL_SCANCODE_S, 'S', 0x1F, false},
    {SDL_SCANCODE_D, 'D', 0x20, false},
    {SDL_SCANCODE_F, 'F', 0x21, false},
    {SDL_SCANCODE_G, 'G', 0x22, false},
    {SDL_SCANCODE_H, 'H', 0x23, false},
    {SDL_SCANCODE_J, 'J', 0x24, false},
    {SDL_SCANCODE_K, 'K', 0x25, false},
    {SDL_SCANCODE_L, 'L', 0x26, false},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1, 0x27, false},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7, 0x28, false},
    {SDL_SCANCODE_GRAVE, VK_OEM_3, 0x29, false},
    {SDL_SCANCODE_LSHIFT, VK_LSHIFT, 0x2A, false},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5, 0x2B, false},
    {SDL_SCANCODE_NONUSHASH, VK_OEM_5, 0x2B, false},
    {SDL_SCANCODE_Z, 'Z', 0x2C, false},
    {SDL_SCANCODE_X, 'X', 0x2D, false},
    {SDL_SCANCODE_C, 'C', 0x2E, false},
    {SDL_SCANCODE_V, 'V', 0x2F, false},
    {SDL_SCANCODE_B, 'B', 0x30, false},
    {SDL_SCANCODE_N, 'N', 0x31, false},
    {SDL_SCANCODE_M, 'M', 0x32, false},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA, 0x33, false},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD, 0x34, false},
    {SDL_SCANCODE_SLASH, VK_OEM_2, 0x35, false},
    {SDL_SCANCODE_RSHIFT, VK_RSHIFT, 0x36, false},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, 0x37, false},
    {SDL_SCANCODE_LALT, VK_LMENU, 0x38, false},
    {SDL_SCANCODE_SPACE, VK_SPACE, 0x39, false},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, 0x3A, false},
    {SDL_SCANCODE_F1, VK_F1 + 0, 0x3B, false},
    {SDL_SCANCODE_F2, VK_F1 + 1, 0x3C, false},
    {SDL_SCANCODE_F3, VK_F1 + 2, 0x3D, false},
    {SDL_SCANCODE_F4, VK_F1 + 3, 0x3E, false},
    {SDL_SCANCODE_F5, VK_F1 + 4, 0x3F, false},
    {SDL_SCANCODE_F6, VK_F1 + 5, 0x40, false},
    {SDL_SCANCODE_F7, VK_F1 + 6, 0x41, false},
    {SDL_SCANCODE_F8, VK_F1 + 7, 0x42, false},
    {SDL_SCANCODE_F9, VK_F1 + 8, 0x43, false},
    {SDL_SCANCODE_F10, VK_F1 + 9, 0x44, false},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, 0x45, false},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL, 0x46, false},
    {SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7, 0x47, false},
    {SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8, 0x48, false},
    {SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9, 0x49, false},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, 0x4A, false},
    {SDL_SCANCODE_KP_4, VK_NUMPAD0 + 4, 0x4B, false},
    {SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5, 0x4C, false},
    {SDL_SCANCODE_KP_6, VK_NUMPAD0 + 6, 0x4D, false},
    {SDL_SCANCODE_KP_PLUS, VK_ADD, 0x4E, false},
    {SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1, 0x4F, false},
    {SDL_SCANCODE_KP_2, VK_NUMPAD0 + 2, 0x50, false},
    {SDL_SCANCODE_KP_3, VK_NUMPAD0 + 3, 0x51, false},
    {SDL_SCANCODE_KP_0, VK_NUMPAD0 + 0, 0x52, false},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, 0x53, false},
    {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102, 0x56, false},
    {SDL_SCANCODE_F11, VK_F1 + 10, 0x57, false},
    {SDL_SCANCODE_F12, VK_F1 + 11, 0x58, false},
    {SDL_SCANCODE_F13, VK_F1 + 12, 0x64, false},
    {SDL_SCANCODE_F14, VK_F1 + 13, 0x65, false},
    {SDL_SCANCODE_F15, VK_F1 + 14, 0x66, false},
    {SDL_SCANCODE_PAUSE, VK_PAUSE, 0x45, true},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN, 0x1C, true},
    {SDL_SCANCODE_RCTRL, VK_RCONTROL, 0x1D, true},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, 0x35, true},
    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, 0x37, true},
    {SDL_SCANCODE_RALT, VK_RMENU, 0x38, true},
    {SDL_SCANCODE_HOME, VK_HOME, 0x47, true},
    {SDL_SCANCODE_UP, VK_UP, 0x48, true},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR, 0x49, true},
    {SDL_SCANCODE_LEFT, VK_LEFT, 0x4B, true},
    {SDL_SCANCODE_RIGHT, VK_RIGHT, 0x4D, true},
    {SDL_SCANCODE_END, VK_END, 0x4F, true},
    {SDL_SCANCODE_DOWN, VK_DOWN, 0x50, true},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT, 0x51, true},
    {SDL_SCANCODE_INSERT, VK_INSERT, 0x52, true},
    {SDL_SCANCODE_DELETE, VK_DELETE, 0x53, true},
    {SDL_SCANCODE_LGUI, VK_LWIN, 0x5B, true},
    {SDL_SCANCODE_RGUI, VK_RWIN, 0x5C, true},
    {SDL_SCANCODE_APPLICATION, VK_APPS, 0x5D, true},
};

const KeyEntry* findBySdl(int sdlScancode)
{
    for (const KeyEntry& entry : keyTable)
        if (entry.sdl == sdlScancode) return &entry;
    return nullptr;
}

const KeyEntry* findByScan(std::uint8_t scan, bool extended)
{
    for (const KeyEntry& entry : keyTable)
        if (entry.scan == scan && entry.extended == extended) return &entry;
    return nullptr;
}

// The table has only sided modifier rows, so without the switch VK_SHIFT would match nothing; with
// it, VK_SHIFT becomes VK_LSHIFT and finds scan code 0x2A.
const KeyEntry* findByVk(std::uint8_t vk)
{
    // Generic modifier codes stand for the left key.
    switch (vk)
    {
    case VK_SHIFT:
        vk = VK_LSHIFT;
        break;
    case VK_CONTROL:
        vk = VK_LCONTROL;
        break;
    case VK_MENU:
        vk = VK_LMENU;
        break;
    default:
        break;
    }
    for (const KeyEntry& entry : keyTable)
        if (entry.vk == vk) return &entry;
    return nullptr;
}

// Unshifted character of a key by US layout, upper-case letters.
char usCharacter(std::uint8_t vk)
{
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return char(vk);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return char('0' + (vk - VK_NUMPAD0));
    switch (vk)
    {
    case VK_SPACE:
        return ' ';
    case VK_RETURN:
        return '\r';
    case VK_BACK:
        return '\b';
    case VK_TAB:
        return '\t';
    case VK_ESCAPE:
        return 0x1B;
    case VK_OEM_1:
        return ';';
    case VK_OEM_PLUS:
        return '=';
    case VK_OEM_COMMA:
        return ',';
    case VK_OEM_MINUS:
        return '-';
    case VK_OEM_PERIOD:
        return '.';
    case VK_OEM_2:
        return '/';
    case VK_OEM_3:
        return '`';
    case VK_OEM_4:
        return '[';
    case VK_OEM_5:
        return '\\';
    case VK_OEM_6:
        return ']';
    case VK_OEM_7:
        return '\'';
    case VK_OEM_102:
        return '\\';
    case VK_MULTIPLY:
        return '*';
    case VK_ADD:
        return '+';
    case VK_SUBTRACT:
        return '-';
    case VK_DECIMAL:
        return '.';
    case VK_DIVIDE:
        return '/';
    default:
        return 0;
    }
}

char usShifted(char c)
{
    // Parallel strings: a character found at one index in the first turns into the one at the same
    // index in the second, so both must keep the same length and order. For '2' the match is at
    // index 1, which gives '@'; a character not listed, such as '*', comes back unchanged.
    static constexpr char plain[] = "1234567890-=[]\\;',./`";
    static constexpr char shifted[] = "!@#$%^&*()_+{}|:\"<>?~";
    for (std::size_t i = 0; plain[i] != 0; ++i)
        if (plain[i] == c) return shifted[i];
    return c;
}

// Key states: bit 0 down, bit 1 toggled.
std::array<std::uint8_t, 256> keyStates{};

struct InstalledHook
{
    HookHandle handle;
    LowLevelKeyboardHook hook;
};
std::vector<InstalledHook> hooks; // newest last
HookHandle nextHookHandle = 1;
// Position in `hooks` of the hook running now, for callNextHook; -1 outside hooks.
int runningHook = -1;
} // namespace

// The scan code and prefix describe the physical position, while the virtual key may follow the
// label. On a French layout the key at the US Q position reports key code 'a', so the result is
// virtual key 'A' with scan code 0x10. Keypad codes from VK_NUMPAD0 to VK_DIVIDE are kept even if
// the key code is a digit, so keypad keys stay distinct from the top row.
KeyCodes keyCodesFor(int sdlScancode, int sdlKeycode)
{
    KeyCodes codes;
    if (const KeyEntry* entry = findBySdl(sdlScancode))
    {
        codes.virtualKey = entry->vk;
        codes.scanCode = entry->scan;
        codes.extended = entry->extended;
    }
    // Letters and digits follow the layout's label of the key.
    if (sdlKeycode >= 'a' && sdlKeycode <= 'z')
        codes.virtualKey = std::uint8_t(sdlKeycode - 'a' + 'A');
    else if (sdlKeycode >= '0' && sdlKeycode <= '9' &&
             (codes.virtualKey < VK_NUMPAD0 || codes.virtualKey > VK_DIVIDE))
        codes.virtualKey = std::uint8_t(sdlKeycode);
    return codes;
}

int sdlScancodeForScanCode(std::uint8_t scanCode, bool extended)
{
    const KeyEntry* entry = findByScan(scanCode, extended);
    return entry != nullptr ? entry->sdl : 0;
}

std::uint32_t mapVirtualKey(std::uint32_t code, KeyMapping mapping)
{
    // Checked before the narrowing casts below, which would otherwise turn 0x141 into 0x41, the
    // code of 'A'.
    if (code > 0xFF) return 0;
    switch (mapping)
    {
    case KeyMapping::VirtualKeyToScanCode:
    {
        const KeyEntry* entry = findByVk(std::uint8_t(code));
        return entry != nullptr ? entry->scan : 0;
    }
    case KeyMapping::ScanCodeToVirtualKey:
    {
        // A bare code carries no prefix, so it names the unprefixed key: 0x48 gives keypad 8 and
        // not the Up arrow.
        const KeyEntry* entry = findByScan(std::uint8_t(code), false);
        if (entry == nullptr) return 0;
        int keycode = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetKeyFromScancode(SDL_Scancode(entry->sdl)) : 0;
        return keyCodesFor(entry->sdl, keycode).virtualKey;
    }
    case KeyMapping::VirtualKeyToChar:
        return std::uint8_t(usCharacter(std::uint8_t(code)));
    }
    return 0;
}

std::string getKeyName(std::uint8_t scanCode, bool extended)
{
    const KeyEntry* entry = findByScan(scanCode, extended);
    if (entry == nullptr) return {};
    // The layout's key map exists only while SDL video runs; the scan-code names are US ones.
    SDL_Keycode key = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetKeyFromScancode(SDL_Scancode(entry->sdl)) : 0;
    const char* name = key != SDLK_UNKNOWN ? SDL_GetKeyName(key) : nullptr;
    if (name != nullptr && name[0] != 0) return name;
    return SDL_GetScancodeName(SDL_Scancode(entry->sdl));
}

int keyToAscii(std::uint8_t virtualKey, std::uint8_t scanCode, char& out)
{
    char c = 0;
    // The prefix is not passed in, so the lookup assumes an unprefixed key. For Delete (0x53) that
    // finds the keypad period, whose SDL key code lies above 0x7F and is rejected below;
    // usCharacter(VK_DELETE) then gives 0, so no character results.
    const KeyEntry* entry = scanCode != 0 ? findByScan(scanCode, false) : nullptr;
    if (entry != nullptr && SDL_WasInit(SDL_INIT_VIDEO))
    {
        SDL_Keycode key = SDL_GetKeyFromScancode(SDL_Scancode(entry->sdl));
        // Accepts ASCII only. SDL key codes for keys without a character have a high bit set, and
        // accented letters lie above 0x7F; both leave c at 0 for the US table.
        if (key > 0 && key < 0x80) c = char(key);
    }
    if (c == 0) c = usCharacter(virtualKey);
    // Leaves out untouched, so callers must check the count before reading it.
    if (c == 0) return 0;
    bool shift = (getKeyState(VK_SHIFT) & 0x8000) != 0;
    bool caps = (getKeyState(VK_CAPITAL) & 1) != 0;
    if (std::isalpha(static_cast<unsigned char>(c)))
    {
        // Shift and Caps Lock cancel out: with both on, 'a' stays lower-case. Caps Lock has no
        // effect on digits and symbols, which only Shift changes.
        bool upper = shift != caps;
        c = char(upper ? std::toupper(static_cast<unsigned char>(c))
                       : std::tolower(static_cast<unsigned char>(c)));
    }
    else if (shift)
    {
        c = usShifted(c);
    }
    out = c;
    return 1;
}

std::int16_t getKeyState(std::uint8_t virtualKey)
{
    std::uint8_t state = keyStates[virtualKey];
    // A toggle key held down while on has state 3 and gives 0x8001. As a signed 16-bit value, a
    // held key therefore reads as negative.
    std::uint16_t result = ((state & 1) != 0 ? 0x8000 : 0) | ((state & 2) != 0 ? 1 : 0);
    return std::int16_t(result);
}

std::int16_t getAsyncKeyState(std::uint8_t virtualKey)
{
    return std::int16_t((keyStates[virtualKey] & 1) != 0 ? 0x8000 : 0);
}

HookHandle setLowLevelKeyboardHook(LowLevelKeyboardHook hook)
{
    HookHandle handle = nextHookHandle++;
    hooks.push_back({handle, std::move(hook)});
    return handle;
}

bool removeLowLevelKeyboardHook(HookHandle handle)
{
    for (auto it = hooks.begin(); it != hooks.end(); ++it)
    {
        if (it->handle != handle) continue;
        // Keep the running position valid when a hook removes an older one.
        if (runningHook >= 0 && it - hooks.begin() < runningHook) --runningHook;
        // Later hooks move down one place. If hook 2 is running and removes hook 0, the step above
        // makes runningHook 1, so callNextHook() goes on to index 0, the former hook 1. A hook
        // that removes itself needs no shift, since the next older one is still at its index minus
        // one.
        hooks.erase(it);
        return true;
    }
    return false;
}

std::intptr_t callNextHook(int code, std::uint32_t message, const LowLevelKeyEvent& event)
{
    // Outside any hook the chain starts at the newest entry; inside one it steps to the next
    // older. With three hooks the order is 2, 1, 0, and past 0 the result is 0, meaning not
    // swallowed.
    int next = runningHook < 0 ? int(hooks.size()) - 1 : runningHook - 1;
    if (next < 0 || next >= int(hooks.size())) return 0;
    // Restored after the call, so that the calling hook is again the running one if it goes on to
    // call callNextHook() once more.
    int saved = runningHook;
    runningHook = next;
    LowLevelKeyboardHook hook = hooks[next].hook; // a copy: the hook may remove itself
    std::intptr_t result = hook(code, message, event);
    runningHook = saved;
    return result;
}

namespace keyboard_detail
{
bool runHooks(std::uint32_t message, const LowLevelKeyEvent& event)
{
    if (hooks.empty()) return false;
    int saved = runningHook;
    runningHook = -1;
    std::intptr_t result = callNextHook(0, message, event);
    runningHook = saved;
    return result != 0;
}

// Changes bit 0 alone, so releasing Caps Lock does not lose its toggled state.
void setKeyDown(std::uint8_t virtualKey, bool down)
{
    if (down)
        keyStates[virtualKey] |= 1;
    else
        keyStates[virtualKey] &= std::uint8_t(~1);
}

void toggleKey(std::uint8_t virtualKey)
{
    // Flips on each call; the caller must leave out auto-repeat, as convertKeyEvent() does by
    // testing for a fresh press.
    keyStates[virtualKey] ^= 2;
}

void clearKeyStates()
{
    keyStates.fill(0);
}
} // namespace keyboard_detail
} // namespace platform::win32
