// Frames between ticks: caching and blending of the visible moving objects, and the player
// views drawn by the frame render.
#include "GraphicsTestSupport.h"

#include "KVMainNewRend/PlayerViews.h"
#include "KVMainNewRend/services/AIDebugService.h"
#include "KVMainNewRend/services/FxService.h"
#include "KVMainNewRend/services/ToolService.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "foundation/ClassRegistry.h"

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

namespace graphicstest
{
using namespace vesk::tyr3;
using kv::ViewObject;

namespace
{
Mat4 at(float x, float y, float z)
{
    Mat4 m = Mat4::identity();
    m[3] = Vec4(x, y, z, 1);
    return m;
}

class FakeObject : public ViewObject
{
public:
    ViewObject* getParent() override { return parent; }
    ViewObject* getFirstChild() override { return child; }
    ViewObject* getNextSibling() override { return sibling; }
    ViewObject* getThirdLink() override { return third; }
    ViewObject* getRootParent() override
    {
        ViewObject* o = this;
        while (o->getParent())
            o = o->getParent();
        return o;
    }
    u32 getFlags() override { return flags; }
    u32 getTemplateClassId() override { return templateId; }
    bool templateIs(u32 id) override
    {
        return id == templateId || (bundle && id == kv::TemplateRotationalBundle);
    }
    Mat4& cachedTransform() override { return cached; }
    Mat4 getTransform() override { return transform; }
    void setTransform(const Mat4& m) override { transform = m; }
    Mat4 getLocalTransform() override { return local; }
    void setLocalTransform(const Mat4& m) override { local = m; }

    FakeObject* parent = nullptr;
    FakeObject* child = nullptr;
    FakeObject* sibling = nullptr;
    FakeObject* third = nullptr;
    u32 flags = kv::ObjectRootBit | kv::ObjectMovingBit | 2;
    u32 templateId = 1;
    bool bundle = false;
    Mat4 cached = at(0, kv::NoCachedPose, 0);
    Mat4 transform = Mat4::identity();
    Mat4 local = Mat4::identity();
};

// A root with a child, so that the walk treats the root (a lone leaf ends it).
struct Vehicle
{
    Vehicle()
    {
        root.child = &turret;
        turret.parent = &root;
        turret.bundle = true;
    }
    FakeObject root, turret;
};

// Records the frame's calls into the mesh renderer's call list ("light", "shadows").
class RecordingShadows final : public kv::ShadowTextureGenerator
{
public:
    explicit RecordingShadows(std::vector<std::string>& calls) : calls(calls) {}
    void init(kv::i32) override {}
    Vec4 getShadowColor() override { return Vec4(); }
    void setShadowColor(const Vec4&) override {}
    void release() override {}
    void setLightDirection(const Vec3& d) override
    {
        calls.push_back("light");
        light = d;
    }
    void update(rend::IRenderView* v) override
    {
        calls.push_back("shadows");
        views.push_back(v);
    }
    kv::u32 takeAppliedCount() override { return 0; }

    std::vector<std::string>& calls;
    Vec3 light;
    std::vector<rend::IRenderView*> views;
};

// Players 7 and 8 of the current game see through the test's view; the world shows the
// objects of `world.visible`; the threaded input took its last tick at 10 s.
class PlayerViewsTest : public RendererFixture
{
protected:
    void SetUp() override
    {
        RendererFixture::SetUp();
        view = classRegistry().create<rend::IRenderView>(rend::CLSID_RenderView);
        ASSERT_NE(view, nullptr);
        const float full[4] = {0, 0, 1, 1};
        view->setViewport(std::bit_cast<u32>(full[0]), std::bit_cast<u32>(full[1]),
                          std::bit_cast<u32>(full[2]), std::bit_cast<u32>(full[3]));
        player.view = view;
        game = new apptest::FakeGame;
        game->players = {{7, &player}, {8, &player}};
        kv::setCurrentGame(game);
        worldSlot =
            std::make_unique<kv::ScopedSubsystem<kv::IWorldSceneService, kv::NullWorldSceneService>>(&world);
        meshSlot =
            std::make_unique<kv::ScopedSubsystem<kv::IMeshRenderingService, kv::NullMeshRenderingService>>(
                &meshes);
        input.lastTickTime = 10.0;
        setup->threadedInput = &input;
        setup->localPlayers = {7};
    }
    void TearDown() override
    {
        if (setup) setup->threadedInput = nullptr;
        kv::setCurrentGame(nullptr);
        if (view) view->release();
        RendererFixture::TearDown();
        meshSlot.reset();
        worldSlot.reset();
    }
    rend::IRenderView* view = nullptr;
    apptest::FakePlayer player;
    apptest::FakeGame* game = nullptr;
    apptest::FakeWorld world;
    apptest::FakeTickBuffer input;
    apptest::FakeMeshRendering meshes;
    std::unique_ptr<kv::ScopedSubsystem<kv::IWorldSceneService, kv::NullWorldSceneService>> worldSlot;
    std::unique_ptr<kv::ScopedSubsystem<kv::IMeshRenderingService, kv::NullMeshRenderingService>> meshSlot;
};
} // namespace

TEST_F(PlayerViewsTest, BlendsByTheTickFractionAndRestores)
{
    kv::PlayerViews& views = side->views;
    Vehicle up2, up5, fresh;
    up2.root.transform = at(0, 0, 0);
    up5.root.transform = at(10, 0, 0);
    fresh.root.transform = at(20, 0, 0);
    world.visible = {&up2.root, &up5.root};
    setup->pendingTicks = 3;
    side->prepareExtrapolatedFrame();
    EXPECT_DOUBLE_EQ(views.renderDeadline, 10.0 + 3.0 / 30.0);
    EXPECT_EQ(up2.root.cached, at(0, 0, 0));
    // A leaf without links ends the walk untreated.
    EXPECT_EQ(up2.turret.cached[3].y, kv::NoCachedPose);

    // The game moves them: 2 up (a movement) and 5 up (a jump).
    up2.root.transform = at(0, 2, 0);
    up5.root.transform = at(10, 5, 0);
    world.visible = {&up2.root, &up5.root, &fresh.root};
    views.interpolateSubtree(&up2.root, 0.5f);
    views.interpolateSubtree(&up5.root, 0.5f);
    views.interpolateSubtree(&fresh.root, 0.5f);
    EXPECT_FLOAT_EQ(up2.root.transform[3].y, 1.0f);
    EXPECT_FLOAT_EQ(up5.root.transform[3].y, 5.0f);
    EXPECT_FLOAT_EQ(fresh.root.transform[3].x, 20.0f); // no cached pose yet
    views.restorePoses();
    EXPECT_EQ(up2.root.transform, at(0, 2, 0));
    EXPECT_TRUE(views.restoreList.empty());
}

TEST_F(PlayerViewsTest, WalkSkipsTheOwnRootAndFollowsAFreeCamera)
{
    Vehicle own, other;
    own.root.transform = at(1, 0, 0);
    other.root.transform = at(2, 0, 0);
    FakeObject freeCamera, cameraObject;
    player.controlled = &own.turret;
    world.visible = {&own.root, &other.root};
    side->prepareExtrapolatedFrame();
    EXPECT_EQ(other.root.cached, at(2, 0, 0));
    EXPECT_EQ(own.root.cached, at(1, 0, 0)); // through the controlled object's root, not the list

    own.root.cached = at(0, kv::NoCachedPose, 0);
    freeCamera.templateId = kv::TemplateFreeCamera;
    player.controlled = &freeCamera;
    world.visible = {&own.root};
    LogCapture log;
    side->prepareExtrapolatedFrame();
    EXPECT_TRUE(log.contains("no comp for camera"));
}

TEST_F(PlayerViewsTest, NothingIsCachedWithExtrapolationOffOrWithoutAView)
{
    Vehicle v;
    v.root.transform = at(3, 0, 0);
    world.visible = {&v.root};
    side->settings.extrapolateFrame = false;
    side->prepareExtrapolatedFrame();
    EXPECT_EQ(v.root.cached[3].y, kv::NoCachedPose);

    side->settings.extrapolateFrame = true;
    setup->localPlayers = {99}; // unknown to the game
    LogCapture log;
    side->prepareExtrapolatedFrame();
    EXPECT_TRUE(log.contains("no renderview"));
    EXPECT_EQ(v.root.cached[3].y, kv::NoCachedPose);
}

TEST_F(PlayerViewsTest, ViewportFieldOfViewAndNearPass)
{
    rend::IRenderView* main = rend::getMainRenderView();
    ASSERT_NE(main, nullptr);
    main->setFieldOfView(1.2f);
    const float half[4] = {0.5f, 0, 0.5f, 0.5f};
    view->setViewport(std::bit_cast<u32>(half[0]), std::bit_cast<u32>(half[1]), std::bit_cast<u32>(half[2]),
                      std::bit_cast<u32>(half[3]));
    int nearPasses = 0;
    float nearBias = 0.0f;
    world.onDrawEffects = [&] { meshes.calls.push_back("world effects"); };
    world.onDrawDebug = [&] { meshes.calls.push_back("world debug"); };
    world.onDrawNear = [&]
    {
        meshes.calls.push_back("world near");
        ++nearPasses;
        nearBias = rend::RenderStateCache::currentFrame().mipmapBias[0];
    };
    rend::getRenderer()->beginScene();
    // The frame of the view sets the bias, as the frame loop's does: a frame's values are the
    // ones it set, whatever an earlier case left in the cache's frames.
    rend::pushStates();
    rend::setTextureMipmapBias(0, side->settings.mipMapBias);
    side->views.renderPlayerView(7, main, side->settings, 0.016f, false);
    u32 x, y, w, h;
    rend::getRenderer()->getViewport(&x, &y, &w, &h);
    EXPECT_EQ(x, 320u);
    EXPECT_EQ(w, 320u);
    EXPECT_EQ(h, 240u);
    EXPECT_FLOAT_EQ(view->getFieldOfView(), 1.2f);
    EXPECT_EQ(side->views.currentView, view);
    EXPECT_TRUE(side->views.restoreList.empty());
    // The near pass ran with stage 0's bias at -10000 in its own frame; the frame's value is back.
    EXPECT_EQ(nearPasses, 1);
    EXPECT_FLOAT_EQ(nearBias, -10000.0f);
    EXPECT_FLOAT_EQ(rend::RenderStateCache::currentFrame().mipmapBias[0], side->settings.mipMapBias);
    rend::applyStates();
    EXPECT_FLOAT_EQ(rend::RenderStateCache::deviceShadow().mipmapBias[0], side->settings.mipMapBias)
        << "the near pass's bias stays on the device";
    // The meshes the world queued are flushed after it: opaque and transparent with the
    // scene, then the world's effects (skid marks, decals, weather, flares) and debug outlines
    // over them; the near ones after the world's near pass.
    EXPECT_EQ(meshes.calls, (std::vector<std::string>{"opaque:1", "transparent:1", "trees:1", "world effects",
                                                      "world debug", "world near", "near:1"}));
    meshes.calls.clear();
    side->settings.drawOpaqueObjects = false;
    side->settings.drawTrees = false;
    side->views.renderPlayerView(7, main, side->settings, 0.016f, false);
    EXPECT_EQ(meshes.calls, (std::vector<std::string>{"opaque:0", "transparent:1", "trees:0", "world effects",
                                                      "world debug", "world near", "near:0"}));
    side->settings.drawOpaqueObjects = true;
    side->settings.drawTrees = true;
    rend::popStates();
    rend::getRenderer()->endScene();

    kv::u32 pixels[4];
    const float quarter[4] = {0.25f, 0.5f, 0.5f, 0.5f};
    kv::viewportPixels(quarter, 801, 601, pixels);
    EXPECT_EQ(pixels[0], 200u); // truncated
    EXPECT_EQ(pixels[1], 300u);
    EXPECT_EQ(pixels[2], 400u);
}
TEST_F(PlayerViewsTest, FrameDrawsEveryKnownLocalPlayerView)
{
    std::vector<rend::IRenderView*> views = {view, view->clone()};
    const float left[4] = {0, 0, 0.5f, 1}, right[4] = {0.5f, 0, 0.5f, 1};
    views[0]->setViewport(std::bit_cast<u32>(left[0]), 0, std::bit_cast<u32>(left[2]),
                          std::bit_cast<u32>(left[3]));
    views[1]->setViewport(std::bit_cast<u32>(right[0]), 0, std::bit_cast<u32>(right[2]),
                          std::bit_cast<u32>(right[3]));
    views[0]->setFieldOfView(0.5f);
    views[1]->setFieldOfView(0.7f);
    rend::IRenderView* main = rend::getMainRenderView();
    main->setFieldOfView(1.1f);
    apptest::FakePlayer second;
    second.view = views[1];
    game->players[8] = &second;
    setup->localPlayers = {7, 99, 8}; // 99: unknown to the game, skipped
    ASSERT_TRUE(side->renderFrame());
    EXPECT_EQ(world.scenes, 2);
    EXPECT_FLOAT_EQ(views[0]->getFieldOfView(), 1.1f);
    EXPECT_FLOAT_EQ(views[1]->getFieldOfView(), 1.1f);
    EXPECT_EQ(side->views.currentView, main); // the remembered view is back
    u32 x, y, w, h;
    rend::getRenderer()->getViewport(&x, &y, &w, &h);
    EXPECT_EQ(w, 640u); // the whole display again

    side->settings.drawObjects = false; // no views at all
    ASSERT_TRUE(side->renderFrame());
    EXPECT_EQ(world.scenes, 2);
    views[1]->release();
}
TEST_F(PlayerViewsTest, DynamicShadowsFollowTheOpaqueObjectsOfTheFirstViewOnly)
{
    rend::IRenderView* second = view->clone();
    apptest::FakePlayer other;
    other.view = second;
    game->players[8] = &other;
    setup->localPlayers = {7, 8};
    RecordingShadows shadows(meshes.calls);
    side->shadowGenerator = &shadows;
    world.hasSun = true;
    world.sun = Vec3(0.0f, 0.6f, 0.8f);

    meshes.calls.clear();
    ASSERT_TRUE(side->renderFrame());
    // Drawn once a frame, over the first view, after its opaque meshes and before its
    // transparent ones; the light is the sky's sun direction as it stands.
    ASSERT_EQ(shadows.views.size(), 1u);
    EXPECT_EQ(shadows.views[0], view);
    EXPECT_EQ(shadows.light, Vec3(0.0f, 0.6f, 0.8f));
    const auto opaque = std::find(meshes.calls.begin(), meshes.calls.end(), "opaque:1");
    ASSERT_NE(opaque, meshes.calls.end());
    ASSERT_GE(meshes.calls.end() - opaque, 4);
    EXPECT_EQ(*(opaque + 1), "light");
    EXPECT_EQ(*(opaque + 2), "shadows");
    EXPECT_EQ((opaque + 3)->rfind("transparent", 0), 0u) << *(opaque + 3);

    // Without a sky the light stays as it was; with the switch off nothing is drawn.
    world.hasSun = false;
    meshes.calls.clear();
    ASSERT_TRUE(side->renderFrame());
    EXPECT_EQ(std::count(meshes.calls.begin(), meshes.calls.end(), "light"), 0);
    EXPECT_EQ(shadows.views.size(), 2u);
    setup->dynamicShadows = false;
    ASSERT_TRUE(side->renderFrame());
    EXPECT_EQ(shadows.views.size(), 2u);

    setup->dynamicShadows = true;
    side->shadowGenerator = nullptr;
    second->release();
}

TEST_F(PlayerViewsTest, WithoutLocalPlayersTheWorldsViewCameraIsDrawnInTheMainView)
{
    rend::IRenderView* main = rend::getMainRenderView();
    ASSERT_NE(main, nullptr);
    setup->localPlayers.clear();
    // No view camera: nothing of the world is drawn.
    ASSERT_TRUE(side->renderFrame());
    EXPECT_EQ(world.scenes, 0);

    world.hasViewCamera = true;
    world.viewCamera = at(10, 20, 30);
    ASSERT_TRUE(side->renderFrame());
    EXPECT_EQ(world.scenes, 1);
    EXPECT_EQ(world.placedCamera[3].x, 10.0f);
    EXPECT_EQ(world.placedCamera[3].z, 30.0f);
    // The main view looks from the camera: its view matrix takes the camera's place to the origin.
    const Mat4& viewMatrix = *main->getViewMatrix();
    const Vec4 eye(10, 20, 30, 1);
    for (int column = 0; column < 3; ++column)
    {
        float sum = 0.0f;
        for (int row = 0; row < 4; ++row)
            sum += (&eye.x)[row] * viewMatrix[row][column];
        EXPECT_NEAR(sum, 0.0f, 1e-4f) << column;
    }
    EXPECT_EQ(meshes.calls, (std::vector<std::string>{"opaque:1", "transparent:1", "trees:1", "near:1"}));

    side->settings.drawObjects = false;
    ASSERT_TRUE(side->renderFrame());
    EXPECT_EQ(world.scenes, 1);
}

namespace
{
// Counts the AI's debug passes the frame asks for.
class RecordingAIDebug final : public kv::IAIDebugService
{
public:
    bool isActive() override { return active; }
    void drawDebug(rend::IRenderView* view) override { calls.push_back(view ? "3d" : "3d without view"); }
    void drawDebugText(kv::IFont* font, rend::IRenderView*) override
    {
        calls.push_back(font == expectedFont ? "text" : "text with another font");
    }
    bool active = true;
    kv::IFont* expectedFont = nullptr;
    std::vector<std::string> calls;
};
} // namespace

TEST_F(PlayerViewsTest, TheAIDebugPassesRunOnlyWhileShownAndAnAIExists)
{
    RecordingAIDebug ai;
    kv::ScopedSubsystem<kv::IAIDebugService, kv::NullAIDebugService> slot(&ai);
    ai.expectedFont = side->views.debugFont;
    rend::IRenderView* main = rend::getMainRenderView();
    rend::getRenderer()->beginScene();
    side->views.renderPlayerView(7, main, side->settings, 0.016f, false);
    EXPECT_TRUE(ai.calls.empty()) << "skipped while game.showAIStats is off";
    ai.active = false;
    side->views.renderPlayerView(7, main, side->settings, 0.016f, true);
    EXPECT_TRUE(ai.calls.empty()) << "skipped without an AI main object";
    ai.active = true;
    side->views.renderPlayerView(7, main, side->settings, 0.016f, true);
    EXPECT_EQ(ai.calls, (std::vector<std::string>{"3d", "text"})) << "the 3-D pass first, then the text";
    rend::getRenderer()->endScene();
}

namespace
{
// Records the AI debug tools the frame draws; everything else answers as without tools.
class RecordingDebugTools final : public kv::IToolService
{
public:
    bool addTool(const std::string&) override { return true; }
    bool buildArchives(const std::string&, bool, bool) override { return false; }
    bool getTerrainEditorCamera(Mat4&) override { return false; }
    bool isTerrainEditorActive() override { return false; }
    void handleTerrainEditorInput(const io::PlayerInputSnapshot&, const io::GameInputSnapshot&, f32) override {}
    bool anyToolActive() override { return false; }
    std::string getStatusText(i32) override { return {}; }
    void update(f32, const io::GameInputSnapshot&, const io::PlayerInputSnapshot&, kv::IPlayer*) override {}
    void renderTools(kv::IPlayer*, i32, kv::IFont*) override {}
    bool isToolActive(const std::string&) override { return false; }
    void updateDebugTool(kv::DebugTool, kv::IPlayer&, f32, const io::GameInputSnapshot&,
                         const io::PlayerInputSnapshot&) override
    {
    }
    void renderDebugTool(kv::DebugTool tool, kv::IPlayer&, kv::IFont* font) override
    {
        drawn.push_back(std::string(tool == kv::DebugTool::Pathfinding ? "pathfinding" : "sensing") +
                        (font == expectedFont ? "" : " with another font"));
    }
    void setRayTracerFont(kv::IFont*) override {}
    kv::IFont* expectedFont = nullptr;
    std::vector<std::string> drawn;
};
} // namespace

TEST_F(PlayerViewsTest, TheAIDebugToolsDrawOverTheFirstLocalPlayersViewWhileTheirSettingsAreOn)
{
    RecordingDebugTools tools;
    kv::ScopedSubsystem<kv::IToolService, kv::NullToolService> slot(&tools);
    tools.expectedFont = side->views.debugFont;
    rend::IRenderView* main = rend::getMainRenderView();
    kv::PlayerViews& views = side->views;
    views.debugToolPlayerId = 7;
    const struct
    {
        bool pathfinding, sensing;
        u32 player;
        std::vector<std::string> drawn;
    } cases[] = {
        {false, false, 7, {}},
        {true, false, 7, {"pathfinding"}},
        {false, true, 7, {"sensing"}},
        {true, true, 7, {"pathfinding", "sensing"}},
        {true, true, 8, {}}, // another local player's view
    };
    rend::getRenderer()->beginScene();
    for (const auto& c : cases)
    {
        tools.drawn.clear();
        views.aiPathfindingDebugging = c.pathfinding;
        views.aiSensingDebugging = c.sensing;
        views.debugToolPlayerId = c.player;
        views.renderPlayerView(7, main, side->settings, 0.016f, false);
        EXPECT_EQ(tools.drawn, c.drawn) << c.pathfinding << c.sensing << " player " << c.player;
    }
    rend::getRenderer()->endScene();
    views.aiPathfindingDebugging = views.aiSensingDebugging = false;
}
} // namespace graphicstest
