// The graphics of the application: the game window and the steps of the graphics
// start-up, suspension and shutdown. The renderer side of it (GraphicsSide: device start,
// fonts, frame render, loading screen) is made by the first start-up step and ended by
// stopGraphics; AppGraphics hands every step to it.
//
//   AppGraphics* g = theSetup->graphics;
//   if (!g->initWindowAndRenderer()) return false; // "Error opening window"
//   g->renderFrame();                               // per frame
//   g->stopGraphics();                              // shutdown
#pragma once

#include "foundation/Types.h"

#include "platform/win32/Window.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesk::tyr3::rend
{
struct DisplayModeRecord;
}

namespace kv
{
using vesk::tyr3::i32;
using vesk::tyr3::u32;

class GraphicsSide;
class Setup;

// The display mode the window and the renderer start in.
struct DisplayModeRecord
{
    u32 width = 800;
    u32 height = 600;
    u32 bitsPerPixel = 32;
    u32 refreshRate = 0;
    bool windowed = false;
};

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
    AppGraphics(Setup& setup, bool nullDevice);
    ~AppGraphics();
    AppGraphics(const AppGraphics&) = delete;
    AppGraphics& operator=(const AppGraphics&) = delete;

    // ---- start-up, in the order of the system initialisation
    bool createTextureHandlers();
    bool createShaderHandler();
    bool initWindowAndRenderer();
    bool initHeadlessRenderer();
    bool createShadowGenerator();
    bool createDecalManager();
    bool createPatchSubShaderBuilder();
    void createConsoleBand();
    bool createObjectDrawer();
    bool createFonts();

    // ---- frames
    // Draws and presents one frame; false when it was dropped.
    bool renderFrame();
    void prepareExtrapolatedFrame();
    void paintConsoleWindow();
    void paintStatisticsWindow();
    // Queues a video to play full screen (nothing when graphics are off, the file is missing
    // or it is already the one playing); a key ends it after minimumSeconds.
    void queueVideo(const std::string& file, float minimumSeconds);
    bool hasQueuedVideo() const;

    bool isFullscreen() const { return fullscreen; }
    void setFullscreen(bool on) { fullscreen = on; }
    // Suspended graphics draw nothing; suspension releases the device-dependent resources
    // of the graphics side and resuming makes them again.
    bool isSuspended() const;
    void setSuspended(bool on);
    // After the device was lost: the renderer's device is reset and the graphics resume;
    // false (still suspended) when the device cannot be reset yet.
    bool resetDevice();
    i32 getMachineClass() const { return machineClass; }

    // Releases the drawing resources; the renderer stays.
    void releaseGraphics();
    // Removes the message handler from the window, shuts the renderer down and ends the
    // graphics side.
    void stopGraphics();

    // The display mode named by the current profile's video script.
    bool readProfileDisplayMode(DisplayModeRecord& record) const;

    // Machine class from clock (MHz) and physical memory (megabytes; valid = the query
    // answered): 1 low, 2 medium, 3 high.
    static i32 machineClassFor(i32 clockMHz, bool memoryValid, u32 memoryMegabytes);

private:
    // The graphics side, made when the start-up first needs it.
    GraphicsSide& startedSide();
    bool startRenderer(platform::win32::Window* window, const vesk::tyr3::rend::DisplayModeRecord& mode);

    Setup& setup;
    bool fullscreen;
    i32 machineClass = 1;
    bool suspended = false;
    bool rendererReady = false;
    // The graphics side this object made (a test may make its own).
    GraphicsSide* ownSide = nullptr;
};

// The application's handler of window messages (focus, characters, key presses).
std::int64_t windowMessageCallback(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam);
} // namespace kv
