// The player's action queue beside a plain std::deque of the same entries doing the same
// work: a million append/take-front pairs, and 64 entries appended then dropped up to the
// last one.
#include "game/PlayerActionQueue.h"

#include <benchmark/benchmark.h>

#include <deque>

using kv::game::PlayerActionEntry;
using kv::game::PlayerActionQueue;

namespace
{
constexpr int Pairs = 1000000;
constexpr int Queued = 64;

// The same numbering, drop and take on a deque.
struct DequeQueue
{
    std::deque<PlayerActionEntry> entries;
    vesk::tyr3::i32 nextSequence = 0;
    PlayerActionEntry current;

    vesk::tyr3::i32 lastTakenSequence = 0;

    // The entry and the action it carries take the number, as the queue's do.
    PlayerActionEntry* append(const PlayerActionEntry& entry)
    {
        PlayerActionEntry numbered = entry;
        numbered.sequence = numbered.action.sequence = nextSequence++;
        entries.push_back(numbered);
        return &entries.back();
    }
    void takeFront()
    {
        if (entries.empty()) return;
        current = entries.front();
        lastTakenSequence = current.sequence;
        entries.pop_front();
    }
    void dropBefore(vesk::tyr3::i32 s)
    {
        if (entries.empty() || s < entries.front().sequence) return;
        while (!entries.empty() && entries.front().sequence != s)
            entries.pop_front();
    }
};

template <class Queue> void appendTakePairs(benchmark::State& state)
{
    Queue queue;
    const PlayerActionEntry entry{};
    for (auto _ : state)
    {
        for (int i = 0; i < Pairs; ++i)
        {
            benchmark::DoNotOptimize(queue.append(entry));
            queue.takeFront();
        }
        benchmark::DoNotOptimize(queue.current);
    }
    state.SetItemsProcessed(state.iterations() * Pairs);
}

template <class Queue> void dropBeforeOver64(benchmark::State& state)
{
    Queue queue;
    const PlayerActionEntry entry{};
    for (auto _ : state)
    {
        for (int i = 0; i < Queued; ++i)
            queue.append(entry);
        queue.dropBefore(queue.nextSequence - 1);
        queue.takeFront();
        benchmark::DoNotOptimize(queue.current);
    }
    state.SetItemsProcessed(state.iterations() * Queued);
}
} // namespace

BENCHMARK_TEMPLATE(appendTakePairs, PlayerActionQueue)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(appendTakePairs, DequeQueue)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(dropBeforeOver64, PlayerActionQueue);
BENCHMARK_TEMPLATE(dropBeforeOver64, DequeQueue);
BENCHMARK_MAIN();
