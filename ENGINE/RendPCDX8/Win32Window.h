// The game window: one top-level window per process that the renderer draws into.
//
// The application creates it through the class registry ("vesk.tyr3.rend.Window.Win32",
// interface IWindow), adds its message listener, opens it and hands it to IRenderer::init:
//
//   IWindow* w = classRegistry().create<IWindow>(CLSID_Win32Window);
//   w->addMessageListener(&onWindowMessage);
//   if (!w->open("KV2031", 800, 600, false, true)) report("Error opening window");
//
// The window procedure swallows the system commands that would move, size or maximise the
// game window and F10's menu activation, hides the cursor when asked, and passes every
// message to the listeners in the order they were added. Also here: the start and stop of
// the process-wide sound output holder.
#pragma once

#include "ENGINE/RendPCDX8/RendererTypes.h"
#include "foundation/IBase.h"

#include <string>

namespace platform::win32
{
class Window;
}

namespace vesk::tyr3::rend
{
// Sees every message of the game window; its result is ignored.
using WindowMessageListener = i64 (*)(void* windowHandle, u32 message, u64 wParam, i64 lParam);

class IWindow : public IBase
{
public:
    static constexpr u32 IID = IID_IWindow;

    virtual bool open(const std::string& title, i32 width, i32 height, bool fullScreen, bool hideCursor) = 0;
    virtual bool isOpen() = 0;
    virtual bool hasFocus() = 0;
    virtual const std::string& getTitle() = 0;
    // Posts the quit message and destroys the window.
    virtual bool close() = 0;
    virtual void setVisible(bool visible) = 0;
    virtual bool isVisible() = 0;
    virtual void setHideCursor(bool hide) = 0;
    virtual bool getHideCursor() = 0;
    // The native window (an SDL_Window*); null while closed.
    virtual void* getHandle() = 0;
    // Appends a listener; answers the new count.
    virtual u32 addMessageListener(WindowMessageListener listener) = 0;
    // Removes every entry equal to the listener.
    virtual void removeMessageListener(WindowMessageListener listener) = 0;
};

// The window class's own view: the platform window behind the handle.
class IWin32Window : public IBase
{
public:
    static constexpr u32 IID = IID_Win32Window;

    virtual platform::win32::Window* getPlatformWindow() = 0;
};

// Sound output holder of the sound layer: the sound subsystem installs the factory.
class SoundOutput
{
public:
    virtual ~SoundOutput() = default;
    // The sound device object, or null when sound is not running.
    virtual void* getSoundDevice() = 0;
};
using SoundOutputFactory = SoundOutput* (*)();
void setSoundOutputFactory(SoundOutputFactory factory);
// Makes the holder when none exists; answers whether one exists afterwards.
bool createSoundOutput();
void destroySoundOutput();
SoundOutput* getSoundOutput();
} // namespace vesk::tyr3::rend
