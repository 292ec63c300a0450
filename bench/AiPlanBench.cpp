// The AI's plumbing and plan interpreter:
// - AiFixedPool allocation and release of 40-byte items beside the system heap (malloc);
// - AI handle insert, lookup and release beside a hash map from counters to pointers;
//   both as per_million_ops (seconds a million operations take);
// - 64 bots each stepping a plan of 40 statements (Serial, Parallel, If and While over
//   trivial leaves) once a frame through the interpreter, microseconds a frame, beside a plain
//   recursive walk of the same trees with one virtual call per node.
#include "AIBotActionPlan/BAPFlowCIf.h"
#include "AIBotActionPlan/BAPFlowCList.h"
#include "AIBotActionPlan/BAPFlowCWhile.h"
#include "PlanTestSupport.h"
#include "AIInterfaces/AiFixedPool.h"
#include "AIInterfaces/AiHandleTable.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "input/InputVocabulary.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

using namespace plantest;

namespace
{
constexpr int Batch = 1000;
constexpr std::size_t ItemBytes = 40;

benchmark::Counter perMillionOps(double opsPerIteration)
{
    return benchmark::Counter(opsPerIteration / 1e6,
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_AiFixedPool40(benchmark::State& state)
{
    AiFixedPool pool(ItemBytes, 64);
    std::vector<void*> items(Batch);
    for (auto _ : state)
    {
        for (void*& item : items)
            item = pool.alloc(ItemBytes);
        benchmark::DoNotOptimize(items.data());
        for (void* item : items)
            pool.free(item, ItemBytes);
    }
    state.counters["per_million_ops"] = perMillionOps(2.0 * Batch);
}
BENCHMARK(BM_AiFixedPool40);

void BM_SystemHeap40(benchmark::State& state)
{
    std::vector<void*> items(Batch);
    for (auto _ : state)
    {
        for (void*& item : items)
            item = std::malloc(ItemBytes);
        benchmark::DoNotOptimize(items.data());
        for (void* item : items)
            std::free(item);
    }
    state.counters["per_million_ops"] = perMillionOps(2.0 * Batch);
}
BENCHMARK(BM_SystemHeap40);

// An entry that lives in the benchmark's own storage: its delete gives nothing back.
struct StoredEntry : AiUnitEntry
{
    static void* operator new(std::size_t, void* where) noexcept { return where; }
    static void operator delete(void*) noexcept {}
};
struct alignas(StoredEntry) EntryStorage
{
    unsigned char bytes[sizeof(StoredEntry)];
};

void BM_AiHandles(benchmark::State& state)
{
    auto table = std::make_unique<AiHandleTable>();
    std::vector<EntryStorage> storage(Batch);
    std::vector<AiHandle> handles(Batch);
    for (auto _ : state)
    {
        for (int i = 0; i < Batch; ++i)
            handles[i] = table->insert(new (&storage[i]) StoredEntry);
        for (AiHandle h : handles)
            benchmark::DoNotOptimize(table->lookup(h));
        for (AiHandle h : handles)
            table->release(h);
    }
    state.counters["per_million_ops"] = perMillionOps(3.0 * Batch);
}
BENCHMARK(BM_AiHandles);

void BM_HashMapIds(benchmark::State& state)
{
    std::unordered_map<u32, AiUnitEntry*> map;
    std::vector<EntryStorage> storage(Batch);
    std::vector<u32> ids(Batch);
    u32 next = 1;
    for (auto _ : state)
    {
        for (int i = 0; i < Batch; ++i)
        {
            ids[i] = next++;
            map.emplace(ids[i], new (&storage[i]) StoredEntry);
        }
        for (u32 id : ids)
        {
            auto found = map.find(id);
            benchmark::DoNotOptimize(found == map.end() ? nullptr : found->second);
        }
        for (u32 id : ids)
        {
            auto found = map.find(id);
            delete found->second;
            map.erase(found);
        }
    }
    state.counters["per_million_ops"] = perMillionOps(3.0 * Batch);
}
BENCHMARK(BM_HashMapIds);

constexpr int BotCount = 64;
constexpr u64 Fire = u64(1) << io::c_PIFire;
const bool always = true;

// The plan of one bot, 40 statements: a loop over a Parallel of four Serials.
BAPStatement* buildPlan()
{
    const auto move = [] { return new TestAction(nullptr, 0, {}); };
    const auto trigger = [](u64 mask)
    { return new TestAction(nullptr, 0, {.type = BAPSTTrigger, .mask = mask}); };
    auto* parallel = new BAPFlowCParallel(0);
    for (int branch = 0; branch < 3; ++branch)
    {
        auto* inner = new BAPFlowCParallel(0);
        inner->addStatement(trigger(Fire));
        inner->addStatement(trigger(Fire)); // skipped: collides with the first
        inner->addStatement(move());
        parallel->addStatement(
            new BAPFlowCSerial({new BAPFlowCIf(new TestCondition(&always),
                                               new BAPFlowCSerial({move(), move()}, 0), move(), 0, false),
                                inner, move()},
                               0));
    }
    parallel->addStatement(new BAPFlowCSerial(
        {new BAPFlowCWhile(new TestCondition(&always), new BAPFlowCSerial({move(), move()}, 0), 0)}, 0));
    return new BAPFlowCWhile(new TestCondition(&always), parallel, 0);
}

void BM_PlanInterpreter64Bots(benchmark::State& state)
{
    BAPInterpreter interpreter(BAPStatementTypeCount);
    TestEntry moveTo(BAPSTMoveTo, nullptr);
    allowFlowTypes(interpreter);
    interpreter.addEntry(BLLFull, &moveTo);
    interpreter.allowType(BAPSTTrigger, BLLFull);
    std::vector<std::unique_ptr<TestBot>> bots;
    std::vector<BAPStatement*> plans;
    u32 before = BAPStatement::getCreatedCount();
    for (int i = 0; i < BotCount; ++i)
    {
        bots.push_back(std::make_unique<TestBot>());
        bots.back()->interpreter = &interpreter;
        bots.back()->index = u32(i);
        plans.push_back(buildPlan());
    }
    state.counters["statements_per_plan"] = double(BAPStatement::getCreatedCount() - before) / BotCount;
    for (auto _ : state)
        for (int i = 0; i < BotCount; ++i)
        {
            bool ok = true, finished = false;
            interpreter.execute(plans[i], bots[i].get(), &ok, &finished);
            benchmark::DoNotOptimize(ok);
        }
    for (BAPStatement* plan : plans)
        deleteStatement(plan);
}
BENCHMARK(BM_PlanInterpreter64Bots)->Unit(benchmark::kMicrosecond);

// The plain alternative: the same trees as nodes that visit every child, one virtual call a node.
struct PlainNode
{
    virtual ~PlainNode() = default;
    virtual bool run() = 0;
};
struct PlainLeaf : PlainNode
{
    int calls = 0;
    bool run() override { return ++calls > 0; }
};
struct PlainList : PlainNode
{
    std::vector<std::unique_ptr<PlainNode>> children;
    bool run() override
    {
        bool all = true;
        for (auto& child : children)
            all = child->run() && all;
        return all;
    }
};

// Mirrors a plan: flow nodes become lists of their children (an If's condition not counted).
std::unique_ptr<PlainNode> mirror(const BAPStatement* statement)
{
    std::vector<const BAPStatement*> children;
    if (auto* list = dynamic_cast<const BAPFlowCList*>(statement))
        children.assign(list->getChildren().begin(), list->getChildren().end());
    else if (auto* ifNode = dynamic_cast<const BAPFlowCIf*>(statement))
        children = {ifNode->getThenBranch(), ifNode->getElseBranch()};
    else if (auto* loop = dynamic_cast<const BAPFlowCWhile*>(statement))
        children = {loop->getBody()};
    else
        return std::make_unique<PlainLeaf>();
    auto node = std::make_unique<PlainList>();
    for (const BAPStatement* child : children)
        node->children.push_back(mirror(child));
    return node;
}

void BM_PlainTreeWalk64Bots(benchmark::State& state)
{
    std::vector<std::unique_ptr<PlainNode>> trees;
    for (int i = 0; i < BotCount; ++i)
    {
        BAPStatement* plan = buildPlan();
        trees.push_back(mirror(plan));
        deleteStatement(plan);
    }
    for (auto _ : state)
        for (auto& tree : trees)
            benchmark::DoNotOptimize(tree->run());
}
BENCHMARK(BM_PlainTreeWalk64Bots)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
