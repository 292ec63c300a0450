// The graphics layer's program look-up, done for every draw: the state key as integers
// hashed into the program table, beside the same state written out as a text key (what the
// layer did before) looked up in a table of strings. 40 programs in the table.
#include "platform/d3d8/ProgramBuilder.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>

using namespace platform::d3d8;

namespace
{
constexpr int Programs = 40;

struct DrawState
{
    FixedVertexKey vertex;
    FixedPixelKey pixel;
    PixelFrameKey frame;
};

// The remainders by 2, 3 and 5 repeat together only after 30 states, and n / 8 separates states
// that are 30 apart: 3 and 33 differ only in colorOp, 4 against 8. All 40 states are therefore
// distinct.
DrawState stateNumber(int n)
{
    DrawState s;
    s.vertex.diffuse = true;
    s.vertex.texCoords[0] = 2;
    s.vertex.lighting = n % 2;
    s.vertex.vertexFog = uint8_t(n % 3);
    s.vertex.texCoordIndex[0] = uint32_t(n % 5);
    s.pixel.stageCount = 1 + uint32_t(n % 2);
    s.pixel.stages[0].colorOp = 4 + uint32_t(n / 8);
    s.frame.samplerKind[0] = 1;
    s.frame.alphaTest = n % 4 == 0;
    return s;
}

std::string n(uint32_t v)
{
    return std::to_string(v);
}

// The text key the layer built before.
std::string textKey(const DrawState& s)
{
    const FixedVertexKey& v = s.vertex;
    std::string t = "FV";
    t += n(v.rhw) + n(v.normal) + n(v.diffuse) + n(v.specular) + n(v.lighting) + n(v.specularEnable) +
         n(v.localViewer) + n(v.normalizeNormals) + n(v.diffuseSource) + n(v.ambientSource) +
         n(v.specularSource) + n(v.emissiveSource) + n(v.vertexFog) + n(v.rangeFog) + n(v.flat);
    for (int i = 0; i < 8; ++i)
        t += '/' + n(v.texCoords[i]) + ',' + n(v.texCoordIndex[i]) + ',' + n(v.transformFlags[i]);
    t += "|FP" + n(s.pixel.stageCount) + n(s.pixel.specularEnable);
    // Only the stages in use are written, so values left in the others cannot change the key: one
    // group of nine numbers for an even state number, two for an odd one.
    for (uint32_t i = 0; i < s.pixel.stageCount; ++i)
    {
        const StageKey& k = s.pixel.stages[i];
        for (uint32_t f : {k.colorOp, k.colorArg0, k.colorArg1, k.colorArg2, k.alphaOp, k.alphaArg0,
                           k.alphaArg1, k.alphaArg2, k.resultArg})
            t += ',' + n(f);
    }
    t += "PF";
    for (int i = 0; i < 8; ++i)
        t += n(s.frame.samplerKind[i]) + n(s.frame.projectedCount[i]);
    t += '/' + n(s.frame.pointSprite) + n(s.frame.fogEnable) + n(s.frame.tableFog) + n(s.frame.alphaTest) +
         n(s.frame.alphaFunc) + n(s.frame.flat);
    return t;
}

// Table entries and look-ups both get their key here, which keeps the three parts in the same
// order; a different order on one side would make the look-ups miss.
ProgramKey integerKey(const DrawState& s)
{
    ProgramKey key;
    s.vertex.appendTo(key);
    s.pixel.appendTo(key);
    s.frame.appendTo(key);
    return key;
}
} // namespace

static void BM_ProgramLookup_IntegerKey(benchmark::State& state)
{
    std::unordered_map<ProgramKey, int, ProgramKeyHash> table;
    std::vector<DrawState> draws;
    for (int i = 0; i < Programs; ++i)
    {
        draws.push_back(stateNumber(i));
        table.emplace(integerKey(draws.back()), i);
    }
    // emplace keeps the first of two equal keys, so a clash would leave fewer than 40 entries, and
    // the run is then skipped.
    if (table.size() != Programs) state.SkipWithError("states share a key");
    size_t i = 0;
    for (auto _ : state)
    {
        // The key is rebuilt for every draw, so its cost is timed along with the hash and the
        // look-up. The draws go round the 40 states in turn.
        const ProgramKey key = integerKey(draws[i++ % draws.size()]);
        benchmark::DoNotOptimize(table.find(key)->second);
    }
}
BENCHMARK(BM_ProgramLookup_IntegerKey);

static void BM_ProgramLookup_TextKey(benchmark::State& state)
{
    std::unordered_map<std::string, int> table;
    std::vector<DrawState> draws;
    for (int i = 0; i < Programs; ++i)
    {
        draws.push_back(stateNumber(i));
        table.emplace(textKey(draws.back()), i);
    }
    size_t i = 0;
    for (auto _ : state)
    {
        const std::string key = textKey(draws[i++ % draws.size()]);
        // Every state drawn was put in the table above, so find has a hit each time and its result
        // is used without a test for end.
        benchmark::DoNotOptimize(table.find(key)->second);
    }
}
BENCHMARK(BM_ProgramLookup_TextKey);

BENCHMARK_MAIN();
