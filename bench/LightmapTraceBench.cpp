// The light-map tracer's shadow rays on the headless graphics device beside a brute-force
// tracer of our own, in shadow rays (one shadow factor of one sample towards one light) per
// second of process CPU time, so that the graphics driver's worker threads count too.
//
// The brute-force tracer casts, for each sample and light, 16 x 16 rays through the light's
// opening angle (the pixel centres of the tracer's 16 x 16 tile) and tests each against
// every caster triangle in one loop, on one core; its shadow factor is the share of rays
// that hit. The card tracer's benchmark also prints the mean absolute difference of the two
// tracers' shadow factors and its rate over the brute-force one.
//
// Two fixed scenes: a light-mapped 2 m box on a light-mapped 16 m plane, and the sample
// level's yard: its house (the box of its mesh) and its three crates, each traced with the
// samples of the crate's shipped light map.
#include "RayTracerTestSupport.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/PCDX8Renderer.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "ENGINE/RendPCDX8/RendererTypes.h"
#include "ENGINE/RendPCDX8/Win32Window.h"
#include "foundation/ByteOrder.h"
#include "foundation/ClassRegistry.h"
#include "support/TestPaths.h"
#include "tools/handler/ToolModule.h"
#include "tools/raytracer/CasterScene.h"
#include "tools/raytracer/LightmapTrace.h"
#include "tools/raytracer/RayTracer.h"
#include "world/IObject.h"
#include "world/IObjectTemplate.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::tool;

namespace
{
constexpr u32 RaysAcross = 16; // the tracer's default blockSize

double processSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

using raytracertest::Triangle;

// An axis box drawn as 12 triangles, taking light-map samples when it has any.
class BoxMesh final : public raytracertest::TrianglesMesh
{
public:
    BoxMesh(const Vec3& min, const Vec3& max) : TrianglesMesh(min, max, raytracertest::boxTriangles(min, max))
    {
    }
};

// Shadow tiles that keep the shadow factor of every tile they read back.
class RecordedTiles final : public IShadowTiles
{
public:
    RecordedTiles(std::unique_ptr<IShadowTiles> card, u32 pixTotal, std::vector<float>& factors)
        : card(std::move(card)), pixTotal(pixTotal), factors(factors)
    {
    }
    bool beginBatch() override { return card->beginBatch(); }
    void drawTile(u32 k, u32 sampleIndex, const Vec3& p, const Vec3& target, RayTracerLight& light,
                  const TraceRecord& record, const std::vector<world::IObject*>& lamps) override
    {
        if (k >= drawn.size()) drawn.resize(k + 1, false);
        drawn[k] = true;
        card->drawTile(k, sampleIndex, p, target, light, record, lamps);
    }
    void showProgress(const std::vector<ProgressLine>& lines) override { card->showProgress(lines); }
    bool readBack(u32 tileCount, std::vector<u32>& black) override
    {
        const bool read = card->readBack(tileCount, black);
        // A tile the tracer had no need to draw (its light adds nothing there) is not a factor.
        for (u32 k = 0; k < tileCount; ++k)
            factors.push_back(k >= drawn.size() || !drawn[k]   ? std::nanf("")
                              : read && k < black.size() ? float(black[k]) / float(pixTotal)
                                                         : 0.0f);
        drawn.clear();
        return read;
    }
    void endTrace() override { card->endTrace(); }

private:
    std::unique_ptr<IShadowTiles> card;
    u32 pixTotal;
    std::vector<float>& factors;
    std::vector<bool> drawn;
};

struct Placed
{
    world::IObject* object = nullptr;
    RefPtr<BoxMesh> mesh;
    Mat4 matrix;
};

struct Scene
{
    std::vector<Placed> objects;
    Vec3 lightDirection;
};

// The world, the device and the tracer, started once.
struct Device
{
    rend::IWindow* window = nullptr;
    rend::IRenderer* renderer = nullptr;
    RayTracer* tracer = nullptr;
    bool ready = false;
};

Device& device()
{
    static Device d = []
    {
        Device made;
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        classRegistry().registerModule(rend::rendererModule());
        classRegistry().registerModule(tool::toolModule());
        worldtest::startWorld();
        rend::rendererModule()->init();
        tool::toolModule()->init();
        rend::setResetDelay(0);
        made.window = classRegistry().create<rend::IWindow>(rend::CLSID_Win32Window);
        made.renderer = rend::getRenderer();
        rend::DisplayModeRecord mode{640, 480, 32, 0, 1};
        if (!made.window || !made.window->open("KV2031 light-map benchmark", 640, 480, false, false) ||
            !made.renderer || !made.renderer->init(&mode, made.window))
            return made;
        rend::initStates(made.renderer);
        made.tracer = rayTracer();
        made.ready = made.tracer != nullptr;
        return made;
    }();
    return d;
}

world::IObject* place(const Mat4& matrix, BoxMesh* mesh)
{
    world::IObjectTemplate* t = worldtest::templates().findTemplate("BenchBox");
    if (!t) t = worldtest::templates().createTemplate(worldtest::TestBoxClassId, "BenchBox");
    world::IObject* o = t ? t->createObject() : nullptr;
    if (!o) return nullptr;
    o->setAbsoluteMatrix(matrix);
    o->setComponent(world::ComponentId::Geometry, static_cast<geom::IGeometry*>(mesh));
    return o;
}

Mat4 placement(const Vec3& position, float yawDegrees)
{
    Mat4 m = Mat4::identity();
    const float a = yawDegrees * 3.14159265f / 180.0f;
    m.rows[0] = Vec4(std::cos(a), 0, -std::sin(a), 0);
    m.rows[2] = Vec4(std::sin(a), 0, std::cos(a), 0);
    m.rows[3] = Vec4(position, 1);
    return m;
}

// Samples on a grid of n x n over each face of the box (or the top face only).
std::vector<std::pair<Vec3, Vec3>> faceSamples(const Vec3& min, const Vec3& max, u32 n, bool topOnly)
{
    std::vector<std::pair<Vec3, Vec3>> out;
    for (int axis = 0; axis < 3; ++axis)
        for (int sign : {-1, 1})
        {
            if (topOnly && !(axis == 1 && sign == 1)) continue;
            const int a = (axis + 1) % 3, b = (axis + 2) % 3;
            Vec3 normal;
            (&normal.x)[axis] = float(sign);
            for (u32 j = 0; j < n; ++j)
                for (u32 i = 0; i < n; ++i)
                {
                    Vec3 p;
                    (&p.x)[axis] = sign > 0 ? (&max.x)[axis] : (&min.x)[axis];
                    (&p.x)[a] = (&min.x)[a] + ((&max.x)[a] - (&min.x)[a]) * (float(i) + 0.5f) / float(n);
                    (&p.x)[b] = (&min.x)[b] + ((&max.x)[b] - (&min.x)[b]) * (float(j) + 0.5f) / float(n);
                    out.emplace_back(p, normal);
                }
        }
    return out;
}

// The covered texels of a ".samples" file of the shipped data.
std::vector<std::pair<Vec3, Vec3>> shippedSamples(const std::string& relative)
{
    std::ifstream in(std::string(KV_DATA_DIR) + "/" + relative, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<std::pair<Vec3, Vec3>> out;
    if (bytes.size() < 8) return out;
    const auto* b = reinterpret_cast<const u8*>(bytes.data());
    const u64 count = u64(readLE32(b)) * readLE32(b + 4);
    auto f = [&](std::size_t at)
    {
        const u32 bits = readLE32(b + at);
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    };
    for (u64 i = 0; i < count && 8 + (i + 1) * 24 <= bytes.size(); ++i)
    {
        const std::size_t at = 8 + std::size_t(i) * 24;
        const Vec3 p(f(at), f(at + 4), f(at + 8)), n(f(at + 12), f(at + 16), f(at + 20));
        if (!(p == Vec3())) out.emplace_back(p, n);
    }
    return out;
}

// The box of a StandardMesh file's header (min and max after the version fields).
bool meshBox(const std::string& relative, Vec3& min, Vec3& max)
{
    std::ifstream in(std::string(KV_DATA_DIR) + "/" + relative, std::ios::binary);
    u8 header[32] = {};
    if (!in.read(reinterpret_cast<char*>(header), 32)) return false;
    float v[6];
    for (int i = 0; i < 6; ++i)
    {
        const u32 bits = readLE32(header + 8 + 4 * i);
        std::memcpy(&v[i], &bits, 4);
    }
    min = Vec3(v[0], v[1], v[2]);
    max = Vec3(v[3], v[4], v[5]);
    return true;
}

void addObject(Scene& scene, const Vec3& min, const Vec3& max, const Mat4& matrix,
               std::vector<std::pair<Vec3, Vec3>> samples)
{
    Placed p;
    p.mesh = RefPtr<BoxMesh>(new BoxMesh(min, max));
    p.mesh->samples->setPoints(std::move(samples));
    p.matrix = matrix;
    p.object = place(matrix, p.mesh.get());
    scene.objects.push_back(std::move(p));
}

void clearWorld()
{
    worldtest::manager().removeAllObjects();
    worldtest::templates().removeAllTemplates();
}

void boxOnPlane(Scene& scene)
{
    addObject(scene, Vec3(-8, -0.1f, -8), Vec3(8, 0, 8), Mat4::identity(),
              faceSamples(Vec3(-8, -0.1f, -8), Vec3(8, 0, 8), 32, true));
    addObject(scene, Vec3(-1, 0, -1), Vec3(1, 2, 1), Mat4::identity(),
              faceSamples(Vec3(-1, 0, -1), Vec3(1, 2, 1), 8, false));
    scene.lightDirection = Vec3(0.3f, 1.0f, 0.2f);
}

void sampleYard(Scene& scene)
{
    Vec3 houseMin, houseMax, crateMin, crateMax;
    if (!meshBox("StandardMesh/Sample/House.sm", houseMin, houseMax) ||
        !meshBox("StandardMesh/Sample/Crate.sm", crateMin, crateMax))
        return;
    addObject(scene, houseMin, houseMax, placement(Vec3(250, 20, 262), 0), {});
    const std::vector<std::pair<Vec3, Vec3>> crate = shippedSamples("StandardMesh/Sample/Crate.samples");
    addObject(scene, crateMin, crateMax, placement(Vec3(258, 20, 250), 0), crate);
    addObject(scene, crateMin, crateMax, placement(Vec3(259.5f, 20, 250.4f), 15), crate);
    addObject(scene, crateMin, crateMax, placement(Vec3(258.6f, 20, 251), 40), crate);
    // Low, from the house's side: the house shades the crates.
    scene.lightDirection = Vec3(-0.5f, 0.45f, 0.75f);
}

using SceneMaker = void (*)(Scene&);

// Möller-Trumbore, both sides: the distance along dir, or a negative value.
float hitDistance(const Vec3& origin, const Vec3& dir, const Triangle& t)
{
    const Vec3 e1 = t[1] - t[0], e2 = t[2] - t[0];
    Vec3 p;
    p.cross(dir, e2);
    const float det = e1.dot(p);
    if (std::fabs(det) < 1e-12f) return -1.0f;
    const float inv = 1.0f / det;
    const Vec3 s = origin - t[0];
    const float u = s.dot(p) * inv;
    if (u < 0.0f || u > 1.0f) return -1.0f;
    Vec3 q;
    q.cross(s, e1);
    const float v = dir.dot(q) * inv;
    if (v < 0.0f || u + v > 1.0f) return -1.0f;
    return e2.dot(q) * inv;
}

Vec3 transformPoint(const Mat4& m, const Vec3& p)
{
    return Vec3(p.x * m.rows[0].x + p.y * m.rows[1].x + p.z * m.rows[2].x + m.rows[3].x,
                p.x * m.rows[0].y + p.y * m.rows[1].y + p.z * m.rows[2].y + m.rows[3].y,
                p.x * m.rows[0].z + p.y * m.rows[1].z + p.z * m.rows[2].z + m.rows[3].z);
}

// The brute-force shadow factors of every sample of every receiver, in the card tracer's order.
std::vector<float> bruteForceFactors(const Scene& scene, const RayTracerLight& light, float sampleOffset)
{
    std::vector<Triangle> casters;
    for (const Placed& o : scene.objects)
        for (const Triangle& t : o.mesh->triangles)
            casters.push_back({transformPoint(o.matrix, t[0]), transformPoint(o.matrix, t[1]),
                               transformPoint(o.matrix, t[2])});
    // The tile camera's axes (the light's direction is never straight up here).
    const Vec3 forward = light.direction;
    Vec3 right, up;
    right.cross(Vec3(0, 1, 0), forward);
    right.normalize();
    up.cross(forward, right);
    up.normalize();
    const float spread = std::tan(light.fov * 3.14159265f / 360.0f);
    std::vector<float> factors;
    for (const Placed& o : scene.objects)
        for (const auto& [position, normal] : o.mesh->samples->points)
        {
            const Vec3 p = transformPoint(o.matrix, position + normal * sampleOffset);
            u32 hits = 0;
            for (u32 y = 0; y < RaysAcross; ++y)
                for (u32 x = 0; x < RaysAcross; ++x)
                {
                    const float sx = (2.0f * (float(x) + 0.5f) / float(RaysAcross) - 1.0f) * spread;
                    const float sy = (2.0f * (float(y) + 0.5f) / float(RaysAcross) - 1.0f) * spread;
                    const Vec3 dir = forward + right * sx + up * sy;
                    for (const Triangle& t : casters)
                    {
                        const float d = hitDistance(p, dir, t);
                        if (d > 0.001f && d < light.viewDistance)
                        {
                            ++hits;
                            break;
                        }
                    }
                }
            factors.push_back(float(hits) / float(RaysAcross * RaysAcross));
        }
    return factors;
}

RayTracerLight sceneLight(const Scene& scene)
{
    RayTracerLight light;
    light.setDirection(scene.lightDirection);
    return light;
}

// The brute-force rate of a scene, kept for the card tracer's benchmark.
std::map<SceneMaker, double>& bruteForceRates()
{
    static std::map<SceneMaker, double> rates;
    return rates;
}

std::map<SceneMaker, std::vector<float>>& bruteForceResults()
{
    static std::map<SceneMaker, std::vector<float>> results;
    return results;
}

void bruteForce(benchmark::State& state, SceneMaker make)
{
    if (!device().ready) return state.SkipWithError("no headless graphics device");
    Scene scene;
    make(scene);
    const RayTracerLight light = sceneLight(scene);
    double seconds = 0.0;
    u64 rays = 0;
    std::vector<float> factors;
    for (auto _ : state)
    {
        const double start = processSeconds();
        factors = bruteForceFactors(scene, light, device().tracer->sampleOffset);
        seconds += processSeconds() - start;
        rays += factors.size();
    }
    clearWorld();
    const double rate = seconds > 0.0 ? double(rays) / seconds : 0.0;
    bruteForceRates()[make] = rate;
    bruteForceResults()[make] = factors;
    state.counters["shadow_rays_per_cpu_s"] = rate;
}

void cardTracer(benchmark::State& state, SceneMaker make)
{
    Device& d = device();
    if (!d.ready) return state.SkipWithError("no headless graphics device");
    Scene scene;
    make(scene);
    RayTracer& tracer = *d.tracer;
    tracer.init();
    tracer.createLight();
    *tracer.getLastLight() = sceneLight(scene);
    std::vector<float> factors;
    tracer.setShadowTilesMaker(
        [&factors](RayTracer& t) {
            return std::make_unique<RecordedTiles>(makeCardShadowTiles(t), t.blockSize * t.blockSize,
                                                   factors);
        });
    double seconds = 0.0;
    u64 rays = 0;
    for (auto _ : state)
    {
        factors.clear();
        // Samples are handed out once: each pass traces a fresh set.
        for (Placed& o : scene.objects)
        {
            std::vector<std::pair<Vec3, Vec3>> points = o.mesh->samples->points;
            o.mesh->samples = RefPtr<raytracertest::FixedSamples>(new raytracertest::FixedSamples);
            o.mesh->samples->setPoints(std::move(points));
        }
        tracer.init(); // the caster scene of this world
        tracer.createLight();
        *tracer.getLastLight() = sceneLight(scene);
        const double start = processSeconds();
        for (const Placed& o : scene.objects)
        {
            if (o.mesh->samples->points.empty()) continue;
            TraceRecord record;
            if (buildTraceRecord(o.object, record)) tracer.traceRecord(record);
        }
        seconds += processSeconds() - start;
        rays += factors.size();
    }
    tracer.setShadowTilesMaker(nullptr);
    tracer.init();
    clearWorld();
    const double rate = seconds > 0.0 ? double(rays) / seconds : 0.0;
    state.counters["shadow_rays_per_cpu_s"] = rate;

    // Agreement with the brute-force tracer on the same samples.
    Scene again;
    make(again);
    std::vector<float>& brute = bruteForceResults()[make];
    if (brute.empty()) brute = bruteForceFactors(again, sceneLight(again), tracer.sampleOffset);
    clearWorld();
    double difference = 0.0;
    std::size_t shaded = 0, n = 0;
    const std::size_t both = std::min(brute.size(), factors.size());
    for (std::size_t i = 0; i < both; ++i)
    {
        if (std::isnan(factors[i])) continue;
        difference += std::fabs(double(brute[i]) - double(factors[i]));
        shaded += brute[i] > 0.0f ? 1 : 0;
        ++n;
    }
    // The share of the samples the tracer drew a tile for (the others face away from the light).
    state.counters["traced_share"] = both ? double(n) / double(both) : 0.0;
    // The share of samples in some shadow: the scene is no empty test.
    state.counters["shadowed_share"] = n ? double(shaded) / double(n) : 0.0;
    state.counters["mean_abs_difference"] = n ? difference / double(n) : -1.0;
    state.counters["samples_compared"] = double(n);
    if (const double other = bruteForceRates()[make]; other > 0.0)
        state.counters["rate_over_brute_force"] = rate / other;
}
} // namespace

BENCHMARK_CAPTURE(bruteForce, box_on_plane, &boxOnPlane)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(cardTracer, box_on_plane, &boxOnPlane)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(bruteForce, sample_yard, &sampleYard)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(cardTracer, sample_yard, &sampleYard)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
