// Window messages and virtual-key codes.
//
// The message pump (MessagePump.h) turns SDL events into these messages, with the numbers,
// parameters and key codes that the game's window code expects: keys carry a virtual-key code
// in the word parameter and the repeat count, PC scan code and flags in the long parameter;
// mouse messages carry the position (x in the low 16 bits, y in the next 16) in the long
// parameter and the button and modifier flags in the word parameter.
#pragma once

#include <cstdint>

namespace platform::win32
{
// One message of the queue; windowId 0 marks a message for the thread rather than a window.
struct WindowMessage
{
    std::uint32_t windowId = 0;
    std::uint32_t message = 0;
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;
    std::uint32_t time = 0; // milliseconds of the SDL clock when the event arrived
};

// Message numbers.
constexpr std::uint32_t WM_NULL = 0x0000;
constexpr std::uint32_t WM_CREATE = 0x0001;
constexpr std::uint32_t WM_DESTROY = 0x0002;
constexpr std::uint32_t WM_MOVE = 0x0003;
constexpr std::uint32_t WM_SIZE = 0x0005;
constexpr std::uint32_t WM_ACTIVATE = 0x0006;
constexpr std::uint32_t WM_SETFOCUS = 0x0007;
constexpr std::uint32_t WM_KILLFOCUS = 0x0008;
constexpr std::uint32_t WM_PAINT = 0x000F;
constexpr std::uint32_t WM_CLOSE = 0x0010;
constexpr std::uint32_t WM_QUIT = 0x0012;
constexpr std::uint32_t WM_SHOWWINDOW = 0x0018;
constexpr std::uint32_t WM_ACTIVATEAPP = 0x001C;
constexpr std::uint32_t WM_SETCURSOR = 0x0020;
constexpr std::uint32_t WM_INPUTLANGCHANGEREQUEST = 0x0050;
constexpr std::uint32_t WM_INPUTLANGCHANGE = 0x0051;
constexpr std::uint32_t WM_DISPLAYCHANGE = 0x007E;
constexpr std::uint32_t WM_NCHITTEST = 0x0084;
constexpr std::uint32_t WM_KEYDOWN = 0x0100;
constexpr std::uint32_t WM_KEYUP = 0x0101;
constexpr std::uint32_t WM_CHAR = 0x0102;
constexpr std::uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr std::uint32_t WM_SYSKEYUP = 0x0105;
constexpr std::uint32_t WM_COMMAND = 0x0111;
constexpr std::uint32_t WM_SYSCOMMAND = 0x0112;
constexpr std::uint32_t WM_TIMER = 0x0113;
constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
constexpr std::uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr std::uint32_t WM_RBUTTONUP = 0x0205;
constexpr std::uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr std::uint32_t WM_MBUTTONUP = 0x0208;
constexpr std::uint32_t WM_MOUSEWHEEL = 0x020A;
constexpr std::uint32_t WM_XBUTTONDOWN = 0x020B;
constexpr std::uint32_t WM_XBUTTONUP = 0x020C;
constexpr std::uint32_t WM_USER = 0x0400; // first number free for the program's own messages

// WM_SIZE word parameter.
constexpr std::uint64_t SIZE_RESTORED = 0;
constexpr std::uint64_t SIZE_MINIMIZED = 1;
constexpr std::uint64_t SIZE_MAXIMIZED = 2;
constexpr std::uint64_t SIZE_MAXSHOW = 3;
constexpr std::uint64_t SIZE_MAXHIDE = 4;

// WM_ACTIVATE word parameter.
constexpr std::uint64_t WA_INACTIVE = 0;
constexpr std::uint64_t WA_ACTIVE = 1;

// Mouse message word parameter: buttons and modifiers held.
constexpr std::uint64_t MK_LBUTTON = 0x0001;
constexpr std::uint64_t MK_RBUTTON = 0x0002;
constexpr std::uint64_t MK_SHIFT = 0x0004;
constexpr std::uint64_t MK_CONTROL = 0x0008;
constexpr std::uint64_t MK_MBUTTON = 0x0010;
constexpr std::uint64_t MK_XBUTTON1 = 0x0020;
constexpr std::uint64_t MK_XBUTTON2 = 0x0040;
// One wheel notch in the high 16 bits of the WM_MOUSEWHEEL word parameter.
constexpr int WHEEL_DELTA = 120;

// Key message long parameter bits.
constexpr std::int64_t KF_EXTENDED = 1 << 24;
constexpr std::int64_t KF_ALTDOWN = 1 << 29;
constexpr std::int64_t KF_REPEAT = 1 << 30; // the key was down before
constexpr std::int64_t KF_UP = std::int64_t(1) << 31;

// Virtual-key codes. Letters and digits are their upper-case ASCII codes ('A', '0').
constexpr std::uint8_t VK_LBUTTON = 0x01;
constexpr std::uint8_t VK_RBUTTON = 0x02;
constexpr std::uint8_t VK_MBUTTON = 0x04;
constexpr std::uint8_t VK_XBUTTON1 = 0x05;
constexpr std::uint8_t VK_XBUTTON2 = 0x06;
constexpr std::uint8_t VK_BACK = 0x08;
constexpr std::uint8_t VK_TAB = 0x09;
constexpr std::uint8_t VK_RETURN = 0x0D;
constexpr std::uint8_t VK_SHIFT = 0x10;
constexpr std::uint8_t VK_CONTROL = 0x11;
constexpr std::uint8_t VK_MENU = 0x12; // Alt
constexpr std::uint8_t VK_PAUSE = 0x13;
constexpr std::uint8_t VK_CAPITAL = 0x14;
constexpr std::uint8_t VK_ESCAPE = 0x1B;
constexpr std::uint8_t VK_SPACE = 0x20;
constexpr std::uint8_t VK_PRIOR = 0x21;
constexpr std::uint8_t VK_NEXT = 0x22;
constexpr std::uint8_t VK_END = 0x23;
constexpr std::uint8_t VK_HOME = 0x24;
constexpr std::uint8_t VK_LEFT = 0x25;
constexpr std::uint8_t VK_UP = 0x26;
constexpr std::uint8_t VK_RIGHT = 0x27;
constexpr std::uint8_t VK_DOWN = 0x28;
constexpr std::uint8_t VK_SNAPSHOT = 0x2C;
constexpr std::uint8_t VK_INSERT = 0x2D;
constexpr std::uint8_t VK_DELETE = 0x2E;
constexpr std::uint8_t VK_LWIN = 0x5B;
constexpr std::uint8_t VK_RWIN = 0x5C;
constexpr std::uint8_t VK_APPS = 0x5D;
constexpr std::uint8_t VK_NUMPAD0 = 0x60; // to VK_NUMPAD9 = 0x69
constexpr std::uint8_t VK_MULTIPLY = 0x6A;
constexpr std::uint8_t VK_ADD = 0x6B;
constexpr std::uint8_t VK_SUBTRACT = 0x6D;
constexpr std::uint8_t VK_DECIMAL = 0x6E;
constexpr std::uint8_t VK_DIVIDE = 0x6F;
constexpr std::uint8_t VK_F1 = 0x70; // to VK_F24 = 0x87
constexpr std::uint8_t VK_F10 = 0x79;
constexpr std::uint8_t VK_F12 = 0x7B;
constexpr std::uint8_t VK_NUMLOCK = 0x90;
constexpr std::uint8_t VK_SCROLL = 0x91;
constexpr std::uint8_t VK_LSHIFT = 0xA0;
constexpr std::uint8_t VK_RSHIFT = 0xA1;
constexpr std::uint8_t VK_LCONTROL = 0xA2;
constexpr std::uint8_t VK_RCONTROL = 0xA3;
constexpr std::uint8_t VK_LMENU = 0xA4;
constexpr std::uint8_t VK_RMENU = 0xA5;
constexpr std::uint8_t VK_OEM_1 = 0xBA;      // ;:
constexpr std::uint8_t VK_OEM_PLUS = 0xBB;   // =+
constexpr std::uint8_t VK_OEM_COMMA = 0xBC;  // ,<
constexpr std::uint8_t VK_OEM_MINUS = 0xBD;  // -_
constexpr std::uint8_t VK_OEM_PERIOD = 0xBE; // .>
constexpr std::uint8_t VK_OEM_2 = 0xBF;      // /?
constexpr std::uint8_t VK_OEM_3 = 0xC0;      // `~
constexpr std::uint8_t VK_OEM_4 = 0xDB;      // [{
constexpr std::uint8_t VK_OEM_5 = 0xDC;      // backslash |
constexpr std::uint8_t VK_OEM_6 = 0xDD;      // ]}
constexpr std::uint8_t VK_OEM_7 = 0xDE;      // '"
constexpr std::uint8_t VK_OEM_102 = 0xE2;    // the extra key of ISO keyboards

// Packs two signed 16-bit coordinates the way mouse and size messages carry them.
constexpr std::int64_t makeLParam(int low, int high)
{
    return std::int64_t((std::uint32_t(std::uint16_t(low)) | (std::uint32_t(std::uint16_t(high)) << 16)));
}
constexpr int loWord(std::int64_t value)
{
    return std::int16_t(std::uint16_t(value & 0xFFFF));
}
constexpr int hiWord(std::int64_t value)
{
    return std::int16_t(std::uint16_t((value >> 16) & 0xFFFF));
}
} // namespace platform::win32
