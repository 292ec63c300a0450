// The game client's answers to the server's messages (players, kills, game states,
// statistics, the level, radio, objects) and its chat: the lines sent and shown, their
// colours and the five-line history.
#include "ClientTestSupport.h"

#include "foundation/ClassRegistry.h"
#include "game/GameTexts.h"
#include "game/KVPlayer.h"
#include "game/classes/KVClassModule.h"
#include "game/soldier/KVSoldier.h"
#include "net/replication/ChatManager.h"

#include "net/replication/ConnectionMessages.h"
#include "net/replication/NetMessageManager.h"
#include "net/replication/ObjectMessages.h"
#include "net/replication/VoteMessages.h"
#include "support/LogCapture.h"
#include <cstring>

using namespace clienttest;

namespace
{
using Calls = std::vector<std::string>;

// Feeds hand-made server messages straight into handleServerMessage() and handleChatItem() of a
// connected client, so no server or network timing is involved. The results are read from the
// recorded menu calls, the chat history and the counts of queued outgoing messages.
class ClientMessagesTest : public ClientFixture
{
protected:
    // A fatal failure inside connect() would end just that helper; the macro makes it end the
    // set-up too. The recorded calls are cleared so that a test sees its own and not those of
    // connecting.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(connect());
        menu.calls.clear();
    }
    // Looked up anew at each call, because some messages make the client drop its connection and a
    // test may connect again. There must be a connection at the time of the call.
    net::ChatManager& chat() { return *static_cast<net::ChatManager*>(client->getConnection()->chatManager); }
    net::NetMessageManager& messages()
    {
        return *static_cast<net::NetMessageManager*>(client->getConnection()->netMessageManager);
    }
    // For KillKind the player is the killer and the other one the victim. For the other kinds used
    // here the player is the one it happens to, and the other id is left at 0.
    void kill(u32 kind, u8 player, u8 other, u32 weapon = 0)
    {
        net::KillMessage m;
        m.kind = kind;
        m.playerId = player;
        m.otherPlayerId = other;
        m.weaponTemplateId = weapon;
        client->handleServerMessage(m);
    }
    void gameState(u8 state)
    {
        net::GameStateMessage m;
        m.value = state;
        client->handleServerMessage(m);
    }
    // Sets the sender by hand, as a line has it when it arrives from the server. The id need not
    // belong to a known player.
    net::ChatMessage line(i32 sender, const char* text, bool team)
    {
        net::ChatMessage m;
        m.playerId = sender;
        m.setText(text);
        m.teamFlag = team ? net::ChatMessage::TeamChat : 0;
        return m;
    }
};

// The own player (last argument true) causes no menu line. Hawk on team 2 gets a menu line and a
// history line, while Watcher on team 3 gets the history line alone.
TEST_F(ClientMessagesTest, PlayersJoinWithTheirTeamLineOnlyForThePlayingTeams)
{
    announcePlayer(3, "Viper", 1, true);
    announcePlayer(9, "Hawk", 2, false);
    announcePlayer(10, "Watcher", 3, false);
    EXPECT_EQ(menu.with("message"), Calls{"message 2 Hawk JOINED_THE ALLIED_TEAM"});
    EXPECT_EQ(history(3), "Player Hawk joined the game on team 2");
    EXPECT_EQ(history(4), "Player Watcher joined the game on team 3");
    // Two and not three: the own player is not among the remote ones.
    ASSERT_EQ(client->getRemotePlayers().size(), 2u);
    EXPECT_TRUE(client->findPlayer(10)->isRemote());
    EXPECT_EQ(client->findPlayer(10)->getTeam(), 3);
    // The own player's answer went out (the connection type and the ready answer).
    EXPECT_EQ(messages().getOutgoingCount(), 2u);

    net::PlayerLeftMessage left;
    left.value = 9;
    client->handleServerMessage(left);
    // The player has to be gone from the client's lookup and from the player manager alike.
    EXPECT_EQ(client->findPlayer(9), nullptr);
    EXPECT_EQ(players().getPlayer(9), nullptr);
    EXPECT_EQ(history(4), "Hawk DISCONNECTED");
}

TEST_F(ClientMessagesTest, KillsDeathsAndTeamKillsShowTheirLines)
{
    announcePlayer(3, "Viper", 1, true);
    announcePlayer(9, "Hawk", 2, false);
    menu.calls.clear();
    // No template is set up with this weapon id, so the line falls back to the default kill text.
    kill(net::KillMessage::KillKind, 9, 3, 424242);
    EXPECT_FALSE(local()->isAlive());
    EXPECT_EQ(menu.with("message"), Calls{"message 2 Hawk [DEFAULT_KILL_TEXT] Viper"});
    EXPECT_EQ(history(4), "Hawk [DEFAULT_KILL_TEXT] Viper");

    // Brings the player back to life, so that the next death is seen to change something.
    kill(net::KillMessage::AliveAgainKind, 3, 0);
    EXPECT_TRUE(local()->isAlive());
    menu.calls.clear();
    kill(4, 3, 0);
    EXPECT_FALSE(local()->isAlive());
    // The whole list is compared, so the order counts as well: first the line, then the loading
    // call.
    EXPECT_EQ(menu.calls, (Calls{"message 0 Viper DEATH", "loading"}));
    kill(6, 9, 0);
    EXPECT_EQ(history(4), "Hawk TEAM_KILL");
}

TEST_F(ClientMessagesTest, ADeathLetsTheSoldierGoOfItsDeployedKitPart)
{
    // The static makes the registration happen once per process, even when the test is repeated;
    // init() below runs each time.
    static const bool registered = []
    {
        classRegistry().registerModule(kv::game::kvClassModule());
        return true;
    }();
    (void)registered;
    kv::game::kvClassModule()->init();
    testsupport::LogCapture log; // a bare soldier has no skeleton
    announcePlayer(3, "Viper", 1, true);
    // A template left by an earlier run is used again instead of being created twice.
    if (!templates().findTemplate("client_soldier"))
        templates().createTemplateByTypeName("KVSoldier", "client_soldier");
    auto* soldier =
        dynamic_cast<kv::game::KVSoldier*>(templates().findTemplate("client_soldier")->createObject());
    ASSERT_NE(soldier, nullptr);
    soldier->init();
    // A death message names only the player; the soldier is reached through the player's secondary
    // object.
    local()->setSecondaryObject(soldier);
    // Both kinds are deaths and must let go of the part; kind 6 further down must not.
    for (u32 kind : {4u, 5u})
    {
        SCOPED_TRACE(kind);
        // The soldier itself stands in for a deployed part.
        soldier->connectKitPart(soldier);
        // Makes sure that a part is connected before the kill. Otherwise the check after it, which
        // expects the -1 of no part, would hold without the kill doing anything.
        ASSERT_NE(soldier->getConnectedKitPartId(), u32(-1));
        kill(kind, 3, 0);
        EXPECT_EQ(soldier->getConnectedKitPartId(), u32(-1));
        // The second round has to start with a living player again.
        kill(net::KillMessage::AliveAgainKind, 3, 0);
    }
    soldier->connectKitPart(soldier);
    kill(6, 3, 0);
    EXPECT_NE(soldier->getConnectedKitPartId(), u32(-1)) << "a team kill is no death of his";
    // The player lets go of the soldier before it is destroyed, so no pointer to it stays behind.
    local()->setSecondaryObject(nullptr);
    soldier->destroy();
}

// State 3 closes the in-game menu when it follows state 2, but not when it follows state 1. It
// also sets the clock back, here from 99 to 0. Waiting for the server begins with state 5, not
// with state 3.
TEST_F(ClientMessagesTest, GameStatesCloseTheMenuAfterARoundAndWaitForARestart)
{
    gameState(1);
    gameState(3);
    EXPECT_TRUE(menu.with("no in-game menu").empty());
    gameState(2);
    net::TimeLimitMessage clock;
    clock.clock = 99;
    client->handleServerMessage(clock);
    EXPECT_EQ(client->getGameTime(), 99.0);
    EXPECT_EQ(kv::game::playerHooks().gameClock(), 99.0) << "players' timers read the client's clock";
    gameState(3);
    EXPECT_EQ(menu.with("no in-game menu").size(), 1u);
    EXPECT_EQ(client->getGameTime(), 0.0);
    EXPECT_EQ(client->getGameState(), 3);
    EXPECT_FALSE(client->isWaitingForServer());
    gameState(5);
    EXPECT_TRUE(client->isWaitingForServer());
}

TEST_F(ClientMessagesTest, StatisticsSetAsManyEntriesAsTheLastIndexSays)
{
    announcePlayer(3, "Viper", 1, true);
    // An index past the tenth entry is refused.
    for (const auto& [lastIndex, expected] : {std::pair{0, 1u}, std::pair{9, 10u}, std::pair{12, 0u}})
    {
        // Cleared in each round, so the size shows what this one message added.
        local()->resetRoundStats();
        net::VehiclesDestroyedStatsMessage m;
        m.playerId = 3;
        m.lastIndex = u8(lastIndex);
        // All entries are filled whatever the last index is, so the index alone decides how many
        // count.
        for (u32 i = 0; i < net::StatisticsMessage::EntryCount; ++i)
        {
            m.keys[i] = 100 + i;
            m.counts[i] = u16(i + 1);
        }
        client->handleServerMessage(m);
        EXPECT_EQ(local()->getRoundVehiclesDestroyed().size(), expected) << lastIndex;
    }
}

TEST_F(ClientMessagesTest, TheLevelIsLoadedOnlyFromOurOwnLevelsAndWithTheServersTemplates)
{
    net::ServerInfoMessage info;
    // No such level has been written, while the checksum is the right one, so the missing level is
    // what ends the join.
    net::copyFixedText(info.levelName, net::ServerInfoMessage::TextBytes, "Elsewhere");
    info.setting2 = kv::game::computeTemplateNameChecksum();
    client->handleServerMessage(info);
    EXPECT_EQ(client->getConnection(), nullptr);
    EXPECT_EQ(menu.with("page"), Calls{"page 7"});

    // The refusal above closed the connection, so a new one is needed. The calls recorded while
    // connecting are cleared again.
    connect();
    menu.calls.clear();
    // The script must be there before the message is handled, because the level is loaded during
    // that call.
    writeData("Kv2031/Levels/Harbour/Init.con", "\n");
    net::copyFixedText(info.levelName, net::ServerInfoMessage::TextBytes, "Harbour");
    info.timeLimit = 600;
    info.setting5 = 4;
    client->handleServerMessage(info);
    ASSERT_NE(client->getConnection(), nullptr);
    EXPECT_EQ(client->getGameLevelPath(), "Kv2031/Levels/Harbour/");
    EXPECT_EQ(client->getTimeLimit(), 600u);
    EXPECT_EQ(client->getMinNrOfPlayers(), 4);
    EXPECT_EQ(menu.calls, (Calls{"briefing Kv2031/Levels/Harbour/", "loading"}));

    // The level is the one that has just loaded, so only the checksum can be the cause. Cut to
    // eight bits, 255 becomes 0 and still differs.
    info.setting2 = u8(info.setting2 + 1);
    client->handleServerMessage(info);
    EXPECT_EQ(client->getConnection(), nullptr);
    EXPECT_EQ(menu.with("page"), Calls{"page 7"});

    // A level of ours whose Init.con is damaged cannot be played: the join ends as well, and
    // the menus say so.
    connect();
    menu.calls.clear();
    // The length is given because the data contains a zero byte, at which a string made from the
    // bare literal would end.
    writeData("Kv2031/Levels/Harbour/Init.con", std::string("rem\n\x03\x00\x10\n", 8));
    // The checksum is right again, so the damaged script is the only thing left to end the join.
    info.setting2 = kv::game::computeTemplateNameChecksum();
    client->handleServerMessage(info);
    EXPECT_EQ(client->getConnection(), nullptr);
    EXPECT_EQ(menu.with("page"), Calls{"page 7"});
    EXPECT_EQ(menu.with("message"), Calls{"message LEVEL_NOT_LOADED"});
}

TEST_F(ClientMessagesTest, RadioShowsTheSendersCallAndUnknownObjectsAreLogged)
{
    announcePlayer(9, "Hawk", 2, false);
    net::RadioChatMessage radio;
    radio.playerId = 9;
    radio.code = 12;
    // The flag chooses the display; the code and the name are the same in both calls.
    radio.team = true;
    client->handleServerMessage(radio);
    radio.team = false;
    client->handleServerMessage(radio);
    EXPECT_EQ(menu.with("team radio"), Calls{"team radio 12 Hawk"});
    EXPECT_EQ(menu.with("local radio"), Calls{"local radio 12 Hawk"});

    net::DestroyObjectMessage destroy;
    // Neither this net id nor the template id below exists on the client. Such messages must not
    // cost it the connection, which the last check confirms.
    destroy.netId = 777;
    client->handleServerMessage(destroy);
    net::CreateObjectMessage create;
    create.templateId = 123456;
    create.netId = 778;
    client->handleServerMessage(create);
    EXPECT_EQ(client->getConnection() != nullptr, true);
}

// The tag follows the player's team at the moment of sending, so the team is changed before each
// line. Team 3 has no tag, and its line looks like one sent to everybody.
TEST_F(ClientMessagesTest, TeamChatCarriesTheTeamTagInTheSendersHistory)
{
    const struct
    {
        u8 team;
        const char* expected;
    } cases[] = {{1, "Viper [red]: hold"}, {2, "Viper [blue]: hold"}, {3, "Viper: hold"}};
    announcePlayer(3, "Viper", 1, true);
    for (const auto& c : cases)
    {
        local()->setTeam(c.team);
        client->sendTeamChat("hold");
        EXPECT_EQ(history(4), c.expected);
    }
    client->sendChat("hi all");
    EXPECT_EQ(history(4), "Viper: hi all");
    // Three team lines and one to all: each was queued for the server as well as written to the
    // history.
    EXPECT_EQ(chat().getOutgoingCount(), 4u);
}

// The number before the text goes with the sender's team: 3 for Viper on team 1 and 4 for Hawk on
// team 2, with or without the team flag. Player 55 is unknown, so his text is shown with 0 and
// without a name.
TEST_F(ClientMessagesTest, ReceivedChatShowsTheSenderTagAndColour)
{
    announcePlayer(3, "Viper", 1, true);
    announcePlayer(9, "Hawk", 2, false);
    menu.calls.clear();
    client->handleChatItem(line(9, "cover me", true));
    client->handleChatItem(line(3, "moving", true));
    client->handleChatItem(line(9, "gg", false));
    client->handleChatItem(line(55, "who?", false));
    EXPECT_EQ(menu.with("message"),
              (Calls{"message 4 Hawk [TEAM_CHAT_ALLIES]: cover me",
                     "message 3 Viper [TEAM_CHAT_AXIS]: moving", "message 4 Hawk: gg", "message 0 who?"}));
    EXPECT_EQ(menu.with("chat sound").size(), 4u);
    // Index 0 is the oldest of the five lines and 4 the newest. The four chat lines have pushed
    // Hawk's joining line to the front, and the sixth line below pushes it out.
    EXPECT_EQ(history(0), "Player Hawk joined the game on team 2");
    EXPECT_EQ(history(4), "who?");
    // A sixth line drops the oldest.
    client->handleChatItem(line(9, "sixth", false));
    EXPECT_EQ(history(0), "Hawk [TEAM_CHAT_ALLIES]: cover me");
}

TEST_F(ClientMessagesTest, ReceivedChatTextIsCutAndLosesControlCharacters)
{
    announcePlayer(9, "Hawk", 2, false);
    menu.calls.clear();
    // The empty text is just a start; the buffer is overwritten below without passing through
    // setText().
    net::ChatMessage m = line(9, "", false);
    // A line read from the network may fill the whole buffer.
    const std::string raw = "a\nb\rc\x1b[2J" + std::string(70, 'x');
    // raw has 9 + 70 = 79 characters, more than are copied, so the buffer is filled to its end and
    // holds no terminating zero.
    std::memcpy(m.text, raw.data(), sizeof m.text);
    m.textLength = net::ChatMessage::TextCapacity;
    client->handleChatItem(m);
    // The text is first cut to 63 characters: the 9 at the start and 54 times x. Then the line
    // feed, the carriage return and the escape character drop out, which leaves 60. The printable
    // rest of the escape sequence stays.
    const std::string shown = "abc[2J" + std::string(63 - 9, 'x');
    EXPECT_EQ(menu.with("message"), (Calls{"message 4 Hawk: " + shown}));
}

TEST_F(ClientMessagesTest, RadioIsSentOnlyWithALocalPlayer)
{
    // The count is compared with an earlier reading and not with 0, as connecting may already have
    // queued messages.
    const u32 before = messages().getOutgoingCount();
    client->sendTeamRadio(5);
    client->sendLocalRadio(6);
    client->sendChat("nobody");
    EXPECT_EQ(messages().getOutgoingCount(), before);
    EXPECT_EQ(chat().getOutgoingCount(), 0u);
    announcePlayer(3, "Viper", 1, true);
    // Read again because announcing the own player queues answers of its own.
    const u32 withPlayer = messages().getOutgoingCount();
    client->sendTeamRadio(5);
    EXPECT_EQ(messages().getOutgoingCount(), withPlayer + 1);
}
} // namespace

#include "foundation/ClassRegistry.h"
#include "game/networkables/NetworkableBase.h"
#include "net/replication/Networkable.h"
#include "net/replication/NetworkableDescriptorManager.h"
#include "world/NetworkableInfoManager.h"
#include "world/ObjectTemplate.h"

namespace
{
// Objects of a range message carry no position, so they start disabled. An object created with a
// transform is enabled at once and stands where the message puts it.
TEST_F(ClientMessagesTest, MultiSpawnedObjectsStayHiddenUntilTheirFirstUpdate)
{
    world::IObjectTemplate* crate = networkedTemplate("Crate");
    ASSERT_TRUE(crate);

    // First id 100 and count 3 give the ids 100, 101 and 102.
    net::CreateObjectRangeMessage range;
    range.templateId = crate->getId();
    range.firstNetId = 100;
    range.count = 3;
    client->handleServerMessage(range);
    net::NetworkableDescriptorManager* descriptors = net::networkableDescriptorManager();
    for (u16 id = 100; id < 103; ++id)
    {
        world::IObject* o = descriptors->getObject(id);
        ASSERT_NE(o, nullptr) << id;
        EXPECT_TRUE(o->flags & world::ObjectFlags::IsDisabled) << id;
    }

    net::CreateObjectMessage placed;
    placed.templateId = crate->getId();
    placed.netId = 120;
    placed.hasTransform = true;
    placed.position = Vec3(4.0f, 5.0f, 6.0f);
    client->handleServerMessage(placed);
    world::IObject* o = descriptors->getObject(120);
    ASSERT_NE(o, nullptr);
    EXPECT_FALSE(o->flags & world::ObjectFlags::IsDisabled);
    EXPECT_EQ(o->getAbsolutePosition()->y, 5.0f);
    // The client's copy is not the authority over its state.
    EXPECT_FALSE(dynamic_cast<net::NetworkableBase*>(net::networkableOf(o))->isAuthority());

    net::DestroyObjectMessage destroy;
    destroy.netId = 120;
    client->handleServerMessage(destroy);
    // The id is free at once, while the object itself is marked as removed.
    EXPECT_EQ(descriptors->getObject(120), nullptr);
    EXPECT_TRUE(o->isRemoved());
    // The descriptor manager is shared, so the remaining objects are removed to leave no ids
    // taken.
    for (u16 id = 100; id < 103; ++id)
        client->destroyObjects(descriptors->getObject(id));
}

// The level's own objects: the server gives its two game-wide networkables and then the
// objects of the level's scripts automatic ids when it starts; the client's copy of the level
// takes the same ids when it loads, and the game-wide two move to the ids the server sends.
TEST_F(ClientMessagesTest, TheLevelsOwnObjectsTakeTheIdsTheServerGaveThem)
{
    world::IObjectTemplate* crate = networkedTemplate("Crate");
    ASSERT_TRUE(crate);
    // Rock is not networked and must not use up an id. It has to exist before the checksum is
    // computed below, since the checksum covers the template names.
    templates().createTemplateByTypeName("SimpleObject", "Rock");
    writeData("Kv2031/Levels/Harbour/Init.con", "\n");
    // Rock stands between the two crates on purpose: if it took an id, the second crate would not
    // get first + 3.
    writeData("Kv2031/Levels/Harbour/StaticObjects.con",
              "Object.create Crate 1/2/3\nObject.create Rock 4/5/6\nObject.create Crate 7/8/9\n");
    net::ServerInfoMessage info;
    net::copyFixedText(info.levelName, net::ServerInfoMessage::TextBytes, "Harbour");
    info.setting2 = kv::game::computeTemplateNameChecksum();
    client->handleServerMessage(info);
    ASSERT_NE(client->getConnection(), nullptr);

    net::NetworkableDescriptorManager* descriptors = net::networkableDescriptorManager();
    const u16 first = net::NetworkableDescriptorManager::FirstAutomaticId;
    // The two game-wide networkables have a descriptor but no world object, so getObject() gives
    // null for them.
    for (u16 id : {first, u16(first + 1)})
    {
        ASSERT_NE(descriptors->getDescriptor(id), nullptr) << id;
        EXPECT_EQ(descriptors->getObject(id), nullptr) << "a game-wide networkable";
    }
    // The expected height is the middle number of the position in the script: 2 from 1/2/3 and 8
    // from 7/8/9.
    const std::pair<u16, f32> crates[] = {{u16(first + 2), 2.0f}, {u16(first + 3), 8.0f}};
    for (const auto& [id, height] : crates)
    {
        world::IObject* o = descriptors->getObject(id);
        ASSERT_NE(o, nullptr) << id;
        EXPECT_EQ(o->getTemplate(), crate);
        EXPECT_EQ(o->getAbsolutePosition()->y, height);
        EXPECT_FALSE(dynamic_cast<net::NetworkableBase*>(net::networkableOf(o))->isAuthority())
            << "the server decides its state";
    }
    // Two game-wide networkables and two crates. The count would show an id taken by Rock.
    EXPECT_EQ(descriptors->getDescriptorMap().size(), 4u);

    // The server's ids for its game-wide networkables replace the ones taken with the level.
    net::GlobalObjectIdsMessage globals;
    globals.spawnPointManagerNetId = 700;
    globals.scoreManagerNetId = 701;
    client->handleServerMessage(globals);
    // The old ids must be free again; the count below stays at 4 because the two have moved and
    // were not added a second time.
    EXPECT_EQ(descriptors->getDescriptor(first), nullptr);
    EXPECT_EQ(descriptors->getDescriptor(u16(first + 1)), nullptr);
    EXPECT_NE(descriptors->getDescriptor(700), nullptr);
    EXPECT_NE(descriptors->getDescriptor(701), nullptr);
    EXPECT_EQ(descriptors->getDescriptorMap().size(), 4u);
}

// After a restart the server sends the highest id it still uses; the client compares it
// with its own, not with its next free id, and counts on from it as the server does: the
// server gives the ids of the objects just removed again, and a tree's further descriptors
// take automatic ids on both sides.
TEST_F(ClientMessagesTest, TheRegressionStatusComparesTheHighestIdStillInUse)
{
    world::IObjectTemplate* crate = networkedTemplate("Crate");
    ASSERT_TRUE(crate);
    net::NetworkableDescriptorManager* descriptors = net::networkableDescriptorManager();
    net::CreateObjectRangeMessage range;
    range.templateId = crate->getId();
    // The range takes the ids 600 to 603. Destroying 602 and 603 leaves 601 as the highest in use.
    range.firstNetId = 600;
    range.count = 4;
    client->handleServerMessage(range);
    for (u16 id : {602, 603})
    {
        net::DestroyObjectMessage destroy;
        destroy.netId = id;
        client->handleServerMessage(destroy);
    }
    struct Case
    {
        u32 status;
        bool logged;
    };
    // 601 agrees with the client's own highest id and logs nothing; 603, which was in use earlier,
    // is reported.
    for (const Case& c : {Case{601, false}, Case{603, true}})
    {
        // A new capture for each case, so that a line logged in one cannot count for the other.
        testsupport::LogCapture log;
        net::RegressionStatusMessage status;
        status.status = c.status;
        client->handleServerMessage(status);
        EXPECT_EQ(
            log.contains(" Client has invalid regressionstatus 601 (server):" + std::to_string(c.status)),
            c.logged)
            << c.status;
        // The next id is 601 + 1 in both cases: after a mismatch, too, the client counts on from
        // its own highest id and not from the server's.
        EXPECT_EQ(descriptors->getNextId(), 602) << c.status;
    }
    for (u16 id : {600, 601})
        client->destroyObjects(descriptors->getObject(id));
}
} // namespace

namespace
{
TEST_F(ClientMessagesTest, RemoteObjectsFarFromTheLocalPlayerSleepWhenAsked)
{
    world::IObjectTemplate* crate = networkedTemplate("Crate");
    ASSERT_TRUE(crate);
    announcePlayer(3, "Viper", 1, true);
    const struct
    {
        u16 netId;
        // Distances are measured along x from object 132 at 0, which becomes the local player's
        // own; the others stand 10 and 100 away.
        f32 x;
    } placed[] = {{130, 10.0f}, {131, 100.0f}, {132, 0.0f}};
    net::NetworkableDescriptorManager* descriptors = net::networkableDescriptorManager();
    for (const auto& p : placed)
    {
        net::CreateObjectMessage m;
        m.templateId = crate->getId();
        m.netId = p.netId;
        m.hasTransform = true;
        m.position = Vec3(p.x, 0.0f, 0.0f);
        client->handleServerMessage(m);
        ASSERT_NE(descriptors->getObject(p.netId), nullptr);
        dynamic_cast<net::NetworkableBase*>(descriptors->getDescriptor(p.netId)->lead())->setGhosted(true);
    }
    // Asks the leading networkable of the descriptor, so the id must still be in use.
    auto far = [&](u16 id)
    { return dynamic_cast<net::NetworkableBase*>(descriptors->getDescriptor(id)->lead())->isFar(); };
    local()->setSecondaryObject(descriptors->getObject(132));
    // Marked far by hand although it is at distance 0. If the update touched it, it would become
    // near and the check below would notice.
    dynamic_cast<net::NetworkableBase*>(descriptors->getDescriptor(132)->lead())->setFar(true);

    client->setClientsideSleepingPhysics(true);
    client->updateRemoteNetworkables();
    // The limit in force at the start lies between 10 and 100, so one crate stays awake and the
    // other sleeps.
    EXPECT_FALSE(far(130));
    EXPECT_TRUE(far(131));
    // The local player's own object is left alone.
    EXPECT_TRUE(far(132));
    // With a limit of 200 the crate at 100 is near again, so the update also wakes objects.
    client->setClientsideSleepingPhysicsDist(200.0f);
    client->updateRemoteNetworkables();
    EXPECT_FALSE(far(131));
    // At 50 the crate at 100 would be put to sleep, but with the feature switched off it stays
    // awake.
    client->setClientsideSleepingPhysicsDist(50.0f);
    client->setClientsideSleepingPhysics(false);
    client->updateRemoteNetworkables();
    EXPECT_FALSE(far(131));
    // Object 132 is among those destroyed next, so the player has to let go of it first.
    local()->setSecondaryObject(nullptr);
    for (const auto& p : placed)
        client->destroyObjects(descriptors->getObject(p.netId));
}
} // namespace
