// Sprite particle objects: particles handed to the particle system, the object's flags
// while particles live, finishing, and the sprites drawn on the headless device with the
// template's blend modes.
#include "EffectsTestSupport.h"
#include "RendererTestSupport.h"
#include "ShaderTestSupport.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/PCDX8Renderer.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "ENGINE/RendPCDX8/TextureInterfaces.h"
#include "ENGINE/RendPCDX8/Win32Window.h"
#include "KVMainNewRend/StatisticsOverlay.h"
#include "foundation/ClassRegistry.h"
#include "game/effects/Emitter.h"
#include "game/effects/EmitterTemplate.h"
#include "game/effects/SpriteParticle.h"
#include "support/LogCapture.h"
#include "support/TestPaths.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;

namespace
{
// An object counts as shown only with both bits set, so the tests compare the masked flags with
// the whole mask; a hidden object must have neither.
constexpr u32 Shown = ObjectFlags::IsVisible | ObjectFlags::IsInGrid;

// An emitter's way of feeding a sprite object: a particle, then the flags that show it.
void feed(SpriteParticle* s, const Vec3& at)
{
    s->emit(at, Vec3(), 0.0f);
    // The update flag has to be set again with each feeding, since an object without live
    // particles drops it together with the shown bits in its own update.
    s->setFlags(Shown | ObjectFlags::HasUpdate | ObjectFlags::HasPrepareDraw, 0);
}

// A template whose particles stand still for the given life, drawn with a white texture
// of the test (no texture file needed).
SpriteParticleTemplate* spriteTemplate(effectstest::EffectsSession& session, const std::string& name,
                                       const std::string& settings, rend::ITexture* texture)
{
    // The gravity line stands before the settings, so a test can still override it. Without
    // gravity a particle fed at the origin stays in the middle of the picture, where the pixel is
    // read.
    session.run("ObjectTemplate.create SpriteParticle " + name +
                "\nObjectTemplate.gravityModifier CRD_NONE/0/0/0\n" + settings);
    auto* t = static_cast<SpriteParticleTemplate*>(session.templates().findTemplate(name));
    if (t && texture)
    {
        // The extra reference is taken before the pointer is stored; the fixture's own is dropped
        // separately in TearDown. The texture has to be in place before createObject, because a
        // particle system without one gives no instance.
        texture->addRef();
        t->getParticleSystem()->material.texture = texture;
    }
    return t;
}

class SpriteParticles : public effectstest::EffectsFixture
{
protected:
    testsupport::LogCapture log;
};

TEST_F(SpriteParticles, WithoutAParticleSystemNothingIsMadeOrDrawn)
{
    // No texture can be loaded: the template's particle system gives no instance.
    SpriteParticleTemplate* t = spriteTemplate(*this, "bare", "ObjectTemplate.texture missing_puff", nullptr);
    ASSERT_NE(t, nullptr);
    auto* s = static_cast<SpriteParticle*>(t->createObject());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getParticleSystem(), nullptr);
    EXPECT_FALSE(s->flags & ObjectFlags::HasGeometry);
    // Emitting and updating without a system must do nothing and must not end the object; only
    // finish() lets the next update remove it.
    s->emit(Vec3(), Vec3(), 0.0f);
    s->update(0.1f, 0);
    EXPECT_FALSE(s->isRemoved());
    // Told to finish, it has nothing to wait for and goes.
    s->finish();
    s->update(0.1f, 0);
    EXPECT_TRUE(s->isRemoved());
}

// The effects with the renderer started on a 640 x 480 window of the headless device.
class SpritesDrawn : public ::testing::Test
{
protected:
    // The window is opened once and shared by all tests of the suite. If it does not open, the
    // pointer goes back to null and the first check in SetUp fails each test.
    static void SetUpTestSuite()
    {
        effectstest::startEffects();
        rend::setResetDelay(0);
        window = classRegistry().create<rend::IWindow>(rend::CLSID_Win32Window);
        if (window && !window->open("KV2031 effects test", 640, 480, false, false))
        {
            window->release();
            window = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        if (window) window->release();
        window = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(window, nullptr);
        renderer = dynamic_cast<rend::PCDX8Renderer*>(rend::getRenderer());
        ASSERT_NE(renderer, nullptr);
        // The session starts for each test once the renderer has been found, and TearDown ends it
        // before the renderer is shut down.
        effects.emplace();
        for (const auto& entry : std::filesystem::directory_iterator(std::string(KV_DATA_DIR) + "/Shaders"))
        {
            const std::string name = entry.path().filename().string();
            // Only the sprite shaders are copied, byte for byte, into the test's files, and this
            // happens before the renderer is initialised.
            if (!name.starts_with("Sprite")) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            files.write("Shaders/" + name, std::string(std::istreambuf_iterator<char>(in), {}));
        }
        rend::DisplayModeRecord mode{640, 480, 32, 0, 1};
        ASSERT_TRUE(renderer->init(&mode, window));
        rend::initStates(renderer);
        view.reset(rend::test::pixelCameraView());
        // One white texel leaves the particle's colour as it is, so the expected pixels follow
        // from the colour and the blend modes alone.
        white.reset(renderer->createTexture(1, 1, 1, rend::TF_ARGB_8888, 0, "", nullptr));
        auto* plane =
            static_cast<rend::ITexture2D*>(white ? white->queryInterface(rend::IID_ITexture2D) : nullptr);
        rend::LockInfo info;
        // A texture that could not be made leaves plane null and ends the set-up here, before
        // anything is written through the lock.
        ASSERT_TRUE(plane && plane->lock(nullptr, rend::TF_ARGB_8888, 0, &info, 0));
        const u32 texel = 0xFFFFFFFFu;
        std::memcpy(info.bits, &texel, 4);
        plane->unlock(0);
    }
    void TearDown() override
    {
        // The session goes first, so its objects and templates are removed while the renderer
        // still runs; then the texture and the view are released, and only then is the renderer
        // shut down. TearDown also runs after a failed SetUp, hence the null checks on the
        // renderer.
        effects.reset();
        white.reset();
        view.reset();
        if (renderer) renderer->present();
        if (renderer) renderer->shutdown();
    }

    // Draws the object's particles over a blue screen; answers the middle pixel.
    u32 drawOver(IObject* sprites)
    {
        auto* geometry = interfaceCast<geom::IGeometry>(
            sprites->getComponent(ComponentId::Geometry, geom::IGeometry::IID));
        renderer->beginScene();
        renderer->clear(rend::CF_Target | rend::CF_Depth, rend::test::Blue, 1.0f, 0);
        // The geometry is rendered before the translucent pass. An object without a geometry
        // component draws nothing and the answer stays blue.
        if (geometry) geometry->render(view.get(), nullptr);
        renderer->drawTranslucents(view.get());
        renderer->endScene();
        return rend::test::backBufferPixel(renderer->getD3DDevice(), 320, 240);
    }

    rend::test::ScopedDiskFiles files;
    RefPtr<rend::IRenderView> view;
    RefPtr<rend::ITexture> white;
    static rend::IWindow* window;
    rend::PCDX8Renderer* renderer = nullptr;
    // Optional, because the session must begin and end inside SetUp and TearDown and not with the
    // fixture object.
    std::optional<effectstest::EffectsSession> effects;
    testsupport::LogCapture log;
};

rend::IWindow* SpritesDrawn::window = nullptr;

TEST_F(SpritesDrawn, TheBlendModesOfTheTemplateComposeTheSprite)
{
    struct Case
    {
        const char* source;
        const char* destination;
        // The channels expected after blending. With source alpha and its inverse, red gives 255 *
        // 128 / 255 = 128 and blue keeps 127; multiplying pure red by pure blue leaves black. The
        // last case spells the modes in small letters, which must be accepted too.
        int r, g, b;
    };
    // Half-transparent red (alpha 128) over blue.
    const Case cases[] = {
        {"BMSourceAlpha", "BMInvSourceAlpha", 128, 0, 127},
        {"BMOne", "BMOne", 255, 0, 255},
        {"BMSourceAlpha", "BMOne", 128, 0, 255},
        {"BMZero", "BMSourceColor", 0, 0, 0},
        {"BMDestColor", "BMZero", 0, 0, 0},
        {"bmone", "bmzero", 255, 0, 0},
    };
    // The templates of earlier cases stay in the session, so each case gets a name of its own.
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.source) + " " + c.destination);
        const std::string name = "puff" + std::to_string(n++);
        SpriteParticleTemplate* t = spriteTemplate(
            *effects, name,
            "ObjectTemplate.size CRD_NONE/20/0/0\nObjectTemplate.colorRGBAOverTime 0/255/0/0/128\n"
            "ObjectTemplate.srcBlendMode " +
                std::string(c.source) + "\nObjectTemplate.destBlendMode " + c.destination,
            white.get());
        ASSERT_NE(t, nullptr);
        auto* s = static_cast<SpriteParticle*>(t->createObject());
        ASSERT_NE(s, nullptr);
        ASSERT_NE(s->getParticleSystem(), nullptr);
        s->init();
        feed(s, Vec3());
        // A step of zero runs the object's update without ageing the particle.
        s->update(0.0f, 0);
        EXPECT_EQ(s->flags & Shown, Shown);
        const u32 middle = drawOver(s);
        const int channels[3] = {c.r, c.g, c.b};
        // Shifts of 16, 8 and 0 bits pick red, green and blue out of the pixel; the margin of 3
        // leaves room for rounding in the blend.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(int((middle >> (16 - 8 * k)) & 0xFF), channels[k], 3) << std::hex << middle;
        // 25 pixels out lies outside the 40-pixel sprite: the background.
        EXPECT_EQ(rend::test::backBufferPixel(renderer->getD3DDevice(), 320 + 25, 240), rend::test::Blue);
        s->remove();
    }
}
} // namespace

namespace
{
TEST_F(SpritesDrawn, AFinishedObjectGoesWithItsLastParticle)
{
    SpriteParticleTemplate* t =
        spriteTemplate(*effects, "puff", "ObjectTemplate.timeToLive CRD_NONE/1/0/0", white.get());
    ASSERT_NE(t, nullptr);
    auto* s = static_cast<SpriteParticle*>(t->createObject());
    ASSERT_NE(s, nullptr);
    s->init();
    geom::ParticleSystemGeometry* system = s->getParticleSystem();
    ASSERT_NE(system, nullptr);
    EXPECT_TRUE(s->flags & ObjectFlags::HasGeometry);

    // Empty: the system's time does not run and the object leaves the lists.
    s->setFlags(ObjectFlags::HasUpdate, 0);
    s->update(0.25f, 0);
    EXPECT_EQ(system->getTime(), 0.0);
    EXPECT_FALSE(s->flags & (Shown | ObjectFlags::HasUpdate));

    feed(s, Vec3(0.0f, 0.0f, 0.0f));
    s->update(0.5f, 0);
    EXPECT_EQ(s->flags & Shown, Shown);
    EXPECT_EQ(system->getParticleCount(), 1u);
    // Finishing only marks the object; its updates decide when it goes. The particle is 0.5 s old
    // here, 0.9 after the next step and 1.1 after the one that follows, past its life of one
    // second.
    s->finish();
    s->update(0.4f, 0);
    EXPECT_FALSE(s->isRemoved()) << "its particle still lives";
    s->update(0.2f, 0);
    EXPECT_TRUE(s->isRemoved()) << "the last particle died in this update";
    // The object lets go of its system when it is removed, so the system pointer taken above must
    // not be used from here on.
    EXPECT_EQ(s->getParticleSystem(), nullptr);
}

TEST_F(SpritesDrawn, PreCachingAnEmitterMakesOneFinishedObjectOfItsTemplate)
{
    SpriteParticleTemplate* puff = spriteTemplate(*effects, "puff", "", white.get());
    ASSERT_NE(puff, nullptr);
    effects->run("ObjectTemplate.create Emitter puffs\nObjectTemplate.template puff\n"
                 "ObjectTemplate.create Emitter nothing\nObjectTemplate.template no_such_template");
    auto* emitter = static_cast<EmitterTemplate*>(effects->templates().findTemplate("puffs"));
    ASSERT_NE(emitter, nullptr);
    // Compares template pointers and also counts objects already marked as removed, which stay in
    // the list until the removals are carried out. The pre-cached object is found only because of
    // that.
    const auto countOf = [&](IObjectTemplate* of)
    {
        int n = 0;
        for (const auto& [id, o] : *effects->objects().getObjects())
            if (o->getTemplate() == of) ++n;
        return n;
    };
    // The template's "used" flag does not stop an emitter's pre-cache.
    emitter->setFlags(TemplateFlags::TemplateHasBeenUsed, 0);
    emitter->precacheObject();
    ASSERT_EQ(countOf(puff), 1);
    for (const auto& [id, o] : *effects->objects().getObjects())
        if (o->getTemplate() == puff)
        {
            EXPECT_TRUE(o->isRemoved());
            EXPECT_TRUE(static_cast<SpriteParticle*>(o)->isFinishing());
        }
    // An emitter whose template name is unknown has nothing to pre-cache; the call must come back
    // without making an object.
    static_cast<EmitterTemplate*>(effects->templates().findTemplate("nothing"))->precacheObject();
    EXPECT_EQ(countOf(puff), 1);
}
} // namespace

namespace
{
TEST_F(SpritesDrawn, AnEmitterFeedsOneSpriteObject)
{
    // Static colour with over-damage and no armour on the root: particles still come, as unhurt.
    SpriteParticleTemplate* puff =
        spriteTemplate(*effects, "puff", "ObjectTemplate.hasStaticColor 1", white.get());
    ASSERT_NE(puff, nullptr);
    effects->run("ObjectTemplate.create Emitter puffs\nObjectTemplate.template puff\n"
                 "ObjectTemplate.intensity CRD_NONE/10/0/0\nObjectTemplate.hasOverDamage 1");
    auto* e = static_cast<Emitter*>(effects->templates().findTemplate("puffs")->createObject());
    ASSERT_NE(e, nullptr);
    e->init();
    // The count is global to the process, so only its growth is compared with the particles of
    // this system.
    const i32 before = kv::currentParticleCount();
    e->handleMessage(EmitterMessage::Start, 0);
    for (int frame = 0; frame < 100; ++frame)
    {
        // The emitter has to be drawn before every update, since it emits only while seen. At 10 a
        // second the emissions fall at 0, 0.1 and so on to 0.9 s, which makes 10; rounding of the
        // summed steps may let in the one due at 1 s.
        e->prepareDraw(0.01f, 10.0f);
        effects->objects().update(0.01f, 0, 0);
    }
    SpriteParticle* s = e->getSpriteSystem();
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->getParticleSystem(), nullptr);
    const u32 live = s->getParticleSystem()->getParticleCount();
    EXPECT_GE(live, 10u);
    EXPECT_LE(live, 11u);
    EXPECT_EQ(kv::currentParticleCount() - before, i32(live));
    // All particles go into a single object of the template, however many were emitted, unlike
    // mesh particles, which are objects of their own.
    int sprites = 0;
    for (const auto& [id, o] : *effects->objects().getObjects())
        if (o->getTemplate() == puff) ++sprites;
    EXPECT_EQ(sprites, 1);
    // The emitter gone, the sprite object lives on until its particles have died.
    e->remove();
    // This update carries out the removal, in which the emitter tells its sprite object to finish.
    // The emitter pointer must not be used afterwards; the sprite object is still there because
    // its particles live.
    effects->objects().update(0.01f, 0, 0);
    EXPECT_TRUE(s->isFinishing());
    EXPECT_FALSE(s->isRemoved());
    EXPECT_TRUE(s->flags & ObjectFlags::HasUpdate);
}
} // namespace
