// The application settings behind the console objects `game`, `Console`, `Renderer` and
// `Hud`: small operations of the application that store a value, forward it to the graphics
// side, or carry a rule of their own (the game pause, the view distance and its effect on the
// AI, the world size, the team cameras before spawn).
//
//   AppSettingsConsole settings(*theSetup);
//   settings.setViewDistance(400.0f);   // console "game.viewDistance 400"
//   settings.toggleGamePause(true);     // stores the request; the frame loop's call carries it out
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <string>

namespace kv
{
class Setup;
class GraphicsSide;
using vesk::tyr3::f32;
using vesk::tyr3::i32;
using vesk::tyr3::u32;
using vesk::tyr3::Vec3;

// The world size of the level (4096 until a level sets it).
f32 worldSize();

class AppSettingsConsole
{
public:
    explicit AppSettingsConsole(Setup& setup);

    // First call stores the request, the next one (from the frame loop) pauses or resumes.
    void toggleGamePause(bool showText);
    void setViewDistance(f32 distance);
    f32 getViewDistance() const;
    void setWorldBorderFog(bool on);
    bool getWorldBorderFog() const;
    void setWorldSize(i32 size);
    i32 getWorldSize() const;
    // Teams below 1 count as team 1, above 2 as team 2.
    Vec3& getBeforeSpawnCameraPosition(i32 team);
    void setBeforeSpawnCameraPosition(i32 team, const Vec3& position);
    // The full-screen setting; always false with the null renderer.
    void setFullScreen(bool on);
    bool getFullScreen() const;
    // The billboard pictures of every tree template the world's objects use (console
    // "game.createBillboards").
    void createBillboards();
    // Stores the video page's environment-map switch; off turns every mesh's reflection off.
    void setEnvironmentMaps(bool on);
    void setEngineSpeed(f32 factor);
    f32 getEngineSpeed() const;
    // Working set, peak, page faults, page-file use and its peak (sizes in kilobytes); the
    // outputs stay as they were when the query is not available.
    void getProcessMemoryInfo(u32& workingSet, u32& peakWorkingSet, u32& pageFaults, u32& pageFileUsage,
                              u32& peakPageFileUsage) const;

    // The game state saved by the last pause.
    static i32 savedGameState;

private:
    GraphicsSide* graphics() const;
    Setup& setup;
};
} // namespace kv
