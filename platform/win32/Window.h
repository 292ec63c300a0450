// The game window: one top-level SDL window with a window procedure.
//
// A Window is opened with a title, a client size and windowed or full screen (full screen
// covers the desktop; DisplayModes.h switches the display mode under it). The message pump
// (MessagePump.h) turns SDL events into window messages and dispatchMessage() hands each to
// the window's procedure; a procedure that does not handle a message passes it to
// defaultProcedure(), which closes the window on WM_CLOSE. destroy() sends WM_DESTROY to the
// procedure before the SDL window goes away; it does not post a quit message (the procedure
// does, as the game's window does).
//
//   Window window;
//   window.setProcedure([](Window& w, const WindowMessage& m) { ...; return w.defaultProcedure(m); });
//   if (!window.open("KV2031", 800, 600, false, true)) report(window.lastError());
//   SDL_Window* native = window.getHandle(); // for the Direct3D layer
//
// With SDL's offscreen video driver (no display) windows work the same; such a window counts
// as focused and active from the moment it opens. Main thread only.
#pragma once

#include "platform/win32/WindowMessages.h"

#include <cstdint>
#include <functional>
#include <string>

struct SDL_Window;

namespace platform::win32
{
class Window
{
public:
    // Gets every message sent or dispatched to the window; answers the message's result.
    using Procedure = std::function<std::int64_t(Window&, const WindowMessage&)>;

    Window();
    ~Window(); // destroys the window when open
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Opens the window (closing it first when open): client size width x height, full screen
    // covering the desktop or a window centred on it, cursor hidden over it when hideCursor.
    // False with lastError() when SDL video or the window cannot be created.
    bool open(const std::string& title, int width, int height, bool fullScreen, bool hideCursor);
    // Sends WM_DESTROY to the procedure and destroys the window; nothing when closed.
    void destroy();
    bool isOpen() const { return handle != nullptr; }
    const std::string& lastError() const { return error; }

    const std::string& getTitle() const { return title; }
    void setTitle(const std::string& newTitle);
    // The native handle the graphics layer draws into; null while closed.
    SDL_Window* getHandle() const { return handle; }
    // SDL's window id, the windowId of this window's messages; 0 while closed.
    std::uint32_t getId() const { return id; }

    // Procedure and messages.
    void setProcedure(Procedure procedure);
    std::int64_t sendMessage(std::uint32_t message, std::uint64_t wParam = 0, std::int64_t lParam = 0);
    std::int64_t defaultProcedure(const WindowMessage& message);

    // Visibility, focus and activation.
    void show(bool visible);
    bool isVisible() const { return visible; }
    void setForeground();
    void setFocus();
    bool hasFocus() const { return focused; }
    bool isActive() const { return active; }
    bool isMinimized() const { return minimized; }

    // Size and position.
    bool isFullScreen() const { return fullScreen; }
    bool setFullScreen(bool on);
    bool setClientSize(int width, int height);
    void getClientSize(int& width, int& height) const;
    // Outer rectangle on the desktop (for a window without decorations, the client area).
    void getWindowRect(int& x, int& y, int& width, int& height) const;
    void setPosition(int x, int y);

    // Cursor: hidden over the window while the flag is set; clipping keeps it inside.
    void setHideCursor(bool hide);
    bool getHideCursor() const { return hideCursor; }
    void clipCursor(bool confine);
    bool isCursorClipped() const { return cursorClipped; }

    // The open window with this id, or null.
    static Window* fromId(std::uint32_t id);
    // The window that has the keyboard focus, or null.
    static Window* focusWindow();
    // Called right before every SDL window is created (a graphics layer sets its GL
    // attributes there); pass an empty function to remove it.
    static void setCreationHook(std::function<void()> hook);

    // State updates from the message pump.
    void noteFocus(bool gained);
    void noteMinimized(bool on) { minimized = on; }
    void noteShown(bool on) { visible = on; }
    void noteFullScreen(bool on) { fullScreen = on; }

private:
    void applyCursor();

    SDL_Window* handle = nullptr;
    std::uint32_t id = 0;
    std::string title;
    std::string error;
    Procedure procedure;
    bool videoStarted = false;
    bool destroying = false;
    bool fullScreen = false;
    bool visible = true;
    bool focused = false;
    bool active = false;
    bool minimized = false;
    bool hideCursor = false;
    bool cursorClipped = false;
};
} // namespace platform::win32
