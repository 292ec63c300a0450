/*
 * Draws the world as seen by a player or by a scene camera, and smooths motion between simulation
 * ticks. prepareExtrapolatedFrame stores the present poses of visible moving objects;
 * renderPlayerView later sets blends between those and the then current poses, and drawView puts
 * the real poses back once everything is drawn. The blend therefore needs the preparation to run
 * before the objects move. The tick times, the current view and the restore list are shared
 * between these calls.
 */
#include "KVMainNewRend/PlayerViews.h"

#include "KVMainNewRend/services/AIDebugService.h"
#include "KVMainNewRend/services/FxService.h"
#include "KVMainNewRend/services/GameService.h"
#include "KVMainNewRend/services/MeshRenderingService.h"
#include "KVMainNewRend/services/ToolService.h"
#include "KVMainNewRend/services/WorldSceneService.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "foundation/Log.h"
#include "foundation/Timer.h"
#include "platform/d3d8/Types.h"

#include <bit>
#include <cmath>
#include <utility>

namespace kv
{
using namespace vesk::tyr3;
namespace d3d = platform::d3d8;

namespace
{
Vec3 positionOf(const Mat4& m)
{
    // The translation sits in the fourth row, as in Direct3D's row-vector matrices.
    return {m[3].x, m[3].y, m[3].z};
}

// Lights of the current frame: ambient, the sun as light 0, lighting and specular on.
void lightBlock(const GraphicsSettings& settings)
{
    rend::setAmbient(settings.ambientColor);
    rend::setLight(0, settings.sunLight);
    rend::setLightingEnable(true);
    rend::setLightEnable(0, true);
    rend::setSpecularEnable(true);
}
} // namespace

void viewportPixels(const f32 fractions[4], u32 width, u32 height, u32 out[4])
{
    // Truncates toward zero: 0.5 of 1366 gives 683, 0.3 of 1366 gives 409. The step through i32
    // matters for negative fractions, since converting a negative float straight to an unsigned
    // type is undefined.
    out[0] = u32(i32(fractions[0] * f32(width)));
    out[1] = u32(i32(fractions[1] * f32(height)));
    out[2] = u32(i32(fractions[2] * f32(width)));
    out[3] = u32(i32(fractions[3] * f32(height)));
}

// Visits the object, its following siblings and all their descendants, handing treat the pose that
// may be blended. Objects without a parent give their world transform and rotational bundles under
// a parent their local one; other children are not treated themselves, but the walk still descends
// through them.
template <class Treat> void PlayerViews::walk(ViewObject* object, Treat treat)
{
    for (ViewObject* o = object; o; o = o->getNextSibling())
    {
        const u32 kind = o->getTemplateClassId();
        // A lone object with no links is left alone unless it is a camera. Returning loses
        // nothing, because there is no sibling left to visit.
        if (!o->getFirstChild() && !o->getNextSibling() && !o->getThirdLink() && kind != TemplateCamera &&
            kind != TemplateFreeCamera)
            return;
        if (!o->getParent())
            treat(o, o->getTransform());
        else if (o->templateIs(TemplateRotationalBundle))
            treat(o, o->getLocalTransform());
        walk(o->getFirstChild(), treat);
    }
}

void PlayerViews::refreshSubtreeMatrices(ViewObject* object)
{
    walk(object, [](ViewObject* o, const Mat4& pose) { o->cachedTransform() = pose; });
}

void PlayerViews::interpolateSubtree(ViewObject* object, f32 t)
{
    walk(object,
         [this, t](ViewObject* o, const Mat4& pose)
         {
             const Mat4& cached = o->cachedTransform();
             // The marker in the height component means that no pose was stored, so there is
             // nothing to blend from.
             if (cached[3].y == NoCachedPose) return;
             const Vec3 from = positionOf(cached);
             const Vec3 d = positionOf(pose) - from;
             // A height change of 4 or more is taken as a jump, not a movement; the object is
             // drawn at its current pose instead of sliding there.
             if (std::fabs(d.y) >= 4.0f) return;
             Quat q0, q1, q;
             q0.fromMatrix(cached);
             q1.fromMatrix(pose);
             q.slerp(q0, q1, t);
             Mat4 blended;
             q.toMatrix(blended);
             const Vec3 p = from + d * t;
             blended[3] = Vec4(p.x, p.y, p.z, 1.0f);
             // The real pose is recorded before it is overwritten, since restorePoses has no other
             // source for it.
             restoreList.push_back({o, pose});
             if (o->getParent())
                 o->setLocalTransform(blended);
             else
                 o->setTransform(blended);
         });
}

void PlayerViews::restorePoses()
{
    for (const Restore& r : restoreList)
    {
        if (r.object->getParent())
            r.object->setLocalTransform(r.transform);
        else
            r.object->setTransform(r.transform);
    }
    // Without the clear, the next restore would put outdated poses back onto objects that have
    // moved since, or touch objects that are gone.
    restoreList.clear();
}

void PlayerViews::visitVisible(IPlayer& player, rend::IRenderView* camera, bool blend, f32 t)
{
    // Preparing and drawing fill separate lists, so drawing a view does not overwrite the objects
    // gathered by the preparation.
    std::vector<ViewObject*>& list = blend ? renderList : prepareList;
    list.clear();
    ViewObject* controlled = player.getControlObject();
    ViewObject* ownRoot = controlled ? controlled->getRootParent() : nullptr;
    worldScene().collectObjects(camera->getFrustum(), ObjectRootBit | 2u, list);
    auto treat = [&](ViewObject* o)
    {
        if (blend)
            interpolateSubtree(o, t);
        else
            refreshSubtreeMatrices(o);
    };
    for (ViewObject* o : list)
    {
        const u32 flags = o->getFlags();
        // The player's own root is left out here and treated below, which covers it even outside
        // the frustum. Treating it twice would record an already blended pose, and restorePoses
        // would leave the object there.
        if ((flags & ObjectRootBit) && (flags & ObjectMovingBit) && o != ownRoot) treat(o);
    }
    if (!controlled) return;
    // With a free camera the player's camera object takes the place of the controlled object's
    // root.
    if (controlled->getTemplateClassId() == TemplateFreeCamera)
    {
        if (ViewObject* cameraObject = player.getCameraObject())
            treat(cameraObject);
        else
            KV_LOG_ERROR << "no comp for camera";
    }
    else
        treat(ownRoot);
}

void PlayerViews::prepareExtrapolatedFrame(const GraphicsSettings& settings,
                                           const std::vector<u32>& localPlayers, i32 inputTicks,
                                           f64 lastTickTime)
{
    if (!settings.extrapolateFrame || localPlayers.empty()) return;
    frameTicks = inputTicks;
    tickTime = lastTickTime;
    // Ticks last 1/30 second, so 3 ticks put the deadline 0.1 s after the last tick.
    renderDeadline = tickTime + f64(frameTicks) / 30.0;
    prepareList.clear();
    IGameService* game = currentGame();
    IPlayer* player = game ? game->getPlayer(localPlayers.front()) : nullptr;
    rend::IRenderView* view = player ? player->getRenderView() : nullptr;
    rend::IRenderView* main = currentView ? currentView : rend::getMainRenderView();
    if (!main || !view)
    {
        KV_LOG_ERROR << "no renderview";
        return;
    }
    // The frustum depends on the field of view, so it is matched first to collect the objects that
    // the drawn view will show.
    view->setFieldOfView(main->getFieldOfView());
    visitVisible(*player, view, false, 0.0f);
}

void PlayerViews::renderPlayerView(u32 playerId, rend::IRenderView* remembered, GraphicsSettings& settings,
                                   f32 frameTime, bool showAiStats)
{
    IGameService* game = currentGame();
    IPlayer* player = game ? game->getPlayer(playerId) : nullptr;
    rend::IRenderView* view = player ? player->getRenderView() : nullptr;
    if (!view) return;
    IWorldSceneService& scene = worldScene();
    currentView = view;
    if (remembered) view->setFieldOfView(remembered->getFieldOfView());
    setViewport(*view);

    Mat4 camera = Mat4::identity();
    if (!toolHandler().getTerrainEditorCamera(camera))
    {
        const f64 now = getTime();
        if (settings.extrapolateFrame)
        {
            const f64 span = renderDeadline - tickTime;
            // The share of the tick span that has passed: 2 ticks span about 0.067 s, so a frame
            // 0.033 s after the tick gets t near 0.5. A zero span gives t = 0, the stored poses.
            const f32 t = span > 0.0 ? f32((now - tickTime) / span) : 0.0f;
            if (now < tickTime) underTime = f32((now - tickTime) * 1000.0);
            visitVisible(*player, view, true, t);
        }
        // Asked after the blend, while the smoothed poses are in place, so a camera that follows
        // an object moves along with what is drawn.
        player->getCameraMatrix(frameTime, camera);
        scene.placeCamera(camera);
    }
    // game cannot be null here, because a view was found through it.
    drawView(*view, camera, settings, frameTime, game->getState() == GameStatePaused);
    const bool debugTools = playerId == debugToolPlayerId && (aiPathfindingDebugging || aiSensingDebugging);
    const bool aiStats = showAiStats && aiDebug().isActive();
    // The AI's debug displays: nothing at all while the settings are off.
    if (!debugTools && !aiStats) return;
    // Drawing the scene may have changed these matrices, so the view's own are set again for the
    // debug displays. By now drawView has restored the real poses.
    rend::setViewMatrix(*view->getViewMatrix());
    rend::setProjectionMatrix(*view->getProjectionMatrix());
    if (debugTools)
    {
        if (aiPathfindingDebugging) toolHandler().renderDebugTool(DebugTool::Pathfinding, *player, debugFont);
        if (aiSensingDebugging) toolHandler().renderDebugTool(DebugTool::Sensing, *player, debugFont);
    }
    if (!aiStats) return;
    aiDebug().drawDebug(view);
    aiDebug().drawDebugText(debugFont, view);
}

bool PlayerViews::renderCameraView(rend::IRenderView* view, GraphicsSettings& settings, f32 frameTime)
{
    Mat4 camera = Mat4::identity();
    if (!view || !worldScene().getViewCamera(camera)) return false;
    currentView = view;
    setViewport(*view);
    worldScene().placeCamera(camera);
    IGameService* game = currentGame();
    drawView(*view, camera, settings, frameTime, game && game->getState() == GameStatePaused);
    return true;
}

void PlayerViews::setViewport(rend::IRenderView& view)
{
    rend::IRenderer* renderer = rend::getRenderer();
    if (!renderer) return;
    const rend::DisplayModeRecord* mode = renderer->getCurrentDisplayMode();
    const u32* raw = view.getViewport();
    f32 fractions[4];
    for (int i = 0; i < 4; ++i)
        fractions[i] = std::bit_cast<f32>(raw[i]);
    u32 pixels[4];
    viewportPixels(fractions, mode ? mode->width : 0, mode ? mode->height : 0, pixels);
    renderer->setViewport(pixels[0], pixels[1], pixels[2], pixels[3]);
}

void PlayerViews::drawView(rend::IRenderView& view, const Mat4& camera, GraphicsSettings& settings,
                           f32 frameTime, bool paused)
{
    IWorldSceneService& scene = worldScene();
    rend::IRenderer* renderer = rend::getRenderer();
    view.setCameraMatrix(camera);
    rend::setViewMatrix(*view.getViewMatrix());
    rend::setProjectionMatrix(*view.getProjectionMatrix());
    if (settings.drawSky) scene.drawSky(&view, frameTime);
    rend::setFogVertexMode(d3d::FogLinear, true);
    rend::setFogStart(settings.getFogStart());
    rend::setFogEnd(settings.getFogEnd());
    rend::setFogEnable(settings.fogEnable);
    rend::setFogColor(settings.fogColor);
    // The sun direction has to be stored before lightBlock below hands the light to the renderer.
    if (Vec3 sun; scene.getSunDirection(sun)) settings.sunLight.direction = sunLightDirection(sun);

    if (settings.drawObjects)
    {
        rend::pushStates();
        lightBlock(settings);
        scene.drawScene(&view, settings, frameTime);
        meshRendering().flushOpaque(settings.drawOpaqueObjects);
        // Taking the pointer and clearing it makes the shadow update run once for each time it is
        // set, even when several views are drawn in a frame.
        if (ShadowTextureGenerator* shadows = std::exchange(frameShadows, nullptr))
        {
            if (Vec3 sun; scene.getSunDirection(sun)) shadows->setLightDirection(sun);
            shadows->update(&view);
        }
        meshRendering().flushTransparent(settings.drawTransparentObjects);
        meshRendering().flushTrees(settings.drawTrees);
        scene.drawEffects(&view, frameTime);
        scene.drawDebug(&view);
        rend::popStates();
    }
    rend::applyStates();
    if (settings.drawTranslucent && renderer)
    {
        rend::pushStates();
        // Translucent surfaces are drawn with the fog mode off; the surrounding push and pop keep
        // that change to this pass.
        rend::setFogVertexMode(d3d::FogNone, false);
        renderer->drawTranslucents(&view);
        rend::popStates();
    }
    if (settings.drawObjects)
    {
        // Clearing depth alone lets the near objects draw over the finished picture without being
        // hidden by the world behind them. While the game is paused the depth is kept.
        if (!paused && renderer) renderer->clear(rend::CF_Depth, 0, 1.0f, 0);
        rend::pushStates();
        lightBlock(settings);
        // A strongly negative bias makes the sampler choose the most detailed mipmap level for
        // stage 0.
        rend::setTextureMipmapBias(0, -10000.0f);
        scene.drawNear(settings.drawOpaqueObjects);
        meshRendering().flushNear(settings.drawOpaqueObjects);
        rend::popStates();
    }
    // Must come after the last draw: the blended poses are for display, and the simulation has to
    // continue from the real ones.
    restorePoses();
}
} // namespace kv
