/*
 * Gives the geometry tests a running engine: modules are registered and started once per process,
 * while each fixture installs its own console and a runner for scripts held in memory, and takes
 * them out again at its end. Further helpers build height file and mesh block bytes field by
 * field, and open a real window whose drawn pixels can be read back. The script map, current
 * console, script runner and file manager are process-wide, so two fixtures must not be alive
 * together.
 */
#include "GeometryTestSupport.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/PCDX8Renderer.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "ENGINE/RendPCDX8/Win32Window.h"
#include "foundation/Allocator.h"
#include "foundation/ByteOrder.h"
#include "foundation/ClassRegistry.h"
#include "foundation/MemoryPool.h"
#include "geom/templates/GeometryModule.h"
#include "io/FileManager.h"
#include "io/IoModules.h"
#include "io/Win32FileSystem.h"
#include "platform/d3d8/Device.h"
#include "platform/d3d8/Resources.h"
#include "world/IObjectManager.h"
#include "world/ObjectManager.h"
#include "world/WorldConsoleModule.h"

#include <cstring>

namespace geomtest
{
namespace
{
// startGeometry wraps this list in a module, which lets tests create the two types by the last
// part of their names, such as "TestMesh".
KV_MODULE_CLASS_LIST(testGeometryClasses)
KV_REGISTER_CLASS(testGeometryClasses, TestMeshTemplate, TestMeshClassId,
                  "vesk.tyr3.geom.GeometryTemplate.TestMesh");
KV_REGISTER_CLASS(testGeometryClasses, TestBrokenTemplate, TestBrokenClassId,
                  "vesk.tyr3.geom.GeometryTemplate.TestBroken");

// Script texts by file name, matched exactly, including case. The fixture's destructor empties the
// map.
std::map<std::string, std::string>& geometryScripts()
{
    static std::map<std::string, std::string> scripts;
    return scripts;
}

// Runs a script from the map in place of a file. The previous script name is saved and put back,
// so when one script runs another the outer one gets its own name again.
bool geometryScriptRunner(io::Console& console, io::ScriptFileMode, const std::string& file,
                          const io::ScriptArguments&, std::string& result)
{
    auto it = geometryScripts().find(file);
    if (it == geometryScripts().end())
    {
        result = "Could not open file: " + file + "!";
        return false;
    }
    const std::string saved = console.getCurrentScriptFile();
    console.setCurrentScriptFile(file);
    std::string scratch;
    // What the script prints goes to scratch and is dropped. The runner answers true once the
    // script is found, whatever its lines did.
    console.execute(it->second + "\n", scratch, false, false, false, false, true);
    console.setCurrentScriptFile(saved);
    return true;
}
} // namespace

// The two interfaces are separate bases with addresses of their own, so each answer is cast to the
// one asked for. IBase goes through IGeometryTemplate, which keeps one identity per object. No
// reference is added.
IBase* TestMeshTemplate::queryInterface(u32 iid)
{
    if (iid == IBase::IID || iid == geom::IGeometryTemplate::IID || iid == 2)
        return static_cast<geom::IGeometryTemplate*>(this);
    if (iid == geom::IGeometryFileTemplate::IID) return static_cast<geom::IGeometryFileTemplate*>(this);
    return nullptr;
}

// The script writer is a separate object and not a base of the template, so its address is not the
// template's.
IBase* TestBrokenTemplate::queryInterface(u32 iid)
{
    if (iid == IBase::IID || iid == geom::IGeometryTemplate::IID || iid == 2) return this;
    if (iid == geom::IConScriptWriter::IID) return &writer;
    return nullptr;
}

// The static's initialiser runs on the first call only, so later fixtures share the same modules.
// The order matters: register everything, create the singletons from what is registered, then
// initialise.
void startGeometry()
{
    static const bool started = []
    {
        ClassRegistry& registry = classRegistry();
        registry.registerModule(memoryModule());
        // Makes pools StandardMemoryPool objects, the class to which the pool tests cast them.
        registry.setDefaultClass(MemoryPool::IID, StandardMemoryPool::ClassId);
        registry.registerModule(io::ioCoreModule());
        registry.registerModule(io::ioClassModule());
        registry.registerModule(io::ioResourceModule());
        registry.registerModule(rend::rendererModule());
        registry.registerModule(world::worldModule());
        registry.registerModule(world::worldTemplatesModule());
        registry.registerModule(world::worldConsoleModule());
        registry.registerModule(geom::geometryClassModule());
        registry.registerModule(geom::geometrySingletonModule());
        registry.registerModule(geom::collisionModule());
        // Never deleted, so the registry's module stays valid until the process ends.
        static StandardClassModule* testModule = new StandardClassModule(testGeometryClasses());
        registry.registerModule(testModule);
        registry.createSingletons();
        rend::rendererModule()->init();
        world::worldModule()->init();
        world::worldTemplatesModule()->init();
        world::worldConsoleModule()->init();
        // Makes the geometry record pools; without them pooled geometries are refused with "mem
        // err".
        geom::geometryClassModule()->init();
        geom::geometrySingletonModule()->init();
        geom::collisionModule()->init();
        return true;
    }();
    (void)started;
}

// Needs startGeometry to have run, since the singleton is dereferenced unchecked.
geom::IGeometryTemplateManager& templates()
{
    return *geom::geometryTemplateManager();
}

GeometryFixture::GeometryFixture()
{
    startGeometry();
    savedConsole = io::currentConsole;
    io::currentConsole = &console;
    io::setScriptFileRunner(&geometryScriptRunner);
}

// Instances go before the templates they were made from, and the active object is cleared before
// the objects are removed. The file manager is reset only if a test set one; the temporary folder,
// a member, outlives this body.
GeometryFixture::~GeometryFixture()
{
    templates().releaseInstances();
    templates().deleteAll();
    if (world::IObjectManager* m = world::objectManager())
    {
        m->setActiveObject(nullptr);
        m->removeAllObjects();
    }
    io::setScriptFileRunner(nullptr);
    geometryScripts().clear();
    io::currentConsole = savedConsole;
    if (files) io::setFileManager(nullptr);
}

// Answers the line's output only; whether the line succeeded is not reported.
std::string GeometryFixture::line(const std::string& text)
{
    std::string result;
    console.executeLine(text, result, io::ConsoleAccess::Total);
    return result;
}

// The text stays in the map until the fixture ends, so later scripts can run it by name. Using a
// name again replaces its text.
bool GeometryFixture::runScript(const std::string& name, const std::string& text)
{
    geometryScripts()[name] = text;
    std::string result;
    return console.run(name, io::ScriptArguments{}, result);
}

void GeometryFixture::useTempFiles()
{
    files = std::make_unique<testsupport::TempDir>("kvgeom");
    RefPtr<io::FileManager> manager(classRegistry().create<io::FileManager>(io::FileManager::ClassId));
    RefPtr<io::Win32FileSystem> root(
        classRegistry().create<io::Win32FileSystem>(io::Win32FileSystem::ClassId));
    // On failure this leaves only this function and the calling test goes on. The folder is
    // already set by then, so the destructor still resets the file manager.
    ASSERT_TRUE(manager && root);
    root->setBaseDirectory(files->path());
    manager->setRoot(root.get());
    io::setFileManager(manager.get());
}

// The reference lasts until the fixture ends or this is called again, which replaces the folder.
const testsupport::TempDir& GeometryFixture::usePerUserFolder()
{
    home = std::make_unique<testsupport::PerUserFolder>();
    return home->dir;
}

// The writers append in little-endian order on any host and return the block so that calls can be
// chained.
BlockBytes& BlockBytes::u32v(u32 v)
{
    u8 b[4];
    writeLE32(b, v);
    bytes.append(reinterpret_cast<const char*>(b), 4);
    return *this;
}
BlockBytes& BlockBytes::u16v(u16 v)
{
    u8 b[2];
    writeLE16(b, v);
    bytes.append(reinterpret_cast<const char*>(b), 2);
    return *this;
}
BlockBytes& BlockBytes::u8v(u8 v)
{
    bytes.push_back(char(v));
    return *this;
}
BlockBytes& BlockBytes::f32(float f)
{
    u32 bits;
    // Copies the bit pattern without breaking aliasing rules: 1.0f is 0x3F800000 and is stored as
    // 00 00 80 3F.
    std::memcpy(&bits, &f, 4);
    return u32v(bits);
}
BlockBytes& BlockBytes::vec3(const Vec3& v)
{
    return f32(v.x).f32(v.y).f32(v.z);
}

// Two bytes per sample and no header: the samples 1 and 256 give 01 00 00 01.
std::string heightFileBytes(const std::vector<u16>& samples)
{
    BlockBytes b;
    for (u16 v : samples)
        b.u16v(v);
    return b.bytes;
}

// Vertices take 16 bytes, short face records 8, long face records 32 and list entries 4. A cube of
// 8 vertices and 12 faces comes to 710 bytes. Face corners must be valid vertex numbers below
// 65536, because the short records hold 16 bits and nothing is checked.
std::string simpleMeshBlock(const SimpleMeshSpec& mesh, u32 version)
{
    BlockBytes b;
    b.u32v(version).u32v(u32(mesh.vertices.size()));
    for (const auto& v : mesh.vertices)
        b.f32(v.x).f32(v.y).f32(v.z).u32v(v.material);
    b.u32v(u32(mesh.faces.size()));
    for (const auto& f : mesh.faces)
        b.u16v(u16(f[0])).u16v(u16(f[1])).u16v(u16(f[2])).u16v(0);
    const u32 faceCount = u32(mesh.faces.size());
    b.u32v(faceCount).u32v(0).u32v(faceCount);
    for (const auto& f : mesh.faces)
    {
        const Vec3 v0 = mesh.vertices[f[0]].position(), v1 = mesh.vertices[f[1]].position();
        const Vec3 v2 = mesh.vertices[f[2]].position();
        const Vec3 e = v2 - v1, g = v1 - v0;
        // The cross product of the second edge with the first. Corners (0,0,0), (1,0,0), (0,1,0)
        // give (0,0,-1), so corners run clockwise seen from the side the normal points to.
        Vec3 n(e.y * g.z - e.z * g.y, e.z * g.x - e.x * g.z, e.x * g.y - e.y * g.x);
        const float length = n.length();
        // A face without area keeps a zero normal instead of dividing by zero.
        if (length > 0.0f) n = n * (1.0f / length);
        b.vec3(n).u32v(0).u32v(f[0]).u32v(f[1]).u32v(f[2]).u32v(f[3]);
    }
    b.vec3(Vec3()).vec3(Vec3()).u32v(faceCount);
    for (u32 i = 0; i < faceCount; ++i)
        b.u32v(i);
    b.u8v(0).u8v(0);
    return b.bytes;
}

// The bits of a corner's number choose its signs: 4 for x, 2 for y, 1 for z, so corner 6 is (0.5,
// 0.5, -0.5).
SimpleMeshSpec unitCube(u32 topMaterial)
{
    SimpleMeshSpec cube;
    for (int i = 0; i < 8; ++i)
        cube.vertices.push_back(
            {(i & 4) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 1) ? 0.5f : -0.5f, u32(i)});
    // Each side as a quad of corner numbers; the triangles are turned to face out.
    const std::array<u32, 4> sides[6] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                         {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (int s = 0; s < 6; ++s)
    {
        const u32 material = s == 3 ? topMaterial : 1; // side 3 holds the corners with y = 0.5
        for (const auto& tri : {std::array<u32, 3>{sides[s][0], sides[s][1], sides[s][2]},
                                std::array<u32, 3>{sides[s][0], sides[s][2], sides[s][3]}})
        {
            const Vec3 v0 = cube.vertices[tri[0]].position(), v1 = cube.vertices[tri[1]].position();
            const Vec3 v2 = cube.vertices[tri[2]].position();
            const Vec3 e = v2 - v1, g = v1 - v0;
            const Vec3 n(e.y * g.z - e.z * g.y, e.z * g.x - e.x * g.z, e.x * g.y - e.y * g.x);
            const Vec3 centre = (v0 + v1 + v2) * (1.0f / 3.0f);
            // The cube is centred on the origin, so an outward normal agrees in sign with the
            // triangle's centre. For 0, 1, 3 the normal is (1,0,0) and the centre has x = -0.5, so
            // the last two corners are swapped to give 0, 3, 1.
            if (n.dot(centre) > 0.0f)
                cube.faces.push_back({tri[0], tri[1], tri[2], material});
            else
                cube.faces.push_back({tri[0], tri[2], tri[1], material});
        }
    }
    return cube;
}

// The renderer was started on this window, so it shuts down first.
DrawingWindow::~DrawingWindow()
{
    if (renderer) renderer->shutdown();
    if (window) window->release();
}

bool DrawingWindow::start(const char* title, u32 w, u32 h)
{
    rend::setResetDelay(0);
    window = classRegistry().create<rend::IWindow>(rend::CLSID_Win32Window);
    if (!window || !window->open(title, i32(w), i32(h), false, false)) return false;
    renderer = rend::getRenderer();
    rend::DisplayModeRecord mode{w, h, 32, 0, 1};
    if (!renderer || !renderer->init(&mode, window))
    {
        // Keeps the destructor from shutting down a renderer that did not start; the window is
        // still released there.
        renderer = nullptr;
        return false;
    }
    rend::initStates(renderer);
    width = w;
    height = h;
    return true;
}

// Copies the back buffer row by row. The result is empty if there is no device or the buffer
// cannot be had or locked.
std::vector<u32> DrawingWindow::frame()
{
    namespace d3d = platform::d3d8;
    std::vector<u32> out;
    d3d::Device* device = renderer ? renderer->getD3DDevice() : nullptr;
    d3d::Surface* bb = nullptr;
    if (!device || device->getBackBuffer(0, d3d::BackBufferMono, &bb) != d3d::Ok) return out;
    d3d::LockedRect locked;
    if (bb->lockRect(&locked, nullptr, d3d::LockReadOnly) == d3d::Ok)
    {
        out.resize(size_t(width) * height);
        for (u32 y = 0; y < height; ++y)
            for (u32 x = 0; x < width; ++x)
            {
                u32 v = 0;
                // Rows are pitch bytes apart, which can be more than width * 4.
                std::memcpy(&v, static_cast<u8*>(locked.bits) + y * u32(locked.pitch) + x * 4, 4);
                // Forces the top byte to FF, so comparisons rest on the colour bytes alone.
                out[size_t(y) * width + x] = v | 0xFF000000u;
            }
        bb->unlockRect();
    }
    bb->release();
    return out;
}

// Copies the whole frame on each call, so use frame() for many pixels. The failure value cannot be
// mistaken for a pixel, whose top byte is FF and not DE.
u32 DrawingWindow::pixel(u32 x, u32 y)
{
    const std::vector<u32> all = frame();
    return x < width && y < height && !all.empty() ? all[size_t(y) * width + x] : 0xDEADBEEFu;
}
} // namespace geomtest
