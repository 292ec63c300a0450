// A patch terrain with water drawn on the headless device from a camera: the water's render
// blocks, its shader and its drawing, the water-layer console members, the renderer's fade
// per cell, a frame in which neighbouring cells of different levels of detail leave no
// crack through which the cleared background shows, and the cells drawn a tile copy at a
// time from buffers kept while the cells stay the same.
#include "GeometryTestSupport.h"
#include "support/LogCapture.h"

#include "ENGINE/RendPCDX8/Blocks.h"
#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RenderStateSetters.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "ENGINE/RendPCDX8/ShaderManager.h"
#include "ENGINE/RendPCDX8/SubShaderBuilderInterfaces.h"
#include "foundation/ClassRegistry.h"
#include "geom/templates/NullHeightMap.h"
#include "geom/terrain/PatchTerrain.h"
#include "geom/terrain/PatchTerrainGeometry.h"
#include "geom/terrain/TerrainTileBatch.h"
#include "geom/terrain/Water.h"
#include "world/NullTerrain.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <set>

using namespace vesk::tyr3;
using namespace vesk::tyr3::geom;

namespace
{
constexpr u32 FrameWidth = 640, FrameHeight = 480;
// The cleared background: a colour neither the ground nor the water makes.
constexpr u32 Sky = 0xFFFF00FFu;

// The console's answer to a member without its target.
bool terrainDrawRefused(const std::string& answer)
{
    return answer == "Method is not active!" || answer == "Unknown object or method!";
}

class TerrainDrawTest : public geomtest::GeometryFixture
{
protected:
    void SetUp() override
    {
        useTempFiles();
        ASSERT_TRUE(screen.start("KV2031 terrain test", FrameWidth, FrameHeight));
        renderer = screen.renderer;

        // A shader manager of our own with the shader scripts and the terrain's builder.
        IBase*& slot = rend::shaderManagerSingletonVariable();
        previousShaders = slot;
        shaders = new rend::ShaderManager;
        slot = static_cast<rend::IShaderManager*>(shaders);
        handler = classRegistry().create<rend::IShaderHandler>(rend::CLSID_ShaderHandler);
        ASSERT_NE(handler, nullptr);
        shaders->addHandler(handler);
        IBase* builder = classRegistry().createInstanceByName("vesk.tyr3.rend.SubShaderBuilder.Patch",
                                                              rend::ISubShaderBuilder::IID);
        ASSERT_NE(builder, nullptr);
        shaders->addSubShaderBuilder(interfaceCast<rend::ISubShaderBuilder>(builder));
        builder->release();
        look = waterLook();
        ASSERT_NE(look, nullptr);
        look->setSpecularEnable(false);
        look->setEnvMapEnable(false);
        files->write("Levels/D/WaterShader.rs", "subshader WaterVarov PatchTerrain/Water {\n}\n");
        view.reset(classRegistry().create<rend::IRenderView>(rend::CLSID_RenderView));
        ASSERT_TRUE(view);
    }
    void TearDown() override
    {
        geometry.reset();
        terrainTemplate.reset();
        setCurrentTerrain(nullptr);
        classRegistry().setSingletonClass("HeightMap", NullHeightMap::ClassId);
        view.reset();
        if (shaders)
        {
            if (handler) shaders->removeHandler(handler);
            shaders->unloadAll();
            rend::shaderManagerSingletonVariable() = previousShaders;
            shaders->release();
        }
        if (handler) handler->release();
    }

    // A rough 256 x 256 map over a world of 1024 (4 units a sample, 64 a cell; heights in
    // metres between about 35 and 105), so that the water at 70 covers the valleys.
    ITerrain* buildRoughTerrain()
    {
        std::vector<u16> samples;
        samples.reserve(256 * 256);
        for (u32 z = 0; z < 256; ++z)
            for (u32 x = 0; x < 256; ++x)
            {
                const float fx = float(x), fz = float(z);
                const float h = 70.0f + 25.0f * std::sin(fx * 0.15f) * std::cos(fz * 0.11f) +
                                10.0f * std::sin(fx * 0.9f + fz * 0.7f);
                samples.push_back(u16(std::lround(h)));
            }
        files->write("Levels/D/hm.raw", geomtest::heightFileBytes(samples));
        terrainTemplate.reset(new PatchTerrain);
        terrainTemplate->setFileName("Levels/D/hm");
        terrainTemplate->setWorldSize(1024.0f);
        terrainTemplate->setYScale(256.0f);
        terrainTemplate->setLodDistance(335.0f);
        IGeometry* g = terrainTemplate->createGeometry();
        if (!g) return nullptr;
        geometry.reset(g);
        return queryInterfaceAs<ITerrain>(g);
    }

    // The draws the renderer counted while drawing one frame.
    u32 drawsOfAFrame(ITerrain& ground)
    {
        auto* stats = queryInterfaceAs<rend::IRendererStatistics>(renderer);
        const u32 before = stats ? stats->getDrawCalls() : 0;
        drawFrame(ground, false);
        return stats ? stats->getDrawCalls() - before : 0;
    }

    // The copies of light-map tiles (by unwrapped tile position) holding a cell drawn in the
    // last frame.
    static size_t tileCopiesDrawn(PatchTerrainGeometry& terrain)
    {
        std::set<std::pair<i32, i32>> copies;
        const u32 frame = terrain.getCellCache(0).getFrame();
        for (i32 level = 0; level < 4; ++level)
            for (const PatchCellCacheEntry* e = terrain.getCellCache(level).getFront(); e; e = e->next)
                if (e->lastUsedFrame == frame && e->triangleCount > 0)
                    copies.insert({e->cellX >> 2, e->cellZ >> 2});
        return copies.size();
    }

    // A camera at `position` looking along +z, pitched down by `pitch` degrees.
    void aim(const Vec3& position, float pitch)
    {
        const float a = pitch * Math::DegToRad;
        const Vec3 forward(0.0f, -std::sin(a), std::cos(a)), up(0.0f, std::cos(a), std::sin(a));
        view->setCameraMatrix(Mat4(Vec4(1, 0, 0, 0), Vec4(up, 0), Vec4(forward, 0), Vec4(position, 1)));
    }

    // One frame: cleared to the sky, the terrain and (unless skipped) its water.
    void drawFrame(ITerrain& ground, bool water)
    {
        renderer->beginScene();
        renderer->clear(rend::CF_Target | rend::CF_Depth, Sky, 1.0f, 0);
        rend::pushStates();
        rend::setViewMatrix(*view->getViewMatrix());
        rend::setProjectionMatrix(*view->getProjectionMatrix());
        rend::recording::setLightingEnable(false);
        rend::setFogEnable(false);
        const u32 depth = rend::RenderStateCache::getDepth();
        geometry->render(view.get(), nullptr);
        ground.drawWater(view.get(), !water);
        EXPECT_EQ(rend::RenderStateCache::getDepth(), depth) << "the state frames are closed again";
        rend::popStates();
        renderer->endScene();
    }

    geomtest::DrawingWindow screen;
    rend::IRenderer* renderer = nullptr;
    rend::ShaderManager* shaders = nullptr;
    IBase* previousShaders = nullptr;
    rend::IShaderHandler* handler = nullptr;
    rend::IPatchSubShaderBuilder* look = nullptr;
    RefPtr<rend::IRenderView> view;
    RefPtr<PatchTerrain> terrainTemplate;
    RefPtr<IGeometry> geometry;
    ScopedCurrentTerrain restore{nullptr};
};

TEST_F(TerrainDrawTest, TheWaterMakesItsGridColourBlocksAndShader)
{
    const u32 clustersBefore = Water::getColourClusterCount();
    ITerrain* ground = buildRoughTerrain();
    ASSERT_NE(ground, nullptr);
    Water* water = ground->getWater();
    ASSERT_NE(water, nullptr);
    ASSERT_NE(water->getGridVertices(), nullptr);
    EXPECT_EQ(water->getGridVertices()->getVertexFormat(), WaterGridFormat);
    EXPECT_EQ(water->getGridVertices()->getVertexCount(), 289u);
    ASSERT_NE(water->getGridIndexes(), nullptr);
    EXPECT_EQ(water->getGridIndexes()->getIndexCount(), 1536u);
    EXPECT_EQ(water->getIndexCount(), 1536u);
    EXPECT_NE(water->getVertexShader(), nullptr);
    EXPECT_NE(water->getWaterShader(), nullptr);
    EXPECT_FALSE(water->isGridFilled()) << "filled on the first draw";

    u32 wet = 0;
    for (u32 row = 0; row < water->getCellsPerSide(); ++row)
        for (u32 column = 0; column < water->getCellsPerSide(); ++column)
        {
            const WaterCell* c = water->getCell(column, row);
            EXPECT_EQ(c->colourBlock.get() != nullptr, !c->dry) << column << "," << row;
            if (c->dry) continue;
            ++wet;
            EXPECT_EQ(c->colourBlock->getVertexFormat(), WaterColourFormat);
            EXPECT_EQ(c->colourBlock->getVertexCount(), 289u);
        }
    ASSERT_GT(wet, 0u);
    EXPECT_EQ(Water::getColourClusterCount(), clustersBefore + wet) << "one cluster per wet cell";
    water->rebuildColourBlocks();
    EXPECT_EQ(Water::getColourClusterCount(), clustersBefore + 2 * wet) << "the numbers keep counting";

    aim(Vec3(512, 200, 300), 45.0f);
    drawFrame(*ground, true);
    EXPECT_TRUE(ground->getWaterDrawn());
    EXPECT_TRUE(water->isGridFilled());
    drawFrame(*ground, false);
    EXPECT_FALSE(ground->getWaterDrawn()) << "skipped";
}

TEST_F(TerrainDrawTest, TheWaterShowsOverTheValleysAndTheGroundHasNoCracks)
{
    ITerrain* ground = buildRoughTerrain();
    ASSERT_NE(ground, nullptr);
    // From 180 up, looking down 50 degrees: near cells at full detail, the far ones coarse.
    // The view reaches less than half the world, so no cell is seen twice.
    view->setFarPlane(400.0f);
    aim(Vec3(512, 180, 300), 50.0f);
    drawFrame(*ground, false);
    const std::vector<u32> dryFrame = screen.frame();
    ASSERT_EQ(dryFrame.size(), size_t(FrameWidth) * FrameHeight);

    // The frame drew cells of every level.
    auto* terrain = static_cast<PatchTerrainGeometry*>(ground);
    const u32 drawnFrame = terrain->getCellCache(0).getFrame();
    u32 cellsAt[4] = {};
    for (u32 z = 0; z < terrain->getCellsPerSide(); ++z)
        for (u32 x = 0; x < terrain->getCellsPerSide(); ++x)
        {
            const PatchCell& c = *terrain->getCell(i32(x), i32(z));
            const PatchCellCacheEntry* e = c.entries[c.lastLevel];
            if (e && e->lastUsedFrame == drawnFrame) ++cellsAt[c.lastLevel];
        }
    for (i32 level = 0; level < 4; ++level)
        EXPECT_GT(cellsAt[level], 0u) << "level " << level;

    // Every pixel below the horizon is ground: the background never shows through.
    u32 sky = 0;
    for (u32 y = FrameHeight / 8; y < FrameHeight; ++y)
        for (u32 x = 0; x < FrameWidth; ++x)
            if (dryFrame[size_t(y) * FrameWidth + x] == Sky) ++sky;
    EXPECT_EQ(sky, 0u) << "pixels of the background between cells";

    drawFrame(*ground, true);
    const std::vector<u32> wetFrame = screen.frame();
    ASSERT_EQ(wetFrame.size(), dryFrame.size());
    u32 changed = 0, skyWet = 0;
    for (size_t i = size_t(FrameWidth) * (FrameHeight / 8); i < wetFrame.size(); ++i)
    {
        changed += wetFrame[i] != dryFrame[i];
        skyWet += wetFrame[i] == Sky;
    }
    EXPECT_GT(changed, FrameWidth * FrameHeight / 50) << "the water covers the valleys";
    EXPECT_EQ(skyWet, 0u);
}

TEST_F(TerrainDrawTest, WithoutItsShaderFileTheWaterIsNotDrawn)
{
    std::filesystem::remove(*files / "Levels/D/WaterShader.rs");
    testsupport::LogCapture log;
    ITerrain* ground = buildRoughTerrain();
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->getWater()->getWaterShader(), nullptr);
    EXPECT_TRUE(log.contains("Water: no water shader \"Levels/D/WaterShader/WaterVarov\""));
    view->setFarPlane(400.0f);
    aim(Vec3(512, 180, 300), 50.0f);
    drawFrame(*ground, false);
    const std::vector<u32> dryFrame = screen.frame();
    drawFrame(*ground, true);
    EXPECT_EQ(screen.frame(), dryFrame);
}

TEST_F(TerrainDrawTest, CellsFadeByTheirDistanceBeyondTheirSphere)
{
    PatchCell cell;
    cell.centre = Vec3(0, 0, 0);
    cell.radius = 10.0f;
    PatchCellCacheEntry entry;
    entry.owner = &cell;
    const struct
    {
        i32 level;
        Vec3 camera;
        float lodFactor, expected;
    } cases[] = {
        {0, {1000, 0, 0}, 100.0f, 0.0f}, // full detail never fades
        {1, {5, 0, 0}, 100.0f, 0.0f},    // inside the sphere
        {1, {50, 0, 0}, 100.0f, 0.24f},  // (2500 - 100) / 10000
        {2, {0, 60, 80}, 100.0f, 0.99f}, // (10000 - 100) / 10000
        {3, {0, 0, 200}, 100.0f, 1.0f},  // limited to 1
        {1, {50, 0, 0}, 0.0f, 1.0f},     // no fade distance: faded at once
        {1, {5, 0, 0}, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        entry.level = c.level;
        EXPECT_NEAR(terrainCellFade(entry, c.camera, c.lodFactor), c.expected, 1e-6f)
            << c.level << " " << c.camera.x << "," << c.camera.y << "," << c.camera.z;
    }

    // The terrain hands each cell's fade to the renderer and -1 when it is done: a frame, a
    // list of cells (the shadow pass's) and a frame at one level.
    ITerrain* ground = buildRoughTerrain();
    ASSERT_NE(ground, nullptr);
    renderer->setFadeFactor(0.5f);
    aim(Vec3(512, 180, 100), 35.0f);
    drawFrame(*ground, false);
    EXPECT_EQ(renderer->getFadeFactor(), -1.0f);

    auto* terrain = static_cast<PatchTerrainGeometry*>(ground);
    std::vector<PatchCellCacheEntry*> cells;
    for (i32 level = 0; level < 4; ++level)
        for (PatchCellCacheEntry* e = terrain->getCellCache(level).getFront(); e; e = e->next)
            cells.push_back(e);
    ASSERT_FALSE(cells.empty());
    renderer->beginScene();
    renderer->setFadeFactor(0.5f);
    ground->drawCellList(cells, view.get());
    EXPECT_EQ(renderer->getFadeFactor(), -1.0f);
    renderer->setFadeFactor(0.5f);
    ground->drawAtLevel(view.get(), 2);
    EXPECT_EQ(renderer->getFadeFactor(), -1.0f);
    renderer->endScene();
}

// A view beyond the edge of the map sees tiles more than once: each copy is one draw, and a
// frame that sees the same cells again writes no buffer and draws the same picture.
TEST_F(TerrainDrawTest, EachTileCopyInViewIsOneDrawFromBuffersKeptWhileItsCellsStayTheSame)
{
    ITerrain* ground = buildRoughTerrain();
    ASSERT_NE(ground, nullptr);
    auto* terrain = static_cast<PatchTerrainGeometry*>(ground);
    view->setFarPlane(1500.0f);
    aim(Vec3(512, 300, 200), 20.0f);
    const u32 draws = drawsOfAFrame(*ground);
    const size_t copies = tileCopiesDrawn(*terrain);
    EXPECT_GT(copies, size_t(terrain->getTilesPerSide() * terrain->getTilesPerSide())) << "tiles seen twice";
    EXPECT_EQ(draws, copies);
    const u32 writes = terrain->getBatchCache().getWriteCount();
    EXPECT_EQ(writes, copies) << "each copy's buffers written once";
    const std::vector<u32> first = screen.frame();

    EXPECT_EQ(drawsOfAFrame(*ground), draws);
    EXPECT_EQ(terrain->getBatchCache().getWriteCount(), writes) << "nothing changed, nothing written";
    EXPECT_EQ(screen.frame(), first);
}

// Whatever the terrain drew before, a view is drawn as when it is the terrain's first: kept
// buffers of cells since refilled at another level, of cells gone out of view or of copies
// handed to other tiles are written again.
TEST_F(TerrainDrawTest, AViewDrawnAfterOthersLooksAsWhenItIsTheFirst)
{
    struct Camera
    {
        Vec3 position;
        float pitch;
    };
    const Camera target{{512, 120, 300}, 30.0f};
    const struct
    {
        const char* before;
        std::vector<Camera> path;
    } cases[] = {
        {"nearer: cells of the same copies at finer levels", {{{512, 60, 420}, 15.0f}}},
        {"further back: cells at coarser levels", {{{512, 220, 80}, 40.0f}}},
        {"turned aside: other cells in view", {{{300, 120, 300}, 80.0f}}},
        {"far away long enough for the copies to be handed on",
         std::vector<Camera>(8, Camera{{100, 400, 900}, 10.0f})},
    };
    view->setFarPlane(600.0f);
    ITerrain* ground = buildRoughTerrain();
    ASSERT_NE(ground, nullptr);
    aim(target.position, target.pitch);
    drawFrame(*ground, false);
    const std::vector<u32> fresh = screen.frame();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.before);
        ground = buildRoughTerrain();
        ASSERT_NE(ground, nullptr);
        aim(target.position, target.pitch);
        drawFrame(*ground, false);
        for (const Camera& step : c.path)
        {
            aim(step.position, step.pitch);
            drawFrame(*ground, false);
            EXPECT_NE(screen.frame(), fresh) << "the camera moved";
        }
        aim(target.position, target.pitch);
        drawFrame(*ground, false);
        EXPECT_EQ(screen.frame(), fresh);
    }
}

// A batch compares the cells it is given with those it holds, and what they were filled with.
TEST_F(TerrainDrawTest, ATileBatchIsWrittenAgainOnlyForOtherCellsAnotherOrderOrARefill)
{
    RefPtr<HeightMap> heights(new HeightMap);
    ASSERT_TRUE(heights->assign(64, std::vector<u16>(64 * 64, 7)));
    PatchCellGeometry plain, stitched;
    plain.build(cellCode(1, 0));
    stitched.build(cellCode(1, CellEdgeCoarserX));
    const CellGridVertex* grid = nullptr;
    const u32 plainVertices = plain.getVertices(grid), stitchedVertices = stitched.getVertices(grid);
    ASSERT_NE(plainVertices, stitchedVertices);
    PatchCellCache cache;
    cache.init(16, 2, 1);
    PatchCell a, b;
    PatchCellCacheEntry* ea = cache.lookup(a, 0, 0, 1);
    PatchCellCacheEntry* eb = cache.lookup(b, 1, 0, 1);
    const auto fill = [&](PatchCellCacheEntry* e, const PatchCellGeometry* p)
    { return e->fill(p, *heights, 3, 0, 0, 1.0f / 64, 0.1f); };
    ASSERT_TRUE(fill(ea, &plain));
    ASSERT_TRUE(fill(eb, &plain));

    TerrainTileBatch batch;
    const struct
    {
        const char* step;
        std::function<void()> change;
        std::vector<PatchCellCacheEntry*> cells;
        u32 writes, vertices;
    } steps[] = {
        {"first", [] {}, {ea, eb}, 1, 2 * plainVertices},
        {"the same cells", [] {}, {ea, eb}, 1, 2 * plainVertices},
        {"the same pattern filled again", [&] { fill(ea, &plain); }, {ea, eb}, 1, 2 * plainVertices},
        {"another order", [] {}, {eb, ea}, 2, 2 * plainVertices},
        {"one cell", [] {}, {eb}, 3, plainVertices},
        {"a cell refilled with another pattern", [&] { fill(eb, &stitched); }, {eb}, 4, stitchedVertices},
        {"a cell whose fill failed is left out", [&] { fill(ea, nullptr); }, {ea, eb}, 4, stitchedVertices},
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.step);
        s.change();
        ASSERT_TRUE(batch.hold(s.cells));
        EXPECT_EQ(batch.getWriteCount(), s.writes);
        EXPECT_EQ(batch.getVertexCount(), s.vertices);
        EXPECT_TRUE(batch.draw());
    }
    EXPECT_TRUE(batch.hold({}));
    EXPECT_FALSE(batch.draw()) << "nothing held";
}

TEST_F(TerrainDrawTest, TheWaterLayerMembersReachTheTerrainShader)
{
    const struct
    {
        const char* member;
        const char* written;
        const char* read;
    } cases[] = {
        {"scrollLayer1", "0.25", "0.25"},
        {"scrollLayer2", "-2", "-2"},
        {"scrollNormalmap", "3", "3"},
        {"scrollDirection1", "3/4", "0.6/0.8"}, // kept normalised
        {"scrollDirection2", "0/2", "0/1"},
        {"scrollDirectionNormalmap", "-5/0", "-1/0"},
        {"tileLayer1", "4", "4"},
        {"tileLayer2", "0.5", "0.5"},
        {"tileNormalmap", "8", "8"},
        {"addBlendEnable", "1", "1"},
        {"specularEnable", "1", "1"},
        {"envMapEnable", "1", "1"},
        {"specularColor", "0.5/0.25/1", "0.5/0.25/1"},
        {"envmapColor", "1/0/0.5", "1/0/0.5"},
        {"specularStreakFactor", "2", "2"},
        {"lightDirection", "0/-1/0", "0/-1/0"},
    };
    for (const auto& c : cases)
    {
        line(std::string("Water.") + c.member + " " + c.written);
        EXPECT_EQ(line(std::string("Water.") + c.member), c.read) << c.member;
    }
    EXPECT_EQ(look->getTileLayer1(), 4.0f);
    EXPECT_EQ(look->getSpecularColor(), Vec3(0.5f, 0.25f, 1.0f));
    EXPECT_EQ(look->getLightDirection(), Vec3(0, -1, 0));

    EXPECT_EQ(line("Water.texLayer1"), look->getTexLayer1());
    EXPECT_EQ(line("Water.texLayer2"), look->getTexLayer2());
    EXPECT_EQ(line("Water.normalmap"), look->getNormalmap());

    // Without the "PatchTerrain" builder none of the members is active.
    shaders->removeSubShaderBuilder(shaders->getSubShaderBuilder("PatchTerrain"));
    for (const auto& c : cases)
        EXPECT_TRUE(terrainDrawRefused(line(std::string("Water.") + c.member))) << c.member;
    for (const char* member : {"texLayer1", "texLayer2", "normalmap"})
        EXPECT_TRUE(terrainDrawRefused(line(std::string("Water.") + member))) << member;
}
} // namespace
