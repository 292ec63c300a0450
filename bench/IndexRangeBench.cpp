// The last vertex an indexed draw reads, found for every draw: the largest index kept with
// the index buffer (a run of 64 indexes a value), beside reading every index of the draw (what
// each draw did before). The draw is a terrain cell's: 289 vertices, 1,536 16-bit indexes.
// And a whole indexed draw of that cell on the headless device, for scale.
#include "platform/d3d8/Device.h"
#include "platform/d3d8/Direct3D.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace platform::d3d8;

namespace
{
constexpr uint32_t Side = 16, Vertices = (Side + 1) * (Side + 1), Indexes = Side * Side * 6;

struct Cell
{
    Direct3D* d3d = nullptr;
    Device* device = nullptr;
    VertexBuffer* vertices = nullptr;
    IndexBuffer* indexes = nullptr;
    bool ready = false;
};

struct Vertex
{
    float x, y, z;
    uint32_t color;
};

Cell& cell()
{
    static Cell c = []
    {
        Cell made;
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return made;
        SDL_Window* window =
            SDL_CreateWindow("index range", 0, 0, 64, 48, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        made.d3d = window ? Direct3D::create(SdkVersion) : nullptr;
        PresentParameters pp;
        pp.backBufferWidth = 64;
        pp.backBufferHeight = 48;
        pp.backBufferFormat = FmtX8R8G8B8;
        pp.windowed = true;
        pp.deviceWindow = window;
        if (!made.d3d || made.d3d->createDevice(0, DevTypeHal, window, CreateHardwareVertexProcessing, &pp,
                                                &made.device) != Ok)
            return made;
        const uint32_t fvf = FvfXyz | FvfDiffuse;
        if (made.device->createVertexBuffer(Vertices * sizeof(Vertex), UsageWriteOnly, fvf, PoolManaged,
                                            &made.vertices) != Ok ||
            made.device->createIndexBuffer(Indexes * 2, UsageWriteOnly, FmtIndex16, PoolManaged,
                                           &made.indexes) != Ok)
            return made;
        uint8_t* bytes = nullptr;
        made.vertices->lock(0, 0, &bytes, 0);
        std::vector<Vertex> grid;
        for (uint32_t z = 0; z <= Side; ++z)
            for (uint32_t x = 0; x <= Side; ++x)
                grid.push_back({float(x) / Side - 0.5f, float(z) / Side - 0.5f, 0.5f, 0xFF808080u});
        std::memcpy(bytes, grid.data(), grid.size() * sizeof(Vertex));
        made.vertices->unlock();
        std::vector<uint16_t> list;
        for (uint32_t z = 0; z < Side; ++z)
            for (uint32_t x = 0; x < Side; ++x)
            {
                const auto at = [](uint32_t cx, uint32_t cz) { return uint16_t(cz * (Side + 1) + cx); };
                for (uint16_t i :
                     {at(x, z), at(x + 1, z), at(x, z + 1), at(x + 1, z), at(x + 1, z + 1), at(x, z + 1)})
                    list.push_back(i);
            }
        made.indexes->lock(0, 0, &bytes, 0);
        std::memcpy(bytes, list.data(), list.size() * 2);
        made.indexes->unlock();
        made.device->setRenderState(RsLighting, 0);
        made.device->setRenderState(RsCullMode, CullNone);
        made.device->setVertexShader(fvf);
        made.device->setStreamSource(0, made.vertices, sizeof(Vertex));
        made.device->setIndices(made.indexes, 0);
        made.ready = true;
        return made;
    }();
    return c;
}

Cell* readyCell(benchmark::State& state)
{
    Cell& c = cell();
    if (!c.ready) state.SkipWithError("no headless device");
    return c.ready ? &c : nullptr;
}

void BM_KeptLargestIndex(benchmark::State& state)
{
    Cell* c = readyCell(state);
    if (!c) return;
    for (auto _ : state)
        benchmark::DoNotOptimize(c->indexes->largestIndex(0, Indexes));
}

// The plain alternative: every index of the draw read.
void BM_EveryIndexRead(benchmark::State& state)
{
    Cell* c = readyCell(state);
    if (!c) return;
    for (auto _ : state)
        benchmark::DoNotOptimize(IndexBuffer::scanLargest(c->indexes->indexBytes(0), Indexes, 2));
}

// A whole draw of the cell (processor time of this thread: the layer and the driver's share
// of it).
void BM_IndexedCellDraw(benchmark::State& state)
{
    Cell* c = readyCell(state);
    if (!c) return;
    c->device->beginScene();
    for (auto _ : state)
        c->device->drawIndexedPrimitive(PtTriangleList, 0, Vertices, 0, Indexes / 3);
    c->device->endScene();
    c->device->present();
}

BENCHMARK(BM_KeptLargestIndex);
BENCHMARK(BM_EveryIndexRead);
BENCHMARK(BM_IndexedCellDraw);
} // namespace

BENCHMARK_MAIN();
