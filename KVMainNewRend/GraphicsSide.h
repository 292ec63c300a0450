// The renderer side of the application graphics object: what the application draws and
// owns once a renderer exists. It holds the rendering settings, the console window, the
// loading screen, the screenshots, the player views and the graphics singletons the
// application makes for itself (fonts, shadow generator, decal manager, object drawer, the
// PatchTerrain builder), and it answers the renderer's device-loss calls.
//
// AppGraphics makes it at the first graphics start-up step and hands every step to it; one
// GraphicsSide exists per process while graphics run:
//
//   ... AppGraphics::initWindowAndRenderer -> GraphicsSide::initRenderer ...
//   kv::graphicsSide()->setLoadingScreen(true); // level load
//   kv::graphicsSide()->requestScreenshot();
#pragma once

#include "KVMainNewRend/ConsoleWindow.h"
#include "KVMainNewRend/GraphicsSettings.h"
#include "KVMainNewRend/LoadingScreen.h"
#include "KVMainNewRend/PlayerViews.h"
#include "KVMainNewRend/ScreenShot.h"
#include "KVMainNewRend/StatisticsOverlay.h"
#include "KVMainNewRend/services/FxService.h"

#include "ENGINE/RendPCDX8/PCDX8Renderer.h"

#include <list>
#include <string>
#include <vector>

namespace platform::win32
{
class Window;
}

namespace vesk::tyr3
{
class IBase;
}

namespace vesk::tyr3::rend
{
class IBinkTexture;
class IPatchSubShaderBuilder;
class IRenderer;
class IWindow;
class VertexBlock;
} // namespace vesk::tyr3::rend

namespace kv
{
class Setup;

class GraphicsSide final : public vesk::tyr3::rend::IDeviceLossListener
{
public:
    explicit GraphicsSide(Setup& setup);
    ~GraphicsSide() override;
    GraphicsSide(const GraphicsSide&) = delete;
    GraphicsSide& operator=(const GraphicsSide&) = delete;

    // ---- start-up
    bool createTextureHandlers();
    bool createShaderHandler();
    // The renderer on the opened window (none for a dedicated server's null renderer), the
    // render view's aspect, the sun, the state cache and the first free screenshot number;
    // false when the renderer cannot start.
    bool initRenderer(platform::win32::Window* window, const vesk::tyr3::rend::DisplayModeRecord& mode);
    bool createShadowGenerator();
    bool createDecalManager();
    bool createPatchSubShaderBuilder();
    bool createObjectDrawer();
    bool createConsoleBand() { return console.createConsoleBand(); }
    bool createFonts();

    // ---- frames
    // Draws and presents one frame; false when it was dropped (deadline, suspension).
    bool renderFrame();
    // ---- videos played full screen in place of the frame, one after another
    // Appends a video (no checks: AppGraphics::queueVideo makes them); a key ends it once it
    // has been shown for minimumSeconds.
    void queueVideo(const std::string& file, f32 minimumSeconds = 0.0f);
    bool hasQueuedVideo() const { return !videoQueue.empty(); }
    std::size_t queuedVideoCount() const { return videoQueue.size(); }
    const std::string* frontVideo() const { return videoQueue.empty() ? nullptr : &videoQueue.front().file; }
    // Plays the front video for one frame; true when it took the frame.
    bool updateVideo();
    void prepareExtrapolatedFrame();
    void paintTextWindow(bool consoleOpen);
    // The overlays of a frame: the console, else the statistics page and the frame rate as
    // Console.showStats and Console.showFPS ask.
    void drawOverlays(i32 hudTop);
    // A line of the overlays with the first font (kept in overlayLines as well).
    void drawDebugText(i32 x, i32 y, const std::string& text);
    void requestScreenshot() { screenshots.request(); }

    // ---- loading screen
    void setLoadingScreen(bool on);
    bool isLoadingScreenActive() const { return loading.isActive(); }
    void drawLoadingScreen();

    // ---- suspension, device reset and shutdown
    void setSuspended(bool on) override;
    bool isSuspended() override { return suspended; }
    // Resets a lost device; false while it cannot be reset yet.
    bool resetDevice();
    bool releaseGraphics();
    // The renderer's shutdown result (true without a renderer).
    bool stopGraphics();

    IFont* firstFont() const { return fonts[0]; }

    Setup& setup;
    GraphicsSettings settings;
    ConsoleWindow console;
    LoadingScreen loading;
    ScreenShots screenshots;
    PlayerViews views;
    StatisticsOverlay overlay;
    // The overlay lines of the last frame, as drawn.
    std::vector<TextLine> overlayLines;

    IFont* fonts[2] = {nullptr, nullptr};
    ShadowTextureGenerator* shadowGenerator = nullptr;
    vesk::tyr3::IBase* decalManager = nullptr;
    vesk::tyr3::IBase* objectDrawer = nullptr;
    vesk::tyr3::rend::IPatchSubShaderBuilder* patchBuilder = nullptr; // one reference
    vesk::tyr3::rend::VertexBlock* videoVertexBlock = nullptr;
    bool suspended = false;

    // Frame render statistics and the vertical-sync state seen last (4711: none yet).
    i32 lastVSyncState = 4711;
    f32 overTime = 0.0f;
    f32 updateTime = 0.0f;

    // Carries the shadow colour across a re-creation of the shadow generator.
    static vesk::tyr3::Vec4 savedShadowColor;

private:
    LoadingScreen::Context loadingContext();
    void destroyShadowGenerator(bool saveColor);
    void releaseVideoVertexBlock();
    void drawWorld(vesk::tyr3::rend::IRenderer& renderer, const vesk::tyr3::rend::DisplayModeRecord& mode);
    // The menu host's HUD of the frame, while the game has a local player.
    void updateMenuHud(vesk::tyr3::rend::IRenderView* view);
    // The name tags over the 3D view, while a local player exists.
    void drawNameTags();
    // The debug drawing in the world's view: the game's debug lines, then the sound objects'
    // marks while Sound.drawSoundObjects is on.
    void drawSoundDebug();
    // The front video's end: its texture goes, and vertical sync when it was the last.
    void endFrontVideo(vesk::tyr3::rend::IRenderer* renderer);
    // A new block with the two screen triangles of the video quad; false when it cannot be
    // made or locked.
    bool fillVideoVertices(vesk::tyr3::rend::IRenderer& renderer, const vesk::tyr3::Vec4& quad);

    struct QueuedVideo
    {
        std::string file;
        vesk::tyr3::rend::IBinkTexture* texture = nullptr;
        // The minimum showing time while queued, the earliest time a key may end it once started.
        f64 keyTime = 0.0;
    };

    vesk::tyr3::rend::IWindow* rendererWindow = nullptr;
    std::list<QueuedVideo> videoQueue;
    // Screen width and height and texture extent U, V the video quad was filled for.
    vesk::tyr3::Vec4 videoQuad{0.0f, 0.0f, 0.0f, 0.0f};
};

// The process-wide graphics side, or null while graphics do not run.
GraphicsSide* graphicsSide();

// The shader manager's "PatchTerrain" builder (no reference added), or null.
vesk::tyr3::rend::IPatchSubShaderBuilder* patchTerrainBuilder();
// The water's specular pass follows the application's intensity scale (on from 0.5); its
// reflection pass is switched off. The video options call it after a change of the scale.
void applyTerrainIntensityScale();
} // namespace kv
