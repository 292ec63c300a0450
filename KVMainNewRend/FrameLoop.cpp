#include "KVMainNewRend/FrameLoop.h"

#include "KVMainNewRend/AppGraphics.h"
#include "KVMainNewRend/AppSettingsConsole.h"
#include "KVMainNewRend/FramePacing.h"
#include "KVMainNewRend/GraphicsSide.h"
#include "KVMainNewRend/services/GameService.h"
#include "KVMainNewRend/services/InputService.h"
#include "KVMainNewRend/services/MenuService.h"
#include "KVMainNewRend/services/MeshRenderingService.h"
#include "KVMainNewRend/services/SoundService.h"
#include "KVMainNewRend/services/ToolService.h"
#include "KVMainNewRend/services/WorldSceneService.h"

#include "ENGINE/RendPCDX8/SubShaderBuilderInterfaces.h"
#include "console/IConsole.h"
#include "console/RemoteConsoleServices.h"
#include "foundation/Log.h"
#include "foundation/SharedHelpers.h"
#include "foundation/Timer.h"
#include "io/FileChangeManager.h"
#include "io/FileManager.h"
#include "io/InputDeviceManager.h"
#include "platform/win32/MessagePump.h"
#include "platform/win32/StopSignals.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace kv
{
using namespace vesk::tyr3;
namespace pw = platform::win32;

namespace
{
FrameClock clockFunction = nullptr;
FrameSleeper sleeperFunction = nullptr;
// Stepped frames: the frame clock stands still within a frame and moves on by one input tick
// from frame to frame (`steppedClock`); the frames are paced on the clock's source, whose time
// the last one started at is `lastSourceStart`. Both start at the first stepped frame (the
// switch comes before the program's clocks run).
bool steppedFrames = false;
bool steppedStarted = false;
f64 steppedClock = 0.0;
f64 lastSourceStart = 0.0;

f64 sourceClock()
{
    return clockFunction ? clockFunction() : getTime();
}

// The menus alone (no game, no level shown) draw at most this many frames a second while no
// input comes; an input event starts the next frame at once.
constexpr f64 MenuIdleFps = 30.0;

// Returns at the deadline on the program's clock, or earlier once a window message (input)
// waits; without an event queue (headless) it sleeps to the deadline.
void waitForMessageUntil(f64 deadline)
{
    const f64 now = getTime();
    if (!(deadline > now)) return;
    if (!pw::waitMessage(int(std::ceil((deadline - now) * 1000.0)))) sleepUntil(deadline);
}

void acquireInput(const Setup& setup)
{
    io::InputDeviceManager* devices = io::inputDeviceManager();
    if (!devices) return;
    if (setup.window && setup.window->isActive())
        devices->acquire(0xFFFFFFFFu);
    else
        devices->unacquire(0xFFFFFFFFu);
}

// Sleeps until the frame clock's source reaches the deadline.
void sleepUntilFrameTime(f64 deadline)
{
    (sleeperFunction ? sleeperFunction : &sleepUntil)(deadline);
}
} // namespace

bool isConsoleToggleCharacter(u8 c)
{
    // The toggle key's character on the keyboards it sits on: the section sign, or the
    // grave accent of the key below Escape.
    return c == 0xA7 || c == '`';
}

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
    steppedFrames = false;
}

f64 frameClock()
{
    return steppedFrames && steppedStarted ? steppedClock : sourceClock();
}

void setSteppedFrames(bool on)
{
    if (on && !steppedFrames) steppedStarted = false;
    steppedFrames = on;
}

bool areFramesStepped()
{
    return steppedFrames;
}

bool takeSteppedFramesFromEnvironment()
{
    const char* text = std::getenv(SteppedFramesVariable);
    if (!text || !*text || std::string(text) == "0") return false;
    if (std::string(text) != "1")
    {
        KV_LOG_AT(LogWarning) << SteppedFramesVariable << " \"" << text
                              << "\" is neither 0 nor 1: the frames keep the clock's pace";
        return false;
    }
    setSteppedFrames(true);
    KV_LOG_PROGRESS << "Stepped frames: an input tick each, as many a second as Renderer.lockFps allows";
    return true;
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
    if (pw::takeStopRequest())
    {
        // SIGTERM or SIGINT: the same orderly end as a quit.
        KV_LOG_AT(LogLog) << "Stop signal received: quitting";
        quitRequested = true;
        return;
    }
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
    // The window is back after the device was lost: reset the device and resume drawing.
    if (window)
    {
        window->show(true);
        window->setForeground();
    }
    graphics->resetDevice();
}

void Setup::stepRemoteConsole()
{
    if (remoteConsoleStarted) remoteConsoleHost().update();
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
    std::vector<std::string> due;
    for (auto it = delayedScripts.begin(); it != delayedScripts.end();)
    {
        if (i32(frameNumber - it->frame) >= 0)
        {
            due.push_back(it->file);
            it = delayedScripts.erase(it);
        }
        else
            ++it;
    }
    for (const std::string& file : due)
        runSettingsScript(file);
}

void Setup::tickSound(f32 elapsed)
{
    if (!soundStarted || elapsed == 0.0f) return;
    soundTimeGathered += elapsed;
    if (soundTimeGathered < soundUpdateInterval) return;
    soundSystem().updateSound(soundTimeGathered);
    soundTimeGathered = 0.0f;
}

void Setup::setSoundUpdateFrequency(f32 frequency)
{
    // 0: an interval no frame time reaches.
    soundUpdateInterval = frequency == 0.0f ? std::numeric_limits<f32>::max() : 1.0f / frequency;
}

f32 Setup::getSoundUpdateFrequency() const
{
    return soundUpdateInterval == 0.0f ? 0.0f : 1.0f / soundUpdateInterval;
}

bool Setup::runFrame()
{
    FrameLoopState& state = frameLoopState();

    pumpMessages();
    stepRemoteConsole();
    if (quitRequested) return false;

    if (graphics && graphics->hasQueuedVideo())
    {
        const f64 now = frameClock();
        frameTime = std::max(0.01f, f32((now - state.lastVideoFrameEnd) * timeScale));
        state.lastVideoFrameEnd = now;
        if (graphicsEnabled) graphics->renderFrame();
        return true;
    }

    // Pacing: frames start no closer together than 1 / lockFps. Stepped, on the clock's
    // source, each frame an input tick on the frame clock: the game runs at lockFps ticks a
    // second, as far as the machine keeps up.
    const f64 minimumFrame = lockFps > 0.0f ? 1.0 / lockFps : 0.0;
    if (steppedFrames)
    {
        if (!steppedStarted)
        {
            steppedClock = lastSourceStart = sourceClock();
            steppedStarted = true;
        }
        waitForFrameStart(lastSourceStart, minimumFrame, &sourceClock, &sleepUntilFrameTime);
        lastSourceStart = sourceClock();
        steppedClock += tickLength;
    }
    else
        waitForFrameStart(state.lastFrameStart, minimumFrame, &frameClock, &sleepUntilFrameTime);
    // Menus alone wait for input or their next frame instead of drawing as fast as the lock
    // lets them (a clock of the tests' own leaves it out).
    if (menu && !dedicated && !clockFunction && !currentGame() && !showingLevelAlone())
        waitForMessageUntil(state.lastFrameStart + 1.0 / MenuIdleFps);
    state.lastFrameStart = frameClock();

    if (menu) menu->updateConfirmations();
    postSpawnCounter = std::clamp(postSpawnCounter, 0, 5);
    acquireInput(*this);
    handleInput();
    toolHandler().startWaitingTerrainEditor();
    if (!consoleOpen && !localPlayers.empty() && toolHandler().isTerrainEditorActive())
    {
        toolHandler().updateTerrainEditor();
        // The editor has the screen and the mouse: a spawn screen would cover its view.
        if (menu) menu->closeSpawnScreen();
        // The world's camera stands where the player looks from: the editor's camera starts there.
        IGameService* game = currentGame();
        IPlayer* first = game ? game->getPlayer(localPlayers.front()) : nullptr;
        if (Mat4 camera; first && first->getCameraMatrix(frameTime, camera)) worldScene().placeCamera(camera);
    }

    IGameService* game = currentGame();
    if (game)
    {
        const f64 t0 = frameClock();
        if (pendingTicks != 0 && graphics) graphics->prepareExtrapolatedFrame();
        if (pendingTicks > 0 || game->isServer()) game->update(pendingTicks, tickLength);
        if (pendingTicks > 0) state.gameUpdateTime = f32(frameClock() - t0);
    }

    const f64 now = frameClock();
    frameTime = f32((now - state.lastFrameEnd) * timeScale);

    // The game's update may have ended the game.
    game = currentGame();
    const i32 gameState = game ? game->getState() : -1;
    if (graphicsEnabled)
    {
        meshRendering().advanceTrees(frameTime);
        if (rend::IPatchSubShaderBuilder* water = patchTerrainBuilder()) water->setFrameTime(frameTime);
        if (game && gameState != GameStateNoNameTags && nameTags) nameTags->update(frameTime);
    }
    else if (graphics)
    {
        if (consoleOpen)
            graphics->paintConsoleWindow();
        else
            graphics->paintStatisticsWindow();
    }

    if (graphicsEnabled && graphics && !graphics->renderFrame()) return !quitRequested;
    state.lastFrameEnd = now;

    tickSound(frameTime);
    // Without a game the objects a script placed still step (the grid takes them in).
    if (!game || gameState != GameStatePaused) worldScene().updateObjects(frameTime);

    if (io::FileManager* files = io::fileManager()) files->update();
    if (io::FileChangeManager* changes = io::fileChangeManager()) changes->update();

    if (consoleOpen)
    {
        u8 c = 0;
        while (characterQueue().pop(c))
        {
            if (c == 0) break;
            if (isConsoleToggleCharacter(c)) continue;
            io::mainConsole->handleKey(c);
        }
        if (quitRequested) return false;
    }

    ++frameNumber;
    runDelayedScripts();

    game = currentGame();
    if (!game || game->getPlayerCount() == 0) sleepMilliseconds(3);

    // The request stored by the console's pause toggle is carried out here.
    if (pauseToggleRequested)
    {
        AppSettingsConsole(*this).toggleGamePause(pauseToggleShowText);
        pauseToggleRequested = false;
    }
    return !quitRequested;
}
} // namespace kv
