/*
 * Wraps one SDL window and keeps a registry from SDL window ids to open Window objects, so that
 * code holding only an id can find the object. open() takes one use of SDL video per object, runs
 * the creation hook, creates the window and registers it; destroy() sends WM_DESTROY first, then
 * removes the window and its entry. Messages go to the installed procedure, or to
 * defaultProcedure() when there is none. Focus, visibility and similar flags are records kept
 * here, not queries to SDL.
 */
#include "platform/win32/Window.h"

#include "platform/win32/DisplayModes.h"
#include "platform/win32/MessagePump.h"
#include "platform/win32/VideoStart.h"

#include <SDL.h>

#include <map>

namespace platform::win32
{
namespace
{
// Open windows by SDL window id (main thread only).
std::map<std::uint32_t, Window*>& openWindows()
{
    // The map does not own the windows; destroy(), which the destructor also calls, removes the
    // entry before the pointer can dangle.
    static std::map<std::uint32_t, Window*> windows;
    return windows;
}

// SDL video and its GL library, once loaded, stay for the rest of the process: unloading the
// GL driver leaks its allocations, and restarting it for every window costs time.
void keepVideoLoaded()
{
    // Runs once, even when it fails. Its use of SDL video is not given back, so the
    // SDL_QuitSubSystem in ~Window does not shut video down.
    static bool kept = []
    {
        if (!startVideo()) return false;
        SDL_GL_LoadLibrary(nullptr); // without GL the windows serve input alone
        return true;
    }();
    (void)kept;
}

std::function<void()>& creationHook()
{
    static std::function<void()> hook;
    return hook;
}
} // namespace

Window::Window() = default;

Window::~Window()
{
    destroy();
    if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool Window::open(const std::string& newTitle, int width, int height, bool newFullScreen, bool newHideCursor)
{
    // The old window is closed before the arguments are checked, so a call refused for its size
    // still leaves the object closed.
    destroy();
    error.clear();
    if (width <= 0 || height <= 0)
    {
        error = "window size must be positive";
        return false;
    }
    if (!pump_detail::ensureEventQueue(&error)) return false;
    // videoStarted survives destroy(), so reopening takes no second use and the destructor gives
    // back exactly one.
    if (!videoStarted)
    {
        if (!startVideo())
        {
            error = std::string("cannot start SDL video: ") + SDL_GetError();
            return false;
        }
        videoStarted = true;
        keepVideoLoaded();
    }
    if (creationHook()) creationHook()();

    Uint32 flags = SDL_WINDOW_SHOWN | (newFullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    int position = SDL_WINDOWPOS_CENTERED;
    // The graphics layer draws with OpenGL; without GL the window still serves input.
    handle = SDL_CreateWindow(newTitle.c_str(), position, position, width, height, flags | SDL_WINDOW_OPENGL);
    if (handle == nullptr)
        handle = SDL_CreateWindow(newTitle.c_str(), position, position, width, height, flags);
    if (handle == nullptr)
    {
        error = std::string("cannot create the window: ") + SDL_GetError();
        return false;
    }
    id = SDL_GetWindowID(handle);
    // Registered before the focus event below is pushed, so fromId() already knows the id when
    // that event is read.
    openWindows()[id] = this;
    title = newTitle;
    fullScreen = newFullScreen;
    visible = true;
    minimized = false;
    focused = active = false;
    hideCursor = newHideCursor;
    cursorClipped = false;
    applyCursor();
    SDL_RaiseWindow(handle);

    // Without a display nothing ever gives the window the focus: it has it from the start.
    if (!hasDisplay())
    {
        // The flags change at once; the pushed event reports the same gain to whoever reads SDL's
        // queue.
        noteFocus(true);
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
        event.window.windowID = id;
        event.window.timestamp = SDL_GetTicks();
        SDL_PushEvent(&event);
    }
    return true;
}

void Window::destroy()
{
    // The procedure may call destroy() again while it handles WM_DESTROY; the flag makes that
    // inner call return.
    if (handle == nullptr || destroying) return;
    destroying = true;
    // Sent while handle and id are still valid, so the procedure can use the window.
    sendMessage(WM_DESTROY);
    // SDL's cursor visibility is not tied to one window, so it would stay hidden after this one is
    // gone.
    if (hideCursor) SDL_ShowCursor(SDL_ENABLE);
    SDL_DestroyWindow(handle);
    // Needs the id, so it comes before the reset to 0.
    openWindows().erase(id);
    handle = nullptr;
    id = 0;
    focused = active = false;
    cursorClipped = false;
    destroying = false;
}

void Window::setTitle(const std::string& newTitle)
{
    title = newTitle;
    if (handle != nullptr) SDL_SetWindowTitle(handle, title.c_str());
}

void Window::setProcedure(Procedure newProcedure)
{
    procedure = std::move(newProcedure);
}

std::int64_t Window::sendMessage(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam)
{
    WindowMessage msg{id, message, wParam, lParam, SDL_GetTicks()};
    if (procedure)
    {
        // A copy: the procedure may replace itself.
        Procedure current = procedure;
        return current(*this, msg);
    }
    return defaultProcedure(msg);
}

std::int64_t Window::defaultProcedure(const WindowMessage& message)
{
    // destroy() sends WM_DESTROY, so the procedure is entered again before this returns.
    if (message.message == WM_CLOSE) destroy();
    return 0;
}

void Window::show(bool on)
{
    visible = on;
    if (handle == nullptr) return;
    if (on)
    {
        SDL_ShowWindow(handle);
        SDL_RaiseWindow(handle);
    }
    else
    {
        SDL_HideWindow(handle);
    }
}

void Window::setForeground()
{
    if (handle != nullptr) SDL_RaiseWindow(handle);
}

void Window::setFocus()
{
    if (handle == nullptr) return;
    // Raised first so that the input focus does not go to a covered window.
    SDL_RaiseWindow(handle);
    SDL_SetWindowInputFocus(handle);
}

bool Window::setFullScreen(bool on)
{
    if (handle == nullptr) return false;
    if (SDL_SetWindowFullscreen(handle, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
    {
        error = std::string("cannot change full screen: ") + SDL_GetError();
        return false;
    }
    // Recorded only after SDL agreed; a refusal keeps the old state.
    fullScreen = on;
    return true;
}

bool Window::setClientSize(int width, int height)
{
    if (handle == nullptr || width <= 0 || height <= 0) return false;
    SDL_SetWindowSize(handle, width, height);
    return true;
}

void Window::getClientSize(int& width, int& height) const
{
    width = height = 0;
    if (handle != nullptr) SDL_GetWindowSize(handle, &width, &height);
}

void Window::getWindowRect(int& x, int& y, int& width, int& height) const
{
    x = y = width = height = 0;
    if (handle == nullptr) return;
    SDL_GetWindowPosition(handle, &x, &y);
    SDL_GetWindowSize(handle, &width, &height);
    int top = 0, left = 0, bottom = 0, right = 0;
    // SDL's position and size are those of the client area. A client of 800 x 600 at (100, 100)
    // with borders of 4 and a top of 30 gives (96, 70), 808 x 634. If the borders cannot be read,
    // the client rectangle is the answer.
    if (SDL_GetWindowBordersSize(handle, &top, &left, &bottom, &right) == 0)
    {
        x -= left;
        y -= top;
        width += left + right;
        height += top + bottom;
    }
}

void Window::setPosition(int x, int y)
{
    if (handle != nullptr) SDL_SetWindowPosition(handle, x, y);
}

void Window::setHideCursor(bool hide)
{
    hideCursor = hide;
    applyCursor();
}

void Window::clipCursor(bool confine)
{
    // Opening and destroying both reset the flag, so clipping must be asked for again after a
    // reopen.
    cursorClipped = confine && handle != nullptr;
    if (handle != nullptr) SDL_SetWindowGrab(handle, confine ? SDL_TRUE : SDL_FALSE);
}

void Window::applyCursor()
{
    // While closed only the flag is kept; open() calls this to put it into effect.
    if (handle != nullptr) SDL_ShowCursor(hideCursor ? SDL_DISABLE : SDL_ENABLE);
}

void Window::noteFocus(bool gained)
{
    focused = active = gained;
    // Losing the focus says nothing about being minimized, so that flag is then left alone.
    if (gained) minimized = false;
}

Window* Window::fromId(std::uint32_t windowId)
{
    auto& windows = openWindows();
    // find rather than [], which would insert a null pointer that focusWindow() would follow.
    auto it = windows.find(windowId);
    return it != windows.end() ? it->second : nullptr;
}

Window* Window::focusWindow()
{
    for (auto& [windowId, window] : openWindows())
        if (window->hasFocus()) return window;
    return nullptr;
}

void Window::setCreationHook(std::function<void()> hook)
{
    // One hook serves the whole process, so setting it replaces the earlier one.
    creationHook() = std::move(hook);
}
} // namespace platform::win32
