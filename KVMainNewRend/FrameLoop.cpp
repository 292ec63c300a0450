#include "KVMainNewRend/FrameLoop.h"

#include "KVMainNewRend/AppGraphics.h"
#include "KVMainNewRend/FramePacing.h"

#include "console/IConsole.h"
#include "foundation/Log.h"
#include "foundation/SharedHelpers.h"
#include "foundation/Timer.h"
#include "io/FileChangeManager.h"
#include "io/FileManager.h"
#include "io/InputDeviceManager.h"
#include "platform/win32/MessagePump.h"

namespace kv
{
using namespace vesk::tyr3;
namespace pw = platform::win32;

namespace
{
FrameClock clockFunction = nullptr;
FrameSleeper sleeperFunction = nullptr;

// Game state in which the name tags are not advanced, and the paused state.
constexpr i32 GameStateNoNameTags = 6;
constexpr i32 GameStatePaused = 4;

void acquireInput(const Setup& setup)
{
    io::InputDeviceManager* devices = io::inputDeviceManager();
    if (!devices) return;
    if (setup.window && setup.window->isActive())
        devices->acquire(0xFFFFFFFFu);
    else
        devices->unacquire(0xFFFFFFFFu);
}
} // namespace

CharacterQueue& characterQueue()
{
    static CharacterQueue queue;
    return queue;
}

FrameLoopState& frameLoopState()
{
    static FrameLoopState state;
    return state;
}

void setFrameClock(FrameClock clock)
{
    clockFunction = clock;
}

f64 frameClock()
{
    return clockFunction ? clockFunction() : getTime();
}

void setFrameSleeper(FrameSleeper sleeper)
{
    sleeperFunction = sleeper;
}

std::int64_t windowMessageCallback(std::uint32_t message, std::uint64_t wParam, std::int64_t /*lParam*/)
{
    FrameLoopState& state = frameLoopState();
    switch (message)
    {
    case pw::WM_SIZE:
        if (wParam != pw::SIZE_MINIMIZED && wParam != pw::SIZE_MAXHIDE) state.focusRegained = true;
        return 0;
    case pw::WM_SETFOCUS:
        state.focusRegained = true;
        return 0;
    case pw::WM_INPUTLANGCHANGEREQUEST:
        return 1;
    case pw::WM_KEYDOWN:
        state.keyPressed = true;
        return 0;
    case pw::WM_CHAR:
        characterQueue().push(u8(wParam & 0xFF));
        return 0;
    default:
        return 0;
    }
}

void Setup::onConsoleQuit()
{
    if (theSetup) theSetup->quitRequested = true;
}

void Setup::pumpMessages()
{
    FrameLoopState& state = frameLoopState();
    const bool watchFocus = graphics && graphics->isFullscreen() && graphicsEnabled;
    pw::WindowMessage message;
    while (pw::peekMessage(message, true))
    {
        if (message.message == pw::WM_QUIT)
        {
            if (graphics) graphics->setSuspended(true);
            quitRequested = true;
            return;
        }
        if (watchFocus)
        {
            const bool activation =
                (message.message == pw::WM_ACTIVATEAPP || message.message == pw::WM_ACTIVATE) &&
                message.wParam != 0;
            const bool sized = message.message == pw::WM_SIZE && message.wParam != pw::SIZE_MINIMIZED &&
                               message.wParam != pw::SIZE_MAXHIDE;
            if (message.message == pw::WM_PAINT || activation || sized) state.focusRegained = true;
        }
        pw::translateMessage(message);
        pw::dispatchMessage(message);
    }
    if (!state.focusRegained) return;
    state.focusRegained = false;
    if (!graphics || !graphics->isSuspended()) return;
    if (window)
    {
        window->show(true);
        window->setForeground();
    }
    if (auto reset = appHooks().renderer.resetDevice) reset();
    graphics->setSuspended(false);
}

void Setup::stepRemoteConsole()
{
    if (remoteConsoleStarted)
        if (auto update = appHooks().remoteConsole.update) update();
}

void Setup::serviceWindow()
{
    stepRemoteConsole();
    if (!window) return;
    pumpMessages();
    if (quitRequested)
    {
        shutdown(true);
        endProcess(ExitAborted);
    }
    acquireInput(*this);
}

void Setup::runScriptAfterFrames(i32 frames, const std::string& file)
{
    if (frames < 0) frames = 0;
    delayedScripts.push_back({frameNumber + u32(frames), file});
}

void Setup::runDelayedScripts()
{
    // Scripts may queue more scripts: take the due ones first.
    std::vector<DelayedScript> due;
    for (auto it = delayedScripts.begin(); it != delayedScripts.end();)
    {
        if (i32(frameNumber - it->frame) >= 0)
        {
            due.push_back(*it);
            it = delayedScripts.erase(it);
        }
        else
            ++it;
    }
    for (const DelayedScript& script : due)
        runSettingsScript(script.file);
}

bool Setup::runFrame()
{
    FrameLoopState& state = frameLoopState();
    AppHooks& hooks = appHooks();

    pumpMessages();
    stepRemoteConsole();
    if (quitRequested) return false;

    if (graphics && graphics->hasQueuedVideo())
    {
        const f64 now = frameClock();
        frameTime = std::max(0.01f, f32((now - state.lastVideoFrameEnd) * timeScale));
        state.lastVideoFrameEnd = now;
        if (graphicsEnabled) graphics->renderFrame(*this);
        return true;
    }

    // Pacing: frames start no closer together than 1 / lockFps.
    const f64 minimumFrame = lockFps > 0.0f ? 1.0 / lockFps : 0.0;
    waitForFrameStart(state.lastFrameStart, minimumFrame, &frameClock,
                      sleeperFunction ? sleeperFunction : &sleepSeconds);
    state.lastFrameStart = frameClock();

    if (menu && hooks.menu.updateConfirmations) hooks.menu.updateConfirmations(menu);
    acquireInput(*this);
    pendingTicks = hooks.input.handleInput ? hooks.input.handleInput(*this) : 0;

    const bool gameExists = hooks.game.exists && hooks.game.exists();
    if (gameExists)
    {
        const f64 t0 = frameClock();
        if (pendingTicks != 0 && graphics) graphics->prepareExtrapolatedFrame(*this);
        const bool server = hooks.game.isServer && hooks.game.isServer();
        if ((pendingTicks > 0 || server) && hooks.game.update) hooks.game.update(pendingTicks, tickLength);
        if (pendingTicks > 0) state.gameUpdateTime = f32(frameClock() - t0);
    }

    const f64 now = frameClock();
    frameTime = f32((now - state.lastFrameEnd) * timeScale);
    frameTimeHistory[frameTimeWrite % frameTimeCount] = frameTime;
    frameTimeWrite = (frameTimeWrite + 1) % frameTimeCount;

    const i32 gameState = gameExists && hooks.game.getState ? hooks.game.getState() : -1;
    if (graphicsEnabled)
    {
        if (hooks.renderer.advanceFrame) hooks.renderer.advanceFrame(frameTime);
        if (gameExists && gameState != GameStateNoNameTags && nameTags && hooks.menu.updateNameTags)
            hooks.menu.updateNameTags(nameTags, frameTime);
    }
    else if (graphics)
    {
        if (consoleOpen)
            graphics->paintConsoleWindow(*this);
        else
            graphics->paintStatisticsWindow(*this);
    }

    if (graphicsEnabled && graphics && !graphics->renderFrame(*this)) return !quitRequested;
    state.lastFrameEnd = now;

    if (hooks.sound.update) hooks.sound.update(frameTime);
    if (gameExists && gameState != GameStatePaused && hooks.game.updateObjects)
        hooks.game.updateObjects(frameTime);

    if (io::FileManager* files = io::fileManager()) files->update();
    if (io::FileChangeManager* changes = io::fileChangeManager()) changes->update();

    if (consoleOpen)
    {
        u8 c = 0;
        while (characterQueue().pop(c))
        {
            if (c == 0) break;
            if (c == 0xA7) continue; // the console's own toggle key
            io::mainConsole->handleKey(c);
        }
        if (quitRequested) return false;
    }
    else if (hooks.game.placeCamera)
    {
        hooks.game.placeCamera(*this);
    }

    ++frameNumber;
    runDelayedScripts();

    const bool players = hooks.game.hasPlayers && hooks.game.hasPlayers();
    if (!players) sleepMilliseconds(3);

    if (pauseToggleRequested)
    {
        pauseToggleRequested = false;
        if (hooks.game.toggleGamePause) hooks.game.toggleGamePause(*this, pauseToggleShowText);
    }
    return !quitRequested;
}
} // namespace kv
