// The game server object: its interfaces and shared count, the per-frame update, the
// level-dependent defaults, the settings with rules and the per-client rates.
#include "ServerTestSupport.h"
#include "support/LogCapture.h"

#include "foundation/Timer.h"
#include "input/InputTickBuffer.h"
#include "game/KVPlayer.h"
#include "input/PlayerInputSnapshot.h"
#include "net/replication/NetGame.h"
#include "net/replication/NetStreamConnection.h"
#include "net/NetChannel.h"
#include "net/replication/NetworkableDescriptorManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace vesk::tyr3;
using kv::session::GameServer;
using Lines = std::vector<std::string>;

namespace
{
// Runs these tests under their own suite name on the shared server fixture. They change the server
// directly, through its interfaces or through console lines, and then read its state and the lines
// recorded for clients. Time advances in steps that the tests pass to update, as a number of due
// ticks and a tick length, so the tick counts can be foretold exactly.
class GameServerTest : public servertest::ServerFixture
{
};

// Counts texts, not occurrences: a text that holds the part twice counts once.
i32 countContaining(const std::vector<std::string>& texts, const std::string& part)
{
    return i32(std::count_if(texts.begin(), texts.end(),
                             [&](const std::string& t) { return t.find(part) != std::string::npos; }));
}

TEST_F(GameServerTest, MadeByClassIdItAnswersItsInterfacesWithOneCount)
{
    ASSERT_TRUE(server);
    kv::game::IGame* game = kv::game::currentGameObject();
    EXPECT_EQ(game, static_cast<kv::game::IGame*>(server));
    EXPECT_EQ(game->queryInterface(IBase::IID), static_cast<IBase*>(game));
    EXPECT_EQ(kv::session::gameServerOf(game), static_cast<kv::session::IGameServer*>(server));
    // The descriptor registry finds the server through the same id.
    EXPECT_EQ(net::currentGameServer(), static_cast<net::IGameServerScope*>(server));
    kv::session::IRidezurezirGame* shared = kv::session::netGameOf(game);
    ASSERT_TRUE(shared);
    EXPECT_EQ(game->queryInterface(kv::game::GameClientIID), nullptr);

    // The answer 2 shows that the queries above left the count at 1, so a queried pointer carries
    // no reference of its own. The release then goes through a different interface and returns 1,
    // which proves that both share one count.
    EXPECT_EQ(shared->addRef(), 2u);
    EXPECT_EQ(kv::session::gameServerOf(game)->release(), 1u);

    // The server accepts the call but keeps its own connection class, so CTLanT1 is still
    // reported.
    shared->setConnectionType(net::CTModem28Kbps);
    EXPECT_EQ(shared->getConnectionType(), net::CTLanT1);
    EXPECT_FALSE(shared->isJoined());
    EXPECT_EQ(shared->getPacketDropRatio(), 0.0f);
    EXPECT_EQ(shared->getTransportClock(), 0);
}

// The messages reach the server through the same interface id as the shared operations.
TEST_F(GameServerTest, DeliveredMessagesReachTheClientRecordOfTheirConnection)
{
    net::INetGame* netGame = net::currentNetGame();
    ASSERT_TRUE(netGame);
    EXPECT_EQ(static_cast<IBase*>(netGame), static_cast<IBase*>(kv::session::netGameOf(server)));
    addClients({1}, {1});
    // Ids without a record are ignored. 257 is included because cut to eight bits it would become
    // 1 and touch the record of the real client.
    for (u32 unknown : {0u, 2u, 257u})
    {
        netGame->objectCreatedOnConnection(unknown, 40);
        netGame->resyncConfirmed(unknown);
    }
    const kv::session::ServerClient& client = server->getClients().at(1);
    EXPECT_TRUE(client.createdObjects.empty());
    EXPECT_FALSE(client.resyncConfirmed);
    netGame->objectCreatedOnConnection(1, 40);
    netGame->objectCreatedOnConnection(1, 41);
    netGame->resyncConfirmed(1);
    // Created objects are gathered as a set, so a repeated confirmation of the same id adds
    // nothing.
    EXPECT_EQ(client.createdObjects, (std::set<u16>{40, 41}));
    EXPECT_TRUE(client.resyncConfirmed);
    EXPECT_EQ(server->getClients().size(), 1u) << "no record is made for an unknown connection";
}

TEST_F(GameServerTest, UpdateRunsOneTickPerElapsedTickUpToThreeButOneAfterAStall)
{
    testsupport::LogCapture log;
    // A lone capped frame (a level load) is quiet; the second of two in a row is told, once.
    const std::pair<i32, i32> cases[] = {{0, 0}, {1, 1},  {10, 3}, {3, 3},  {4, 3},
                                         {9, 3}, {10, 3}, {11, 1}, {500, 1}};
    // Ten due ticks still run three, but eleven count as a stall and run one. The lone 10 is
    // followed by 3, which is not capped and ends the row. Then 4 is the first capped frame of a
    // new row and 9 the second, so 9 is the number in the log line; the 10 after it adds no
    // further line.
    for (const auto& [ticks, expected] : cases)
    {
        const i32 before = server->getTickCount();
        server->update(ticks, 1.0f / 30.0f);
        EXPECT_EQ(server->getTickCount() - before, expected) << ticks;
    }
    EXPECT_EQ(countContaining(log.texts(LogLog), "The server runs behind: 9 ticks fell due in one frame, 3 run"), 1);
    EXPECT_EQ(countContaining(log.texts(LogLog), "runs behind"), 1);
}

// The frame loop's tick source on a fake clock, where every tick the server runs costs 1.5
// tick periods: uncapped, each frame would run all ten due ticks and fall further behind.
// Capped, a frame runs three, the game's clock slows to two thirds of real time, and the loop
// keeps its frames.
f64 slowLoopNow = 0.0;
// Reads a variable outside the test because setClock is handed a plain function, which cannot
// capture the test's locals.
f64 slowLoopClock()
{
    return slowLoopNow;
}

TEST_F(GameServerTest, AFrameLoopWithASlowStepRunsAtMostThreeTicksAFrameAndSaysSoOnce)
{
    testsupport::LogCapture log;
    constexpr f64 Period = 1.0 / 30.0;
    slowLoopNow = 1000.0;
    io::InputTickBuffer ticks(30.0f, 64);
    ticks.setClock(&slowLoopClock);
    // The first sample sets the starting point on the fake clock, and the flush drops what it
    // gathered, so the loop below counts from here.
    ticks.sampleAndCount();
    ticks.flush();
    // The small addition puts the clock just past a tick boundary, so rounding cannot leave the
    // first tick not yet due.
    slowLoopNow += Period + 1e-7;
    i32 most = 0, frames = 0;
    const i32 start = server->getTickCount();
    for (; frames < 60; ++frames)
    {
        const i32 due = ticks.sampleAndCount();
        ticks.flush();
        const i32 before = server->getTickCount();
        server->update(due, f32(Period));
        const i32 ran = server->getTickCount() - before;
        most = std::max(most, ran);
        // Three ticks cost 4.5 periods, so time runs ahead of what the server can do and the cap
        // stays in force. The added 1e-4 keeps the clock moving even in a frame where no tick ran.
        slowLoopNow += 1.5 * Period * ran + 1e-4;
    }
    EXPECT_EQ(most, GameServer::MaxCatchUpTicks);
    // At least 120 ticks in 60 frames: the cap slows the game but must not starve it.
    EXPECT_GE(server->getTickCount() - start, 2 * frames) << "the game still advances";
    EXPECT_EQ(countContaining(log.texts(LogLog), "runs behind"), 1);
}

TEST_F(GameServerTest, TheFirstFrameCountsFromTheServersCreation)
{
    const f64 before = getTime();
    kv::game::createGameInstance(kv::game::GameServerClassId);
    auto* fresh = dynamic_cast<GameServer*>(kv::game::currentGameObject());
    ASSERT_TRUE(fresh);
    fresh->update(0, 1.0f / 30.0f);
    const f64 after = getTime();
    // The update follows creation at once, so the first frame time must fit between the two clock
    // readings. Counting from the clock's own zero would exceed that span. The 1e-6 allows for
    // storing the time as a 32-bit float.
    EXPECT_GE(fresh->getLastFrameTime(), 0.0f);
    EXPECT_LE(f64(fresh->getLastFrameTime()), after - before + 1e-6);
}

// A frame capped at three ticks folds the host's inputs beyond the third into its last tick:
// the mouse's turns add up and a press counts, so nothing the player did is lost.
TEST_F(GameServerTest, ACappedFrameFoldsTheInputsOfItsDroppedTicksIntoItsLastTick)
{
    const i32 a = server->createPlayer("a", 1, nullptr, Vec3(), false);
    ASSERT_GE(a, 0);
    kv::game::PlayerActionQueue* actions = player(a)->getActionBuffer();
    ASSERT_TRUE(actions);
    // Builds a snapshot with three controls mapped. Look and throttle are marked analog; fire is
    // left out of that mask, so it is treated as a button.
    const auto input = [](f32 look, f32 fire, f32 throttle)
    {
        io::PlayerInputSnapshot in;
        for (io::PlayerInputId id : {io::c_PIMouseLookY, io::c_PIFire, io::c_PIThrottle})
            in.mappedMask |= u64(1) << id;
        in.analogMask = (u64(1) << io::c_PIMouseLookY) | (u64(1) << io::c_PIThrottle);
        in.values[io::c_PIMouseLookY] = look;
        in.values[io::c_PIFire] = fire;
        in.values[io::c_PIThrottle] = throttle;
        return in;
    };
    struct Case
    {
        i32 ticks;
        f32 lastLook, lastFire, lastThrottle;
    };
    // Five inputs: looks 1..5, fire pressed in the fourth only, throttle 0.1..0.5.
    for (const Case c : {Case{5, 3 + 4 + 5, 1, 0.5f}, Case{2, 2 + 3 + 4 + 5, 1, 0.5f}, Case{1, 15, 1, 0.5f}})
    {
        SCOPED_TRACE(c.ticks);
        for (int i = 1; i <= 5; ++i)
            server->addPlayerInput(a, input(f32(i), i == 4 ? 1.0f : 0.0f, 0.1f * f32(i)));
        server->update(c.ticks, 1.0f / 30.0f);
        io::PlayerInputSnapshot last;
        // The player's action is stored in encoded form, so it is decoded before comparing, with a
        // small tolerance for values that do not come back exactly.
        ASSERT_TRUE(net::decodePlayerAction(actions->current.action, last));
        EXPECT_NEAR(last.values[io::c_PIMouseLookY], c.lastLook, 0.02f);
        EXPECT_NEAR(last.values[io::c_PIFire], c.lastFire, 0.02f);
        EXPECT_NEAR(last.values[io::c_PIThrottle], c.lastThrottle, 0.02f);
    }
}

TEST_F(GameServerTest, UpdateEmptiesInputQueuesAndRemovesDeadPendingPlayers)
{
    const i32 a = server->createPlayer("a", 1, nullptr, Vec3(), false);
    const i32 b = server->createPlayer("b", 1, nullptr, Vec3(), false);
    ASSERT_EQ(a, 255);
    ASSERT_EQ(b, 254);
    server->addPlayerInput(a, io::PlayerInputSnapshot{});
    ASSERT_EQ(server->getPlayerInputQueues().at(a)->size(), 1u);

    // Both players are queued for removal, but only b is dead. A living player stays in the queue
    // and in the game until it dies.
    player(a)->setAlive(true);
    server->addPendingRemoval(player(a));
    server->addPendingRemoval(player(b));
    server->update(1, 1.0f / 30.0f);
    EXPECT_TRUE(server->getPlayerInputQueues().at(a)->empty());
    EXPECT_TRUE(player(a));
    EXPECT_FALSE(player(b));
    EXPECT_EQ(server->getPendingRemovals().size(), 1u);

    player(a)->setAlive(false);
    // Zero ticks are enough: pending removals are handled on every update, even when no tick runs.
    server->update(0, 1.0f / 30.0f);
    EXPECT_FALSE(player(a));
    EXPECT_TRUE(server->getPendingRemovals().empty());
    EXPECT_EQ(server->getAllPlayerCount(), 0);
}

TEST_F(GameServerTest, InitPutsTheLevelSettingsBack)
{
    server->createPlayer("a", 1, nullptr, Vec3(), false);
    // These values differ from the level's defaults on purpose, so the checks after init cannot
    // pass on settings that were simply left alone.
    server->setMaxNrOfPlayers(3);
    server->setSpawnDelay(9.0f);
    server->setSpawnWaves(false);
    server->setScoreLimit(40);
    server->setGameState(kv::game::GameState::Playing);
    server->setIsAiLevel(true);
    ASSERT_TRUE(server->init());
    EXPECT_EQ(server->getMaxNrOfPlayers(), 16);
    EXPECT_EQ(server->getSpawnDelay(), 3.0f);
    EXPECT_TRUE(server->getSpawnWaves());
    EXPECT_EQ(server->getScoreLimit(), 0);
    EXPECT_EQ(server->getGameState(), kv::game::GameState::BeforeRound);
    EXPECT_FALSE(server->isAiLevel());
    EXPECT_EQ(server->getTimeBeforeRestartMap(), 10.0f);
    EXPECT_EQ(server->getTimeToNextWave(), 20.0f);
    EXPECT_EQ(server->getSpawnWaveTime(), 5.0f);
    // The own ids start at 255 again, past the player that still holds it.
    EXPECT_EQ(server->createPlayer("b", 1, nullptr, Vec3(), false), 254);
}

TEST_F(GameServerTest, SettingsWithRules)
{
    // The value is held within 1 to 30: 0.5 becomes 1 and 45 becomes 30, while both bounds pass
    // unchanged. A NaN, which compares false with everything, must end at 30 and not be stored.
    const std::pair<f32, f32> restart[] = {{0.5f, 1.0f},   {45.0f, 30.0f}, {30.0f, 30.0f},
                                           {12.5f, 12.5f}, {1.0f, 1.0f},   {std::nanf(""), 30.0f}};
    for (const auto& [given, stored] : restart)
    {
        server->setTimeBeforeRestartMap(given);
        EXPECT_EQ(server->getTimeBeforeRestartMap(), stored) << given;
    }

    // Setting the general delay also sets the round delay, but not the other way round. A caller
    // that wants two different values must set the round delay last.
    server->setDelayBeforeStartingGame(7.0f);
    EXPECT_EQ(server->getRoundDelayBeforeStartingGame(), 7.0f);
    server->setRoundDelayBeforeStartingGame(2.0f);
    EXPECT_EQ(server->getDelayBeforeStartingGame(), 7.0f);
    EXPECT_EQ(server->getRoundDelayBeforeStartingGame(), 2.0f);

    server->setMaxNrOfPlayers(16);
    server->setPlayerScale(0.7f);
    // 16 * 0.7 = 11.2, and the fraction is dropped.
    EXPECT_EQ(server->getMaxNrOfPlayers(), 11);
}

TEST_F(GameServerTest, GameStateReachesEveryClientJoinedOrNot)
{
    addClients({1, 2}, {2});
    server->setGameState(4);
    // Client 1 has not joined and still gets the state, unlike the player and object messages,
    // which go to joined clients.
    EXPECT_EQ(messages.lines, (Lines{"1 state 4", "2 state 4"}));
    EXPECT_EQ(server->getGameState(), 4);
}

TEST_F(GameServerTest, ConnectionTypeOfAClient)
{
    addClients({3}, {});
    EXPECT_FALSE(server->setClientConnectionType(9, net::CTLanT1));
    // CTNumTypes is the end marker of the types, not a type, so it is refused just like an unknown
    // client.
    EXPECT_FALSE(server->setClientConnectionType(3, net::CTNumTypes));

    ASSERT_TRUE(server->setClientConnectionType(3, net::CTModem56Kbps));
    // This refers to the connection itself, so the checks further down see later changes without
    // looking the client up again.
    const net::NetStreamConnection& link = *server->findClient(3)->endpoint;
    EXPECT_EQ(link.getConnectionType(), net::CTModem56Kbps);
    EXPECT_EQ(link.packetRate, 10);
    EXPECT_EQ(link.packetSizeBytes, 350);

    EXPECT_FALSE(server->setMaxAllowedConnectionType(net::CTNumTypes));
    // Lowering the maximum takes effect at once on clients already connected: this one drops from
    // 56 to 28 Kbps and its packets from 350 to 260 bytes.
    ASSERT_TRUE(server->setMaxAllowedConnectionType(net::CTModem28Kbps));
    EXPECT_EQ(link.getConnectionType(), net::CTModem28Kbps);
    EXPECT_EQ(link.packetSizeBytes, 260);
    // A request above the maximum still succeeds, but is held at the maximum.
    ASSERT_TRUE(server->setClientConnectionType(3, net::CTLanT1));
    EXPECT_EQ(link.getConnectionType(), net::CTModem28Kbps);
}

// The limit is compared with the sum of rate times size: 2 * 20 * 640 = 25600 just fits. A limit
// of 20000 leaves 10000 each, and 10000 / 20 = 500 bytes. A limit of 8000 would need packets of
// 200 bytes, so the size stays at 640 and the rate falls from 20 to 15. The rate never goes below
// 10 here: 12 becomes 10, and 10 stays. Clients are told of a new rate, but a new size is not
// sent.
TEST_F(GameServerTest, BandwidthLimitLowersSizeFirstThenRate)
{
    struct Case
    {
        const char* what;
        i32 limit;
        i32 rate;
        i32 size;
        i32 expectedRate;
        i32 expectedSize;
        Lines expectedMessages;
    };
    // Two clients of equal rate and size: the share is half the limit.
    const Case cases[] = {
        {"no limit", 0, 20, 640, 20, 640, {}},
        {"budget equal to limit", 25600, 20, 640, 20, 640, {}},
        {"size lowered", 20000, 20, 640, 20, 500, {}},
        {"rate lowered", 8000, 20, 640, 15, 640, {"1 rate 15", "2 rate 15"}},
        {"rate at floor kept", 4000, 10, 640, 10, 640, {}},
        {"rate stops at 10", 5000, 12, 640, 10, 640, {"1 rate 10", "2 rate 10"}},
    };
    for (const Case& c : cases)
    {
        addClients({1, 2}, {});
        for (u8 id : {1, 2})
        {
            // Rate and size are written straight to the connections after the clients are added,
            // so each case starts from its own figures and not from those the previous case left.
            server->findClient(id)->endpoint->packetRate = c.rate;
            server->findClient(id)->endpoint->packetSizeBytes = c.size;
        }
        messages.lines.clear();
        server->setBandwidthChokeLimit(c.limit);
        EXPECT_EQ(server->getBandwidthChokeLimit(), c.limit);
        for (u8 id : {1, 2})
        {
            EXPECT_EQ(server->findClient(id)->endpoint->packetRate, c.expectedRate) << c.what;
            EXPECT_EQ(server->findClient(id)->endpoint->packetSizeBytes, c.expectedSize) << c.what;
        }
        EXPECT_EQ(messages.lines, c.expectedMessages) << c.what;
    }
}

TEST_F(GameServerTest, GameMembersOfTheConsoleReachTheServer)
{
    line("game.spawnDelay 7.5");
    EXPECT_EQ(server->getSpawnDelay(), 7.5f);
    line("game.timeBeforeRestartMap 0.2");
    // The console goes through the same setter rule as code does, so 0.2 is raised to 1.
    EXPECT_EQ(server->getTimeBeforeRestartMap(), 1.0f);
    line("game.scoreLimit 12.9");
    // The console value is cut to a whole number, not rounded: 12.9 gives 12.
    EXPECT_EQ(server->getScoreLimit(), 12);
    line("game.forcePlayerToTeam 1");
    EXPECT_TRUE(server->getForcePlayerToTeam());
    // A member named without a value answers with its current value as text.
    EXPECT_EQ(line("game.spawnWaves"), "1");
}
} // namespace

namespace
{
TEST_F(GameServerTest, TheServersMembersOfTheGameObject)
{
    struct Case
    {
        const char* set;
        const char* get;
        const char* answer;
    };
    // Each member is set and then read back as text. debugDamage is a switch: any non-zero number,
    // here 0.25, reads back as 1.
    const Case cases[] = {
        {"game.drawDebug 1", "game.drawDebug", "1"},
        {"game.autoSpawnBots 0", "game.autoSpawnBots", "0"},
        {"game.debugDamage 0.25", "game.debugDamage", "1"},
        {"game.debugDamage 0", "game.debugDamage", "0"},
        {"game.materialToGiveDamage 12", "game.materialToGiveDamage", "12"},
        {"game.damageForBeingOutSideWorld 4.5", "game.damageForBeingOutSideWorld", "4.5"},
        // The server keeps its own connection class.
        {"game.connectionType CTModem28Kbps", "game.connectionType", "CTLanT1"},
    };
    for (const Case& c : cases)
    {
        line(c.set);
        EXPECT_EQ(line(c.get), c.answer) << c.set;
    }
    EXPECT_TRUE(server->getDrawDebug());
    EXPECT_FALSE(server->getAutoSpawnBots());
    EXPECT_EQ(server->getMaterialToGiveDamage(), 12);

    line("game.setMajorVictory 0.9");
    line("game.setMinorVictory 0.3");
    EXPECT_EQ(server->getMajorVictory(), 0.9f);
    EXPECT_EQ(server->getMinorVictory(), 0.3f);
    line("game.setMinNrOfPlayers 6");
    EXPECT_EQ(server->getMinNrOfPlayers(), 6);
    line("game.setGodMode 1");
    EXPECT_TRUE(server->getGodMode());
    // No mission until a campaign names one; then a continued campaign file's lines.
    EXPECT_EQ(server->getMissionNr(), -1);
    line("game.setCampaignScores 250");
    line("game.setMissionNr 4");
    EXPECT_EQ(server->getCampaignScores(), 250);
    EXPECT_EQ(server->getMissionNr(), 4);
    // Without a transport no connection gathers statistics.
    line("game.setStatsGatheringEnabled 3 1");
    // The setter is accepted without an error, but with no connection to hold the setting the
    // answer stays 0.
    EXPECT_EQ(line("game.getStatsGatheringEnabled 3"), "0");
}

TEST_F(GameServerTest, UnknownClientsHaveNoRecordAndNoGhosts)
{
    net::ConnectionStatistics record;
    EXPECT_FALSE(server->getClientInfo(4, record));
    // An unknown client and a known one without a transport both give 0, so 0 does not tell
    // whether the client exists. getClientInfo likewise returns false in both cases.
    EXPECT_EQ(server->getClientGhostCounter(4), 0);
    addClients({4}, {4});
    EXPECT_FALSE(server->getClientInfo(4, record)) << "no transport";
    EXPECT_EQ(server->getClientGhostCounter(4), 0);
}

TEST_F(GameServerTest, GameRulesKeepTheirModeAndReachTheReadyClients)
{
    // The arguments are time limit, score limit, mode and player limit, in that order. All are
    // plain numbers, so the four checks below would catch two of them being swapped.
    server->setGameRules(600, 40, 2, 24);
    EXPECT_EQ(server->getGameRulesMode(), 2);
    EXPECT_EQ(server->getTimeLimit(), 600u);
    EXPECT_EQ(server->getScoreLimit(), 40);
    EXPECT_EQ(server->getMaxNrOfPlayers(), 24);
}

// What the stream sets measure for remote players becomes their ping.
TEST_F(GameServerTest, AMeasuredRoundTripBecomesThePlayersPing)
{
    kv::game::KVPlayer* p = server->createPlayerWithCamera("Far", 1, 3, nullptr, nullptr, false);
    ASSERT_TRUE(p);
    p->setRemote(true);
    // The value arrives through the ping sink of the net layer, not through the server, so the
    // sink must lead to the same player object that getPing reads.
    net::playerPingSink().setPlayerPing(p, 143);
    EXPECT_EQ(p->getPing(), 143);
}
} // namespace

namespace
{
TEST_F(GameServerTest, TheTagMovesFromThePreviouslyTaggedPlayer)
{
    kv::game::KVPlayer* first = server->createPlayerWithCamera("First", 1, 3, nullptr, nullptr, false);
    kv::game::KVPlayer* second = server->createPlayerWithCamera("Second", 2, 4, nullptr, nullptr, false);
    ASSERT_TRUE(first && second);
    line("game.tagPlayerId 3");
    EXPECT_TRUE(first->getHasFlag());
    line("game.tagPlayerId 4");
    // The old holder has to lose the flag before the new id is stored, since the stored id is the
    // only link back to that player.
    EXPECT_FALSE(first->getHasFlag());
    EXPECT_TRUE(second->getHasFlag());
    // An id without a player is skipped but stored.
    line("game.tagPlayerId 90");
    // Even an id that matches nobody takes the flag from the last holder, so afterwards no player
    // has it. The id 90 is kept all the same.
    EXPECT_FALSE(second->getHasFlag());
    EXPECT_EQ(server->getTagPlayerId(), 90);
    // The stored id 90 has no player to clear, and -1 names none either, so both lookups must cope
    // with finding nobody.
    line("game.tagPlayerId -1");
    EXPECT_EQ(server->getTagPlayerId(), -1);
}
} // namespace
