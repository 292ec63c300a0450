// The game server's rounds: the rule settings and what the clients are sent of them, the
// round flow through waiting, running and ended rounds to a restart or the relaunch, the
// round statistics and placements, the running round's rules and the player list.
#include "ServerTestSupport.h"
#include "support/LogCapture.h"

#include "foundation/StringHelpers.h"
#include "game/KVPlayer.h"
#include "game/ScoreManager.h"
#include "game/rules/RuleObjectGame.h"
#include "game/weapons/WeaponGame.h"
#include "net/replication/ConnectionMessages.h"
#include "net/replication/ObjectMessages.h"
#include "net/replication/PlayerMessages.h"
#include "session/server/ServerRuleHooks.h"
#include "session/server/ServerShell.h"
#include "world/FreeCamera.h"
#include "world/WorldEnvironment.h"

#include <algorithm>
#include <cmath>

using namespace vesk::tyr3;
using kv::game::KVPlayer;
using kv::session::GameServer;
using Lines = std::vector<std::string>;
namespace GameState = kv::game::GameState;

namespace
{
// The application as the round flow sees it; the relaunch is recorded.
class FakeShell final : public kv::session::ServerShell
{
public:
    bool levelRunning() override { return running; }
    bool dedicated() override { return isDedicated; }
    bool singlePlayer() override { return single; }
    void saveServerSettings() override { calls.push_back("save settings"); }
    // The argument follows the word and a blank, so a relaunch with no argument is recorded as
    // "relaunch " with the blank at its end; the single-player case compares against exactly that.
    void restartProgram(const std::string& extra) override { calls.push_back("relaunch " + extra); }
    void clampNameTagDistances(f32 a, f32 b) override
    {
        calls.push_back(formatString("name tags %g %g", a, b));
    }

    // Tests flip these flags before they drive the server. The relaunch tests expect isDedicated
    // to change the relaunch argument and single to leave it empty; running decides whether
    // placements need a started game.
    bool running = true;
    bool isDedicated = false;
    bool single = false;
    // Shared by every recorded call, and the round helpers read an empty list as "no relaunch
    // yet". A test that loops over cases must clear it first, or untilTheRoundEndIsDone returns at
    // once.
    Lines calls;
};

// Players wait before they spawn at (team, 0, 0).
class TestEnvironment final : public world::IWorldEnvironment
{
public:
    Vec3 getSunLightDirection() override { return Vec3(0.0f, -1.0f, 0.0f); }
    bool isGamePaused() override { return false; }
    // The team number becomes the x coordinate, so a test can tell from a camera's position which
    // team was asked for: team 2 gives (2, 0, 0).
    Vec3 getBeforeSpawnCameraPosition(i32 team) override { return Vec3(f32(team), 0.0f, 0.0f); }
};

// Messages with the fields these tests read: "<connection> <type> ...".
class RoundMessages final : public kv::session::ServerMessages
{
public:
    // The empty overrides drop their message without a trace. Tests compare whole lists of lines,
    // so traffic they do not study must not appear in them.
    void postPlayerInfo(u8, IPlayer*, u8) override {}
    void postPlayerLeft(u8, u8) override {}
    void postPlayerName(u8, u8, const std::string&) override {}
    void postMultiSpawn(u8, u32, u16, i32) override {}
    void postObjectDestroyed(u8, u16) override {}
    void postObjectCreated(u8, u32, u16, bool, const Vec3&, const Vec3&) override {}
    void postControlObject(u8, u8, u16) override {}
    void postPacketRate(u8, u8) override {}
    // Game states come through their own call and not through post, so they are written with the
    // word "state" in place of a type number; statesSent searches for that word.
    void postGameState(u8 c, i32 state) override { lines.push_back(formatString("%d state %d", c, state)); }
    void postTeamChange(u8, u8, u8) override {}
    void postChat(u8, i32, const std::string&, bool) override {}
    // Each message starts as connection and type number, and the casts then add the fields of the
    // message classes known here. A class without a branch keeps the two numbers, as in "1 53".
    // The result is always true, so the server never sees a failed send here.
    bool post(u8 c, const net::NetMessage& m) override
    {
        std::string text = formatString("%d %u", c, m.getTypeId());
        if (auto* s = dynamic_cast<const net::StatisticsMessage*>(&m))
        {
            text += formatString(" player %d last %d", s->playerId, s->lastIndex);
            // lastIndex is the index of the last entry and not a count, so the loop includes it: a
            // batch with one entry has last 0 and prints one pair. The second condition keeps the
            // read inside the arrays if lastIndex were too large.
            for (u32 i = 0; i <= s->lastIndex && i < net::StatisticsMessage::EntryCount; ++i)
                text += formatString(" %u:%u", s->keys[i], s->counts[i]);
        }
        else if (auto* g = dynamic_cast<const net::GameSettingsMessage*>(&m))
            text += formatString(" views %d nose %d ff %g ratio %g limit %u clock %u",
                                 g->externalViews ? 1 : 0, g->allowNoseCam ? 1 : 0, g->soldierFFRatio,
                                 g->secondRatio, g->timeLimit, g->clock);
        else if (auto* r = dynamic_cast<const net::RegressionStatusMessage*>(&m))
            text += formatString(" status %d", i32(r->status));
        else if (auto* e = dynamic_cast<const net::SpawnerEffectMessage*>(&m))
            text += formatString(" spawner %u", e->spawnerId);
        else if (auto* f = dynamic_cast<const net::SoldierSignalMessage*>(&m))
            text += formatString(" code %d", f->code);
        lines.push_back(text);
        return true;
    }
    // Hands over the lines and leaves the list empty. Tests call it once before the step under
    // test to throw away what the set-up sent, then again to read what that step sent.
    Lines take()
    {
        Lines out;
        out.swap(lines);
        return out;
    }

    Lines lines;
};

// Stands in for the rule code that the server asks about bots and held areas. Tests set its fields
// as answers and read calls to see what the server asked for, in order.
class RecordingRuleHooks final : public kv::session::ServerRuleHooks
{
public:
    void roundRestarted() override { calls.push_back("round restarted"); }
    bool aiActive() override { return ai; }
    i32 wantedBotCount() override { return wanted; }
    i32 runningBotCount() override { return running; }
    // Reports success every time, but the running count grows only while spawnerCounts is set.
    // With it cleared the server never gets nearer to the wanted number, which tests that its
    // spawn loop still ends.
    bool spawnBot(i32 team) override
    {
        calls.push_back(formatString("spawn bot %d", team));
        if (spawnerCounts) ++running;
        return true;
    }
    bool ai = false;
    bool spawnerCounts = true;
    i32 wanted = 0, running = 0;
    void heldAreaValues(u32& team1, u32& team2) override
    {
        team1 = held[0];
        team2 = held[1];
    }
    Lines calls;
    // Index 0 answers for team 1 and index 1 for team 2. Both start at zero, so no team holds
    // anything until a test says so.
    u32 held[2] = {};
};

// Joins a hosting server to the recording doubles above. A test sets rules or players, steps the
// server with updateRoundFlow or updateRound, then compares the recorded lines and calls with what
// it expects. The score manager is reached through a global function, so its round is reset both
// before and after each test.
class ServerRoundsTest : public servertest::ServerFixture
{
protected:
    ServerRoundsTest()
    {
        // Base class and members are complete before this body runs, so the recorders are already
        // in place when the mode is set and the clients are added.
        server->setServerGameMode(GameServer::HostingGameMode);
        // Client 1 is ready, client 2 joined but still loading.
        server->addClient(1).ready = true;
        // The two clients differ on purpose: a message for ready clients gives one line, starting
        // with "1", while one that also goes to loading clients gives a second line starting with
        // "2".
        server->addClient(2).joined = true;
        // The score manager is not owned by this fixture, so tickets, winner or victory left by an
        // earlier test could otherwise decide the first round here.
        scores().resetRound();
    }
    ~ServerRoundsTest() override { scores().resetRound(); }

    static kv::game::ScoreManager& scores() { return *kv::game::scoreManager(); }
    static kv::game::TeamScore& team(i32 n) { return scores().getTeamScore(n); }
    KVPlayer* add(const std::string& name, i32 teamNumber = 1, bool bot = false)
    {
        return player(server->createPlayer(name, teamNumber, nullptr, Vec3(), bot));
    }
    // Frames of the round flow until the state changes or the frames run out.
    void frames(i32 count, f32 dt = 0.1f)
    {
        // Makes exactly count updates and does not look at the state in between, so frames(3) is
        // three steps of 0.1 s even if the first one changes the round.
        for (i32 i = 0; i < count; ++i)
            server->updateRoundFlow(dt);
    }
    // A round that has just been decided: state 2 with a fresh round-end.
    void endTheRound()
    {
        // Changing the state sends messages of its own; they are dropped here so that later checks
        // see only what the ended round sends.
        server->setGameState(GameState::RoundEnded);
        round.take();
    }
    // Frames of an ended round until it restarts or relaunches (at most 100).
    void untilTheRoundEndIsDone()
    {
        // 100 steps of 0.1 s give about 10 s, well above the 1 s restart delay its caller sets.
        // The bound keeps a round that never finishes from hanging the test.
        for (i32 i = 0; i < 100 && shell.calls.empty(); ++i)
        {
            const i32 state = server->getGameState();
            // The relaunch state counts as not done yet, since the loop has to go on until the
            // shell has recorded the call. Any other state means that the round has restarted.
            if (state != GameState::RoundEnded && state != GameServer::RelaunchGameState) return;
            server->updateRoundFlow(0.1f);
        }
    }
    // Copies the state lines and leaves the recorder as it is, unlike take, so the other messages
    // can still be read afterwards.
    Lines statesSent()
    {
        Lines out;
        for (const std::string& l : round.lines)
            if (l.find(" state ") != std::string::npos) out.push_back(l);
        return out;
    }

    // Each recorder is declared ahead of the scoped object that points to it. Members are
    // destroyed in reverse order, so the scoped object goes first and never outlives its recorder;
    // keep these pairs in this order.
    RoundMessages round;
    kv::session::ScopedServerMessages scopedRound{&round};
    FakeShell shell;
    kv::session::ScopedServerShell scopedShell{&shell};
    RecordingRuleHooks hooks;
    kv::session::ScopedServerRuleHooks scopedHooks{&hooks};
    TestEnvironment environment;
    world::ScopedWorldEnvironment scopedEnvironment{&environment};
};

// ---- rule settings

TEST_F(ServerRoundsTest, ThePlayerLimitIsScaledAndCappedAtWhatTheServerHolds)
{
    server->setMaxNrOfPlayers(64);
    EXPECT_EQ(server->getMaxNrOfPlayers(), 64);
    // 64 is the ceiling: a request for 100 is cut down to it, not refused.
    server->setMaxNrOfPlayers(100);
    EXPECT_EQ(server->getMaxNrOfPlayers(), 64);
    // The scale is applied to the number given: 40 x 0.5 = 20.
    server->setPlayerScale(0.5f);
    server->setMaxNrOfPlayers(40);
    EXPECT_EQ(server->getMaxNrOfPlayers(), 20);
}

TEST_F(ServerRoundsTest, FriendlyFireRatiosAreClampedAndKickBackIsNot)
{
    using Set = void (*)(GameServer&, f32);
    using Get = f32 (*)(GameServer&);
    // One row per setting. The lambdas capture nothing, so they convert to plain function pointers
    // and one loop can run every setter and getter pair.
    struct Case
    {
        const char* name;
        Set set;
        Get get;
        f32 given, stored;
    };
    // The four friendly fire ratios end up between 0 and 1, the two kick-back values are stored as
    // given. NaN needs its own row because every ordered comparison with it is false, so a clamp
    // built only from comparisons could let it through; 0 is expected.
    const Case cases[] = {
        {"soldier above 1", [](GameServer& s, f32 v) { s.setSoldierFFRatio(v); },
         [](GameServer& s) { return s.getSoldierFFRatio(); }, 1.5f, 1.0f},
        {"vehicle below 0", [](GameServer& s, f32 v) { s.setVehicleFFRatio(v); },
         [](GameServer& s) { return s.getVehicleFFRatio(); }, -0.2f, 0.0f},
        {"soldier splash inside", [](GameServer& s, f32 v) { s.setSoldierFFRatioOnSplash(v); },
         [](GameServer& s) { return s.getSoldierFFRatioOnSplash(); }, 0.25f, 0.25f},
        {"vehicle splash NaN", [](GameServer& s, f32 v) { s.setVehicleFFRatioOnSplash(v); },
         [](GameServer& s) { return s.getVehicleFFRatioOnSplash(); }, NAN, 0.0f},
        {"kick-back negative", [](GameServer& s, f32 v) { s.setKickBackRatio(v); },
         [](GameServer& s) { return s.getKickBackRatio(); }, -3.0f, -3.0f},
        {"kick-back splash large", [](GameServer& s, f32 v) { s.setKickBackOnSplash(v); },
         [](GameServer& s) { return s.getKickBackOnSplash(); }, 7.0f, 7.0f},
    };
    for (const Case& c : cases)
    {
        c.set(*server, c.given);
        EXPECT_EQ(c.get(*server), c.stored) << c.name;
    }
}

TEST_F(ServerRoundsTest, TicketSettingsTakeTeamsOneAndTwoOnly)
{
    // The loss per minute is set for 16 players and grows with the player limit: 32 / 16 x 2 = 4
    // tickets a minute, which is 60 / 4 = 15 s per ticket.
    server->setMaxNrOfPlayers(32);
    server->setTicketLostPerMin(1, 2.0f);
    EXPECT_EQ(server->getScaledTicketLoss(1), 4.0f);
    EXPECT_EQ(server->getSecondsPerTicket(1), 15.0f);
    server->setTicketLostPerMin(2, 0.0f);
    EXPECT_TRUE(std::isinf(server->getSecondsPerTicket(2))) << "no loss, no ticket lost";
    // There is no team 3: the call must change neither stored value, which the next two checks
    // confirm.
    server->setTicketLostPerMin(3, 5.0f);
    EXPECT_EQ(server->getTicketLostPerMin(1), 2.0f);
    EXPECT_EQ(server->getTicketLostPerMin(2), 0.0f);

    server->setTeamlessTicketLoss(3.0f);
    EXPECT_EQ(server->getTeamlessTicketLoss(), 3.0f);

    // An odd limit shows that the halving is in whole numbers: 17 / 2 = 8 players, 8 x 10 = 80
    // tickets.
    server->setMaxNrOfPlayers(17);
    server->setNumberOfTicketPerPlayer(1, 10);
    EXPECT_EQ(server->getTeamStartTickets(1), 80) << "17 / 2 = 8 players a side";
    // The ratio is set before the tickets per player. With 1 to 2, team 2 gets 8 x 10 x 2 = 160.
    server->setTeamRatio(1.0f, 2.0f);
    server->setNumberOfTicketPerPlayer(2, 10);
    EXPECT_EQ(server->getTeamStartTickets(2), 160);
    // A zero on one side of the ratio would mean a division by zero; the start tickets must come
    // out as 0 and not as a converted infinity.
    server->setTeamRatio(1.0f, 0.0f);
    server->setNumberOfTicketPerPlayer(1, 10);
    EXPECT_EQ(server->getTeamStartTickets(1), 0) << "no finite ratio";
    // Team 0 is no playing team. Calling it just before the valid call shows that it neither fails
    // nor disturbs team 2.
    server->setNumberOfTickets(0, 55);
    server->setNumberOfTickets(2, 55);
    EXPECT_EQ(server->getTeamStartTickets(2), 55);

    // The current tickets live in the score manager, which is why they are read through team(). A
    // negative number is stored as 0.
    server->setCurrentNumberOfTickets(1, -4);
    EXPECT_EQ(team(1).tickets, 0);
    server->setCurrentNumberOfTickets(2, 12);
    EXPECT_EQ(team(2).tickets, 12);
}

TEST_F(ServerRoundsTest, AssaultTeamNameTagsAndPasswordWithoutATransport)
{
    server->setAssaultTeam(2);
    EXPECT_EQ(server->getAssaultTeam(), 2);
    // A number that is neither team does not keep the earlier 2 but falls back to 0, which stands
    // for no assaulting team.
    server->setAssaultTeam(3);
    EXPECT_EQ(server->getAssaultTeam(), 0);

    server->setMaxNameTagDistance(40.0f, 200.0f);
    EXPECT_EQ(server->getMaxNameTagDistance1(), 40.0f);
    EXPECT_EQ(server->getMaxNameTagDistance2(), 200.0f);
    // The distances are stored in the server and also passed on to the shell; both must happen.
    EXPECT_EQ(shell.calls, Lines{"name tags 40 200"});

    EXPECT_FALSE(server->setServerPassword("secret"));
    EXPECT_EQ(server->getServerPassword(), "");
}

TEST_F(ServerRoundsTest, GameSettingsGoToTheReadyClientsOnly)
{
    server->setSoldierFFRatio(0.5f);
    server->setTicketRatio(2.0f);
    server->setExternalViews(false);
    // Drops whatever the setters above may have sent, so the next check sees the single message
    // from applyGameSettings.
    round.take();
    // The arguments are time limit, score limit, third start value and player limit, as the
    // getters below show. The message also carries the values set before this call.
    server->applyGameSettings(1200, 50, 2, 24);
    EXPECT_EQ(round.take(), Lines{"1 22 views 0 nose 1 ff 0.5 ratio 2 limit 1200 clock 0"});
    EXPECT_EQ(server->getTimeLimit(), 1200u);
    EXPECT_EQ(server->getScoreLimit(), 50);
    EXPECT_EQ(server->getThirdStartValue(), 2);
    EXPECT_EQ(server->getMaxNrOfPlayers(), 24);

    // With false as the second argument the message also goes to clients that are still loading,
    // so client 2 gets its line too.
    server->broadcastMessage(net::ClientReadyMessage(), false);
    EXPECT_EQ(round.take(), (Lines{"1 53", "2 53"}));
}

TEST_F(ServerRoundsTest, WeaponFeedbackAndSpawnerEvents)
{
    KVPlayer* remote = player(server->createPlayer("Remote", 1, nullptr, Vec3(), false));
    ASSERT_NE(remote, nullptr);
    const i32 id = remote->getPlayerId();
    // The feedback goes to the connection whose number equals the player's id, so a client with
    // that id has to exist and be ready.
    server->addClient(u8(id)).ready = true;
    round.take();
    server->weaponFeedback(1, remote);
    EXPECT_TRUE(round.take().empty()) << "only kind 0";
    server->weaponFeedback(0, remote);
    EXPECT_EQ(round.take(), Lines{formatString("%d 39 code 0", id)});
    // The same notice is now raised through the weapon code's own interface, which shows that it
    // is connected to the server and not just that the server can send it.
    kv::game::weaponGame().notifyPlayer(0, remote);
    EXPECT_EQ(round.take(), Lines{formatString("%d 39 code 0", id)}) << "a firearm's resupply notice";
    server->findClient(u8(id))->ready = false;
    server->weaponFeedback(0, remote);
    EXPECT_TRUE(round.take().empty()) << "not ready";

    // One line is expected: the player's client was made not ready above and client 2 is still
    // loading.
    server->spawnerEvent(300);
    EXPECT_EQ(round.take(), Lines{"1 59 spawner 300"});
}

TEST_F(ServerRoundsTest, TheRuleSettingsAnswerOnTheGameConsole)
{
    line("game.soldierFFRatio 1.5");
    EXPECT_EQ(server->getSoldierFFRatio(), 1.0f);
    line("game.vehicleFFRatioOnSplash 0.5");
    EXPECT_EQ(server->getVehicleFFRatioOnSplash(), 0.5f);
    line("game.kickBack -3");
    EXPECT_EQ(server->getKickBackRatio(), -3.0f);
    // The console name is spelled this way and must be typed so. The 7 goes through the same check
    // as the setter and gives 0.
    line("game.assultTeam 7");
    EXPECT_EQ(server->getAssaultTeam(), 0);
    line("game.assultTeam 1");
    // Without an argument the command answers with the present value as text.
    EXPECT_EQ(line("game.assultTeam"), "1");
    server->setMaxNrOfPlayers(32);
    // The team comes first, then the value. With 32 players a loss of 2 becomes 4 a minute, hence
    // 15 s per ticket.
    line("game.setTicketLostPerMin 2 2");
    EXPECT_EQ(server->getSecondsPerTicket(2), 15.0f);
    line("game.setNumberOfTickets 1 300");
    EXPECT_EQ(server->getTeamStartTickets(1), 300);
    line("game.setCurrentNumberOfTickets 2 44");
    EXPECT_EQ(team(2).tickets, 44);
    // 32 / 2 = 16 players a side, times 10 is 160; the 300 set for team 1 above plays no part.
    line("game.setNumberOfTicketPerPlayer 2 10");
    EXPECT_EQ(server->getTeamStartTickets(2), 160);
    line("game.setTicketRatio 1.5");
    EXPECT_EQ(server->getTicketRatio(), 1.5f);
    line("game.tagPlayerId 7");
    EXPECT_EQ(server->getTagPlayerId(), 7);
    server->addDebugLine(Vec3(), Vec3(), 0);
    line("game.clearDebugLines");
    EXPECT_EQ(server->getDebugLines().size(), 0u);
}

TEST_F(ServerRoundsTest, ASpawnersEffectOnTheServerReachesTheReadyClients)
{
    round.take();
    // Starts from the rule objects' interface and not from spawnerEvent, so the test fails if the
    // two are no longer connected.
    kv::game::ruleObjectGame().announceSpawnEffect(300);
    EXPECT_EQ(round.take(), Lines{"1 59 spawner 300"}) << "the message keeps 32 bits; the wire takes 8";
}

TEST_F(ServerRoundsTest, DebugLinesAreKeptUntilCleared)
{
    server->addDebugLine(Vec3(), Vec3(1.0f, 0.0f, 0.0f), 0xFF0000);
    server->addDebugLine(Vec3(), Vec3(0.0f, 1.0f, 0.0f), 0x00FF00);
    // Drawing must not use the lines up: both are still there afterwards and go only with the
    // clear call.
    server->drawDebugLines();
    EXPECT_EQ(server->getDebugLines().size(), 2u);
    server->clearDebugLines();
    EXPECT_EQ(server->getDebugLines().size(), 0u);
}

// ---- round end: statistics, placements, restart, relaunch

TEST_F(ServerRoundsTest, RoundStatisticsGoInBatchesOfTenToTheReadyClients)
{
    KVPlayer* a = add("Alpha");
    // 23 weapon ids, 101 to 123, each with its own count from 1 to 23. They split into 10, 10 and
    // 3, so the last index is 9, 9 and 2.
    for (u32 t = 1; t <= 23; ++t)
        a->setRoundBulletsFired(100 + t, u16(t));
    a->setRoundVehicleDestroyed(7, 2);
    round.take();
    server->sendRoundStatistics();
    const Lines sent = round.take();
    ASSERT_EQ(sent.size(), 4u) << "one vehicles batch, three bullets batches, no hits";
    const std::string id = std::to_string(a->getPlayerId());
    EXPECT_EQ(sent[0], "1 48 player " + id + " last 0 7:2");
    // Cutting at the first expected entry leaves the head of the line. If that entry were missing,
    // find would return npos, substr would keep the whole line and the comparison would fail, so
    // this also checks where the batch starts.
    EXPECT_EQ(sent[1].substr(0, sent[1].find(" 101:")), "1 49 player " + id + " last 9");
    EXPECT_EQ(sent[2].substr(0, sent[2].find(" 111:")), "1 49 player " + id + " last 9");
    EXPECT_EQ(sent[3], "1 49 player " + id + " last 2 121:21 122:22 123:23");
}

TEST_F(ServerRoundsTest, PlacementsGoToTheFirstThreeRanked)
{
    shell.running = false; // without a running level placements always count
    KVPlayer* a = add("Alpha");
    KVPlayer* b = add("Bravo");
    // The round and the total score are both raised, so Bravo leads on either.
    b->roundCounters().score = 5;
    b->totalCounters().score = 5;
    server->awardPlacements();
    EXPECT_EQ(b->getFirstPlaces(), 1);
    EXPECT_EQ(a->getSecondPlaces(), 1);
    EXPECT_EQ(a->getThirdPlaces() + b->getThirdPlaces(), 0) << "two players: no third place";

    shell.running = true; // a running level counts placements only once the game started
    // With a third player there is now a third place to give. That it stays 0 shows that the call
    // awarded nothing, since this game has not started.
    KVPlayer* c = add("Charlie");
    server->awardPlacements();
    EXPECT_EQ(c->getThirdPlaces(), 0);
}

TEST_F(ServerRoundsTest, ARestartGivesFreshTicketsAndASecondRoundWaitingToStart)
{
    server->setMaxNrOfPlayers(32);
    server->setNumberOfTickets(1, 100);
    server->setNumberOfTickets(2, 100);
    server->setTicketRatio(1.0f);
    server->setRoundDelayBeforeStartingGame(4.0f);
    // The restart has to undo what is set from here on: an ended round, fired bullets, kills, used
    // tickets and a victory.
    server->setGameState(GameState::RoundEnded);
    KVPlayer* a = add("Alpha");
    a->setRoundBulletsFired(3, 9);
    a->roundCounters().kills = 4;
    team(1).setTickets(3);
    scores().setVictoryType(kv::game::VictoryType::Major);
    server->findClient(2)->ghostingEnabled = true;
    round.take();

    server->restartMap();
    // The 100 start tickets are also meant for 16 players, so a limit of 32 gives 100 x 32 / 16 =
    // 200.
    EXPECT_EQ(team(1).tickets, 200);
    EXPECT_EQ(team(2).tickets, 200);
    EXPECT_EQ(scores().getVictoryType(), kv::game::VictoryType::None);
    EXPECT_TRUE(a->getRoundBulletsFired().empty());
    EXPECT_EQ(a->roundCounters().kills, 0);
    EXPECT_EQ(server->getGameState(), GameState::BeforeRound);
    EXPECT_EQ(server->getStartCountdown(), 4.0f);
    EXPECT_EQ(server->getGameTime(), 0.0);
    EXPECT_EQ(hooks.calls, Lines{"round restarted"});
    // Order matters: both clients hear the new state first, then the ready client alone gets the
    // settings and the status message.
    const Lines sent = round.take();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0], "1 state 3");
    EXPECT_EQ(sent[1], "2 state 3");
    EXPECT_EQ(sent[2].substr(0, 5), "1 22 ");
    EXPECT_EQ(sent[3].substr(0, 12), "1 24 status ") << "the highest id in use, ready clients only";
    EXPECT_FALSE(server->findClient(1)->ghostingEnabled) << "ghosts wait for the client's confirmation";
    EXPECT_TRUE(server->findClient(2)->ghostingEnabled) << "a client still loading hears no ids to confirm";
    // The restart switches ghosting off for a ready client, and the confirmation switches it on
    // again. Client 2 was sent no status message to confirm, so switching it off there would leave
    // it off.
    server->resyncConfirmed(1);
    EXPECT_TRUE(server->findClient(1)->ghostingEnabled);
}

TEST_F(ServerRoundsTest, EachChangeOfTheGameStateReachesTheHostServicesOnce)
{
    server->setGameState(GameState::Playing);
    // The first change is counted as well, so the counter is cleared only after the round is
    // playing.
    menuHost.stateChanges = 0;
    server->setGameState(GameState::Playing);
    EXPECT_EQ(menuHost.stateChanges, 0) << "the same state again is no change";
    // A restart touches many things but must be reported as one change of state.
    server->restartMap();
    EXPECT_EQ(server->getGameState(), GameState::BeforeRound);
    EXPECT_EQ(menuHost.stateChanges, 1);
    server->setGameState(GameState::RoundEnded);
    EXPECT_EQ(menuHost.stateChanges, 2);
}

TEST_F(ServerRoundsTest, RoundsRestartUntilTheLastThenTheProgramRelaunches)
{
    struct Case
    {
        const char* name;
        i32 rounds;
        bool levelChange;
        bool dedicated;
        // Counts the restarts before the relaunch: with three rounds the first two ends restart
        // and the third relaunches, so 2. A null relaunch means that none may happen.
        i32 restartsBeforeRelaunch;
        const char* relaunch;
        bool singlePlayer = false;
    };
    const Case cases[] = {
        {"three rounds", 3, false, false, 2, "relaunch +hostServer 1"},
        {"one round", 1, false, true, 0, "relaunch dedicated"},
        {"a level change", 3, true, false, 0, "relaunch +hostServer 1"},
        {"minus one never ends", -1, false, false, 5, nullptr},
        // A single-player game's last round leads back to the menus.
        {"single player", 2, false, false, 1, "relaunch ", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The relaunch of the previous case would otherwise still be in the list, and the loop
        // below would not run at all.
        shell.calls.clear();
        shell.isDedicated = c.dedicated;
        shell.single = c.singlePlayer;
        server->setNrOfRounds(c.rounds);
        server->setTimeBeforeRestartMap(1.0f);
        // Called after the settings, so the case starts with a fresh round and its own number of
        // rounds.
        server->sendRoundRestart();
        i32 restarts = 0;
        // Ends with the relaunch or after five rounds. The bound is what stops the endless case,
        // with 5 restarts counted.
        for (i32 roundNumber = 0; roundNumber < 5 && shell.calls.empty(); ++roundNumber)
        {
            // A level change ends the round by itself, as the state check below shows, and it
            // relaunches although rounds are left.
            if (c.levelChange)
                server->requestLevelChange();
            else
                endTheRound();
            EXPECT_EQ(server->getGameState(), GameState::RoundEnded);
            untilTheRoundEndIsDone();
            if (shell.calls.empty())
            {
                EXPECT_EQ(server->getGameState(), GameState::BeforeRound);
                ++restarts;
            }
        }
        EXPECT_EQ(restarts, c.restartsBeforeRelaunch);
        if (!c.relaunch)
        {
            EXPECT_TRUE(shell.calls.empty());
            EXPECT_EQ(server->getRoundsLeft(), -1);
            continue;
        }
        // The order is part of the check: the settings are saved before the program is asked to
        // relaunch.
        EXPECT_EQ(shell.calls, (Lines{"save settings", c.relaunch}));
        EXPECT_EQ(statesSent().back(), "2 state 5");
        // The helper stopped at the first recorded call, so further frames are needed to show that
        // no second request follows.
        frames(3);
        EXPECT_EQ(shell.calls.size(), 2u) << "the relaunch is asked once";
    }
}

TEST_F(ServerRoundsTest, TheRoundEndSendsStatisticsPutsPlayersBackAndTellsTheLastRound)
{
    // With a single round this end is also the last one, which is why state 5 is expected ahead of
    // state 2.
    server->setNrOfRounds(1);
    KVPlayer* a = add("Alpha", 2);
    a->setRoundVehicleDestroyed(5, 1);
    KVPlayer* bot = add("Bot", 1, true);
    a->setAlive(true);
    bot->setAlive(true);
    endTheRound();
    // The messages of the state change are already dropped, so the lines read below come from this
    // call alone.
    server->endRound();
    EXPECT_FALSE(a->isAlive());
    EXPECT_FALSE(bot->isAlive());
    ASSERT_NE(a->getFreeCamera(), nullptr);
    EXPECT_EQ(*static_cast<world::IObject*>(a->getFreeCamera())->getAbsolutePosition(),
              Vec3(2.0f, 0.0f, 0.0f))
        << "the team's before-spawn camera";
    const Lines sent = round.take();
    // Statistics go to the ready client only, while both states go to both clients. The bot fired
    // and destroyed nothing and so adds no line.
    const Lines expected = {"1 48 player " + std::to_string(a->getPlayerId()) + " last 0 5:1", "1 state 5",
                            "2 state 5", "1 state 2", "2 state 2"};
    Lines got;
    // Keeps the statistics and the states with their order; other messages may come in between
    // without breaking the test.
    for (const std::string& l : sent)
        if (l.find(" 48 ") != std::string::npos || l.find(" state ") != std::string::npos) got.push_back(l);
    EXPECT_EQ(got, expected);
}

TEST_F(ServerRoundsTest, EnoughReadyPlayersStartTheGameWithARestartOutsideTheWaitingState)
{
    server->setMinNrOfPlayers(2);
    // Starting from Playing makes the restart visible, because the state has to go back to
    // BeforeRound.
    server->setGameState(GameState::Playing);
    add("Local");
    KVPlayer* remote = add("Remote");
    // A local player counts at once, a remote one only after it has joined. So one of two players
    // is ready in the first frame and both are in the second.
    remote->setRemote(true);
    frames(1);
    EXPECT_FALSE(server->isGameStarted()) << "the remote player has not loaded the level";
    remote->setJoined(true);
    frames(1);
    EXPECT_TRUE(server->isGameStarted());
    EXPECT_EQ(server->getGameState(), GameState::BeforeRound) << "restarted";

    // The minimum is now above the two players present, and the started game must not be taken
    // back.
    server->setMinNrOfPlayers(5);
    EXPECT_TRUE(server->isGameStarted()) << "once started it stays";
}

// ---- waiting and running rounds

TEST_F(ServerRoundsTest, TheWaitingRoundResetsTicketsOnceAndCountsDownToThePlay)
{
    // 16 players make the scale 1, so 40 start tickets stay 40.
    server->setMaxNrOfPlayers(16);
    server->setNumberOfTickets(1, 40);
    server->setNumberOfTickets(2, 0);
    // 0.75 and the steps of 0.25 are exact in binary, so the countdown reaches zero on the third
    // frame without a rounding error.
    server->setRoundDelayBeforeStartingGame(0.75f);
    server->sendRoundRestart();
    KVPlayer* a = add("Alpha");
    frames(1, 0.25f);
    EXPECT_EQ(team(1).tickets, 40);
    EXPECT_EQ(team(2).tickets, 0);
    // A waiting player's delay follows the countdown: 0.75 - 0.25 = 0.5.
    EXPECT_EQ(a->getRespawnDelay(), 0.5f);
    // A value that no reset would produce; if the next frame reset the tickets again it would turn
    // back into 40.
    team(1).setTickets(7);
    frames(1, 0.25f);
    EXPECT_EQ(team(1).tickets, 7) << "reset once";
    EXPECT_EQ(server->getGameState(), GameState::BeforeRound);
    frames(1, 0.25f);
    EXPECT_EQ(server->getGameState(), GameState::Playing);
    EXPECT_EQ(a->getRespawnDelay(), 0.0f);
    EXPECT_EQ(server->ticketShare(2), 0.0f) << "no starting tickets: no division by zero";
}

TEST_F(ServerRoundsTest, BeforeTheRoundTheBotSpawnerFillsTheFreePlacesAndNeverMore)
{
    // No player is added and the hook creates none, so all four places stay free for the whole
    // test.
    server->setMaxNrOfPlayers(4);
    server->setRoundDelayBeforeStartingGame(10.0f);
    server->sendRoundRestart();
    hooks.ai = true;
    hooks.wanted = 2;
    frames(1);
    EXPECT_EQ(hooks.running, 2);
    // The two counts are added because the test does not fix how the bots are shared between the
    // teams.
    EXPECT_EQ(std::count(hooks.calls.begin(), hooks.calls.end(), "spawn bot 1") +
                  std::count(hooks.calls.begin(), hooks.calls.end(), "spawn bot 2"),
              2);
    // An AI that never reaches its count is asked once per free place a frame at most.
    hooks.calls.clear();
    hooks.spawnerCounts = false;
    hooks.wanted = 10;
    frames(1);
    // Ten bots are wanted and the count never moves, yet there are four calls, one for each free
    // place.
    EXPECT_EQ(hooks.calls.size(), 4u);
    hooks.calls.clear();
    server->setAutomaticBots(false);
    frames(1);
    EXPECT_TRUE(hooks.calls.empty());
    hooks.ai = false;
}

TEST_F(ServerRoundsTest, TheClockRunsWithTheRoundAndNotAtZeroTime)
{
    server->setGameState(GameState::Playing);
    // Both teams need tickets, since a team at zero would end the round in the first update. The
    // tests below do the same for that reason.
    team(1).setTickets(5);
    team(2).setTickets(5);
    KVPlayer* dead = add("Dead");
    dead->setRespawnDelay(1.0f);
    server->updateRound(0.0f);
    EXPECT_EQ(server->getGameTime(), 0.0);
    server->updateRound(0.25f);
    EXPECT_EQ(server->getGameTime(), 0.25);
    // The respawn delay runs down with the same step as the clock: 1 - 0.25 = 0.75.
    EXPECT_EQ(dead->getRespawnDelay(), 0.75f);
    server->updateRound(-1.0f);
    EXPECT_EQ(server->getGameTime(), 0.25) << "a negative step does not move the clock";
}

TEST_F(ServerRoundsTest, PlayersAndWeaponsReadTheServersClock)
{
    server->setGameState(GameState::Playing);
    team(1).setTickets(5);
    team(2).setTickets(5);
    server->updateRound(2.5f);
    // Players and weapons read the time through their own interfaces; both must give the server's
    // 2.5 and not a clock of their own.
    EXPECT_EQ(kv::game::playerHooks().gameClock(), 2.5);
    EXPECT_EQ(kv::game::weaponGame().gameClock(), 2.5);
}

TEST_F(ServerRoundsTest, AWaveOpensAtZeroAndDeadPlayersMissingItWaitForTheNext)
{
    server->setGameState(GameState::Playing);
    team(1).setTickets(5);
    team(2).setTickets(5);
    // Three times work together here: a wave stays open for 1 s, the next follows after 20 s, and
    // the present one opens in 0.5 s.
    server->setSpawnWaveTime(1.0f);
    server->setTimeToNextWave(20.0f);
    server->setWaveClock(0.5f);
    server->setAutomaticRespawn(false);
    KVPlayer* dead = add("Dead");
    // Uses up the wait exactly. The open time does not start to run in this step: it is still 1 s
    // here and 0.5 s after the next one.
    server->updateRound(0.5f);
    EXPECT_EQ(server->getWaveClock(), 0.0f);
    server->updateRound(0.5f);
    EXPECT_EQ(server->getWaveClock(), 0.0f) << "held open";
    EXPECT_EQ(server->getSpawnWaveTime(), 0.5f);
    dead->setRespawnDelay(3.0f);
    // The step is longer than the 0.5 s left, so the wave closes: the clock goes back to 20, the
    // open time to 1, and the player's delay rises from 3 to 20 to match the next wave.
    server->updateRound(0.75f);
    EXPECT_EQ(server->getWaveClock(), 20.0f);
    EXPECT_EQ(server->getSpawnWaveTime(), 1.0f);
    EXPECT_EQ(dead->getRespawnDelay(), 20.0f);
}

TEST_F(ServerRoundsTest, TicketsBleedByTheEnemysControlPointsAndSpawnPlaces)
{
    struct Case
    {
        const char* name;
        u32 team1Holds;
        bool team2Alive;
        i32 team2Lost;
    };
    // 16 players: team 2 loses a ticket every 10 s of bleed, a team without spawn places
    // every 5 s; the bleed drains by the enemy's values / 100 a second.
    const Case cases[] = {
        {"99 with a living player: none", 99, true, 0},
        {"100 with a living player: every 10 s", 100, true, 4},
        {"nowhere to spawn: any value, faster", 50, false, 3},
        {"nowhere to spawn but nothing held", 0, false, 0},
    };
    // 16 players keep the losses unscaled: 60 / 6 = 10 s per ticket, and 60 / 12 = 5 s for a team
    // without spawn places.
    server->setMaxNrOfPlayers(16);
    server->setTicketLostPerMin(1, 6.0f);
    server->setTicketLostPerMin(2, 6.0f);
    server->setTeamlessTicketLoss(12.0f);
    KVPlayer* blue = add("Blue", 1);
    KVPlayer* red = add("Red", 2);
    // Team 1 keeps a living player and team 2 never holds anything, so team 1's tickets must not
    // move in any case.
    blue->setAlive(true);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        red->setAlive(c.team2Alive);
        hooks.held[0] = c.team1Holds;
        server->setGameState(GameState::Playing);
        team(1).setTickets(50);
        team(2).setTickets(50);
        server->resetRoundTickets();
        // The reset in between may write its own start tickets, so 50 is set again; the expected
        // losses are counted from it.
        team(1).setTickets(50);
        team(2).setTickets(50);
        // Holding 100 gives 45 s of bleed and so 4 tickets, with 5 s over. Holding 50 gives 45 x
        // 0.5 = 22.5 s, and the 3 expected tickets fit a first one after 10 s and two more at 15
        // and 20 s. With a living player 99 is too little to bleed at all.
        for (i32 i = 0; i < 45; ++i)
            server->updateRound(1.0f);
        EXPECT_EQ(team(2).tickets, 50 - c.team2Lost);
        EXPECT_EQ(team(1).tickets, 50) << "team 2 holds nothing";
    }
    blue->setAlive(false);
    red->setAlive(false);
}

TEST_F(ServerRoundsTest, TheWinnerAndTheVictoryFollowTicketsOrTheTimeLimit)
{
    // A winner of 0 is a draw and -1 means that the round goes on. A time limit of 0 means that
    // there is none, so those rows are decided by tickets alone.
    struct Case
    {
        const char* name;
        i32 tickets1, tickets2;
        u32 timeLimit;
        u8 assault;
        i32 winner;
        u8 victory;
    };
    // Full tickets: 16 / 16 x 100 = 100 a side.
    const Case cases[] = {
        {"both out: draw", 0, 0, 0, 0, 0, kv::game::VictoryType::Draw},
        {"team 1 out", 0, 30, 0, 0, 2, kv::game::VictoryType::Minor},
        {"team 2 out, far behind", 90, 0, 0, 0, 1, kv::game::VictoryType::Total},
        {"team 2 out, major", 50, 0, 0, 0, 1, kv::game::VictoryType::Major},
        {"time: higher share", 60, 30, 10, 0, 1, kv::game::VictoryType::Minor},
        {"time: equal shares", 30, 30, 10, 0, 0, kv::game::VictoryType::Draw},
        {"time: defenders win", 90, 10, 10, 1, 2, kv::game::VictoryType::Minor},
        {"time not passed", 60, 30, 1000, 0, -1, kv::game::VictoryType::None},
    };
    server->setMaxNrOfPlayers(16);
    server->setNumberOfTickets(1, 100);
    server->setNumberOfTickets(2, 100);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clears the winner and the victory of the previous case, which could otherwise pass for
        // this one's result.
        scores().resetRound();
        server->setGameState(GameState::Playing);
        server->sendRoundRestart();
        // The restart puts the round back to waiting, so it is set to playing again, and the
        // tickets are written after that.
        server->setGameState(GameState::Playing);
        team(1).setTickets(c.tickets1);
        team(2).setTickets(c.tickets2);
        server->setTimeLimit(c.timeLimit);
        server->setAssaultTeam(c.assault);
        // Declared inside the loop so that each case sees only its own log lines; an earlier
        // "Round ended" would spoil the case that does not end.
        testsupport::LogCapture log;
        // One step of 20 s passes a limit of 10 but not one of 1000. With an assaulting team the
        // time limit favours the defenders: team 2 wins with 10 tickets against 90.
        server->updateRound(20.0f);
        if (c.winner < 0)
        {
            EXPECT_EQ(server->getGameState(), GameState::Playing);
            EXPECT_FALSE(log.contains("Round ended"));
            continue;
        }
        EXPECT_EQ(server->getGameState(), GameState::RoundEnded);
        EXPECT_EQ(scores().getWinner(), c.winner);
        EXPECT_EQ(scores().getVictoryType(), c.victory);
        // The server's log tells the round's end and its winner.
        EXPECT_TRUE(log.contains(c.winner == 0 ? std::string("Round ended in a draw")
                                               : "Round ended: team " + std::to_string(c.winner) + " wins"));
    }
}

TEST_F(ServerRoundsTest, TheCampaignScoreMovesByTheVictoryWithinTheMissionsBounds)
{
    // A win adds the victory type and a loss takes off twice as much: +3 or -6 for type 3, +1 or
    // -2 for type 1. The upper bound cuts the score, 4 + 3 = 7 becoming 5. The lower bound does
    // not: -6 is kept and marks the campaign as failed, while -2, exactly on mission 1's bound,
    // does not fail.
    struct Case
    {
        const char* name;
        i32 mission, start, localTeam, tickets1;
        i32 score;
        bool failed;
    };
    // Team 2 runs out each time; full tickets are 100 a side, so team 1's tickets give the
    // victory: 100 a type 3, 30 a type 1.
    const Case cases[] = {
        {"win by type 3", 3, 0, 1, 100, 3, false},
        {"loss by type 3", 3, 0, 2, 100, -6, true},
        {"win by type 1", 16, 0, 1, 30, 1, false},
        {"loss by type 1 at the lower bound", 1, 0, 2, 30, -2, false},
        {"capped at the upper bound", 1, 4, 1, 100, 5, false},
    };
    shell.single = true;
    server->setMaxNrOfPlayers(16);
    server->setNumberOfTickets(1, 100);
    server->setNumberOfTickets(2, 100);
    KVPlayer* local = add("Local");
    world::playerManager()->setLocalPlayer(local);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        server->setCampaign(c.mission, c.start);
        // Team 1 wins each round, so the local player's team alone turns the same result into a
        // win or a loss.
        local->setTeam(c.localTeam);
        scores().resetRound();
        server->setGameState(GameState::Playing);
        team(1).setTickets(c.tickets1);
        team(2).setTickets(0);
        server->updateRound(1.0f);
        // The score from before the round is kept beside the new one, so both can still be read
        // after the round has ended.
        EXPECT_EQ(server->getCampaignScoreBeforeRound(), c.start);
        EXPECT_EQ(server->getCampaignScore(), c.score);
        EXPECT_EQ(server->isCampaignFailed(), c.failed);
    }
    // A single-player game outside a campaign (no mission) keeps no score.
    server->setCampaign(0, 0);
    local->setTeam(1);
    scores().resetRound();
    server->setGameState(GameState::Playing);
    team(1).setTickets(100);
    team(2).setTickets(0);
    server->updateRound(1.0f);
    EXPECT_EQ(server->getCampaignScore(), 0) << "no mission, no campaign score";
    shell.single = false;
    // The mission is valid and the round is won as in the first case, which would give 3; only the
    // single-player flag differs.
    server->setCampaign(3, 0);
    scores().resetRound();
    server->setGameState(GameState::Playing);
    team(1).setTickets(100);
    team(2).setTickets(0);
    server->updateRound(1.0f);
    EXPECT_EQ(server->getCampaignScore(), 0) << "only a single-player game keeps a campaign";
    // The player manager is reached through a global function, so the pointer to this test's
    // player is taken back before the test ends.
    world::playerManager()->setLocalPlayer(nullptr);
}

// ---- the player list

TEST_F(ServerRoundsTest, ThePlayerListNamesLocalPlayersAndBots)
{
    KVPlayer* local = add("Viper");
    KVPlayer* bot = add("Drone", 2, true);
    // One line per player in the order they were added, each with its own line end. The bot's
    // remark follows the common text, so a bot reads "is local. is an AI bot."
    const std::string expected = formatString("Id:%d - Viper is local.\n", local->getPlayerId()) +
                                 formatString("Id:%d - Drone is local. is an AI bot.\n", bot->getPlayerId());
    EXPECT_EQ(server->listPlayers(), expected);
}
} // namespace
