// The ray tracer object: its registration and singleton, settings and lights, the ignore
// lists, init with the textures of a started renderer, the font from the shell, and the
// light-map receivers of terrain and mesh geometries.
#include "RayTracerTestSupport.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/PCDX8Renderer.h"
#include "ENGINE/RendPCDX8/RendererTypes.h"
#include "ENGINE/RendPCDX8/Win32Window.h"
#include "KVMainNewRend/services/FxService.h"
#include "KVMainNewRend/services/ToolService.h"
#include "foundation/ClassRegistry.h"
#include "support/LogCapture.h"
#include "tools/handler/ToolHandler.h"
#include "tools/handler/ToolModule.h"
#include "tools/raytracer/LightmapReceiver.h"
#include "tools/raytracer/RayTracer.h"
#include "world/NullTerrain.h"
#include "world/TerrainContracts.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vesk::tyr3;
using namespace vesk::tyr3::tool;
using raytracertest::BoxGeometry;
using testsupport::LogCapture;

namespace
{
// An id the tracer must not know: the object, its registry class and the render context are all
// asked for it below and must answer null.
constexpr u32 ToolInterfaceId = 850006;

// A tracer of its own for each test.
struct OwnTracer
{
    OwnTracer() : tracer(new RayTracer) {}
    ~OwnTracer() { tracer->release(); }
    RayTracer* operator->() const { return tracer; }
    RayTracer& operator*() const { return *tracer; }
    RayTracer* tracer;
};

class RayTracerTest : public raytracertest::RayTracerWorld
{
};
} // namespace

TEST_F(RayTracerTest, TheProgramsRegistryMakesTheSingletonThatAnswersOnlyTheBaseInterface)
{
    RayTracer* tracer = rayTracer();
    ASSERT_NE(tracer, nullptr) << "made with the registry's singletons";
    EXPECT_EQ(tracer->queryInterface(IBase::IID), static_cast<IBase*>(tracer));
    EXPECT_EQ(tracer->queryInterface(ToolInterfaceId), nullptr) << "never an editor tool";

    // The class by name and by id; nothing for the tool interface.
    ClassRegistry& registry = classRegistry();
    u32 classId = 0;
    ASSERT_TRUE(registry.getClassId("vesk.tyr3.tool.RayTracer", classId));
    EXPECT_EQ(classId, RayTracerClassId);
    // The class itself is known, but its object does not answer this interface, so the registry
    // returns nothing rather than an object under the wrong type.
    EXPECT_EQ(registry.createInstance(RayTracerClassId, ToolInterfaceId), nullptr);
    // The new reference belongs to the caller, hence the release at the end. The comparison with
    // the singleton comes before that, while both objects are alive.
    IBase* made = registry.createInstance(RayTracerClassId, IBase::IID);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, static_cast<IBase*>(tracer)) << "a new object, not the singleton";
    made->release();
}

TEST_F(RayTracerTest, SettingsAndLightsStartAtTheirDefaults)
{
    OwnTracer tracer;
    struct Case
    {
        const char* what;
        float value;
        float expected;
    };
    EXPECT_EQ(tracer->getLastLight(), nullptr) << "no light before createLight";
    tracer->createLight();
    ASSERT_NE(tracer->getLastLight(), nullptr);
    // The lights sit in a vector, so this reference holds only until the next createLight, which
    // may move them. Everything that reads it comes before the second light is created; after that
    // getLastLight is asked anew.
    const RayTracerLight& light = *tracer->getLastLight();
    // Flags and counts are turned into float so that one table can hold them beside the real
    // numbers; values such as 16 and 100 are exact in a float, so nothing is lost.
    const Case cases[] = {
        {"ambientIntensity", tracer->ambientIntensity, 0.0f},
        {"shadowsNearCamera", tracer->shadowsNearCamera, -1.0f},
        {"onlyNearest", float(tracer->onlyNearest), 0.0f},
        {"startLightmap", float(tracer->startLightmap), 1.0f},
        {"blockSize", float(tracer->blockSize), 16.0f},
        {"sampleOffset", tracer->sampleOffset, 0.05f},
        {"light position x", light.position.x, 1360.0f},
        {"light position y", light.position.y, 118.0f},
        {"light position z", light.position.z, 700.0f},
        {"light radius", light.radius, 10.0f},
        {"light isLamp", float(light.isLamp), 0.0f},
        {"light direction z", light.direction.z, 1.0f},
        {"light intensity", light.intensity, 1.0f},
        {"light shadowIntensity", light.shadowIntensity, 1.0f},
        {"light fov", light.fov, 2.0f},
        {"light viewDistance", light.viewDistance, 75.0f},
        {"light selfShadowing", float(light.selfShadowing), 1.0f},
        {"light objectShadows", float(light.objectShadows), 1.0f},
        {"light softness", light.softness, 0.0f},
        {"light maxCasters", float(light.maxCasters), 100.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.value, c.expected) << c.what;
    EXPECT_EQ(light.direction, Vec3(0, 0, 1));
    EXPECT_FALSE(light.view);

    // "light." settings act on the last light only.
    tracer->createLight();
    tracer->getLastLight()->fov = 5.0f;
    ASSERT_EQ(tracer->getLights().size(), 2u);
    EXPECT_FLOAT_EQ(tracer->getLights()[0].fov, 2.0f);
    EXPECT_FLOAT_EQ(tracer->getLights()[1].fov, 5.0f);
}

TEST_F(RayTracerTest, LightDirectionsAreStoredNormalized)
{
    struct Case
    {
        Vec3 given;
        Vec3 stored;
    };
    // 3/0/4 has length 5 and becomes 0.6/0/0.8. For 1e-4 the squared length is 1e-8, below 2^-23
    // (about 1.2e-7), so it is stored as 0/0/0, the same as the zero vector, instead of being
    // stretched to length 1.
    const Case cases[] = {
        {{0, 2, 0}, {0, 1, 0}},   {{0, 0, 0}, {0, 0, 0}},     {{3, 0, 4}, {0.6f, 0, 0.8f}},
        {{0, -1, 0}, {0, -1, 0}}, {{1e-4f, 0, 0}, {0, 0, 0}}, // length squared below 2^-23: no direction
    };
    OwnTracer tracer;
    tracer->createLight();
    for (const Case& c : cases)
    {
        tracer->getLastLight()->setDirection(c.given);
        const Vec3& d = tracer->getLastLight()->direction;
        EXPECT_NEAR(d.x, c.stored.x, 1e-6f) << c.given.x << "/" << c.given.y << "/" << c.given.z;
        EXPECT_NEAR(d.y, c.stored.y, 1e-6f) << c.given.x << "/" << c.given.y << "/" << c.given.z;
        EXPECT_NEAR(d.z, c.stored.z, 1e-6f) << c.given.x << "/" << c.given.y << "/" << c.given.z;
    }
}

TEST_F(RayTracerTest, IgnoreNamesAreKeptOnceWhateverTheirLetterCase)
{
    OwnTracer tracer;
    tracer->addIgnoreObject("Crate01");
    tracer->addIgnoreObject("CRATE01");
    tracer->addIgnoreObject("House");
    tracer->addIgnoreObjectTemplate("pine");
    tracer->addIgnoreObjectTemplate("Pine");
    // Three object names were added, but Crate01 and CRATE01 share one entry, which leaves 2. The
    // templates have a list of their own, where pine and Pine make 1.
    EXPECT_EQ(tracer->getIgnoreObjects().size(), 2u);
    EXPECT_EQ(tracer->getIgnoreTemplates().size(), 1u);
    EXPECT_EQ(tracer->getIgnoreObjects().count("crate01"), 1u);
    // Removing takes the name off in any letter case and says whether it was there.
    EXPECT_TRUE(tracer->removeIgnoreObject("HOUSE"));
    EXPECT_FALSE(tracer->removeIgnoreObject("House")) << "gone already";
    EXPECT_TRUE(tracer->removeIgnoreObjectTemplate("PINE"));
    EXPECT_FALSE(tracer->removeIgnoreObjectTemplate("Birch"));
    EXPECT_EQ(tracer->getIgnoreObjects().size(), 1u);
    EXPECT_TRUE(tracer->getIgnoreTemplates().empty());
}

TEST_F(RayTracerTest, TheRenderContextNamesTheLightmapPass)
{
    OwnTracer tracer;
    LogCapture log; // no renderer started: the textures cannot be made
    tracer->init();
    EXPECT_TRUE(log.contains("could not create target texture"));
    EXPECT_EQ(tracer->getTargetTexture(), nullptr);
    EXPECT_EQ(tracer->getRenderContext(), nullptr) << "init stops where the target texture fails";

    RefPtr<LightmapRenderContext> context{new LightmapRenderContext};
    for (u32 id : {1u, geom::IGeometryRenderer::IID, 0x6c7299fdu, 0xebbb18fau, 0xebbb18fbu})
        EXPECT_EQ(context->queryInterface(id), static_cast<IBase*>(context.get())) << std::hex << id;
    // The render kind is a value that getRenderKind returns, not an interface id, so asking for it
    // as an interface must give null.
    for (u32 id : {0u, ToolInterfaceId, geom::RenderKindLightmapTracer})
        EXPECT_EQ(context->queryInterface(id), nullptr) << std::hex << id;
    EXPECT_EQ(context->getRenderKind(), geom::RenderKindLightmapTracer);
    // Pins the number itself: the line above would still pass if the constant were changed.
    EXPECT_EQ(context->getRenderKind(), 0xdf868dfbu);
}

// The tracer with the renderer started on a window of the headless device.
class RayTracerRenderingTest : public RayTracerTest
{
protected:
    void SetUp() override
    {
        rend::setResetDelay(0);
        window = classRegistry().create<rend::IWindow>(rend::CLSID_Win32Window);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->open("KV2031 ray tracer test", 640, 480, false, false));
        renderer = rend::getRenderer();
        ASSERT_NE(renderer, nullptr);
        rend::DisplayModeRecord mode{640, 480, 32, 0, 1};
        ASSERT_TRUE(renderer->init(&mode, window));
    }
    // Google Test runs this even when SetUp stopped at a failed ASSERT, so either pointer may
    // still be null. The renderer was started on the window and is therefore shut down first. It
    // came from getRenderer and is not released here, while the window was created by SetUp and
    // is.
    void TearDown() override
    {
        if (renderer) renderer->shutdown();
        if (window) window->release();
    }

    rend::IWindow* window = nullptr;
    rend::IRenderer* renderer = nullptr;
};

TEST_F(RayTracerRenderingTest, InitTwiceKeepsTheFirstTexturesAndEmptiesTheLightsEachTime)
{
    // As a local of the test body, the tracer is released before TearDown runs, so it lets go
    // while the renderer its textures came from is still up.
    OwnTracer tracer;
    // This light exists before the first init, so the empty list further down shows that the first
    // call clears the lights too.
    tracer->createLight();
    tracer->ambientIntensity = 0.3f;
    tracer->addIgnoreObject("Crate01");
    tracer->init();
    rend::ITexture* target = tracer->getTargetTexture();
    rend::ITexture* copy = tracer->getSysMemTexture();
    LightmapRenderContext* context = tracer->getRenderContext();
    ASSERT_NE(target, nullptr);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(context, nullptr);
    EXPECT_NE(target, copy);
    EXPECT_TRUE(tracer->getLights().empty());

    // Without a built tree, the hasCasterTree check after the second init would hold even if init
    // had done nothing about it.
    tracer->getCasterScene().build();
    ASSERT_TRUE(tracer->hasCasterTree());
    tracer->createLight();
    tracer->createLight();
    tracer->init();
    EXPECT_EQ(tracer->getTargetTexture(), target);
    EXPECT_EQ(tracer->getSysMemTexture(), copy);
    EXPECT_EQ(tracer->getRenderContext(), context);
    EXPECT_TRUE(tracer->getLights().empty());
    EXPECT_EQ(tracer->getLastLight(), nullptr);
    EXPECT_FALSE(tracer->hasCasterTree()) << "the next trace takes the world afresh";
    // Settings and ignore lists stay.
    EXPECT_FLOAT_EQ(tracer->ambientIntensity, 0.3f);
    EXPECT_EQ(tracer->getIgnoreObjects().size(), 1u);
}

TEST_F(RayTracerTest, TheShellsFontReachesTheSingletonThroughTheToolHandler)
{
    struct NoFont : kv::IFont
    {
        bool load(const std::string&) override { return true; }
        kv::i32 getLineHeight() override { return 10; }
        kv::u32 getColor() override { return 0; }
        void setColor(kv::u32) override {}
        void drawText(kv::i32, kv::i32, const std::string&) override {}
    } font;
    RayTracer* tracer = rayTracer();
    ASSERT_NE(tracer, nullptr);
    kv::IToolService& tools = toolHandlerInstance();
    tools.setRayTracerFont(&font);
    EXPECT_EQ(tracer->getFont(), &font);
    // The tracer hands back the very pointer it was given, and this font lives on the test's stack
    // while the singleton lives on. It has to be taken back before the test ends, or the shared
    // tracer would keep a dangling pointer.
    tools.setRayTracerFont(nullptr);
    EXPECT_EQ(tracer->getFont(), nullptr);
}

namespace
{
// Both receivers answer the same id with different interfaces: each fake counts the calls of
// its own interface, so a geometry read as the other kind shows in the counts.
class MeshReceiver final : public raytracertest::BoxGeometryOf<geom::ILightmapTarget>
{
public:
    // Since ILightmapTarget and ILightSampling share one id, this answer alone does not tell a
    // caller which interface it got; the difference lies in ITerrain, which only the terrain fake
    // adds.
    IBase* queryInterface(u32 iid) override
    {
        if (iid == geom::ILightmapTarget::IID) return static_cast<geom::ILightmapTarget*>(this);
        return BoxGeometryOf::queryInterface(iid);
    }
    bool usesObjectLightmaps() override
    {
        // Counted before the answer, so a call that returns false is seen too; the last checks of
        // the receiver test rely on that.
        ++meshAsked;
        return enabled;
    }
    // The receiver test only asks whether light maps are enabled and traces nothing, so no samples
    // are needed.
    geom::ILightmapSamples* createLightmapSamples() override { return nullptr; }
    bool lightmapFinished(geom::ILightmapSamples*) override { return false; }

    bool enabled = true;
    int meshAsked = 0;
};

// A terrain geometry: it answers ITerrain (a null terrain of its own stands for it).
class TerrainReceiver final : public raytracertest::BoxGeometryOf<geom::ILightSampling>
{
public:
    IBase* queryInterface(u32 iid) override
    {
        if (iid == geom::ILightSampling::IID) return static_cast<geom::ILightSampling*>(this);
        // This answer is what marks the geometry as terrain. It is a separate object, kept alive
        // by the RefPtr member, so the pointer lent out here stays good as long as this receiver
        // does.
        if (iid == geom::ITerrain::IID) return terrain.get();
        return BoxGeometryOf::queryInterface(iid);
    }
    bool supportsLightSampling() override
    {
        ++terrainAsked;
        return enabled;
    }
    geom::ILightmapSampler* sampleLight() override { return nullptr; }
    bool releaseSampler(geom::ILightmapSampler*) override { return false; }

    RefPtr<geom::NullTerrain> terrain{new geom::NullTerrain};
    bool enabled = true;
    int terrainAsked = 0;
};
} // namespace

TEST_F(RayTracerTest, TerrainAndMeshGeometriesAreAskedThroughTheirOwnReceivers)
{
    RefPtr<MeshReceiver> mesh{new MeshReceiver};
    RefPtr<TerrainReceiver> terrain{new TerrainReceiver};
    RefPtr<BoxGeometry> plain{new BoxGeometry};
    ASSERT_NE(terrain->queryInterface(geom::ITerrain::IID), nullptr);

    // Placed in a world like the sample level's terrain object and a crate.
    world::IObject* ground = place("SampleTerrain", Vec3(0, 0, 0), terrain.get());
    world::IObject* crate = place("Crate", Vec3(258, 20, 250), mesh.get());
    world::IObject* rock = place("Rock", Vec3(250, 20, 250), plain.get());
    // Asks for the component as a plain IBase, so findLightmapReceiver gets no hint of the kind
    // and has to work it out by queries.
    auto geometryOf = [](world::IObject* o)
    { return o->getComponent(world::ComponentId::Geometry, IBase::IID); };

    LightmapReceiver ofGround = findLightmapReceiver(geometryOf(ground));
    EXPECT_EQ(ofGround.kind, LightmapReceiver::Kind::Terrain);
    // Only the pointer of the found kind is set; the other stays null, so the geometry cannot be
    // called through the wrong interface.
    EXPECT_EQ(ofGround.mesh, nullptr);
    LightmapReceiver ofCrate = findLightmapReceiver(geometryOf(crate));
    EXPECT_EQ(ofCrate.kind, LightmapReceiver::Kind::Mesh);
    EXPECT_EQ(ofCrate.terrain, nullptr);
    EXPECT_EQ(findLightmapReceiver(geometryOf(rock)).kind, LightmapReceiver::Kind::None);
    EXPECT_EQ(findLightmapReceiver(nullptr).kind, LightmapReceiver::Kind::None);

    EXPECT_TRUE(ofGround.isLightmapEnabled());
    EXPECT_TRUE(ofCrate.isLightmapEnabled());
    EXPECT_FALSE(findLightmapReceiver(geometryOf(rock)).isLightmapEnabled()) << "neither receiver: skipped";
    // One call each, although both geometries were first searched and then asked: the search
    // itself does not ask. A mix-up of the two interfaces would leave these counts wrong.
    EXPECT_EQ(terrain->terrainAsked, 1);
    EXPECT_EQ(mesh->meshAsked, 1);

    // The flags go off after the receivers were found. ofGround and ofCrate are used again without
    // a new search, so the false answers and the counts of 2 show that each isLightmapEnabled asks
    // the geometry anew and keeps no old answer.
    mesh->enabled = false;
    terrain->enabled = false;
    EXPECT_FALSE(ofGround.isLightmapEnabled());
    EXPECT_FALSE(ofCrate.isLightmapEnabled());
    EXPECT_EQ(terrain->terrainAsked, 2);
    EXPECT_EQ(mesh->meshAsked, 2);
}
