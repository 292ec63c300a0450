// Path searches of the AI:
// - the local search over a level pyramid (levels 0..2, 0..4, 0..6) beside a plain textbook
//   A* of the same grid (binary heap; 4-connected with the Manhattan heuristic and
//   8-connected with the octile heuristic), on open ground, random obstacles (10, 20 and 40
//   per cent of the cells) and a maze, 512^2 to 4096^2, between two points 192 map units
//   apart on each axis (a local search's range: its node cap ends longer searches).
//   Counters: found (share of searches that found a path), expansions, nodes
//   allocated, and for the local search cost_ratio: its path length (Manhattan, the same
//   metric as the 4-connected search) over the 4-connected optimum;
// - one resumed slice of a long local search (256 passes a slice).
#include "ai/pathfinding/AStarLocalSearch.h"
#include "foundation/Random.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <queue>
#include <random>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

namespace
{
enum Terrain : int
{
    Open,
    Random10,
    Random20,
    Random40,
    Maze,
};

const char* const TerrainNames[] = {"open", "random10", "random20", "random40", "maze"};

struct Grid
{
    i32 bits = 0;
    i32 size = 0;
    std::vector<u8> blocked; // z * size + x
    MapPos start;
    MapPos goal;
    bool at(i32 x, i32 z) const { return blocked[size_t(z) * size_t(size) + size_t(x)] != 0; }
};

// Corridors 4 cells wide between walls 4 cells thick, carved by a depth-first walk.
void carveMaze(Grid& g, std::mt19937& random)
{
    const i32 pitch = 8;
    const i32 cells = g.size / pitch;
    std::fill(g.blocked.begin(), g.blocked.end(), u8(1));
    std::vector<u8> seen(size_t(cells) * size_t(cells), 0);
    const auto open = [&](i32 x0, i32 z0, i32 x1, i32 z1) {
        for (i32 z = z0; z < z1; ++z)
            for (i32 x = x0; x < x1; ++x)
                g.blocked[size_t(z) * size_t(g.size) + size_t(x)] = 0;
    };
    std::vector<std::pair<i32, i32>> stack = {{0, 0}};
    seen[0] = 1;
    open(2, 2, 6, 6);
    while (!stack.empty())
    {
        const auto [cx, cz] = stack.back();
        i32 options[4][2];
        i32 n = 0;
        const i32 steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& s : steps)
        {
            const i32 nx = cx + s[0], nz = cz + s[1];
            if (nx < 0 || nz < 0 || nx >= cells || nz >= cells || seen[size_t(nz) * size_t(cells) + size_t(nx)]) continue;
            options[n][0] = nx, options[n][1] = nz, ++n;
        }
        if (n == 0)
        {
            stack.pop_back();
            continue;
        }
        const i32 pick = i32(random() % u32(n));
        const i32 nx = options[pick][0], nz = options[pick][1];
        seen[size_t(nz) * size_t(cells) + size_t(nx)] = 1;
        open(std::min(cx, nx) * pitch + 2, std::min(cz, nz) * pitch + 2, std::max(cx, nx) * pitch + 6,
             std::max(cz, nz) * pitch + 6);
        stack.push_back({nx, nz});
    }
}

MapPos nearestFree(const Grid& g, i32 x, i32 z)
{
    for (i32 r = 0; r < g.size; ++r)
        for (i32 dz = -r; dz <= r; ++dz)
            for (i32 dx = -r; dx <= r; ++dx)
            {
                const i32 px = x + dx, pz = z + dz;
                if (px >= 0 && pz >= 0 && px < g.size && pz < g.size && !g.at(px, pz)) return {px, 0, pz};
            }
    return {x, 0, z};
}

const Grid& gridOf(i32 bits, int terrain)
{
    static std::map<std::pair<i32, int>, Grid> grids;
    Grid& g = grids[{bits, terrain}];
    if (g.size) return g;
    g.bits = bits;
    g.size = 1 << bits;
    g.blocked.assign(size_t(g.size) * size_t(g.size), 0);
    std::mt19937 random(1973 + u32(bits) * 7 + u32(terrain));
    if (terrain == Maze)
    {
        carveMaze(g, random);
    }
    else if (terrain != Open)
    {
        const u32 percent = terrain == Random10 ? 10 : terrain == Random20 ? 20 : 40;
        for (u8& cell : g.blocked)
            cell = random() % 100 < percent ? 1 : 0;
    }
    // A local search's distance: 192 map units on each axis, across the middle of the map.
    g.start = nearestFree(g, g.size / 2 - 96, g.size / 2 - 96);
    g.goal = nearestFree(g, g.size / 2 + 96, g.size / 2 + 96);
    return g;
}

struct Pyramid
{
    std::unique_ptr<SearchMap> map;
    std::unique_ptr<LocalMap> local;
};

const Pyramid& pyramidOf(const Grid& g, int terrain, i32 maxLevel)
{
    static std::map<std::tuple<i32, int, i32>, Pyramid> pyramids;
    Pyramid& p = pyramids[{g.bits, terrain, maxLevel}];
    if (p.map) return p;
    p.map = SearchMap::create("Bench", 0, maxLevel);
    for (i32 level = 0; level <= maxLevel; ++level)
        p.map->getLevel(level)->makeUnique({0, 0, 0}, {0, 0, 0});
    for (i32 z = 0; z < g.size; ++z)
        for (i32 x = 0; x < g.size; ++x)
            if (g.at(x, z))
                for (i32 level = 0; level <= maxLevel; ++level)
                    p.map->getLevel(level)->set({x, 0, z}, 1);
    for (i32 level = 0; level <= maxLevel; ++level)
        p.map->getLevel(level)->compact({0, 0, 0}, {0, 0, 0});
    p.local = LocalMap::create(p.map.get(), 0);
    return p;
}

// The textbook search: binary heap of (f, node), closed flags, best g per cell.
struct TextbookResult
{
    bool found = false;
    f64 cost = 0.0;
    i64 expansions = 0;
    i64 nodes = 0;
};

TextbookResult textbookAStar(const Grid& g, bool eightWay)
{
    const f64 diagonal = std::sqrt(2.0);
    const size_t cells = size_t(g.size) * size_t(g.size);
    // Kept between searches; only the cells the last search touched are cleared.
    static std::vector<f64> best;
    static std::vector<u8> closed;
    static std::vector<u32> touched;
    if (best.size() != cells)
    {
        best.assign(cells, 1e300);
        closed.assign(cells, 0);
    }
    for (u32 cell : touched)
        best[cell] = 1e300, closed[cell] = 0;
    touched.clear();
    const auto h = [&](i32 x, i32 z) {
        const f64 dx = std::abs(x - g.goal.x), dz = std::abs(z - g.goal.z);
        if (!eightWay) return dx + dz;
        return std::max(dx, dz) + (diagonal - 1.0) * std::min(dx, dz);
    };
    using Entry = std::pair<f64, u32>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    const auto index = [&](i32 x, i32 z) { return u32(z) * u32(g.size) + u32(x); };
    TextbookResult r;
    best[index(g.start.x, g.start.z)] = 0.0;
    touched.push_back(index(g.start.x, g.start.z));
    open.push({h(g.start.x, g.start.z), index(g.start.x, g.start.z)});
    r.nodes = 1;
    const i32 steps[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    while (!open.empty())
    {
        const u32 cell = open.top().second;
        open.pop();
        if (closed[cell]) continue;
        closed[cell] = 1;
        ++r.expansions;
        const i32 x = i32(cell % u32(g.size)), z = i32(cell / u32(g.size));
        if (x == g.goal.x && z == g.goal.z)
        {
            r.found = true;
            r.cost = best[cell];
            return r;
        }
        for (i32 i = 0; i < (eightWay ? 8 : 4); ++i)
        {
            const i32 nx = x + steps[i][0], nz = z + steps[i][1];
            if (nx < 0 || nz < 0 || nx >= g.size || nz >= g.size || g.at(nx, nz)) continue;
            if (i >= 4 && (g.at(x + steps[i][0], z) || g.at(x, z + steps[i][1]))) continue; // no corner cutting
            const f64 cost = best[cell] + (i >= 4 ? diagonal : 1.0);
            const u32 next = index(nx, nz);
            if (cost >= best[next]) continue;
            best[next] = cost;
            touched.push_back(next);
            open.push({cost + h(nx, nz), next});
            ++r.nodes;
        }
    }
    return r;
}

f64 optimumOf(const Grid& g, int terrain)
{
    static std::map<std::pair<i32, int>, f64> optimum;
    const auto key = std::make_pair(g.bits, terrain);
    auto it = optimum.find(key);
    if (it != optimum.end()) return it->second;
    const TextbookResult r = textbookAStar(g, false);
    return optimum[key] = r.found ? r.cost : 0.0;
}

void BM_LocalSearch(benchmark::State& state)
{
    const i32 bits = i32(state.range(0));
    const int terrain = int(state.range(1));
    const i32 maxLevel = i32(state.range(2));
    setSearchMapDimensionBits(u32(bits), 32, u32(bits));
    setSearchMapDimensionScales(1.0f, 1.0f, 1.0f);
    const Grid& g = gridOf(bits, terrain);
    const Pyramid& p = pyramidOf(g, terrain, maxLevel);
    const f64 optimum = optimumOf(g, terrain);
    AStarLocalSearch search;
    search.init(p.local.get(), g.start, g.goal, 1.0f);
    AStarEngine engine;
    std::vector<MapPos> closed(AStarEngine::MaxNodes);
    std::vector<MapPos> path(AStarEngine::MaxNodes);
    i64 searches = 0, found = 0, expansions = 0, nodes = 0;
    f64 length = 0.0;
    for (auto _ : state)
    {
        const bool ok = engine.runToEnd(search);
        ++searches;
        if (!ok) continue;
        ++found;
        nodes += engine.getNodeCount();
        expansions += engine.dumpSearchedNodes(closed.data(), AStarEngine::MaxNodes, nullptr);
        const i32 n = engine.getPath(path.data(), AStarEngine::MaxNodes, nullptr);
        for (i32 i = 1; i < n; ++i)
            length += std::abs(path[size_t(i)].x - path[size_t(i - 1)].x) + std::abs(path[size_t(i)].z - path[size_t(i - 1)].z);
        engine.reset();
    }
    state.SetLabel(std::string(TerrainNames[terrain]) + " levels 0.." + std::to_string(maxLevel));
    state.counters["found"] = f64(found) / f64(std::max<i64>(searches, 1));
    state.counters["expansions"] = found ? f64(expansions) / f64(found) : 0.0;
    state.counters["nodes"] = found ? f64(nodes) / f64(found) : 0.0;
    state.counters["cost_ratio"] = found && optimum > 0.0 ? length / f64(found) / optimum : 0.0;
}

void BM_TextbookAStar(benchmark::State& state)
{
    const i32 bits = i32(state.range(0));
    const int terrain = int(state.range(1));
    const bool eightWay = state.range(2) != 0;
    const Grid& g = gridOf(bits, terrain);
    TextbookResult last;
    for (auto _ : state)
        last = textbookAStar(g, eightWay);
    state.SetLabel(std::string(TerrainNames[terrain]) + (eightWay ? " 8-connected octile" : " 4-connected Manhattan"));
    state.counters["found"] = last.found ? 1.0 : 0.0;
    state.counters["expansions"] = f64(last.expansions);
    state.counters["nodes"] = f64(last.nodes);
    state.counters["cost"] = last.cost;
}

f64 sliceClockNow = 0.0;
f64 sliceClock()
{
    sliceClockNow += 1.0;
    return sliceClockNow;
}

// One resumed slice of 256 passes of a long local search on random obstacles.
void BM_LocalSearchSlice(benchmark::State& state)
{
    const i32 bits = 12;
    setSearchMapDimensionBits(u32(bits), 32, u32(bits));
    const Grid& g = gridOf(bits, Random20);
    const Pyramid& p = pyramidOf(g, Random20, 2);
    AStarLocalSearch search;
    search.init(p.local.get(), g.start, g.goal, 1.0f);
    AStarEngine engine;
    engine.setClock(&sliceClock);
    bool timedOut = false;
    i64 slices = 0;
    for (auto _ : state)
    {
        if (!timedOut)
        {
            state.PauseTiming();
            engine.run(search, false, timedOut, 0.0);
            state.ResumeTiming();
        }
        engine.run(search, true, timedOut, 256.0);
        ++slices;
    }
    state.counters["slices"] = f64(slices);
}

void localArgs(benchmark::internal::Benchmark* b)
{
    for (i64 bits : {9, 11, 12})
        for (i64 terrain = Open; terrain <= Maze; ++terrain)
            for (i64 maxLevel : {2, 4, 6})
                b->Args({bits, terrain, maxLevel});
}

void textbookArgs(benchmark::internal::Benchmark* b)
{
    for (i64 bits : {9, 11, 12})
        for (i64 terrain = Open; terrain <= Maze; ++terrain)
            for (i64 eight : {0, 1})
                b->Args({bits, terrain, eight});
}
} // namespace

BENCHMARK(BM_LocalSearch)->Apply(localArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextbookAStar)->Apply(textbookArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LocalSearchSlice)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
