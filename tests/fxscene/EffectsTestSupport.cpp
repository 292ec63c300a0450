/*
 * Brings the engine's modules up once per process and lends their process-wide singletons to one
 * test after another. Registration, singleton creation and init run on the first startEffects
 * call; a fixture then puts its own console, and on request a file manager over a temporary
 * folder, into the global slots. Templates added to the geometry manager make geometries that draw
 * themselves through the recording state setters and count how often they are drawn. Because the
 * singletons outlive a test, resetEffects has to empty them before the next one, and the fixture
 * takes its console and file manager out again.
 */
#include "EffectsTestSupport.h"

#include "RendererTestSupport.h"

#include "fx/FxModule.h"
#include "fx/LensFlare.h"
#include "fx/Sky.h"
#include "fx/Weather.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RenderStateSetters.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "ENGINE/RendPCDX8/TextureInterfaces.h"
#include "foundation/Allocator.h"
#include "foundation/ClassRegistry.h"
#include "foundation/MemoryPool.h"
#include "geom/templates/GeometryModule.h"
#include "geom/mesh/StandardMeshTemplate.h"
#include "geom/templates/GeometryTemplateManager.h"
#include "io/FileManager.h"
#include "io/IoModules.h"
#include "io/Win32FileSystem.h"
#include "platform/d3d8/Types.h"
#include "world/IObjectManager.h"
#include "world/ObjectGeometry.h"
#include "world/ObjectTemplateManager.h"
#include "support/TestPaths.h"
#include "world/WorldConsoleModule.h"

#include <fstream>
#include <sstream>
#include <utility>

namespace fxscenetest
{
namespace d3d = platform::d3d8;

namespace
{
// Object geometry from the geometry templates, as the program's geometry module gives it.
class TemplateGeometrySource final : public world::IGeometrySource
{
public:
    bool attachGeometry(world::IObject* o, const std::string& name) override
    {
        return geom::setObjectGeometry(o, name);
    }
};
} // namespace

void startEffects()
{
    // The initialiser of a function-local static runs on the first call only, so later fixtures
    // pass straight through and no module is registered twice.
    static const bool started = []
    {
        rend::test::registerRendererModule();
        ClassRegistry& registry = classRegistry();
        registry.registerModule(memoryModule());
        registry.setDefaultClass(MemoryPool::IID, StandardMemoryPool::ClassId);
        registry.registerModule(io::ioCoreModule());
        registry.registerModule(io::ioClassModule());
        registry.registerModule(io::ioResourceModule());
        registry.registerModule(world::worldModule());
        registry.registerModule(world::worldTemplatesModule());
        registry.registerModule(world::worldConsoleModule());
        registry.registerModule(geom::geometryClassModule());
        registry.registerModule(geom::geometrySingletonModule());
        registry.registerModule(fx::fxModule());
        // Stands after the last registration and before the first init, so the init steps can
        // count on the singletons.
        registry.createSingletons();
        rend::rendererModule()->init();
        world::worldModule()->init();
        world::worldTemplatesModule()->init();
        world::worldConsoleModule()->init();
        geom::geometryClassModule()->init();
        geom::geometrySingletonModule()->init();
        fx::fxModule()->init();
        // Static because only its address is handed over, and that address is used long after this
        // lambda has returned.
        static TemplateGeometrySource geometrySource;
        world::setObjectGeometrySource(&geometrySource);
        return true;
    }();
    (void)started;
}

// ---- test geometry

namespace
{
// The array goes to drawPrimitiveUser as raw memory, so the order and sizes of these fields must
// agree with that call.
struct ColouredVertex
{
    Vec3 position;
    u32 color;
    float u, v;
};
} // namespace

TestSkyGeometry::TestSkyGeometry(Shape shape, u32 color, rend::ITexture* texture, float halfSize)
    : shape(shape), color(color), texture(texture), halfSize(halfSize)
{
    box.min = Vec3(-halfSize, -halfSize, -halfSize);
    box.max = Vec3(halfSize, halfSize, halfSize);
    // The corner of a cube lies 1.732 half sizes from its centre, so 1.8 encloses it: a half size
    // of 10 has corners at 17.3 and a radius of 18. The plane gets the same box.
    box.radius = box.centreRadius = halfSize * 1.8f;
    box.dirty = false;
}

IBase* TestSkyGeometry::queryInterface(u32 iid)
{
    return iid == 1 || iid == geom::IGeometry::IID ? this : nullptr;
}

void TestSkyGeometry::render(IBase*, IBase*)
{
    // Counted before the renderer is looked up, so a call without a renderer counts although
    // nothing is drawn.
    ++renders;
    rend::IRenderer* r = rend::getRenderer();
    if (!r) return;
    const float h = halfSize;
    std::vector<ColouredVertex> v;
    // Splits the quad along its a-c diagonal into the triangles a b c and a c d; the corners must
    // therefore come in order around the edge.
    auto quad = [&](Vec3 a, Vec3 b, Vec3 c, Vec3 d)
    {
        const ColouredVertex va{a, color, 0, 0}, vb{b, color, 1, 0}, vc{c, color, 1, 1}, vd{d, color, 0, 1};
        v.insert(v.end(), {va, vb, vc, va, vc, vd});
    };
    if (shape == Plane)
        quad({-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h});
    else
        for (int axis = 0; axis < 3; ++axis)
            for (float sign : {-1.0f, 1.0f})
            {
                // Only one component of each vector is written, so the others must start at zero.
                // For axis 0, sign 1 and h 2: n is (2,0,0), a is (0,2,0), b is (0,0,2), and the
                // first corner is (2,-2,-2).
                Vec3 n, a, b;
                (&n.x)[axis] = sign * h;
                (&a.x)[(axis + 1) % 3] = h;
                (&b.x)[(axis + 2) % 3] = h;
                quad(n - a - b, n + a - b, n + a + b, n - a + b);
            }
    // Opens a frame for the recording setters below; popStates then marks their states for
    // restoring, so they don't leak into later draws.
    rend::pushStates();
    rend::setWorldMatrix(transform);
    // Both faces of an axis list their corners in the same a-b order, so one of them winds the
    // other way seen from outside; with culling on, one of the pair would vanish.
    rend::recording::setCullMode(d3d::CullNone);
    rend::recording::setLightingEnable(false);
    rend::recording::setTexture(0, texture);
    // Without a texture the second argument, the vertex colour, passes through alone; with one the
    // two are multiplied.
    const u32 op = texture ? d3d::TopModulate : d3d::TopSelectArg2;
    rend::recording::setColorCombine(0, op, d3d::TaTexture, d3d::TaDiffuse);
    rend::recording::setAlphaCombine(0, op, d3d::TaTexture, d3d::TaDiffuse);
    rend::recording::setColorCombine(1, d3d::TopDisable, d3d::TaTexture, d3d::TaDiffuse);
    // Three vertices make a triangle: the plane's 6 give 2, the box's 36 give 12.
    r->drawPrimitiveUser(rend::PK_TriangleList, u32(v.size() / 3), 0x441, v.data());
    rend::popStates();
}

TestSkyTemplate::~TestSkyTemplate()
{
    // Gives back the reference addSkyTemplate took; the constructor takes none, so a template
    // built directly with a texture needs an addRef first.
    if (texture) texture->release();
}

IBase* TestSkyTemplate::queryInterface(u32 iid)
{
    return iid == 1 || iid == geom::IGeometryTemplate::IID || iid == geom::IID_TemplateKind ? this : nullptr;
}

geom::IGeometry* TestSkyTemplate::createGeometry()
{
    ++made;
    simplifyAtCreation = geom::simplifyMeshesSetting();
    last = new TestSkyGeometry(shape, color, texture, halfSize);
    return last;
}

TestSkyTemplate* addSkyTemplate(const std::string& name, TestSkyGeometry::Shape shape, u32 color,
                                rend::ITexture* texture, float halfSize)
{
    if (texture) texture->addRef();
    auto* t = new TestSkyTemplate(shape, color, texture, halfSize);
    geom::geometryTemplateManager()->addTemplate(t, name);
    t->release(); // the manager keeps its own reference
    return t;
}

// ---- fixture

EffectsFixture::EffectsFixture()
{
    startEffects();
    savedConsole = io::currentConsole;
    io::currentConsole = &console;
}

void resetEffects()
{
    // These singletons live on after the test, so a sky, weather or particle setting that a test
    // changes needs its default put back here.
    fx::sky()->closeSky();
    fx::sky()->setSunLightDirectionVec(Vec3(0.0f, 0.707f, 0.707f));
    fx::sky()->setRotAngle(0.0f);
    fx::sky()->changeOfsSkyHeight(0.0f);
    fx::sky()->setTexture("");
    fx::sky()->changeOfsRndTexPos(0.0f);
    fx::weather()->reset();
    fx::weather()->removeAllWeather();
    world::lensFlareRegistry().setEnable(true);
    fx::setParticlesDisabled(false);
    if (world::IObjectManager* m = world::objectManager())
    {
        // Users go before what they were made from: the objects, then their templates, then the
        // geometry instances and the geometry templates.
        m->setActiveObject(nullptr);
        m->removeAllObjects();
    }
    if (world::ObjectTemplateManager* t = world::objectTemplateManager()) t->removeAllTemplates();
    geom::geometryTemplateManager()->releaseInstances();
    geom::geometryTemplateManager()->deleteAll();
}

std::string runConsoleLine(io::Console& console, const std::string& text)
{
    std::string result;
    console.executeLine(text, result, io::ConsoleAccess::Total);
    return result;
}

void runConsoleText(io::Console& console, const std::string& text)
{
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l))
    {
        // getline cuts at the line feed only. Dropping the carriage return first lets a blank line
        // of a CRLF text count as empty below.
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (l.empty() || l.rfind("rem", 0) == 0) continue;
        runConsoleLine(console, l);
    }
}

EffectsFixture::~EffectsFixture()
{
    // Runs after the derived fixture's destructor. The console slot must be restored here, as the
    // console member is destroyed right after this body.
    resetEffects();
    io::currentConsole = savedConsole;
    if (files) io::setFileManager(nullptr);
}

std::string EffectsFixture::line(const std::string& text)
{
    return runConsoleLine(console, text);
}

void EffectsFixture::runText(const std::string& text)
{
    runConsoleText(console, text);
}

std::unique_ptr<testsupport::TempDir> installTempFileManager(const std::string& prefix)
{
    auto folder = std::make_unique<testsupport::TempDir>(prefix);
    RefPtr<io::FileManager> manager(classRegistry().create<io::FileManager>(io::FileManager::ClassId));
    RefPtr<io::Win32FileSystem> root(
        classRegistry().create<io::Win32FileSystem>(io::Win32FileSystem::ClassId));
    // ASSERT_TRUE can't be used in a function that returns a value, so the failure is noted here
    // and the next line leaves by hand.
    EXPECT_TRUE(manager && root);
    if (!manager || !root) return nullptr;
    root->setBaseDirectory(folder->path());
    manager->setRoot(root.get());
    // The local references end on return; from then on the manager lives by the reference kept
    // with the global slot.
    io::setFileManager(manager.get());
    return folder;
}

void copyShippedFile(testsupport::TempDir& folder, const std::string& path)
{
    std::ifstream in(std::string(KV_DATA_DIR) + "/" + path, std::ios::binary);
    // Ends this function only: the calling test runs on after a missing file unless it checks for
    // the failure itself.
    ASSERT_TRUE(in) << path;
    std::stringstream bytes;
    bytes << in.rdbuf();
    folder.write(path, bytes.str());
}

void EffectsFixture::useTempFiles()
{
    files = installTempFileManager("kvfx");
}

std::string EffectsFixture::readTempFile(const std::string& name) const
{
    return files && files->exists(name) ? files->read(name) : std::string();
}
OneTextureManager::OneTextureManager(std::string name, rend::ITexture* texture)
    : textures{{std::move(name), texture}}, previous(rend::textureManagerSingletonVariable())
{
    // The previous manager was saved in the initialiser list, before this overwrites it. Nested
    // instances must go in reverse order, or a destroyed one is put back.
    rend::textureManagerSingletonVariable() = this;
}

OneTextureManager::~OneTextureManager()
{
    rend::textureManagerSingletonVariable() = previous;
}

rend::ITexture* OneTextureManager::getTexture(const std::string& wanted)
{
    // Misses count too. The first entry with the name and a non-null texture answers.
    ++requests;
    for (const auto& [name, texture] : textures)
        if (wanted == name && texture)
        {
            texture->addRef();
            return texture;
        }
    return nullptr;
}

void OneTextureManager::add(std::string otherName, rend::ITexture* otherTexture)
{
    // No reference is taken, so the caller must keep the texture alive as long as this manager can
    // be asked for it.
    textures.emplace_back(std::move(otherName), otherTexture);
}
} // namespace fxscenetest
