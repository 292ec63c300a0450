// Particle system geometry handing its particles to the renderer on the headless device:
// only particles in front of the camera and bright enough go to the translucency sorter.
#include "GeometryTestSupport.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/PCDX8Renderer.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "ENGINE/RendPCDX8/RendererTypes.h"
#include "ENGINE/RendPCDX8/TextureHandler.h"
#include "ENGINE/RendPCDX8/TranslucencySorter.h"
#include "ENGINE/RendPCDX8/Win32Window.h"
#include "foundation/ClassRegistry.h"
#include "geom/templates/ParticleSystem.h"
#include "support/TextureFiles.h"

using namespace vesk::tyr3;
using namespace vesk::tyr3::geom;

namespace
{
class ParticleSystemDrawTest : public geomtest::GeometryFixture
{
protected:
    void SetUp() override
    {
        rend::setResetDelay(0);
        window = classRegistry().create<rend::IWindow>(rend::CLSID_Win32Window);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->open("KV2031 particle test", 640, 480, false, false));
        renderer = static_cast<rend::PCDX8Renderer*>(rend::getRenderer());
        ASSERT_NE(renderer, nullptr);
        rend::DisplayModeRecord mode{640, 480, 32, 0, 1};
        ASSERT_TRUE(renderer->init(&mode, window));
        rend::initStates(renderer);
        view = rend::getMainRenderView()->clone();
        // The camera at the origin looking along +z.
        view->setCameraMatrix(Mat4::identity());
    }
    void TearDown() override
    {
        if (system) system->release();
        if (templ) templ->release();
        if (view) view->release();
        if (renderer) renderer->shutdown();
        if (window) window->release();
    }

    rend::IWindow* window = nullptr;
    rend::PCDX8Renderer* renderer = nullptr;
    rend::IRenderView* view = nullptr;
    ParticleSystemTemplate* templ = new ParticleSystemTemplate;
    ParticleSystemGeometry* system = nullptr;
};

TEST_F(ParticleSystemDrawTest, OnlyVisibleParticlesAreHandedOn)
{
    system = new ParticleSystemGeometry(*templ);
    templ->gravityModifier = geom::RandomDistribution(0, 0.0f, 0.0f, false);
    system->spawn(Vec3(0, 0, 10), Vec3(), 0.0f); // in front
    system->spawn(Vec3(3, 0, 0), Vec3(), 0.0f);  // level with the camera plane: depth 0
    system->spawn(Vec3(0, 0, -5), Vec3(), 0.0f); // behind
    system->setAlphaScale(0.01f);
    system->spawn(Vec3(0, 1, 10), Vec3(), 0.0f); // too faint
    system->update(0.0f);

    rend::TranslucencySorter* sorter = renderer->getTranslucencySorter();
    ASSERT_NE(sorter, nullptr);
    const u32 before = sorter->getItemCount();
    system->render(view, nullptr);
    EXPECT_EQ(sorter->getItemCount(), before + 1);
    const rend::SpriteParticle& drawn = system->getParticles().front()->sprite;
    EXPECT_EQ(drawn.color, 0xFFFFFFFFu);
    EXPECT_EQ(drawn.drawer, &templ->batch);
    EXPECT_FLOAT_EQ(drawn.position.z, 10.0f);

    renderer->beginScene();
    renderer->drawTranslucents(view);
    renderer->endScene();
    EXPECT_EQ(sorter->getItemCount(), 0u);
}

TEST_F(ParticleSystemDrawTest, AnimationFramesAdvanceOnTheGrid)
{
    templ->setNumAnimationFrames(10);
    templ->animationSpeed = geom::RandomDistribution(0, 5.0f, 0.0f, false);
    templ->initAnimationFrame = geom::RandomDistribution(0, 0.0f, 0.0f, false);
    system = new ParticleSystemGeometry(*templ);
    system->spawn(Vec3(0, 0, 10), Vec3(), 0.0f);
    system->update(0.5f);
    system->render(view, nullptr);
    const rend::SpriteParticle& s = system->getParticles().front()->sprite;
    EXPECT_EQ(s.atlasSize, 4);
    EXPECT_FLOAT_EQ(s.cellSize, 0.25f);
    // 5 frames a second for half a second, over 10 frames: a quarter of the way.
    EXPECT_FLOAT_EQ(s.time, 0.25f);
    renderer->beginScene();
    renderer->drawTranslucents(view);
    renderer->endScene();
}
// An animated texture is a volume texture whose slices are the frames: the template takes
// the frame count from its depth and the frame position walks through the slices.
TEST_F(ParticleSystemDrawTest, AVolumeTextureGivesTheFrameCountAndItsFramesAdvance)
{
    useTempFiles();
    std::string rtx;
    for (u32 word : {500006u, 2u, 2u, 2u, 4u, 1u}) // a volume, 32-bit, 2 x 2 x 4, one level
        for (int i = 0; i < 4; ++i)
            rtx.push_back(char(word >> (8 * i)));
    rtx.append(2 * 2 * 4 * 4, '\x7f');
    files->write("texture/frames.RTX", rtx);
    rend::ITextureManager* textures = rend::getTextureManager();
    ASSERT_NE(textures, nullptr);
    auto* rtxFiles = classRegistry().create<rend::ITextureHandler>(rend::CLSID_RtxTextureHandler);
    ASSERT_NE(rtxFiles, nullptr);
    textures->addHandler(rtxFiles);
    templ->setTexture("frames");
    textures->removeHandler(rtxFiles);
    rtxFiles->release();
    ASSERT_NE(templ->material.texture, nullptr);
    EXPECT_TRUE(templ->animatedTexture);
    EXPECT_FALSE(templ->framesFromCount);
    EXPECT_EQ(templ->getNumAnimationFrames(), 4u);

    templ->animationSpeed = geom::RandomDistribution(0, 2.0f, 0.0f, false);
    templ->initAnimationFrame = geom::RandomDistribution(0, 0.0f, 0.0f, false);
    system = new ParticleSystemGeometry(*templ);
    system->spawn(Vec3(0, 0, 10), Vec3(), 0.0f);
    system->update(0.5f);
    renderer->setTextureDetailFactor(0.5f);
    system->render(view, nullptr);
    const rend::SpriteParticle& s = system->getParticles().front()->sprite;
    EXPECT_EQ(s.atlasSize, 0) << "no grid: the frame is the third texture coordinate";
    // 2 frames a second for half a second, over 4 frames.
    EXPECT_FLOAT_EQ(s.time, 0.25f);
    EXPECT_EQ(renderer->getTextureDetailFactor(), -1.0f) << "the distance fade is reset after the particles";
    renderer->beginScene();
    renderer->drawTranslucents(view);
    renderer->endScene();
    textures->unloadAll();
}

// The texture-detail setting (mip levels skipped) does not reach particle textures: they are
// requested with every level, and the setting stays as it was for other textures.
TEST_F(ParticleSystemDrawTest, TheTextureKeepsEveryMipLevelWhateverTheTextureDetail)
{
    useTempFiles();
    // A file with two levels, 128 and 64 texels wide: skipping one level leaves 64.
    namespace tf = testsupport::texturefiles;
    tf::DdsSpec spec;
    spec.width = spec.height = 128;
    spec.mipCount = 2;
    spec.levels = {tf::Bytes(128 * 128 * 4, 0x60), tf::Bytes(64 * 64 * 4, 0x60)};
    const tf::Bytes dds = tf::ddsFile(spec);
    for (const char* name : {"texture/spark.dds", "texture/wall.dds"})
        files->write(name, std::string(dds.begin(), dds.end()));
    rend::ITextureManager* textures = rend::getTextureManager();
    ASSERT_NE(textures, nullptr);
    auto* handler = classRegistry().create<rend::ITextureHandler>(rend::CLSID_DdsTextureHandler);
    ASSERT_NE(handler, nullptr);
    textures->addHandler(handler);
    const u32 savedSkip = textures->getSkipMipmaps();
    textures->setSkipMipmaps(1);
    const auto widthOf = [](rend::ITexture* t)
    {
        auto* plain = queryInterfaceAs<rend::ITexture2D>(t);
        return plain ? plain->getWidth() : 0u;
    };
    templ->setTexture("spark");
    RefPtr<rend::ITexture> wall(textures->getTexture("texture/wall"));
    EXPECT_EQ(widthOf(templ->material.texture), 128u);
    EXPECT_EQ(widthOf(wall.get()), 64u) << "other textures skip a level";
    EXPECT_EQ(textures->getSkipMipmapsOverride(), -1);
    textures->setSkipMipmaps(savedSkip);
    wall.reset();
    textures->removeHandler(handler);
    handler->release();
    textures->unloadAll();
}
} // namespace

// Projection mode: the template's sprites draw the drawn geometry's projection target on their
// second stage when the template asks for it, and nothing on it otherwise; a geometry that
// goes leaves no target of its own behind. Outside projection mode the stage is left alone.
TEST_F(ParticleSystemDrawTest, InProjectionModeTheSpritesShowTheGeometrysProjectionTarget)
{
    system = new ParticleSystemGeometry(*templ);
    auto* other = new ParticleSystemGeometry(*templ);
    const auto drawn = [this](ParticleSystemGeometry* g)
    {
        g->spawn(Vec3(0, 0, 10), Vec3(), 0.0f);
        g->update(0.01f);
        g->render(view, nullptr);
        renderer->beginScene();
        renderer->drawTranslucents(view);
        renderer->endScene();
        return templ->material.secondTexture;
    };
    const rend::SpriteSecondTexture elsewhere;
    templ->material.secondTexture = &elsewhere;
    EXPECT_EQ(drawn(system), &elsewhere) << "projection mode off";

    templ->projectedLighting = true;
    EXPECT_EQ(drawn(system), nullptr) << "no projection target asked for";
    templ->projectionTarget = true;
    EXPECT_EQ(drawn(system), &system->getProjectionTarget());
    EXPECT_EQ(drawn(other), &other->getProjectionTarget()) << "the last geometry drawn";
    other->release();
    EXPECT_EQ(templ->material.secondTexture, nullptr);
    EXPECT_EQ(drawn(system), &system->getProjectionTarget());
}
