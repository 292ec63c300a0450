/*
 * Wraps a platform window as the reference-counted game window and keeps the process-wide sound
 * output pointer. Messages arrive from the platform window through the lambda set in the
 * constructor and go to procedure, which updates the focus state and decides whether the message
 * is handled. The listeners are called next, and an unhandled message ends in the default
 * procedure. The sound functions are independent of the window and share just the factory and the
 * holder.
 */
#include "ENGINE/RendPCDX8/Win32Window.h"

#include "ENGINE/RendPCDX8/RendererModule.h"
#include "foundation/ClassRegistry.h"
#include "foundation/Log.h"
#include "platform/win32/MessagePump.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowMessages.h"

#include <algorithm>
#include <list>

namespace vesk::tyr3::rend
{
namespace
{
namespace win = platform::win32;

// Win32 values. The system commands have their low four bits clear, to match the masked wParam in
// procedure.
constexpr u64 SC_SIZE = 0xF000;
constexpr u64 SC_MOVE = 0xF010;
constexpr u64 SC_MAXIMIZE = 0xF030;
constexpr u64 SC_MONITORPOWER = 0xF170;
constexpr i64 HTCLIENT = 1;
constexpr u64 IDCANCEL = 2;

class Win32Window final : public RefCounted<IWindow, IWin32Window>
{
public:
    Win32Window()
    {
        window.setProcedure([this](win::Window& w, const win::WindowMessage& m) { return procedure(w, m); });
    }
    ~Win32Window() override
    {
        // Closing here lets messages sent during destruction find all members alive. As a member,
        // window is destroyed after listeners, which is declared later.
        if (window.isOpen())
        {
            window.show(false);
            close();
        }
    }

    IBase* queryInterface(u32 id) override
    {
        if (id == IBase::IID || id == IWindow::IID) return static_cast<IWindow*>(this);
        if (id == IWin32Window::IID) return static_cast<IWin32Window*>(this);
        return nullptr;
    }

    bool open(const std::string& newTitle, i32 width, i32 height, bool fullScreen,
              bool newHideCursor) override
    {
        if (window.isOpen()) close();
        hideCursor = newHideCursor;
        title = newTitle;
        window.setHideCursor(hideCursor);
        if (!window.open(title, width, height, fullScreen, hideCursor))
        {
            KV_LOG_ERROR << "The game window cannot be created: " << window.lastError();
            return false;
        }
        if (!fullScreen) window.setPosition(50, 50);
        window.show(true);
        window.setForeground();
        return true;
    }

    bool isOpen() override { return window.isOpen(); }
    bool hasFocus() override { return focus; }
    const std::string& getTitle() override { return title; }

    bool close() override
    {
        if (!window.isOpen()) return false;
        win::postQuitMessage(0);
        window.destroy();
        return true;
    }

    void setVisible(bool on) override
    {
        visible = on;
        if (!window.isOpen()) return;
        window.show(on);
        if (on) window.setFocus();
    }
    bool isVisible() override { return visible; }
    // Stored only; procedure reads the flag at the next WM_SETCURSOR.
    void setHideCursor(bool hide) override { hideCursor = hide; }
    bool getHideCursor() override { return hideCursor; }
    void* getHandle() override { return window.getHandle(); }

    u32 addMessageListener(WindowMessageListener listener) override
    {
        // Duplicates are kept, so a listener added twice is called twice per message. The result
        // is a count, not a handle for removal.
        listeners.push_back(listener);
        return u32(listeners.size());
    }
    void removeMessageListener(WindowMessageListener listener) override { listeners.remove(listener); }

    win::Window* getPlatformWindow() override { return &window; }

private:
    i64 procedure(win::Window& w, const win::WindowMessage& m)
    {
        void* handle = w.getHandle();
        // Without a native handle, messages other than WM_DESTROY are dropped before they reach
        // the listeners.
        if (!handle && m.message != win::WM_DESTROY) return 0;
        bool handled = false;
        switch (m.message)
        {
        case win::WM_NCHITTEST:
            // Every point counts as client area, so the frame offers nothing to drag. This returns
            // at once, and the listeners do not see the message.
            return HTCLIENT;
        case win::WM_SETCURSOR:
            if (hideCursor)
            {
                w.setHideCursor(true);
                handled = true;
            }
            break;
        case win::WM_DESTROY:
            win::postQuitMessage(0);
            handled = true;
            break;
        case win::WM_SETFOCUS:
            focus = true;
            break;
        case win::WM_KILLFOCUS:
            focus = false;
            break;
        case win::WM_SYSKEYDOWN:
            // Only F10 is kept from the default procedure; other system keys, such as Alt+F4,
            // still reach it.
            handled = m.wParam == win::VK_F10;
            break;
        case win::WM_COMMAND:
            // The low word of wParam holds the command identifier, so the high word is masked off.
            if ((m.wParam & 0xFFFF) == IDCANCEL) w.destroy();
            handled = true;
            break;
        case win::WM_SYSCOMMAND:
        {
            // Windows uses the low four bits of wParam internally, so they are masked off before
            // comparing: 0xF012, sent when a title bar is dragged, becomes 0xF010, SC_MOVE.
            u64 command = m.wParam & 0xFFF0;
            handled = command == SC_SIZE || command == SC_MOVE || command == SC_MAXIMIZE ||
                      command == SC_MONITORPOWER;
            break;
        }
        default:
            break;
        }
        // A listener may remove itself: walk a copy.
        std::list<WindowMessageListener> current = listeners;
        // Handled messages are passed on as well; the flag only keeps them from the default
        // procedure. Because of the copy, a listener removed by an earlier one during this walk
        // still gets the current message.
        for (WindowMessageListener listener : current)
            listener(handle, m.message, m.wParam, m.lParam);
        return handled ? 0 : w.defaultProcedure(m);
    }

    win::Window window;
    std::list<WindowMessageListener> listeners;
    std::string title;
    bool focus = false;
    bool visible = true;
    bool hideCursor = false;
};

KV_REGISTER_CLASS(rendererClasses, Win32Window, CLSID_Win32Window, "vesk.tyr3.rend.Window.Win32");

SoundOutputFactory soundFactory = nullptr;
SoundOutput* soundOutput = nullptr;
} // namespace

void setSoundOutputFactory(SoundOutputFactory factory)
{
    soundFactory = factory;
}

bool createSoundOutput()
{
    // An existing holder is kept even if the factory has changed since. Without a factory, or when
    // it returns null, the answer is false and a later call tries again.
    if (!soundOutput && soundFactory) soundOutput = soundFactory();
    return soundOutput != nullptr;
}

void destroySoundOutput()
{
    // The holder is deleted here, so the factory has to return an object made with new. Pointers
    // obtained from getSoundOutput end with it; clearing the variable lets createSoundOutput make
    // another.
    delete soundOutput;
    soundOutput = nullptr;
}

SoundOutput* getSoundOutput()
{
    return soundOutput;
}
} // namespace vesk::tyr3::rend
