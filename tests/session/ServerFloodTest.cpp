// A joined client that floods an in-process game server over loopback, as a hostile player
// would: 14 chat lines of 63 characters, or 14 name changes, in every packet he sends, packet
// after packet. The server passes on no more than the sender's rate, the quiet players still
// hear each other, the flooder is warned and then kicked with the kick's reason, and the
// server's queues for the others stay small. Also: the other kinds of request a client makes
// the server pass on are held to their rates, and a client whose messages pile up beyond their
// bound is dropped.
#include "LoopbackServerFixture.h"

#include "foundation/Timer.h"
#include "net/replication/FloodGuard.h"
#include "net/replication/PlayerMessages.h"
#include "net/replication/VoteMessages.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

using namespace vesk::tyr3;
using servertest::LoopbackClient;

namespace
{
constexpr u32 KickedReason = 21;
constexpr u32 SendFailedReason = 28;
constexpr u32 LinesPerPacket = 14;

bool heard(const LoopbackClient& c, u32 event)
{
    return std::find(c.events.begin(), c.events.end(), event) != c.events.end();
}

size_t linesFrom(const LoopbackClient& c, i32 playerId, const std::string& part = "")
{
    const std::string prefix = std::to_string(playerId) + " ";
    return size_t(std::count_if(c.chatLines.begin(), c.chatLines.end(),
                                [&](const std::string& l)
                                { return l.rfind(prefix, 0) == 0 && l.find(part) != std::string::npos; }));
}

size_t logLinesWith(const testsupport::LogCapture& log, const std::string& part)
{
    const auto lines = log.messages();
    return size_t(std::count_if(lines.begin(), lines.end(),
                                [&](const auto& m) { return m.text.find(part) != std::string::npos; }));
}

// The most a sender may make pass of the kind within the seconds (one message of slack).
double allowed(net::RelayKind kind, double seconds)
{
    const net::RelayRate rate = net::relayRateOf(kind);
    return rate.burst + rate.perSecond * seconds + 1.0;
}

class ServerFloodTest : public servertest::LoopbackServerFixture
{
protected:
    // Server frames and client steps, `fill` topping up the flooders' queues before each of
    // their packets, until done or the seconds have passed; the largest number of messages
    // and of chat lines that waited on any of the server's connections is kept.
    template <class Fill, class Done> bool flood(Fill fill, Done done, double seconds)
    {
        const double end = getTime() + seconds;
        while (getTime() < end)
        {
            fill();
            server->update(1, Tick);
            for (const auto& [id, client] : server->getClients())
            {
                net::NetStreamConnection* link = client.endpoint.get();
                if (!link) continue;
                mostWaiting = std::max(
                    {mostWaiting,
                     static_cast<net::NetMessageManager*>(link->netMessageManager)->getOutgoingCount(),
                     static_cast<net::ChatManager*>(link->chatManager)->getOutgoingCount()});
            }
            for (auto& c : clients)
                c->step();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    u32 mostWaiting = 0;
};

// The flood of chat: the quiet players get no more than the flooder's rate, still
// hear each other, and hear of the kick; the flooder is told to stop, then kicked.
TEST_F(ServerFloodTest, AChatFloodIsHeldToTheRateThenKicked)
{
    testsupport::LogCapture log;
    start();
    LoopbackClient& alpha = connect("Alpha", 1);
    LoopbackClient& bravo = connect("Bravo", 2);
    LoopbackClient& flooder = connect("Flood", 1);
    ASSERT_TRUE(run([&] { return joined(alpha) && joined(bravo) && joined(flooder); }));
    const i32 f = flooder.ownPlayerId;
    const std::string line(63, 'x');

    alpha.chat().postChat("still here", 0);
    const double start = getTime();
    ASSERT_TRUE(flood(
        [&]
        {
            for (u32 i = 0; i < LinesPerPacket; ++i)
                flooder.chat().postChat(line, 0);
        },
        [&] { return heard(flooder, KickedReason); }, 30.0));
    const double seconds = getTime() - start;
    EXPECT_GE(seconds, net::FloodGuard::WarningSeconds);
    const std::string kick = "Player Flood was kicked from the server for flooding it.";
    ASSERT_TRUE(run([&] { return linesFrom(alpha, -1, kick) == 1 && linesFrom(bravo, -1, kick) == 1; }));

    for (const LoopbackClient* quiet : {&alpha, &bravo})
    {
        EXPECT_GE(linesFrom(*quiet, f, line), size_t(net::relayRateOf(net::RelayKind::Chat).burst));
        EXPECT_LE(double(linesFrom(*quiet, f, line)), allowed(net::RelayKind::Chat, seconds));
        EXPECT_EQ(linesFrom(*quiet, -1, kick), 1u);
        EXPECT_FALSE(heard(*quiet, KickedReason));
    }
    EXPECT_EQ(linesFrom(bravo, alpha.ownPlayerId, "still here"), 1u);
    EXPECT_EQ(linesFrom(flooder, -1, "Too fast: what you send is dropped."), 1u);
    EXPECT_EQ(logLinesWith(log, "sends chat lines faster than allowed"), 1u);
    EXPECT_EQ(logLinesWith(log, "Player Flood (connection " + std::to_string(f) + ") is kicked for flooding"),
              1u);
    EXPECT_LT(mostWaiting, 64u);
    EXPECT_EQ(server->findClient(u8(f)), nullptr);
    EXPECT_EQ(server->getClients().size(), 2u);
}

// Name changes, each one a message to every player and a chat line: held to their rate, the
// flooder kicked.
TEST_F(ServerFloodTest, ANameChangeFloodIsHeldToTheRateThenKicked)
{
    testsupport::LogCapture log;
    start();
    LoopbackClient& alpha = connect("Alpha", 1);
    LoopbackClient& flooder = connect("Flood", 2);
    ASSERT_TRUE(run([&] { return joined(alpha) && joined(flooder); }));
    const size_t namesBefore = alpha.count(net::PlayerNameChangeMessage::TypeId);
    u32 serial = 0;
    const double start = getTime();
    ASSERT_TRUE(flood(
        [&]
        {
            for (u32 i = 0; i < LinesPerPacket; ++i)
            {
                net::PlayerNameChangeMessage change;
                change.setName(("Flood" + std::to_string(++serial)).c_str());
                flooder.messages().postMessage(change);
            }
        },
        [&] { return heard(flooder, KickedReason); }, 30.0));
    const double seconds = getTime() - start;
    const auto renames = [&] { return alpha.count(net::PlayerNameChangeMessage::TypeId) - namesBefore; };
    const size_t burst = size_t(net::relayRateOf(net::RelayKind::NameChange).burst);
    ASSERT_TRUE(run([&] { return renames() >= burst && linesFrom(alpha, -1, "kicked") == 1; }));
    EXPECT_LE(double(renames()), allowed(net::RelayKind::NameChange, seconds));
    EXPECT_EQ(logLinesWith(log, "sends name changes faster than allowed"), 1u);
    EXPECT_EQ(logLinesWith(log, "is kicked for flooding"), 1u);
    EXPECT_LT(mostWaiting, 64u);
    EXPECT_EQ(server->getClients().size(), 1u);
}

// Team chat, radio calls, votes, team changes and kit changes, each from a flooder of its own
// for a second and a half: each is held to its rate and said once; nobody is kicked before his
// warning time is up.
TEST_F(ServerFloodTest, EveryKindOfRequestPassedOnIsHeldToItsRate)
{
    testsupport::LogCapture log;
    start();
    // All six come from the one loopback address.
    server->setMaxPlayersPerAddress(6, false);
    LoopbackClient& quiet = connect("Quiet", 1);
    LoopbackClient& teamChat = connect("TeamChat", 1);
    LoopbackClient& radio = connect("Radio", 1);
    LoopbackClient& votes = connect("Votes", 2);
    LoopbackClient& teams = connect("Teams", 2);
    LoopbackClient& kits = connect("Kits", 1);
    ASSERT_TRUE(run(
        [&]
        { return std::all_of(clients.begin(), clients.end(), [&](const auto& c) { return joined(*c); }); }));
    const size_t teamChangesBefore = quiet.count(net::TeamChangeMessage::TypeId);
    u8 team = 1;
    const double start = getTime();
    flood(
        [&]
        {
            for (u32 i = 0; i < LinesPerPacket; ++i)
            {
                teamChat.chat().postChat("to the team", net::ChatMessage::TeamChat);
                net::RadioChatMessage call;
                call.code = 3;
                radio.messages().postMessage(call);
                net::PollVoteMessage vote;
                vote.choice = 1;
                votes.messages().postMessage(vote);
                net::TeamChangeMessage change;
                team = team == 1 ? 2 : 1;
                change.team = team;
                teams.messages().postMessage(change);
                net::KitSelectionMessage kit;
                kit.value = u8(i % 4);
                kits.messages().postMessage(kit);
            }
        },
        [] { return false; }, 1.5);
    const double seconds = getTime() - start;
    ASSERT_TRUE(run([&] { return linesFrom(quiet, teamChat.ownPlayerId, "to the team") >= 1; }));

    EXPECT_LE(double(linesFrom(quiet, teamChat.ownPlayerId, "to the team")),
              allowed(net::RelayKind::Chat, seconds));
    EXPECT_LE(double(quiet.count(net::TeamChangeMessage::TypeId) - teamChangesBefore),
              allowed(net::RelayKind::TeamChange, seconds));
    for (const char* kind : {"chat lines", "radio calls", "votes", "team changes", "kit changes"})
        EXPECT_EQ(logLinesWith(log, std::string("sends ") + kind + " faster than allowed"), 1u) << kind;
    EXPECT_EQ(logLinesWith(log, "is kicked for flooding"), 0u);
    EXPECT_EQ(server->getClients().size(), 6u);
    EXPECT_LT(mostWaiting, 64u);
}

// A client that cannot take what the game sends it is dropped once its messages outgrow their
// bound; the others play on.
TEST_F(ServerFloodTest, AClientWhoseMessagesPileUpIsDropped)
{
    testsupport::LogCapture log;
    start();
    LoopbackClient& alpha = connect("Alpha", 1);
    LoopbackClient& stuck = connect("Stuck", 2);
    ASSERT_TRUE(run([&] { return joined(alpha) && joined(stuck); }));
    const u8 id = u8(stuck.ownPlayerId);
    net::GameStateMessage state;
    state.value = 1;
    for (u32 i = 0; i <= net::NetMessageManager::MaxQueuedMessages; ++i)
        server->messages().post(id, state);
    ASSERT_TRUE(run([&] { return heard(stuck, SendFailedReason); }));
    EXPECT_EQ(server->findClient(id), nullptr);
    EXPECT_EQ(logLinesWith(log, "Player Stuck (connection " + std::to_string(id) +
                                    ") cannot take what the game sends it"),
              1u);
    alpha.chat().postChat("alone", 0);
    EXPECT_TRUE(server->sendChat(-1, "still serving", false));
    EXPECT_TRUE(run([&] { return linesFrom(alpha, -1, "still serving") == 1; }));
    EXPECT_EQ(server->getClients().size(), 1u);
}
} // namespace
