// A service interface of the program's shell (a higher library implements it and registers it in
// its slot). Implemented by `WorldObjectsScene` (world/WorldSceneLink.cpp).
//
// The world as the shell drives and draws it: the object manager, the object and geometry
// templates, the tree and water steps and the drawers of the scene (objects, terrain,
// shadows, trees, near objects), and the sky. The world library registers its
// implementation; without it the null scene keeps nothing, updates nothing and draws
// nothing, so frames show the clear colour and the overlays.
//
//   worldScene().updateObjects(frameTime);
//   worldScene().drawScene(view, settings, frameTime);     // the objects
//   worldScene().drawTerrain(view, TerrainPass::Ground);    // after the opaque meshes
#pragma once

#include "KVMainNewRend/SubsystemSlot.h"

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <vector>

namespace vesk::tyr3::rend
{
class IRenderView;
struct ViewFrustum;
} // namespace vesk::tyr3::rend

namespace vesk::tyr3::io
{
struct PlayerInputSnapshot;
} // namespace vesk::tyr3::io

namespace kv
{
using vesk::tyr3::f32;
using vesk::tyr3::u32;
using vesk::tyr3::Vec3;

class ViewObject;
class GraphicsSettings;

// The two drawing passes of the level's terrain in a view: the ground, and after the dynamic
// shadows the second pass (its water).
enum class TerrainPass
{
    Ground,
    Water
};

class IWorldSceneService
{
public:
    virtual ~IWorldSceneService() = default;

    // ---- start-up and shutdown
    // A dedicated server's world keeps no drawing data.
    virtual void setDedicated(bool on) = 0;
    // Spawn point, material and score managers, made after the registry's singletons.
    virtual void createWorldSingletons() = 0;
    // The sky of the ended game goes: its clouds, sky box and sun.
    virtual void clearSky() = 0;
    // The world of the ended game goes (objects, the level's terrain).
    virtual void clearWorld() = 0;
    // The world, its object and level-of-detail templates and the networkable infos that
    // scripts made go: at shutdown, and before a game's scripts make them again.
    virtual void clearTemplates() = 0;
    // The object manager's grid over (0, 0) .. (size, size).
    virtual void initObjectGrid(f32 size) = 0;
    // Once a level is loaded for play: the still objects and the levels of the
    // level-of-detail objects take their light from the terrain's light map.
    virtual void refreshTerrainSampling() = 0;

    // ---- frames
    virtual void updateObjects(f32 frameTime) = 0;
    // The object manager's camera follows the drawn view.
    virtual void placeCamera(const vesk::tyr3::Mat4& cameraToWorld) = 0;
    // The camera of a view without a player (a free camera a script placed); false when
    // there is none.
    virtual bool getViewCamera(vesk::tyr3::Mat4& cameraToWorld) = 0;
    // That camera flown by a viewer's input for one tick.
    virtual void flyViewCamera(const vesk::tyr3::io::PlayerInputSnapshot& input, f32 tickLength) = 0;
    // The objects in the frustum whose flags hold every bit of the mask.
    virtual void collectObjects(const vesk::tyr3::rend::ViewFrustum* frustum, u32 flagMask,
                                std::vector<ViewObject*>& out) = 0;

    // ---- drawing
    virtual void drawSky(vesk::tyr3::rend::IRenderView* view, f32 frameTime) = 0;
    // The visible objects of a view, through the object drawer (their meshes are queued for the
    // mesh renderer's flushes).
    virtual void drawScene(vesk::tyr3::rend::IRenderView* view, const GraphicsSettings& settings,
                           f32 frameTime) = 0;
    // Whether the current terrain draws (the null terrain does not).
    virtual bool hasDrawableTerrain() = 0;
    // The current terrain takes the sky's sun direction (normalised) for its water's light.
    virtual void setTerrainSunDirection(const Vec3& direction) = 0;
    // One pass of the current terrain in a view.
    virtual void drawTerrain(vesk::tyr3::rend::IRenderView* view, TerrainPass pass) = 0;
    // The skid marks, decals, weather and lens flares over the view once its objects' meshes
    // are drawn (meshes drawn after them would cover them).
    virtual void drawEffects(vesk::tyr3::rend::IRenderView* view, f32 frameTime) = 0;
    // Debug outlines over the view once its objects' meshes are drawn (they write no depth, so
    // meshes drawn after them would cover them).
    virtual void drawDebug(vesk::tyr3::rend::IRenderView* view) = 0;
    // The near objects (first-person weapon and body) after the depth clear.
    virtual void drawNear(bool drawOpaque) = 0;
    // The sky's sun-light direction (not normalised); false without a sky.
    virtual bool getSunDirection(Vec3& out) = 0;
};

class NullWorldSceneService final : public IWorldSceneService
{
public:
    void setDedicated(bool) override {}
    void createWorldSingletons() override {}
    void clearSky() override {}
    void clearWorld() override {}
    void clearTemplates() override {}
    void initObjectGrid(f32) override {}
    void refreshTerrainSampling() override {}
    void updateObjects(f32) override {}
    void placeCamera(const vesk::tyr3::Mat4&) override {}
    bool getViewCamera(vesk::tyr3::Mat4&) override { return false; }
    void flyViewCamera(const vesk::tyr3::io::PlayerInputSnapshot&, f32) override {}
    void collectObjects(const vesk::tyr3::rend::ViewFrustum*, u32, std::vector<ViewObject*>&) override {}
    void drawSky(vesk::tyr3::rend::IRenderView*, f32) override {}
    void drawScene(vesk::tyr3::rend::IRenderView*, const GraphicsSettings&, f32) override {}
    bool hasDrawableTerrain() override { return false; }
    void setTerrainSunDirection(const Vec3&) override {}
    void drawTerrain(vesk::tyr3::rend::IRenderView*, TerrainPass) override {}
    void drawEffects(vesk::tyr3::rend::IRenderView*, f32) override {}
    void drawDebug(vesk::tyr3::rend::IRenderView*) override {}
    void drawNear(bool) override {}
    bool getSunDirection(Vec3&) override { return false; }
};

using WorldSceneSlot = SubsystemSlot<IWorldSceneService, NullWorldSceneService>;
inline IWorldSceneService& worldScene()
{
    return WorldSceneSlot::get();
}
} // namespace kv
