/*
 * Turns SDL events into window messages held in a main-thread queue, which peekMessage(),
 * getMessage() and waitMessage() read. Each read first drains SDL: pumpEvents() hands each event
 * to convertEvent(), which updates window, key and mouse state and appends zero or more messages.
 * Posted messages travel through SDL's own queue as a registered event type, so they keep their
 * place among input events and can wake a wait. Quit is a flag and not a queued entry, reported
 * when the queue is empty. State changes at conversion, ahead of the moment the message is
 * dispatched.
 */
#include "platform/win32/MessagePump.h"

#include "platform/win32/KeyboardLayout.h"
#include "platform/win32/Window.h"

#include <SDL.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>

namespace platform::win32
{
namespace
{
std::once_flag queueOnce;
bool queueStarted = false;
std::string queueError;
Uint32 postedEventType = 0; // a posted message
Uint32 wakeEventType = 0;   // wakes a blocking wait (quit request)

std::atomic<bool> quitPosted{false};
std::atomic<int> quitCode{0};

// Messages converted from SDL events, in arrival order (main thread only).
std::deque<WindowMessage> queue;

// Mouse state as the messages have reported it.
std::uint64_t mouseButtons = 0;
int mouseX = 0;
int mouseY = 0;

std::uint64_t modifierFlags()
{
    std::uint64_t flags = 0;
    if (getKeyState(VK_SHIFT) & 0x8000) flags |= MK_SHIFT;
    if (getKeyState(VK_CONTROL) & 0x8000) flags |= MK_CONTROL;
    return flags;
}

void push(std::uint32_t windowId, std::uint32_t message, std::uint64_t wParam, std::int64_t lParam,
          Uint32 time)
{
    queue.push_back({windowId, message, wParam, lParam, time});
}

// Asks the window for its size, for the events whose data hold none; a window already gone gives 0
// by 0.
std::int64_t sizeParam(Uint32 windowId)
{
    int w = 0, h = 0;
    if (Window* window = Window::fromId(windowId)) window->getClientSize(w, h);
    return makeLParam(w, h);
}

void convertWindowEvent(const SDL_WindowEvent& e, Uint32 time)
{
    // May be null for a window already destroyed. Messages are still queued for it, and
    // dropDeadMessages() discards them when they reach the head.
    Window* window = Window::fromId(e.windowID);
    switch (e.event)
    {
    case SDL_WINDOWEVENT_SHOWN:
        if (window) window->noteShown(true);
        push(e.windowID, WM_SHOWWINDOW, 1, 0, time);
        break;
    case SDL_WINDOWEVENT_HIDDEN:
        if (window) window->noteShown(false);
        push(e.windowID, WM_SHOWWINDOW, 0, 0, time);
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        push(e.windowID, WM_PAINT, 0, 0, time);
        break;
    case SDL_WINDOWEVENT_MOVED:
        push(e.windowID, WM_MOVE, 0, makeLParam(e.data1, e.data2), time);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        push(e.windowID, WM_SIZE, SIZE_RESTORED, makeLParam(e.data1, e.data2), time);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        if (window) window->noteMinimized(true);
        push(e.windowID, WM_SIZE, SIZE_MINIMIZED, 0, time);
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        push(e.windowID, WM_SIZE, SIZE_MAXIMIZED, sizeParam(e.windowID), time);
        break;
    case SDL_WINDOWEVENT_RESTORED:
        if (window) window->noteMinimized(false);
        push(e.windowID, WM_SIZE, SIZE_RESTORED, sizeParam(e.windowID), time);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        if (window) window->noteFocus(true);
        push(e.windowID, WM_ACTIVATEAPP, 1, 0, time);
        push(e.windowID, WM_ACTIVATE, WA_ACTIVE, 0, time);
        push(e.windowID, WM_SETFOCUS, 0, 0, time);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        if (window) window->noteFocus(false);
        // Releases of keys and buttons held now may go to another window; without this reset they
        // would stay down here until pressed and released again.
        keyboard_detail::clearKeyStates();
        mouseButtons = 0;
        push(e.windowID, WM_ACTIVATE, WA_INACTIVE, 0, time);
        push(e.windowID, WM_ACTIVATEAPP, 0, 0, time);
        push(e.windowID, WM_KILLFOCUS, 0, 0, time);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        push(e.windowID, WM_CLOSE, 0, 0, time);
        break;
    default:
        break;
    }
}

// Must run after the sided key is recorded. With both Shift keys held, releasing the left one
// leaves VK_SHIFT down, because the right one still is.
void updateGenericModifier(std::uint8_t generic, std::uint8_t left, std::uint8_t right)
{
    bool down = (getKeyState(left) & 0x8000) || (getKeyState(right) & 0x8000);
    keyboard_detail::setKeyDown(generic, down);
}

// Order matters here: the earlier state is read first, then the hooks run, and only then is the
// key recorded. A key swallowed by a hook changes no state and queues no message.
void convertKeyEvent(const SDL_KeyboardEvent& e, Uint32 time)
{
    KeyCodes codes = keyCodesFor(e.keysym.scancode, e.keysym.sym);
    if (codes.virtualKey == 0) return;
    bool down = e.type == SDL_KEYDOWN;
    bool wasDown = (getKeyState(codes.virtualKey) & 0x8000) != 0;
    bool alt = (e.keysym.mod & KMOD_ALT) != 0 || (getKeyState(VK_MENU) & 0x8000) != 0;
    bool altKey = codes.virtualKey == VK_LMENU || codes.virtualKey == VK_RMENU;
    // Alt combinations, Alt itself and F10 are system keys.
    bool system = alt || altKey || codes.virtualKey == VK_F10;
    std::uint32_t message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);

    LowLevelKeyEvent hookEvent;
    hookEvent.vkCode = codes.virtualKey;
    hookEvent.scanCode = codes.scanCode;
    hookEvent.flags =
        (codes.extended ? LLKHF_EXTENDED : 0) | (alt ? LLKHF_ALTDOWN : 0) | (down ? 0 : LLKHF_UP);
    hookEvent.time = time;
    if (keyboard_detail::runHooks(message, hookEvent)) return;

    // Messages carry the generic modifier codes; the state table keeps both.
    std::uint8_t vk = codes.virtualKey;
    keyboard_detail::setKeyDown(vk, down);
    // Flips on the fresh press alone; auto-repeat of a held Caps Lock would otherwise switch it on
    // and off.
    if (down && !wasDown && (vk == VK_CAPITAL || vk == VK_NUMLOCK || vk == VK_SCROLL))
        keyboard_detail::toggleKey(vk);
    switch (vk)
    {
    case VK_LSHIFT:
    case VK_RSHIFT:
        updateGenericModifier(VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
        vk = VK_SHIFT;
        break;
    case VK_LCONTROL:
    case VK_RCONTROL:
        updateGenericModifier(VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
        vk = VK_CONTROL;
        break;
    case VK_LMENU:
    case VK_RMENU:
        updateGenericModifier(VK_MENU, VK_LMENU, VK_RMENU);
        vk = VK_MENU;
        break;
    default:
        break;
    }

    // The low word holds repeat count 1, and the scan code starts at bit 16. Main Enter, 0x1C,
    // gives 0x001C0001 before the flags are added, and keypad Enter adds KF_EXTENDED to the same
    // value.
    std::int64_t lParam = 1 | (std::int64_t(codes.scanCode) << 16);
    if (codes.extended) lParam |= KF_EXTENDED;
    if (alt && down) lParam |= KF_ALTDOWN;
    if (down ? (wasDown || e.repeat != 0) : true) lParam |= KF_REPEAT;
    if (!down) lParam |= KF_UP;
    push(e.windowID, message, vk, lParam, time);
}

// Decodes one UTF-8 character; advances pos; U+FFFD for a malformed byte.
char32_t decodeUtf8(const char* text, std::size_t length, std::size_t& pos)
{
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char first = byte(pos);
    if (first < 0x80)
    {
        ++pos;
        return first;
    }
    // Number of continuation bytes that the lead byte announces. 0xC0 and 0xC1 are refused, as
    // they could only encode ASCII in two bytes, and so is a stray continuation byte.
    int extra = first >= 0xF0 && first < 0xF8   ? 3
                : first >= 0xE0                 ? 2
                : first >= 0xC2 && first < 0xE0 ? 1
                                                : -1;
    // Also catches a sequence cut off by the end of the text. Skipping a single byte lets decoding
    // resume at the next one and guarantees progress.
    if (extra < 0 || pos + std::size_t(extra) >= length)
    {
        ++pos;
        return 0xFFFD;
    }
    // Strips the length marker of the lead byte. For 0xC3 0xA9, extra is 1 and the mask 0x1F,
    // leaving 3; the loop then computes (3 << 6) | 0x29 = 0xE9.
    char32_t c = first & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i)
    {
        unsigned char next = byte(pos + i);
        if ((next & 0xC0) != 0x80)
        {
            ++pos;
            return 0xFFFD;
        }
        c = (c << 6) | (next & 0x3F);
    }
    pos += extra + 1;
    return c;
}

void convertTextEvent(const SDL_TextInputEvent& e, Uint32 time)
{
    std::size_t length = strnlen(e.text, sizeof(e.text));
    std::size_t pos = 0;
    while (pos < length)
    {
        char32_t c = decodeUtf8(e.text, length, pos);
        int byte = unicodeToWindows1252(c);
        // One message per decoded character. The bytes 0xE2 0x82 0xAC decode to 0x20AC and are
        // sent as 0x80; a character with no Windows-1252 byte is sent as '?'.
        push(e.windowID, WM_CHAR, std::uint64_t(byte >= 0 ? byte : '?'), 1, time);
    }
}

std::uint64_t buttonFlag(Uint8 button)
{
    switch (button)
    {
    case SDL_BUTTON_LEFT:
        return MK_LBUTTON;
    case SDL_BUTTON_RIGHT:
        return MK_RBUTTON;
    case SDL_BUTTON_MIDDLE:
        return MK_MBUTTON;
    case SDL_BUTTON_X1:
        return MK_XBUTTON1;
    case SDL_BUTTON_X2:
        return MK_XBUTTON2;
    default:
        return 0;
    }
}

std::uint8_t buttonKey(Uint8 button)
{
    switch (button)
    {
    case SDL_BUTTON_LEFT:
        return VK_LBUTTON;
    case SDL_BUTTON_RIGHT:
        return VK_RBUTTON;
    case SDL_BUTTON_MIDDLE:
        return VK_MBUTTON;
    case SDL_BUTTON_X1:
        return VK_XBUTTON1;
    case SDL_BUTTON_X2:
        return VK_XBUTTON2;
    default:
        return 0;
    }
}

void convertButtonEvent(const SDL_MouseButtonEvent& e, Uint32 time)
{
    std::uint64_t flag = buttonFlag(e.button);
    // Filters out buttons beyond the five known ones, so buttonKey() below never returns 0 and the
    // default case means X1 or X2.
    if (flag == 0) return;
    bool down = e.type == SDL_MOUSEBUTTONDOWN;
    if (down)
        mouseButtons |= flag;
    else
        mouseButtons &= ~flag;
    keyboard_detail::setKeyDown(buttonKey(e.button), down);
    mouseX = e.x;
    mouseY = e.y;
    std::uint32_t message = 0;
    // Taken after mouseButtons changed: a press includes its own button flag, a release no longer
    // does.
    std::uint64_t wParam = mouseButtons | modifierFlags();
    switch (e.button)
    {
    case SDL_BUTTON_LEFT:
        message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        break;
    case SDL_BUTTON_RIGHT:
        message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        break;
    case SDL_BUTTON_MIDDLE:
        message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        break;
    default:
        message = down ? WM_XBUTTONDOWN : WM_XBUTTONUP;
        wParam |= std::uint64_t(e.button == SDL_BUTTON_X1 ? 1 : 2) << 16;
        break;
    }
    push(e.windowID, message, wParam, makeLParam(e.x, e.y), time);
}

void convertWheelEvent(const SDL_MouseWheelEvent& e, Uint32 time)
{
    if (e.y == 0) return;
    int notches = e.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.y : e.y;
    int delta = notches * WHEEL_DELTA;
    // The cast to 16 bits keeps a negative delta from spilling into higher bits: a delta of -120
    // becomes 0xFF88 in the high word.
    std::uint64_t wParam = (std::uint64_t(std::uint16_t(delta)) << 16) | mouseButtons | modifierFlags();
    // The wheel message carries the cursor's desktop position.
    int x = mouseX, y = mouseY;
    if (Window* window = Window::fromId(e.windowID))
    {
        int wx = 0, wy = 0, ww = 0, wh = 0;
        window->getWindowRect(wx, wy, ww, wh);
        x += wx;
        y += wy;
    }
    push(e.windowID, WM_MOUSEWHEEL, wParam, makeLParam(x, y), time);
}

void convertEvent(const SDL_Event& e)
{
    Uint32 time = e.common.timestamp;
    switch (e.type)
    {
    case SDL_WINDOWEVENT:
        convertWindowEvent(e.window, time);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        convertKeyEvent(e.key, time);
        break;
    case SDL_TEXTINPUT:
        convertTextEvent(e.text, time);
        break;
    case SDL_MOUSEMOTION:
        mouseX = e.motion.x;
        mouseY = e.motion.y;
        push(e.motion.windowID, WM_MOUSEMOVE, mouseButtons | modifierFlags(),
             makeLParam(e.motion.x, e.motion.y), time);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        convertButtonEvent(e.button, time);
        break;
    case SDL_MOUSEWHEEL:
        convertWheelEvent(e.wheel, time);
        break;
    case SDL_KEYMAPCHANGED:
        if (Window* window = Window::focusWindow()) push(window->getId(), WM_INPUTLANGCHANGE, 0, 0, time);
        break;
    case SDL_QUIT:
        postQuitMessage(0);
        break;
    default:
        // Unpacks what postMessage() stored. The wake event has another type and passes without a
        // message, its work done once it has ended the wait.
        if (postedEventType != 0 && e.type == postedEventType)
            push(e.user.windowID, std::uint32_t(e.user.code),
                 std::uint64_t(reinterpret_cast<std::uintptr_t>(e.user.data1)),
                 std::int64_t(reinterpret_cast<std::intptr_t>(e.user.data2)), time);
        break;
    }
}

// Moves every waiting SDL event into the queue.
void pumpEvents()
{
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_PumpEvents();
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
    SDL_Event events[64];
    for (;;)
    {
        // Batches of 64 until SDL's queue is empty: 100 events take rounds of 64 and 36, then one
        // that returns 0. Events pushed during conversion, such as the wake event that follows
        // SDL_QUIT, are picked up by a later round.
        int count = SDL_PeepEvents(events, 64, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        if (count <= 0) break;
        for (int i = 0; i < count; ++i)
            convertEvent(events[i]);
    }
}

// Drops the head messages of windows that no longer exist.
void dropDeadMessages()
{
    // Looks at the head alone; dead entries further back go when they get there. Window id 0 marks
    // a message for no window, which is kept.
    while (!queue.empty() && queue.front().windowId != 0 && Window::fromId(queue.front().windowId) == nullptr)
        queue.pop_front();
}
} // namespace

namespace pump_detail
{
bool ensureEventQueue(std::string* error)
{
    std::call_once(queueOnce,
                   []
                   {
                       // With this hint at 0, SDL does not turn the close of the last window into
                       // SDL_QUIT; the close yields WM_CLOSE alone.
                       SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
                       if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0)
                       {
                           queueError = std::string("cannot start the SDL event queue: ") + SDL_GetError();
                           return;
                       }
                       Uint32 base = SDL_RegisterEvents(2);
                       if (base == Uint32(-1))
                       {
                           queueError = "cannot register the SDL events of posted messages";
                           return;
                       }
                       postedEventType = base;
                       wakeEventType = base + 1;
                       queueStarted = true;
                   });
    if (!queueStarted && error != nullptr) *error = queueError;
    return queueStarted;
}

void clearQueue()
{
    // Pumps first, so that events still inside SDL are converted and thrown away too; the quit
    // flag and buttons are reset afterwards because that conversion may set them.
    pumpEvents();
    queue.clear();
    quitPosted = false;
    mouseButtons = 0;
}
} // namespace pump_detail

bool peekMessage(WindowMessage& out, bool remove)
{
    pumpEvents();
    dropDeadMessages();
    if (!queue.empty())
    {
        out = queue.front();
        if (remove) queue.pop_front();
        return true;
    }
    if (quitPosted.load())
    {
        out = WindowMessage{};
        out.message = WM_QUIT;
        // Widened through a signed type, so an exit code of -1 arrives as all ones and converts
        // back to -1.
        out.wParam = std::uint64_t(std::int64_t(quitCode.load()));
        out.time = SDL_GetTicks();
        if (remove) quitPosted = false;
        return true;
    }
    return false;
}

// Returns true with the message still queued, for the caller to fetch. A negative timeout waits
// without limit.
bool waitMessage(int timeoutMs)
{
    WindowMessage message;
    if (peekMessage(message, false)) return true;
    if (!pump_detail::ensureEventQueue(nullptr)) return false;
    Uint32 start = SDL_GetTicks();
    for (;;)
    {
        int slice = 50;
        if (timeoutMs >= 0)
        {
            Uint32 elapsed = SDL_GetTicks() - start;
            if (elapsed >= Uint32(timeoutMs)) return false;
            // A timeout of 120 ms is spent in slices of at most 50, 50 and 20 ms.
            slice = std::min<int>(slice, int(Uint32(timeoutMs) - elapsed));
        }
        SDL_Event event;
        // The call takes the event off SDL's queue, so it must be converted here or be lost. Not
        // every event yields a message, hence the check and the next round.
        if (SDL_WaitEventTimeout(&event, slice) != 0) convertEvent(event);
        if (peekMessage(message, false)) return true;
    }
}

bool getMessage(WindowMessage& out)
{
    while (!peekMessage(out, true))
        waitMessage(-1);
    return out.message != WM_QUIT;
}

// Supplies characters for keys that SDL text input does not report; printable ones arrive through
// convertTextEvent(). Pass a message already removed from the queue, or the WM_CHAR lands ahead of
// its own key.
bool translateMessage(const WindowMessage& message)
{
    if (message.message != WM_KEYDOWN) return false;
    char c = 0;
    switch (message.wParam)
    {
    case VK_RETURN:
        c = '\r';
        break;
    case VK_BACK:
        c = '\b';
        break;
    case VK_TAB:
        c = '\t';
        break;
    case VK_ESCAPE:
        c = 0x1B;
        break;
    default:
        return false;
    }
    // The character comes next, ahead of what is queued behind the key.
    queue.push_front({message.windowId, WM_CHAR, std::uint64_t(c), message.lParam, message.time});
    return true;
}

std::int64_t dispatchMessage(const WindowMessage& message)
{
    if (message.windowId == 0) return 0;
    Window* window = Window::fromId(message.windowId);
    if (window == nullptr) return 0;
    return window->sendMessage(message.message, message.wParam, message.lParam);
}

bool postMessage(std::uint32_t windowId, std::uint32_t message, std::uint64_t wParam, std::int64_t lParam,
                 std::string* error)
{
    if (!pump_detail::ensureEventQueue(error)) return false;
    SDL_Event event{};
    event.type = postedEventType;
    event.user.windowID = windowId;
    event.user.code = Sint32(message);
    event.user.data1 = reinterpret_cast<void*>(std::uintptr_t(wParam));
    event.user.data2 = reinterpret_cast<void*>(std::intptr_t(lParam));
    if (SDL_PushEvent(&event) < 0)
    {
        if (error != nullptr) *error = std::string("cannot post the message: ") + SDL_GetError();
        return false;
    }
    return true;
}

void postQuitMessage(int exitCode)
{
    // Stored before the flag, so a reader that sees quitPosted also sees its code.
    quitCode = exitCode;
    quitPosted = true;
    // The event ends a wait that is blocked in SDL. The flag is already set, so peekMessage()
    // reports the quit even if the event queue cannot start.
    if (pump_detail::ensureEventQueue(nullptr))
    {
        SDL_Event event{};
        event.type = wakeEventType;
        SDL_PushEvent(&event);
    }
}

int unicodeToWindows1252(char32_t c)
{
    // These ranges have the same codes in both sets. From 0x80 to 0x9F they differ, so input 0x81
    // matches nothing in the table and gives -1.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return int(c);
    static constexpr struct
    {
        char32_t code;
        int byte;
    } upper[] = {{0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85},
                 {0x2020, 0x86}, {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A},
                 {0x2039, 0x8B}, {0x0152, 0x8C}, {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92},
                 {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95}, {0x2013, 0x96}, {0x2014, 0x97},
                 {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B}, {0x0153, 0x9C},
                 {0x017E, 0x9E}, {0x0178, 0x9F}};
    for (const auto& entry : upper)
        if (entry.code == c) return entry.byte;
    return -1;
}
} // namespace platform::win32
