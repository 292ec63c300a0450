// The server's rules around a client's join: the masked file check, taking a connection
// type, balancing the clients' packet rates within the bandwidth, and binding a client's
// requests to the sender's own player.
#include "net/replication/JoinSequence.h"
#include "net/replication/NetStreamConnection.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>

using namespace vesk::tyr3;
using namespace vesk::tyr3::net;

namespace
{
// Each file value goes out XORed with the key, so a value of 0 travels as the key itself, which is
// why the third check equals it. The receiver needs the same key and the same values to get a
// match.
TEST(JoinRulesTest, FileCheckValuesAreMaskedWithTheConnectionNamesKey)
{
    ConnectionLabelMessage label;
    // Ten bytes are the nine letters and the terminating null.
    std::memcpy(label.connectionName, "abcdefghi", 10);
    const u32 key = connectionKey(label.connectionName);
    // The key is the first four characters with the first in the lowest byte, here 0x64636261. The
    // letters from e on have no part in it.
    EXPECT_EQ(key, u32('a') | u32('b') << 8 | u32('c') << 16 | u32('d') << 24);

    const FileCheckValues own{{0x11111111, 0xDEADBEEF, 0}};
    const FileCheckMessage check = answerConnectionLabel(label, own);
    EXPECT_EQ(check.checks[0], 0x11111111u ^ key);
    EXPECT_EQ(check.checks[2], key);
    EXPECT_TRUE(check.matches(own, key));
    EXPECT_FALSE(check.matches(own, key ^ 1));
    // Changes one value at a time, so a comparison that left out one of the three would be caught.
    for (u32 i = 0; i < 3; ++i)
    {
        FileCheckValues other = own;
        other.values[i] ^= 0x100;
        EXPECT_FALSE(check.matches(other, key)) << i;
    }
}

// The type rows are shared by the whole test program, so SetUp saves each one before overwriting
// it and TearDown puts it back. Without that, later tests would run with these made-up rates.
class ConnectionTypeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (i32 t = 0; t < CTNumTypes; ++t)
        {
            saved[size_t(t)] = connectionTypeRow(t);
            ConnectionTypeRow row;
            // Rate and size both depend on the type, so the result shows which row was applied:
            // type 3 gives 13 packets a second of 600 bytes.
            row.serverPacketsPerSecond = u32(10 + t);
            row.serverPacketBytes = u32(300 + 100 * t);
            setConnectionTypeRow(t, row);
        }
    }
    void TearDown() override
    {
        for (i32 t = 0; t < CTNumTypes; ++t)
            setConnectionTypeRow(t, saved[size_t(t)]);
    }
    std::array<ConnectionTypeRow, CTNumTypes> saved;
};

TEST_F(ConnectionTypeTest, ATypeIsLoweredToTheServersMaximumAndItsRowApplied)
{
    struct Row
    {
        u32 sent;
        i32 maxType;
        bool taken;
        i32 type;
    };
    // Type 5 with a maximum of 3 becomes 3, while 2 under a maximum of 5 stays 2. Types 6 and 7
    // are refused outright and not lowered to 5.
    for (const Row& r : {Row{2, 5, true, 2}, Row{5, 3, true, 3}, Row{3, 3, true, 3}, Row{0, 5, true, 0},
                         Row{6, 5, false, 0}, Row{7, 5, false, 0}})
    {
        SCOPED_TRACE(r.sent);
        NetStreamConnection link(LinkSide::Server);
        testsupport::LogCapture log;
        EXPECT_EQ(applyConnectionType(link, r.sent, r.maxType), r.taken);
        EXPECT_EQ(link.getConnectionType(), r.type);
        if (r.taken)
        {
            EXPECT_EQ(link.packetRate, 10 + r.type);
            EXPECT_EQ(link.packetSizeBytes, 300 + 100 * r.type);
        }
        else
        {
            // A refused type leaves the link as it was built, with its default rate and type 0.
            EXPECT_EQ(link.packetRate, NetStreamConnection::DefaultPacketRate);
            EXPECT_TRUE(log.contains("Refused connection type"));
        }
    }
}

TEST(JoinRulesTest, PacketRatesAreBalancedWithinTheBandwidth)
{
    struct Client
    {
        i32 rate;
        i32 size;
    };
    struct Row
    {
        const char* name;
        u32 limit;
        std::vector<Client> before;
        std::vector<Client> after;
        // Indices into before of the clients whose rate was lowered, in the order they are
        // returned. A client that just gets smaller packets is not among them.
        std::vector<size_t> told;
    };
    // Each client's share is the limit divided by the number of clients, and its packet size
    // becomes share / rate. With 40000 for two clients the share is 20000, and at 20 a second that
    // is 1000 bytes. With 10400 it is 5200 / 20 = 260, so the rate drops to 15 and the size stays
    // 1400. In the last row the share is 10000: 30 a second gives 333 bytes, and the client using
    // 10 * 500 = 5000 is not raised.
    const std::vector<Row> rows = {
        {"no limit", 0, {{20, 1400}, {20, 1400}}, {{20, 1400}, {20, 1400}}, {}},
        {"within the limit", 56000, {{20, 1400}, {20, 1400}}, {{20, 1400}, {20, 1400}}, {}},
        {"smaller packets", 40000, {{20, 1400}, {20, 1400}}, {{20, 1000}, {20, 1000}}, {}},
        {"share / rate of exactly 260 lowers the rate",
         10400,
         {{20, 1400}, {20, 1400}},
         {{15, 1400}, {15, 1400}},
         {0, 1}},
        {"not below 10",
         2000,
         {{12, 1400}, {10, 1400}, {11, 300}},
         {{10, 1400}, {10, 1400}, {10, 300}},
         {0, 2}},
        {"a client within its share keeps its rate",
         30000,
         {{20, 1400}, {10, 500}, {30, 1400}},
         {{20, 500}, {10, 500}, {30, 333}},
         {}},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        // The links are owned here and clients holds plain pointers to them. These stay valid
        // while the vector grows, because each link has its own allocation.
        std::vector<std::unique_ptr<NetStreamConnection>> links;
        std::vector<NetStreamConnection*> clients;
        for (const Client& c : r.before)
        {
            links.push_back(std::make_unique<NetStreamConnection>(LinkSide::Server));
            links.back()->packetRate = c.rate;
            links.back()->packetSizeBytes = c.size;
            clients.push_back(links.back().get());
        }
        const std::vector<NetStreamConnection*> lowered = balancePacketRates(clients, r.limit);
        std::vector<size_t> told;
        for (NetStreamConnection* l : lowered)
            told.push_back(size_t(std::find(clients.begin(), clients.end(), l) - clients.begin()));
        EXPECT_EQ(told, r.told);
        for (size_t i = 0; i < clients.size(); ++i)
        {
            EXPECT_EQ(clients[i]->packetRate, r.after[i].rate) << i;
            EXPECT_EQ(clients[i]->packetSizeBytes, r.after[i].size) << i;
        }
    }
}

TEST(JoinRulesTest, EachSideActsOnItsOwnTypes)
{
    registerNetMessageTypes();
    struct Row
    {
        u32 type;
        bool server;
        bool client;
    };
    // Types 8 and 39 go both ways. Numbers such as 64 and 200 are simply answered with false on
    // both sides.
    for (const Row& r : {Row{4, false, true}, Row{8, true, true}, Row{14, false, false}, Row{15, true, false},
                         Row{21, true, false}, Row{37, false, false}, Row{39, true, true},
                         Row{53, true, false}, Row{56, false, false}, Row{62, true, false},
                         Row{63, false, false}, Row{64, false, false}, Row{200, false, false}})
    {
        EXPECT_EQ(serverHandlesType(r.type), r.server) << r.type;
        EXPECT_EQ(clientHandlesType(r.type), r.client) << r.type;
    }
}

TEST(JoinRulesTest, RequestsSpeakForTheSendersOwnPlayer)
{
    registerNetMessageTypes();
    PlayerNameChangeMessage name;
    // The newline, the tab and the 0x7F character are taken out of the name while it is bound,
    // which leaves abc.
    name.setName("a\nb\tc\x7f");
    // The message claims player 9, but the sender's own player 4 is written over it. The other
    // fields, such as the team or the vehicle's net id, pass through unchanged.
    name.playerId = 9;
    EXPECT_TRUE(bindRequestToSender(name, 4));
    EXPECT_EQ(name.playerId, 4);
    EXPECT_STREQ(name.name, "abc");

    TeamChangeMessage team;
    team.playerId = 9, team.team = 2;
    EXPECT_TRUE(bindRequestToSender(team, 4));
    EXPECT_EQ(team.playerId, 4);
    EXPECT_EQ(team.team, 2);

    VehicleRequestMessage request;
    request.playerId = 9, request.netId = 321;
    EXPECT_TRUE(bindRequestToSender(request, 4));
    EXPECT_EQ(request.playerId, 4);
    EXPECT_EQ(request.netId, 321);

    PlayerCreatedAckMessage ack;
    ack.value = 9;
    EXPECT_TRUE(bindRequestToSender(ack, 4));
    EXPECT_EQ(ack.value, 4);

    SpawnSelectionMessage spawn;
    spawn.spawnGroup = 3, spawn.kit = 2;
    EXPECT_TRUE(bindRequestToSender(spawn, 4));
    EXPECT_EQ(spawn.spawnGroup, 3);

    // Without a player of its own a connection can ask nothing for a player.
    for (NetMessage* m : std::initializer_list<NetMessage*>{&name, &team, &request, &ack})
        EXPECT_FALSE(bindRequestToSender(*m, -1)) << m->getTypeId();

    // Types the server does not act on are dropped.
    KillMessage kill;
    ClockSyncMessage clock;
    EnterVehicleMessage enter;
    for (NetMessage* m : std::initializer_list<NetMessage*>{&kill, &clock, &enter})
        EXPECT_FALSE(bindRequestToSender(*m, 4)) << m->getTypeId();
}

// A joining client has no player yet, so its player info is accepted with -1, where the other
// player requests are refused. What it claims about ids, objects, spawn group or being a bot is
// reset to zero or false before the server uses it.
TEST(JoinRulesTest, AJoiningClientsPlayerInfoKeepsOnlyNameAndTeam)
{
    registerNetMessageTypes();
    PlayerInfoMessage info;
    info.team = 2, info.spawnGroup = 5, info.known = true, info.playerId = 200, info.playerNumber = 7;
    info.secondaryObjectNetId = 1, info.controlObjectNetId = 2, info.extraObjectNetId = 3, info.isBot = true;
    info.setName("Player.create\nx");
    EXPECT_TRUE(bindRequestToSender(info, -1));
    EXPECT_EQ(info.team, 2);
    EXPECT_STREQ(info.name, "Player.createx");
    EXPECT_FALSE(info.known);
    EXPECT_EQ(info.playerId, 0);
    EXPECT_EQ(info.spawnGroup, 0);
    EXPECT_EQ(info.controlObjectNetId, 0);
    EXPECT_FALSE(info.isBot);
}
} // namespace
