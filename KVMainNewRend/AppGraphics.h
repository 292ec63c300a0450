// The graphics side of the application: the game window and the switches of the
// graphics start-up, suspension and shutdown. The renderer itself (device, texture and
// shader managers, frame render) is reached through appHooks().renderer, so that a build
// without the renderer still opens its window and turns frames.
//
//   AppGraphics* g = theSetup->graphics;
//   if (!g->initWindowAndRenderer(*theSetup)) return false; // "Error opening window"
//   g->renderFrame(*theSetup);                              // per frame
//   g->stopGraphics(*theSetup);                             // shutdown
#pragma once

#include "KVMainNewRend/AppHooks.h"

#include "platform/win32/Window.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kv
{
// A window message handler: message, first and second parameter; non-zero = handled.
using WindowMessageHandler = std::int64_t (*)(std::uint32_t message, std::uint64_t wParam,
                                              std::int64_t lParam);

// The application window: a platform window whose messages pass the application's
// handlers first. Destroying it posts the quit message.
class AppWindow
{
public:
    AppWindow();
    ~AppWindow();

    bool open(const std::string& title, int width, int height, bool fullScreen, bool hideCursor);
    void destroy();
    void show(bool visible);
    void setForeground();
    void setFocus();
    bool hasFocus() const;
    bool isActive() const;
    bool isOpen() const;
    void setMessageHandler(WindowMessageHandler handler);
    void removeMessageHandler(WindowMessageHandler handler);
    platform::win32::Window& platformWindow() { return window; }

private:
    platform::win32::Window window;
    std::vector<WindowMessageHandler> handlers;
};

class AppGraphics
{
public:
    // fullscreen starts true unless the run uses the null device.
    explicit AppGraphics(bool nullDevice);
    ~AppGraphics();

    bool createTextureHandlers();
    bool createShaderHandler();
    bool initWindowAndRenderer(Setup& setup);
    bool createShadowGenerator();
    bool createDecalManager();
    bool createPatchSubShaderBuilder();
    void createConsoleBand();
    bool createObjectDrawer();
    bool createFonts(Setup& setup);

    // Draws and presents one frame; true when the loop may go on.
    bool renderFrame(Setup& setup);
    void prepareExtrapolatedFrame(Setup& setup);
    void paintConsoleWindow(Setup& setup);
    void paintStatisticsWindow(Setup& setup);
    bool hasQueuedVideo() const;

    bool isFullscreen() const { return fullscreen; }
    void setFullscreen(bool on) { fullscreen = on; }
    bool isSuspended() const { return suspended; }
    void setSuspended(bool on) { suspended = on; }
    i32 getMachineClass() const { return machineClass; }

    // Releases the drawing resources; the renderer stays.
    void releaseGraphics();
    // Removes the message handler from the window and shuts the renderer down.
    void stopGraphics(Setup& setup);

    // The display mode named by the current profile's video script.
    bool readProfileDisplayMode(DisplayModeRecord& record) const;

    // Machine class from clock (MHz) and physical memory (megabytes; valid = the query
    // answered): 1 low, 2 medium, 3 high.
    static i32 machineClassFor(i32 clockMHz, bool memoryValid, u32 memoryMegabytes);

private:
    bool fullscreen;
    i32 machineClass = 1;
    bool screenshotRequested = false;
    bool suspended = false;
    bool rendererReady = false;
};

// The application's handler of window messages (focus, characters, key presses).
std::int64_t windowMessageCallback(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam);
} // namespace kv
