// Clients of an in-process game server over loopback: the join from the challenge to the
// clock, a second join and remote administration, chat to everyone and to the team, a
// moving object's ghost and a client that leaves.
#include "io/NetworkSettings.h"

#include "LoopbackServerFixture.h"
#include "RawPeer.h"

#include "KVMainNewRend/Setup.h"
#include "foundation/Timer.h"
#include "game/KVPlayer.h"
#include "game/ScoreManager.h"
#include "net/SocketLayer.h"
#include "net/replication/VoteMessages.h"
#include "session/server/ServerRequests.h"
#include "session/server/ServerRuleHooks.h"
#include "session/server/ServerShell.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

using namespace vesk::tyr3;
using servertest::LoopbackClient;

namespace
{
class ServerConnectionTest : public servertest::LoopbackServerFixture
{
};

// True when the types appear in this order (others may lie between them).
bool inOrder(const std::vector<u32>& received, const std::vector<u32>& wanted)
{
    auto at = received.begin();
    for (u32 type : wanted)
    {
        at = std::find(at, received.end(), type);
        if (at == received.end()) return false;
        ++at;
    }
    return true;
}

TEST_F(ServerConnectionTest, AClientJoinsFromTheChallengeToTheClock)
{
    testsupport::LogCapture log;
    start();
    server->setClientIdPrefix("Test");
    server->setWelcomeLines({"Welcome", "Have fun"});
    LoopbackClient& client = connect("Viper", 2);
    ASSERT_TRUE(run([&] { return joined(client); }));

    ASSERT_EQ(server->getClients().size(), 1u);
    const u8 id = server->getClients().begin()->first;
    EXPECT_EQ(client.ownPlayerId, id);
    EXPECT_TRUE(inOrder(client.received, {net::ConnectionLabelMessage::TypeId, net::ServerInfoMessage::TypeId,
                                          net::ClientIdMessage::TypeId, net::MapListEntryMessage::TypeId,
                                          net::PlayerInfoMessage::TypeId, net::GlobalObjectIdsMessage::TypeId,
                                          net::GameStateMessage::TypeId, net::WelcomeLineMessage::TypeId,
                                          net::GameSettingsMessage::TypeId, net::ClockSyncMessage::TypeId}));
    EXPECT_EQ(client.mapList, (std::vector<std::string>{"Alpha", "Bravo"}));
    EXPECT_EQ(client.clientId, "Test_ClientID_" + std::to_string(id));
    EXPECT_EQ(client.count(net::WelcomeLineMessage::TypeId), 2u);
    EXPECT_EQ(client.badPackets, 0u);

    kv::game::KVPlayer* p = playerOf(client);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getName(), "Viper");
    EXPECT_EQ(p->getTeam(), 2);
    EXPECT_TRUE(p->isRemote());
    EXPECT_TRUE(p->isJoined());
    const kv::session::ServerClient& record = server->getClients().begin()->second;
    EXPECT_TRUE(record.joined);
    EXPECT_TRUE(record.ready);
    EXPECT_EQ(record.endpoint->getConnectionType(), net::CTLanT1);
    EXPECT_TRUE(log.contains("Player Viper joined"));
}

TEST_F(ServerConnectionTest, AWrongFileCheckIsDroppedWithoutAPlayer)
{
    start();
    const u32 wrong[3] = {1, 2, 3};
    clients.push_back(std::make_unique<LoopbackClient>());
    ASSERT_TRUE(clients.back()->connect(server->getBoundPort(), "Mallory", 1, wrong));
    LoopbackClient& client = *clients.back();
    ASSERT_TRUE(run([&] { return !client.received.empty() && server->getClients().empty(); }));
    EXPECT_EQ(client.count(net::ServerInfoMessage::TypeId), 0u);
    EXPECT_EQ(server->getAllPlayerCount(), 0);
    EXPECT_EQ(server->getPlayersCreatedWithoutAI(), 0);
}

TEST_F(ServerConnectionTest, ASecondJoinAndAWrongAdminPasswordChangeNothing)
{
    testsupport::LogCapture log;
    start();
    LoopbackClient& client = connect("Viper", 2);
    ASSERT_TRUE(run([&] { return joined(client); }));
    const i32 players = server->getAllPlayerCount();

    net::PlayerInfoMessage again;
    again.team = 1;
    again.setName("Intruder");
    client.messages().postMessage(again);
    server->enableRemoteAdmin("secret");
    net::AdminCommandMessage wrong;
    ASSERT_TRUE(wrong.set("guess", "game.timeLimit_99"));
    client.messages().postMessage(wrong);
    runFor(0.5);
    EXPECT_EQ(server->getAllPlayerCount(), players);
    EXPECT_EQ(playerOf(client)->getName(), "Viper");
    EXPECT_EQ(playerOf(client)->getTeam(), 2);
    EXPECT_EQ(server->getTimeLimit(), 0u);
    EXPECT_TRUE(log.contains("Connection " + std::to_string(client.ownPlayerId) + " already has a player"));

    // The right password runs the one command, and the new limit reaches the client.
    const size_t settings = client.count(net::GameSettingsMessage::TypeId);
    net::AdminCommandMessage right;
    ASSERT_TRUE(right.set("secret", "game.timeLimit_99"));
    client.messages().postMessage(right);
    ASSERT_TRUE(run([&] { return client.count(net::GameSettingsMessage::TypeId) > settings; }));
    EXPECT_EQ(server->getTimeLimit(), 99u);
}

TEST_F(ServerConnectionTest, ChatReachesEveryoneOrTheTeam)
{
    testsupport::LogCapture log;
    start();
    LoopbackClient& alpha = connect("Alpha", 1);
    LoopbackClient& bravo = connect("Bravo", 1);
    LoopbackClient& charlie = connect("Charlie", 2);
    ASSERT_TRUE(run([&] { return joined(alpha) && joined(bravo) && joined(charlie); }));

    alpha.chat().postChat("hello", 0);
    alpha.chat().postChat("flank left", net::ChatMessage::TeamChat);
    charlie.chat().postChat("gg", 0);
    ASSERT_TRUE(run([&] { return bravo.chatLines.size() == 3 && charlie.chatLines.size() == 1; }));
    runFor(0.3);
    const std::string a = std::to_string(alpha.ownPlayerId), c = std::to_string(charlie.ownPlayerId);
    EXPECT_EQ(bravo.chatLines,
              (std::vector<std::string>{a + " all hello", a + " team flank left", c + " all gg"}));
    EXPECT_EQ(charlie.chatLines, (std::vector<std::string>{a + " all hello"}));
    EXPECT_EQ(alpha.chatLines, (std::vector<std::string>{c + " all gg"}));

    // The server's own announcement reaches everybody.
    EXPECT_TRUE(server->sendChat(-1, "Round starts", false));
    EXPECT_FALSE(server->sendChat(-1, "", false));
    ASSERT_TRUE(run([&] { return alpha.chatLines.size() == 2 && charlie.chatLines.size() == 2; }));
    EXPECT_EQ(alpha.chatLines.back(), "-1 all Round starts");

    // The server's log keeps every line as the server shows it, one log line each, whatever
    // control characters a client sent in it.
    bravo.chat().postChat("two\nlines", 0);
    ASSERT_TRUE(run([&] { return alpha.chatLines.size() == 3; }));
    std::vector<std::string> said;
    for (const std::string& line : log.texts(LogLog))
        if (line.rfind("Chat: ", 0) == 0) said.push_back(line);
    ASSERT_EQ(said.size(), 5u) << ::testing::PrintToString(said);
    EXPECT_EQ(said[0], "Chat: Alpha: hello");
    EXPECT_EQ(said[1].rfind("Chat: Alpha [", 0), 0u) << said[1];
    EXPECT_NE(said[1].find("]: flank left"), std::string::npos) << said[1];
    EXPECT_EQ(said[2], "Chat: Charlie: gg");
    EXPECT_EQ(said[3], "Chat: Round starts");
    EXPECT_EQ(said[4], "Chat: Bravo: twolines");
}

TEST_F(ServerConnectionTest, AMovingObjectsGhostReachesTheClientAtItsPacketRate)
{
    start();
    LoopbackClient& client = connect("Viper", 2);
    ASSERT_TRUE(run([&] { return joined(client); }));
    world::IObject* jeep =
        server->createReplicatedObject(netBox("Jeep"), Vec3(10.0f, 0.0f, 5.0f), Vec3{}, true, 0);
    ASSERT_NE(jeep, nullptr);
    auto* n = dynamic_cast<servertest::TestNetworkable*>(net::networkableOf(jeep));
    ASSERT_NE(n, nullptr);
    const u16 id = n->getNetworkId();

    const u32 packetsBefore = client.packets;
    const double began = getTime();
    const double end = began + 1.0;
    run(
        [&]
        {
            ++n->value;
            Mat4 m = Mat4::identity();
            m.rows[3] = Vec4(10.0f + f32(n->value) * 0.1f, 0.0f, 5.0f, 1.0f);
            jeep->setAbsoluteMatrix(m);
            return getTime() >= end;
        });
    const double elapsed = getTime() - began;
    const u32 updates = client.ghosts().updates[id];
    const u32 packets = client.packets - packetsBefore;
    EXPECT_GE(updates, 5u);
    EXPECT_LE(updates, packets);
    // The server sends no more than its packet rate for the connection type.
    EXPECT_LE(double(packets), 20.0 * elapsed + 3.0);
    EXPECT_EQ(client.badPackets, 0u);
}

TEST_F(ServerConnectionTest, AClientThatLeavesIsRemovedWithItsPlayer)
{
    start();
    LoopbackClient& stays = connect("Stays", 1);
    LoopbackClient& leaves = connect("Leaves", 2);
    ASSERT_TRUE(run([&] { return joined(stays) && joined(leaves); }));
    const i32 leaverId = leaves.ownPlayerId;
    const i32 humans = server->getPlayersCreatedWithoutAI();

    leaves.transport->disconnect(0);
    ASSERT_TRUE(run([&] { return server->getClients().size() == 1; }));
    EXPECT_EQ(player(leaverId), nullptr);
    EXPECT_EQ(server->getPlayersCreatedWithoutAI(), humans - 1);
    ASSERT_TRUE(run([&] { return stays.count(net::PlayerLeftMessage::TypeId) == 1; }));
}
} // namespace

namespace
{
// The network side's end takes the connections' players and the bots with it; the hosting
// machine's own player stays with the game.
TEST_F(ServerConnectionTest, StoppingTheServerRemovesTheConnectionsPlayersAndTheBots)
{
    start();
    LoopbackClient& remote = connect("Remote", 1);
    ASSERT_TRUE(run([&] { return joined(remote); }));
    ASSERT_NE(playerOf(remote), nullptr);
    const i32 host = server->createPlayer("Host", 1, nullptr, Vec3(), false);
    players().setLocalPlayer(player(host));
    for (i32 team : {1, 2})
        ASSERT_GE(server->createPlayer("Bot" + std::to_string(team), team, nullptr, Vec3(), true), 0);
    ASSERT_EQ(players().getPlayers().size(), 4u);

    server->stopServer();
    std::vector<std::string> left;
    for (IPlayer* p : players().getPlayers())
        left.push_back(p->getName());
    EXPECT_EQ(left, std::vector<std::string>{"Host"});
    EXPECT_EQ(server->getAllPlayerCount(), 1);
    players().setLocalPlayer(nullptr);
}
} // namespace

namespace
{
// A packet whose sections cannot be read drops its client at the end of the frame; the
// server goes on serving the others.
TEST_F(ServerConnectionTest, AMalformedPacketDropsOnlyItsClient)
{
    start();
    LoopbackClient& good = connect("Good", 1);
    LoopbackClient& bad = connect("Bad", 2);
    ASSERT_TRUE(run([&] { return joined(good) && joined(bad); }));
    const i32 badId = bad.ownPlayerId;

    const u8 garbage[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x80, 0xFF, 0x00, 0x13};
    ASSERT_EQ(bad.transport->send(garbage, sizeof garbage, 0), 0u);
    bad.transport->flush();
    ASSERT_TRUE(run([&] { return server->getClients().size() == 1; }));
    EXPECT_EQ(player(badId), nullptr);
    EXPECT_NE(playerOf(good), nullptr);

    good.chat().postChat("still here", 0);
    const size_t before = server->getClients().size();
    runFor(0.3);
    EXPECT_EQ(server->getClients().size(), before);
}
TEST_F(ServerConnectionTest, AKillReachesTheReadyClientWithItsVictimAndWeapon)
{
    start();
    LoopbackClient& client = connect("Viper", 2);
    ASSERT_TRUE(run([&] { return joined(client) && server->getClients().begin()->second.ready; }));
    kv::game::KVPlayer* victim = playerOf(client);
    ASSERT_NE(victim, nullptr);
    kv::game::KVPlayer* killer = player(server->createPlayer("Hawk", 1, nullptr, Vec3(), false));
    ASSERT_NE(killer, nullptr);
    server->reportScoreEvent(killer, 3, victim, 77, u32(-1));
    ASSERT_TRUE(run([&] { return !client.scoreEvents.empty(); }));
    EXPECT_EQ(client.scoreEvents,
              (std::vector<std::string>{"3 " + std::to_string(killer->getPlayerId()) + " " +
                                        std::to_string(victim->getPlayerId()) + " 77 255"}));
}

// The application as the round flow sees it: a level runs and the relaunch is recorded.
class RoundShell final : public kv::session::ServerShell
{
public:
    bool levelRunning() override { return true; }
    bool dedicated() override { return true; }
    bool singlePlayer() override { return false; }
    void saveServerSettings() override {}
    void restartProgram(const std::string& extra) override { relaunches.push_back(extra); }
    void clampNameTagDistances(f32, f32) override {}
    std::vector<std::string> relaunches;
};

// Team 1 holds points worth 100.
class HeldPoints final : public kv::session::ServerRuleHooks
{
public:
    void heldAreaValues(u32& team1, u32& team2) override
    {
        team1 = 100;
        team2 = 0;
    }
};

TEST_F(ServerConnectionTest, TwoRoundsPlayToTheRelaunchWithAJoinedClient)
{
    RoundShell shell;
    kv::session::ScopedServerShell scopedShell(&shell);
    HeldPoints points;
    kv::session::ScopedServerRuleHooks scopedPoints(&points);
    start();
    server->setMinNrOfPlayers(1);
    server->setNrOfRounds(2);
    // 30 s of game time: 900 frames, long enough in real time for the round's end to reach
    // the client before the relaunch drops it.
    server->setTimeBeforeRestartMap(30.0f);
    server->setMaxNrOfPlayers(16);
    server->setNumberOfTickets(1, 3);
    server->setNumberOfTickets(2, 3);
    // A ticket every 0.1 s of bleed for a team that has nowhere to spawn.
    server->setTeamlessTicketLoss(600.0f);
    server->setTicketLostPerMin(1, 6.0f);
    server->setTicketLostPerMin(2, 6.0f);

    LoopbackClient& client = connect("Viper", 2);
    ASSERT_TRUE(run([&] { return joined(client) && server->isGameStarted(); }));
    const std::string listed = server->listPlayers();
    EXPECT_NE(listed.find(" - Viper is remote ip: 127.0.0.1"), std::string::npos) << listed;
    server->applyGameSettings(900, 10, 2, 16);
    server->setSoldierFFRatio(2.0f);
    server->applyGameSettings(900, 10, 2, 16);
    ASSERT_TRUE(
        run([&] { return client.settings.timeLimit == 900 && client.settings.soldierFFRatio == 1.0f; }));

    // The first round: team 2 runs out, team 1 wins, the statistics reach the client.
    ASSERT_NE(playerOf(client), nullptr);
    playerOf(client)->setRoundBulletsFired(77, 12);
    ASSERT_TRUE(run([&] { return server->getGameState() == kv::game::GameState::RoundEnded; }));
    const size_t restartsHeard = client.count(net::RegressionStatusMessage::TypeId);
    EXPECT_EQ(kv::game::scoreManager()->getWinner(), 1);
    const std::string stats = "49 " + std::to_string(client.ownPlayerId) + " 77:12";
    ASSERT_TRUE(run([&] { return !client.statistics.empty(); }));
    EXPECT_EQ(client.statistics, std::vector<std::string>{stats});

    // The restart: state 3 again, the ids checked, then the second round and the relaunch.
    ASSERT_TRUE(run([&] { return client.count(net::RegressionStatusMessage::TypeId) > restartsHeard; }));
    EXPECT_EQ(server->getRoundsLeft(), 1);
    ASSERT_TRUE(run([&] { return !shell.relaunches.empty(); }));
    EXPECT_EQ(shell.relaunches, std::vector<std::string>{"dedicated"});
    EXPECT_TRUE(server->getClients().empty()) << "every client dropped";
    const std::vector<u32> states = client.gameStates;
    std::string heard;
    for (u32 state : states)
        heard += std::to_string(state) + " ";
    EXPECT_TRUE(inOrder(states, {2, 3, 1, 5, 2}))
        << "round over, waiting, running, last round over: " << heard;
}
} // namespace

namespace
{
// A packet of the client's own: the sections the mask names, then their bytes.
std::vector<u8> packetOf(u32 mask, const std::function<void(net::BitStream&)>& sections)
{
    net::BitStream stream(256);
    stream.setMode(net::BitStream::WriteMode);
    stream.writeUInt(mask, 6);
    sections(stream);
    return std::vector<u8>(stream.getBuffer(), stream.getBuffer() + stream.getByteSize());
}

// What only a server sends (ghost updates and removals, events, messages of the server's
// kinds, or a message type nobody sends) is refused before anything of it is read: the
// object stays as it was, the sender is dropped with a log line and the other client plays
// on.
TEST_F(ServerConnectionTest, WhatOnlyAServerSendsIsRefusedAndItsSenderDropped)
{
    start();
    LoopbackClient& good = connect("Good", 1);
    ASSERT_TRUE(run([&] { return joined(good); }));
    world::IObject* jeep =
        server->createReplicatedObject(netBox("Jeep"), Vec3(10.0f, 0.0f, 5.0f), Vec3{}, true, 0);
    ASSERT_NE(jeep, nullptr);
    const u16 jeepId = kv::session::GameServer::networkIdOf(jeep);
    ASSERT_NE(jeepId, 0);
    const bool disabled = jeep->flags & world::ObjectFlags::IsDisabled;

    const auto removal = [jeepId](net::BitStream& s)
    {
        s.writeUInt(1, net::GhostWire::TimeStampBits);
        s.writeUInt(1, net::GhostWire::EntryCountBits);
        s.writeBool(false);
        s.writeUInt(net::GhostWire::KindRemoval, net::GhostWire::KindBits);
        s.writeUInt(jeepId, net::GhostWire::NetworkIdBits);
    };
    struct Case
    {
        const char* name;
        std::vector<u8> packet; // sent raw; empty: the message below goes the usual way
        std::function<void(LoopbackClient&)> post;
    };
    net::DestroyObjectMessage destroy;
    destroy.netId = jeepId;
    const Case cases[] = {
        {"ghost removal", packetOf(0x04, removal), {}},
        {"ghost removal after player actions",
         packetOf(0x05,
                  [&](net::BitStream& s)
                  {
                      s.writeUInt(0, 6); // no actions
                      removal(s);
                  }),
         {}},
        {"event section", packetOf(0x10, [](net::BitStream& s) { s.writeUInt(0, 32); }), {}},
        {"section of no manager", packetOf(0x20, [](net::BitStream& s) { s.writeUInt(0, 32); }), {}},
        {"destroy-object message", {}, [&](LoopbackClient& c) { c.messages().postMessage(destroy); }},
        {"message nobody sends",
         {},
         [](LoopbackClient& c) { c.messages().postMessage(net::ReservedPairMessage{}); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LoopbackClient& bad = connect(c.name, 2);
        ASSERT_TRUE(run([&] { return joined(bad); }));
        const i32 badId = bad.ownPlayerId;
        testsupport::LogCapture log;
        if (c.post)
            c.post(bad);
        else
        {
            ASSERT_EQ(bad.transport->send(c.packet.data(), u32(c.packet.size()), 0), 0u);
            bad.transport->flush();
        }
        ASSERT_TRUE(run([&] { return server->getClients().size() == 1; }));
        EXPECT_EQ(player(badId), nullptr);
        EXPECT_TRUE(log.contains("refused")) << c.name;
        EXPECT_EQ(bool(jeep->flags & world::ObjectFlags::IsDisabled), disabled) << "a removal hides it";
        EXPECT_EQ(jeep->getAbsoluteMatrix()->rows[3].x, 10.0f);
        EXPECT_NE(net::networkableDescriptorManager()->getObject(jeepId), nullptr);
        EXPECT_NE(playerOf(good), nullptr);
        clients.pop_back();
    }
}

// A connect request sent again from a connected address (a duplicate datagram, or one
// forged with its address) is answered with the same accept: the connection stays, and no
// id is left behind that would turn later clients away.
TEST_F(ServerConnectionTest, AResentConnectRequestNeitherCutsOffNorLocksOut)
{
    start();
    nettest::RawPeer peer(server->getBoundPort());
    const auto drive = [this] { server->update(1, Tick); };
    // The next datagram of the type (the server's data packets come too).
    const auto takeOf = [&](u32 type)
    {
        for (int round = 0; round < 50; ++round)
            for (const nettest::Datagram& d : peer.take(1, drive))
                if (nettest::typeOf(d) == type) return d;
        return nettest::Datagram(12, 0);
    };
    const nettest::Datagram request = nettest::connectRequest("", 0);
    peer.send(request);
    const u32 cookie = nettest::cookieOf(takeOf(net::PacketType::ConnectChallenge));
    peer.send(nettest::withCookie(request, cookie));
    const u8 id = takeOf(net::PacketType::ConnectAccept)[7];
    peer.send(nettest::controlPacket(net::PacketType::ConnectConfirm, net::PacketLength::ConnectConfirm, id));
    ASSERT_TRUE(run([&] { return server->getClients().count(id) == 1; }));

    testsupport::LogCapture log;
    for (int i = 0; i < 3; ++i)
    {
        peer.send(request);
        EXPECT_EQ(takeOf(net::PacketType::ConnectAccept)[7], id);
        // The real client confirms any accept it gets.
        peer.send(
            nettest::controlPacket(net::PacketType::ConnectConfirm, net::PacketLength::ConnectConfirm, id));
    }
    runFor(0.3);
    EXPECT_EQ(server->getClients().count(id), 1u);
    EXPECT_FALSE(log.contains("in use"));
    for (const nettest::Datagram& d : peer.drain())
        EXPECT_NE(nettest::typeOf(d), u32(net::PacketType::Disconnect));

    // Later clients join.
    LoopbackClient& second = connect("Second", 2);
    LoopbackClient& third = connect("Third", 1);
    ASSERT_TRUE(run([&] { return joined(second) && joined(third); }));
    EXPECT_EQ(server->getClients().size(), 3u);
    EXPECT_TRUE(second.events.empty());
}

// A team the level does not have is refused: the player keeps his team and nobody hears of
// it; a joining client that asks for one gets the team the balance gives.
TEST_F(ServerConnectionTest, ATeamTheLevelDoesNotHaveIsRefused)
{
    start();
    LoopbackClient& client = connect("Viper", 2);
    LoopbackClient& stranger = connect("Stranger", 255);
    ASSERT_TRUE(run([&] { return joined(client) && joined(stranger); }));
    const i32 strangerTeam = playerOf(stranger)->getTeam();
    EXPECT_TRUE(strangerTeam == 1 || strangerTeam == 2) << strangerTeam;

    runFor(0.3);
    const size_t heard = stranger.count(net::TeamChangeMessage::TypeId);
    testsupport::LogCapture log;
    for (u8 team : {u8(3), u8(255)})
    {
        net::TeamChangeMessage change;
        change.playerId = u8(client.ownPlayerId);
        change.team = team;
        client.messages().postMessage(change);
    }
    runFor(0.5);
    EXPECT_EQ(playerOf(client)->getTeam(), 2);
    EXPECT_EQ(stranger.count(net::TeamChangeMessage::TypeId), heard);
    EXPECT_TRUE(log.contains("asked for team 3"));

    net::TeamChangeMessage change;
    change.playerId = u8(client.ownPlayerId);
    change.team = 1;
    client.messages().postMessage(change);
    ASSERT_TRUE(run([&] { return playerOf(client)->getTeam() == 1; }));
}

// Two players of one address have one voice in a vote.
TEST_F(ServerConnectionTest, PlayersOfOneAddressVoteWithOneVoice)
{
    start();
    LoopbackClient& a = connect("A", 1);
    LoopbackClient& b = connect("B", 1);
    LoopbackClient& target = connect("Target", 1);
    ASSERT_TRUE(run([&] { return joined(a) && joined(b) && joined(target); }));
    for (LoopbackClient* voter : {&a, &b})
    {
        net::PollVoteMessage vote;
        vote.kind = u32(net::PollKind::KickPlayer);
        vote.choice = u8(target.ownPlayerId);
        voter->messages().postMessage(vote);
    }
    runFor(0.5);
    EXPECT_EQ(server->getRequests().polls().poll(net::PollKind::KickPlayer).getVoteCount(), 1u);

    // Loopback addresses each get a voice when the server exempts them.
    server->setMaxPlayersPerAddress(4, true);
    LoopbackClient& c = connect("C", 1);
    ASSERT_TRUE(run([&] { return joined(c); }));
    net::PollVoteMessage vote;
    vote.kind = u32(net::PollKind::KickPlayer);
    vote.choice = u8(target.ownPlayerId);
    c.messages().postMessage(vote);
    runFor(0.5);
    EXPECT_EQ(server->getRequests().polls().poll(net::PollKind::KickPlayer).getVoteCount(), 2u);
}
} // namespace

namespace
{
// A server set to 64 players takes a 33rd; the 65th is refused as the server is full.
TEST_F(ServerConnectionTest, AServerOfSixtyFourPlayersTakesThemAll)
{
    start();
    server->setMaxPlayersPerAddress(80, false);
    server->setMaxNrOfPlayers(64);
    ASSERT_EQ(server->getMaxNrOfPlayers(), 64);
    for (int i = 0; i < 64; ++i)
    {
        // Appended: the optimiser's size checks misread a literal plus a number's text.
        std::string name = "P";
        name += std::to_string(i);
        connect(name, u8(1 + i % 2));
    }
    ASSERT_TRUE(run(
        [&]
        { return std::all_of(clients.begin(), clients.end(), [&](const auto& c) { return joined(*c); }); }));
    EXPECT_EQ(server->getClients().size(), 64u);

    auto late = std::make_unique<LoopbackClient>();
    EXPECT_FALSE(late->connect(server->getBoundPort(), "Late", 1, server->getJoinValidationWords()))
        << "the 65th is turned away";
}
} // namespace
