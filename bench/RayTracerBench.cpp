// The ray tracer's shadow-caster query: the quadtree of the caster scene beside a plain loop
// that tests every record's bounding sphere and box, for the same shadow-camera frusta (the
// tracer's default light: 2 degrees wide, 75 m far), in queries per second.
//
// Two worlds: the sample level's still objects with geometry (placed by its StaticObjects.con,
// boxes from their mesh files; a tree or a mesh without a file gets a 2 m cube, the terrain its
// 512 m square), and 10,000 generated objects of 1 to 8 m over 10 km square.
#include "ENGINE/RendPCDX8/ViewFrustum.h"
#include "foundation/BoundingVolumes.h"
#include "support/TestPaths.h"
#include "tools/raytracer/CasterScene.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::tool;

namespace
{
constexpr u32 FrustumCount = 512;
constexpr float LightFov = 2.0f * 3.14159265f / 180.0f;
constexpr float LightFar = 75.0f;

TraceRecord boxRecord(const Vec3& position, const BoundingBox& box, u32 id)
{
    TraceRecord r;
    r.objectId = id;
    r.position = position;
    r.worldMatrix = Mat4::identity();
    r.worldMatrix.rows[3] = Vec4(position.x, position.y, position.z, 1);
    r.worldBox.setFromAABB(box);
    r.worldBox.transform(r.worldMatrix);
    r.centre = box.getCenter() + position;
    r.radius = (box.max - box.min).length() * 0.5f;
    return r;
}

BoundingBox cube(float half)
{
    BoundingBox b;
    b.min = Vec3(-half, -half, -half);
    b.max = Vec3(half, half, half);
    return b;
}

// The box in a StandardMesh file's header, or a 2 m cube.
BoundingBox meshBox(const std::string& name)
{
    std::ifstream in(std::string(KV_DATA_DIR) + "/StandardMesh/Sample/" + name + ".sm", std::ios::binary);
    u8 header[32] = {};
    BoundingBox box = cube(1.0f);
    if (in.read(reinterpret_cast<char*>(header), 32))
        AABB::fromBytes(reinterpret_cast<const u8(&)[24]>(header[8]), 24, box);
    return box;
}

std::vector<TraceRecord> sampleLevelRecords()
{
    std::ifstream in(std::string(KV_DATA_DIR) + "/Kv2031/Levels/Sample/StaticObjects.con");
    std::vector<TraceRecord> records;
    for (std::string line; std::getline(in, line);)
    {
        std::istringstream words(line);
        std::string command, name, place;
        if (!(words >> command >> name >> place) || command != "Object.create") continue;
        Vec3 p;
        char slash = 0;
        std::istringstream at(place);
        at >> p.x >> slash >> p.y >> slash >> p.z;
        BoundingBox box;
        if (name == "SampleTerrain")
        {
            box.min = Vec3(0, 0, 0);
            box.max = Vec3(512, 60, 512);
        }
        else
            box = meshBox(name);
        records.push_back(boxRecord(p, box, u32(records.size() + 1)));
    }
    return records;
}

std::vector<TraceRecord> generatedRecords(u32 count)
{
    std::mt19937 random(2031);
    std::uniform_real_distribution<float> across(-5000.0f, 5000.0f), size(0.5f, 4.0f);
    std::vector<TraceRecord> records;
    for (u32 i = 0; i < count; ++i)
        records.push_back(boxRecord(Vec3(across(random), 0, across(random)), cube(size(random)), i + 1));
    return records;
}

// Shadow cameras on sample points spread over the area at ground height, looking towards a high sun.
std::vector<Frustum> shadowFrusta(float minXZ, float maxXZ, float groundY)
{
    std::mt19937 random(17);
    std::uniform_real_distribution<float> across(minXZ, maxXZ), jitter(-0.2f, 0.2f);
    std::vector<Frustum> frusta;
    for (u32 i = 0; i < FrustumCount; ++i)
    {
        Vec3 forward(0.3f + jitter(random), 0.8f, 0.5f + jitter(random));
        forward.normalize();
        Vec3 right, up;
        right.cross(Vec3(0, 1, 0), forward);
        right.normalize();
        up.cross(forward, right);
        const Vec3 eye(across(random), groundY + 0.5f, across(random));
        Frustum f;
        f.setPerspective(LightFov, 1.0f, 0.001f, LightFar);
        f.transform(Mat4(Vec4(right.x, right.y, right.z, 0), Vec4(up.x, up.y, up.z, 0),
                         Vec4(forward.x, forward.y, forward.z, 0), Vec4(eye.x, eye.y, eye.z, 1)));
        frusta.push_back(f);
    }
    return frusta;
}

void plainQuery(const std::vector<TraceRecord>& records, const Frustum& frustum,
                std::vector<const TraceRecord*>& out)
{
    out.clear();
    for (const TraceRecord& r : records)
        if (sphereInFrustum(r.centre, r.radius, frustum) && rend::intersectsFrustum(r.worldBox, frustum))
            out.push_back(&r);
}

struct World
{
    CasterScene scene;
    std::vector<Frustum> frusta;
};

World& world(bool sample)
{
    static World worlds[2];
    World& w = worlds[sample ? 1 : 0];
    if (w.frusta.empty())
    {
        w.scene.getRecords() = sample ? sampleLevelRecords() : generatedRecords(10000);
        w.scene.build();
        w.frusta = sample ? shadowFrusta(200.0f, 320.0f, 20.0f) : shadowFrusta(-5000.0f, 5000.0f, 0.0f);
    }
    return w;
}

// Both ways find the same number of casters over all frusta.
bool sameAnswers(World& w)
{
    std::vector<const TraceRecord*> ours, plain;
    for (const Frustum& f : w.frusta)
    {
        w.scene.query(f, ours);
        plainQuery(w.scene.getRecords(), f, plain);
        if (ours.size() != plain.size()) return false;
    }
    return true;
}

void casterQuery(benchmark::State& state, bool sample, bool quadtree)
{
    World& w = world(sample);
    if (!sameAnswers(w))
    {
        state.SkipWithError("the quadtree and the plain loop disagree");
        return;
    }
    std::vector<const TraceRecord*> found;
    std::size_t next = 0, listed = 0;
    for (auto _ : state)
    {
        const Frustum& f = w.frusta[next];
        next = (next + 1) % w.frusta.size();
        if (quadtree)
            w.scene.query(f, found);
        else
            plainQuery(w.scene.getRecords(), f, found);
        listed += found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.SetItemsProcessed(i64(state.iterations()));
    state.counters["objects"] = double(w.scene.getRecords().size());
    state.counters["casters/query"] = state.iterations() ? double(listed) / double(state.iterations()) : 0.0;
}

void BM_SampleLevel_Quadtree(benchmark::State& state)
{
    casterQuery(state, true, true);
}
void BM_SampleLevel_PlainLoop(benchmark::State& state)
{
    casterQuery(state, true, false);
}
void BM_Generated10000_Quadtree(benchmark::State& state)
{
    casterQuery(state, false, true);
}
void BM_Generated10000_PlainLoop(benchmark::State& state)
{
    casterQuery(state, false, false);
}
} // namespace

BENCHMARK(BM_SampleLevel_Quadtree);
BENCHMARK(BM_SampleLevel_PlainLoop);
BENCHMARK(BM_Generated10000_Quadtree);
BENCHMARK(BM_Generated10000_PlainLoop);
BENCHMARK_MAIN();
