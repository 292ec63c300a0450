// Sprite particles updated and drawn on the headless device: 20 sprite particle objects of
// 500 particles each (10,000 particles, fed as emitters feed them), one frame per
// iteration, beside the same frame with no particles, and the update alone. The objects are
// of one template, or of 20 templates that share texture and states (their particles
// interleave in depth: each batch takes the run of alike sprites), beside 20 templates of a
// white texture each (the same picture, a draw per run of one template's particles).
// Microseconds per frame; `draws` counts the frame's draws. The frames of one template also
// print, side by side, medians over the frames of the main thread's processor time of a
// frame (`main_us`), of the update in it (`update_us`) and of the driver drawing the frame's
// quads again in one draw right after it (`draw_us`: the same vertices, shader and states,
// without our work), of the frame without particles after that (`empty_us`: the clear and
// the driver's end of the scene, which every frame pays), the goal `empty + 2 x update +
// draw` (`goal_us`) and our own drawing work, a frame less its update, the driver's draw
// after it and the empty frame (`ours_us`), of which the particles handed to the renderer
// take `handoff_us`. The same figures from each one's fastest frame (`*_min_us`).
#include "BenchUserFolder.h"
#include "ENGINE/RendPCDX8/Blocks.h"
#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/PCDX8Renderer.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "ENGINE/RendPCDX8/SpriteBatch.h"
#include "ENGINE/RendPCDX8/TextureInterfaces.h"
#include "ENGINE/RendPCDX8/TranslucencySorter.h"
#include "ENGINE/RendPCDX8/Win32Window.h"
#include "foundation/Allocator.h"
#include "foundation/ClassRegistry.h"
#include "foundation/MemoryPool.h"
#include "game/effects/EffectsModule.h"
#include "game/effects/SpriteParticle.h"
#include "geom/templates/GeometryModule.h"
#include "io/FileManager.h"
#include "io/IoModules.h"
#include "io/Win32FileSystem.h"
#include "support/TestPaths.h"
#include "world/ObjectTemplateManager.h"
#include "world/WorldConsoleModule.h"
#include "world/physics/PhysicsModule.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;

namespace
{
constexpr int Systems = 20;
constexpr int ParticlesPerSystem = 500;
constexpr float FrameTime = 1.0f / 30.0f;

// The device, a camera and the particle objects, made once.
struct Scene
{
    rend::IRenderer* renderer = nullptr;
    rend::IRenderView* view = nullptr;
    // Of one template; of one template each.
    std::vector<SpriteParticle*> systems;
    std::vector<SpriteParticle*> alikeSystems;
    std::vector<SpriteParticle*> unlikeSystems;
    SpriteParticleTemplate* shared = nullptr;
    bool ready = false;
};

bool startModules()
{
    ClassRegistry& registry = classRegistry();
    registry.registerModule(memoryModule());
    registry.setDefaultClass(MemoryPool::IID, StandardMemoryPool::ClassId);
    ClassModule* modules[] = {io::ioCoreModule(),
                              io::ioClassModule(),
                              io::ioResourceModule(),
                              rend::rendererModule(),
                              world::worldModule(),
                              world::worldTemplatesModule(),
                              world::worldConsoleModule(),
                              world::physics::physicsModule(),
                              geom::geometryClassModule(),
                              geom::geometrySingletonModule(),
                              effectsModule()};
    for (ClassModule* m : modules)
        registry.registerModule(m);
    registry.createSingletons();
    for (ClassModule* m : modules)
        m->init();
    // The sprite shaders of the shipped data.
    auto* files = classRegistry().create<io::FileManager>(io::FileManager::ClassId);
    auto* root = classRegistry().create<io::Win32FileSystem>(io::Win32FileSystem::ClassId);
    if (!files || !root) return false;
    root->setBaseDirectory(KV_DATA_DIR);
    root->setUserDirectory(benchsupport::benchUserFolder());
    files->setRoot(root);
    io::setFileManager(files);
    root->release();
    return true;
}

rend::ITexture* whiteTexture(rend::IRenderer* renderer)
{
    rend::ITexture* texture = renderer->createTexture(1, 1, 1, rend::TF_ARGB_8888, 0, "", nullptr);
    auto* plane =
        static_cast<rend::ITexture2D*>(texture ? texture->queryInterface(rend::IID_ITexture2D) : nullptr);
    rend::LockInfo info;
    if (!plane || !plane->lock(nullptr, rend::TF_ARGB_8888, 0, &info, 0)) return texture;
    const u32 texel = 0xFFFFFFFFu;
    std::memcpy(info.bits, &texel, 4);
    plane->unlock(0);
    return texture;
}

Scene& scene()
{
    static Scene s = []
    {
        Scene made;
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (!startModules()) return made;
        rend::setResetDelay(0);
        auto* window = classRegistry().create<rend::IWindow>(rend::CLSID_Win32Window);
        made.renderer = rend::getRenderer();
        rend::DisplayModeRecord mode{640, 480, 32, 0, 1};
        if (!window || !window->open("KV2031 effects benchmark", 640, 480, false, false) || !made.renderer ||
            !made.renderer->init(&mode, window))
            return made;
        rend::initStates(made.renderer);
        made.view = rend::getMainRenderView()->clone();
        Mat4 camera;
        camera.setIdentity();
        camera[3] = Vec4(0, 0, -40, 1);
        made.view->setCameraMatrix(camera);

        ObjectTemplateManager* templates = objectTemplateManager();
        rend::ITexture* white = whiteTexture(made.renderer);
        auto makeTemplate = [&](const std::string& name, rend::ITexture* texture) -> SpriteParticleTemplate*
        {
            auto* t = static_cast<SpriteParticleTemplate*>(
                templates->createTemplateByTypeName("SpriteParticle", name));
            if (!t || !t->getParticleSystem()) return nullptr;
            geom::ParticleSystemTemplate& settings = *t->getParticleSystem();
            if (texture) texture->addRef();
            settings.material.texture = texture;
            settings.timeToLive = RandomDistribution(CRD_NONE, 1e6f, 1e6f, false); // nobody dies
            settings.size = RandomDistribution(CRD_UNIFORM, 0.2f, 0.6f, false);
            settings.gravityModifier = RandomDistribution(CRD_UNIFORM, -0.01f, 0.01f, false);
            settings.drag = RandomDistribution(CRD_NONE, 0.5f, 0.0f, false);
            settings.rotationSpeed = RandomDistribution(CRD_UNIFORM, -30.0f, 30.0f, false);
            readCurve("0/255/200/150/128|100/50/50/50/0", settings.colorRGBAOverTime);
            return t;
        };
        const RandomDistribution spread(CRD_UNIFORM, -10.0f, 10.0f, false);
        auto makeSystem = [&](SpriteParticleTemplate* t) -> SpriteParticle*
        {
            auto* s = t ? static_cast<SpriteParticle*>(t->createObject()) : nullptr;
            if (!s) return nullptr;
            s->init();
            for (int k = 0; k < ParticlesPerSystem; ++k)
                s->emit(Vec3(drawDistribution(spread), drawDistribution(spread), drawDistribution(spread)),
                        Vec3(0.0f, 0.5f, 0.0f), 0.0f);
            s->setFlags(ObjectFlags::IsVisible | ObjectFlags::IsInGrid | ObjectFlags::HasUpdate, 0);
            return s;
        };
        SpriteParticleTemplate* shared = makeTemplate("puff", white);
        for (int i = 0; i < Systems; ++i)
        {
            SpriteParticle* one = makeSystem(shared);
            SpriteParticle* alike = makeSystem(makeTemplate("puff" + std::to_string(i), white));
            rend::ITexture* own = whiteTexture(made.renderer);
            SpriteParticle* unlike = makeSystem(makeTemplate("own" + std::to_string(i), own));
            if (own) own->release();
            if (!one || !alike || !unlike) return made;
            made.systems.push_back(one);
            made.alikeSystems.push_back(alike);
            made.unlikeSystems.push_back(unlike);
        }
        made.shared = shared;
        if (white) white->release();
        made.ready = true;
        return made;
    }();
    return s;
}

// The scene, or null (the benchmark skipped) when it could not be made.
Scene* readyScene(benchmark::State& state)
{
    Scene& s = scene();
    if (!s.ready) state.SkipWithError("no headless device");
    return s.ready ? &s : nullptr;
}

// The calling thread's processor time, in microseconds.
double threadMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

void updateSystems(const std::vector<SpriteParticle*>& systems)
{
    for (SpriteParticle* system : systems)
        system->update(FrameTime, 0);
}

// One frame of the systems (none: the empty frame) after their update; the frame's draws.
// `handOff` gets the processor time of handing the particles to the renderer.
u32 drawFrame(Scene& s, const std::vector<SpriteParticle*>& systems, rend::TranslucentItem* extra = nullptr,
              double* handOff = nullptr)
{
    auto* statistics = queryInterfaceAs<rend::IRendererStatistics>(s.renderer);
    const u32 drawsBefore = statistics ? statistics->getDrawCalls() : 0;
    s.renderer->beginScene();
    s.renderer->clear(rend::CF_Target | rend::CF_Depth, 0xFF000000u, 1.0f, 0);
    const double start = handOff ? threadMicroseconds() : 0.0;
    for (SpriteParticle* system : systems)
        if (auto* g = interfaceCast<geom::IGeometry>(
                system->getComponent(ComponentId::Geometry, geom::IGeometry::IID)))
            g->render(s.view, nullptr);
    if (handOff) *handOff = threadMicroseconds() - start;
    if (extra) s.renderer->addTranslucentToList2(extra, s.view->getFarPlane());
    s.renderer->drawTranslucents(s.view);
    s.renderer->endScene();
    return statistics ? statistics->getDrawCalls() - drawsBefore : 0;
}

// Draws the quads of the last batch again in the sorter's walk (its states and constants set).
class DrawAgain final : public rend::ITranslucentDrawer
{
public:
    DrawAgain(rend::ParticleSpriteBatch& batch, u32 count) : batch(batch), count(count) {}
    void draw(rend::TranslucencySorter& sorter) override { batch.drawWritten(sorter, count); }
    void add(rend::TranslucencySorter&) override {}

private:
    rend::ParticleSpriteBatch& batch;
    u32 count;
};

// A figure's frames: their median and the fastest.
struct Samples
{
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    double median() const
    {
        if (values.empty()) return 0.0;
        std::vector<double> sorted = values;
        std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(sorted.size() / 2), sorted.end());
        return sorted[sorted.size() / 2];
    }
    double least() const { return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end()); }
};

// The main thread's processor time of a frame that draws the last frame's quads again in
// one draw, less that of the empty frame after it: the driver's share of one draw of them.
// `empty` gets the empty frame's own time.
double driverDrawMicroseconds(Scene& s, u32 particles, double& empty)
{
    DrawAgain again(s.shared->getParticleSystem()->batch, particles);
    rend::TranslucentItem item;
    item.drawer = &again;
    double start = threadMicroseconds();
    drawFrame(s, {}, &item);
    const double withDraw = threadMicroseconds() - start;
    start = threadMicroseconds();
    drawFrame(s, {});
    empty = threadMicroseconds() - start;
    return withDraw - empty;
}

enum class Kinds
{
    OneTemplate,
    AlikeTemplates,
    UnlikeTemplates
};

void frameOf(benchmark::State& state, Kinds kinds)
{
    Scene* ready = readyScene(state);
    if (!ready) return;
    Scene& s = *ready;
    const std::vector<SpriteParticle*>& systems = kinds == Kinds::OneTemplate      ? s.systems
                                                  : kinds == Kinds::AlikeTemplates ? s.alikeSystems
                                                                                   : s.unlikeSystems;
    u32 live = 0;
    for (SpriteParticle* system : systems)
        live += system->getParticleSystem() ? system->getParticleSystem()->getParticleCount() : 0;
    // The driver's draw of the frame's quads is timed after each frame (outside its time),
    // so that both see the same machine.
    const bool againstDraw = kinds == Kinds::OneTemplate;
    u32 draws = 0;
    Samples updateTime, frameTime, handOffTime, drawTime, emptyTime, ourTime;
    for (auto _ : state)
    {
        const double start = threadMicroseconds();
        updateSystems(systems);
        const double update = threadMicroseconds() - start;
        double handOff = 0.0;
        draws = drawFrame(s, systems, nullptr, &handOff);
        const double frame = threadMicroseconds() - start;
        updateTime.add(update);
        frameTime.add(frame);
        handOffTime.add(handOff);
        if (!againstDraw) continue;
        state.PauseTiming();
        double empty = 0.0;
        const double draw = driverDrawMicroseconds(s, live, empty);
        drawTime.add(draw);
        emptyTime.add(empty);
        ourTime.add(frame - update - draw - empty);
        state.ResumeTiming();
    }
    state.counters["particles"] = double(live);
    state.counters["draws"] = double(draws);
    if (!againstDraw || state.iterations() == 0) return;
    const double update = updateTime.median(), draw = drawTime.median(), empty = emptyTime.median();
    state.counters["main_us"] = frameTime.median();
    state.counters["update_us"] = update;
    state.counters["draw_us"] = draw;
    state.counters["empty_us"] = empty;
    state.counters["goal_us"] = empty + 2 * update + draw;
    state.counters["ours_us"] = ourTime.median();
    state.counters["handoff_us"] = handOffTime.median();
    state.counters["main_min_us"] = frameTime.least();
    state.counters["goal_min_us"] = emptyTime.least() + 2 * updateTime.least() + drawTime.least();
    state.counters["ours_min_us"] =
        frameTime.least() - updateTime.least() - drawTime.least() - emptyTime.least();
    state.counters["update_min_us"] = updateTime.least();
    state.counters["handoff_min_us"] = handOffTime.least();
}

void BM_FrameWith10000SpriteParticles(benchmark::State& state)
{
    frameOf(state, Kinds::OneTemplate);
}

// The same particles in 20 templates of one texture and state, interleaved in depth.
void BM_FrameWith10000SpriteParticlesOf20AlikeTemplates(benchmark::State& state)
{
    frameOf(state, Kinds::AlikeTemplates);
}

// The plain alternative: a white texture each, so a draw per run of one template.
void BM_FrameWith10000SpriteParticlesOf20TexturesInterleaved(benchmark::State& state)
{
    frameOf(state, Kinds::UnlikeTemplates);
}

// The particle update alone, without drawing: the share of the frame the effects take.
void BM_UpdateOf10000SpriteParticles(benchmark::State& state)
{
    Scene* ready = readyScene(state);
    if (!ready) return;
    Scene& s = *ready;
    for (auto _ : state)
        updateSystems(s.systems);
}

// Our part of handing the frame's quads to the device alone: a lock of the sprite vertex
// block for 10,000 quads, their bytes written, the unlock (which sends them to GL).
void BM_WriteOf10000SpriteQuads(benchmark::State& state)
{
    Scene* ready = readyScene(state);
    if (!ready) return;
    auto* renderer = static_cast<rend::PCDX8Renderer*>(ready->renderer);
    rend::TranslucencySorter* sorter = renderer->getTranslucencySorter();
    rend::VertexBlock* block = sorter ? sorter->getSpriteVertexBlock() : nullptr;
    if (!block)
    {
        state.SkipWithError("no sprite vertex block");
        return;
    }
    const u32 bytes = u32(Systems * ParticlesPerSystem) * rend::ParticleSpriteBatch::QuadBytes;
    u8 value = 0;
    for (auto _ : state)
    {
        void* data = nullptr;
        if (!block->lock(&data, 0, bytes) || !data)
        {
            state.SkipWithError("the lock failed");
            return;
        }
        std::memset(data, ++value, bytes);
        block->unlock(false);
    }
    state.SetBytesProcessed(i64(state.iterations()) * bytes);
}

void BM_FrameWithoutEmitters(benchmark::State& state)
{
    Scene* ready = readyScene(state);
    if (!ready) return;
    Scene& s = *ready;
    u32 draws = 0;
    for (auto _ : state)
        draws = drawFrame(s, {});
    state.counters["particles"] = 0.0;
    state.counters["draws"] = double(draws);
}

BENCHMARK(BM_FrameWithoutEmitters)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWith10000SpriteParticles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWith10000SpriteParticlesOf20AlikeTemplates)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWith10000SpriteParticlesOf20TexturesInterleaved)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateOf10000SpriteParticles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteOf10000SpriteQuads)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
