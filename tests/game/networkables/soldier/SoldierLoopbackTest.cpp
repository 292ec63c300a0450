// A soldier walking on the server seen through a loopback connection: the server's soldier
// networkable collects its changes each tick and sends them ten times a second over the real
// transport; 30% of the packets are lost on the way (their parts go out again with the next
// one, as the ghost manager does on a loss notice, and so do those of packets the transport
// reports lost); the client reads them into a ghost soldier and predicts it every tick.
// The ghost trails the server by the interpolation time and, once the soldier stands still,
// shows the server's place, aim, body states and health.
#include "SoldierNetTestSupport.h"

#include "io/NetworkSettings.h"

#include "foundation/SharedHelpers.h"
#include "net/NetClient.h"
#include "net/NetServer.h"
#include "net/SocketLayer.h"
#include "net/TransportPacket.h"

#include <cmath>
#include <deque>
#include <map>

using namespace soldiernettest;

namespace
{
class SoldierLoopbackTest : public SoldierNetFixture
{
protected:
    void SetUp() override
    {
        SoldierNetFixture::SetUp();
        ASSERT_TRUE(net::socketLayer->startup());
        server = new net::NetServer;
        ASSERT_EQ(server->start("127.0.0.1", 0, true), 0u);
        client = new net::NetClient;
        ASSERT_EQ(client->init(true), 0u);
        ASSERT_EQ(client->connect("127.0.0.1", server->getBoundPort(), true, "", 5000), 0u);
        for (int i = 0; i < 500 && connectionId < 0; ++i)
        {
            receiveOnServer();
            sleepMilliseconds(2);
        }
        ASSERT_GE(connectionId, 0);
    }
    void TearDown() override
    {
        client->shutdown();
        client->release();
        server->stop();
        server->release();
        net::socketLayer->shutdown();
        SoldierNetFixture::TearDown();
    }

    void receiveOnServer()
    {
        u8 buffer[net::MaxPayloadSize];
        u32 size = 0;
        i32 from = -1;
        for (u32 result = server->receive(from, buffer, sizeof buffer, size);
             result != net::NetNothingToReceive; result = server->receive(from, buffer, sizeof buffer, size))
            if (result == net::NetConnected) connectionId = from;
    }

    // The server's side of a tick: the changes collected, a packet every third tick, lost
    // packets' parts taken back.
    void serverTick(KVSoldierNetworkable* n, u32 now, u32 tick)
    {
        n->collectChangedMask(&pending);
        receiveOnServer();
        bool delivered = false;
        while (server->popDelivery(connectionId, delivered))
        {
            if (sent.empty()) break;
            if (!delivered)
            {
                pending |= sent.front();
                ++lost;
            }
            sent.pop_front();
        }
        if (tick % 3 != 0) return;
        net::BitStream out(net::MaxPayloadSize);
        out.writeUInt(now, 32);
        ASSERT_TRUE(n->write(&out, nullptr, pending, 3));
        ++packets;
        // Three packets in ten are lost on the way; the loss is noticed at once.
        dropState = dropState * 214013u + 2531011u;
        if ((dropState >> 16) % 10 < 3)
        {
            ++lost;
            return;
        }
        server->sendBitStream(connectionId, &out, 0);
        server->flush(connectionId);
        sent.push_back(pending);
        pending = 0;
    }

    // The client's side: what arrived read into the ghost (the packets sent so far, waited
    // for a while: the transport loses none, and the test's clock does not wait on a busy
    // machine), a packet back so that the server learns what was delivered.
    void clientTick(KVSoldierNetworkable* ghost)
    {
        net::BitStream in(net::MaxPayloadSize);
        for (int wait = 0; wait < 1000 && received + lost < packets; ++wait)
        {
            while (client->receiveBitStream(in) == net::NetDone)
            {
                const u32 stamp = in.readUInt(32);
                ghost->read(&in, stamp, firstRead ? 1 : 0, nullptr);
                firstRead = false;
                ++received;
                in.clear();
            }
            if (received + lost < packets) sleepMilliseconds(1);
        }
        const u8 ack = 1;
        client->send(&ack, 1, 0);
        client->flush();
    }

    net::NetServer* server = nullptr;
    net::NetClient* client = nullptr;
    i32 connectionId = -1;
    u32 pending = 0;
    std::deque<u32> sent;
    bool firstRead = true;
    u32 packets = 0, received = 0, lost = 0;
    u32 dropState = 12345;
};

TEST_F(SoldierLoopbackTest, AWalkingSoldierIsSeenOnTheClientTrailingByTheInterpolationTime)
{
    KVSoldier* s = spawn(0.0f, 0.0f);
    KVSoldier* g = spawn(0.0f, 0.0f);
    ASSERT_TRUE(s && g);
    // The ghost is placed by its networkable only: it takes no part in the physics.
    g->setComponent(world::ComponentId::PhysicsNode, nullptr);
    KVSoldierNetworkable* n = bound(s);
    KVSoldierNetworkable* ghost = ghostOf(g);
    ghost->setNetworkableInfo(infoOfMode(world::PredictionMode::PMLinear));

    const u32 interpolation = 100;
    std::map<u32, Vec3> serverAt;
    float worst = 0.0f, total = 0.0f;
    u32 compared = 0;
    const auto walk = input({{PIThrottle, 1.0f}, {PIMouseLookX, 0.3f}});
    u32 tick = 0;
    auto now = [&] { return u32(tick * 1000 / 30); };
    for (; tick < 150; ++tick)
    {
        step(s, walk);
        s->aimPitch = 20.0f * std::sin(float(tick) * 0.05f);
        serverAt[now()] = *s->getAbsolutePosition();
        serverTick(n, now(), tick);
        clientTick(ghost);
        ghost->predict(now());
        sleepMilliseconds(1);
        // Compare with where the server was an interpolation time ago, once a second passed.
        if (tick < 30) continue;
        auto past = serverAt.lower_bound(now() - interpolation);
        if (past == serverAt.end()) continue;
        const Vec3 d = *g->getAbsolutePosition() - past->second;
        worst = std::max(worst, std::sqrt(d.dot(d)));
        total += std::sqrt(d.dot(d));
        ++compared;
    }
    const Vec3 walked = *s->getAbsolutePosition() - serverAt.begin()->second;
    EXPECT_GT(std::sqrt(walked.dot(walked)), 3.0f) << "the soldier walked";
    EXPECT_GT(compared, 100u);
    EXPECT_LT(total / float(compared), 0.15f) << "the ghost trails by about the interpolation time";
    EXPECT_LT(worst, 1.0f) << "also across a run of lost packets on a bend";
    EXPECT_GT(lost, 0u) << "packets were lost";

    // It stands (its simulation paused: a standing soldier rocks a little on the test's
    // ground) and is hurt, then aims and crouches its upper body: the ghost converges.
    auto run = [&](u32 ticks)
    {
        for (const u32 end = tick + ticks; tick < end; ++tick)
        {
            serverTick(n, now(), tick);
            clientTick(ghost);
            ghost->predict(now());
            sleepMilliseconds(1);
        }
    };
    armorOf(s)->setHitPoints(72.0f);
    run(45);
    s->setChannelState(1, stateId("Ub_Crouch"));
    s->aimPitch = 12.5f;
    // A busy machine may hold packets back: the ticks are bounded, not the time.
    auto converged = [&]
    {
        const Vec3 d = *g->getAbsolutePosition() - *s->getAbsolutePosition();
        return d.dot(d) < 1e-6f && std::fabs(g->aimPitch - 12.5f) < 0.01f &&
               armorOf(g)->getHitPoints() == 72.0f &&
               ghost->newestRecord().animState1 == s->channel(1).getCurrentState();
    };
    run(45);
    for (int i = 0; i < 40 && !converged(); ++i)
        run(15);
    expectNear(*g->getAbsolutePosition(), *s->getAbsolutePosition(), 0.002f);
    expectNear(*g->getAbsoluteMatrix(), *s->getAbsoluteMatrix(), 0.002f);
    EXPECT_NEAR(g->aimPitch, 12.5f, 0.01f);
    EXPECT_NEAR(g->upperBodyTwist, s->upperBodyTwist, 0.01f);
    EXPECT_EQ(g->channel(0).getCurrentState(), s->channel(0).getCurrentState());
    // The upper body's state reaches the ghost's channel only in updates without the
    // acceleration bit, which a soldier on the ground rarely sends; its record has it.
    EXPECT_EQ(ghost->newestRecord().animState1, s->channel(1).getCurrentState());
    EXPECT_FLOAT_EQ(armorOf(g)->getHitPoints(), 72.0f);
    EXPECT_GT(received, packets / 2) << packets << " sent, " << lost << " lost";
}
} // namespace
