// The AI world's object grid against a scan of every entry, and the aimer's elevation search
// against the drag-free closed form of the same shot.
#include "AIBotActionPlan/Aimer.h"
#include "ai/AiObjectGrid.h"

#include "AIInterfaces/AiHandleTable.h"
#include "AIInterfaces/AiUnitEntry.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

namespace
{
constexpr int EntryCount = 2000;
constexpr f32 WorldSize = 4096.0f;

struct PlacedEntry final : AiUnitEntry
{
    Vec3 position;
    explicit PlacedEntry(Vec3 p) : position(p) {}
    Vec3 getPosition() const override { return position; }
};

// 2,000 entries spread over the world in a fixed pattern, filed in a 32 x 32 grid.
struct Filed
{
    Filed()
    {
        // The table must exist before the first insert below.
        createAiHandleTable();
        u32 s = 12345;
        for (int i = 0; i < EntryCount; ++i)
        {
            // Unsigned overflow wraps, and the fixed seed gives each benchmark the same layout, so
            // grid and scan search identical data. The shift drops the generator's low bits, which
            // repeat soonest; the modulo keeps coordinates within 0 to 4095, inside the grid.
            s = s * 1103515245u + 12345u;
            const f32 x = f32((s >> 8) % 4096u);
            s = s * 1103515245u + 12345u;
            const f32 z = f32((s >> 8) % 4096u);
            // The raw pointer is not kept, so the handles list is what the destructor uses to
            // release the entries.
            const AiHandle h = aiHandleTable()->insert(new PlacedEntry(Vec3(x, 0, z)));
            handles.push_back(h);
            grid.insertOrUpdate(h);
        }
    }
    ~Filed()
    {
        // Handles are released while their table still exists.
        for (AiHandle h : handles)
            aiHandleTable()->release(h);
        destroyAiHandleTable();
    }
    // Each cell is 4096 / 32 = 128 units wide, so a circle of radius 75 touches at most three
    // cells along an axis.
    AiObjectGrid grid{1, 32, 32, 0.0f, 0.0f, WorldSize, WorldSize};
    std::vector<AiHandle> handles;
};

// Exactly four centres, because the queries pick one with i++ & 3; a different count needs another
// way of wrapping.
const Vec2 Centres[] = {{500, 500}, {2048, 2048}, {3900, 120}, {1200, 3300}};

void BM_GridCircle(benchmark::State& state)
{
    Filed filed;
    std::vector<AiHandle> out;
    size_t i = 0;
    for (auto _ : state)
    {
        // Clearing keeps the vector's capacity, so later iterations mostly measure the query and
        // not allocation. At this density a circle holds about two entries on average.
        out.clear();
        filed.grid.queryCircle(Centres[i++ & 3], 75.0f, out, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_GridCircle)->Unit(benchmark::kMicrosecond);

void BM_ScanCircle(benchmark::State& state)
{
    Filed filed;
    std::vector<AiHandle> out;
    size_t i = 0;
    for (auto _ : state)
    {
        out.clear();
        // The centre's y is compared with world z, as the search is in the ground plane.
        const Vec2 c = Centres[i++ & 3];
        for (AiHandle h : filed.handles)
        {
            const Vec3 p = lookupAiHandle(h)->getPosition();
            // Squared distances avoid a root per entry.
            if ((p.x - c.x) * (p.x - c.x) + (p.z - c.y) * (p.z - c.y) < 75.0f * 75.0f) out.push_back(h);
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ScanCircle)->Unit(benchmark::kMicrosecond);

void BM_GridRect(benchmark::State& state)
{
    Filed filed;
    std::vector<AiHandle> out;
    size_t i = 0;
    for (auto _ : state)
    {
        out.clear();
        const Vec2 c = Centres[i++ & 3];
        // Half extents of 100 and 60 make a 200 by 120 rectangle, the same bounds BM_ScanRect
        // tests.
        filed.grid.queryRect(Vec2(c.x - 100, c.y - 60), Vec2(c.x + 100, c.y + 60), out, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_GridRect)->Unit(benchmark::kMicrosecond);

void BM_ScanRect(benchmark::State& state)
{
    Filed filed;
    std::vector<AiHandle> out;
    size_t i = 0;
    for (auto _ : state)
    {
        out.clear();
        const Vec2 c = Centres[i++ & 3];
        for (AiHandle h : filed.handles)
        {
            const Vec3 p = lookupAiHandle(h)->getPosition();
            if (p.x >= c.x - 100 && p.x <= c.x + 100 && p.z >= c.y - 60 && p.z <= c.y + 60) out.push_back(h);
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ScanRect)->Unit(benchmark::kMicrosecond);

// The aimer's cases: 0 a hit, 1 out of range with steps fine enough to use all 1024
// iterations, 2 indirect fire.
void BM_AimerSolve(benchmark::State& state)
{
    Aimer aimer;
    aimer.projectileSpeed = 100.0f;
    aimer.gravity = -10.0f;
    // Even without drag, a speed of 100 and gravity of 10 reach only 100 * 100 / 10 = 1000 units,
    // so 5000 cannot be hit.
    const Vec3 target = state.range(0) == 1 ? Vec3(5000, 0, 0) : Vec3(400, 0, 30);
    aimer.addSample(target, Vec3(), 0.0f);
    const f32 precision = state.range(0) == 1 ? 50.0f : 1.0f;
    Vec3 direction, point;
    for (auto _ : state)
        benchmark::DoNotOptimize(aimer.solve(0.0f, precision, state.range(0) == 2, &direction, &point, nullptr));
}
BENCHMARK(BM_AimerSolve)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The same shot's lower elevation without drag, in closed form.
void BM_ClosedFormElevation(benchmark::State& state)
{
    const f32 v = 100.0f, g = 10.0f;
    // Left non-const and passed to DoNotOptimize in the loop, so the compiler cannot compute the
    // angle once in advance.
    f32 d = std::sqrt(400.0f * 400.0f + 30.0f * 30.0f);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(d);
        // Here d is about 401.1, the sine 0.401 and the elevation about 0.206 rad, or 11.8
        // degrees. The asin needs g * d no greater than v * v.
        const f32 e = 0.5f * std::asin(g * d / (v * v));
        benchmark::DoNotOptimize(e);
    }
}
BENCHMARK(BM_ClosedFormElevation)->Unit(benchmark::kMicrosecond);
} // namespace
BENCHMARK_MAIN();
