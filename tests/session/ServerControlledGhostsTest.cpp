// What another player controls (a bot's or a remote player's soldier, vehicle or camera) is
// sent to a joined client each time it changes, whether the player took it before or after
// the client joined, and again after it left the client's range and came back.
#include "LoopbackServerFixture.h"

#include "game/KVPlayer.h"

using namespace vesk::tyr3;
using servertest::LoopbackClient;

namespace
{
class ServerControlledGhostsTest : public servertest::LoopbackServerFixture
{
protected:
    // A bot of team 2 and the networkable of its camera, held by the bot as a player holds
    // what he controls.
    servertest::TestNetworkable* botControlling(const std::string& name)
    {
        kv::game::KVPlayer* bot = player(server->createPlayer(name, 2, nullptr, Vec3(), true));
        world::IObject* camera = bot ? bot->getSecondaryObject() : nullptr;
        auto* n = dynamic_cast<servertest::TestNetworkable*>(net::networkableOf(camera));
        if (n) n->setOwningPlayerId(bot->getPlayerId());
        return n;
    }
    static void moveTo(servertest::TestNetworkable* n, f32 x)
    {
        ++n->value;
        Mat4 m = Mat4::identity();
        m.rows[3] = Vec4(x, 0.0f, 0.0f, 1.0f);
        n->getOwnerObject()->setAbsoluteMatrix(m);
    }
    // Whether updates of the unit reach the client while it moves near the client's player
    // (beside him, out of his view: every fourth packet carries them).
    bool updatesArrive(LoopbackClient& client, servertest::TestNetworkable* n)
    {
        const u32 before = client.ghosts().updates[n->getNetworkId()];
        f32 x = 10.0f;
        return run(
            [&]
            {
                moveTo(n, x += 0.1f);
                return client.ghosts().updates[n->getNetworkId()] >= before + 3;
            },
            1200);
    }
};

TEST_F(ServerControlledGhostsTest, WhatABotControlsReachesAClientHoweverTheyMet)
{
    start();
    servertest::TestNetworkable* early = botControlling("Early");
    ASSERT_NE(early, nullptr);
    LoopbackClient& client = connect("Viper", 1);
    ASSERT_TRUE(run([&] { return joined(client) && server->getClients().begin()->second.ready; }));
    servertest::TestNetworkable* late = botControlling("Late");
    ASSERT_NE(late, nullptr);

    EXPECT_TRUE(updatesArrive(client, early)) << "taken before the client joined";
    EXPECT_TRUE(updatesArrive(client, late)) << "taken after the client joined";

    // Far out of range the client's ghost goes; back near, it comes again and follows.
    const u16 id = late->getNetworkId();
    moveTo(late, 5000.0f);
    ASSERT_TRUE(run([&] { return client.ghosts().removals[id] > 0; }));
    EXPECT_TRUE(updatesArrive(client, late)) << "back in range";
    EXPECT_EQ(client.badPackets, 0u);
}
} // namespace
