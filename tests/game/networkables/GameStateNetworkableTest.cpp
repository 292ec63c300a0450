// The networkables of game-side state: a score manager's tickets written through one reach
// another through the replication's calls, and the first read resets the client's history.
#include "game/networkables/GameStateNetworkable.h"
#include "game/ScoreManager.h"
#include "net/BitStream.h"

#include <gtest/gtest.h>

using namespace vesk::tyr3;
using namespace vesk::tyr3::net;

namespace
{
TEST(GameStateNetworkableTest, ScoresTravelThroughTheReplicationCalls)
{
    // The managers are declared before the networkables made from them, so at the end of the test
    // the networkables are released first.
    RefPtr<kv::game::ScoreManager> server(new kv::game::ScoreManager);
    RefPtr<kv::game::ScoreManager> client(new kv::game::ScoreManager);
    RefPtr<INetworkable> sending(makeGameStateNetworkable(server.get()));
    RefPtr<INetworkable> receiving(makeGameStateNetworkable(client.get()));
    ASSERT_TRUE(sending && receiving);
    // Without a manager there is nothing to send, and the factory gives null instead of an empty
    // networkable.
    EXPECT_EQ(makeGameStateNetworkable(static_cast<kv::game::ScoreManager*>(nullptr)), nullptr);
    EXPECT_EQ(sending->maskBitCount(), kv::game::ScoreManager::MaskBits);
    EXPECT_EQ(queryInterfaceAs<INetworkablePrediction>(sending.get()), nullptr)
        << "a free-standing networkable";

    server->getTeamScore(1).setTickets(42);
    server->getTeamScore(2).setTickets(7);
    // The mask links the two steps: collecting marks what has changed, and the write below is told
    // to send just that.
    u32 mask = 0;
    sending->collectChangedMask(&mask);
    EXPECT_NE(mask, 0u);
    BitStream out(256);
    ASSERT_TRUE(sending->write(&out, nullptr, mask, 3));
    BitStream in(256);
    in.load(out.getBuffer(), out.getByteSize());
    // Only the loaded bytes connect the two managers. The teams get different values, 42 and 7, so
    // swapped teams would show.
    receiving->read(&in, 100, 0, nullptr);
    EXPECT_FALSE(in.hasFailed());
    EXPECT_EQ(client->getTeamScore(1).tickets, 42);
    EXPECT_EQ(client->getTeamScore(2).tickets, 7);
}
} // namespace
