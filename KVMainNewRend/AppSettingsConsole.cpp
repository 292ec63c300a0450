/*
 * Carries out the engine settings that console members read and write, passing each to the setup
 * object, the graphics side or a service. Most state lives in those places, so an
 * AppSettingsConsole can be made for a single call; the world size and the saved game state are
 * static for the same reason. Several settings have to work without a graphics side, menu or game,
 * and then skip that part or answer a default.
 */
#include "KVMainNewRend/AppSettingsConsole.h"

#include "KVMainNewRend/AppGraphics.h"
#include "KVMainNewRend/FramePacing.h"
#include "KVMainNewRend/GraphicsSide.h"
#include "KVMainNewRend/Setup.h"
#include "KVMainNewRend/services/GameService.h"
#include "KVMainNewRend/services/MenuService.h"
#include "KVMainNewRend/services/MeshRenderingService.h"
#include "KVMainNewRend/services/SoundService.h"
#include "KVMainNewRend/services/WorldSceneService.h"

#include "ENGINE/RendPCDX8/RendererModule.h"
#include "ENGINE/RendPCDX8/StandardMeshSubShaderBuilder.h"
#include "foundation/Log.h"
#include "platform/win32/SystemInfo.h"

#include <algorithm>

namespace kv
{
using namespace vesk::tyr3;

namespace
{
f32 worldSizeFloat = 4096.0f;
i32 worldSizeInt = 4096;
} // namespace

// The state to return to after a pause. Pause and resume may come through different
// AppSettingsConsole objects, so it cannot be an ordinary member.
i32 AppSettingsConsole::savedGameState = 0;

f32 worldSize()
{
    return worldSizeFloat;
}

AppSettingsConsole::AppSettingsConsole(Setup& owner) : setup(owner) {}

// Looked up on each call instead of being kept, so a side made or ended in between is noticed;
// callers must check for null.
GraphicsSide* AppSettingsConsole::graphics() const
{
    return graphicsSide();
}

// Works in two calls: the first only records the request and its showText, a later one carries it
// out. The showText of that later call is ignored.
void AppSettingsConsole::toggleGamePause(bool showText)
{
    IGameService* game = currentGame();
    if (!game || !game->isServer()) return;
    const i32 state = game->getState();
    if (state == GameStateDebriefing) return;
    if (!setup.pauseToggleRequested)
    {
        setup.pauseToggleRequested = true;
        setup.pauseToggleShowText = showText;
        return;
    }
    // Returns with the request still pending, so a later call in another state can carry it out.
    if (state == 3) return;
    setup.pauseToggleRequested = false;
    if (state == GameStatePaused)
    {
        if (setup.menu) setup.menu->hidePauseText();
        game->setState(savedGameState);
        // The menu's volume is a percentage: 80 becomes 0.8. Without a menu the sound returns at
        // full volume.
        const f32 volume = setup.menu ? f32(setup.menu->getMasterVolume()) * 0.01f : 1.0f;
        soundSystem().setVolumeGroup("Default", volume);
        return;
    }
    if (setup.menu && setup.pauseToggleShowText) setup.menu->showPauseText();
    // Saved before the state changes, since resuming sets exactly this value again.
    savedGameState = state;
    game->setState(GameStatePaused);
    soundSystem().setVolumeGroup("Default", 0.0f);
}

void AppSettingsConsole::setViewDistance(f32 d)
{
    // The menu remembers the distance even when there is no graphics side to apply it.
    if (setup.menu) setup.menu->rememberViewDistance(d);
    GraphicsSide* side = graphics();
    if (!side) return;
    side->settings.setViewDistance(d, setup.localPlayers);
    side->settings.updateAiDistance();
}

f32 AppSettingsConsole::getViewDistance() const
{
    GraphicsSide* side = graphics();
    return side ? side->settings.getViewDistance() : 500.0f;
}

void AppSettingsConsole::setWorldBorderFog(bool on)
{
    GraphicsSide* side = graphics();
    if (!side) return;
    side->settings.cameraCheck = on;
    // Switching off applies the stored distance again, which also runs the menu and AI steps of
    // setViewDistance; switching on sets only the flag.
    if (!on) setViewDistance(side->settings.getViewDistance());
}

bool AppSettingsConsole::getWorldBorderFog() const
{
    GraphicsSide* side = graphics();
    return side && side->settings.cameraCheck;
}

void AppSettingsConsole::setWorldSize(i32 size)
{
    worldSizeFloat = f32(size);
    worldSizeInt = size;
    worldScene().initObjectGrid(f32(size));
}

i32 AppSettingsConsole::getWorldSize() const
{
    // Read back from the float, which holds whole numbers exactly up to 16777216.
    return i32(worldSizeFloat);
}

Vec3& AppSettingsConsole::getBeforeSpawnCameraPosition(i32 team)
{
    // Teams count from 1 and out-of-range numbers are clamped: 0 gives the first entry, 7 the
    // second. The reference lets the setter below write through it.
    return setup.beforeSpawnCamera[size_t(std::clamp(team, 1, 2) - 1)];
}

void AppSettingsConsole::setBeforeSpawnCameraPosition(i32 team, const Vec3& position)
{
    getBeforeSpawnCameraPosition(team) = position;
}

void AppSettingsConsole::setFullScreen(bool on)
{
    if (!setup.graphics) return;
    // The null device forces this off. Only the flag changes; a window already open keeps its
    // form.
    setup.graphics->setFullscreen(on && !rend::getNullDevice());
}

bool AppSettingsConsole::getFullScreen() const
{
    return setup.graphics && setup.graphics->isFullscreen();
}

void AppSettingsConsole::createBillboards()
{
    // The pictures are drawn: without graphics (a dedicated server) there is nothing to draw with.
    if (!setup.graphicsEnabled)
    {
        KV_LOG_AT(LogWarning)
            << "game.createBillboards: the program runs without graphics; no billboards are made";
        return;
    }
    meshRendering().createTreeBillboards();
}

void AppSettingsConsole::setEnvironmentMaps(bool on)
{
    setup.environmentMaps = on;
    rend::StandardMeshShader::setEnvMapsEnabled(on);
}

void AppSettingsConsole::setEngineSpeed(f32 factor)
{
    setup.timeScale = boundedEngineSpeed(factor, setup.timeScale);
}

f32 AppSettingsConsole::getEngineSpeed() const
{
    return setup.timeScale;
}

void AppSettingsConsole::getProcessMemoryInfo(u32& workingSet, u32& peakWorkingSet, u32& pageFaults,
                                              u32& pageFileUsage, u32& peakPageFileUsage) const
{
    platform::win32::ProcessMemoryInfo info;
    // On failure the outputs stay untouched, so the caller must give them starting values.
    if (!platform::win32::getProcessMemoryInfo(info)) return;
    // Sizes are turned from bytes into kilobytes, 52428800 becoming 51200; the page faults are a
    // plain count and are not divided.
    workingSet = u32(info.workingSetSize / 1024);
    peakWorkingSet = u32(info.peakWorkingSetSize / 1024);
    pageFaults = u32(info.pageFaultCount);
    pageFileUsage = u32(info.pagefileUsage / 1024);
    peakPageFileUsage = u32(info.peakPagefileUsage / 1024);
}
} // namespace kv
