#include "KVMainNewRend/AppSettingsConsole.h"

#include "KVMainNewRend/AppGraphics.h"
#include "KVMainNewRend/GraphicsSide.h"
#include "KVMainNewRend/Setup.h"

#include "ENGINE/RendPCDX8/RendererModule.h"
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

i32 AppSettingsConsole::savedGameState = 0;

AppSettingsServices& appSettingsServices()
{
    static AppSettingsServices services;
    return services;
}

f32 worldSize()
{
    return worldSizeFloat;
}

AppSettingsConsole::AppSettingsConsole(Setup& owner) : setup(owner) {}

GraphicsSide* AppSettingsConsole::graphics() const
{
    return graphicsSide();
}

void AppSettingsConsole::toggleGamePause(bool showText)
{
    const AppSettingsServices& s = appSettingsServices();
    const GraphicsServices& g = graphicsServices();
    if (!s.gameIsServer || !s.gameIsServer() || !g.gameState) return;
    const i32 state = g.gameState();
    if (state == 2) return;
    if (!setup.pauseToggleRequested)
    {
        setup.pauseToggleRequested = true;
        setup.pauseToggleShowText = showText;
        return;
    }
    if (state == 3) return;
    setup.pauseToggleRequested = false;
    if (state == GameStatePaused)
    {
        if (s.showPauseText) s.showPauseText(false);
        if (s.setGameState) s.setGameState(savedGameState);
        const f32 volume = s.masterVolumePercent ? s.masterVolumePercent() * 0.01f : 1.0f;
        if (s.setVolumeGroup) s.setVolumeGroup("Default", volume);
        return;
    }
    if (s.showPauseText) s.showPauseText(setup.pauseToggleShowText);
    savedGameState = state;
    if (s.setGameState) s.setGameState(GameStatePaused);
    if (s.setVolumeGroup) s.setVolumeGroup("Default", 0.0f);
}

void AppSettingsConsole::setViewDistance(f32 d)
{
    if (auto remember = appSettingsServices().rememberViewDistance) remember(d);
    GraphicsSide* side = graphics();
    if (!side) return;
    side->settings.setViewDistance(d, setup.localPlayers);
    const GraphicsServices& g = graphicsServices();
    if (g.gameExists && g.gameExists() && g.isAiLevel && g.isAiLevel() && g.setAiViewDistance)
        g.setAiViewDistance(aiViewDistanceFor(d, side->settings.getFogStart(), side->settings.getFogEnd()));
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
    if (auto grid = appSettingsServices().initObjectGrid) grid(f32(size));
}

i32 AppSettingsConsole::getWorldSize() const
{
    return i32(worldSizeFloat);
}

Vec3& AppSettingsConsole::getBeforeSpawnCameraPosition(i32 team)
{
    return setup.beforeSpawnCamera[size_t(std::clamp(team, 1, 2) - 1)];
}

void AppSettingsConsole::setBeforeSpawnCameraPosition(i32 team, const Vec3& position)
{
    getBeforeSpawnCameraPosition(team) = position;
}

void AppSettingsConsole::setFullScreen(bool on)
{
    if (!setup.graphics) return;
    setup.graphics->setFullscreen(on && !rend::getNullDevice());
}

bool AppSettingsConsole::getFullScreen() const
{
    return setup.graphics && setup.graphics->isFullscreen();
}

void AppSettingsConsole::setEngineSpeed(f32 factor)
{
    setup.timeScale = factor;
}

f32 AppSettingsConsole::getEngineSpeed() const
{
    return setup.timeScale;
}

void AppSettingsConsole::getProcessMemoryInfo(u32& workingSet, u32& peakWorkingSet, u32& pageFaults,
                                              u32& pageFileUsage, u32& peakPageFileUsage) const
{
    platform::win32::ProcessMemoryInfo info;
    if (!platform::win32::getProcessMemoryInfo(info)) return;
    workingSet = u32(info.workingSetSize / 1024);
    peakWorkingSet = u32(info.peakWorkingSetSize / 1024);
    pageFaults = u32(info.pageFaultCount);
    pageFileUsage = u32(info.pagefileUsage / 1024);
    peakPageFileUsage = u32(info.peakPagefileUsage / 1024);
}
} // namespace kv
