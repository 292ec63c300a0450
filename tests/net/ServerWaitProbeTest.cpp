// The server wait probe over loopback: probes at 16 s and then every 3 s, an answer of type
// 10 from the probed server ends the wait, other datagrams do not, and the time limit and
// a closed probe answer their own codes.
#include "RawPeer.h"

#include "net/NetServer.h"
#include "net/ServerWaitProbe.h"

using namespace nettest;

namespace
{
class ServerWaitProbeTest : public SocketLayerTest
{
protected:
    // Updates with dt 0 until the probe answers something but "waiting" (bounded).
    static ServerWaitProbe::Result settle(ServerWaitProbe& probe, const std::function<void()>& drive = {})
    {
        // Bounded, so a test that expects no answer ends too, after 500 sleeps of 1 ms or more.
        for (int round = 0; round < 500; ++round)
        {
            // The default is an empty std::function, and calling that would throw.
            if (drive) drive();
            // With dt 0 the polling moves the wait neither to its next probe nor to its limit.
            const ServerWaitProbe::Result r = probe.update(0.0f);
            if (r != ServerWaitProbe::Waiting) return r;
            platform::win32::Sleep(1);
        }
        return ServerWaitProbe::Waiting;
    }
    static std::string at(u16 port) { return "127.0.0.1:" + std::to_string(port); }
};

TEST_F(ServerWaitProbeTest, ProbesAtSixteenSecondsThenEveryThreeUntilTheLimit)
{
    RawPeer server;
    ServerWaitProbe probe;
    // A probe that was not started answers as a closed one does.
    EXPECT_EQ(probe.update(1.0f), ServerWaitProbe::Closed);
    ASSERT_TRUE(probe.start(at(server.port()), 30.0f));
    std::vector<int> probeTimes;
    ServerWaitProbe::Result last = ServerWaitProbe::Waiting;
    int t = 0;
    // The bound lies beyond the 30 s limit, so a probe that failed to time out would show as t =
    // 40 and not hang the test.
    while (last == ServerWaitProbe::Waiting && t < 40)
    {
        last = probe.update(1.0f);
        ++t;
        // Drained after each one-second step, so t is the simulated second in which the probe went
        // out.
        for (const Datagram& d : server.drain())
        {
            EXPECT_EQ(d.size(), ServerWaitProbe::ProbeSize);
            EXPECT_EQ(typeOf(d), u32(PacketType::ServerProbe));
            probeTimes.push_back(t);
        }
    }
    // 16 plus multiples of 3; the next would be 31, past the limit.
    EXPECT_EQ(probeTimes, (std::vector<int>{16, 19, 22, 25, 28}));
    EXPECT_EQ(last, ServerWaitProbe::TimedOut);
    EXPECT_EQ(t, 30);
    EXPECT_TRUE(probe.isClosed());
    // The timeout is answered once; after that the probe is just closed.
    EXPECT_EQ(probe.update(1.0f), ServerWaitProbe::Closed);
}

TEST_F(ServerWaitProbeTest, OnlyAFullAnswerOfTheProbedServerEndsTheWait)
{
    RawPeer server;
    ServerWaitProbe probe;
    ASSERT_TRUE(probe.start(at(server.port()), 180.0f));
    ASSERT_EQ(probe.update(16.0f), ServerWaitProbe::Waiting);
    // Taking the probe also stores its sender in server.remote, without which the answers below
    // would have no destination.
    ASSERT_EQ(server.take(1, [] {}).size(), 1u) << "the first probe";

    // The probe's own port, as the server saw it.
    RawPeer stranger(server.remote.port());
    stranger.send(controlPacket(PacketType::ProbeReply, PacketLength::ProbeReply));
    Datagram shortAnswer = controlPacket(PacketType::ProbeReply, ServerWaitProbe::ProbeSize);
    // One byte short of a full answer, with the header still intact.
    shortAnswer.pop_back();
    server.send(shortAnswer);
    server.send(controlPacket(PacketType::KeepAlive, PacketLength::KeepAlive));
    // All three datagrams are judged together, so settle() runs through its full bound here.
    EXPECT_EQ(settle(probe), ServerWaitProbe::Waiting) << "another sender, a short answer, another type";

    server.send(controlPacket(PacketType::ProbeReply, ServerWaitProbe::ProbeSize));
    EXPECT_EQ(settle(probe), ServerWaitProbe::Answered);
    EXPECT_TRUE(probe.isClosed());
}

TEST_F(ServerWaitProbeTest, AServerStartedLaterAnswersTheProbe)
{
    u16 port = 0;
    {
        std::unique_ptr<UdpSocket> s = loopbackSocket();
        // Binding finds a free port, and leaving the block closes the socket again, so nothing
        // listens there until the server starts.
        port = localOf(*s).port();
    }
    ServerWaitProbe probe;
    ASSERT_TRUE(probe.start(at(port), 180.0f));
    // The sixteenth step sends the first probe to a closed port, which must not end the wait.
    for (int t = 0; t < 16; ++t)
        ASSERT_EQ(probe.update(1.0f), ServerWaitProbe::Waiting) << "nothing listens yet";

    auto* server = new NetServer;
    ASSERT_EQ(server->start("127.0.0.1", port, false), 0u);
    // 16 + 3 = 19, so this step sends the second probe, the first one the server can receive.
    ASSERT_EQ(probe.update(3.0f), ServerWaitProbe::Waiting) << "the probe of 19 s";
    EXPECT_EQ(settle(probe,
                     [server]
                     {
                         i32 id = -1;
                         // The server handles the probe inside its own update, so it has to be
                         // driven while the probe polls.
                         server->update(id);
                     }),
              ServerWaitProbe::Answered);
    server->stop();
    server->release();
}
} // namespace
