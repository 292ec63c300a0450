// A dedicated server started as an operator starts it, probed on loopback by a hostile
// stranger and a hostile client of the test's own: server-only sections and messages from a
// client, one admin's flood of refused lines beside another admin, remote-admin guessing,
// probes from addresses that may be forged, half-open and resent connect requests, a flood of
// connects with bad packets, and more players from one address than the server allows. The
// server keeps its objects, logs each admin's refusals, answers no probe with more than twice
// its size, locks the guesser out, refuses the fifth player of the address and still lets
// players in. Own port, install copy and home: it runs beside other tests.
#include "LoopbackPeers.h"
#include "StrangerPeer.h"
#include "session/LoopbackCrowd.h"

#include "foundation/ByteOrder.h"
#include "io/NetworkSettings.h"
#include "net/BitStream.h"
#include "net/NetClient.h"
#include "net/SocketLayer.h"
#include "net/TransportPacket.h"
#include "net/replication/GhostSection.h"
#include "net/replication/NetMessage.h"
#include "net/replication/ObjectMessages.h"
#include "net/replication/PlayerMessages.h"
#include "net/replication/VoteMessages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace netattack_e2e
{
namespace fs = std::filesystem;
namespace net = vesk::tyr3::net;
using vesk::tyr3::u16;
using vesk::tyr3::u32;
using vesk::tyr3::u8;
using Bytes = std::vector<u8>;
using Clock = std::chrono::steady_clock;
using e2etest::connectRequest;
using e2etest::controlPacket;
using e2etest::Stranger;
using e2etest::typeOf;

// A replication payload: the 6-bit section mask, then what the sections write.
template <class Write> Bytes payloadOf(u32 mask, Write sections)
{
    net::BitStream s(1024);
    s.setMode(net::BitStream::WriteMode);
    s.writeUInt(mask, 6);
    sections(s);
    return Bytes(s.getBuffer(), s.getBuffer() + s.getByteSize());
}

// A window of net messages under its index, as a client's message manager writes it.
void writeWindow(net::BitStream& s, u32 index, const std::vector<net::NetMessage*>& messages)
{
    s.writeUInt(u32(messages.size()), 8);
    s.writeUInt(index, 5);
    s.writeUInt(0, 1);
    for (net::NetMessage* m : messages)
        m->write(s);
}

constexpr u32 NetMessagesBit = 1u << 1, GhostsBit = 1u << 2;

// A client of the test's own: the real transport, and packets built by hand.
class HostileClient
{
public:
    bool connect(std::uint16_t port)
    {
        transport = new net::NetClient;
        return transport->init(true) == 0 && transport->connect("127.0.0.1", port, true, "", 5000) == 0;
    }
    ~HostileClient()
    {
        if (!transport) return;
        transport->shutdown();
        transport->release();
    }
    void send(const Bytes& payload)
    {
        drain();
        transport->send(payload.data(), u32(payload.size()), 0);
        transport->flush();
    }
    // Sends the message, `copies` times, in a window of its own.
    void sendMessage(net::NetMessage& m, std::size_t copies = 1)
    {
        const std::vector<net::NetMessage*> window(copies, &m);
        send(payloadOf(NetMessagesBit, [&](net::BitStream& s) { writeWindow(s, nextWindow, window); }));
        ++nextWindow;
    }
    // What the server sent is taken and dropped; true once it has disconnected this client.
    bool drain()
    {
        u8 buffer[net::MaxPayloadSize];
        u32 size = 0;
        for (u32 r = transport->receive(buffer, sizeof buffer, size); r != net::NetNothingToReceive;
             r = transport->receive(buffer, sizeof buffer, size))
            if (r == net::NetDisconnected || r == net::NetTimeOut) disconnected = true;
        bool delivered = false;
        while (transport->popDelivery(delivered))
        {
        }
        return disconnected;
    }

    net::NetClient* transport = nullptr;
    u32 nextWindow = 0;
    bool disconnected = false;
};

class NetworkAttackEndToEnd : public e2etest::LoopbackPeers
{
protected:
    void SetUp() override
    {
        LoopbackPeers::SetUp();
        ASSERT_TRUE(net::socketLayer->startup());
        net::registerNetMessageTypes();
    }
    void TearDown() override
    {
        if (previousLayer) net::socketLayer = previousLayer;
        // For a look at what the server said: KV_KEEP_LOGS names a folder its log goes to.
        if (const char* keep = std::getenv("KV_KEEP_LOGS"))
            std::ofstream(
                fs::path(keep) /
                (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".log"))
                << logOf(server);
        net::socketLayer->shutdown();
        LoopbackPeers::TearDown();
    }

    // Starts the dedicated server as an operator does and waits until it answers a probe.
    void startServer()
    {
        const std::string address = serveOnFreePort();
        ASSERT_FALSE(address.empty());
        port = std::uint16_t(std::stoi(address.substr(address.find(':') + 1)));
        // The server's own settings: remote admin on, players per address at the default.
        write("Settings/ServerSettings.con", "admin.enableRemoteAdmin s3cret\n");
        ASSERT_TRUE(startPeer(server, {"+restart", "1", "+dedicated", "1"}, "kv2031-no-video"));
        Stranger prober(port);
        const auto deadline = Clock::now() + std::chrono::seconds(120);
        while (Clock::now() < deadline && answered.empty())
        {
            prober.send(controlPacket(net::PacketType::ServerProbe, net::PacketLength::FullProbe));
            answered = prober.receiveOf({net::PacketType::ProbeReply}, 500);
        }
        ASSERT_FALSE(answered.empty()) << read(folderOf(server) + "stderr.txt");
    }

    std::string settingsFile(const std::string& name) const
    {
        const fs::path atHome = fs::path(root) / "home-server" / "Settings" / name;
        std::ifstream in(fs::exists(atHome) ? atHome : fs::path(install) / "Settings" / name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Waits until the condition holds (bounded).
    static bool eventually(const std::function<bool()>& done, int seconds = 20)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(seconds);
        while (!done() && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return done();
    }

    // Transport clients made from now on bind the address that `sources.source` names.
    void chooseSourceAddresses()
    {
        previousLayer = net::socketLayer;
        net::socketLayer = &sources;
    }

    e2etest::Peer server{"server", "Dedicated server"};
    std::uint16_t port = 0;
    Bytes answered;
    servertest::SourceSocketLayer sources;
    net::SocketLayer* previousLayer = nullptr;
};

// A joined client's packet that carries a ghost section (a removal of one of the server's
// objects behind its join), or a message only a server sends, is refused whole and its
// sender dropped: the server's objects stay as they were.
TEST_F(NetworkAttackEndToEnd, TheServerKeepsItsObjectsWhenAClientSendsWhatOnlyAServerSends)
{
    startServer();
    const e2etest::Snapshot before = snapshot(server);
    ASSERT_FALSE(before.objects.empty()) << lastReply;
    // A control point: it stands where the level put it, whoever plays.
    int target = before.objects.rbegin()->first;
    for (const auto& [id, object] : before.objects)
        if (object.templateName.find("Base") != std::string::npos) target = id;
    const std::string targetLine = [&]
    {
        const std::size_t at = lastReply.find("Network object " + std::to_string(target) + " ");
        return at == std::string::npos ? std::string() : lastReply.substr(at, lastReply.find('\n', at) - at);
    }();

    net::PlayerInfoMessage join;
    join.team = 1;
    join.setName("Ghostly");
    net::DestroyObjectMessage destroy;
    destroy.netId = u16(target);
    {
        HostileClient ghosts;
        ASSERT_TRUE(ghosts.connect(port));
        ghosts.send(payloadOf(NetMessagesBit | GhostsBit,
                              [&](net::BitStream& s)
                              {
                                  writeWindow(s, 0, {&join});
                                  s.writeUInt(1, net::GhostWire::TimeStampBits);
                                  s.writeUInt(1, net::GhostWire::EntryCountBits);
                                  s.writeBool(false);
                                  s.writeUInt(net::GhostWire::KindRemoval, net::GhostWire::KindBits);
                                  s.writeUInt(u32(target), net::GhostWire::NetworkIdBits);
                              }));
        EXPECT_TRUE(eventually([&] { return ghosts.drain(); })) << "the sender is dropped";
    }
    {
        HostileClient messages;
        ASSERT_TRUE(messages.connect(port));
        messages.sendMessage(join);
        messages.sendMessage(destroy);
        EXPECT_TRUE(eventually([&] { return messages.drain(); })) << "the sender is dropped";
    }
    const e2etest::Snapshot after = snapshot(server);
    for (const auto& [id, object] : before.objects)
    {
        ASSERT_EQ(after.objects.count(id), 1u) << id << " " << lastReply;
        EXPECT_EQ(after.objects.at(id).templateName, object.templateName) << id;
    }
    EXPECT_LT(after.objects.at(target).at.distance(before.objects.at(target).at), 0.01f);
    EXPECT_NE(lastReply.find(targetLine), std::string::npos) << targetLine << " in " << lastReply;
    EXPECT_EQ(lastReply.find("Ghostly"), std::string::npos) << "the refused joins made no player";
    const std::string log = logOf(server);
    EXPECT_NE(log.find("refused"), std::string::npos);
}

// Remote admin switched on in "Settings/ServerSettings.con" works; while one admin sends
// refused lines at 100 a second, another admin's one refused line from another address is
// written to the log; three wrong passwords lock the address out, on this connection and on
// a new one, with one log line.
TEST_F(NetworkAttackEndToEnd, WrongAdminPasswordsLockTheAddressOut)
{
    startServer();
    net::AdminCommandMessage command;
    {
        chooseSourceAddresses();
        HostileClient flooder, other;
        sources.source = "127.0.0.21";
        ASSERT_TRUE(flooder.connect(port));
        sources.source = "127.0.0.22";
        ASSERT_TRUE(other.connect(port));
        sources.source = "127.0.0.1";
        net::AdminCommandMessage refused;
        ASSERT_TRUE(refused.set("s3cret", "admin.kickPlayer_200"));
        // Ten lines a packet, ten packets a second: within what the link carries unconfirmed.
        const auto began = Clock::now();
        for (int i = 0; i < 20; ++i)
        {
            flooder.sendMessage(refused, 10);
            if (i == 10)
            {
                ASSERT_TRUE(command.set("s3cret", "admin.kickPlayer_201"));
                other.sendMessage(command);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        const std::string said = "Remote admin command from 127.0.0.22 refused: admin.kickPlayer: no player "
                                 "has the id 201";
        EXPECT_TRUE(eventually([&] { return logOf(server).find(said) != std::string::npos; })) << said;
        EXPECT_TRUE(eventually(
            [&] { return logOf(server).find("commands from 127.0.0.21 refused") != std::string::npos; }))
            << "the flood's count";
        const std::string log = logOf(server);
        EXPECT_NE(
            log.find(
                "Remote admin command from 127.0.0.21 refused: admin.kickPlayer: no player has the id 200"),
            std::string::npos);
        std::size_t lines = 0;
        for (std::size_t at = log.find("127.0.0.21 refused"); at != std::string::npos;
             at = log.find("127.0.0.21 refused", at + 1))
            ++lines;
        const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
        EXPECT_LE(double(lines), 2.0 + seconds) << "more than a line a second";
        EXPECT_FALSE(flooder.drain()) << "the flooding admin is not dropped";
    }
    {
        HostileClient admin;
        ASSERT_TRUE(admin.connect(port));
        ASSERT_TRUE(command.set("s3cret", "admin.addAddressToBanList_10.9.9.1"));
        admin.sendMessage(command);
        ASSERT_TRUE(
            eventually([&] { return settingsFile("banlist.con").find("10.9.9.1") != std::string::npos; }))
            << "the right password from the settings file runs the command";
        for (int i = 0; i < 3; ++i)
        {
            ASSERT_TRUE(command.set("guess", "admin.addAddressToBanList_10.9.9.2"));
            admin.sendMessage(command);
        }
        ASSERT_TRUE(eventually([&] { return logOf(server).find("locked out") != std::string::npos; }));
        ASSERT_TRUE(command.set("s3cret", "admin.addAddressToBanList_10.9.9.3"));
        admin.sendMessage(command);
    }
    {
        HostileClient again;
        ASSERT_TRUE(again.connect(port));
        ASSERT_TRUE(command.set("s3cret", "admin.addAddressToBanList_10.9.9.4"));
        again.sendMessage(command);
        // A command that would run is written within a few frames.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        again.drain();
    }
    const std::string banList = settingsFile("banlist.con");
    for (const char* refused : {"10.9.9.2", "10.9.9.3", "10.9.9.4"})
        EXPECT_EQ(banList.find(refused), std::string::npos) << refused;
    const std::string log = logOf(server);
    const std::size_t first = log.find("locked out");
    EXPECT_EQ(log.find("locked out", first + 1), std::string::npos) << "one line per lock-out";
    EXPECT_EQ(log.find("s3cret"), std::string::npos);
}

// Strangers whose address may be forged: probes get no more than twice their size, a
// half-open flood and a flood of connects with bad packets take no places and grow the log
// only a little, a resent request keeps its connection, the fifth connection from one
// address is refused by default, and a player still gets in.
TEST_F(NetworkAttackEndToEnd, StrangersCannotAmplifyFloodOrCrowdTheServer)
{
    startServer();
    {
        Stranger prober(port);
        for (const u32 length : {7u, 20u, 67u, 68u, 300u})
        {
            // A few probes a second are answered for one address.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            prober.send(controlPacket(net::PacketType::ServerProbe, length));
            const Bytes reply = prober.receiveOf({net::PacketType::ProbeReply});
            ASSERT_FALSE(reply.empty()) << length;
            EXPECT_LE(reply.size(), 2 * length) << length;
        }
    }

    // Half-open requests from many ports: each gets a challenge smaller than itself, and
    // none takes a place.
    std::vector<std::unique_ptr<Stranger>> halfOpen;
    for (int i = 0; i < 64; ++i)
    {
        halfOpen.push_back(std::make_unique<Stranger>(port));
        halfOpen.back()->send(connectRequest());
    }
    for (auto& s : halfOpen)
    {
        const Bytes challenge = s->receiveOf({net::PacketType::ConnectChallenge});
        EXPECT_EQ(challenge.size(), u32(net::PacketLength::ConnectChallenge));
    }

    // Connects that each send a broken packet (a net message of type 0): dropped, and the log
    // grows by a bounded amount.
    const std::size_t logBefore = logOf(server).size();
    for (u32 i = 0; i < 200; ++i)
    {
        Stranger flood(port, (127u << 24) | (1u << 8) | (1 + i));
        ASSERT_GE(flood.join(), 0) << i;
        flood.sendData(payloadOf(NetMessagesBit,
                                 [](net::BitStream& s)
                                 {
                                     s.writeUInt(1, 8);
                                     s.writeUInt(0, 6);
                                     s.writeUInt(0, 7);
                                 }));
        // The server drops it at once.
        ASSERT_FALSE(flood.receiveOf({net::PacketType::Disconnect}).empty()) << i;
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const std::size_t grown = logOf(server).size() - logBefore;
    EXPECT_LT(grown, 12000u) << "200 bad connects, about 60 bytes each at most";

    // Four connections from this address; the first resends its request as a duplicate
    // would, and keeps its connection.
    std::vector<std::unique_ptr<Stranger>> players;
    for (int i = 0; i < 4; ++i)
    {
        players.push_back(std::make_unique<Stranger>(port));
        ASSERT_GE(players.back()->join(), 0) << i;
    }
    Stranger& first = *players.front();
    for (int i = 0; i < 3; ++i)
    {
        first.send(connectRequest());
        const Bytes accept = first.receiveOf({net::PacketType::ConnectAccept});
        ASSERT_EQ(accept.size(), u32(net::PacketLength::ConnectAccept));
        EXPECT_EQ(accept[7], first.id);
        first.send(
            controlPacket(net::PacketType::ConnectConfirm, net::PacketLength::ConnectConfirm, first.id));
    }
    EXPECT_TRUE(first.receiveOf({net::PacketType::Disconnect}, 1000).empty()) << "the resends cut nobody off";

    Stranger fifth(port);
    EXPECT_EQ(fifth.join(), -int(net::NetServerFull)) << "the fifth connection of the address";
    // Once one of the four has gone, another gets in.
    Stranger& last = *players.back();
    Bytes bye = controlPacket(net::PacketType::Disconnect, net::PacketLength::Disconnect, last.id);
    vesk::tyr3::writeLE32(bye.data() + 7, net::NetDisconnected);
    last.send(bye);
    bool joined = false;
    EXPECT_TRUE(eventually([&] { return joined = joined || fifth.join() >= 0; }));
}
} // namespace netattack_e2e
