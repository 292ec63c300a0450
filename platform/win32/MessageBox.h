// Message boxes: a text with a caption and a choice of buttons.
//
// The text always goes to stderr ("caption: text"); when a display exists it is also shown
// in an SDL message box and the answer is the button chosen. Without a display no box is
// shown and the answer is 0 with an error text, so that a server or a test never blocks:
//
//   MessageBoxResult r = messageBox(report, "Kv2031 Error", MB_ABORTRETRYIGNORE | MB_ICONSTOP);
//   if (r.answer == IDRETRY) ...; else if (r.answer == 0) /* no box: r.error says why */;
//
// Main thread only (SDL shows boxes from the thread that pumps messages).
#pragma once

#include <cstdint>
#include <string>

namespace platform::win32
{
// Buttons (low 4 bits) and icon (next 4 bits) of a box.
constexpr std::uint32_t MB_OK = 0x00;
constexpr std::uint32_t MB_OKCANCEL = 0x01;
constexpr std::uint32_t MB_ABORTRETRYIGNORE = 0x02;
constexpr std::uint32_t MB_YESNOCANCEL = 0x03;
constexpr std::uint32_t MB_YESNO = 0x04;
constexpr std::uint32_t MB_RETRYCANCEL = 0x05;
constexpr std::uint32_t MB_ICONSTOP = 0x10;
constexpr std::uint32_t MB_ICONQUESTION = 0x20;
constexpr std::uint32_t MB_ICONWARNING = 0x30;
constexpr std::uint32_t MB_ICONINFORMATION = 0x40;

// Answers; 0 means no box was shown.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

struct MessageBoxResult
{
    int answer = 0;
    std::string error; // why no box was shown
};

class Window;

// Shows the box (owned by the window when given) and waits for the answer.
MessageBoxResult messageBox(const std::string& text, const std::string& caption, std::uint32_t style,
                            Window* owner = nullptr);
} // namespace platform::win32
