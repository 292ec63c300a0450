// The score manager: point values and their console variables, score events on players and
// teams, tickets, winners and round resets, and its replicated update written by a server's
// copy and read by a client's.
#include "GameTestSupport.h"

#include "game/KVPlayer.h"
#include "game/ScoreManager.h"
#include "net/BitStream.h"
#include "support/LogCapture.h"

#include <functional>

using namespace vesk::tyr3;
using namespace kv::game;
using net::BitStream;

namespace
{
// Runs each test body against a score manager made just before it. Events go in through
// addScoreEvent() or console lines and come back out through the player's counters, the team
// scores and the manager's getters. The manager is a program-wide object, so the fixture replaces
// it both before and after a test.
class ScoreTest : public gametest::GameFixture
{
protected:
    ScoreTest()
    {
        // A fresh manager per test, as at program start.
        createScoreManager();
        scores = scoreManager();
        // An ASSERT macro returns from its function and cannot be used in a constructor, so the
        // failure is only recorded here.
        if (!scores) ADD_FAILURE() << "no score manager";
    }
    // Leaves a new manager behind, so point values and scores changed by one test do not reach the
    // next.
    ~ScoreTest() override { createScoreManager(); }

    // Returns null when the created player is not a KVPlayer; the team is set only on a valid one.
    KVPlayer* player(const std::string& name, i32 team)
    {
        KVPlayer* p = KVPlayer::from(players().createPlayer(KVPlayer::ClassId, name, -1));
        if (p) p->setTeam(team);
        return p;
    }

    // Belongs to the game, not to the fixture. It has to be fetched again after each
    // createScoreManager() call.
    ScoreManager* scores = nullptr;
};

TEST_F(ScoreTest, PointValuesStartAtTheirDefaultsAndAreConsoleVariables)
{
    const struct
    {
        const char* name;
        // Kept as text because line() returns what the console prints.
        const char* value;
    } defaults[] = {{"death", "-1"}, {"kill", "3"},    {"TK", "-3"},
                    {"attack", "5"}, {"defence", "5"}, {"capture", "20"}};
    for (const auto& d : defaults)
        EXPECT_EQ(line(std::string("scoreManager.") + d.name), d.value) << d.name;
    // Winner 0 stands for no winner yet; team numbers start at 1.
    EXPECT_EQ(scores->getWinner(), 0);
    EXPECT_EQ(scores->getVictoryType(), VictoryType::None);

    // The last line spells the object with a capital S and still takes effect: console names
    // ignore case here.
    lines("scoreManager.kill 10\nscoreManager.TK -7\nScoreManager.capture 1");
    EXPECT_EQ(scores->getKillScore(), 10);
    EXPECT_EQ(scores->getTKScore(), -7);
    EXPECT_EQ(line("scoreManager.capture"), "1");

    // Without a score manager the variables are not available.
    releaseScoreManager();
    // Two readings are ruled out: a fallback of 0 and the 10 set above, which a stale value would
    // still show.
    EXPECT_NE(line("scoreManager.kill"), "0");
    EXPECT_NE(line("scoreManager.kill"), "10");
}

TEST_F(ScoreTest, EachEventRaisesItsCounterAndAddsItsPoints)
{
    struct Case
    {
        i32 event;
        // A pointer to member lets one loop check a different counter for each event.
        i32 ScoreCounters::*counter;
        i32 points;
    };
    // Death and Death2 are separate events that share the deaths counter and its points.
    const Case cases[] = {
        {ScoreEvent::Capture, &ScoreCounters::captures, 20},
        {ScoreEvent::Attack, &ScoreCounters::attacks, 5},
        {ScoreEvent::Defence, &ScoreCounters::defences, 5},
        {ScoreEvent::Kill, &ScoreCounters::kills, 3},
        {ScoreEvent::Death, &ScoreCounters::deaths, -1},
        {ScoreEvent::Death2, &ScoreCounters::deaths, -1},
        {ScoreEvent::TeamKill, &ScoreCounters::teamKills, -3},
    };
    for (const Case& c : cases)
    {
        // Team scores add up over a manager's life. Without a new one per case, the attack case
        // would find the 40 points of the two captures before it.
        createScoreManager();
        scores = scoreManager();
        // The event number makes each player's name different, since players of earlier cases are
        // still in the game.
        std::string name = "p";
        name += std::to_string(c.event);
        KVPlayer* p = player(name, 2);
        ASSERT_NE(p, nullptr);
        // Sent twice, so a counter that is set to 1 instead of raised would show.
        scores->addScoreEvent(p, c.event);
        scores->addScoreEvent(p, c.event);
        // One event is booked in four places: round and total, for the player and for the player's
        // team.
        for (ScoreCounters* counters : {&p->roundCounters(), &p->totalCounters(),
                                        &scores->getTeamScore(2).round, &scores->getTeamScore(2).total})
        {
            EXPECT_EQ(counters->*c.counter, 2) << c.event;
            // Two captures give 2 * 20 = 40, two team kills 2 * -3 = -6.
            EXPECT_EQ(counters->score, 2 * c.points) << c.event;
        }
        EXPECT_EQ(scores->getTeamScore(1).round.score, 0);
    }
}

TEST_F(ScoreTest, EventsAreIgnoredWithoutAPlayerOrTeamOrAfterTheRound)
{
    KVPlayer* noTeam = player("loner", 0);
    KVPlayer* p = player("p", 1);
    // A null player, a player on team 0 and event numbers on either side of the valid ones must be
    // dropped without a trace.
    scores->addScoreEvent(nullptr, ScoreEvent::Kill);
    scores->addScoreEvent(noTeam, ScoreEvent::Kill);
    scores->addScoreEvent(p, -1);
    scores->addScoreEvent(p, 7);
    // In these states setWinner() is refused as well, so neither the winner nor the rounds won may
    // change.
    for (i32 state : {GameState::RoundEnded, 5})
    {
        game->setGameState(state);
        scores->addScoreEvent(p, ScoreEvent::Kill);
        scores->setWinner(1);
    }
    EXPECT_EQ(noTeam->roundCounters().kills, 0);
    EXPECT_EQ(p->roundCounters().kills, 0);
    EXPECT_EQ(scores->getTeamScore(1).round.kills, 0);
    EXPECT_EQ(scores->getWinner(), 0);
    EXPECT_EQ(scores->getTeamScore(1).roundsWon, 0);

    testsupport::LogCapture log;
    // A wrong team number is logged but still yields a reference that can be written through. The
    // 99 stored there must not turn up when team 0 is asked for.
    scores->getTeamScore(3).tickets = 99;
    EXPECT_TRUE(log.contains("Incorrect team number 3"));
    EXPECT_EQ(scores->getTeamScore(0).tickets, 0);
}

TEST_F(ScoreTest, TicketsRunDownToAWinnerAndAResetKeepsTheTotals)
{
    TeamScore& us = scores->getTeamScore(1);
    TeamScore& them = scores->getTeamScore(2);
    // The call returns -7 although the stored count is held at 0, so the return value is not the
    // new ticket count.
    EXPECT_EQ(us.setTickets(-7), -7);
    EXPECT_EQ(us.tickets, 0);
    us.setTickets(3);
    them.setTickets(4);
    KVPlayer* a = player("a", 1);
    KVPlayer* b = player("b", 2);
    // The game's rules: every death costs its team a ticket, the first team out loses.
    i32 winner = 0;
    // Team 2 goes from 4 tickets to 2 to 0, so the loop ends after two passes with two kills and
    // two deaths. The limit of 10 ends it if the tickets never run out.
    for (int round = 0; round < 10 && winner == 0; ++round)
    {
        scores->addScoreEvent(a, ScoreEvent::Kill);
        scores->addScoreEvent(b, ScoreEvent::Death);
        them.removeTickets(2);
        if (them.tickets == 0) winner = 1;
    }
    EXPECT_EQ(winner, 1);
    EXPECT_EQ(them.tickets, 0);
    // setWinner() also raises the team's rounds won, so it has to come before the reset that
    // clears the winner.
    scores->setWinner(winner);
    scores->setVictoryType(VictoryType::Major);
    EXPECT_EQ(us.roundsWon, 1);
    EXPECT_EQ(scores->getWinner(), 1);
    EXPECT_EQ(us.round.kills, 2);

    // Clears the round counters, tickets, winner and victory type. Totals and rounds won stay: two
    // kills at 3 points leave a total score of 6.
    scores->resetRound();
    EXPECT_EQ(us.round.kills, 0);
    EXPECT_EQ(us.round.score, 0);
    EXPECT_EQ(us.tickets, 0);
    EXPECT_EQ(us.total.kills, 2);
    EXPECT_EQ(us.total.score, 6);
    EXPECT_EQ(us.roundsWon, 1);
    EXPECT_EQ(scores->getWinner(), 0);
    EXPECT_EQ(scores->getVictoryType(), VictoryType::None);
    // A draw counts no round.
    scores->setWinner(0);
    EXPECT_EQ(us.roundsWon + them.roundsWon, 1);
}

// The next game counts nothing of the one before, as in a program that ran no game: its new
// game object leaves no total, ticket, round won or winner. The point values stay: every level
// load sets them.
TEST_F(ScoreTest, ANewGameObjectCountsNothingOfTheGameBefore)
{
    TeamScore& us = scores->getTeamScore(1);
    TeamScore& them = scores->getTeamScore(2);
    // Differs from the default 3, so the last check can tell a kept value from one put back to its
    // default.
    scores->setKillScore(4);
    scores->addScoreEvent(player("a", 1), ScoreEvent::Kill);
    scores->addScoreEvent(player("b", 2), ScoreEvent::Death);
    us.setTickets(9);
    scores->setWinner(1);
    scores->setVictoryType(VictoryType::Total);
    scores->resetRound();
    // Sets a winner again after the reset, so the new game object has one to clear.
    scores->setWinner(2);
    ASSERT_EQ(us.roundsWon, 1);
    ASSERT_EQ(us.total.score, 4);

    // The references taken above stay in use: the manager outlives the game object and only its
    // contents are cleared.
    replaceGame();
    for (const TeamScore* team : {&us, &them})
    {
        EXPECT_EQ(team->roundsWon, 0);
        EXPECT_EQ(team->total.kills + team->total.deaths + team->total.score, 0);
        EXPECT_EQ(team->round.kills + team->round.deaths + team->round.score, 0);
        EXPECT_EQ(team->tickets, 0);
    }
    EXPECT_EQ(scores->getWinner(), 0);
    EXPECT_EQ(scores->getVictoryType(), VictoryType::None);
    EXPECT_EQ(scores->getKillScore(), 4);
}

// A server's and a client's score manager and the update between them.
class ScoreReplicationTest : public gametest::GameFixture
{
protected:
    // Both managers are objects of their own, apart from the one scoreManager() returns, so one
    // process can play both ends of the connection.
    ScoreReplicationTest()
    {
        server->initNetworkable();
        client->initNetworkable();
    }
    ~ScoreReplicationTest() override
    {
        server->release();
        client->release();
    }

    // One pass: the server's mask and the bytes of its update.
    u32 send(BitStream& out)
    {
        u32 mask = 0;
        // Compares the scores with the last recorded ones and records the new ones. A second call
        // without a change yields 0, so it is called once per update.
        server->updateStateMask(mask);
        EXPECT_TRUE(server->writeState(out, mask));
        return mask;
    }
    // Copies the written bytes into a stream of its own, as if they had crossed the network. With
    // reset set, the client drops its history first.
    void deliver(const BitStream& out, bool reset = false)
    {
        BitStream in(256);
        // Leaves only this function on failure, not the calling test.
        ASSERT_TRUE(in.load(out.getBuffer(), out.getByteSize()));
        client->readState(in, reset);
    }
    // Compares what an update carries. The total counters are not among it and are left out.
    void expectSameState()
    {
        EXPECT_EQ(client->getWinner(), server->getWinner());
        EXPECT_EQ(client->getVictoryType(), server->getVictoryType());
        for (i32 team : {1, 2})
        {
            const TeamScore& s = server->getTeamScore(team);
            const TeamScore& c = client->getTeamScore(team);
            EXPECT_EQ(c.round.deaths, s.round.deaths);
            EXPECT_EQ(c.round.kills, s.round.kills);
            EXPECT_EQ(c.round.captures, s.round.captures);
            EXPECT_EQ(c.round.defences, s.round.defences);
            EXPECT_EQ(c.round.attacks, s.round.attacks);
            EXPECT_EQ(c.round.teamKills, s.round.teamKills);
            EXPECT_EQ(c.round.score, s.round.score);
            EXPECT_EQ(c.tickets, s.tickets);
            EXPECT_EQ(c.roundsWon, s.roundsWon);
        }
    }

    ScoreManager* server = new ScoreManager;
    ScoreManager* client = new ScoreManager;
};

TEST_F(ScoreReplicationTest, AnUpdateReproducesTheServersScores)
{
    // One step of the sequence: the change, the mask bits it must raise and the length of the
    // update in bits.
    struct Case
    {
        const char* what;
        std::function<void(ScoreManager&)> change;
        u32 mask;
        u32 bits;
    };
    // The steps build on each other, so their order matters. An update is a 20-bit mask followed
    // by the marked fields. Bits 0 to 6 are team 1's round counters and 7 its tickets; team 2's
    // lie nine higher. Bit 17 is team 2's rounds won, 18 the winner in 3 bits, 19 the victory type
    // in 4; the other fields take 16 bits. Kills and score of team 1 thus need 20 + 2 * 16 = 52
    // bits.
    const Case cases[] = {
        // The first pass sends what differs from the zeroed history: the victory type 4.
        {"first pass", [](ScoreManager&) {}, 1u << 19, 20 + 4},
        {"nothing", [](ScoreManager&) {}, 0, 20},
        {"team 1 kills and score",
         [](ScoreManager& s)
         {
             s.getTeamScore(1).round.kills = 4;
             s.getTeamScore(1).round.score = 12;
         },
         (1u << 1) | (1u << 6), 20 + 32},
        {"team 2 negative score", [](ScoreManager& s) { s.getTeamScore(2).round.score = -40; }, 1u << 15, 36},
        {"tickets",
         [](ScoreManager& s)
         {
             s.getTeamScore(2).setTickets(250);
             s.getTeamScore(1).setTickets(300);
         },
         (1u << 7) | (1u << 16), 52},
        {"winner and victory type",
         [](ScoreManager& s)
         {
             // Raises two bits by itself: team 2's rounds won and the winner.
             s.setWinner(2);
             s.setVictoryType(VictoryType::Total);
         },
         (1u << 17) | (1u << 18) | (1u << 19), 20 + 16 + 3 + 4},
        {"no result yet again", [](ScoreManager& s) { s.setVictoryType(VictoryType::None); }, 1u << 19, 24},
        {"round reset", [](ScoreManager& s) { s.resetRound(); },
         (1u << 1) | (1u << 6) | (1u << 7) | (1u << 15) | (1u << 16) | (1u << 18), 20 + 5 * 16 + 3},
        {"every counter",
         [](ScoreManager& s)
         {
             for (i32 team : {1, 2})
             {
                 ScoreCounters& c = s.getTeamScore(team).round;
                 // No value is zero, so all 14 counters differ from the state the round reset
                 // left. Scores are negative to cover the sign.
                 c = {team, team + 1, team + 2, team + 3, team + 4, team + 5, -team};
             }
         },
         0x7fu | (0x7fu << 9), 20 + 14 * 16},
    };
    for (const Case& c : cases)
    {
        c.change(*server);
        BitStream out(256);
        EXPECT_EQ(send(out), c.mask) << c.what;
        EXPECT_EQ(out.getWritePosition(), c.bits) << c.what;
        deliver(out);
        expectSameState();
        // Stops at the first broken step, since later ones start from its state. It also catches a
        // failed assertion inside deliver().
        if (HasFailure()) FAIL() << c.what;
    }
}

TEST_F(ScoreReplicationTest, FieldsTravelAsSignAndMagnitude)
{
    server->getTeamScore(2).round.score = -40;
    u32 mask = 0;
    server->updateStateMask(mask);
    BitStream out(64);
    // The mask is given by hand: the one computed above also holds the victory type of a first
    // pass, and here a single field is to follow the mask.
    ASSERT_TRUE(server->writeState(out, 1u << 15));
    BitStream in(64);
    in.load(out.getBuffer(), out.getByteSize());
    EXPECT_EQ(in.readUInt(20), 1u << 15);
    // The sign comes first, true for negative, then 15 bits of magnitude: 16 bits in all.
    EXPECT_TRUE(in.readBool());
    EXPECT_EQ(in.readUInt(15), 40u);

    // Values beyond the field are sent at the field's limit, not wrapped.
    server->getTeamScore(1).round.kills = 40000;
    server->updateStateMask(mask);
    BitStream big(64);
    ASSERT_TRUE(server->writeState(big, 1u << 1));
    deliver(big);
    // The largest 15-bit magnitude is 32767. Cutting off the upper bits of 40000 would have given
    // 7232.
    EXPECT_EQ(client->getTeamScore(1).round.kills, 32767);
}

TEST_F(ScoreReplicationTest, AReceivedNegativeTicketCountIsStoredAsZero)
{
    BitStream out(64);
    // Written by hand, mask first and then the field, because setTickets() holds the count at 0 on
    // the sending side.
    out.writeUInt(1u << 7, 20);
    out.writeSigned(-5, 16);
    deliver(out);
    EXPECT_EQ(client->getTeamScore(1).tickets, 0);
}

TEST_F(ScoreReplicationTest, AnUpdateThatDoesNotFitWritesNothing)
{
    server->getTeamScore(1).round.kills = 3;
    u32 mask = 0;
    server->updateStateMask(mask);
    BitStream out(64);
    out.setWriteLimit(4); // 32 bits: the mask and one field need 36
    EXPECT_FALSE(server->writeState(out, mask));
    // A refused update leaves the stream as it was, with no failure flag, so it can still carry
    // other data.
    EXPECT_EQ(out.getWritePosition(), 0u);
    EXPECT_FALSE(out.hasFailed());
}

TEST_F(ScoreReplicationTest, AShortUpdateChangesNothing)
{
    testsupport::LogCapture log;
    BitStream shortMask(8);
    // Ten bits, even rounded up to whole bytes, are fewer than the 20 of the mask.
    shortMask.writeUInt(0x3ff, 10);
    deliver(shortMask);
    EXPECT_TRUE(log.contains("Failed to read mask"));

    // The mask arrives, a field does not: nothing of the update is applied.
    log.clear();
    server->getTeamScore(1).round.kills = 9;
    server->getTeamScore(1).round.score = 27;
    u32 mask = 0;
    server->updateStateMask(mask);
    BitStream out(64);
    ASSERT_TRUE(server->writeState(out, mask));
    BitStream cut(64);
    // Five bytes are 40 bits. Mask and kills take 36 of them, which leaves 4 for a score that
    // needs 16.
    ASSERT_TRUE(cut.load(out.getBuffer(), 5)); // the mask and the kills
    client->readState(cut, false);
    EXPECT_TRUE(log.contains("read error"));
    // The kills arrived whole but are dropped too, so the client does not end up with half an
    // update.
    EXPECT_EQ(client->getTeamScore(1).round.kills, 0);
    EXPECT_EQ(client->getTeamScore(1).round.score, 0);
}

TEST_F(ScoreReplicationTest, TheClientKeepsTheLastSixteenUpdates)
{
    auto& history = client->getHistory();
    // The seventeenth update wraps around: index (17 - 1) % 16 = 0 overwrites the first row, 16
    // rows are held and row 1 becomes the oldest.
    for (int i = 1; i <= 17; ++i)
    {
        server->getTeamScore(1).round.kills = i;
        BitStream out(64);
        send(out);
        deliver(out);
        EXPECT_EQ(history.getHeld(), u32(std::min(i, 16))) << i;
        EXPECT_EQ(history.getCurrentIndex(), u32((i - 1) % 16)) << i;
    }
    EXPECT_EQ(history.getOldestIndex(), 1u);
    EXPECT_EQ(client->getTeamScore(1).round.kills, 17);

    // A reset starts the history afresh; the new row is the update alone.
    BitStream out(64);
    // Nothing has changed since the last pass, so this update holds just an empty mask; it still
    // makes a row.
    send(out);
    deliver(out, true);
    EXPECT_EQ(history.getHeld(), 1u);
    EXPECT_EQ(history.getCurrentIndex(), 0u);
}
} // namespace
