// The frame render of the graphics side: one picture per step of the frame loop.
#include "KVMainNewRend/AppGraphics.h"
#include "KVMainNewRend/FrameLoop.h"
#include "KVMainNewRend/GraphicsSide.h"
#include "KVMainNewRend/Setup.h"
#include "KVMainNewRend/services/GameService.h"
#include "KVMainNewRend/services/InputService.h"
#include "KVMainNewRend/services/MenuService.h"
#include "KVMainNewRend/services/SoundService.h"
#include "KVMainNewRend/services/ToolService.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "foundation/Log.h"
#include "foundation/Timer.h"
#include "platform/d3d8/Types.h"

namespace kv
{
using namespace vesk::tyr3;
namespace d3d = platform::d3d8;

void GraphicsSide::prepareExtrapolatedFrame()
{
    // Only threaded input keeps a tick time of its own; without it the current time stands in, as
    // if the last tick had happened just now.
    const f64 lastTick = setup.threadedInput ? setup.threadedInput->getLastInputTickTime() : getTime();
    views.prepareExtrapolatedFrame(settings, setup.localPlayers, setup.pendingTicks, lastTick);
}

// Paints either the console or the statistics into the text window. A closed or absent window does
// not stop the call; it is passed on as windowOpen = false.
void GraphicsSide::paintTextWindow(bool consoleOpen)
{
    const bool windowOpen = setup.window && setup.window->isOpen();
    if (consoleOpen)
    {
        console.paintConsoleWindow(windowOpen);
        return;
    }
    // Window text: every overlay line moves by (13, 30).
    std::vector<TextLine> lines;
    // Collects instead of drawing: a line put out at (0, 0) is stored at (13, 30). The lambda
    // holds lines by reference and must not outlive this call.
    const StatisticsOverlay::TextOutput out = [&lines](i32 x, i32 y, const std::string& text) {
        lines.push_back({x + 13, y + 30, text});
    };
    if (setup.showStats)
    {
        overlay.drawStatistics(out, StatisticsOverlay::collect(setup));
        overlay.drawFrameRate(out);
    }
    else if (setup.showFPS)
        overlay.drawFrameRate(out);
    console.paintStatisticsWindow(windowOpen, lines);
}

// The line is recorded even without a font, so overlayLines holds the text when nothing reaches
// the screen.
void GraphicsSide::drawDebugText(i32 x, i32 y, const std::string& text)
{
    if (fonts[0]) fonts[0]->drawText(x, y, text);
    overlayLines.push_back({x, y, text});
}

// hudTop goes only to a frame rate that stands alone. drawWorld passes a twelfth of the screen
// height while the HUD is in use in a game, 50 at a height of 600, and 0 otherwise.
void GraphicsSide::drawOverlays(i32 hudTop)
{
    overlayLines.clear();
    if (setup.consoleOpen)
    {
        console.drawConsole(fonts[0]);
        return;
    }
    const StatisticsOverlay::TextOutput out = [this](i32 x, i32 y, const std::string& text)
    { drawDebugText(x, y, text); };
    if (setup.showStats)
    {
        overlay.drawStatistics(out, StatisticsOverlay::collect(setup));
        overlay.drawFrameRate(out);
    }
    else if (setup.showFPS)
        overlay.drawFrameRate(out, hudTop);
    if (setup.showSoundInfo) soundSystem().drawSoundInfo(out, setup.frameTime);
}

void GraphicsSide::drawWorld(rend::IRenderer& renderer, const rend::DisplayModeRecord& mode)
{
    // Written back to views.currentView at the end, so the next frame starts from the same view
    // whatever the player views leave there.
    rend::IRenderView* remembered = views.currentView ? views.currentView : rend::getMainRenderView();
    // Opens a bracket that popStates closes after the world is drawn; a return in between would
    // leave the state stack unbalanced.
    rend::pushStates();
    if (remembered)
    {
        rend::setProjectionMatrix(*remembered->getProjectionMatrix());
        rend::setViewMatrix(*remembered->getViewMatrix());
    }
    for (u32 stage = 0; stage < 4; ++stage)
        rend::setTextureMipmapBias(stage, settings.mipMapBias);
    if (settings.wireframe) rend::setFillMode(d3d::FillWireframe);

    views.frameShadows = setup.dynamicShadows ? shadowGenerator : nullptr;
    views.debugFont = firstFont();
    views.debugToolPlayerId = setup.localPlayers.empty() ? 0 : setup.localPlayers.front();
    views.aiPathfindingDebugging = setup.aiPathfindingDebuggingActive && !setup.localPlayers.empty();
    views.aiSensingDebugging = setup.aiSensingDebuggingActive && !setup.localPlayers.empty();
    Mat4 editorCamera;
    // The spawn screen over a menu may hide the world (the video page's option).
    const bool worldHidden = setup.menu && setup.menu->spawnScreenHidesWorld();
    // The order of the branches decides: a hidden world beats the editor camera, and the editor
    // camera beats drawObjects and shows the first local player only.
    if (worldHidden)
    {
        // Nothing of the world: the HUD and its spawn screen below still draw.
    }
    else if (toolHandler().getTerrainEditorCamera(editorCamera))
    {
        if (!setup.localPlayers.empty())
            views.renderPlayerView(setup.localPlayers.front(), remembered, settings, setup.frameTime,
                                   setup.showAIStats);
    }
    else if (settings.drawObjects && setup.localPlayers.empty())
        views.renderCameraView(remembered, settings, setup.frameTime);
    else if (settings.drawObjects)
    {
        for (u32 id : setup.localPlayers)
            views.renderPlayerView(id, remembered, settings, setup.frameTime, setup.showAIStats);
    }
    views.frameShadows = nullptr;
    if (!worldHidden) drawSoundDebug();
    rend::setFogEnable(false);
    rend::popStates();

    views.currentView = remembered;
    renderer.setViewport(0, 0, mode.width, mode.height);
    toolHandler().renderTools(firstLocalPlayer(setup.localPlayers), i32(setup.localPlayers.size()),
                              firstFont());
    drawNameTags();
    // The HUD's top row (the teams' tickets) takes about the top twelfth of the screen.
    drawOverlays(setup.useHud && setup.menu && currentGame() ? i32(mode.height / 12) : 0);
    // Must follow drawOverlays, which empties overlayLines; the other way round these lines would
    // be missing from the record.
    overlay.drawEditorStatus([this](i32 x, i32 y, const std::string& text) { drawDebugText(x, y, text); },
                             i32(mode.height));
    if (setup.useHud && setup.menu)
    {
        updateMenuHud(remembered);
        // An editor writes its lines in screen pixels where the HUD has its tickets, minimap,
        // tooltips and instruments at one screen size or another: the HUD gives way while one
        // is on.
        setup.menu->setHudHidden(toolHandler().editorLinesShown());
        setup.menu->paint(fonts[0]);
    }
}

void GraphicsSide::drawSoundDebug()
{
    if (IGameService* game = currentGame()) game->drawDebugLines();
    soundSystem().drawSoundDebug(setup.drawSoundObjects);
}

// Uses setup.menu without a test, so the caller must have checked it, as drawWorld does.
void GraphicsSide::updateMenuHud(rend::IRenderView* view)
{
    IGameService* game = currentGame();
    if (!game || !game->getLocalPlayer()) return;
    const Mat4* camera = view ? view->getCameraMatrix() : nullptr;
    // The third row of the camera matrix serves as the viewing direction; without a camera it is
    // +z.
    const Vec3 forward = camera ? (*camera)[2].xyz() : Vec3(0.0f, 0.0f, 1.0f);
    setup.menu->refreshVehiclePlayers();
    setup.menu->updateInGameHud(setup.frameTime, f32(setup.pendingTicks), &forward);
}

void GraphicsSide::drawNameTags()
{
    IGameService* game = setup.nameTags ? currentGame() : nullptr;
    IPlayer* local = game ? game->getLocalPlayer() : nullptr;
    if (local) setup.nameTags->draw(fonts[0], local->getRenderView());
}

// True does not mean that a picture was shown: it is also returned for a video, a suspended
// application, a dedicated server without menus and a missing device.
bool GraphicsSide::renderFrame()
{
    if (loading.isActive()) setLoadingScreen(false);
    if (updateVideo()) return true;
    if (suspended) return true;
    if (setup.dedicated && !setup.menusActive) return true;
    rend::IRenderer* renderer = rend::getRenderer();
    // Without a device (not started, or shut down) there is nothing to draw into.
    if (!renderer || !renderer->getD3DDevice()) return true;

    // 4711 marks a state not read yet. The first frame to get here records the real one, so the
    // comparison below sees no change and lockFps stays as configured.
    if (lastVSyncState == 4711) lastVSyncState = renderer->getVSyncEnabled() ? 1 : 0;
    if (setup.graphics && setup.graphics->isFullscreen())
    {
        const i32 vsync = renderer->getVSyncEnabled() ? 1 : 0;
        // Only a change of vsync rewrites lockFps; a limit set by other means holds until the next
        // switch.
        if (vsync != lastVSyncState)
        {
            lastVSyncState = vsync;
            setup.lockFps = vsync ? 60.0f : 100.0f;
        }
    }

    // A deadline of 0 or less means none is set. A late frame is given up before anything is
    // cleared or drawn, and its lateness is added in milliseconds: 0.005 s past the deadline adds
    // 5.
    if (settings.extrapolateFrame && views.renderDeadline > 0.0)
    {
        const f64 now = getTime();
        if (now >= views.renderDeadline)
        {
            updateTime = frameLoopState().gameUpdateTime;
            overTime += f32((now - views.renderDeadline) * 1000.0);
            return false;
        }
    }

    const rend::DisplayModeRecord* shown = renderer->getCurrentDisplayMode();
    // A copy, so the size stays the same through the whole frame; without a current mode a default
    // record takes its place.
    const rend::DisplayModeRecord mode = shown ? *shown : rend::DisplayModeRecord{};
    renderer->setViewport(0, 0, mode.width, mode.height);
    const bool fullScreenPage = setup.menu && setup.menu->isFullScreenPage();
    renderer->clear(rend::CF_Target | rend::CF_Depth, fullScreenPage ? 0u : settings.fogColor.value, 1.0f, 0);
    renderer->beginScene();
    if (suspended) return false;

    if (!setup.menusActive && !fullScreenPage)
        drawWorld(*renderer, mode);
    else if (setup.menu)
    {
        setup.menu->paint(fonts[0]);
        // The console opened over the menus.
        if (setup.consoleOpen) console.drawConsole(fonts[0]);
    }
    renderer->endScene();

    // Comes after endScene, when the picture is complete, and before present, after which the back
    // buffer's contents may no longer be defined.
    screenshots.takeIfRequested();
    if (setup.window) setup.pumpMessages();
    // Tested again because the flag may have changed since the check before drawing, for instance
    // while messages were pumped.
    if (!suspended) renderer->present();
    return true;
}
} // namespace kv
