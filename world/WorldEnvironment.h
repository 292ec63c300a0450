// What the world reads of its surroundings beside the terrain (NullTerrain.h): the
// sky's sun, the game's pause, the soldiers' speech language, and the render view being drawn. The program
// installs an environment that asks the sky and the game; until then (and in tests that install none) the
// null environment answers: no sun and a running game.
//
//   ScopedWorldEnvironment env(&testEnvironment);
//   if (worldEnvironment().isGamePaused()) ...
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <string>

namespace vesk::tyr3::rend
{
class IRenderView;
}

namespace vesk::tyr3::world
{
class IWorldEnvironment
{
public:
    virtual ~IWorldEnvironment() = default;

    // The sky's sun light direction (not normalised); zero without a sky.
    virtual Vec3 getSunLightDirection() = 0;
    virtual bool isGamePaused() = 0;
    // Where a team's view waits before its players spawn (teams 1 and 2).
    virtual Vec3 getBeforeSpawnCameraPosition(i32) { return {}; }
    // The speech language of a soldier template's army, from the menu host; false while
    // there is no menu host.
    virtual bool getVoiceLanguage(const std::string&, std::string&) { return false; }
};

// The installed environment, or the null one.
IWorldEnvironment& worldEnvironment();
// Null puts the null environment back; answers the one it replaced.
IWorldEnvironment* setWorldEnvironment(IWorldEnvironment* environment);

class ScopedWorldEnvironment
{
public:
    explicit ScopedWorldEnvironment(IWorldEnvironment* environment)
        : previous(setWorldEnvironment(environment))
    {
    }
    ~ScopedWorldEnvironment() { setWorldEnvironment(previous); }
    ScopedWorldEnvironment(const ScopedWorldEnvironment&) = delete;
    ScopedWorldEnvironment& operator=(const ScopedWorldEnvironment&) = delete;

private:
    IWorldEnvironment* previous;
};

// The render view being drawn (no reference; null when none): set by the frame render
// around the drawing of each view, read by the visibility query and the priorities.
rend::IRenderView* currentRenderView();
void setCurrentRenderView(rend::IRenderView* view);

// 1 while the frame render draws the main view's objects, else 0; level-of-detail
// selectors read it.
extern u32 worldDrawInProgress;
} // namespace vesk::tyr3::world
