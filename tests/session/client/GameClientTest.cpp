// The game client object: its class and interfaces, connecting and the refusals, the end of
// a connection by transport event, the end of its game, the wait for a restarting server and
// its relaunch, the unacknowledged-action watch, the tick cap and the player request's refusals.
#include "ClientTestSupport.h"
#include "GridTestSupport.h"

#include "foundation/ClassRegistry.h"
#include "foundation/Timer.h"
#include "game/KVPlayer.h"
#include "input/PlayerInputSnapshot.h"
#include "net/replication/ConnectionMessages.h"
#include "net/replication/GhostManager.h"
#include "net/replication/NetMessageManager.h"
#include "session/server/ServerRuleHooks.h"
#include "ui/menuhost/MenuSessionLink.h"

using namespace clienttest;
using kv::session::GameClient;
using kv::session::IServerWaitProbe;

namespace
{
using Calls = std::vector<std::string>;

// Adds shortcuts for the states that many cases start from: the newest transport, the queued
// messages, a joined client and a local player with a chosen number of pending actions.
class GameClientTest : public ClientFixture
{
protected:
    // Needs a transport to have been created, since last() is null before that. After a reconnect
    // this is the new transport, with empty logs.
    ScriptedTransport& transport() { return *platform.last(); }
    // Messages waiting in the connection's message manager; 0 without a connection, so a test can
    // compare before and after.
    u32 outgoing() const
    {
        net::NetStreamConnection* link = client->getConnection();
        return link ? static_cast<net::NetMessageManager*>(link->netMessageManager)->getOutgoingCount() : 0;
    }
    // The server admits the client: its player, then the clock.
    void join(u8 id = 4, u8 team = 1)
    {
        // The client counts as joined after both messages, and the own player must exist before a
        // test uses local().
        announcePlayer(id, "Viper", team, true);
        net::ClockSyncMessage clock;
        client->handleServerMessage(clock);
        ASSERT_TRUE(client->isJoined());
    }
    // Needs a joined client, because the queue belongs to the local player.
    void unacknowledged(size_t count)
    {
        kv::game::PlayerActionQueue* queue = local()->getActionBuffer();
        // Emptying the queue first makes the count absolute: a call with 46 after one with 45
        // leaves 46 actions, not 91.
        queue->reset(0);
        for (size_t i = 0; i < count; ++i)
            queue->append({});
    }
};

TEST_F(GameClientTest, TheClassAnswersItsFacesAndNothingElse)
{
    IBase* made = classRegistry().createInstance(kv::game::GameClientClassId, kv::session::IGameClient::IID);
    ASSERT_NE(made, nullptr);
    // The queries take no reference: after several successful ones, a single release below brings
    // the count to 0.
    EXPECT_EQ(made->queryInterface(kv::session::IGameClient::IID), made);
    EXPECT_EQ(made->queryInterface(kv::session::IRidezurezirGame::IID), made);
    EXPECT_EQ(made->queryInterface(kv::session::IGameServer::IID), nullptr);
    EXPECT_NE(made->queryInterface(kv::game::IGame::IID), nullptr);
    // The game face and the base face are one pointer, so the object has one identity whichever
    // face is asked.
    EXPECT_EQ(made->queryInterface(kv::game::IGame::IID), made->queryInterface(IBase::IID));
    EXPECT_EQ(made->queryInterface(999), nullptr);
    // Releasing through the client face destroys the whole object.
    EXPECT_EQ(made->release(), 0u);

    EXPECT_EQ(kv::session::gameClientOf(client), client->queryInterface(kv::session::IGameClient::IID));
    EXPECT_EQ(client->getClientsideSleepingPhysicsDist(), 50.0f);
    // Zero is kept as a value of its own and does not fall back to the 50 the client starts with.
    client->setClientsideSleepingPhysicsDist(0.0f);
    EXPECT_EQ(client->getClientsideSleepingPhysicsDist(), 0.0f);
    EXPECT_EQ(*client->getStateName(), "");
    EXPECT_EQ(client->getConnectionState(), kv::session::ClientNotConnected);
}

TEST_F(GameClientTest, ARefusedConnectMapsTheTransportResult)
{
    // A wrong password, a version too old and a full server keep results of their own. A version
    // too new becomes the general refusal, and a failed connect and a time-out share
    // ConnectFailed.
    const struct
    {
        u32 transportResult;
        i32 expected;
    } cases[] = {{net::NetWrongPassword, kv::session::ConnectWrongPassword},
                 {net::NetVersionTooOld, kv::session::ConnectVersionTooOld},
                 {net::NetVersionTooNew, kv::session::ConnectRefused},
                 {net::NetServerFull, kv::session::ConnectServerFull},
                 {net::NetConnectFailed, kv::session::ConnectFailed},
                 {net::NetTimeOut, kv::session::ConnectFailed}};
    // The same client is used throughout, so a refusal must also leave it able to try again.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.transportResult);
        platform.nextConnectResult = c.transportResult;
        EXPECT_EQ(client->connect("10.1.2.3", 14567, "pw", 2.5f), c.expected);
        // The time-out is given in seconds and reaches the transport in milliseconds: 2.5 becomes
        // 2500. The list holds one entry because each attempt gets a new transport.
        EXPECT_EQ(transport().connects, Calls{"10.1.2.3:14567 2500"});
        EXPECT_TRUE(transport().shutDown);
        EXPECT_EQ(client->getConnectionState(), kv::session::ClientNotConnected);
        EXPECT_EQ(client->getConnection(), nullptr);
        // Index 4 is the newest line of the history. A refusal adds no line after the attempt's
        // own.
        EXPECT_EQ(history(4), "Connecting to server");
    }
}

TEST_F(GameClientTest, APasswordOf32CharactersFailsBeforeAnythingIsSent)
{
    // 32 characters is the first length refused, and the result is the same as for a password the
    // server rejects.
    EXPECT_EQ(client->connect("10.1.2.3", 14567, std::string(32, 'x'), 10.0f),
              kv::session::ConnectWrongPassword);
    // A transport has been created by now, but its connect was not called.
    EXPECT_TRUE(transport().connects.empty());
    // 31 characters is the longest length accepted, and the earlier failure does not block this
    // attempt.
    EXPECT_EQ(client->connect("10.1.2.3", 14567, std::string(31, 'x'), 10.0f), kv::session::ConnectOk);
}

TEST_F(GameClientTest, AConnectedClientKeepsItsServerAndRefusesASecondConnect)
{
    connect();
    EXPECT_EQ(*client->getStateName(), "Connected");
    EXPECT_EQ(client->getServerAddress(), "10.1.2.3:14567");
    // The history moves up as lines arrive: the attempt has gone from index 4 to 3 to make room
    // for the result.
    EXPECT_EQ(history(3), "Connecting to server");
    EXPECT_EQ(history(4), "Connection ok");
    ASSERT_NE(client->getConnection(), nullptr);
    // The connection type went to the server.
    EXPECT_EQ(outgoing(), 1u);
    // The transport drops a server silent for 11 s.
    EXPECT_EQ(platform.last()->timeoutMs, 11000u);

    // The refusal comes before a transport is created and before the address is stored, so the
    // running connection keeps both.
    EXPECT_EQ(client->connect("10.9.9.9", 1, "", 1.0f), kv::session::ConnectFailed);
    EXPECT_EQ(platform.transports.size(), 1u);
    EXPECT_EQ(client->getServerAddress(), "10.1.2.3:14567");

    // Changing the type while connected also sets the packet rate from the type's row and queues a
    // message to the server.
    client->setConnectionType(net::CTLanT1);
    EXPECT_EQ(client->getConnectionType(), net::CTLanT1);
    EXPECT_EQ(client->getPacketRate(), f32(net::connectionTypeRow(net::CTLanT1).clientValue));
    // This value is refused without a trace: the type stays, and the count of 2 below comes from
    // the earlier change alone.
    client->setConnectionType(net::CTNumTypes);
    EXPECT_EQ(client->getConnectionType(), net::CTLanT1);
    EXPECT_EQ(outgoing(), 2u);
}

TEST_F(GameClientTest, AnObjectMarkedAlwaysInScopeIsOwnedByTheClientsGhostManager)
{
    client->setAlwaysInScope(0, 77); // no connection: nothing
    connect();
    // The connection holds its ghost manager through a more general type, so the cast is needed to
    // ask about ownership.
    auto* ghosts = dynamic_cast<net::GhostManager*>(client->getConnection()->ghostManager);
    ASSERT_NE(ghosts, nullptr);
    // The call made before connecting was dropped, not kept for later: 77 is still not owned.
    EXPECT_FALSE(ghosts->isOwned(77));
    client->setAlwaysInScope(9, 77);
    EXPECT_TRUE(ghosts->isOwned(77));
    EXPECT_FALSE(ghosts->isOwned(78));
}

// The player is told in a message box why the connection ended: a kick or a ban by its name,
// every other end (the server stopped, fell silent, refused him) as a disconnection.
TEST_F(GameClientTest, ATransportEventEndsTheConnectionOnItsMenuPage)
{
    const char* const lost = "DISCONNECTED_FROM_SERVER";
    // Each row gives the event, the menu page expected, whether the menu is already waiting, and
    // the message box key. The last two rows repeat earlier events with a waiting menu to show
    // that the page and the box stay the same.
    const struct
    {
        u32 event;
        i32 page;
        bool menuWaiting;
        const char* box;
    } cases[] = {{net::NetTimeOut, 1, false, lost},
                 {net::NetDisconnected, 1, false, lost},
                 {19, 3, false, lost},
                 {20, 2, false, lost},
                 {21, 4, false, "KICKED_FROM_SERVER"},
                 {22, 5, false, "BANNED_FROM_SERVER"},
                 {26, 8, false, lost},
                 {27, 9, false, lost},
                 {21, 4, true, "KICKED_FROM_SERVER"},
                 {net::NetDisconnected, 1, true, lost}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.event);
        // The menu host outlives the single case, so its calls are cleared or the counts would add
        // up.
        menu.calls.clear();
        menu.waiting = c.menuWaiting;
        connect();
        // The ending event sits between two others. The 11 must not end the connection by itself,
        // and the 8 must not lead to a second page.
        transport().events = {11, c.event, 8};
        client->update(0, 1.0f / 30.0f);
        EXPECT_EQ(client->getConnection(), nullptr);
        // The transport is told to disconnect exactly once, with the same reason whatever the
        // event was.
        EXPECT_EQ(transport().disconnectReasons, std::vector<u32>{13});
        EXPECT_EQ(client->getConnectionState(), kv::session::ClientNotConnected);
        EXPECT_EQ(history(4), "Disconnected");
        EXPECT_EQ(client->getGameState(), 6);
        EXPECT_EQ(menu.with("page"), Calls{"page " + std::to_string(c.page)});
        Calls texts;
        // A waiting menu gets the box alone. For event 21 the full list is then "message
        // KICKED_FROM_SERVER"; without waiting, the game message comes before it and the centre
        // text is added.
        if (!c.menuWaiting) texts = {"message 0 DISCONNECTED_FROM_SERVER"};
        texts.push_back(std::string("message ") + c.box);
        if (!c.menuWaiting) texts.push_back("centre GAME_MESSAGE_DISCONNECTED");
        // The prefix catches both the game message, which has a colour number after "message", and
        // the box, which has its key there. Centre texts are appended afterwards, so their order
        // relative to the messages is not checked.
        Calls shown = menu.with("message");
        for (const std::string& centre : menu.with("centre GAME"))
            shown.push_back(centre);
        EXPECT_EQ(shown, texts);
    }
}

// The end of the client's game takes what its copy of the level's scripts made (the AI's
// templates of an AI level) with it, as a server's does: the next game makes its own.
TEST_F(GameClientTest, TheGamesEndEndsTheLevelsAiToo)
{
    struct Ends final : kv::session::ServerRuleHooks
    {
        int ended = 0;
        void gameEnded() override { ++ended; }
    } hooks;
    // Declared after the hooks, so it is destroyed before them and the installed pointer does not
    // outlive its object.
    kv::session::ScopedServerRuleHooks scoped(&hooks);
    connect();
    join();
    // Detaching the players is what ends the game here, and the hook must run once, not once per
    // player.
    EXPECT_TRUE(client->detachAllPlayers());
    EXPECT_EQ(hooks.ended, 1);
}

TEST_F(GameClientTest, ARestartingServerIsProbedUntilItAnswersThenTheProgramRejoins)
{
    connect();
    // This event starts a wait instead of ending on a menu page, although the connection itself is
    // dropped.
    transport().events = {25};
    client->update(0, 1.0f / 30.0f);
    EXPECT_TRUE(client->isWaitingForServer());
    EXPECT_EQ(client->getConnection(), nullptr);
    EXPECT_TRUE(menu.with("page").empty());
    EXPECT_TRUE(menu.with("message").empty());

    // The probe gives one result per step, and three frames use up the three results.
    platform.probeScript = {IServerWaitProbe::Idle, IServerWaitProbe::Waiting, IServerWaitProbe::Answered};
    for (int frame = 0; frame < 3; ++frame)
        client->update(0, 1.0f / 30.0f);
    // The probe is started once, with 180 seconds to wait, and not again in later frames.
    EXPECT_EQ(platform.probeLog, Calls{"start 10.1.2.3:14567 180"});
    // The prefix match leaves out "not waiting", so this checks only that waiting was switched on
    // once.
    EXPECT_EQ(menu.with("waiting"), Calls{"waiting"});
    EXPECT_EQ(menu.with("rejoin"), Calls{"rejoin 10.1.2.3:14567"});
    EXPECT_FALSE(client->isWaitingForServer());
}

TEST_F(GameClientTest, TheRejoinRelaunchesWithTheJoinOptionsAndNoPassword)
{
    // With nullptr in place of the recording host, the rejoin ends in the platform's
    // restartProgram instead of the host's rejoin.
    kv::session::ScopedClientMenuHost standIn(nullptr);
    connect();
    net::GameStateMessage restart;
    // The state message starts the wait while the transport is still connected; the transport
    // event follows later and must not disturb it.
    restart.value = 5;
    client->handleServerMessage(restart);
    EXPECT_TRUE(client->isWaitingForServer());
    transport().events = {25};
    platform.probeScript = {IServerWaitProbe::Idle, IServerWaitProbe::Answered};
    // One frame more than the probe has results, which leaves room for the transport event.
    for (int frame = 0; frame < 3; ++frame)
        client->update(0, 1.0f / 30.0f);
    // The platform would append " (password)" if one were passed, so the exact text also shows
    // that none was.
    EXPECT_EQ(platform.restarts, Calls{"+joinServer 10.1.2.3:14567 +isInternet 0"});
    EXPECT_EQ(kv::session::rejoinOptions("1.2.3.4:5", true), "+joinServer 1.2.3.4:5 +isInternet 1");
}

TEST_F(GameClientTest, TheMenusLinkSetsTheConnectionClassAndDisconnects)
{
    kv::ui::MenuSessionLink& link = kv::ui::menuSessionLink();
    connect();
    // The menu passes a plain number, and 3 selects the 128 kbps cable type.
    EXPECT_TRUE(link.setConnectionClass(3));
    EXPECT_EQ(client->getConnectionType(), net::CTCable128Kbps);
    EXPECT_TRUE(link.disconnectClient());
    EXPECT_EQ(client->getConnection(), nullptr);
    EXPECT_TRUE(link.clearQuietDisconnect());

    // The client pointer must not be used after this, so the remaining checks go through the link
    // alone.
    kv::game::releaseGameInstance();
    EXPECT_FALSE(link.setConnectionClass(5)) << "no game";
    EXPECT_FALSE(link.disconnectClient());
    EXPECT_FALSE(link.clearQuietDisconnect()) << "no game client";
}

TEST_F(GameClientTest, AProbeThatTimesOutOrIsStoppedEndsTheWait)
{
    connect();
    transport().events = {25};
    client->update(0, 1.0f / 30.0f);
    // The first result is already the time-out, with no Idle before it.
    platform.probeScript = {IServerWaitProbe::TimedOut};
    client->update(0, 1.0f / 30.0f);
    EXPECT_FALSE(client->isWaitingForServer());
    EXPECT_EQ(menu.with("page"), Calls{"page 1"});

    // A wait that has ended leaves the client free to connect again.
    connect();
    transport().events = {25};
    client->update(0, 1.0f / 30.0f);
    // Stopped before the probe's first step. The script is empty by now, so a step would answer
    // Idle, as in the cases where a probe is started.
    client->stopWaitingForServer();
    client->update(0, 1.0f / 30.0f);
    // The log covers both waits: the first probe reported its time-out without being started, and
    // the second wait never reached a start.
    EXPECT_TRUE(platform.probeLog.empty());
}

TEST_F(GameClientTest, UnacknowledgedActionsShowAProblemAndEndTheConnection)
{
    connect();
    join();
    // 45 pending actions are still tolerated and 46 are a problem. The updates run 0 ticks, so the
    // simulation adds no actions of its own to these counts.
    unacknowledged(45);
    client->update(0, 1.0f / 30.0f);
    EXPECT_FALSE(client->hasConnectionProblem());
    EXPECT_TRUE(menu.with("centre GAME_MESSAGE_CONNECTION_PROBLEM").empty());

    unacknowledged(46);
    client->update(0, 1.0f / 30.0f);
    EXPECT_TRUE(client->hasConnectionProblem());
    EXPECT_EQ(menu.with("centre GAME_MESSAGE_CONNECTION_PROBLEM").size(), 1u);

    // Far above the problem limit the client gives up by itself, without an event from the
    // transport.
    unacknowledged(451);
    client->update(0, 1.0f / 30.0f);
    EXPECT_EQ(client->getConnection(), nullptr);
    EXPECT_EQ(menu.with("page"), Calls{"page 1"});
    // The box comes before the game message here, the reverse of the order when a transport event
    // ends the connection.
    EXPECT_EQ(menu.with("message"),
              (Calls{"message DISCONNECTED_FROM_SERVER", "message 0 DISCONNECTED_FROM_SERVER"}));
}

TEST_F(GameClientTest, AStallOfElevenTicksRunsOneAndEmptiesTheInputs)
{
    connect();
    join();
    io::PlayerInputSnapshot input;
    // One input for each tick of the stall, queued under the id that join() gave the player.
    for (int i = 0; i < 11; ++i)
        client->addPlayerInput(4, input);
    // Of the 11 ticks asked for, one is run, yet the inputs of the other ten are dropped too, so
    // they cannot be played late.
    client->update(11, 1.0f / 30.0f);
    EXPECT_EQ(client->getSimulatedTicks(), 1);
    EXPECT_TRUE(client->getPlayerInputQueues()[4]->empty());
    // Three ticks are below the cap and run in full, giving 1 + 3 = 4 in total.
    client->update(3, 1.0f / 30.0f);
    EXPECT_EQ(client->getSimulatedTicks(), 4);
    // Each tick numbered and queued one action of the local player.
    EXPECT_EQ(client->getActionTick(), 3);
    // Four ticks leave four actions, numbered from 0, which is why the action tick above is 3.
    EXPECT_EQ(local()->getActionBuffer()->size(), 4u);
}

TEST_F(GameClientTest, ThePlayerRequestIsRefusedForBotsWithoutATransportAndWhenFull)
{
    // Refused because no connection has been made yet.
    EXPECT_EQ(client->createPlayer("Viper", 1, nullptr, Vec3{}, false), -1);
    connect();
    // Taken after connecting, because the connection type is already queued by then.
    const u32 before = outgoing();
    EXPECT_EQ(client->createPlayer("Bot", 1, nullptr, Vec3{}, true), -1);
    // With room for no players, even a request for a human player is refused.
    client->setMaxNrOfPlayers(0);
    EXPECT_EQ(client->createPlayer("Viper", 1, nullptr, Vec3{}, false), -1);
    // The refusals are decided on the client, so nothing was queued for the server.
    EXPECT_EQ(outgoing(), before);
}

TEST_F(GameClientTest, APlayerRequestTheServerNeverAnswersEndsAtTheConnectTimeOut)
{
    // The time-out given to connect also limits the later player request, so 0.2 seconds keeps the
    // test short.
    ASSERT_EQ(client->connect("10.1.2.3", 14567, "", 0.2f), kv::session::ConnectOk);
    const f64 start = getTime();
    EXPECT_EQ(client->createPlayer("Viper", 2, nullptr, Vec3{}, false), -1);
    // Slightly under 0.2 to allow for clock rounding. No pause callback is set, so the client
    // really sleeps.
    EXPECT_GE(getTime() - start, 0.19);
    // The join request went out while the client waited.
    EXPECT_GE(transport().packetsSent, 1u);
    // Both the connection type and the join request have left the queue by the time the request
    // gives up.
    EXPECT_EQ(outgoing(), 0u);
    EXPECT_EQ(local(), nullptr);
}

// The caller releases the view of a request that timed out (a server slow under load): the
// server's late answer makes the player without it instead of with the released view.
TEST_F(GameClientTest, AServersAnswerAfterTheTimeOutLeavesTheReleasedViewAlone)
{
    RefPtr<worldtest::TestRenderView> view(new worldtest::TestRenderView);
    ASSERT_EQ(client->connect("10.1.2.3", 14567, "", 0.2f), kv::session::ConnectOk);
    EXPECT_EQ(client->createPlayer("Viper", 2, view.get(), Vec3{}, false), -1);
    EXPECT_EQ(view->getRefCount(), 1u) << "the request keeps no hold of the view";
    // The late answer is still accepted and makes the local player, although createPlayer has
    // already returned -1.
    announcePlayer(7, "Viper", 2, true);
    ASSERT_NE(local(), nullptr);
    EXPECT_EQ(local()->getRenderView(), nullptr);
    EXPECT_EQ(view->getRefCount(), 1u);
}

TEST_F(GameClientTest, TheServersPlayerAnswerEndsThePlayerRequest)
{
    connect();
    // createPlayer blocks until the answer comes, so the answer has to be delivered from inside
    // its pause.
    platform.whilePaused = [&] { announcePlayer(7, "Viper", 2, true); };
    EXPECT_EQ(client->createPlayer("Viper", 2, nullptr, Vec3{}, false), 7);
    ASSERT_NE(local(), nullptr);
    EXPECT_FALSE(local()->isRemote());
    EXPECT_EQ(local()->getTeam(), 2);
    // The player manager, the connection and the client must agree on one object as the local
    // player.
    EXPECT_EQ(players().getLocalPlayer(), local());
    EXPECT_EQ(client->getConnection()->getPlayer(), local());
    // A second own player from the server is refused.
    announcePlayer(8, "Other", 1, true);
    EXPECT_EQ(local()->getPlayerId(), 7);
    // The refused player is not added to the player manager either, so no stray entry is left.
    EXPECT_EQ(players().getPlayer(8), nullptr);
}

TEST_F(GameClientTest, TransportForwardsAnswerNeutralValuesWithoutATransport)
{
    EXPECT_EQ(client->getPacketDropRatio(), 0.0f);
    EXPECT_EQ(client->getTransportClock(), 0);
    EXPECT_FALSE(client->getNetworkStatsGatheringEnabled());
    EXPECT_EQ(client->getPacketRate(), 0.0f);
    // A vote needs a connection to be sent through; the same call succeeds once connected.
    EXPECT_FALSE(client->voteMap(1));
    connect();
    client->setPacketDropRatio(0.25f);
    EXPECT_EQ(client->getPacketDropRatio(), 0.25f);
    // This is the fixed time of the scripted transport, handed through unchanged.
    EXPECT_EQ(client->getTransportClock(), 1000);
    client->setNetworkStatsGatheringEnabled(true);
    EXPECT_TRUE(client->getNetworkStatsGatheringEnabled());
    // The fraction is cut off, not rounded: 12.7 becomes 12.
    client->setPacketRate(12.7f);
    EXPECT_EQ(client->getPacketRate(), 12.0f);
    EXPECT_TRUE(client->voteMap(1));
}
} // namespace

namespace
{
TEST_F(GameClientTest, TheConsoleReachesTheClientsSettings)
{
    line("game.clientsideSleepingPhysicsDist 20");
    line("game.clientsidePrediction 0");
    EXPECT_EQ(client->getClientsideSleepingPhysicsDist(), 20.0f);
    EXPECT_FALSE(client->getClientsidePrediction());
    // The console answers "1" for success. No time-out is given, so the 10 seconds seen by the
    // transport are the command's default.
    EXPECT_EQ(line("game.connectToServer 10.4.4.4:1234"), "1");
    EXPECT_EQ(transport().connects, Calls{"10.4.4.4:1234 10000"});
    // Set after connecting, since the packet rate reads 0 without a connection.
    line("game.commandRate 25");
    EXPECT_EQ(client->getPacketRate(), 25.0f);
}

TEST_F(GameClientTest, ReplayTrimsTheAcknowledgedActions)
{
    connect();
    join();
    kv::game::PlayerActionQueue* queue = local()->getActionBuffer();
    // No tick has run since joining, so the queue is empty and these five actions are numbered 0
    // to 4.
    for (int i = 0; i < 5; ++i)
        queue->append({});
    // Acknowledging 2 removes 0 and 1 and keeps 2, 3 and 4: the acknowledged action itself stays
    // at the front.
    EXPECT_TRUE(client->replayPredictedActions(nullptr, 999, 2, 0, 1.0f / 30.0f));
    EXPECT_EQ(client->getLastAckedActionTick(), 2);
    ASSERT_EQ(queue->size(), 3u);
    EXPECT_EQ(queue->front().sequence, 2);
    // An acknowledgement older than the queue keeps it whole.
    EXPECT_TRUE(client->replayPredictedActions(nullptr, 999, 1, 0, 1.0f / 30.0f));
    // The queue starts at 2, so an acknowledgement of 1 has nothing to remove.
    EXPECT_EQ(queue->size(), 3u);
}

TEST_F(GameClientTest, RemoteCommandsNeedAdministrationAndFitTheirMessage)
{
    connect();
    // Refused until remote administration has been enabled on this client.
    EXPECT_FALSE(client->execRemoteCommand("admin.kickPlayer 3"));
    client->enableRemoteAdmin("secret");
    // No server reply is fed in, so true means that the client accepted the command for sending,
    // not that a server carried it out.
    EXPECT_TRUE(client->execRemoteCommand("admin.kickPlayer 3"));
    // 64 characters are one too many, even with administration enabled.
    EXPECT_FALSE(client->execRemoteCommand(std::string(64, 'a')));
    // The vote looks the name up among the known players, so it fails until that player has been
    // announced.
    EXPECT_FALSE(client->voteKickPlayerByName("Nobody"));
    announcePlayer(9, "Hawk", 2, false);
    EXPECT_TRUE(client->voteKickPlayerByName("Hawk"));
    announcePlayer(3, "Viper", 1, true);
    // Changing to the name already held is refused; a different one is accepted.
    EXPECT_FALSE(client->changePlayerName("Viper"));
    EXPECT_TRUE(client->changePlayerName("Cobra"));
}

TEST_F(GameClientTest, TheAdminObjectOnAClientSendsRemoteCommands)
{
    connect();
    // The console passes on the client's refusal as "0".
    EXPECT_EQ(line("admin.execRemoteCommand admin.kickPlayer_3"), "0");
    line("admin.enableRemoteAdmin secret");
    EXPECT_EQ(line("admin.execRemoteCommand admin.kickPlayer_3"), "1");
    // The prefix has 17 characters, and 17 + 46 = 63 is the longest command that fits; one more
    // digit below makes it fail.
    const std::string longest = "admin.kickPlayer_" + std::string(46, '3'); // 63 characters
    EXPECT_EQ(line("admin.execRemoteCommand " + longest), "1");
    EXPECT_EQ(line("admin.execRemoteCommand " + longest + "3"), "0");
    // The time limit is the client's own; the server's members are not active here.
    line("admin.timeLimit 90.9");
    // The fraction is dropped: 90.9 is stored as 90.
    EXPECT_EQ(client->getTimeLimit(), 90u);
    // Checks only that the console answers with some text, not which.
    EXPECT_NE(line("admin.kickPlayer 3"), "");
    line("admin.disableRemoteAdmin");
    EXPECT_EQ(line("admin.execRemoteCommand admin.kickPlayer_3"), "0");
}
} // namespace

namespace
{
// A notice for a packet never sent breaks the connection: the server is told, and as it lets
// the player go without a word the player is told at once and goes back to the menu.
TEST_F(GameClientTest, ANoticeForAPacketNeverSentEndsTheConnectionAndAFullBufferIsAProblem)
{
    connect();
    // The transport now reports one delivered packet although the client has sent none, as the
    // update runs before a first tick.
    transport().deliveries = 1;
    client->update(0, 1.0f / 30.0f);
    EXPECT_EQ(transport().disconnectReasons, std::vector<u32>{13});
    EXPECT_EQ(client->getConnection(), nullptr);
    EXPECT_EQ(client->getConnectionState(), kv::session::ClientNotConnected);
    EXPECT_EQ(menu.with("page"), Calls{"page 1"});
    EXPECT_EQ(menu.with("message"),
              (Calls{"message 0 DISCONNECTED_FROM_SERVER", "message DISCONNECTED_FROM_SERVER"}));
    EXPECT_EQ(menu.with("centre GAME"), Calls{"centre GAME_MESSAGE_DISCONNECTED"});

    // The same client must recover from the broken connection and connect again.
    connect();
    // The full window makes sending fail, which changes the state but keeps the connection.
    transport().sendResult = net::NetWindowFull;
    client->update(1, 1.0f / 30.0f);
    EXPECT_EQ(client->getConnectionState(), kv::session::ClientConnectionProblem);
    EXPECT_EQ(*client->getStateName(), "ConnectionProblem");
    transport().sendResult = net::NetDone;
    // Queues a new message, so the next update has something to send; with sending working again
    // the state goes back to connected.
    client->setConnectionType(net::CTLanT1);
    client->update(1, 1.0f / 30.0f);
    EXPECT_EQ(*client->getStateName(), "Connected");
}
} // namespace
