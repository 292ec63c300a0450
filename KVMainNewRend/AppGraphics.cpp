/*
 * Runs the game window and drives the graphics from start-up to shutdown. AppWindow offers each
 * window message to its handlers in turn and then to the platform default. AppGraphics works
 * through a GraphicsSide, which the start-up steps make on demand and renderFrame merely looks up,
 * doing without it when there is none. initWindowAndRenderer chooses the display mode, opens the
 * window and starts the renderer; a dedicated run skips the window. The rendererReady flag tells
 * stopGraphics whether there is a renderer to stop.
 */
#include "KVMainNewRend/AppGraphics.h"

#include "KVMainNewRend/CpuInfo.h"
#include "KVMainNewRend/GraphicsSide.h"
#include "KVMainNewRend/SettingsPaths.h"
#include "KVMainNewRend/Setup.h"

#include "console/IConsole.h"
#include "foundation/Log.h"
#include "io/FileHandle.h"
#include "io/FileManager.h"
#include "platform/win32/DisplayModes.h"
#include "platform/win32/MessagePump.h"
#include "platform/win32/Registry.h"
#include "platform/win32/SystemInfo.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace kv
{
using namespace vesk::tyr3;
namespace pw = platform::win32;

AppWindow::AppWindow()
{
    // The procedure captures this, so an AppWindow must stay at its address while its window can
    // deliver messages.
    window.setProcedure(
        [this](pw::Window& w, const pw::WindowMessage& m) -> std::int64_t
        {
            // A copy: a handler may remove itself.
            const std::vector<WindowMessageHandler> current = handlers;
            // The first non-zero answer ends the handling, for WM_DESTROY too: the quit message is
            // then not posted.
            for (WindowMessageHandler handler : current)
                if (std::int64_t result = handler(m.message, m.wParam, m.lParam)) return result;
            if (m.message == pw::WM_DESTROY)
            {
                pw::postQuitMessage(0);
                return 0;
            }
            return w.defaultProcedure(m);
        });
}

AppWindow::~AppWindow() = default;

bool AppWindow::open(const std::string& title, int width, int height, bool fullScreen, bool hideCursor)
{
    if (!window.open(title, width, height, fullScreen, hideCursor))
    {
        KV_LOG_AT(LogLog) << "window: " << window.lastError();
        return false;
    }
    window.show(true);
    window.setForeground();
    return true;
}

void AppWindow::destroy()
{
    window.destroy();
}

void AppWindow::show(bool visible)
{
    window.show(visible);
    if (visible) window.setFocus();
}

void AppWindow::setForeground()
{
    window.setForeground();
}

void AppWindow::setFocus()
{
    window.setFocus();
}

bool AppWindow::hasFocus() const
{
    return window.isOpen() && window.hasFocus();
}

bool AppWindow::isActive() const
{
    return window.isOpen() && window.isActive();
}

bool AppWindow::isOpen() const
{
    return window.isOpen();
}

void AppWindow::setMessageHandler(WindowMessageHandler handler)
{
    // A handler added twice is called twice for a message it leaves unhandled, until
    // removeMessageHandler takes out both entries.
    if (handler) handlers.push_back(handler);
}

void AppWindow::removeMessageHandler(WindowMessageHandler handler)
{
    handlers.erase(std::remove(handlers.begin(), handlers.end(), handler), handlers.end());
}

AppGraphics::AppGraphics(Setup& owner, bool nullDevice) : setup(owner), fullscreen(!nullDevice) {}

AppGraphics::~AppGraphics()
{
    // Deletes the side only if it was made here and is still the current one; after stopGraphics
    // ownSide is null and nothing is left to do.
    if (ownSide && graphicsSide() == ownSide) delete ownSide;
    ownSide = nullptr;
}

GraphicsSide& AppGraphics::startedSide()
{
    // The GraphicsSide constructor has to make the new object the one graphicsSide() answers,
    // because the next line dereferences that answer. A side that exists already is used but not
    // owned.
    if (!graphicsSide()) ownSide = new GraphicsSide(setup);
    return *graphicsSide();
}

bool AppGraphics::createTextureHandlers()
{
    return startedSide().createTextureHandlers();
}

bool AppGraphics::createShaderHandler()
{
    return startedSide().createShaderHandler();
}

i32 AppGraphics::machineClassFor(i32 clockMHz, bool memoryValid, u32 memoryMegabytes)
{
    // The clock raises the class and too little memory takes it back to 1: 1400 MHz with 512 MB
    // gives 3, 1000 MHz gives 2, exactly 780 MHz stays at 1, and 1400 MHz with 249 MB gives 1.
    i32 result = 1;
    if (clockMHz > 780) ++result;
    if (clockMHz > 1380) ++result;
    if (!memoryValid || memoryMegabytes < 250) result = 1;
    return result;
}

bool AppGraphics::initWindowAndRenderer()
{
    // Machine class from the processor clock and the physical memory (saturated to 32 bits).
    pw::MemoryStatus memory;
    const bool memoryValid = pw::globalMemoryStatus(memory);
    // Saturating before the shift makes 8 GB count as 4095 MB, far above the 250 MB limit of
    // machineClassFor.
    const u64 megabytes = std::min<u64>(memory.totalPhysical, 0xffffffffu) >> 20;
    detectCpu();
    machineClass = machineClassFor(cpuInfo().clock, memoryValid, u32(megabytes));
    pw::disableInputMethodEditor();

    delete setup.window;
    // Cleared at once, because a dedicated run returns below without making a new window and would
    // leave a dangling pointer.
    setup.window = nullptr;
    suspended = false;
    std::string result;
    if (setup.dedicated)
    {
        io::mainConsole->run("Settings/VideoDefault.con", io::ScriptArguments{}, result);
        return initHeadlessRenderer();
    }
    setup.window = new AppWindow;

    // The marker that a game window was opened in this profile.
    pw::Registry& registry = pw::Registry::user();
    pw::RegistryKey software, initiated;
    // A registry failure is ignored; the start-up goes on without the marker.
    if (registry.openKey(pw::RegistryKey::currentUser(), "SOFTWARE", software) == pw::RegistryResult::Success)
        registry.createKey(software, "Korvath 2031\\Initiated", initiated);

    io::mainConsole->run("Settings/VideoDefault.con", io::ScriptArguments{}, result);

    DisplayModeRecord mode;
    if (!readProfileDisplayMode(mode))
    {
        // Without a usable profile mode the record's defaults apply, 800x600 at 32 bits, and only
        // the windowed flag follows the fullscreen setting.
        mode = DisplayModeRecord();
        mode.windowed = !fullscreen;
    }
    int width = int(mode.width), height = int(mode.height);
    if (!mode.windowed)
    {
        // A full-screen window covers the desktop whatever the profile says: with a 1024x768 mode
        // on a 1920x1080 desktop the window is 1920x1080, while the renderer still gets 1024x768.
        // If the query fails, the window takes the mode's size.
        pw::DisplayMode desktop;
        if (pw::getDesktopDisplayMode(desktop))
        {
            width = int(desktop.width);
            height = int(desktop.height);
        }
    }
    if (!setup.window->open(versionText, width, height, !mode.windowed, !setup.dedicated))
    {
        KV_LOG_ERROR << "Error opening window: " << setup.window->platformWindow().lastError();
        return false;
    }
    // Added only after the window has opened, so messages sent during the opening do not reach
    // windowMessageCallback.
    setup.window->setMessageHandler(&windowMessageCallback);

    const rend::DisplayModeRecord record{mode.width, mode.height, mode.bitsPerPixel, mode.refreshRate,
                                         u8(mode.windowed ? 1 : 0)};
    if (!startRenderer(&setup.window->platformWindow(), record))
    {
        KV_LOG_ERROR << "Error initializing renderer";
        return false;
    }
    return true;
}

bool AppGraphics::startRenderer(platform::win32::Window* window, const rend::DisplayModeRecord& mode)
{
    // Remembered for stopGraphics, which must not stop a renderer whose start failed.
    rendererReady = startedSide().initRenderer(window, mode);
    return rendererReady;
}

// A dedicated server opens no window and no graphics context: the null renderer starts alone.
bool AppGraphics::initHeadlessRenderer()
{
    KV_LOG_AT(LogLog) << "Dedicated server: no window, null renderer";
    if (!startRenderer(nullptr, rend::DisplayModeRecord{}))
    {
        KV_LOG_ERROR << "Error initializing renderer";
        return false;
    }
    return true;
}

bool AppGraphics::createShadowGenerator()
{
    return startedSide().createShadowGenerator();
}

bool AppGraphics::createDecalManager()
{
    return startedSide().createDecalManager();
}

bool AppGraphics::createPatchSubShaderBuilder()
{
    return startedSide().createPatchSubShaderBuilder();
}

void AppGraphics::createConsoleBand()
{
    startedSide().createConsoleBand();
}

bool AppGraphics::createObjectDrawer()
{
    return startedSide().createObjectDrawer();
}

bool AppGraphics::createFonts()
{
    // Missing fonts are no failure in a run without graphics, so the start-up can go on.
    if (!setup.graphicsEnabled) return true;
    return startedSide().createFonts();
}

bool AppGraphics::renderFrame()
{
    GraphicsSide* side = graphicsSide();
    // A suspended frame counts as drawn, as does one without a graphics side; false is left for a
    // frame that the side itself reports as dropped.
    if (isSuspended())
    {
        if (side) side->updateVideo(); // pauses a playing video
        return true;
    }
    return !side || side->renderFrame();
}

void AppGraphics::prepareExtrapolatedFrame()
{
    if (GraphicsSide* side = graphicsSide()) side->prepareExtrapolatedFrame();
}

void AppGraphics::paintConsoleWindow()
{
    // Makes the graphics side if there is none yet, so the text screen can be painted before any
    // other step has made it.
    startedSide().paintTextWindow(true);
}

void AppGraphics::paintStatisticsWindow()
{
    startedSide().paintTextWindow(false);
}

void AppGraphics::queueVideo(const std::string& file, float minimumSeconds)
{
    GraphicsSide* side = graphicsSide();
    if (!setup.graphicsEnabled || !side) return;
    // Only the front video is compared; a file waiting further back in the queue does not stop a
    // second entry.
    const std::string* front = side->frontVideo();
    if (front && *front == file) return;
    io::FileManager* files = io::fileManager();
    if (!files || !files->exists(file))
    {
        KV_LOG_AT(LogWarning) << "video " << file << " not queued: no such file";
        return;
    }
    side->queueVideo(file, minimumSeconds);
}

bool AppGraphics::hasQueuedVideo() const
{
    const GraphicsSide* side = graphicsSide();
    return side && side->hasQueuedVideo();
}

bool AppGraphics::isSuspended() const
{
    const GraphicsSide* side = graphicsSide();
    // The side's own flag wins; the local one answers only while no side exists.
    return side ? side->suspended : suspended;
}

void AppGraphics::setSuspended(bool on)
{
    suspended = on;
    if (GraphicsSide* side = graphicsSide()) side->setSuspended(on);
}

bool AppGraphics::resetDevice()
{
    GraphicsSide* side = graphicsSide();
    // Leaving here keeps the graphics suspended, so the caller can try again later. With no side
    // there is no device to reset and the call succeeds.
    if (side && !side->resetDevice()) return false;
    setSuspended(false);
    return true;
}

void AppGraphics::releaseGraphics()
{
    if (GraphicsSide* side = graphicsSide()) side->releaseGraphics();
}

void AppGraphics::stopGraphics()
{
    // Taken off first, so that messages arriving during the shutdown no longer reach the callback.
    if (setup.window) setup.window->removeMessageHandler(&windowMessageCallback);
    GraphicsSide* side = graphicsSide();
    if (side && rendererReady) side->stopGraphics();
    rendererReady = false;
    // A side made elsewhere is stopped above but not deleted. When both pointers are null the
    // delete does nothing.
    if (side == ownSide) delete ownSide;
    ownSide = nullptr;
}

// Scans the script as text instead of running it. The record is written only when a valid mode is
// found, so it keeps its old values on false.
bool AppGraphics::readProfileDisplayMode(DisplayModeRecord& record) const
{
    auto readLines = [](const std::string& path, std::vector<std::string>& lines)
    {
        std::string text;
        if (!readWholeFile(resolveReadPath(path), text)) return false;
        lines = splitLines(text);
        return true;
    };

    std::string profile;
    if (!readCurrentProfileName(profile)) return false;

    std::vector<std::string> lines;
    if (!readLines("Settings/Profiles/" + profile + "/Video.con", lines)) return false;
    for (const std::string& line : lines)
    {
        int width = 0, height = 0, depth = 0;
        // The command must start the line, since an indented one does not match. For
        // "game.setDisplayMode 1024 768 32 60" the three numbers are read and the rest is ignored.
        if (std::sscanf(line.c_str(), "game.setDisplayMode %d %d %d", &width, &height, &depth) != 3) continue;
        // The first matching line decides: a zero or negative value ends the search even if a
        // valid line follows.
        if (width <= 0 || height <= 0 || depth <= 0)
        {
            KV_LOG_AT(LogLog) << "profile " << profile << ": display mode " << width << "x" << height << "x"
                              << depth << " ignored";
            return false;
        }
        record.width = u32(width);
        record.height = u32(height);
        record.bitsPerPixel = u32(depth);
        record.refreshRate = 0;
        record.windowed = !fullscreen;
        return true;
    }
    return false;
}
} // namespace kv
