// Dynamic shadows drawn headless: a mesh box standing on a flat white ground, seen from
// above, darkens the ground on the side away from the light and nowhere else; and the
// generator's bookkeeping (which casters get an entry, when textures are re-rendered).
#include "EffectsOnDevice.h"

#include "fx/ShadowTextureGenerator.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/PCDX8Renderer.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RenderStateSetters.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/TextureInterfaces.h"
#include "foundation/ClassRegistry.h"
#include "geom/mesh/StandardMeshFileWriter.h"
#include "io/FileManager.h"
#include "io/Win32FileSystem.h"
#include "platform/d3d8/Types.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "world/IObject.h"
#include "world/IObjectManager.h"
#include "world/NullTerrain.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace fxscenetest
{
namespace
{
namespace d3d = platform::d3d8;

// Flat ground at height 0: every shadow falls on one 40 x 40 white plane about the origin,
// drawn with the render states its caller set.
class FlatGround final : public geom::NullTerrain
{
public:
    IBase* queryInterface(u32 iid) override
    {
        return iid == 1 || iid == geom::ITerrain::IID ? this : nullptr;
    }
    float getWorldSizeX() override { return 2000.0f; }
    float getWorldSizeZ() override { return 2000.0f; }
    float getLightAt(const Vec3&) override { return 255.0f; }
    float getHeight(float, float) override { return 0.0f; }
    float getHeightAbove(const Vec3& p) override { return p.y; }
    float getHeightAndNormal(float, float, Vec3& n) override
    {
        n = Vec3(0, 1, 0);
        return 0.0f;
    }
    float getWaterLevel(float, float) override { return 0.0f; }
    void setWaterLevel(float) override {}
    float getSampleSpacing() override { return 1.0f; }
    void collectShadowCells(rend::IRenderView*, geom::ITerrainShadow* shadow) override
    {
        ++collects;
        halfSize = shadow->getShadowHalfSize();
        if (giveCells) shadow->getShadowCells().push_back(nullptr);
    }
    void drawCellList(const std::vector<geom::PatchCellCacheEntry*>& cells, rend::IRenderView*) override
    {
        ++cellDraws;
        if (!cells.empty()) drawPlane();
    }
    float getTextureLodFactor() override { return 1.0f; }

    // The plane in its own white, as the scene draws the ground.
    void drawLit()
    {
        rend::pushStates();
        rend::recording::setColorCombine(0, d3d::TopSelectArg1, d3d::TaDiffuse, d3d::TaCurrent);
        rend::recording::setAlphaCombine(0, d3d::TopSelectArg1, d3d::TaDiffuse, d3d::TaCurrent);
        drawPlane();
        rend::popStates();
    }

    bool giveCells = true;
    int collects = 0;
    int cellDraws = 0;
    float halfSize = 0.0f;

private:
    void drawPlane()
    {
        struct Vertex
        {
            Vec3 p;
            u32 color;
        };
        const float h = 20.0f;
        const u32 white = 0xFFFFFFFFu;
        const Vertex v[6] = {{{-h, 0, -h}, white}, {{h, 0, -h}, white}, {{h, 0, h}, white},
                             {{-h, 0, -h}, white}, {{h, 0, h}, white},  {{-h, 0, h}, white}};
        rend::setWorldMatrix(Mat4::identity());
        rend::recording::setCullMode(d3d::CullNone);
        rend::recording::setLightingEnable(false);
        rend::getRenderer()->drawPrimitiveUser(rend::PK_TriangleList, 2, 0x41, v);
    }
};

class ShadowOnDevice : public EffectsOnDevice
{
protected:
    ShadowOnDevice() : EffectsOnDevice("kvshadow") {}

    void SetUp() override
    {
        EffectsOnDevice::SetUp();
        if (HasFatalFailure()) return;
        copyShippedFile(*files, "Shaders/ShadowGen.vs");
        writeBoxMesh();
        world::objectManager()->initGrid(Vec2(-1000.0f, -1000.0f), Vec2(1000.0f, 1000.0f), 0, Vec3());
        world::objectManager()->updateGrid(); // objects go to the quad trees from here on

        view = RefPtr<rend::IRenderView>(classRegistry().create<rend::IRenderView>(rend::CLSID_RenderView));
        ASSERT_TRUE(view);
        view->setFieldOfView(3.14159265f / 2.0f);
        view->setAspect(0.75f);
        view->setNearPlane(0.1f);
        view->setFarPlane(1000.0f);
        // 20 above the origin looking straight down: screen right is +x, screen up +z.
        view->setCameraMatrix(Mat4(Vec4(1, 0, 0, 0), Vec4(0, 0, 1, 0), Vec4(0, -1, 0, 0), Vec4(0, 20, 0, 1)));
    }
    void TearDown() override
    {
        generator.release();
        view.reset();
        if (renderer) renderer->present();
        EffectsOnDevice::TearDown();
    }

    // Shadow levels hold positions and normals only (24-byte vertices).
    // A box of half size 1 with a shadow level of the same shape, under the template "Box".
    void writeBoxMesh()
    {
        geom::MeshFileSpec spec;
        spec.boxMin = Vec3(-1, -1, -1);
        spec.boxMax = Vec3(1, 1, 1);
        spec.lods.push_back({geom::boxMaterial("box", Vec3(1, 1, 1), 1)});
        spec.hasShadowLods = true;
        spec.shadowLods = {{geom::shadowMaterial(geom::boxMaterial("shadow", Vec3(1, 1, 1), 1))}};
        files->write("StandardMesh/Box.sm", geom::writeStandardMeshFile(spec));
        runConsoleText(console, "GeometryTemplate.create StandardMesh Box\nGeometryTemplate.file Box\n"
                                "GeometryTemplate.hasDynamicShadow 1\n"
                                "ObjectTemplate.create SimpleObject crate\nObjectTemplate.geometry Box\n"
                                "ObjectTemplate.hasDynamicShadow 1\n");
    }
    // A crate whose centre is at p (with collision unless told otherwise); the object.
    world::IObject* crateAt(const Vec3& p, bool collision = true)
    {
        std::ostringstream text;
        text << "Object.create crate\n"
             << (collision ? "Object.hasCollision 1\n" : "") << "Object.absolutePosition " << p.x << "/"
             << p.y << "/" << p.z << "\n";
        runConsoleText(console, text.str());
        world::IObject* o = world::objectManager()->getActiveObject();
        EXPECT_NE(o, nullptr);
        world::objectManager()->updateGrid();
        return o;
    }

    // The ground lit, then the frame's shadows over it.
    void drawFrame()
    {
        renderer->beginScene();
        renderer->clear(rend::CF_Target | rend::CF_Depth, rend::test::Black, 1.0f, 0);
        rend::setViewMatrix(*view->getViewMatrix());
        rend::setProjectionMatrix(*view->getProjectionMatrix());
        ground.drawLit();
        generator.update(ground, view.get());
        renderer->endScene();
    }
    // The brightness (red channel) of the ground point (x, 0, z) on screen: the 90-degree
    // view from 20 above shows 20 units in 240 pixels, 12 pixels a unit.
    int groundAt(float x, float z)
    {
        const u32 c = rend::test::backBufferPixel(renderer->getD3DDevice(), u32(320.0f + x * 12.0f),
                                                  u32(240.0f - z * 12.0f));
        return int((c >> 16) & 0xFF);
    }

    RefPtr<rend::IRenderView> view;
    FlatGround ground;
    fx::ShadowTextureGenerator generator;
};

struct ShadowModeCase
{
    const char* name;
    bool fixedFunction;
};

class ShadowModes : public ShadowOnDevice, public ::testing::WithParamInterface<ShadowModeCase>
{
};

TEST_P(ShadowModes, TheBoxDarkensTheGroundAwayFromTheLight)
{
    generator.init(2);
    generator.useFFPShadowGen = GetParam().fixedFunction;
    generator.setShadowColor(Vec4(0, 0, 0, 1));
    // A light low in +x is raised to about (0.591, 0.807, 0): the shadow of the box (x and
    // z in -1 .. 1, top at 2) reaches from x = 1 to about x = -2.46 on the ground.
    generator.setLightDirection(Vec3(1, 0, 0));
    crateAt(Vec3(0, 1, 0));
    drawFrame();
    EXPECT_EQ(generator.renderedCount, 1u);
    EXPECT_EQ(generator.takeAppliedCount(), 1u);
    for (Vec3 dark : {Vec3(-1.8f, 0, 0), Vec3(-0.5f, 0, 0.5f), Vec3(0.5f, 0, -0.5f), Vec3(-2.2f, 0, -0.7f)})
        EXPECT_LT(groundAt(dark.x, dark.z), 90) << dark.x << " " << dark.z;
    for (Vec3 lit :
         {Vec3(1.8f, 0, 0), Vec3(-1.8f, 0, 2.0f), Vec3(-1.8f, 0, -2.0f), Vec3(-3.2f, 0, 0), Vec3(10, 0, 10)})
        EXPECT_GT(groundAt(lit.x, lit.z), 200) << lit.x << " " << lit.z;
}

INSTANTIATE_TEST_SUITE_P(Paths, ShadowModes,
                         ::testing::Values(ShadowModeCase{"VertexProgram", false},
                                           ShadowModeCase{"FixedFunction", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShadowOnDevice, ShadowsStayTransparentUntilTheyHaveAColour)
{
    generator.init(1);
    generator.setShadowColor(Vec4(0, 0, 0, 0)); // what the first generator is handed
    generator.setLightDirection(Vec3(0, 1, 0));
    crateAt(Vec3(0, 1, 0));
    drawFrame();
    EXPECT_EQ(generator.renderedCount, 1u);
    EXPECT_GT(groundAt(0, 0), 200);

    // Straight above: the shadow is the box's own square.
    generator.setShadowColor(Vec4(0, 0, 0, 1));
    drawFrame();
    EXPECT_LT(groundAt(0, 0), 90);
    EXPECT_LT(groundAt(0.8f, -0.8f), 90);
    EXPECT_GT(groundAt(1.5f, 0), 200);
    EXPECT_GT(groundAt(0, -1.5f), 200);
}

TEST_F(ShadowOnDevice, CastersWithAndWithoutCollisionBothCastShadows)
{
    generator.init(2);
    generator.setShadowColor(Vec4(0, 0, 0, 1));
    generator.setLightDirection(Vec3(0, 1, 0));
    crateAt(Vec3(-4, 1, 0), false);
    crateAt(Vec3(4, 1, 0), true);
    drawFrame();
    EXPECT_EQ(generator.renderedCount, 2u);
    EXPECT_LT(groundAt(-4, 0), 90) << "the crate without collision casts no shadow";
    EXPECT_LT(groundAt(4, 0), 90);
    EXPECT_GT(groundAt(0, 0), 200);
}

TEST_F(ShadowOnDevice, AStillCasterIsRenderedOnceAndAgainOnlyWhenItMoves)
{
    generator.init(2);
    generator.setShadowColor(Vec4(0, 0, 0, 1));
    world::IObject* crate = crateAt(Vec3(0, 1, 0));
    drawFrame();
    EXPECT_EQ(generator.renderedCount, 1u);
    EXPECT_EQ(generator.takeAppliedCount(), 1u);
    for (int frame = 0; frame < 2; ++frame)
    {
        drawFrame(); // nothing to render: the old count stays, the shadow is still drawn
        EXPECT_EQ(generator.takeAppliedCount(), 1u);
    }
    EXPECT_EQ(ground.collects, 1);

    crate->setAbsolutePosition(Vec3(0.02f, 1, 0.02f)); // 2.8 cm: not far enough
    drawFrame();
    EXPECT_EQ(ground.collects, 1);
    crate->setAbsolutePosition(Vec3(0.03f, 1, 0.03f)); // 4.2 cm from where it was rendered
    drawFrame();
    EXPECT_EQ(ground.collects, 2);
    EXPECT_EQ(generator.renderedCount, 1u);
}

TEST_F(ShadowOnDevice, AnotherCurrentTerrainHasTheShadowsCellsCollectedAgain)
{
    generator.init(2);
    generator.setShadowColor(Vec4(0, 0, 0, 1));
    crateAt(Vec3(0, 1, 0));
    drawFrame();
    drawFrame();
    ASSERT_EQ(ground.collects, 1);
    // The cells belong to the terrain that was current: a level loaded again replaces it.
    {
        geom::ScopedCurrentTerrain other(nullptr);
        drawFrame();
        EXPECT_EQ(ground.collects, 2);
    }
    drawFrame();
    EXPECT_EQ(ground.collects, 3) << "and again when the first came back";
    EXPECT_EQ(generator.takeAppliedCount(), 1u);
}

TEST_F(ShadowOnDevice, HeightAboveTheGroundFadesAndEndsTheShadow)
{
    generator.init(1);
    world::IObject* crate = crateAt(Vec3(0, 0, 0));
    drawFrame();
    ASSERT_EQ(generator.getEntries().size(), 1u);
    EXPECT_TRUE(generator.getEntries()[0].inUse);
    EXPECT_EQ(generator.getEntries()[0].fade, 255);
    // The entry's view and the cells gathered follow the box's radius (sqrt 3) x 1.05.
    EXPECT_NEAR(ground.halfSize, std::sqrt(3.0f) * 1.05f, 1e-3f);

    struct HeightCase
    {
        float y;
        bool shadow;
        int fade;
    } cases[] = {{5.0f, true, 127}, {10.0f, true, 0}, {10.01f, false, 0}, {-3.0f, true, 178}};
    for (const HeightCase& c : cases)
    {
        crate->setAbsolutePosition(Vec3(0, c.y, 0));
        world::objectManager()->updateGrid();
        drawFrame();
        const fx::ShadowEntry& e = generator.getEntries()[0];
        EXPECT_EQ(e.inUse, c.shadow) << c.y;
        if (c.shadow)
        {
            EXPECT_EQ(int(e.fade), c.fade) << c.y;
        }
    }
}

TEST_F(ShadowOnDevice, CastersBeyondTheEntriesGetNoShadow)
{
    generator.init(3);
    std::vector<world::IObject*> crates;
    for (float x : {-6.0f, -2.0f, 2.0f, 6.0f})
        crates.push_back(crateAt(Vec3(x, 1, 0)));
    drawFrame();
    EXPECT_EQ(generator.renderedCount, 3u);
    EXPECT_EQ(generator.takeAppliedCount(), 3u);
    int bound = 0;
    for (const fx::ShadowEntry& e : generator.getEntries())
        bound += e.inUse ? 1 : 0;
    EXPECT_EQ(bound, 3);
    // One of the four found none; every entry belongs to a different crate.
    const auto& es = generator.getEntries();
    EXPECT_NE(es[0].casterId, es[1].casterId);
    EXPECT_NE(es[1].casterId, es[2].casterId);
    EXPECT_NE(es[0].casterId, es[2].casterId);
}

TEST_F(ShadowOnDevice, NoEntriesNoCastersOrNoGroundMeanNothingDrawn)
{
    // No entries: objects are still looked for, nothing is bound or drawn.
    generator.init(0);
    crateAt(Vec3(0, 1, 0));
    drawFrame();
    EXPECT_EQ(generator.takeAppliedCount(), 0u);
    EXPECT_EQ(ground.cellDraws, 0);
    EXPECT_EQ(generator.getFrameCounter(), 1u);

    // A caster out of range (over 50 m from the camera 20 above the origin).
    generator.init(1);
    world::objectManager()->removeAllObjects();
    crateAt(Vec3(60, 1, 0));
    drawFrame();
    EXPECT_EQ(ground.cellDraws, 0);
    EXPECT_EQ(ground.collects, 0);

    // A caster without geometry has no size and no shadow.
    world::objectManager()->removeAllObjects();
    runConsoleText(console, "ObjectTemplate.create SimpleObject bare\nObjectTemplate.hasDynamicShadow 1\n"
                            "Object.create bare\nObject.hasCollision 1\nObject.absolutePosition 0/1/0\n");
    world::objectManager()->updateGrid();
    drawFrame();
    EXPECT_FALSE(generator.getEntries()[0].inUse);
    EXPECT_EQ(ground.collects, 0);

    // No ground cells under the caster: the entry is freed at once.
    world::objectManager()->removeAllObjects();
    ground.giveCells = false;
    crateAt(Vec3(0, 1, 0));
    drawFrame();
    EXPECT_EQ(ground.collects, 1);
    EXPECT_FALSE(generator.getEntries()[0].inUse);
    EXPECT_EQ(generator.getEntries()[0].casterId, 0u);
    EXPECT_EQ(generator.renderedCount, 0u);
}

TEST(ShadowMath, TheLightIsRaisedToAtLeastAboutFiftyThreeDegrees)
{
    struct Case
    {
        Vec3 given, kept;
    } cases[] = {{{1, 0, 0}, {0.591f, 0.807f, 0}},   // six passes
                 {{0, 1, 0}, {0, 1, 0}},             // already steep enough
                 {{0.6f, 0.8f, 0}, {0.6f, 0.8f, 0}}, // exactly 0.8 stays
                 {{0, 0, 0}, {0, 1, 0}},             // no direction: straight up
                 {{0, -1, 0}, {0, 1, 0}},            // from below: straight up
                 {{0, 0.1f, -2.0f}, {0, 0.8013f, -0.5983f}}};
    for (const Case& c : cases)
    {
        const Vec3 kept = fx::raisedLightDirection(c.given);
        EXPECT_NEAR(kept.x, c.kept.x, 2e-3f) << c.given.x << " " << c.given.y << " " << c.given.z;
        EXPECT_NEAR(kept.y, c.kept.y, 2e-3f) << c.given.x << " " << c.given.y << " " << c.given.z;
        EXPECT_NEAR(kept.z, c.kept.z, 2e-3f) << c.given.x << " " << c.given.y << " " << c.given.z;
    }
}

TEST(ShadowMath, TheBiasTakesClipSpaceToTextureSpace)
{
    struct Case
    {
        Vec4 clip;
        float u, v;
    } cases[] = {{{-1, 1, 0, 1}, 0, 0}, {{1, -1, 0, 1}, 1, 1}, {{0, 0, 0.5f, 1}, 0.5f, 0.5f}};
    const Mat4& b = fx::shadowTextureBias();
    for (const Case& c : cases)
    {
        const float u = c.clip.x * b[0].x + c.clip.y * b[1].x + c.clip.z * b[2].x + c.clip.w * b[3].x;
        const float v = c.clip.x * b[0].y + c.clip.y * b[1].y + c.clip.z * b[2].y + c.clip.w * b[3].y;
        EXPECT_FLOAT_EQ(u, c.u);
        EXPECT_FLOAT_EQ(v, c.v);
    }
}
} // namespace
} // namespace fxscenetest
