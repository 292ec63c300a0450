// The effects drawn around the world's objects: the sky before them, the weather and the
// lens flares after them, and the sun light direction the world reads. The effects library
// installs its implementation when it is linked; without it nothing is drawn and there is
// no sun.
//
//   if (ISceneEffects* e = sceneEffects()) e->drawSky(view, frameTime);
#pragma once

#include "foundation/MathTypes.h"

namespace vesk::tyr3::rend
{
class IRenderView;
}

namespace vesk::tyr3::world
{
class ISceneEffects
{
public:
    virtual ~ISceneEffects() = default;

    // Advances the sky by the frame time and draws it for the view, before the world.
    virtual void drawSky(rend::IRenderView* view, float frameTime) = 0;
    // Moves and draws the weather, then the lens flares, after the world.
    virtual void drawAfterWorld(rend::IRenderView* view, float frameTime) = 0;
    // The sky's sun light direction (not normalised); false without a sky.
    virtual bool getSunLightDirection(Vec3& out) = 0;
    // The sky goes back to its state before a level built it (clouds, sky box, sun).
    virtual void clearSky() = 0;
};

// The installed effects, or null.
ISceneEffects* sceneEffects();
// Installs the effects (null removes them); answers the ones replaced.
ISceneEffects* setSceneEffects(ISceneEffects* effects);
} // namespace vesk::tyr3::world
