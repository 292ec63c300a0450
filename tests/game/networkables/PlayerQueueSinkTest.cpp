/*
 * Checks that actions handed to the sink arrive in the player's action buffer under the sequence
 * numbers they came with, gaps included, and that an action for a null player is ignored.
 */
#include "game/networkables/PlayerQueueSink.h"
#include "game/KVPlayer.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::net;

TEST(PlayerQueueSink, ReceivedActionsKeepTheClientsNumbers)
{
    auto* player = new kv::game::KVPlayer;
    PlayerQueueSink sink;
    for (i32 s : {5, 6, 9})
    {
        PlayerAction action;
        action.sequence = s;
        // The buttons repeat the number, so an action stored under another's number would show.
        action.buttons = u32(s);
        sink.appendPlayerAction(player, action);
    }
    kv::game::PlayerActionQueue& queue = *player->getActionBuffer();
    std::vector<i32> numbers;
    for (const auto& e : queue)
    {
        numbers.push_back(e.sequence);
        EXPECT_EQ(e.action.buttons, u32(e.sequence));
    }
    EXPECT_EQ(numbers, (std::vector<i32>{5, 6, 9}));
    // After the last append this equals the last number received, 9, not 10.
    EXPECT_EQ(queue.nextSequence, 9);
    player->release();
}

TEST(PlayerQueueSink, ActionsWithoutAGamePlayerAreDropped)
{
    PlayerQueueSink sink;
    sink.appendPlayerAction(nullptr, PlayerAction{});
}
