// The game server's share of replication without a client program: the packet clock, ghost
// scoping by distance and team, the settings broadcast, the join of a connection that has a
// player already and the drops of a frame.
#include "io/NetworkSettings.h"

#include "ServerTestSupport.h"

#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/RendererTypes.h"
#include "foundation/ClassRegistry.h"
#include "game/KVPlayer.h"
#include "game/PlayerActionQueue.h"
#include "game/classes/GameClassIds.h"
#include "game/classes/KVClassModule.h"
#include "input/PlayerInputSnapshot.h"
#include "net/PlayerAction.h"
#include "net/SocketLayer.h"
#include "net/replication/NetStreamConnection.h"
#include "net/replication/NetworkableDescriptorManager.h"
#include "net/replication/ServerMessageHandler.h"
#include "net/replication/StandardStreamManagers.h"
#include "session/server/ServerRequests.h"
#include "session/server/ServerRuleHooks.h"

using namespace vesk::tyr3;
using Lines = std::vector<std::string>;

namespace
{
// The fixture keeps the socket layer up from construction to destruction. Tests that need a
// running server call start() themselves; the others work on the server object without it, so the
// clean-up has to suit both.
class ServerReplicationTest : public servertest::ServerFixture
{
protected:
    ServerReplicationTest()
    {
        // The socket layer comes up before a test can call start(), which starts the server on it.
        net::socketLayer->startup();
        useNetworkedCameras();
    }
    ~ServerReplicationTest() override
    {
        // This is the reverse of the set-up order: the server is stopped while the socket layer it
        // was started on is still up. It also runs after tests that did not call start().
        server->stopServer();
        net::socketLayer->shutdown();
    }
    // An ASSERT inside a helper returns from the helper, not from the test. A failed start
    // therefore marks the test as failed, but the lines after start() still run.
    void start() { ASSERT_TRUE(server->startServer("127.0.0.1", 0, "", 0)); }
    // A client with the real stream managers.
    kv::session::ServerClient& realClient(u8 id)
    {
        // The factory is replaced for the length of this call, so the client added here gets the
        // standard managers. Tests that cast the ghost manager to net::GhostManager need a client
        // made this way and check the cast before they use it.
        net::ScopedStreamManagerFactory managers(&net::standardStreamManagers());
        return server->addClient(id);
    }
    world::IObject* boxAt(const std::string& name, const Vec3& at)
    {
        return server->createReplicatedObject(netBox(name), at, Vec3{}, true, 0);
    }
    // The networkable is used unchecked, so the object must have one, as the boxes of boxAt and
    // the jeeps built below do.
    static u16 idOf(world::IObject* o) { return net::networkableOf(o)->getNetworkId(); }
};

// A timer at or below zero is moved on by whole packet periods until it is positive, instead of
// being set to a full period. At rate 10 the period is 0.1: -0.01 becomes 0.09, and -0.25 needs
// three periods and becomes 0.05. At rate 20 a timer of exactly 0 is due and becomes 0.05, while
// 0.01 is not due and stays.
TEST_F(ServerReplicationTest, TheNextPacketKeepsThePhaseOfThePacketClock)
{
    start();
    server->addClient(1);
    net::NetStreamConnection* endpoint = server->getConnection(1);
    ASSERT_NE(endpoint, nullptr);
    const struct
    {
        i32 rate;
        f32 timer;
        f32 next;
    } cases[] = {{10, -0.01f, 0.09f}, {10, -0.25f, 0.05f}, {20, 0.0f, 0.05f}, {20, 0.01f, 0.01f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.timer);
        endpoint->packetRate = c.rate;
        endpoint->sendTimer = c.timer;
        // No time passes in this call, so the timer afterwards comes from the value set above and
        // the packet rate alone.
        server->transmit(0.0f);
        EXPECT_NEAR(endpoint->sendTimer, c.next, 1e-5f);
    }
}

TEST_F(ServerReplicationTest, ScopingTakesTheObjectsWithinRange)
{
    start();
    kv::session::ServerClient& client = realClient(1);
    // The client has to count as joined before the boxes are made, because objects created during
    // the game are scoped at once for joined clients. The first check on the far box rests on
    // that.
    client.joined = true;
    ASSERT_TRUE(server->joinClient(1, "Viper", 1));
    kv::game::KVPlayer* viper = player(1);
    ASSERT_NE(viper, nullptr);
    // Without a renderer the player has no view of its own: the scoping takes the defaults.

    world::IObject* near = boxAt("Near", Vec3(30.0f, 0.0f, 0.0f));
    // This box lies at distance zero from the camera, where the direction from camera to object
    // has no length. It must still be taken.
    world::IObject* atCamera = boxAt("AtCamera", Vec3{});
    world::IObject* far = boxAt("Far", Vec3(150.0f, 0.0f, 0.0f));
    auto* ghosts = dynamic_cast<net::GhostManager*>(client.endpoint->ghostManager);
    ASSERT_NE(ghosts, nullptr);
    // Objects made during the game were scoped for the joined client at once, within the
    // view distance plus 50.
    EXPECT_NE(ghosts->findGhost(idOf(far)), nullptr);

    // The records made when the boxes were created are thrown away. Otherwise the far box would
    // still be found below, and its absence could not show what this scoping did.
    ghosts->resetGhosts();
    server->collectStateChanges();
    const Mat4 camera = Mat4::identity();
    // The identity matrix puts the camera at the origin. With a range of 100 the boxes at
    // distances 30 and 0 are taken and the one at 150 is left out.
    ASSERT_TRUE(server->scopeObjectsForClient(client.endpoint.get(), &camera, 100.0f));
    EXPECT_NE(ghosts->findGhost(idOf(near)), nullptr);
    EXPECT_NE(ghosts->findGhost(idOf(atCamera)), nullptr);
    EXPECT_EQ(ghosts->findGhost(idOf(far)), nullptr);

    // Without a player nothing is scoped.
    kv::session::ServerClient& empty = realClient(2);
    EXPECT_FALSE(server->scopeObjectsForClient(empty.endpoint.get(), &camera, 100.0f));
}

TEST_F(ServerReplicationTest, TeamMatesAndTheTaggedPlayerStayInScopeWhateverTheirDistance)
{
    // The class registry outlasts a single test, so the module is registered once per process.
    // Looking up one of its classes first skips the step when other code in the same program has
    // registered the module already.
    static const bool registered = []
    {
        std::string name;
        if (!classRegistry().getClassName(kv::game::ClassIds::Projectile, name))
            classRegistry().registerModule(kv::game::kvClassModule());
        return true;
    }();
    ASSERT_TRUE(registered);
    // Unlike the registration this runs each time the test does. The console lines below need the
    // template types and console members that it sets up.
    kv::game::kvClassModule()->init();
    start();
    kv::session::ServerClient& client = realClient(1);
    client.joined = true;
    ASSERT_TRUE(server->joinClient(1, "Viper", 1));
    auto* ghosts = dynamic_cast<net::GhostManager*>(client.endpoint->ghostManager);
    ASSERT_NE(ghosts, nullptr);
    // Console lines work on the template created last, so the camera is added to scope_jeep and
    // not the other way round.
    lines("ObjectTemplate.create Camera scope_cam\nObjectTemplate.create PlayerControlObject scope_jeep\n"
          "ObjectTemplate.addTemplate scope_cam");
    // Three players far beyond the range, each in a networked jeep of his own.
    struct Far
    {
        kv::game::KVPlayer* player;
        world::IObject* jeep;
    };
    // Builds a player steering a jeep of his own at the given place. The jeep gets its networkable
    // before it is registered, because the id that idOf reads later belongs to the networkable.
    // The player is set alive last, which the tag rule below depends on.
    auto farPlayer = [&](const std::string& name, i32 team, const Vec3& at)
    {
        kv::game::KVPlayer* p = player(server->createPlayer(name, team, nullptr, Vec3(), false));
        world::IObject* jeep = templates().findTemplate("scope_jeep")->createObject();
        auto* n = new servertest::TestNetworkable(jeep);
        jeep->setComponent(world::ComponentId::Networkable, static_cast<net::INetworkable*>(n));
        // The jeep holds its own reference to the component, so the one from new is given back
        // here.
        n->release();
        jeep->setAbsolutePosition(at);
        jeep->init();
        net::networkableDescriptorManager()->registerObject(jeep);
        p->setVehicle(jeep, 0);
        p->setAlive(true);
        return Far{p, jeep};
    };
    const Far mate = farPlayer("Mate", 1, Vec3(500.0f, 0.0f, 0.0f));
    const Far foe = farPlayer("Foe", 2, Vec3(-500.0f, 0.0f, 0.0f));
    const Far other = farPlayer("Other", 2, Vec3(0.0f, 0.0f, -500.0f));
    ASSERT_EQ(mate.player->getVehicle(), mate.jeep);
    const Mat4 camera = Mat4::identity();
    // Runs one complete scoping from an empty ghost list and answers, in the order mate, foe,
    // other, whose jeep was taken. Without the reset a jeep scoped in an earlier call would still
    // be found after the tag has moved on.
    auto scoped = [&]
    {
        ghosts->resetGhosts();
        server->collectStateChanges();
        EXPECT_TRUE(server->scopeObjectsForClient(client.endpoint.get(), &camera, 100.0f));
        std::vector<bool> in;
        for (const Far& f : {mate, foe, other})
            in.push_back(ghosts->findGhost(idOf(f.jeep)) != nullptr);
        return in;
    };
    EXPECT_EQ(scoped(), (std::vector<bool>{true, false, false})) << "the team mate only";
    // The foe is 500 away with a range of 100 and is on team 2, while the client is on team 1. The
    // tag is the one thing that can bring his jeep into scope.
    server->setTagPlayerId(foe.player->getPlayerId());
    EXPECT_EQ(scoped(), (std::vector<bool>{true, true, false})) << "the tagged enemy too";
    server->setTagPlayerId(other.player->getPlayerId());
    EXPECT_EQ(scoped(), (std::vector<bool>{true, false, true})) << "the tag moved on";
    other.player->setAlive(false);
    EXPECT_EQ(scoped(), (std::vector<bool>{true, false, false})) << "a dead tagged player is not kept";
    // An id of -1 names no player, so the tag is cleared again at the end.
    server->setTagPlayerId(-1);
}

// The camera looks along +z: what the player sees near goes every packet, what he sees
// further away every second, what is out of his view every fourth.
TEST_F(ServerReplicationTest, ScopingSendsWhatThePlayerSeesNearMoreOftenThanWhatHeDoesNot)
{
    start();
    kv::session::ServerClient& client = realClient(1);
    client.joined = true;
    ASSERT_TRUE(server->joinClient(1, "Viper", 1));
    // The view counts before the distance: the box 5 behind the camera gets the slowest rate, 4,
    // although it is the nearest of all. Of the two ahead, the one at 10 goes with each packet and
    // the one at about 60 with every second. The box at 30 straight to the side is out of view.
    const struct
    {
        const char* name;
        Vec3 at;
        u32 packetsPerUpdate;
    } cases[] = {{"Ahead", Vec3(0.0f, 0.0f, 10.0f), 1},
                 {"AheadFar", Vec3(2.0f, 0.0f, 60.0f), 2},
                 {"Behind", Vec3(0.0f, 0.0f, -5.0f), 4},
                 {"Aside", Vec3(30.0f, 0.0f, 0.0f), 4}};
    std::vector<world::IObject*> boxes;
    for (const auto& c : cases)
        boxes.push_back(boxAt(c.name, c.at));
    auto* ghosts = dynamic_cast<net::GhostManager*>(client.endpoint->ghostManager);
    ASSERT_NE(ghosts, nullptr);
    // The boxes were already scoped when they were made, before this camera was given. The records
    // are dropped so that the intervals read below come from this call.
    ghosts->resetGhosts();
    server->collectStateChanges();
    const Mat4 camera = Mat4::identity();
    ASSERT_TRUE(server->scopeObjectsForClient(client.endpoint.get(), &camera, 100.0f));
    for (std::size_t i = 0; i < boxes.size(); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        const net::GhostRecord* ghost = ghosts->findGhost(idOf(boxes[i]));
        ASSERT_NE(ghost, nullptr);
        EXPECT_EQ(ghost->packetsPerUpdate, cases[i].packetsPerUpdate);
    }
}

TEST_F(ServerReplicationTest, SettingsGoToTheJoinedClientsEachTimeTheyChange)
{
    // No client is there yet: the setting is stored and nothing is sent. The value must still be
    // in the settings read at the end.
    server->setTimeLimit(600);
    EXPECT_TRUE(messages.lines.empty());
    EXPECT_EQ(server->gameSettings().timeLimit, 600u);

    // The first list names the connections, the second those that count as joined. Client 3 is
    // connected but not joined, so no line for it may appear below.
    addClients({1, 2, 3}, {1, 2});
    messages.lines.clear();
    server->setAllowNoseCam(false);
    server->setExternalViews(false);
    // Each setter sends its own message, so two changes give two rounds over the joined clients.
    EXPECT_EQ(messages.lines, (Lines{"1 msg 22", "2 msg 22", "1 msg 22", "2 msg 22"}));
    const net::GameSettingsMessage settings = server->gameSettings();
    EXPECT_FALSE(settings.allowNoseCam);
    EXPECT_FALSE(settings.externalViews);
    EXPECT_EQ(settings.timeLimit, 600u);
    // No test line sets this ratio: 0.3 is the value the server begins with, and it is carried
    // along unchanged.
    EXPECT_FLOAT_EQ(settings.soldierFFRatio, 0.3f);
}

// The refusal has to leave the first player as he was: still one player in the game, the old name,
// and the connection still pointing to him. A client's player has the id of his connection, which
// is why player(4) finds him.
TEST_F(ServerReplicationTest, ASecondJoinOnAConnectionIsRefused)
{
    addClients({4}, {});
    ASSERT_TRUE(server->joinClient(4, "Viper", 2));
    EXPECT_FALSE(server->joinClient(4, "Intruder", 1));
    EXPECT_EQ(server->getAllPlayerCount(), 1);
    EXPECT_EQ(player(4)->getName(), "Viper");
    EXPECT_EQ(server->getConnection(4)->getPlayer(), player(4));
}

TEST_F(ServerReplicationTest, DropsOfAFrameRemoveThePlayerOnceAndCloseTheConnection)
{
    start();
    addClients({1, 2}, {1, 2});
    ASSERT_TRUE(server->joinClient(1, "Leaver", 1));
    player(1)->setAlive(true);
    ASSERT_EQ(server->getPlayersCreatedWithoutAI(), 1);
    messages.lines.clear();

    server->dropClient(1, kv::session::DropReason::TimedOut);
    // The same client is dropped twice before the frame handles it. Handled twice, the count of
    // players made without AI would go below the 0 expected further down.
    server->dropClient(1, kv::session::DropReason::TimedOut);
    // A connection without a player only closes.
    server->dropClient(2, kv::session::DropReason::Disconnected);
    // The collected drops are worked off here: players are taken out, connections closed and the
    // list of pending drops emptied.
    server->updateConnections();
    EXPECT_EQ(player(1), nullptr);
    EXPECT_TRUE(server->getClients().empty());
    EXPECT_TRUE(server->getPendingDrops().empty());
    EXPECT_EQ(server->getPlayersCreatedWithoutAI(), 0);
    EXPECT_EQ(server->getAllPlayerCount(), 0);
    // Player 1 left: client 2 was still joined when it was told.
    EXPECT_NE(std::find(messages.lines.begin(), messages.lines.end(), "2 left 1"), messages.lines.end());
}
} // namespace

namespace
{
// Three joined clients (Alpha and Bravo on team 2, Charlie on team 1) and the host's own
// player on team 2.
class ServerChatTest : public servertest::ServerFixture
{
protected:
    // Each client gets a player by joining. The host's player is created directly, has no
    // connection and is made the local player, so what he hears shows up in menuHost and not in
    // messages. Both records are cleared last to remove the traces of the joins.
    ServerChatTest()
    {
        addClients({1, 2, 3}, {1, 2, 3});
        server->joinClient(1, "Alpha", 2);
        server->joinClient(2, "Bravo", 2);
        server->joinClient(3, "Charlie", 1);
        const i32 host = server->createPlayer("Host", 2, nullptr, Vec3{}, false);
        players().setLocalPlayerById(host);
        messages.lines.clear();
        menuHost.calls.clear();
    }
    // The local player belongs to this test's server, so the pointer is cleared before the fixture
    // goes.
    ~ServerChatTest() override { players().setLocalPlayer(nullptr); }
    static net::ChatMessage line(const std::string& text, bool team)
    {
        net::ChatMessage m;
        m.teamFlag = team ? net::ChatMessage::TeamChat : 0u;
        m.setText(text);
        return m;
    }
};

TEST_F(ServerChatTest, ATeamLineReachesTheSendersTeamOnlyAndShowsWithTheTeamColour)
{
    ASSERT_TRUE(server->handleChat(1, line("flank left", true)));
    // The fields are receiver, sender, team flag and text. Alpha gets no echo of his own line and
    // Charlie is on the other team, which leaves Bravo.
    EXPECT_EQ(messages.lines, (Lines{"2 chat 1 1 flank left"}));
    ASSERT_EQ(menuHost.calls.size(), 1u);
    // A search that may start only at position 0 is a test for a prefix. What stands inside the
    // brackets is left open, and the next check takes up again behind them.
    EXPECT_EQ(menuHost.calls[0].rfind("message 4 Alpha [", 0), 0u) << menuHost.calls[0];
    EXPECT_NE(menuHost.calls[0].find("]: flank left"), std::string::npos);

    // A line of the other team's reaches its own team and is not shown to the host.
    messages.lines.clear();
    menuHost.calls.clear();
    // Charlie is alone on team 1 and a sender gets no echo, so no client is left to receive this.
    server->handleChat(3, line("hold", true));
    EXPECT_TRUE(messages.lines.empty());
    EXPECT_TRUE(menuHost.calls.empty());
}

TEST_F(ServerChatTest, TheServersAnnouncementReachesEveryoneAndShowsWithoutAName)
{
    // A sender of -1 stands for the server itself. It has no team, so the line goes to all three
    // clients and is shown without a name.
    ASSERT_TRUE(server->sendChat(-1, "Round starts", false));
    EXPECT_EQ(messages.lines,
              (Lines{"1 chat -1 0 Round starts", "2 chat -1 0 Round starts", "3 chat -1 0 Round starts"}));
    EXPECT_EQ(menuHost.calls, (Lines{"message 0 Round starts"}));
    // An empty text is refused, and the count of three lines shows that nothing further was sent.
    EXPECT_FALSE(server->sendChat(-1, "", false));
    EXPECT_EQ(messages.lines.size(), 3u);
}

TEST_F(ServerChatTest, AConnectionWithoutAPlayerHasNobodyToSpeakFor)
{
    // Client 4 counts as joined but has not gone through joinClient, so no player belongs to the
    // connection and the line has no sender.
    addClients({4}, {4});
    EXPECT_FALSE(server->handleChat(4, line("spam", false)));
    EXPECT_TRUE(messages.lines.empty());
    EXPECT_TRUE(menuHost.calls.empty());
}

TEST_F(ServerChatTest, ARadioCallReachesTheTeamOnlyFromALivingSender)
{
    // The players of this fixture have not spawned, so Alpha counts as dead until setAlive below.
    server->sendRadio(1, 7, true);
    EXPECT_TRUE(messages.lines.empty()) << "a dead sender's call is dropped";
    player(1)->setAlive(true);
    server->sendRadio(1, 7, true);
    // Alpha, the sender, gets no copy and Charlie is on team 1, so Bravo on connection 2 is the
    // one receiver.
    EXPECT_EQ(messages.lines, (Lines{"2 msg 58"}));
}

// The AI's radio hears what a living player sends, with his team and whether it goes to all.
TEST_F(ServerChatTest, TheAiHooksHearTheRadioCallsOfLivingPlayers)
{
    struct RadioHooks final : kv::session::ServerRuleHooks
    {
        bool aiActive() override { return true; }
        void radioMessageSent(i32 playerId, i32 team, u16 message, const Vec3&, bool toWholeTeam) override
        {
            heard.push_back(std::to_string(playerId) + " " + std::to_string(team) + " " + std::to_string(message) +
                            (toWholeTeam ? " team" : " local"));
        }
        Lines heard;
    } hooks;
    // The hooks are declared before the object that installs them, so they are destroyed after
    // they have been taken out again.
    kv::session::ScopedServerRuleHooks scoped(&hooks);
    server->sendRadio(1, 7, true);
    EXPECT_TRUE(hooks.heard.empty()) << "a dead sender";
    player(1)->setAlive(true);
    server->sendRadio(1, 7, true);
    server->sendRadio(1, 15, false);
    const std::string team = std::to_string(player(1)->getTeam());
    EXPECT_EQ(hooks.heard, (Lines{"1 " + team + " 7 team", "1 " + team + " 15 local"}));

    // A client's own call (type 58 from his connection) is relayed and reaches the AI as
    // well, as its sender's whatever player it names.
    hooks.heard.clear();
    messages.lines.clear();
    kv::game::KVPlayer* charlie =
        players().findPlayer("Charlie") ? kv::game::KVPlayer::from(players().findPlayer("Charlie")) : nullptr;
    ASSERT_NE(charlie, nullptr);
    charlie->setAlive(true);
    net::RadioChatMessage call;
    // The message names Alpha but arrives on connection 3, Charlie's. The sender has to be taken
    // from the connection: going by this field would report player 1.
    call.playerId = u8(player(1)->getPlayerId());
    call.code = 22;
    call.team = true;
    EXPECT_TRUE(net::handleServerMessage(call, 3, server->getRequests()));
    EXPECT_EQ(hooks.heard, (Lines{std::to_string(charlie->getPlayerId()) + " " +
                                  std::to_string(charlie->getTeam()) + " 22 team"}));
}
} // namespace

namespace
{
class ServerInputTest : public servertest::ServerFixture
{
};

// Each tick of a frame takes the next buffered input of a server player (a zero input once
// they run out) as an action numbered by the tick that takes it; each simulated tick takes one.
TEST_F(ServerInputTest, BufferedInputsBecomeOneActionPerTick)
{
    const i32 a = server->createPlayer("a", 1, nullptr, Vec3(), false);
    ASSERT_GE(a, 0);
    io::PlayerInputSnapshot pressed;
    pressed.values[net::PlayerAction::FirstButtonInput] = 1.0f;
    // One input is buffered for the three ticks asked for next. The first tick gets it and the two
    // after it get a zero input, so their buttons are 0.
    server->addPlayerInput(a, pressed);
    server->applyBufferedInputs(3);
    const kv::game::PlayerActionQueue& actions = *player(a)->getActionBuffer();
    ASSERT_EQ(actions.size(), 3u);
    auto it = actions.begin();
    EXPECT_EQ(it->action.buttons, net::PlayerAction(pressed).buttons);
    // The actions are numbered from the current tick count upwards: count, count + 1, count + 2.
    EXPECT_EQ(it->sequence, server->getTickCount());
    EXPECT_EQ((++it)->action.buttons, 0u);
    EXPECT_EQ(it->sequence, server->getTickCount() + 1);
    EXPECT_EQ((++it)->sequence, server->getTickCount() + 2);
    // The three actions were never simulated. The queue is emptied so that the frames below start
    // from nothing.
    player(a)->getActionBuffer()->reset(0);

    // Five frames of two ticks add ten actions and take ten, so the queue ends empty. The tick
    // count has already moved past the last simulated tick, hence the - 1 in the checks below.
    for (int i = 0; i < 5; ++i)
        server->update(2, 1.0f / 30.0f);
    EXPECT_TRUE(actions.empty());
    EXPECT_EQ(actions.lastTakenSequence, server->getTickCount() - 1);
    EXPECT_EQ(server->getLastInputStamp(), server->getTickCount() - 1);
}
} // namespace

namespace
{
TEST_F(ServerReplicationTest, AnObjectMarkedAlwaysInScopeIsUnmarkedWhenDestroyed)
{
    kv::session::ServerClient& client = realClient(1);
    world::IObject* tank = boxAt("Tank", Vec3(5.0f, 0.0f, 0.0f));
    auto* ghosts = dynamic_cast<net::GhostManager*>(client.endpoint->ghostManager);
    ASSERT_NE(ghosts, nullptr);
    // The mark works without a scoping pass: the client here has neither joined nor got a player.
    server->setAlwaysInScope(1, idOf(tank));
    EXPECT_TRUE(ghosts->isOwned(idOf(tank)));
    // There is no client 7, so the call has nothing to mark and must do no harm.
    server->setAlwaysInScope(7, idOf(tank));
    // The id is kept aside because the object can no longer be asked for it once it is destroyed.
    const u16 id = idOf(tank);
    ASSERT_TRUE(server->destroyObjects(tank));
    EXPECT_FALSE(ghosts->isOwned(id));
}
} // namespace

namespace
{
// A bot made unspawned has a view of its own when a renderer can make one; without one no
// player is made.
TEST_F(ServerInputTest, AnUnspawnedBotNeedsAView)
{
    // The probe finds out whether this program can make a render view at all, so the test covers
    // both cases: with a view the bot is made, without one the answer is -1 and no half-made
    // player stays behind.
    rend::IRenderView* probe = classRegistry().create<rend::IRenderView>(rend::CLSID_RenderView);
    const i32 id = server->createUnspawnedBot("Bot", 1);
    if (!probe)
    {
        EXPECT_EQ(id, -1);
        EXPECT_EQ(server->getAllPlayerCount(), 0);
        return;
    }
    probe->release();
    ASSERT_GE(id, 0);
    EXPECT_TRUE(player(id)->isBot());
    EXPECT_TRUE(player(id)->isRemote());
    EXPECT_NE(player(id)->getRenderView(), nullptr);
    // A bot is left out of the count of players made without AI.
    EXPECT_EQ(server->getPlayersCreatedWithoutAI(), 0);
}
} // namespace

namespace
{
// The time limit goes to the joined clients in the first frame and then every ten seconds.
TEST_F(ServerReplicationTest, TheTimeLimitIsBroadcastEveryTenSeconds)
{
    start();
    addClients({1, 2}, {1});
    messages.lines.clear();
    // The first frame sends at once. The next 9.8 seconds stay short of the interval, and 0.3 more
    // make 10.1 since the first message, so the second one goes out. Client 2 has not joined and
    // gets neither.
    server->updateConnectionTimers(0.1f);
    EXPECT_EQ(messages.lines, (Lines{"1 msg 41"}));
    server->updateConnectionTimers(9.8f);
    EXPECT_EQ(messages.lines.size(), 1u);
    server->updateConnectionTimers(0.3f);
    EXPECT_EQ(messages.lines, (Lines{"1 msg 41", "1 msg 41"}));
    // The clients' timers ran down with the frames.
    EXPECT_NEAR(server->getConnection(2)->sendTimer, -10.2f, 1e-4f);
}
} // namespace
