// Player views and frames between ticks. The game advances in ticks of 1/30 s while frames
// are drawn as often as the loop runs; so that moving objects do not jump, every visible
// moving object is blended between its pose before the last game update (cached by
// prepareExtrapolatedFrame) and its pose after it, by the fraction of the tick that has
// passed, drawn, and put back.
//
//   views.prepareExtrapolatedFrame(settings, localPlayers, inputTicks, tickTime); // before the update
//   views.renderPlayerView(playerId, rememberedView, settings, frameTime);       // per local player
//   views.renderCameraView(mainView, settings, frameTime);                      // no local player
//
// The players come from the current game (Game.h), the world objects are seen through
// ViewObject, and the sky and scene are drawn by worldScene() (WorldScene.h).
#pragma once

#include "KVMainNewRend/GraphicsSettings.h"
#include "KVMainNewRend/services/WorldSceneService.h"

#include "foundation/MathTypes.h"

#include <vector>

namespace vesk::tyr3::rend
{
class IRenderView;
struct ViewFrustum;
} // namespace vesk::tyr3::rend

namespace kv
{
class IFont;
class IPlayer;
using vesk::tyr3::f64;
using vesk::tyr3::Mat4;

constexpr u32 TemplateCamera = 38002;
constexpr u32 TemplateFreeCamera = 38027;
constexpr u32 TemplateRotationalBundle = 38013;
constexpr u32 ObjectRootBit = 33554432; // bit 25
constexpr u32 ObjectMovingBit = 8;      // bit 3
// Cached position y of an object that has no cached pose yet.
constexpr f32 NoCachedPose = 474711.0f;

// A world object as the blending sees it.
class ViewObject
{
public:
    virtual ~ViewObject() = default;
    virtual ViewObject* getParent() = 0;
    virtual ViewObject* getFirstChild() = 0;
    virtual ViewObject* getNextSibling() = 0;
    virtual ViewObject* getThirdLink() = 0;
    virtual ViewObject* getRootParent() = 0;
    virtual u32 getFlags() = 0;
    virtual u32 getTemplateClassId() = 0;
    // The template answers the class id (castTo).
    virtual bool templateIs(u32 classId) = 0;
    virtual Mat4& cachedTransform() = 0;
    virtual Mat4 getTransform() = 0;
    virtual void setTransform(const Mat4& m) = 0;
    virtual Mat4 getLocalTransform() = 0;
    virtual void setLocalTransform(const Mat4& m) = 0;
};

class ShadowTextureGenerator;

class PlayerViews
{
public:
    static constexpr f32 TickLength = 1.0f / 30.0f;

    struct Restore
    {
        ViewObject* object;
        Mat4 transform;
    };

    // Copies the current pose of every object of the subtree into its cached transformation.
    void refreshSubtreeMatrices(ViewObject* object);
    // Blends the subtree's poses by t and records the true poses in the restore list.
    void interpolateSubtree(ViewObject* object, f32 t);
    // Puts the true poses back and empties the restore list.
    void restorePoses();

    // lastTickTime: when the threaded input took its last tick (getTime clock).
    void prepareExtrapolatedFrame(const GraphicsSettings& settings, const std::vector<u32>& localPlayers,
                                  i32 inputTicks, f64 lastTickTime);
    // The game has ended: no extrapolated frame is prepared, and no frame waits for the
    // deadline of the last one.
    void forgetExtrapolatedFrame() { renderDeadline = 0.0; }
    void renderPlayerView(u32 playerId, vesk::tyr3::rend::IRenderView* remembered, GraphicsSettings& settings,
                          f32 frameTime, bool showAiStats);
    // Without a local player: the world's view camera (a free camera a script placed) seen
    // in the given view; false when the world has no view camera.
    bool renderCameraView(vesk::tyr3::rend::IRenderView* view, GraphicsSettings& settings, f32 frameTime);

    // The view being drawn (the process-wide view while no player view is drawn).
    vesk::tyr3::rend::IRenderView* currentView = nullptr;
    f64 tickTime = 0.0;
    f64 renderDeadline = 0.0;
    f32 underTime = 0.0f;
    i32 frameTicks = 1;
    std::vector<Restore> restoreList;
    // Whether the sky's sun direction was handed to a terrain (once per run).
    bool terrainSunGiven = false;
    // The dynamic shadows of the frame, drawn over the first player view after its opaque
    // objects; cleared once used (null: no dynamic shadows this frame).
    ShadowTextureGenerator* frameShadows = nullptr;
    // The font of the AI's debug text pass (the shell's first font; null: no text).
    IFont* debugFont = nullptr;
    // The AI debug tools drawn over the view of this player (the first local player) while
    // their game settings are on.
    u32 debugToolPlayerId = 0;
    bool aiPathfindingDebugging = false;
    bool aiSensingDebugging = false;

private:
    template <class Treat> void walk(ViewObject* object, Treat treat);
    // Blends (or caches) the visible moving objects and the player's controlled object.
    void visitVisible(IPlayer& player, vesk::tyr3::rend::IRenderView* camera, bool blend, f32 t);
    void setViewport(vesk::tyr3::rend::IRenderView& view);
    // A pass of the level's terrain while the draw-terrain switch is on; the first one of the
    // run hands the terrain the sky's sun direction.
    void drawTerrainPass(vesk::tyr3::rend::IRenderView& view, const GraphicsSettings& settings,
                         TerrainPass pass);
    // Sky, world, meshes, translucents, near objects and overlays of a view from a camera.
    void drawView(vesk::tyr3::rend::IRenderView& view, const Mat4& camera, GraphicsSettings& settings,
                  f32 frameTime, bool paused);

    std::vector<ViewObject*> prepareList;
    std::vector<ViewObject*> renderList;
};

// The renderer viewport in pixels of a view's fractions of the display.
void viewportPixels(const f32 fractions[4], u32 width, u32 height, u32 out[4]);
} // namespace kv
