// The frame render and the graphics side's life: drawn frames, dropped frames, vertical sync,
// suspension and shutdown.
#include "GraphicsTestSupport.h"

#include "KVMainNewRend/AppGraphics.h"
#include "KVMainNewRend/FrameLoop.h"
#include "KVMainNewRend/Setup.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/ScreenQuad.h"
#include "foundation/ClassRegistry.h"
#include "foundation/LoadCounter.h"
#include "foundation/Timer.h"
#include "platform/d3d8/Device.h"
#include "platform/win32/MessagePump.h"
#include "platform/win32/WindowMessages.h"

namespace graphicstest
{
using namespace vesk::tyr3;

namespace
{
int created = 0;
int destroyed = 0;
int initCount = 0;
Vec4 lastGivenColor;

class FakeShadows : public kv::ShadowTextureGenerator
{
public:
    FakeShadows() { ++created; }
    ~FakeShadows() override { ++destroyed; }
    void init(kv::i32 count) override { initCount = count; }
    Vec4 getShadowColor() override { return color; }
    void setShadowColor(const Vec4& c) override
    {
        color = c;
        lastGivenColor = c;
    }
    void release() override {}
    void setLightDirection(const Vec3&) override {}
    void update(vesk::tyr3::rend::IRenderView*) override {}
    kv::u32 takeAppliedCount() override { return 0; }
    Vec4 color;
};

// A game runs; the effects library makes fake shadow generators and the mesh renderer counts
// its light-map palette reloads.
class FrameRenderTest : public RendererFixture
{
protected:
    void SetUp() override
    {
        RendererFixture::SetUp();
        created = destroyed = initCount = 0;
        kv::GraphicsSide::savedShadowColor = Vec4();
        fx.makeShadowGenerator = []() -> kv::ShadowTextureGenerator* { return new FakeShadows; };
        fxSlot = std::make_unique<kv::ScopedSubsystem<kv::IFxService, kv::NullFxService>>(&fx);
        worldSlot =
            std::make_unique<kv::ScopedSubsystem<kv::IWorldSceneService, kv::NullWorldSceneService>>(&world);
        meshSlot =
            std::make_unique<kv::ScopedSubsystem<kv::IMeshRenderingService, kv::NullMeshRenderingService>>(
                &meshes);
        kv::setCurrentGame(new apptest::FakeGame);
    }
    void TearDown() override
    {
        kv::setCurrentGame(nullptr);
        RendererFixture::TearDown();
        meshSlot.reset();
        worldSlot.reset();
        fxSlot.reset();
    }
    apptest::FakeFx fx;
    apptest::FakeWorld world;
    apptest::FakeMeshRendering meshes;
    std::unique_ptr<kv::ScopedSubsystem<kv::IMeshRenderingService, kv::NullMeshRenderingService>> meshSlot;
    std::unique_ptr<kv::ScopedSubsystem<kv::IFxService, kv::NullFxService>> fxSlot;
    std::unique_ptr<kv::ScopedSubsystem<kv::IWorldSceneService, kv::NullWorldSceneService>> worldSlot;
};
} // namespace

TEST_F(FrameRenderTest, ClearsToTheFogColourOrBlackBehindAFullScreenPage)
{
    side->settings.setFogColor(Vec3(0, 0, 1));
    ASSERT_TRUE(side->renderFrame());
    EXPECT_EQ(pixel(320, 240), 0xFF0000FFu);

    apptest::FakeMenu menu;
    menu.fullScreenPage = true;
    setup->menu = &menu;
    ASSERT_TRUE(side->renderFrame());
    EXPECT_EQ(pixel(320, 240), 0xFF000000u);
    EXPECT_EQ(menu.paints, 1); // the menu host paints its page instead of the world
    setup->menu = nullptr;
}

TEST_F(FrameRenderTest, TheSpawnScreenOverAMenuLeavesTheWorldOutButStillPaintsTheHud)
{
    apptest::FakeMenu menu;
    setup->menu = &menu;
    auto* game = static_cast<apptest::FakeGame*>(kv::currentGame());
    RefPtr<rend::IRenderView> view(classRegistry().create<rend::IRenderView>(rend::CLSID_RenderView));
    apptest::FakePlayer local;
    local.view = view.get();
    game->players[7] = &local;
    setup->localPlayers = {7};
    ASSERT_TRUE(side->renderFrame());
    const int scenes = world.scenes;
    EXPECT_EQ(scenes, 1);
    menu.worldHidden = true;
    ASSERT_TRUE(side->renderFrame());
    EXPECT_EQ(world.scenes, scenes) << "the world is not drawn";
    EXPECT_EQ(menu.paints, 2) << "the HUD is";
    setup->localPlayers.clear();
    game->players.erase(7);
    setup->menu = nullptr;
}

// While an editor tool has the cursor (it takes the player's input) the menu host is told to
// leave the HUD out of its paint, which still runs; once the tool lets the cursor go the HUD
// is back the next frame.
TEST_F(FrameRenderTest, TheHudGivesWayWhileAnEditorToolHasTheCursor)
{
    apptest::FakeMenu menu;
    setup->menu = &menu;
    apptest::FakeTools tools;
    kv::ScopedSubsystem<kv::IToolService, kv::NullToolService> installed(&tools);
    ASSERT_TRUE(side->renderFrame());
    tools.takesInput = true;
    ASSERT_TRUE(side->renderFrame());
    tools.takesInput = false;
    ASSERT_TRUE(side->renderFrame());
    EXPECT_EQ(menu.hudHiddenGiven, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(menu.paints, 3);
    setup->menu = nullptr;
}

// Every frame that draws the world runs the game's debug lines and the sound debug drawing
// with the Sound.drawSoundObjects switch; a hidden world runs neither.
TEST_F(FrameRenderTest, ADrawnWorldRunsTheGamesDebugLinesAndTheSoundDebugDrawing)
{
    apptest::FakeSound sound;
    kv::ScopedSubsystem<kv::ISoundService, kv::NullSoundService> soundSlot(&sound);
    apptest::FakeMenu menu;
    setup->menu = &menu;
    auto* game = static_cast<apptest::FakeGame*>(kv::currentGame());
    ASSERT_TRUE(side->renderFrame());
    setup->drawSoundObjects = true;
    ASSERT_TRUE(side->renderFrame());
    EXPECT_EQ(game->debugLineDraws, 2);
    EXPECT_EQ(sound.soundDebugCalls, (std::vector<bool>{false, true}));
    menu.worldHidden = true;
    ASSERT_TRUE(side->renderFrame());
    EXPECT_EQ(game->debugLineDraws, 2) << "no world, no debug drawing";
    EXPECT_EQ(sound.soundDebugCalls.size(), 2u);
    setup->drawSoundObjects = false;
    setup->menu = nullptr;
}

namespace
{
// Writes down each draw: the menu paints so far, and the view it was given.
class RecordingNameTags final : public kv::NameTagRenderer
{
public:
    explicit RecordingNameTags(const apptest::FakeMenu& menu) : menu(menu) {}
    void update(kv::f32) override {}
    void draw(kv::IFont*, rend::IRenderView* camera) override { draws.push_back({menu.paints, camera}); }
    void setTagDistances(kv::f32, kv::f32) override {}
    kv::f32 getTagDistance() override { return 0.0f; }
    kv::f32 getScopeDistance() override { return 0.0f; }

    const apptest::FakeMenu& menu;
    std::vector<std::pair<int, rend::IRenderView*>> draws;
};
} // namespace

TEST_F(FrameRenderTest, NameTagsAreDrawnOverTheWorldBeforeTheHudWhileALocalPlayerExists)
{
    apptest::FakeMenu menu;
    setup->menu = &menu;
    RecordingNameTags tags(menu);
    setup->nameTags = &tags;
    auto* game = static_cast<apptest::FakeGame*>(kv::currentGame());
    ASSERT_TRUE(side->renderFrame());
    EXPECT_TRUE(tags.draws.empty()) << "no local player";

    RefPtr<rend::IRenderView> view(classRegistry().create<rend::IRenderView>(rend::CLSID_RenderView));
    apptest::FakePlayer local;
    local.view = view.get();
    game->localPlayer = &local;
    ASSERT_TRUE(side->renderFrame());
    ASSERT_EQ(tags.draws.size(), 1u);
    EXPECT_EQ(tags.draws[0].first, menu.paints - 1) << "before the HUD paint of the frame";
    EXPECT_EQ(tags.draws[0].second, local.view);

    setup->menusActive = true; // a menu page over everything: no world, no tags
    ASSERT_TRUE(side->renderFrame());
    EXPECT_EQ(tags.draws.size(), 1u);
    setup->nameTags = nullptr;
    setup->menu = nullptr;
    game->localPlayer = nullptr;
}

TEST_F(FrameRenderTest, ToolsAreDrawnOverTheWorldWithTheFirstLocalPlayerAndTheDebugFont)
{
    apptest::FakeTools tools;
    kv::ScopedSubsystem<kv::IToolService, kv::NullToolService> installed(&tools);
    auto* game = static_cast<apptest::FakeGame*>(kv::currentGame());
    apptest::FakePlayer first;
    game->players[7] = &first;
    setup->localPlayers = {7, 9};
    ASSERT_TRUE(side->renderFrame());
    ASSERT_EQ(tools.renders.size(), 1u);
    EXPECT_EQ(tools.renders[0].player, &first);
    EXPECT_EQ(tools.renders[0].localPlayers, 2);
    EXPECT_EQ(tools.renders[0].font, side->firstFont());
    setup->localPlayers.clear();
    game->players.erase(7);
}

TEST_F(FrameRenderTest, NothingIsDrawnWhileSuspendedOrOnADedicatedServer)
{
    side->settings.setFogColor(Vec3(1, 0, 0));
    ASSERT_TRUE(side->renderFrame());
    const u32 frames = rend::getRenderer()->getFrameNumber();
    side->setSuspended(true);
    EXPECT_TRUE(side->renderFrame());
    EXPECT_EQ(rend::getRenderer()->getFrameNumber(), frames);
    side->setSuspended(false);

    setup->dedicated = true;
    EXPECT_TRUE(side->renderFrame());
    EXPECT_EQ(rend::getRenderer()->getFrameNumber(), frames);
    setup->menusActive = true; // its menus open: drawn
    EXPECT_TRUE(side->renderFrame());
    EXPECT_EQ(rend::getRenderer()->getFrameNumber(), frames + 1);
}

TEST_F(FrameRenderTest, FramesPastTheDeadlineAreDropped)
{
    side->views.renderDeadline = 0.0; // no extrapolated frame prepared: always drawn
    EXPECT_TRUE(side->renderFrame());

    // A deadline already passed, however long the process has run: half the time so far (the
    // clock starts at 0, and a deadline of 0 means none).
    f64 before = getTime();
    while (before <= 0.0)
        before = getTime();
    const f64 deadline = before / 2.0;
    side->views.renderDeadline = deadline;
    side->overTime = 0.0f;
    EXPECT_FALSE(side->renderFrame());
    const f64 after = getTime();
    // The time past the deadline is added in milliseconds.
    EXPECT_GE(side->overTime, f32((before - deadline) * 1000.0) * 0.999f);
    EXPECT_LE(side->overTime, f32((after - deadline) * 1000.0) * 1.001f);
    // A game that ends leaves no deadline behind: the menus after it are drawn.
    setup->gameRunning = true;
    EXPECT_TRUE(setup->stopGame());
    EXPECT_TRUE(side->renderFrame());
    side->views.renderDeadline = deadline;
    side->settings.extrapolateFrame = false;
    EXPECT_TRUE(side->renderFrame());
}

TEST_F(FrameRenderTest, VerticalSyncChangesTheFrameRateLockOnlyInFullScreen)
{
    rend::IRenderer* r = rend::getRenderer();
    setup->lockFps = 33.0f;
    ASSERT_TRUE(side->renderFrame());
    EXPECT_FLOAT_EQ(setup->lockFps, 33.0f);
    EXPECT_NE(side->lastVSyncState, 4711);
    // In a window the renderer's answer may change; the lock does not.
    side->lastVSyncState = r->getVSyncEnabled() ? 0 : 1;
    ASSERT_TRUE(side->renderFrame());
    EXPECT_FLOAT_EQ(setup->lockFps, 33.0f);

    setup->graphics->setFullscreen(true);
    side->lastVSyncState = r->getVSyncEnabled() ? 0 : 1;
    ASSERT_TRUE(side->renderFrame());
    EXPECT_FLOAT_EQ(setup->lockFps, r->getVSyncEnabled() ? 60.0f : 100.0f);
    setup->graphics->setFullscreen(false);
}

TEST_F(FrameRenderTest, SuspensionReleasesAndResumptionRebuildsTheShadows)
{
    side->settings.numberOfActiveShadows = 3;
    ASSERT_TRUE(side->createShadowGenerator());
    EXPECT_EQ(initCount, 3);
    EXPECT_EQ(lastGivenColor, Vec4()); // the colour of program start
    side->shadowGenerator->setShadowColor(Vec4(0.1f, 0.2f, 0.3f, 0.4f));

    side->setSuspended(true);
    side->setSuspended(true);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(side->shadowGenerator, nullptr);
    side->setSuspended(false);
    EXPECT_EQ(created, 2);
    EXPECT_EQ(lastGivenColor, Vec4(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(meshes.paletteReloads, 1);
    side->setSuspended(false); // not suspended: nothing
    EXPECT_EQ(created, 2);

    // A re-creation carries the colour too.
    side->shadowGenerator->setShadowColor(Vec4(1, 1, 1, 1));
    ASSERT_TRUE(side->createShadowGenerator());
    EXPECT_EQ(lastGivenColor, Vec4(1, 1, 1, 1));
}

TEST_F(FrameRenderTest, TheRendererSuspendsTheSideAroundADeviceReset)
{
    EXPECT_EQ(rend::getDeviceLossListener(), side);
    ASSERT_TRUE(side->createShadowGenerator());
    rend::getRenderer()->setNumBackbuffers(1); // asks for a device reset
    EXPECT_FALSE(side->isSuspended());
    EXPECT_EQ(destroyed, 1); // released for the reset, made again after it
    EXPECT_EQ(created, 2);
    ASSERT_TRUE(side->renderFrame());
}

// The whole road through the program: the device is lost while a frame is drawn, the
// graphics stay suspended until the window has the focus again, then the message pump
// resets the device and drawing resumes with the device-dependent resources made again.
TEST_F(FrameRenderTest, LostDeviceIsResetWhenTheWindowRegainsFocus)
{
    kv::FrameLoopState savedLoop = kv::frameLoopState();
    kv::frameLoopState() = kv::FrameLoopState();
    setup->lockFps = 0.0f;
    setup->window->setMessageHandler(&kv::windowMessageCallback);
    ASSERT_TRUE(side->createShadowGenerator());
    rend::IRenderer* renderer = rend::getRenderer();

    renderer->getD3DDevice()->injectDeviceLoss();
    EXPECT_TRUE(setup->runFrame());
    EXPECT_TRUE(setup->graphics->isSuspended());
    EXPECT_EQ(destroyed, 1); // released for the lost device
    const u32 frames = renderer->getFrameNumber();
    EXPECT_TRUE(setup->runFrame());
    EXPECT_EQ(renderer->getFrameNumber(), frames); // nothing drawn while suspended
    EXPECT_TRUE(setup->graphics->isSuspended());

    ASSERT_TRUE(platform::win32::postMessage(setup->window->platformWindow().getId(),
                                             platform::win32::WM_SETFOCUS, 0, 0));
    EXPECT_TRUE(setup->runFrame());
    EXPECT_FALSE(setup->graphics->isSuspended());
    EXPECT_EQ(created, 2); // the shadow generator is back
    EXPECT_EQ(meshes.paletteReloads, 1);
    EXPECT_EQ(renderer->getFrameNumber(), frames + 1); // and the frame was drawn
    side->settings.setFogColor(Vec3(0, 1, 0));
    EXPECT_TRUE(setup->runFrame());
    EXPECT_EQ(pixel(10, 10), 0xFF00FF00u);
    setup->window->removeMessageHandler(&kv::windowMessageCallback);
    kv::frameLoopState() = savedLoop;
}

TEST_F(FrameRenderTest, ReleaseAndStop)
{
    ASSERT_TRUE(side->createShadowGenerator());
    ASSERT_TRUE(side->createConsoleBand());
    EXPECT_TRUE(side->createDecalManager()); // no decal manager class in this build: skipped
    EXPECT_EQ(side->decalManager, nullptr);
    EXPECT_TRUE(side->createObjectDrawer()); // no drawer class in this build: none, silently
    EXPECT_EQ(side->objectDrawer, nullptr);
    EXPECT_TRUE(side->createPatchSubShaderBuilder());
    {
        kv::ScopedSubsystem<kv::IFxService, kv::NullFxService> noEffects(nullptr);
        EXPECT_TRUE(side->createFonts()); // no fonts in this build: nothing to load
    }

    EXPECT_TRUE(side->releaseGraphics());
    EXPECT_EQ(side->shadowGenerator, nullptr);
    EXPECT_EQ(side->console.band, nullptr);
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(side->releaseGraphics()); // nothing left: nothing happens
    EXPECT_TRUE(side->stopGraphics());
    EXPECT_TRUE(side->renderFrame()); // the device is gone: nothing drawn, no failure
}

TEST_F(FrameRenderTest, FontsThatCannotBeMadeOrLoadedFailThePostInit)
{
    struct Case
    {
        kv::IFont* (*create)();
        const char* message;
    };
    struct BadFont : kv::IFont
    {
        bool load(const std::string&) override { return false; }
        kv::i32 getLineHeight() override { return 10; }
        kv::u32 getColor() override { return 0; }
        void setColor(kv::u32) override {}
        void drawText(kv::i32, kv::i32, const std::string&) override {}
    };
    const Case cases[] = {
        {[]() -> kv::IFont* { return nullptr; }, "Error creating font, aborting"},
        {[]() -> kv::IFont* { return new BadFont; }, "Failed to load font \"font/KV2031.font\", aborting."},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        fx.makeFont = c.create;
        EXPECT_FALSE(side->createFonts());
        EXPECT_TRUE(log.contains(c.message));
    }
    setup->graphicsEnabled = false; // no graphics: no fonts, success
    EXPECT_TRUE(side->createFonts());
}

// The ray tracer gets the first font whenever the fonts are made, and null before any font it
// holds is deleted (a remake that fails and the release of the graphics).
TEST_F(FrameRenderTest, TheRayTracerHoldsTheFirstFontOnlyWhileItExists)
{
    struct GoodFont : kv::IFont
    {
        bool load(const std::string&) override { return loaded = true; }
        bool loaded = false;
        kv::i32 getLineHeight() override { return 10; }
        kv::u32 getColor() override { return 0; }
        void setColor(kv::u32) override {}
        void drawText(kv::i32, kv::i32, const std::string&) override {}
    };
    apptest::FakeTools tools;
    kv::ScopedSubsystem<kv::IToolService, kv::NullToolService> installed(&tools);
    fx.makeFont = []() -> kv::IFont* { return new GoodFont; };
    ASSERT_TRUE(side->createFonts());
    ASSERT_NE(side->firstFont(), nullptr);
    // The first font is loaded before the tracer gets it: without its file it draws nothing.
    EXPECT_TRUE(dynamic_cast<GoodFont&>(*side->firstFont()).loaded);
    EXPECT_EQ(tools.rayTracerFonts, (std::vector<kv::IFont*>{nullptr, side->firstFont()}));

    fx.makeFont = []() -> kv::IFont* { return nullptr; };
    EXPECT_FALSE(side->createFonts());
    EXPECT_EQ(tools.rayTracerFonts.back(), nullptr);

    fx.makeFont = []() -> kv::IFont* { return new GoodFont; };
    ASSERT_TRUE(side->createFonts());
    EXPECT_EQ(tools.rayTracerFonts.back(), side->firstFont());
    EXPECT_TRUE(side->releaseGraphics());
    EXPECT_EQ(tools.rayTracerFonts.back(), nullptr);
}

// The first frame ends the loading screen and keeps the level's load count in its folder;
// before a level is chosen nothing is written (no folder of a level that does not exist).
TEST_F(FrameRenderTest, LoadingScreenEndsWithTheFirstFrame)
{
    LoadCounter::setFinishPause(0);
    std::filesystem::create_directories(folder->path() + "/kv2031/levels/Sample");
    for (const std::string level : {"", "kv2031/levels/Sample/"})
    {
        setup->gameLevelPath = level;
        side->setLoadingScreen(true);
        EXPECT_TRUE(side->isLoadingScreenActive());
        ASSERT_TRUE(side->renderFrame());
        EXPECT_FALSE(side->isLoadingScreenActive());
        // The count goes to the per-user copy of the level folder.
        EXPECT_EQ(folder->exists("home/kv2031/levels/Sample/loadcounter.dat"), !level.empty()) << level;
        EXPECT_FALSE(folder->exists("kv2031/levels/Sample/loadcounter.dat")) << level;
        EXPECT_FALSE(folder->exists("loadcounter.dat")) << level;
    }
    setup->gameLevelPath.clear();
    LoadCounter::setFinishPause(100);
}
} // namespace graphicstest
