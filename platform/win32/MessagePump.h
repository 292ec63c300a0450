// The message pump: SDL events in, window messages out.
//
// The main thread drains the queue the usual way:
//
//   WindowMessage msg;
//   while (peekMessage(msg, true)) {
//       if (msg.message == WM_QUIT) { quit = true; break; }
//       translateMessage(msg); // Enter, Backspace, Tab, Escape also give WM_CHAR
//       dispatchMessage(msg);  // to the window's procedure
//   }
//
// or blocks with getMessage() (false on WM_QUIT) or waitMessage(). SDL events become:
// focus changes WM_ACTIVATEAPP / WM_ACTIVATE / WM_SETFOCUS (and the reverse order on loss),
// size changes WM_SIZE, exposure WM_PAINT, show/hide WM_SHOWWINDOW, close requests WM_CLOSE,
// keys WM_KEYDOWN / WM_KEYUP (WM_SYSKEYDOWN / WM_SYSKEYUP with Alt held, and for F10),
// typed text WM_CHAR with one Windows-1252 byte per character, the mouse WM_MOUSEMOVE,
// WM_[LRMX]BUTTONDOWN/UP and WM_MOUSEWHEEL, SDL's quit event WM_QUIT. Key events first pass
// the low-level keyboard hooks (KeyboardLayout.h). Messages of windows that no longer exist
// are dropped. WM_QUIT comes once the queue is otherwise empty.
//
// postMessage() and postQuitMessage() may be called from any thread; everything else is for
// the main thread.
#pragma once

#include "platform/win32/WindowMessages.h"

#include <cstdint>
#include <string>

namespace platform::win32
{
// Takes the next message without blocking; false when there is none. With remove false the
// message stays at the head of the queue.
bool peekMessage(WindowMessage& out, bool remove);
// Blocks until a message arrives and takes it; false when it is WM_QUIT.
bool getMessage(WindowMessage& out);
// Waits up to timeoutMs (negative: for ever) until a message is waiting; true when one is.
bool waitMessage(int timeoutMs);
// Posts the WM_CHAR that a WM_KEYDOWN of Enter, Backspace, Tab or Escape gives (typed text
// arrives as WM_CHAR by itself); true when one was posted.
bool translateMessage(const WindowMessage& message);
// Hands the message to its window's procedure and answers its result; 0 when the message
// has no live window.
std::int64_t dispatchMessage(const WindowMessage& message);
// Queues a message for a window (windowId) or for the thread (windowId 0). False with
// *error when the SDL event queue cannot be started or is full.
bool postMessage(std::uint32_t windowId, std::uint32_t message, std::uint64_t wParam, std::int64_t lParam,
                 std::string* error = nullptr);
// Asks for a WM_QUIT with this exit code in the word parameter.
void postQuitMessage(int exitCode);

// The Windows-1252 byte of a character, -1 when the code page has none.
int unicodeToWindows1252(char32_t c);

namespace pump_detail
{
// Starts SDL's event queue once per process; false with *error when that fails.
bool ensureEventQueue(std::string* error);
// Forgets every queued message and the quit request (for tests and shutdown).
void clearQueue();
} // namespace pump_detail
} // namespace platform::win32
