// A client joins a server over loopback: two stream sets with real net message managers on a
// NetServer and a NetClient. The server labels the connection, checks the client's masked
// file values, sends the game description in its fixed order and answers the client's
// ready message with the clock; a client with other files is sent away with reason 27.
#include "LoopbackStreamSets.h"

#include "net/replication/JoinSequence.h"
#include "net/replication/NetMessageManager.h"
#include "net/replication/NetStreamConnection.h"

#include <memory>

using namespace nettest;

namespace
{
// The server side of the test's own game: one client, whose player has id 3.
struct TestServer
{
    // Passed as the sender's player for every message, so requests are bound to 3 whatever id they
    // carry.
    static constexpr i32 PlayerId = 3;
    // The client asks for CTLanT1 in join, so this maximum is what its type is lowered to.
    static constexpr i32 MaxConnectionType = CTCable256Kbps;

    void handle(NetMessage& m)
    {
        // Recorded before binding, so the list also shows messages that are then dropped.
        received.push_back(m.getTypeId());
        if (!bindRequestToSender(m, PlayerId)) return;
        NetMessageManager& out = messagesOf(*link);
        switch (m.getTypeId())
        {
        case ConnectionTypeMessage::TypeId:
            applyConnectionType(*link, static_cast<ConnectionTypeMessage&>(m).connectionType,
                                MaxConnectionType);
            break;
        case FileCheckMessage::TypeId:
            // The key comes from the link's own connection name, the one its label carried to the
            // client. The game description is posted only after a match, so a client that fails
            // the check learns nothing of the game.
            if (!static_cast<FileCheckMessage&>(m).matches(files, connectionKey(link->getConnectionName())))
                disconnectReason = FileCheckFailedReason;
            else
                postGameDescription(out, description);
            break;
        case ClientReadyMessage::TypeId:
        {
            ClockSyncMessage clock;
            // This value has an exact float form, so the test can compare the received clock with
            // ==.
            clock.clock = 754.25f;
            out.postMessage(clock);
            break;
        }
        default:
            break;
        }
    }

    NetStreamConnection* link = nullptr;
    FileCheckValues files{{0xAAAA0001, 0xBBBB0002, 0xCCCC0003}};
    GameDescription description;
    std::vector<u32> received;
    // 0 means the client was not sent away; any other value ends the loop in join.
    u32 disconnectReason = 0;
};

// The client side of the test's own game.
struct TestClient
{
    // The client's answers drive the join: the label is answered with the masked file values, and
    // the global object ids with the ready message that brings the clock. Other messages are just
    // stored. Every type is noted first, even one this side does not act on.
    void handle(NetMessage& m)
    {
        order.push_back(m.getTypeId());
        if (!clientHandlesType(m.getTypeId())) return;
        NetMessageManager& out = messagesOf(*link);
        switch (m.getTypeId())
        {
        case ConnectionLabelMessage::TypeId:
            out.postMessage(answerConnectionLabel(static_cast<ConnectionLabelMessage&>(m), files));
            break;
        case MapListEntryMessage::TypeId:
            // The text is copied into a string because pump destroys the message as soon as the
            // handler returns.
            mapList.push_back(static_cast<MapListEntryMessage&>(m).levelName);
            break;
        case WelcomeLineMessage::TypeId:
            welcome.push_back(static_cast<WelcomeLineMessage&>(m).line);
            break;
        case ServerInfoMessage::TypeId:
            level = static_cast<ServerInfoMessage&>(m).levelName;
            break;
        case ClientIdMessage::TypeId:
            clientId = static_cast<ClientIdMessage&>(m).clientIdText;
            break;
        case GlobalObjectIdsMessage::TypeId:
            out.postMessage(ClientReadyMessage());
            break;
        case ClockSyncMessage::TypeId:
            clock = static_cast<ClockSyncMessage&>(m).clock;
            break;
        default:
            break;
        }
    }

    NetStreamConnection* link = nullptr;
    FileCheckValues files{{0xAAAA0001, 0xBBBB0002, 0xCCCC0003}};
    std::vector<u32> order;
    std::vector<std::string> mapList;
    std::vector<std::string> welcome;
    std::string level;
    std::string clientId;
    // Negative means that no clock has arrived yet, which is what join waits on.
    f32 clock = -1.0f;
};

class JoinSequenceLoopbackTest : public LoopbackStreamSetTest
{
protected:
    void SetUp() override
    {
        registerNetMessageTypes();
        LoopbackStreamSetTest::SetUp();
        // These are plain pointers to links the base fixture owns, so they can be set only after
        // its SetUp has made them, and they dangle once TearDown has reset the links.
        serverSide.link = serverLink.get();
        clientSide.link = clientLink.get();
    }

    // One packet each way, the delivery reports relayed and the messages handled.
    void exchange()
    {
        ASSERT_NO_FATAL_FAILURE(clientToServer());
        ASSERT_NO_FATAL_FAILURE(serverToClient());
        ASSERT_NO_FATAL_FAILURE(relayDeliveries());
        // Handling comes after both transfers, so an answer posted here leaves in the next round.
        // A full join therefore takes several calls.
        pump(*serverLink, [&](NetMessage& m) { serverSide.handle(m); });
        pump(*clientLink, [&](NetMessage& m) { clientSide.handle(m); });
    }
    // Takes each message off the queue until there are none left. The popped message belongs to
    // this loop, which destroys it after handling, so a handler must not keep a pointer to it.
    template <class Handle> static void pump(NetStreamConnection& link, Handle handle)
    {
        while (NetMessage* m = messagesOf(link).popIncomingMessage())
        {
            m->onSent(0, link.getConnection());
            handle(*m);
            destroyNetMessage(m);
        }
    }
    // Runs the join until the client has its clock or the server sent it away.
    void join()
    {
        // The name has to exist before the label is made from it, since both sides derive the key
        // for the file check from that name.
        serverLink->createConnectionName();
        ASSERT_TRUE(messagesOf(*serverLink).postMessage(makeConnectionLabel(*serverLink)));
        ConnectionTypeMessage type;
        type.connectionType = CTLanT1;
        ASSERT_TRUE(messagesOf(*clientLink).postMessage(type));
        // The limit of 60 rounds keeps a stuck join from hanging; the test's own expectations then
        // fail. The fatal failure check is needed because an ASSERT inside exchange returns from
        // exchange alone.
        for (int round = 0; round < 60 && clientSide.clock < 0 && !serverSide.disconnectReason; ++round)
            ASSERT_NO_FATAL_FAILURE(exchange());
    }

    // Built with the fixture, before SetUp runs, so the factory is already installed when the base
    // class makes the stream sets. Without it messagesOf would have no real message manager to
    // return.
    MessageManagersOnly managers;
    TestServer serverSide;
    TestClient clientSide;
};

TEST_F(JoinSequenceLoopbackTest, TheClientLearnsTheGameInTheFixedOrder)
{
    GameDescription& d = serverSide.description;
    copyFixedText(d.serverInfo.levelName, ServerInfoMessage::TextBytes, "Harbour");
    d.clientIdText = makeClientIdText("kv", u32(connectionId));
    d.mapList = {"Harbour", "Dunes", "Ridge"};
    d.objects.resize(2);
    d.objects[0].netId = 40;
    d.objects[1].netId = 41;
    PlayerInGame walker;
    walker.info.playerId = 1;
    walker.info.team = 1;
    walker.info.setName("Walker");
    // The driver is a copy, so he shares the team and the name Walker. He differs in his id and in
    // sitting in the second object, net id 41.
    PlayerInGame driver = walker;
    driver.info.playerId = 2;
    driver.vehicleNetId = 41;
    d.players = {walker, driver};
    d.globalIds.spawnPointManagerNetId = 1;
    d.gameState = 1;
    d.welcomeLines = {"Welcome", "Play fair"};
    // The row of the type the client ends up with, not of the LAN type it asks for.
    ConnectionTypeRow lan = connectionTypeRow(CTCable256Kbps);
    ASSERT_NO_FATAL_FAILURE(join());

    // The label, 20, comes first and the clock, 4, last, as the answer to the ready message.
    // Between them is the description, whose repeats follow its contents: 19 three times for the
    // three maps, and pairs for the two objects, two players and two welcome lines.
    const std::vector<u32> expected = {20, 54, 55, 19, 19, 19, 7,  7,  8,  42, 57,
                                       8,  42, 57, 10, 52, 36, 23, 23, 22, 4};
    EXPECT_EQ(clientSide.order, expected);
    // The connection type, the masked file check and the ready message, in the order the client
    // sends them.
    EXPECT_EQ(serverSide.received, (std::vector<u32>{15, 21, 53}));
    EXPECT_EQ(serverSide.disconnectReason, 0u);
    EXPECT_EQ(clientSide.level, "Harbour");
    EXPECT_EQ(clientSide.clientId, "kv_ClientID_" + std::to_string(connectionId));
    EXPECT_EQ(clientSide.mapList, d.mapList);
    EXPECT_EQ(clientSide.welcome, d.welcomeLines);
    EXPECT_EQ(clientSide.clock, 754.25f);
    // The LAN client was lowered to the server's best type and given its rate and size.
    EXPECT_EQ(serverLink->getConnectionType(), i32(CTCable256Kbps));
    EXPECT_EQ(serverLink->packetRate, i32(lan.serverPacketsPerSecond));
    EXPECT_EQ(serverLink->packetSizeBytes, i32(lan.serverPacketBytes));
}

TEST_F(JoinSequenceLoopbackTest, AClientWithOtherFilesIsSentAway)
{
    // One changed bit in one of the three values is enough to fail the check.
    clientSide.files.values[1] ^= 1;
    ASSERT_NO_FATAL_FAILURE(join());
    EXPECT_EQ(serverSide.disconnectReason, FileCheckFailedReason);
    EXPECT_EQ(clientSide.order, (std::vector<u32>{20}));
    // Nothing is left waiting either, so no part of the description was posted for this client.
    EXPECT_EQ(messagesOf(*serverLink).getOutgoingCount(), 0u);
}
} // namespace
