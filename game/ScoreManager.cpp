/*
 * Turns score events into counters for players and teams and replicates the team side.
 * addScoreEvent raises round and total counters together, using the point values set from the
 * console. For replication, initNetworkable must succeed first; updateStateMask then records a
 * snapshot and marks what changed, and writeState sends the marked fields of that snapshot. On the
 * other end readState merges them into the live values through applyState. A single manager is
 * held at a time, replaced by createScoreManager and dropped by releaseScoreManager.
 */
#include "game/ScoreManager.h"

#include "console/ConsoleBinding.h"
#include "foundation/ClassRegistry.h"
#include "foundation/Log.h"
#include "game/Game.h"
#include "game/GameModule.h"
#include "game/KVPlayer.h"

#include <bit>

namespace kv::game
{
using vesk::tyr3::net::BitStream;

namespace
{
KV_REGISTER_CLASS(gameClasses, ScoreManager, ScoreManager::ClassId, "vesk.tyr3.world.ScoreManager");

// Holds the reference that releaseScoreManager gives back.
ScoreManager* theScoreManager = nullptr;

// Game state 5 counts as a round that has ended, like 2.
constexpr i32 RoundEndedToo = 5;

// The counter an event raises, and the point value it adds.
struct EventRow
{
    i32 ScoreCounters::*counter;
    i32 (ScoreManager::*points)() const;
};
// Indexed by the event number, so the row order must follow the event values, and a new event
// needs a row here as well as a wider range check in addScoreEvent. Events 4 and 5 both count as a
// death.
constexpr EventRow eventRows[] = {
    {&ScoreCounters::captures, &ScoreManager::getCaptureScore},
    {&ScoreCounters::attacks, &ScoreManager::getAttackScore},
    {&ScoreCounters::defences, &ScoreManager::getDefenceScore},
    {&ScoreCounters::kills, &ScoreManager::getKillScore},
    {&ScoreCounters::deaths, &ScoreManager::getDeathScore},
    {&ScoreCounters::deaths, &ScoreManager::getDeathScore},
    {&ScoreCounters::teamKills, &ScoreManager::getTKScore},
};

// With a point value of 2, one event raises its counter by 1 and the score by 2.
void count(ScoreCounters& c, i32 ScoreCounters::*counter, i32 points)
{
    ++(c.*counter);
    c.score += points;
}

// Replicated values of one team, in the order of their mask bits.
constexpr i32 ScoreCounters::*replicatedCounters[] = {
    &ScoreCounters::deaths,  &ScoreCounters::kills,     &ScoreCounters::captures, &ScoreCounters::defences,
    &ScoreCounters::attacks, &ScoreCounters::teamKills, &ScoreCounters::score,
};
// Seven counters, then tickets and rounds won. Team 1 has bits 0 to 8 and team 2 bits 9 to 17, so
// team 2's tickets are bit 9 + 7 = 16. Another value per team moves the two bits below and must
// fit in MaskBits.
constexpr u32 ValuesPerTeam = 9;
constexpr u32 WinnerBit = 18;
constexpr u32 VictoryTypeBit = 19;
// A counter field: sign and 15 bits of magnitude; the widest field, so the room check
// counts it for every set bit.
constexpr u32 CounterBits = 16;
// Reader and writer share these widths; if they differed, every field after the first mismatch
// would be read from the wrong place.
const u32 WinnerBits = 1 + BitStream::bitsNeeded(3);
const u32 VictoryTypeBits = 1 + BitStream::bitsNeeded(VictoryType::None + 1);
constexpr i32 MaxMagnitude = 32767;

// Limits only what is sent: 40000 goes out as 32767 and -40000 as -32767, while the sender's own
// counter keeps its full value.
i32 clampToField(i32 v)
{
    return v > MaxMagnitude ? MaxMagnitude : v < -MaxMagnitude ? -MaxMagnitude : v;
}

} // namespace

bool ScoreManager::roundHasEnded() const
{
    IGame* game = currentGameObject();
    // Without a game the state is 0, so the round counts as still running.
    const i32 state = game ? game->getGameState() : 0;
    return state == GameState::RoundEnded || state == RoundEndedToo;
}

void ScoreManager::addScoreEvent(vesk::tyr3::IPlayer* player, i32 event)
{
    if (!player) return;
    const i32 team = player->getTeam();
    if (team != 1 && team != 2) return;
    // The range check must come before the table is indexed. Events after the end of a round are
    // dropped, so the final scores stand.
    if (roundHasEnded() || event < 0 || event > ScoreEvent::TeamKill) return;
    const EventRow& row = eventRows[event];
    const i32 points = (this->*row.points)();
    // The team is credited below even when the player is not a KVPlayer.
    if (KVPlayer* p = KVPlayer::from(player))
    {
        count(p->roundCounters(), row.counter, points);
        count(p->totalCounters(), row.counter, points);
    }
    TeamScore& t = teams[team - 1];
    count(t.round, row.counter, points);
    count(t.total, row.counter, points);
}

TeamScore& ScoreManager::getTeamScore(i32 team)
{
    if (team == 1 || team == 2) return teams[team - 1];
    KV_LOG_ERROR << "Incorrect team number " << team;
    // Callers always get a usable reference; wiping the scratch record each time keeps values
    // written for one bad number from showing up for the next.
    invalidTeam = TeamScore();
    return invalidTeam;
}

// Has to be called before the game state changes to ended, or it is ignored. Each accepted call
// for team 1 or 2 adds a won round; another value is stored as winner without crediting a team.
void ScoreManager::setWinner(i32 team)
{
    if (roundHasEnded()) return;
    winner = u8(team);
    if (team == 1 || team == 2) ++teams[team - 1].roundsWon;
}

// Totals and rounds won survive into the next round.
void ScoreManager::resetRound()
{
    for (TeamScore& t : teams)
    {
        t.round = ScoreCounters();
        t.tickets = 0;
    }
    victoryType = VictoryType::None;
    winner = 0;
}

void ScoreManager::resetGame()
{
    // Needed for the winner and victory type, which the loop below does not touch. The point
    // values stay as configured.
    resetRound();
    for (TeamScore& t : teams)
        t = TeamScore();
}

ScoreSnapshot ScoreManager::liveState()
{
    ScoreSnapshot s;
    s.winner = winner;
    s.victoryType = victoryType;
    for (u32 team = 0; team < 2; ++team)
    {
        // Team 1 fills values 0 to 8 and team 2 values 9 to 17, so an index here is also the mask
        // bit.
        i32* v = s.values + team * ValuesPerTeam;
        for (u32 i = 0; i < 7; ++i)
            v[i] = teams[team].round.*replicatedCounters[i];
        v[7] = teams[team].tickets;
        v[8] = teams[team].roundsWon;
    }
    return s;
}

bool ScoreManager::initNetworkable()
{
    return history.allocate();
}

void ScoreManager::updateStateMask(u32& mask)
{
    if (!history.isAllocated()) return;
    // The history must move on before the live state is stored, since the comparison needs the
    // former snapshot intact.
    history.advance();
    ScoreSnapshot& now = history.current();
    const ScoreSnapshot& before = history.previous();
    now = liveState();
    // Bits are only added, so those the caller already had set remain. If just team 2's kills
    // changed, bit 9 + 1 = 10 is set.
    for (u32 i = 0; i < 2 * ValuesPerTeam; ++i)
        if (now.values[i] != before.values[i]) mask |= 1u << i;
    if (now.winner != before.winner) mask |= 1u << WinnerBit;
    if (now.victoryType != before.victoryType) mask |= 1u << VictoryTypeBit;
}

bool ScoreManager::writeState(BitStream& stream, u32 mask)
{
    if (!history.isAllocated()) return false;
    mask &= (1u << MaskBits) - 1;
    // Checked before the first write, so a refusal leaves the stream as it was. Three set bits ask
    // for MaskBits + 48 bits, even if one of them is the narrower winner field.
    if (mask != 0 && replicationRoom(stream) < MaskBits + CounterBits * u32(std::popcount(mask)))
        return false;
    const ScoreSnapshot& s = history.current();
    // The fields follow in ascending bit order, and readState must take them in the same order
    // because nothing else identifies them.
    stream.writeUInt(mask, MaskBits);
    for (u32 i = 0; i < 2 * ValuesPerTeam; ++i)
        if (mask & (1u << i)) stream.writeSigned(clampToField(s.values[i]), CounterBits);
    if (mask & (1u << WinnerBit)) stream.writeSigned(s.winner, WinnerBits);
    if (mask & (1u << VictoryTypeBit)) stream.writeSigned(s.victoryType, VictoryTypeBits);
    if (stream.hasFailed())
    {
        // Cleared so that the failure is reported by the return value alone and does not stay on
        // the stream.
        stream.getAndClearError();
        return false;
    }
    return true;
}

void ScoreManager::readState(BitStream& stream, bool reset)
{
    if (!history.isAllocated()) return;
    history.advanceForRead(reset);
    ScoreSnapshot& s = history.current();
    if (replicationRoom(stream) < MaskBits)
    {
        KV_LOG_ERROR << "Failed to read mask";
        return;
    }
    const u32 mask = stream.readUInt(MaskBits);
    // Starts from the current history entry so that fields the update leaves out keep their
    // values; working on a copy lets a failed read be discarded whole.
    ScoreSnapshot received = s;
    for (u32 i = 0; i < 2 * ValuesPerTeam; ++i)
        if (mask & (1u << i)) received.values[i] = stream.readSigned(CounterBits);
    if (mask & (1u << WinnerBit)) received.winner = u8(stream.readSigned(WinnerBits));
    if (mask & (1u << VictoryTypeBit)) received.victoryType = u8(stream.readSigned(VictoryTypeBits));
    if (stream.hasFailed())
    {
        // A short update applies nothing: its fields read past the end are not the server's.
        KV_LOG_ERROR << "read error";
        stream.getAndClearError();
        return;
    }
    s = received;
    if (mask == 0) return;
    // Only the fields that were sent replace live ones. Applying the whole history entry would
    // also overwrite local values the update did not mention.
    ScoreSnapshot live = liveState();
    for (u32 i = 0; i < 2 * ValuesPerTeam; ++i)
        if (mask & (1u << i)) live.values[i] = s.values[i];
    if (mask & (1u << WinnerBit)) live.winner = s.winner;
    if (mask & (1u << VictoryTypeBit)) live.victoryType = s.victoryType;
    applyState(live);
}

// Overwrites the round counters, tickets and rounds won of both teams; the running totals are not
// replicated and stay as they are.
void ScoreManager::applyState(const ScoreSnapshot& s)
{
    winner = s.winner;
    victoryType = s.victoryType;
    for (u32 team = 0; team < 2; ++team)
    {
        const i32* v = s.values + team * ValuesPerTeam;
        for (u32 i = 0; i < 7; ++i)
            teams[team].round.*replicatedCounters[i] = v[i];
        teams[team].setTickets(v[7]);
        teams[team].roundsWon = v[8];
    }
}

ScoreManager* scoreManager()
{
    return theScoreManager;
}

ScoreManager* createScoreManager(u32 classId)
{
    // The old manager goes first, so when creation fails there is none at all, not the previous
    // one.
    releaseScoreManager();
    IBase* made = vesk::tyr3::classRegistry().createInstance(classId, ScoreManager::IID);
    theScoreManager = dynamic_cast<ScoreManager*>(made);
    // An object of another class is not kept, so its reference has to be given back here.
    if (made && !theScoreManager) made->release();
    return theScoreManager;
}

void releaseScoreManager()
{
    if (theScoreManager) theScoreManager->release();
    // Makes a second call harmless and turns the console members inactive.
    theScoreManager = nullptr;
}

namespace
{
namespace ConsoleAccess = vesk::tyr3::io::ConsoleAccess;

bool hasScoreManager()
{
    return theScoreManager != nullptr;
}

KV_CONSOLE_OBJECT(scoreFront, gameConsoleMethods, "ScoreManager", ConsoleAccess::Full);

// A point value as an "int" console variable.
#define KV_SCORE_VARIABLE(name, getter, setter)                                                              \
    KV_CONSOLE_PROPERTY(                                                                                     \
        scoreFront, name, [] { return theScoreManager ? theScoreManager->getter() : 0; },                    \
        [](i32 v)                                                                                            \
        {                                                                                                    \
            if (theScoreManager) theScoreManager->setter(v);                                                 \
        },                                                                                                   \
        {.active = &hasScoreManager})

// A new value counts for later events only; scores already added are not recalculated. Without a
// manager these read 0 and ignore writes.
KV_SCORE_VARIABLE("death", getDeathScore, setDeathScore);
KV_SCORE_VARIABLE("kill", getKillScore, setKillScore);
KV_SCORE_VARIABLE("TK", getTKScore, setTKScore);
KV_SCORE_VARIABLE("attack", getAttackScore, setAttackScore);
KV_SCORE_VARIABLE("defence", getDefenceScore, setDefenceScore);
KV_SCORE_VARIABLE("capture", getCaptureScore, setCaptureScore);
} // namespace
} // namespace kv::game
