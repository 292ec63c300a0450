/*
 * Times the case-insensitive name hash alone, then a full create-by-name and release through a
 * registry set up with one test class.
 */
#include "foundation/ClassRegistry.h"
#include "foundation/StringHelpers.h"

#include <benchmark/benchmark.h>

using namespace vesk::tyr3;

static void BM_HashStringNoCase(benchmark::State& state)
{
    std::string name = "vesk.tyr3.io.FileManager.Standard";
    for (auto _ : state) benchmark::DoNotOptimize(hashStringNoCase(name));
}
BENCHMARK(BM_HashStringNoCase);

namespace
{
struct IThing : IBase
{
    static constexpr u32 IID = 990001;
};
struct Thing : RefCounted<IThing>
{
    // IID is the interface's 990001, not the class id 990002 registered below; other ids give
    // null.
    IBase* queryInterface(u32 id) override { return (id == IID || id == IBase::IID) ? this : nullptr; }
};
KV_MODULE_CLASS_LIST(benchClasses)
KV_REGISTER_CLASS(benchClasses, Thing, 990002, "vesk.bench.Thing.Standard");
} // namespace

static void BM_CreateByName(benchmark::State& state)
{
    auto* registry = new ClassRegistry;
    auto* module = new StandardClassModule(benchClasses());
    registry->registerModule(module);
    // Gives up the local reference; the loop then relies on the registry's hold on the module.
    module->release();
    for (auto _ : state)
    {
        // Registered in mixed case, so this upper-case name is found only if matching ignores
        // case.
        IThing* t = registry->create<IThing>("VESK.BENCH.THING.STANDARD");
        t->release();
    }
    registry->release();
}
BENCHMARK(BM_CreateByName);

BENCHMARK_MAIN();
