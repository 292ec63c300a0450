/*
 * Checks how a queue of player actions numbers, stores and removes its entries. Small helpers
 * build an entry, fill a queue with exact numbers and read the queued numbers back in order. Two
 * ways of adding are set against each other: append stamps the entry with nextSequence and moves
 * that on, while appendKeepingSequence stores the given number and makes it the next one. Entries
 * leave at the front: takeFront turns the entry into the current action and records its number,
 * whereas dropBefore leaves both of these and nextSequence as they were.
 */
#include "game/PlayerActionQueue.h"
#include "input/PlayerInputSnapshot.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kv::game;
using vesk::tyr3::u32;

namespace
{
// The number goes into the entry alone, not into action.sequence. append overwrites both, so tests
// that use append can pass any number here.
PlayerActionEntry entry(i32 sequence, u32 buttons = 0)
{
    PlayerActionEntry e;
    e.action.buttons = buttons;
    e.sequence = sequence;
    return e;
}

std::vector<i32> numbers(const PlayerActionQueue& queue)
{
    std::vector<i32> out;
    for (const PlayerActionEntry& e : queue)
        out.push_back(e.sequence);
    return out;
}

// Returns the queue it was given, so a call can be chained to it. After {13, 14} nextSequence is
// 14, not 15, because each entry sets it to its own number.
PlayerActionQueue& keeping(PlayerActionQueue& queue, std::initializer_list<i32> sequences)
{
    for (i32 s : sequences)
        queue.appendKeepingSequence(entry(s));
    return queue;
}
} // namespace

TEST(PlayerActionQueue, ANewQueueIsEmptyWithTheNeutralAction)
{
    PlayerActionQueue queue;
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(queue.nextSequence, 0);
    EXPECT_EQ(queue.lastTakenSequence, 0);
    // The -1 tells "nothing taken yet" apart from an action numbered 0. lastTakenSequence cannot
    // do that, since it starts at 0.
    EXPECT_EQ(queue.current.sequence, -1);
    EXPECT_EQ(queue.current.action, PlayerAction(vesk::tyr3::io::PlayerInputSnapshot{}));
    EXPECT_EQ(queue.current.action.buttons, 0u);
    EXPECT_EQ(queue.current.action.buttonsHigh, 0u);
}

TEST(PlayerActionQueue, AppendNumbersFromNextSequenceAndIgnoresTheGivenNumber)
{
    PlayerActionQueue queue;
    for (i32 expected = 0; expected < 3; ++expected)
    {
        // The given numbers 100 to 102 lie far from the expected 0 to 2, so a kept number would
        // show. Buttons 1, 2 and 4 prove that the action itself is stored unchanged.
        const PlayerActionEntry* stored = queue.append(entry(100 + expected, 1u << expected));
        EXPECT_EQ(stored->sequence, expected);
        EXPECT_EQ(stored->action.sequence, expected) << "the action sent carries the same number";
        EXPECT_EQ(stored->action.buttons, 1u << expected);
    }
    EXPECT_EQ(numbers(queue), (std::vector<i32>{0, 1, 2}));
    EXPECT_EQ(queue.nextSequence, 3);
    EXPECT_EQ(queue.lastTakenSequence, 0);
    EXPECT_EQ(queue.current.sequence, -1);
}

TEST(PlayerActionQueue, StoredEntriesStayPutWhileOthersComeAndGo)
{
    PlayerActionQueue queue;
    queue.append(entry(0));
    const PlayerActionEntry* middle = queue.append(entry(0, 0xabc));
    // The pointer is held across 50 more appends, so the queue must not move its entries as a
    // growing vector would.
    for (int i = 0; i < 50; ++i)
        queue.append(entry(0));
    queue.takeFront();
    EXPECT_EQ(&queue.front(), middle);
    EXPECT_EQ(middle->sequence, 1);
    EXPECT_EQ(middle->action.buttons, 0xabcu);
}

TEST(PlayerActionQueue, ResetEmptiesRenumbersAndRestoresTheNeutralAction)
{
    PlayerActionQueue queue;
    queue.append(entry(0, 7));
    queue.append(entry(0, 9));
    queue.takeFront();
    // Without a non-neutral current action here, the comparison after the reset would prove
    // nothing.
    ASSERT_NE(queue.current.action.buttons, 0u);

    // Unlike in a new queue, current.sequence becomes the given number and not -1. The next append
    // then uses 7 itself, not 8.
    queue.reset(7);
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(queue.nextSequence, 7);
    EXPECT_EQ(queue.lastTakenSequence, 7);
    EXPECT_EQ(queue.current.sequence, 7);
    EXPECT_EQ(queue.current.action, PlayerActionQueue::neutralAction());
    EXPECT_EQ(queue.append(entry(0))->sequence, 7);
}

TEST(PlayerActionQueue, AppendKeepingSequenceMakesItsNumberTheNextOne)
{
    PlayerActionQueue queue;
    queue.append(entry(0));
    EXPECT_TRUE(queue.appendKeepingSequence(entry(41, 5)));
    EXPECT_EQ(queue.nextSequence, 41);
    EXPECT_EQ(queue.append(entry(0))->sequence, 41) << "the number repeats, as the server relies on";
    EXPECT_EQ(numbers(queue), (std::vector<i32>{0, 41, 41}));

    // Numbers may go backwards and below zero.
    queue.appendKeepingSequence(entry(-3));
    EXPECT_EQ(queue.append(entry(0))->sequence, -3);
}

TEST(PlayerActionQueue, DropBeforeRemovesByPositionUpToTheFirstEqualNumber)
{
    // A number below the front entry's removes nothing. Otherwise entries go from the front until
    // one equals the number, and all go if none does: {5, 9, 7} with 6 loses 9 and 7 too, although
    // both are greater than 6.
    struct Case
    {
        std::vector<i32> queued;
        i32 drop;
        std::vector<i32> left;
    };
    const Case cases[] = {
        {{3, 4, 5}, 4, {4, 5}},       {{3, 4, 5}, 3, {3, 4, 5}},
        {{3, 4, 5}, 2, {3, 4, 5}},    {{3, 4, 5}, 5, {5}},
        {{3, 4, 5}, 9, {}},           {{5, 9, 7}, 7, {7}},
        {{5, 9, 7}, 6, {}},           {{5, 9, 7}, 4, {5, 9, 7}},
        {{5, 9, 7}, 9, {9, 7}},       {{4, 6, 4}, 4, {4, 6, 4}},
        {{2, 4, 6, 4}, 4, {4, 6, 4}}, {{-2, -1, 0}, -1, {-1, 0}},
        {{0, 1}, -5, {0, 1}},         {{}, 3, {}},
    };
    for (const Case& c : cases)
    {
        PlayerActionQueue queue;
        for (i32 s : c.queued)
            queue.appendKeepingSequence(entry(s));
        // Read after filling, because every appendKeepingSequence changes it: {3, 4, 5} leaves 5.
        // Dropping must keep it even when the queue ends up empty.
        const i32 next = queue.nextSequence;
        queue.dropBefore(c.drop);
        EXPECT_EQ(numbers(queue), c.left) << "queue of " << c.queued.size() << ", dropBefore " << c.drop;
        EXPECT_EQ(queue.nextSequence, next);
        EXPECT_EQ(queue.lastTakenSequence, 0);
        EXPECT_EQ(queue.current.sequence, -1);
    }
}

TEST(PlayerActionQueue, TakeFrontMakesTheFrontEntryCurrent)
{
    PlayerActionQueue queue;
    queue.appendKeepingSequence(entry(12, 0x30));
    queue.takeFront();
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(queue.lastTakenSequence, 12);
    EXPECT_EQ(queue.current.sequence, 12);
    EXPECT_EQ(queue.current.action.buttons, 0x30u);

    keeping(queue, {13, 14}).takeFront();
    EXPECT_EQ(queue.current.sequence, 13);
    EXPECT_EQ(numbers(queue), std::vector<i32>{14});
}

TEST(PlayerActionQueue, TakeFrontOnAnEmptyQueueChangesNothing)
{
    PlayerActionQueue queue;
    keeping(queue, {20}).takeFront();
    // The queue is empty by now, so the action numbered 20 stays current instead of giving way to
    // a neutral one.
    queue.takeFront();
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(queue.lastTakenSequence, 20);
    EXPECT_EQ(queue.current.sequence, 20);
    EXPECT_EQ(queue.nextSequence, 20);
}

TEST(PlayerActionQueue, ClientAcknowledgementLeavesTheUnacknowledgedToReplay)
{
    PlayerActionQueue queue;
    queue.reset(0);
    for (int i = 0; i < 6; ++i)
        queue.append(entry(0, u32(i)));
    // Removes 0 to 2 and keeps the equal number 3, which takeFront then makes current. 4 and 5
    // remain, and numbering goes on at 6.
    queue.dropBefore(3);
    queue.takeFront();
    EXPECT_EQ(queue.current.sequence, 3);
    EXPECT_EQ(queue.current.action.buttons, 3u);
    EXPECT_EQ(numbers(queue), (std::vector<i32>{4, 5}));
    EXPECT_EQ(queue.append(entry(0))->sequence, 6);
}

// Far past what a client keeps unacknowledged: the ring stays the same, the oldest entry
// goes with a log line, and entries wrap around the ring's end in order.
TEST(PlayerActionQueue, AFullQueueDropsItsOldestEntry)
{
    PlayerActionQueue queue;
    const PlayerActionEntry* first = queue.append(entry(0));
    // Starts at 1 because one entry is already stored. The queue ends exactly full, holding 0 to
    // Capacity - 1, with nothing dropped so far.
    for (std::size_t i = 1; i < PlayerActionQueue::Capacity; ++i)
        queue.append(entry(0));
    EXPECT_EQ(queue.size(), PlayerActionQueue::Capacity);
    EXPECT_EQ(&queue.front(), first);
    testsupport::LogCapture log;
    queue.append(entry(0));
    EXPECT_TRUE(log.contains("the oldest action is dropped"));
    EXPECT_EQ(queue.size(), PlayerActionQueue::Capacity);
    EXPECT_EQ(queue.front().sequence, 1);
    // Leaves the three newest entries. The last of them took the place of the dropped entry 0, so
    // reading them in order crosses the ring's end.
    queue.dropBefore(i32(PlayerActionQueue::Capacity) - 2);
    EXPECT_EQ(numbers(queue),
              (std::vector<i32>{i32(PlayerActionQueue::Capacity) - 2, i32(PlayerActionQueue::Capacity) - 1,
                                i32(PlayerActionQueue::Capacity)}));
    // An entry dropped for lack of room does not count as taken.
    EXPECT_EQ(queue.lastTakenSequence, 0);
}

TEST(PlayerActionQueue, DestroyingAQueueWithEntriesFreesThem)
{
    // The sanitizer build reports any entry left behind.
    auto* queue = new PlayerActionQueue;
    for (int i = 0; i < 100; ++i)
        queue->append(entry(0));
    delete queue;
}
