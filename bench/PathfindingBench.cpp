// Path searches of the AI:
// - the local search over a level pyramid (levels 0..2, 0..4, 0..6) beside a plain textbook
//   A* of the same grid (binary heap; 4-connected with the Manhattan heuristic and
//   8-connected with the octile heuristic), on open ground, random obstacles (10, 20 and 40
//   per cent of the cells) and mazes (corridors 4 and 8 cells wide), 512^2 to 4096^2, between
//   two points 192 map units apart on each axis (a local search's range: its node cap ends
//   longer searches).
//   Counters: found (share of searches that found a path), expansions, nodes
//   allocated, and for the local search cost_ratio: its path length (Manhattan, the same
//   metric as the 4-connected search) over the 4-connected optimum;
// - one resumed slice of a long local search (256 passes a slice);
// - a strategic search over a 4096^2 map beside a local search and the textbook A* over the
//   same long distance (1024 map units on each axis), levels 0..4;
// - a bot's route (a strategic search, then local legs) beside one local search and the
//   textbook A*, between the points of the local search on its open, cluttered and maze maps
//   (512^2 and 4096^2, levels 0..2 and 0..4), where one local search may give up within its
//   caps, and on a 512^2 map of blocks each holding one winding corridor;
// - the build of the strategic map of a 4096^2 map (once per terrain: seconds).
#include "ai/pathfinding/AStarLocalSearch.h"
#include "ai/pathfinding/AStarStrategicSearch.h"
#include "ai/pathfinding/StrategicMap.h"
#include "foundation/Random.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <chrono>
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
    Maze16,
    Winding,
};

const char* const TerrainNames[] = {"open", "random10", "random20", "random40", "maze", "maze16", "winding"};

struct Grid
{
    i32 bits = 0;
    i32 size = 0;
    std::vector<u8> blocked; // z * size + x
    MapPos start;
    MapPos goal;
    bool at(i32 x, i32 z) const { return blocked[size_t(z) * size_t(size) + size_t(x)] != 0; }
};

// Corridors half a pitch wide between walls as thick, carved by a depth-first walk.
void carveMaze(Grid& g, std::mt19937& random, i32 pitch)
{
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
    const i32 a = pitch / 4, b = pitch - pitch / 4;
    open(a, a, b, b);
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
        open(std::min(cx, nx) * pitch + a, std::min(cz, nz) * pitch + a, std::max(cx, nx) * pitch + b,
             std::max(cz, nz) * pitch + b);
        stack.push_back({nx, nz});
    }
}

// Each 64 x 64 block (a strategic cell) holds one corridor a cell wide that winds through all
// of it (a wall on every odd row, open at alternate ends); the blocks' last row and column are
// walls with one door each, so that the way runs up the even block columns and down the odd
// ones, through every block from end to end.
void carveWinding(Grid& g)
{
    const i32 columns = g.size >> 6;
    for (i32 z = 0; z < g.size; ++z)
        for (i32 x = 0; x < g.size; ++x)
        {
            const i32 bx = x >> 6, bz = z >> 6, lx = x & 63, lz = z & 63;
            bool wall = false;
            if (lx == 63)
                wall = bx == columns - 1 ||
                       !((bx % 2 == 0 && bz == columns - 1 && lz == 62) || (bx % 2 == 1 && bz == 0 && lz == 0));
            else if (lz == 63)
                wall = bz == columns - 1 || lx != (bx % 2 == 0 ? 0 : 62);
            else if (lz % 2 == 1)
                wall = lx != ((lz / 2) % 2 == 0 ? 62 : 0);
            g.blocked[size_t(z) * size_t(g.size) + size_t(x)] = wall ? 1 : 0;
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
    if (terrain == Maze || terrain == Maze16)
    {
        carveMaze(g, random, terrain == Maze ? 8 : 16);
    }
    else if (terrain == Winding)
    {
        // From the first block to the last one of the way.
        carveWinding(g);
        g.start = {1, 0, 0};
        g.goal = {g.size - 6, 0, 2};
        return g;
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

// The strategic map of the pyramid of levels 0..maxLevel of a terrain (4096^2 unless bits
// says otherwise), built once.
StrategicMap& strategicOf(int terrain, f64* buildSeconds = nullptr, i32 bits = 12, i32 maxLevel = 4)
{
    static std::map<std::tuple<i32, int, i32>, std::unique_ptr<StrategicMap>> maps;
    static std::map<std::tuple<i32, int, i32>, f64> seconds;
    setSearchMapDimensionBits(u32(bits), 32, u32(bits));
    setSearchMapDimensionScales(1.0f, 1.0f, 1.0f);
    const auto key = std::make_tuple(bits, terrain, maxLevel);
    auto& m = maps[key];
    if (!m)
    {
        const Pyramid& p = pyramidOf(gridOf(bits, terrain), terrain, maxLevel);
        m = std::make_unique<StrategicMap>("Bench", p.local.get(), bits, bits);
        p.local->setStrategicMap(m.get());
        const auto t0 = std::chrono::steady_clock::now();
        m->buildStrategicMap();
        seconds[key] = std::chrono::duration<f64>(std::chrono::steady_clock::now() - t0).count();
    }
    if (buildSeconds) *buildSeconds = seconds[key];
    return *m;
}

// The far points of a long search: 1024 map units apart on each axis, each moved to its
// cell's first component when its own region did not rank among the cell's four.
struct LongGrid
{
    const Grid* grid = nullptr;
    MapPos start;
    MapPos goal;
};

LongGrid longGridOf(int terrain)
{
    const Grid& g = gridOf(12, terrain);
    StrategicMap& strategic = strategicOf(terrain);
    const auto pick = [&](i32 x, i32 z) {
        MapPos p = nearestFree(g, x, z);
        if (strategic.componentOf(p) < 0 && strategic.cell(p).componentExists(0))
            p = strategic.representativePoint(p, 0);
        p.y = 0;
        return p;
    };
    return {&g, pick(g.size / 2 - 512, g.size / 2 - 512), pick(g.size / 2 + 512, g.size / 2 + 512)};
}

i64 pathLength(const AStarEngine& engine, std::vector<MapPos>& path)
{
    const i32 n = engine.getPath(path.data(), i32(path.size()), nullptr);
    i64 length = 0;
    for (i32 i = 1; i < n; ++i)
        length += std::abs(path[size_t(i)].x - path[size_t(i - 1)].x) + std::abs(path[size_t(i)].z - path[size_t(i - 1)].z);
    return length;
}

// Arg 0: the terrain; arg 1: 0 the strategic search, 1 the local search, 2 the textbook
// 4-connected A*, all between the same two points.
void BM_LongSearch(benchmark::State& state)
{
    const int terrain = int(state.range(0));
    const int kind = int(state.range(1));
    const LongGrid lg = longGridOf(terrain);
    StrategicMap& strategic = strategicOf(terrain);
    LocalMap* local = strategic.getLocalMap();
    AStarEngine engine;
    std::vector<MapPos> path(AStarEngine::MaxNodes);
    std::vector<MapPos> closed(AStarEngine::MaxNodes);
    i64 searches = 0, found = 0, expansions = 0, length = 0;
    if (kind == 2)
    {
        Grid g = *lg.grid;
        g.start = lg.start;
        g.goal = lg.goal;
        TextbookResult last;
        for (auto _ : state)
        {
            last = textbookAStar(g, false);
            ++searches;
            found += last.found;
            expansions += last.expansions;
            length += i64(last.cost);
        }
    }
    else
    {
        AStarStrategicSearch strategicSearch;
        AStarLocalSearch localSearch;
        const MapPos start{lg.start.x, strategic.componentOf(lg.start), lg.start.z};
        const MapPos goal{lg.goal.x, strategic.componentOf(lg.goal), lg.goal.z};
        strategicSearch.init(local, start, goal, 1.0f, {}, {});
        localSearch.init(local, lg.start, lg.goal, 1.0f);
        const AStarSearch& problem = kind == 0 ? static_cast<const AStarSearch&>(strategicSearch) : localSearch;
        for (auto _ : state)
        {
            const bool ok = engine.runToEnd(problem);
            ++searches;
            if (ok)
            {
                ++found;
                expansions += engine.dumpSearchedNodes(closed.data(), AStarEngine::MaxNodes, nullptr);
                length += pathLength(engine, path);
            }
            engine.reset();
        }
    }
    const char* const kinds[] = {"strategic search", "local search levels 0..4", "textbook 4-connected A*"};
    state.SetLabel(std::string(TerrainNames[terrain]) + " " + kinds[kind]);
    state.counters["found"] = f64(found) / f64(std::max<i64>(searches, 1));
    state.counters["expansions"] = f64(expansions) / f64(std::max<i64>(searches, 1));
    state.counters["length"] = found ? f64(length) / f64(found) : 0.0;
}

// A route as a bot's path search builds it: the strategic search over the blocks, then local
// legs from the end of the route so far to the representative point of each waypoint between
// the start's and the goal's blocks, each ending anywhere within a radius drawn as the bot
// draws it (10 to 24 units, plus one), then the final leg to the exact goal. False when a
// search fails, or when the start or the goal lies in a region beyond its block's four
// (the bot's request is given up there too).
struct ChainResult
{
    bool found = false;
    i64 expansions = 0;
    i64 length = 0;
    i32 legs = 0;
};

ChainResult chainedSearch(StrategicMap& strategic, const MapPos& from, const MapPos& to, AStarEngine& engine,
                          std::vector<MapPos>& path, std::vector<MapPos>& closed)
{
    ChainResult r;
    LocalMap* local = strategic.getLocalMap();
    const i32 fromComponent = strategic.componentOf(from);
    const i32 toComponent = strategic.componentOf(to);
    if (fromComponent < 0 || toComponent < 0) return r;
    std::vector<MapPos> waypoints;
    if (!strategic.sameComponent({from.x, fromComponent, from.z}, {to.x, toComponent, to.z}))
    {
        AStarStrategicSearch strategicSearch;
        strategicSearch.init(local, {from.x, fromComponent, from.z}, {to.x, toComponent, to.z}, 0.01f, {},
                             {});
        if (!engine.runToEnd(strategicSearch)) return r;
        r.expansions += engine.dumpSearchedNodes(closed.data(), AStarEngine::MaxNodes, nullptr);
        const i32 n = engine.getPath(path.data(), i32(path.size()), nullptr);
        // The start's own block goes; a lone second waypoint (the goal's block) too.
        waypoints.assign(path.begin() + std::min(n, 1), path.begin() + n);
        if (waypoints.size() == 1) waypoints.clear();
        engine.reset();
    }
    waypoints.push_back(to);
    MapPos at = from;
    AStarLocalSearch leg;
    for (size_t i = 0; i < waypoints.size(); ++i)
    {
        const bool last = i + 1 == waypoints.size();
        f32 radius = 0.0f;
        if (!last)
        {
            const i32 k = RandomGenerator::unitInteger(globalRandomGenerator.next());
            radius = 10.0f + f32(k) * 8.34465e-7f + 1.0f;
        }
        leg.init(local, at, {waypoints[i].x, 0, waypoints[i].z}, radius);
        if (!engine.runToEnd(leg)) return r;
        r.expansions += engine.dumpSearchedNodes(closed.data(), AStarEngine::MaxNodes, nullptr);
        r.length += pathLength(engine, path);
        const AStarNode* end = engine.getResult();
        at = {end->x, 0, end->z};
        engine.reset();
        ++r.legs;
    }
    r.found = true;
    return r;
}

// A 2^arg 2 square map between the points of BM_LocalSearch (or the winding map's ends): arg 0
// the terrain, arg 1 0 the chained search of a bot (strategic search and local legs), 1 one
// local search, 2 the textbook 4-connected A*; arg 3 the pyramid's levels 0..arg.
void BM_ChainedSearch(benchmark::State& state)
{
    const int terrain = int(state.range(0));
    const int kind = int(state.range(1));
    const i32 bits = i32(state.range(2));
    const i32 maxLevel = i32(state.range(3));
    StrategicMap& strategic = strategicOf(terrain, nullptr, bits, maxLevel);
    const Grid& g = gridOf(bits, terrain);
    AStarEngine engine;
    std::vector<MapPos> path(AStarEngine::MaxNodes);
    std::vector<MapPos> closed(AStarEngine::MaxNodes);
    i64 searches = 0, found = 0, expansions = 0, length = 0, legs = 0;
    for (auto _ : state)
    {
        ++searches;
        if (kind == 0)
        {
            const ChainResult r = chainedSearch(strategic, g.start, g.goal, engine, path, closed);
            if (!r.found) continue;
            ++found;
            expansions += r.expansions;
            length += r.length;
            legs += r.legs;
        }
        else if (kind == 1)
        {
            AStarLocalSearch search;
            search.init(strategic.getLocalMap(), g.start, g.goal, 1.0f);
            if (engine.runToEnd(search))
            {
                ++found;
                expansions += engine.dumpSearchedNodes(closed.data(), AStarEngine::MaxNodes, nullptr);
                length += pathLength(engine, path);
            }
            engine.reset();
        }
        else
        {
            const TextbookResult r = textbookAStar(g, false);
            found += r.found;
            expansions += r.expansions;
            length += i64(r.cost);
        }
    }
    const std::string levels = " levels 0.." + std::to_string(maxLevel);
    const std::string kinds[] = {"strategic search and local legs" + levels, "one local search" + levels,
                                 "textbook 4-connected A*"};
    state.SetLabel(std::string(TerrainNames[terrain]) + " " + std::to_string(1 << bits) + "^2 " + kinds[kind]);
    state.counters["found"] = f64(found) / f64(std::max<i64>(searches, 1));
    state.counters["expansions"] = found ? f64(expansions) / f64(found) : 0.0;
    state.counters["length"] = found ? f64(length) / f64(found) : 0.0;
    if (kind == 0)
    {
        // Cells of more than four regions: the regions beyond the four are kept in memory only.
        i64 crowded = 0;
        for (const StrategicCell& c : strategic.getCells())
            crowded += c.hasMoreThanFour();
        state.counters["legs"] = found ? f64(legs) / f64(found) : 0.0;
        state.counters["cells_over_four"] = f64(crowded);
        state.counters["start_component"] = f64(strategic.componentOf(g.start));
    }
    state.counters["plain_length"] = optimumOf(g, terrain);
}

// The build of a 4096^2 strategic map; the time is measured once, on the first use.
void BM_StrategicMapBuild(benchmark::State& state)
{
    const int terrain = int(state.range(0));
    f64 seconds = 0.0;
    for (auto _ : state)
    {
        strategicOf(terrain, &seconds);
        state.SetIterationTime(seconds);
    }
    StrategicMap& m = strategicOf(terrain);
    i64 components = 0, crowded = 0;
    for (i32 cz = 0; cz < m.getCellsZ(); ++cz)
        for (i32 cx = 0; cx < m.getCellsX(); ++cx)
        {
            const StrategicCell& c = *m.cellAt(cx, cz);
            components += std::popcount(u32(c.flags >> 4));
            crowded += c.hasMoreThanFour();
        }
    state.SetLabel(std::string(TerrainNames[terrain]) + " 4096^2, levels 0..4");
    state.counters["components"] = f64(components);
    state.counters["cells_over_four"] = f64(crowded);
}

void localArgs(benchmark::internal::Benchmark* b)
{
    for (i64 bits : {9, 11, 12})
        for (i64 terrain = Open; terrain <= Maze16; ++terrain)
            for (i64 maxLevel : {2, 4, 6})
                b->Args({bits, terrain, maxLevel});
}

void textbookArgs(benchmark::internal::Benchmark* b)
{
    for (i64 bits : {9, 11, 12})
        for (i64 terrain = Open; terrain <= Maze16; ++terrain)
            for (i64 eight : {0, 1})
                b->Args({bits, terrain, eight});
}
} // namespace

BENCHMARK(BM_LocalSearch)->Apply(localArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextbookAStar)->Apply(textbookArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LocalSearchSlice)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LongSearch)
    ->ArgsProduct({{Open, Random10, Maze}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);
// The maps of BM_LocalSearch, where one local search may give up within its caps: a bot's
// route beside that one search and the textbook A*.
BENCHMARK(BM_ChainedSearch)
    ->ArgsProduct({{Open, Random10, Random20, Random40, Maze, Maze16}, {0, 1, 2}, {9, 12}, {2, 4}})
    ->Unit(benchmark::kMicrosecond);
// 40 per cent obstacles on 2048^2, 192 units apart: a way exists there, beyond one local
// search's nodes.
BENCHMARK(BM_ChainedSearch)
    ->ArgsProduct({{Random40}, {0, 1, 2}, {11}, {2, 4}})
    ->Unit(benchmark::kMicrosecond);
// Far longer ways on 512^2: one corridor winding through each block.
BENCHMARK(BM_ChainedSearch)->ArgsProduct({{Winding}, {0, 1, 2}, {9}, {4}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StrategicMapBuild)
    ->Arg(Open)
    ->Arg(Random10)
    ->Arg(Maze)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
