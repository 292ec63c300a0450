// Console interpreter throughput: script lines per second for a loop with variables,
// conditions and member calls, beside the same loop written in C++.
#include "console/Console.h"
#include "console/ConsoleBinding.h"
#include "console/ConsoleRegistry.h"

#include <benchmark/benchmark.h>

using namespace vesk::tyr3;
using namespace vesk::tyr3::io;

namespace
{
KV_CONSOLE_METHOD_LIST(benchConsoleMethods)
KV_CONSOLE_OBJECT(benchObject, benchConsoleMethods, "Bench", ConsoleAccess::EndUser);
KV_CONSOLE_METHOD(benchObject, "add", [](i32 a, i32 b) { return i32(u32(a) + u32(b)); });
KV_CONSOLE_METHOD(benchObject, "scale", [](const Vec3& v, f32 s) { return Vec3(v.x * s, v.y * s, v.z * s); });
KV_CONSOLE_METHOD(benchObject, "name", [](const std::string& s) { return s; });

// 2 setup lines, then 100 passes of 7 lines, each pass evaluating its condition.
const char* const loopScript = "var v_i = 0\n"
                               "var v_sum = 0\n"
                               "while v_i < 100\n"
                               "bench.add v_sum v_i -> v_sum\n"
                               "bench.scale 1/2/3 2 -> \"v_v\"\n"
                               "if v_sum > 1000\n"
                               "bench.name big -> \"v_n\"\n"
                               "endIf\n"
                               "bench.add v_i 1 -> v_i\n"
                               "endWhile\n";
constexpr i64 linesPerRun = 2 + 100 * 7;

void BM_ConsoleScriptLoop(benchmark::State& state)
{
    static bool registered = consoleRegistry().registerMethods(benchConsoleMethods());
    (void)registered;
    Console console;
    for (auto _ : state)
    {
        console.openLevel();
        std::string out;
        console.execute(loopScript, out, false, false, false, false, true);
        console.closeLevelsTo(0);
        benchmark::DoNotOptimize(out);
    }
    state.counters["lines/s"] =
        benchmark::Counter(double(state.iterations() * linesPerRun), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ConsoleScriptLoop);

// The plain alternative: the same loop in C++ over the same three functions, with the
// vector passed as text and converted as the console does.
void BM_PlainLoop(benchmark::State& state)
{
    auto add = [](i32 a, i32 b) { return i32(u32(a) + u32(b)); };
    auto scale = [](const Vec3& v, f32 s) { return Vec3(v.x * s, v.y * s, v.z * s); };
    auto name = [](const std::string& s) { return s; };
    for (auto _ : state)
    {
        i32 i = 0, sum = 0;
        std::string v, n;
        while (i < 100)
        {
            sum = add(sum, i);
            Vec3 in;
            Math::fromString("1/2/3", in);
            v = Math::toString(scale(in, 2.0f));
            if (sum > 1000) n = name("big");
            i = add(i, 1);
        }
        benchmark::DoNotOptimize(v);
        benchmark::DoNotOptimize(n);
    }
    state.counters["lines/s"] =
        benchmark::Counter(double(state.iterations() * linesPerRun), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainLoop);

void BM_ConsoleMemberCall(benchmark::State& state)
{
    static bool registered = consoleRegistry().registerMethods(benchConsoleMethods());
    (void)registered;
    Console console;
    for (auto _ : state)
    {
        std::string result;
        console.executeLine("bench.add 17 25", result, 1);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConsoleMemberCall);
} // namespace

BENCHMARK_MAIN();
