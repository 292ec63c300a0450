// A game client made by class id joins a server over loopback: a real NetServer and a stand-in
// for the game server that speaks the join sequence of the replication layer (label, file
// check, game description, the client's own player, ready, clock) and relays chat and radio
// back. The client's player id equals its connection id; its chat and radio come back as
// "name: text" and the team radio display.
#include "io/NetworkSettings.h"

#include "ClientTestSupport.h"
#include "session/SessionModule.h"

#include "foundation/SharedHelpers.h"
#include "game/GameTexts.h"
#include "game/KVPlayer.h"
#include "net/BitStream.h"
#include "net/NetServer.h"
#include "net/SocketLayer.h"
#include "net/replication/ChatManager.h"
#include "net/replication/JoinSequence.h"
#include "net/replication/NetMessageManager.h"
#include "net/replication/VoteMessages.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <memory>

using namespace clienttest;

namespace
{
using Calls = std::vector<std::string>;

// The game server's side of one client, as the join sequence and the relays need it.
class StandInServer
{
public:
    // A constructor cannot return an error, so the result of start() is kept in started, which a
    // test must check before it connects. Port 0 asks the system for a free port; port() then
    // tells which one it was.
    explicit StandInServer(bool secure = false)
    {
        server = new net::NetServer;
        server->setSecureMode(secure);
        started = server->start("127.0.0.1", 0, true) == 0;
    }
    // The link is dropped first, while the server still runs. The server is given up through
    // release() and not with delete.
    ~StandInServer()
    {
        link.reset();
        server->stop();
        server->release();
    }
    u16 port() { return server->getBoundPort(); }
    // A packet of the test's own to the client.
    void sendRaw(const u8* bytes, u32 size)
    {
        // The bytes go past the link, so no packet header or section is written around them.
        // connectionId must already be set, so a test has to pump until the client has been
        // accepted.
        server->send(connectionId, bytes, size, 0);
        server->flush(connectionId);
    }

    // Takes what arrived, answers it and sends the server's packet.
    void pump(kv::session::GameClient& client)
    {
        u8 buffer[net::MaxPayloadSize];
        u32 size = 0;
        i32 from = -1;
        // One call takes at most 64 events, so steady traffic cannot keep it from reaching the
        // sending half below. An empty queue ends the loop earlier.
        for (int i = 0; i < 64; ++i)
        {
            const u32 result = server->receive(from, buffer, sizeof buffer, size);
            if (result == net::NetNothingToReceive) break;
            // A new connection makes the link. The result is then not NetDone, so the next line
            // goes on to the next event without reading the buffer.
            if (result == net::NetConnected) accept(from);
            if (result != net::NetDone || !link || from != connectionId) continue;
            // The order matters: the payload is loaded, then the header is read, then the sections
            // that fill the message and chat queues. A packet that fails at one of these steps is
            // dropped and the loop carries on.
            if (!link->readStream->load(buffer, size) || !link->readPacketHeader() || !link->readSections())
                continue;
            // A popped message belongs to this loop, which has to destroy it after handling. The
            // queue is emptied for each packet before the next one is loaded.
            while (net::NetMessage* m = messages().popIncomingMessage())
            {
                handle(*m, client);
                net::destroyNetMessage(m);
            }
            while (net::ChatMessage* line = chat().popIncomingChat())
            {
                // The list of recipients holds just the sender's own chat manager, so the line
                // returns to the client that sent it. Sender and team come from what the server
                // knows, not from the line.
                net::ChatRecipient everyone{&chat(), team};
                net::relayChatLine(*line, connectionId, team, {&everyone, 1});
                net::destroyNetMessage(line);
            }
        }
        if (!link) return;
        bool delivered = false;
        // The link learns what became of its earlier packets before transmit() writes the next
        // one.
        while (server->popDelivery(connectionId, delivered))
            link->notifyPacketDelivery(&delivered);
        link->transmit();
        // With nothing written there is nothing to send, and no empty packet goes out.
        if (!link->writeStream->getByteSize()) return;
        server->sendBitStream(connectionId, link->writeStream, 0);
        server->flush(connectionId);
    }

    bool started = false;
    // Stays -1 until accept(), so a test can use connectionId >= 0 as the sign that a client has
    // linked.
    i32 connectionId = -1;
    // Also tells whether the client has a player: 0 until its PlayerInfoMessage arrives, see
    // handle().
    i32 team = 0;
    // Type ids in the order of arrival, including messages that bindRequestToSender then turns
    // down.
    std::vector<u32> received;
    bool fileCheckPassed = false;
    std::vector<std::string> log;
    // Filled by the test and posted once the file check has passed, so it has to be complete by
    // then.
    net::GameDescription description;

private:
    // Needs a link. pump() comes here after its check for one, and accept() after making it.
    net::NetMessageManager& messages()
    {
        return *static_cast<net::NetMessageManager*>(link->netMessageManager);
    }
    net::ChatManager& chat() { return *static_cast<net::ChatManager*>(link->chatManager); }

    // The connection id and name are set before the label is made, because the label is built from
    // the link. The label is only queued here; the same pump() sends it when it reaches
    // transmit().
    void accept(i32 id)
    {
        connectionId = id;
        link = kv::session::makeStreamConnection(net::LinkSide::Server);
        link->setConnection(u32(id));
        link->createConnectionName();
        messages().postMessage(net::makeConnectionLabel(*link));
    }

    void handle(net::NetMessage& m, kv::session::GameClient& client)
    {
        received.push_back(m.getTypeId());
        // Before the client has named a team it has no player, so its requests are bound to -1;
        // afterwards they are bound to its connection id.
        const i32 playerId = team ? connectionId : -1;
        if (!net::bindRequestToSender(m, playerId)) return;
        switch (m.getTypeId())
        {
        case net::ConnectionTypeMessage::TypeId:
            net::applyConnectionType(*link, static_cast<net::ConnectionTypeMessage&>(m).connectionType,
                                     net::CTLanT1);
            break;
        case net::FileCheckMessage::TypeId:
            // The expected values are taken straight from the client, which lives in the same
            // process. The key comes from the connection name, so the name must be set before the
            // check arrives.
            fileCheckPassed = static_cast<net::FileCheckMessage&>(m).matches(
                client.getFileCheckValues(), net::connectionKey(link->getConnectionName()));
            if (fileCheckPassed) net::postGameDescription(messages(), description);
            break;
        case net::PlayerInfoMessage::TypeId:
        {
            auto& request = static_cast<net::PlayerInfoMessage&>(m);
            // Stored before the answer is posted; later requests are bound to the player because
            // this is no longer 0.
            team = request.team;
            // The answer repeats the name and team of the request, but the id is the server's
            // choice: the connection id, cut to eight bits.
            net::PlayerInfoMessage own;
            own.playerId = u8(connectionId);
            own.team = request.team;
            own.known = false;
            own.setName(request.name);
            messages().postMessage(own);
            log.push_back(formatString("Player %s joined the game on team %d", request.name, request.team));
            break;
        }
        case net::ClientReadyMessage::TypeId:
        {
            // The clock answers the ready message, so it is the last step of the join. 12.5 has an
            // exact binary form, which lets the test compare it with == after the trip.
            net::ClockSyncMessage clock;
            clock.clock = 12.5f;
            messages().postMessage(clock);
            break;
        }
        case net::RadioChatMessage::TypeId:
            messages().postMessage(m);
            break;
        default:
            break;
        }
    }

    net::NetServer* server = nullptr;
    std::unique_ptr<net::NetStreamConnection> link;
};

class ClientJoinLoopbackTest : public ClientFixture
{
protected:
    // The socket layer must be up and the real transport chosen before a test connects. The empty
    // Init.con is enough to make Harbour a level the client can load.
    ClientJoinLoopbackTest()
    {
        net::socketLayer->startup();
        platform.useRealTransport = true;
        writeData("Kv2031/Levels/Harbour/Init.con", "\n");
    }
    // The client disconnects while the sockets still exist; the shutdown balances the startup in
    // the constructor.
    ~ClientJoinLoopbackTest() override
    {
        client->disconnect(1);
        net::socketLayer->shutdown();
    }

    // Frames of the client and the server until the condition holds (bounded).
    template <class Done> bool runUntil(StandInServer& server, Done done)
    {
        // The condition is asked before each frame, so one that already holds costs none. The
        // sleeps alone make a failing wait last about 3 seconds (1500 times 2 ms), while the
        // client is told that 50 seconds have passed.
        for (int frame = 0; frame < 1500 && !done(); ++frame)
        {
            client->update(1, 1.0f / 30.0f);
            server.pump(*client);
            sleepMilliseconds(2);
        }
        // Asked once more, since the last allowed frame may have been the one that fulfilled it.
        return done();
    }
};

TEST_F(ClientJoinLoopbackTest, TheClientJoinsTalksAndItsPlayerIdIsItsConnectionId)
{
    StandInServer server;
    ASSERT_TRUE(server.started);
    net::GameDescription& d = server.description;
    net::copyFixedText(d.serverInfo.levelName, net::ServerInfoMessage::TextBytes, "Harbour");
    // Must equal the client's own checksum, or the client leaves after loading the level.
    d.serverInfo.setting2 = kv::game::computeTemplateNameChecksum();
    d.serverInfo.timeLimit = 900;
    d.mapList = {"Harbour", "Dunes"};
    net::PlayerInGame hawk;
    hawk.info.playerId = 200;
    hawk.info.team = 1;
    hawk.info.setName("Hawk");
    d.players = {hawk};
    d.gameState = 1;
    d.welcomeLines = {"Welcome"};
    d.settings.externalViews = true;
    d.settings.timeLimit = 900;

    ASSERT_EQ(client->connect("127.0.0.1", server.port(), "", 5.0f), kv::session::ConnectOk);
    // Takes the connection event and thereby sets connectionId. The client id text contains that
    // id, so it can be filled in only now, and must be before a later pump posts the description.
    server.pump(*client);
    d.clientIdText = net::makeClientIdText("kv", u32(server.connectionId));
    // createPlayer() waits for the server's answer on this same thread. The hook lets the server
    // run during that wait. It is taken away afterwards because it refers to the local server.
    platform.whilePaused = [&]
    {
        server.pump(*client);
        sleepMilliseconds(2);
    };
    const i32 playerId = client->createPlayer("Viper", 2, nullptr, Vec3{}, false);
    platform.whilePaused = nullptr;
    // Rules out that the ids below agree merely because nobody connected.
    ASSERT_GE(server.connectionId, 0);
    EXPECT_EQ(playerId, server.connectionId);
    ASSERT_TRUE(runUntil(server, [&] { return client->isJoined(); }));

    // Label, check, description, the own player, ready and clock.
    EXPECT_TRUE(server.fileCheckPassed);
    // Checks that these types arrived, not in which order.
    for (u32 type : {15u, 8u, 21u, 17u, 53u})
        EXPECT_NE(std::find(server.received.begin(), server.received.end(), type), server.received.end())
            << type;
    EXPECT_EQ(server.log, Calls{"Player Viper joined the game on team 2"});
    EXPECT_EQ(client->getGameLevelPath(), "Kv2031/Levels/Harbour/");
    EXPECT_EQ(client->getClientId(), "kv_ClientID_" + std::to_string(server.connectionId));
    EXPECT_EQ(client->getSession().mapList, d.mapList);
    EXPECT_EQ(client->getTimeLimit(), 900u);
    EXPECT_EQ(client->getGameTime(), 12.5);
    ASSERT_NE(client->findPlayer(200), nullptr);
    EXPECT_EQ(client->findPlayer(200)->getName(), "Hawk");
    EXPECT_EQ(local()->getTeam(), 2);
    EXPECT_EQ(menu.with("welcome"), Calls{"welcome 0 Welcome"});
    EXPECT_EQ(*client->getStateName(), "Connected");

    client->sendChat("hello");
    client->sendTeamRadio(5);
    // Chat and radio travel through different managers and need not return in the same frame, so
    // the wait is for both.
    ASSERT_TRUE(runUntil(
        server, [&] { return menu.with("team radio").size() == 1 && menu.with("message 4").size() == 1; }));
    EXPECT_EQ(menu.with("message 4"), Calls{"message 4 Viper: hello"});
    EXPECT_EQ(menu.with("team radio"), Calls{"team radio 5 Viper"});
    EXPECT_EQ(history(4), "Viper: hello");
}
} // namespace

namespace
{
// game.secureConnections puts the client's transport into secure mode: it links with a
// secure server and with no plain one.
TEST_F(ClientJoinLoopbackTest, SecureConnectionsLinkOnlyWithASecureServer)
{
    // The setting outlives the test, so it is reset by a destructor, which also runs when an
    // ASSERT leaves the test early.
    struct Restore
    {
        ~Restore() { kv::session::secureConnections() = false; }
    } restore;
    line("game.secureConnections 1");
    ASSERT_TRUE(kv::session::secureConnections());
    {
        StandInServer plain;
        ASSERT_TRUE(plain.started);
        EXPECT_NE(client->connect("127.0.0.1", plain.port(), "", 1.5f), kv::session::ConnectOk);
    }
    StandInServer secure(true);
    ASSERT_TRUE(secure.started);
    ASSERT_EQ(client->connect("127.0.0.1", secure.port(), "", 5.0f), kv::session::ConnectOk);
    // The server notices the new client only when it is pumped.
    secure.pump(*client);
    EXPECT_GE(secure.connectionId, 0);
}

TEST_F(ClientJoinLoopbackTest, AClientWithOtherTemplatesLeavesAfterLoadingTheLevel)
{
    StandInServer server;
    ASSERT_TRUE(server.started);
    net::copyFixedText(server.description.serverInfo.levelName, net::ServerInfoMessage::TextBytes, "Harbour");
    // The sum is cut to eight bits: 255 becomes 0, which still differs from the client's value.
    server.description.serverInfo.setting2 = u8(kv::game::computeTemplateNameChecksum() + 1);
    ASSERT_EQ(client->connect("127.0.0.1", server.port(), "", 5.0f), kv::session::ConnectOk);
    ASSERT_TRUE(runUntil(server, [&] { return client->getConnection() == nullptr; }));
    // The path is empty again although the briefing below shows that the level had been reached.
    EXPECT_EQ(client->getGameLevelPath(), "");
    EXPECT_EQ(menu.with("briefing"), Calls{"briefing Kv2031/Levels/Harbour/"});
    EXPECT_EQ(menu.with("page"), Calls{"page 7"});
}
} // namespace

namespace
{
// A server that sends what only a client sends (player actions, which would drive the local
// player) is refused at the stream set, and the client leaves it.
TEST_F(ClientJoinLoopbackTest, AServerThatSendsPlayerActionsIsLeft)
{
    StandInServer server;
    ASSERT_TRUE(server.started);
    ASSERT_EQ(client->connect("127.0.0.1", server.port(), "", 5.0f), kv::session::ConnectOk);
    ASSERT_TRUE(runUntil(server, [&] { return server.connectionId >= 0; }));
    const u8 actions[] = {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    server.sendRaw(actions, sizeof actions);
    // The capture can start after the send, because the client does not read the packet until
    // runUntil() updates it.
    testsupport::LogCapture log;
    ASSERT_TRUE(runUntil(server, [&] { return client->getConnection() == nullptr; }));
    EXPECT_TRUE(log.contains("refused"));
}
} // namespace

namespace
{
// The program's own probe: a server that starts listening answers it, and an address that
// cannot be probed ends the wait at once.
TEST(ClientWaitProbe, TheProgramsProbeWaitsForARealServerToAnswer)
{
    using kv::session::IServerWaitProbe;
    // There is no fixture here, so the test starts the socket layer itself and shuts it down at
    // its end.
    ASSERT_TRUE(net::socketLayer->startup());
    auto* server = new net::NetServer;
    ASSERT_EQ(server->start("127.0.0.1", 0, false), 0u);
    const std::string address = "127.0.0.1:" + std::to_string(server->getBoundPort());

    std::unique_ptr<IServerWaitProbe> probe(kv::session::clientPlatform().createWaitProbe());
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->step(1.0f), IServerWaitProbe::Idle) << "not started";
    ASSERT_TRUE(probe->start(address, 180.0f));
    EXPECT_EQ(probe->step(16.0f), IServerWaitProbe::Waiting) << "the first probe goes out";
    IServerWaitProbe::Result last = IServerWaitProbe::Waiting;
    // The steps pass no time, so the wait cannot run out here; the 500 rounds are the bound. The
    // server has to be updated in between, as it answers from this thread.
    for (int round = 0; round < 500 && last == IServerWaitProbe::Waiting; ++round)
    {
        i32 id = -1;
        server->update(id);
        last = probe->step(0.0f);
        sleepMilliseconds(1);
    }
    EXPECT_EQ(last, IServerWaitProbe::Answered);

    std::unique_ptr<IServerWaitProbe> nowhere(kv::session::clientPlatform().createWaitProbe());
    EXPECT_FALSE(nowhere->start("not an address", 180.0f));
    // The failed start is remembered: the step reports SendFailed, not the Idle of a probe that
    // was never started.
    EXPECT_EQ(nowhere->step(1.0f), IServerWaitProbe::SendFailed);

    server->stop();
    server->release();
    net::socketLayer->shutdown();
}
} // namespace
