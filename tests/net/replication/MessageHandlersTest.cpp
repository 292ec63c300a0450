// The server's and the client's handling of the game's messages, against sinks that record
// what the game was asked to do: requests act for the sender's own player, the join answers,
// the client's reactions to objects, vehicles, players, scores and the game description.
#include "MessageTestTypes.h"

#include "net/replication/ClientMessageHandler.h"
#include "net/replication/NetStreamConnection.h"
#include "net/replication/ObjectMessages.h"
#include "net/replication/ServerMessageHandler.h"
#include "net/replication/VoteMessages.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>

using namespace msgtest;

namespace
{
using Calls = std::vector<std::string>;

// The parameter widens smaller types, so a u8 id prints as a number and a bool as 0 or 1. The
// expected call texts rely on that.
std::string str(u32 v)
{
    return std::to_string(v);
}

// A server with one client per connection; connection 1's player is 4, connection 2 has none.
// Players 4, 5 and 6 exist; three maps.
class RecordingServer final : public IServerMessageSink, public IPollOwner
{
public:
    RecordingServer()
    {
        // Each side acts on the catalogue's types that the other side sends.
        registerNetMessageTypes();
        // Connection 3, used by the admin test, gets no link. The names are created here because
        // the file check derives each connection's key from its own name.
        for (u32 id : {1u, 2u})
        {
            links[id] = std::make_unique<NetStreamConnection>(LinkSide::Server);
            links[id]->setConnection(id);
            links[id]->createConnectionName();
        }
    }
    // Every sink method writes what it was asked as one line of text, so a test can compare the
    // whole list, including the order. A packet rate of 15 for connection 1 becomes "send 1 rate
    // 15".
    void sendTo(u32 c, const NetMessage& m) override
    {
        calls.push_back("send " + str(c) + " " + describe(m));
    }
    void sendToAll(const NetMessage& m) override { calls.push_back("send all " + describe(m)); }
    void disconnect(u32 c, u32 reason) override
    {
        calls.push_back("disconnect " + str(c) + " " + str(reason));
    }
    // -1 stands for a connection without a player; every connection but 1 gets it.
    i32 playerOfConnection(u32 c) override { return c == 1 ? 4 : -1; }
    // Connections 2 and 3 come from one address.
    u32 addressOfConnection(u32 c) override { return c == 1 ? 0x0100007Fu : 0x0200007Fu; }
    // Looks before it indexes, because operator[] on a map would insert an empty entry for an
    // unknown connection.
    NetStreamConnection* linkOf(u32 c) override { return links.count(c) ? links[c].get() : nullptr; }
    std::vector<NetStreamConnection*> clientLinks() override { return {links[1].get(), links[2].get()}; }
    // Lower than the CTLanT1 a client asks for in the connection type test, so that request has to
    // be lowered.
    i32 maxConnectionType() override { return CTCable128Kbps; }
    u32 bandwidthLimit() override { return limit; }
    const FileCheckValues& fileCheckValues() override { return files; }
    f64 gameClock() override { return 95.5; }
    void createRemotePlayer(u32 c, const char* name, u8 team) override
    {
        calls.push_back("create " + str(c) + " " + name + " " + str(team));
    }
    void playerCreatedAcknowledged(u32 c) override { calls.push_back("acknowledged " + str(c)); }
    void fileCheckPassed(u32 c) override { calls.push_back("passed " + str(c)); }
    void clientReady(u32 c) override { calls.push_back("ready " + str(c)); }
    // An empty result refuses the name. Otherwise the result is the name actually given, which may
    // differ from the wanted one: Bob becomes Bob_1, and it is Bob_1 that must be sent to all.
    std::string renamePlayer(u8 p, const char* wanted) override
    {
        calls.push_back("rename " + str(p) + " " + wanted);
        return std::strcmp(wanted, "taken") == 0 ? std::string() : std::string(wanted) + "_1";
    }
    bool changePlayerTeam(u8 p, u8 team) override
    {
        calls.push_back("team " + str(p) + " " + str(team));
        // Team 0 is refused, so the handler must not send the change to the clients.
        return team != 0;
    }
    void selectSpawn(u8 p, u8 g, u8 k) override
    {
        calls.push_back("spawn " + str(p) + " " + str(g) + " " + str(k));
    }
    void selectKit(u8 p, u8 k) override { calls.push_back("kit " + str(p) + " " + str(k)); }
    void vehicleRequest(u8 p, u16 n) override { calls.push_back("request " + str(p) + " " + str(n)); }
    ServerPolls& polls() override { return serverPolls; }
    i32 gameState() override { return state; }
    void killPlayerOnRequest(u8 p) override { calls.push_back("suicide " + str(p)); }
    // A player without an entry gets a default caller, since operator[] adds one.
    RadioCaller radioCaller(u8 p) override { return callers[p]; }
    std::vector<RadioListener> radioListeners() override { return listeners; }
    void showRadioLocally(const RadioChatMessage& c) override { calls.push_back("local " + describe(c)); }
    void radioCall(const RadioChatMessage& c) override { calls.push_back("call " + describe(c)); }
    RemoteAdminGate& remoteAdminGate() override { return gate; }
    bool isRemoteAdminEnabled() override { return adminOn; }
    // An exact comparison, so s3creT with a capital T counts as wrong.
    bool checkRemoteAdminPassword(const std::string& password) override { return password == "s3cret"; }
    void runAdminCommand(u32 address, const std::string& line) override
    {
        std::string from;
        // Writes the address from its lowest byte up, with a dot before every part but the first:
        // 0x0200007F gives 127.0.0.2.
        for (int shift = 0; shift < 32; shift += 8)
            from += (shift ? "." : "") + std::to_string(address >> shift & 0xFF);
        calls.push_back("console from " + from + " " + line);
    }

    void announce(const std::string& text) override { calls.push_back("announce " + text); }
    u32 mapCount() override { return 3; }
    // The answers about players agree with each other: 4 and 5 are on team 1 and 6 is on team 2,
    // which makes the counts 2 and 1. Change them together.
    bool hasPlayer(i32 p) override { return p >= 4 && p <= 6; }
    i32 teamOfPlayer(i32 p) override { return p == 6 ? 2 : 1; }
    u32 playerCount() override { return 3; }
    u32 playerCountOfTeam(i32 team) override { return team == 1 ? 2 : 1; }
    void changeMap(i32 index) override { calls.push_back("map " + std::to_string(index)); }
    void kickPlayer(i32 p) override { calls.push_back("kick " + std::to_string(p)); }

    // Gives the fields the tests check for the message types that matter to them. For any other
    // type there is just its number, so a row cannot tell two such messages apart by content.
    static std::string describe(const NetMessage& m)
    {
        switch (m.getTypeId())
        {
        case ClockSyncMessage::TypeId:
        {
            const auto& c = static_cast<const ClockSyncMessage&>(m);
            return "clock " + str(c.flag) + " " + std::to_string(c.clock);
        }
        case PlayerNameChangeMessage::TypeId:
        {
            const auto& c = static_cast<const PlayerNameChangeMessage&>(m);
            return "name " + str(c.playerId) + " " + c.name;
        }
        case TeamChangeMessage::TypeId:
        {
            const auto& c = static_cast<const TeamChangeMessage&>(m);
            return "team " + str(c.playerId) + " " + str(c.team);
        }
        case PacketRateMessage::TypeId:
            return "rate " + str(static_cast<const PacketRateMessage&>(m).value);
        case RadioChatMessage::TypeId:
        {
            const auto& c = static_cast<const RadioChatMessage&>(m);
            return "radio " + str(c.playerId) + " " + str(c.code) + " " + str(c.team);
        }
        default:
            return "type " + str(m.getTypeId());
        }
    }

    std::map<u32, std::unique_ptr<NetStreamConnection>> links;
    FileCheckValues files{{1, 2, 3}};
    u32 limit = 0;
    // The polls report to this same object, so their announcements, map changes and kicks end up
    // in calls as well.
    ServerPolls serverPolls{*this};
    i32 state = 1;
    std::map<u8, RadioCaller> callers;
    std::vector<RadioListener> listeners;
    // Belongs to this server object, so wrong passwords counted in one test do not carry over into
    // another.
    RemoteAdminGate gate;
    bool adminOn = true;
    Calls calls;
};

// One message from one connection and what it should lead to. The message comes from a function,
// so it is built anew when the row runs; the handler may rewrite it. The calls must match exactly,
// so an empty list means that the game was asked nothing.
struct ServerRow
{
    const char* name;
    u32 connection;
    std::function<std::unique_ptr<NetMessage>()> make;
    bool handled;
    Calls calls;
};

// Builds a message and lets the optional function fill it in. T has to be named by the caller, as
// it cannot be deduced from a lambda. The test for an empty function is needed because calling one
// throws.
template <class T> std::unique_ptr<NetMessage> msg(std::function<void(T&)> fill = {})
{
    auto m = std::make_unique<T>();
    if (fill) fill(*m);
    return m;
}

TEST(ServerMessageHandlerTest, RequestsActForTheSendersOwnPlayer)
{
    registerTestTypes();
    // Rows that claim player 9 on connection 1 must still act for player 4. The flag tells whether
    // the message was taken, not whether the game agreed: a refused name or team still returns
    // true, but nothing is sent to the clients. False is for player requests from a connection
    // without a player and for types the server does not act on. Joining and the ready message
    // work on connection 2, which has no player yet.
    const std::vector<ServerRow> rows = {
        {"join",
         2,
         [] {
             return msg<PlayerInfoMessage>([](auto& m) { m.team = 2, m.playerId = 9, m.setName("Ann\r\n"); });
         },
         true,
         {"create 2 Ann 2"}},
        {"rename",
         1,
         [] { return msg<PlayerNameChangeMessage>([](auto& m) { m.playerId = 9, m.setName("Bo\tb"); }); },
         true,
         {"rename 4 Bob", "send all name 4 Bob_1"}},
        {"rename refused",
         1,
         [] { return msg<PlayerNameChangeMessage>([](auto& m) { m.playerId = 4, m.setName("taken"); }); },
         true,
         {"rename 4 taken"}},
        {"rename without a player",
         2,
         [] { return msg<PlayerNameChangeMessage>([](auto& m) { m.setName("x"); }); },
         false,
         {}},
        {"team",
         1,
         [] { return msg<TeamChangeMessage>([](auto& m) { m.playerId = 9, m.team = 2; }); },
         true,
         {"team 4 2", "send all team 4 2"}},
        {"team refused",
         1,
         [] { return msg<TeamChangeMessage>([](auto& m) { m.team = 0; }); },
         true,
         {"team 4 0"}},
        {"team without a player",
         2,
         [] { return msg<TeamChangeMessage>([](auto& m) { m.team = 1; }); },
         false,
         {}},
        {"vehicle request",
         1,
         [] { return msg<VehicleRequestMessage>([](auto& m) { m.playerId = 9, m.netId = 1234; }); },
         true,
         {"request 4 1234"}},
        {"vehicle request without a player", 2, [] { return msg<VehicleRequestMessage>(); }, false, {}},
        {"created ack",
         1,
         [] { return msg<PlayerCreatedAckMessage>([](auto& m) { m.value = 9; }); },
         true,
         {"acknowledged 1"}},
        {"spawn",
         1,
         [] { return msg<SpawnSelectionMessage>([](auto& m) { m.spawnGroup = 3, m.kit = 1; }); },
         true,
         {"spawn 4 3 1"}},
        {"kit", 1, [] { return msg<KitSelectionMessage>([](auto& m) { m.value = 2; }); }, true, {"kit 4 2"}},
        {"ready", 2, [] { return msg<ClientReadyMessage>(); }, true, {"send 2 clock 1 95.500000", "ready 2"}},
        {"signal",
         1,
         [] { return msg<SoldierSignalMessage>([](auto& m) { m.code = 2; }); },
         true,
         {"send 1 clock 1 95.500000"}},
        {"first kick vote",
         1,
         [] { return msg<PollVoteMessage>([](auto& m) { m.kind = 1, m.choice = 5; }); },
         true,
         {"announce New kickPlayer Poll issued."}},
        {"first map vote",
         1,
         [] { return msg<PollVoteMessage>([](auto& m) { m.kind = 0, m.choice = 2; }); },
         true,
         {"announce New map Poll issued"}},
        {"first kick-team vote",
         1,
         [] { return msg<PollVoteMessage>([](auto& m) { m.kind = 2, m.choice = 4; }); },
         true,
         {"announce New kickTeamPlayer Poll issued."}},
        {"a vote of kind 3",
         1,
         [] { return msg<PollVoteMessage>([](auto& m) { m.kind = 3, m.choice = 5; }); },
         true,
         {}},
        {"a vote without a player",
         2,
         [] { return msg<PollVoteMessage>([](auto& m) { m.choice = 1; }); },
         false,
         {}},
        {"suicide", 1, [] { return msg<SelfKillRequestMessage>(); }, true, {"suicide 4"}},
        {"suicide without a player", 2, [] { return msg<SelfKillRequestMessage>(); }, false, {}},
        {"the reserved pair", 1, [] { return msg<ReservedPairMessage>(); }, false, {}},
        {"a server-to-client type", 1, [] { return msg<KillMessage>(); }, false, {}},
        {"a type of nobody", 1, [] { return msg<ValueMessage>(); }, false, {}},
    };
    for (const ServerRow& r : rows)
    {
        SCOPED_TRACE(r.name);
        // A new server for each row, so that each vote row really casts the first vote and its
        // poll is announced as new.
        RecordingServer server;
        std::unique_ptr<NetMessage> m = r.make();
        EXPECT_EQ(handleServerMessage(*m, r.connection, server), r.handled);
        EXPECT_EQ(server.calls, r.calls);
    }
}

// A failed check is still a handled message: the handler returns true and disconnects with reason
// 27. The three answers differ in one thing each, first nothing, then one file value, then the
// name used for the key.
TEST(ServerMessageHandlerTest, TheFileCheckLetsInOnlyTheSameFiles)
{
    RecordingServer server;
    // The label carries connection 2's name, so the answers made from it are masked with the key
    // the server expects on that connection.
    const ConnectionLabelMessage label = makeConnectionLabel(*server.links[2]);
    FileCheckMessage good = answerConnectionLabel(label, server.files);
    EXPECT_TRUE(handleServerMessage(good, 2, server));
    FileCheckValues other = server.files;
    // The third value was 3. One wrong value is enough, though the key is right.
    other.values[2] = 4;
    FileCheckMessage bad = answerConnectionLabel(label, other);
    EXPECT_TRUE(handleServerMessage(bad, 2, server));
    // Masked with another connection's name, the same values do not pass.
    FileCheckMessage elsewhere = answerConnectionLabel(makeConnectionLabel(*server.links[1]), server.files);
    handleServerMessage(elsewhere, 2, server);
    EXPECT_EQ(server.calls, (Calls{"passed 2", "disconnect 2 27", "disconnect 2 27"}));
}

TEST(ServerMessageHandlerTest, AConnectionTypeIsTakenAndTheRatesRebalanced)
{
    // The row is shared by the whole test program, so it is kept here and put back at the end.
    ConnectionTypeRow saved = connectionTypeRow(CTCable128Kbps);
    ConnectionTypeRow row;
    row.serverPacketsPerSecond = 20;
    row.serverPacketBytes = 1000;
    setConnectionTypeRow(CTCable128Kbps, row);
    RecordingServer server;
    // Connection 2 sends no type in this test, so its rate and size are set by hand. Both clients
    // then want 20 * 1000 = 20000 against a share of 4000.
    server.links[2]->packetRate = 20;
    server.links[2]->packetSizeBytes = 1000;
    server.limit = 8000; // a share of 4000: 200 bytes at 20 a second is too small a packet
    ConnectionTypeMessage type;
    type.connectionType = CTLanT1;
    EXPECT_TRUE(handleServerMessage(type, 1, server));
    // The LAN type was lowered to the server's maximum, whose row gave the link 20 packets a
    // second before the balancing.
    EXPECT_EQ(server.links[1]->getConnectionType(), i32(CTCable128Kbps));
    // Both clients are told their new rate, also connection 2, which sent nothing: a change on one
    // link affects the share of every client.
    EXPECT_EQ(server.calls, (Calls{"send 1 rate 15", "send 2 rate 15"}));

    // The first number past the valid types. It is refused, and nobody's rate is balanced or sent.
    type.connectionType = CTNumTypes;
    server.calls.clear();
    testsupport::LogCapture log;
    EXPECT_FALSE(handleServerMessage(type, 1, server));
    EXPECT_TRUE(server.calls.empty());
    // Reached even when an expectation above has failed, because EXPECT does not leave the test.
    // An ASSERT before this line could skip it.
    setConnectionTypeRow(CTCable128Kbps, saved);
}

TEST(ServerMessageHandlerTest, ASelfKillCountsOnlyWhileTheGameRuns)
{
    RecordingServer server;
    SelfKillRequestMessage request;
    // State 1 is left out, as it is the one in which the request counts; the suicide row of the
    // table covers it. In the others the message is taken and returns true, but no kill follows.
    for (i32 state : {0, 2, 3, 4, 5})
    {
        server.state = state;
        EXPECT_TRUE(handleServerMessage(request, 1, server));
    }
    EXPECT_TRUE(server.calls.empty());
}

// A client's call reaches the server's radio (relay and AI) as its sender's own.
TEST(ServerMessageHandlerTest, ARadioCallGoesToTheServerAsTheSendersOwn)
{
    RecordingServer server;
    RadioChatMessage call;
    call.playerId = 6; // claims another caller: the sender's own player speaks
    call.code = 40;
    call.team = true;
    EXPECT_TRUE(handleServerMessage(call, 1, server));
    // The handler passes the call on through radioCall and sends nothing to the clients itself.
    // The claimed player 6 has become 4, while code and team flag are unchanged.
    EXPECT_EQ(server.calls, (Calls{"call radio 4 40 1"}));
}

TEST(ServerMessageHandlerTest, RadioIsRelayedForTheSenderToThoseWhoHearIt)
{
    // Player 4 (connection 1) calls; 5 is 70 away on his team, 6 70.5 away on the other;
    // the server's local player 7 stands next to him on the other team.
    RecordingServer server;
    // The fields are whether he is alive, his team and his position.
    server.callers[4] = {true, 1, Vec3(0, 0, 0)};
    // Each listener has a connection, a player, a team and a position; connection -1 marks the
    // server's own player, who is shown the call locally instead of being sent it. The distances
    // 70 and 70.5 lie on either side of the range limit.
    server.listeners = {{1, 4, 1, Vec3(0, 0, 0)},
                        {2, 5, 1, Vec3(0, 70.0f, 0)},
                        {3, 6, 2, Vec3(70.5f, 0, 0)},
                        {-1, 7, 2, Vec3(1, 0, 0)}};
    RadioChatMessage call;
    call.playerId = 4;
    call.code = 40;
    call.team = false;
    relayRadio(call, server);
    // Player 5 at exactly 70 still hears the call and player 6 at 70.5 does not. The caller is not
    // sent his own call, though he is in the list at distance 0. The local player hears it, as a
    // call that is not for the team reaches both sides.
    EXPECT_EQ(server.calls, (Calls{"send 2 radio 4 40 0", "local radio 4 40 0"}));

    server.calls.clear();
    call.team = true;
    relayRadio(call, server);
    // With the team flag set the local player drops out, since he is on team 2 and the caller on
    // team 1.
    EXPECT_EQ(server.calls, (Calls{"send 2 radio 4 40 1"}));

    // A dead caller is heard on no client; the server's own screen still shows a call.
    server.calls.clear();
    server.callers[4].alive = false;
    call.team = false;
    relayRadio(call, server);
    EXPECT_EQ(server.calls, (Calls{"local radio 4 40 0"}));
}

// A command is bound to a connection's address and not to a player, so connection 2 can send one
// without having a player. Each attempt returns true, right or wrong, so the outcome shows only in
// the calls and the log.
TEST(ServerMessageHandlerTest, AdminCommandsRunOnlyWithThePassword)
{
    RecordingServer server;
    AdminCommandMessage command;
    ASSERT_TRUE(command.set("s3cret", "admin.kick_Bob_now"));
    EXPECT_TRUE(handleServerMessage(command, 2, server));
    // The underscores of the sent text arrive as spaces and a newline ends the line, so the
    // console gets a complete command.
    EXPECT_EQ(server.calls, (Calls{"console from 127.0.0.2 admin.kick Bob now\n"}));

    server.calls.clear();
    AdminCommandMessage wrong;
    ASSERT_TRUE(wrong.set("s3creT", "admin.kick_Bob_now"));
    testsupport::LogCapture log;
    // Sends exactly as many wrong passwords as are allowed. The last of them brings the lock-out,
    // so the right password straight after it is already too late.
    for (u32 i = 0; i < RemoteAdminGate::MaxWrongPasswords; ++i)
        EXPECT_TRUE(handleServerMessage(wrong, 2, server));
    // Locked out: the right password no longer helps that connection; another one still gets in.
    EXPECT_TRUE(handleServerMessage(command, 2, server));
    EXPECT_TRUE(server.calls.empty());
    // One line for the lock-out, none for each guess, and never the password.
    const auto lines = log.messages();
    // An ASSERT, because the lines below read the first element and must not run on an empty list.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("127.0.0.2 locked out for 30 s"), std::string::npos) << lines[0].text;
    EXPECT_EQ(lines[0].text.find("s3cre"), std::string::npos) << lines[0].text;
    // A new connection from the same address is locked out as well; another address gets in.
    EXPECT_TRUE(handleServerMessage(command, 3, server));
    EXPECT_TRUE(server.calls.empty());
    EXPECT_TRUE(handleServerMessage(command, 1, server));
    EXPECT_EQ(server.calls.size(), 1u);

    // With remote admin off nothing runs and nothing counts against the address.
    server.calls.clear();
    server.adminOn = false;
    EXPECT_TRUE(handleServerMessage(wrong, 1, server));
    EXPECT_TRUE(handleServerMessage(command, 1, server));
    EXPECT_TRUE(server.calls.empty());
    EXPECT_FALSE(server.gate.isLockedOut(0x0100007Fu, 1e9));
}

// A client whose local player is 1 in vehicle 50; players 1, 2 (team 1, in vehicle 50) and
// 3 (team 2) exist.
class RecordingClient final : public IClientMessageSink
{
public:
    // Adds the value of a created acknowledgement and the first masked file value to the type
    // number. Other messages are recorded by type alone, such as "send 53" for the ready message.
    void sendToServer(const NetMessage& m) override
    {
        std::string text = "send " + str(m.getTypeId());
        if (m.getTypeId() == PlayerCreatedAckMessage::TypeId)
            text += " " + str(static_cast<const PlayerCreatedAckMessage&>(m).value);
        if (m.getTypeId() == FileCheckMessage::TypeId)
            text += " " + str(static_cast<const FileCheckMessage&>(m).checks[0]);
        calls.push_back(text);
    }
    const FileCheckValues& fileCheckValues() override { return files; }
    void setPacketRate(i32 r) override { calls.push_back("rate " + std::to_string(r)); }
    // The regression status test relies on this number: its message says 301, and the log line
    // names both.
    u32 highestNetworkId() override { return 300; }
    // The position may be null, and " placed" is added only when there is one. A net id in failing
    // is recorded first and then reported as failed, so the tests see both the attempt and the
    // handler's reaction to it.
    bool createObject(u32 t, u16 n, const Vec3* p, const Vec3*) override
    {
        calls.push_back("create " + str(t) + " " + str(n) + (p ? " placed" : ""));
        return !failing.count(n);
    }
    bool destroyObject(u16 n) override
    {
        calls.push_back("destroy " + str(n));
        return !failing.count(n);
    }
    void registerGlobalObjects(u16 a, u16 b) override { calls.push_back("globals " + str(a) + " " + str(b)); }
    void playSpawnEffect(u32 s) override { calls.push_back("effect " + str(s)); }
    // Ids 0 and 9 in the rows are therefore players that do not exist, and messages about them
    // must be refused.
    bool hasPlayer(u8 p) override { return p >= 1 && p <= 3; }
    i32 localPlayerId() override { return 1; }
    u8 teamOfPlayer(u8 p) override { return p == 3 ? 2 : 1; }
    // 0 means on foot, which is the case for player 3.
    u16 vehicleOfPlayer(u8 p) override { return p <= 2 ? 50 : 0; }
    bool describePlayer(const PlayerInfoMessage& i) override
    {
        calls.push_back(std::string("describe ") + i.name);
        // True says that the local player was described. The handler then acknowledges him to the
        // server with type 17; for other players it sends nothing.
        return i.playerId == 1;
    }
    void removePlayer(u8 p) override { calls.push_back("remove " + str(p)); }
    void setPlayerName(u8 p, const char* n) override { calls.push_back("name " + str(p) + " " + n); }
    void saveProfileName(const char* n) override { calls.push_back(std::string("profile ") + n); }
    void setPlayerTeam(u8 p, u8 t) override { calls.push_back("team " + str(p) + " " + str(t)); }
    void setPlayerDead(u8 p, bool d) override { calls.push_back((d ? "dead " : "alive ") + str(p)); }
    void soldierDied(u8 p) override { calls.push_back("soldier died " + str(p)); }
    void enterVehicle(u8 p, u16 v, bool f) override
    {
        calls.push_back("enter " + str(p) + " " + str(v) + " " + str(f));
    }
    void exitVehicle(u8 p, bool f) override { calls.push_back("exit " + str(p) + " " + str(f)); }
    bool pickupKit(u8 p, u16 k) override
    {
        calls.push_back("pickup " + str(p) + " " + str(k));
        return !failing.count(k);
    }
    // Hands out a pointer into stats, so the handler writes the counts straight into this object.
    // Null means that the player has no statistics, and the handler must check for it.
    std::map<u32, u16>* statisticOf(u8 p, u32 type) override { return p == 2 ? &stats[type] : nullptr; }
    void soldierSignal() override { calls.push_back("signal"); }
    void showPlayerLine(u8 p, const char* key, const char* second) override
    {
        // The second text is optional, and null adds nothing to the line.
        calls.push_back("line " + str(p) + " " + key + (second ? std::string(" ") + second : ""));
    }
    void showKillLine(u8 p, u8 v, u32 w) override
    {
        calls.push_back("kill line " + str(p) + " " + str(v) + " " + str(w));
    }
    void hudNotice(i32 code) override { calls.push_back("notice " + std::to_string(code)); }
    void flagCarrierNotice(u8 p, bool up) override { calls.push_back("flag " + str(p) + " " + str(up)); }
    void localPlayerDied() override { calls.push_back("local died"); }
    void closeInGameMenu() override { calls.push_back("close menu"); }
    void showServerSettings(f32 a, f32 b, bool off) override
    {
        // The ratios arrive as percentages, so cutting off the fraction loses nothing here: a
        // message ratio of 0.5 is recorded as 50.
        calls.push_back("settings " + std::to_string(i32(a)) + " " + std::to_string(i32(b)) + " " + str(off));
    }
    void showRadio(u8 p, u16 code, bool team) override
    {
        calls.push_back("radio " + str(p) + " " + str(code) + " " + str(team));
    }
    void showDamageDirection(i32 s, f32 v) override
    {
        calls.push_back("damage " + std::to_string(s) + " " + std::to_string(v));
    }
    void setGameClock(f64 s) override { calls.push_back("clock " + std::to_string(s)); }
    void setTimeLimit(u32 l) override { calls.push_back("limit " + str(l)); }
    void loadServerLevel(const ServerInfoMessage& i) override
    {
        calls.push_back(std::string("load ") + i.levelName);
    }

    FileCheckValues files{{0x61616161, 0, 0}};
    // One set serves net ids and kits alike: 601 is the middle object of the range row, 7 the
    // object of the create and destroy rows, and 66 the kit. A new row that uses one of these
    // numbers will fail on purpose.
    std::set<u32> failing = {601, 7, 66};
    std::map<u32, std::map<u32, u16>> stats;
    Calls calls;
};

struct ClientRow
{
    const char* name;
    std::function<std::unique_ptr<NetMessage>()> make;
    bool handled;
    Calls calls;
    // Null leaves the log unchecked for the row; it does not require the log to be empty.
    const char* logLine = nullptr;
};

// The sink's refusals do not make a message unhandled: a failed create, destroy or pickup is
// logged and the handler still returns true. In the range row 601 fails and 602 is created all the
// same. The log line gives index 1 and net id 601, the first id 600 plus the index.
std::vector<ClientRow> objectAndPlayerRows()
{
    // Entering with the plain message passes 1 as the last value and with the notice 0. The line
    // about the local vehicle appears when someone else enters vehicle 50 by notice or leaves it,
    // not for the local player's own entry. When a player leaves the game his line comes before
    // his removal, while he still exists. A rename of the local player is also saved to the
    // profile.
    return {
        {"range",
         [] {
             return msg<CreateObjectRangeMessage>([](auto& m)
                                                  { m.templateId = 9, m.firstNetId = 600, m.count = 3; });
         },
         true,
         {"create 9 600", "create 9 601", "create 9 602"},
         "Failed to create requested multispawnedobject templ id 9 index 1 net id 601"},
        {"create placed",
         [] {
             return msg<CreateObjectMessage>([](auto& m)
                                             { m.templateId = 4, m.netId = 7, m.hasTransform = true; });
         },
         true,
         {"create 4 7 placed"},
         "Failed to create requested object templ id 4 net id 7"},
        {"destroy",
         [] { return msg<DestroyObjectMessage>([](auto& m) { m.netId = 7; }); },
         true,
         {"destroy 7"},
         "Failed to destroy requested object"},
        {"enter",
         [] { return msg<EnterVehicleMessage>([](auto& m) { m.playerId = 2, m.netId = 50; }); },
         true,
         {"enter 2 50 1"}},
        {"enter notice into the local vehicle",
         [] { return msg<EnterVehicleNoticeMessage>([](auto& m) { m.playerId = 2, m.netId = 50; }); },
         true,
         {"enter 2 50 0", "line 2 ENTERED_YOUR_VEHICLE"}},
        {"the local player's own enter notice",
         [] { return msg<EnterVehicleNoticeMessage>([](auto& m) { m.playerId = 1, m.netId = 50; }); },
         true,
         {"enter 1 50 0"}},
        {"enter notice elsewhere",
         [] { return msg<EnterVehicleNoticeMessage>([](auto& m) { m.playerId = 3, m.netId = 51; }); },
         true,
         {"enter 3 51 0"}},
        {"exit the local vehicle",
         [] { return msg<ExitVehicleMessage>([](auto& m) { m.playerId = 2, m.flag = true; }); },
         true,
         {"exit 2 1", "line 2 LEFT_YOUR_VEHICLE"}},
        {"exit on foot",
         [] { return msg<ExitVehicleMessage>([](auto& m) { m.playerId = 3; }); },
         true,
         {"exit 3 0"}},
        {"enter by nobody",
         [] { return msg<EnterVehicleMessage>([](auto& m) { m.playerId = 9; }); },
         false,
         {}},
        {"pickup fails",
         [] { return msg<PickupKitMessage>([](auto& m) { m.playerId = 3, m.netId = 66; }); },
         true,
         {"pickup 3 66"},
         "Handle Pickup Failed"},
        {"global ids",
         []
         {
             return msg<GlobalObjectIdsMessage>([](auto& m)
                                                { m.spawnPointManagerNetId = 5, m.scoreManagerNetId = 6; });
         },
         true,
         {"globals 5 6", "send 53"}},
        {"spawner effect",
         [] { return msg<SpawnerEffectMessage>([](auto& m) { m.spawnerId = 300; }); },
         true,
         {"effect 300"}},
        {"own player info",
         []
         { return msg<PlayerInfoMessage>([](auto& m) { m.playerId = 1, m.team = 2, m.setName("Me\x1b"); }); },
         true,
         {"describe Me", "send 17 1"}},
        {"other player info",
         [] { return msg<PlayerInfoMessage>([](auto& m) { m.playerId = 7, m.team = 1, m.setName("You"); }); },
         true,
         {"describe You"}},
        {"player left",
         [] { return msg<PlayerLeftMessage>([](auto& m) { m.value = 3; }); },
         true,
         {"line 3 DISCONNECTED", "remove 3"}},
        {"local rename",
         [] { return msg<PlayerNameChangeMessage>([](auto& m) { m.playerId = 1, m.setName("New"); }); },
         true,
         {"name 1 New", "profile New"}},
        {"other rename",
         [] { return msg<PlayerNameChangeMessage>([](auto& m) { m.playerId = 2, m.setName("B"); }); },
         true,
         {"name 2 B"}},
        {"team 1",
         [] { return msg<TeamChangeMessage>([](auto& m) { m.playerId = 3, m.team = 1; }); },
         true,
         {"team 3 1", "line 3 JOINED_THE AXIS_TEAM"}},
        {"team 2",
         [] { return msg<TeamChangeMessage>([](auto& m) { m.playerId = 3, m.team = 2; }); },
         true,
         {"team 3 2", "line 3 JOINED_THE ALLIED_TEAM"}},
        {"flag",
         [] { return msg<FlagCarrierMessage>([](auto& m) { m.playerId = 2, m.pickedUp = true; }); },
         true,
         {"flag 2 1"}},
        {"signal 0", [] { return msg<SoldierSignalMessage>(); }, true, {"signal"}},
        {"signal 1", [] { return msg<SoldierSignalMessage>([](auto& m) { m.code = 1; }); }, true, {}},
        {"radio",
         [] { return msg<RadioChatMessage>([](auto& m) { m.playerId = 3, m.code = 12, m.team = true; }); },
         true,
         {"radio 3 12 1"}},
        {"radio of nobody", [] { return msg<RadioChatMessage>([](auto& m) { m.playerId = 9; }); }, false, {}},
        {"a client-to-server type", [] { return msg<FileCheckMessage>(); }, false, {}},
        {"the reserved pair", [] { return msg<ReservedPairMessage>(); }, false, {}},
    };
}

// The weapon is the same throughout, so its 77 can be recognised in the kill line. The other
// player defaults to 0, as just kind 3 is given one here.
std::unique_ptr<NetMessage> kill(u32 kind, u8 player, u8 other = 0)
{
    return msg<KillMessage>(
        [=](auto& m)
        { m.kind = kind, m.playerId = player, m.otherPlayerId = other, m.weaponTemplateId = 77; });
}

// Kinds 0 and 2 turn the player's team into a notice: 2 or 3 for kind 0, and 4 or 5 for kind 2. In
// kind 3 the other player is the one who dies, so he must exist too: with 9 the message is refused
// before anything is shown. Kinds 4 and 5 mark the named player himself as dead, and kind 7 marks
// him alive again. Kinds 1 and 8 are accepted without any call.
std::vector<ClientRow> scoreRows()
{
    return {
        {"kind 0, team 1", [] { return kill(0, 2); }, true, {"notice 2"}},
        {"kind 0, team 2", [] { return kill(0, 3); }, true, {"notice 3"}},
        {"kind 1", [] { return kill(1, 3); }, true, {}},
        {"kind 2, team 1", [] { return kill(2, 1); }, true, {"notice 4"}},
        {"kind 2, team 2", [] { return kill(2, 3); }, true, {"notice 5"}},
        {"kind 3", [] { return kill(3, 2, 3); }, true, {"dead 3", "kill line 2 3 77"}},
        {"kind 3 of nobody", [] { return kill(3, 2, 9); }, false, {}},
        {"kind 4, local",
         [] { return kill(4, 1); },
         true,
         {"soldier died 1", "dead 1", "line 1 DEATH", "local died"}},
        {"kind 5", [] { return kill(5, 3); }, true, {"soldier died 3", "dead 3"}},
        {"kind 6", [] { return kill(6, 2); }, true, {"line 2 TEAM_KILL"}},
        {"kind 7", [] { return kill(7, 2); }, true, {"alive 2"}},
        {"kind 8", [] { return kill(8, 2); }, true, {}},
        {"of nobody", [] { return kill(4, 0); }, false, {}},
    };
}

// The table tests go through run, which gives each row a client and a session of its own. The
// single tests below use the members instead, so what they send builds up in one session and one
// list of calls.
class ClientMessageHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override { registerTestTypes(); }
    void run(const std::vector<ClientRow>& rows)
    {
        for (const ClientRow& r : rows)
        {
            SCOPED_TRACE(r.name);
            // These two hide the members of the same names, so no row sees what an earlier one
            // left behind.
            RecordingClient client;
            ClientSession session;
            std::unique_ptr<NetMessage> m = r.make();
            // Has to exist before the message is handled, or the line the row expects would be
            // missed.
            testsupport::LogCapture log;
            EXPECT_EQ(handleClientMessage(*m, session, client), r.handled);
            EXPECT_EQ(client.calls, r.calls);
            if (r.logLine)
            {
                EXPECT_TRUE(log.contains(r.logLine)) << r.logLine;
            }
        }
    }
    RecordingClient client;
    ClientSession session;
};

TEST_F(ClientMessageHandlerTest, ObjectsVehiclesAndPlayers)
{
    run(objectAndPlayerRows());
}

TEST_F(ClientMessageHandlerTest, ScoreEventsByKind)
{
    run(scoreRows());
}

TEST_F(ClientMessageHandlerTest, AJoinedPlayerIsLogged)
{
    PlayerInfoMessage info;
    // Player 2 is not the local one, so nothing but the sink's description and the log line tells
    // of him.
    info.playerId = 2, info.team = 2;
    info.setName("Kowalski");
    testsupport::LogCapture log;
    handleClientMessage(info, session, client);
    // Looks among the info lines for the complete text, so a change in wording or in the team
    // number fails the test.
    const auto lines = log.texts(LogInfo);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Player Kowalski joined the game on team 2"),
              lines.end());
}

TEST_F(ClientMessageHandlerTest, StatisticsGoIntoThePlayersMaps)
{
    // Two entries fit in one message, so the first of the returned messages holds them both.
    BulletsFiredStatsMessage fired =
        makeStatisticsMessages<BulletsFiredStatsMessage>(2, {{10, 3}, {11, 4}})[0];
    EXPECT_TRUE(handleClientMessage(fired, session, client));
    EXPECT_EQ(client.stats[BulletsFiredStatsMessage::TypeId], (std::map<u32, u16>{{10, 3}, {11, 4}}));
    // The maps are kept apart by message type, so shots fired must not show up among the destroyed
    // vehicles.
    EXPECT_TRUE(client.stats[VehiclesDestroyedStatsMessage::TypeId].empty());
    fired.playerId = 3; // no statistics of that player
    EXPECT_FALSE(handleClientMessage(fired, session, client));
}

// The arrays end at index 9, so a last index of 10 would have the handler read past them. It must
// refuse the whole message and not just the excess entry: the filled tenth entry is not stored
// either.
TEST_F(ClientMessageHandlerTest, StatisticsPastTheTenthEntryAreRefused)
{
    VehiclesDestroyedStatsMessage m;
    m.playerId = 2;
    m.keys[9] = 77;
    m.counts[9] = 5;
    m.lastIndex = 10;
    EXPECT_FALSE(handleClientMessage(m, session, client));
    EXPECT_TRUE(client.stats[VehiclesDestroyedStatsMessage::TypeId].empty());
    m.lastIndex = 9; // the tenth entry is the last one there is
    EXPECT_TRUE(handleClientMessage(m, session, client));
    EXPECT_EQ(client.stats[VehiclesDestroyedStatsMessage::TypeId].at(77), 5);
}

TEST_F(ClientMessageHandlerTest, TheGameDescriptionIsKept)
{
    // The label is answered at once, and that answer is the first expected call. Its key comes
    // from the first four letters alone, which is why connectionKey("abcd") gives the same number
    // as the full name.
    ConnectionLabelMessage label;
    std::memcpy(label.connectionName, "abcdefghi", 10);
    ServerInfoMessage info;
    copyFixedText(info.levelName, 64, "Harbour");
    copyFixedText(info.secondText, 64, "conquest");
    info.timeLimit = 1200;
    // A copy that differs in the level name alone, so the refusal can be due to nothing else. The
    // name holds path parts, and a refused name must neither be loaded nor replace the one in the
    // session.
    ServerInfoMessage escaping = info;
    copyFixedText(escaping.levelName, 64, "../../etc");
    ClientIdMessage id;
    copyFixedText(id.clientIdText, 64, "kv_ClientID_3");
    MapListEntryMessage harbour, skipped;
    harbour.setLevelName("Harbour");
    skipped.setLevelName("Dunes");
    // An entry without this flag is accepted, but it does not get into the map list.
    skipped.add = false;
    // Line numbers outside the session's array, 10 and -1, return true like the others, but
    // nothing may be written for them. The loop over the remaining lines further down checks that.
    WelcomeLineMessage first, tenth, negative;
    first.setLine("Welcome"), first.index = 0;
    tenth.setLine("ignored"), tenth.index = 10;
    negative.setLine("ignored"), negative.index = -1;
    GameSettingsMessage settings;
    settings.soldierFFRatio = 0.5f, settings.secondRatio = 1.0f, settings.allowNoseCam = false;
    settings.externalViews = true, settings.timeLimit = 900, settings.clock = 42;
    testsupport::LogCapture log;
    // The order matters for the time limit: the server info says 1200 and the settings, coming
    // later, leave 900 in the session.
    for (NetMessage* m : std::initializer_list<NetMessage*>{&label, &info, &id, &harbour, &skipped, &first,
                                                            &tenth, &negative, &settings})
        EXPECT_TRUE(handleClientMessage(*m, session, client)) << m->getTypeId();
    EXPECT_FALSE(handleClientMessage(escaping, session, client));
    EXPECT_TRUE(log.contains("Level name refused"));

    // Only the limit of the settings is passed on to the game, not the 1200 of the server info. In
    // the last call the ratios 0.5 and 1.0 have become 50 and 100, and the final 1 is the nose
    // camera passed the other way round, as allowNoseCam is false.
    EXPECT_EQ(client.calls, (Calls{"send 21 " + str(0x61616161u ^ connectionKey("abcd")), "load Harbour",
                                   "limit 900", "clock 42.000000", "settings 50 100 1"}));
    EXPECT_EQ(session.levelName, "Harbour");
    EXPECT_EQ(session.secondText, "conquest");
    EXPECT_EQ(session.clientIdText, "kv_ClientID_3");
    EXPECT_EQ(session.mapList, (std::vector<std::string>{"Harbour"}));
    EXPECT_EQ(session.welcomeLines[0], "Welcome");
    for (i32 i = 1; i < ClientSession::WelcomeLineCount; ++i)
        EXPECT_TRUE(session.welcomeLines[i].empty()) << i;
    EXPECT_TRUE(session.externalViews);
    EXPECT_FALSE(session.allowNoseCam);
    EXPECT_EQ(session.timeLimit, 900u);
    EXPECT_EQ(session.gameClock, 42.0);
}

TEST_F(ClientMessageHandlerTest, GameStatesClocksAndHits)
{
    // Sends one game state to the shared session, because the reaction to a state depends on the
    // one before it.
    auto state = [&](u8 value)
    {
        GameStateMessage m;
        m.value = value;
        return handleClientMessage(m, session, client);
    };
    session.gameClock = 100.0;
    EXPECT_TRUE(state(1));
    EXPECT_TRUE(state(3)); // not after 2: the clock stays
    EXPECT_EQ(session.gameClock, 100.0);
    // Going from 2 to 3 sets the clock back to 0, in the session and in the game. The same state 3
    // directly after 1 left it at 100.
    EXPECT_TRUE(state(2));
    EXPECT_TRUE(state(3));
    EXPECT_EQ(session.gameClock, 0.0);
    EXPECT_FALSE(session.gameOver);
    // State 5 is the one that marks the game as over; the states before it must leave the flag
    // unset.
    EXPECT_TRUE(state(5));
    EXPECT_TRUE(session.gameOver);
    EXPECT_EQ(session.gameState, 5);

    ClockSyncMessage clock;
    clock.clock = 12.5f;
    TimeLimitMessage limit;
    // Carries a clock of its own, which replaces the 12.5 of the clock message handled just
    // before, so the session ends at 30.
    limit.timeLimit = 600, limit.clock = 30;
    DamageDirectionMessage hit;
    // The sector reaches the display one higher, 7 as 8, and the strength as a fraction of 255, so
    // 255 is exactly 1.
    hit.sector = 7, hit.strength = 255;
    PacketRateMessage rate;
    rate.value = 15;
    for (NetMessage* m : std::initializer_list<NetMessage*>{&clock, &limit, &hit, &rate})
        EXPECT_TRUE(handleClientMessage(*m, session, client));
    EXPECT_TRUE(session.clockSyncFlag);
    EXPECT_EQ(session.gameClock, 30.0);
    // The list covers the whole test, so it also holds the menu call and the reset clock from the
    // states above.
    EXPECT_EQ(client.calls, (Calls{"close menu", "clock 0.000000", "clock 12.500000", "limit 600",
                                   "clock 30.000000", "damage 8 1.000000", "rate 15"}));

    RegressionStatusMessage regression;
    // One more than the 300 the recording client returns for its highest network id. The
    // difference is logged with both numbers, but the message still counts as handled.
    regression.status = 301;
    testsupport::LogCapture log;
    EXPECT_TRUE(handleClientMessage(regression, session, client));
    EXPECT_TRUE(log.contains("Client has invalid regressionstatus 300 (server):301"));
}
} // namespace
