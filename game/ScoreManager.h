// ScoreManager ("vesk.tyr3.world.ScoreManager", class 50361): the rules' counters of a
// round. It holds what each kind of event is worth (the console variables of
// "ScoreManager", set by each level's "ScoreManagerSettings.con"), both teams' round
// counters and running totals, their tickets and rounds won, the winner of the last round
// and the kind of victory. The server replicates the round counters, tickets, rounds won,
// winner and victory type to every client through a 20-bit change mask.
//
//   scoreManager()->addScoreEvent(killer, ScoreEvent::Kill);
//   TeamScore& us = scoreManager()->getTeamScore(1);
//   us.removeTickets(1);
//
// Wire format of an update: the 20-bit mask, then per set bit (ascending) a sign bit and
// the magnitude: 15 bits for the counters (bits 0-17), 2 bits for the winner (bit 18) and
// 3 bits for the victory type (bit 19), so that "no result yet" (4) arrives as itself.
#pragma once

#include "foundation/IBase.h"
#include "game/ScoreCounters.h"
#include "game/SnapshotHistory.h"

namespace vesk::tyr3
{
class IPlayer;
}

namespace kv::game
{
using vesk::tyr3::i32;
using vesk::tyr3::IBase;
using vesk::tyr3::u32;
using vesk::tyr3::u8;

namespace ScoreEvent
{
constexpr i32 Capture = 0;
constexpr i32 Attack = 1;
constexpr i32 Defence = 2;
constexpr i32 Kill = 3;
constexpr i32 Death = 4;
constexpr i32 Death2 = 5;
constexpr i32 TeamKill = 6;
} // namespace ScoreEvent

namespace VictoryType
{
constexpr u8 Draw = 0;
constexpr u8 Minor = 1;
constexpr u8 Major = 2;
constexpr u8 Total = 3;
constexpr u8 None = 4;
} // namespace VictoryType

struct TeamScore
{
    ScoreCounters round;
    ScoreCounters total;
    i32 tickets = 0;
    i32 roundsWon = 0;

    // Stores n, 0 for a negative n; answers n as passed.
    i32 setTickets(i32 n)
    {
        tickets = n < 0 ? 0 : n;
        return n;
    }
    // Never below 0.
    void removeTickets(i32 n)
    {
        const vesk::tyr3::i64 left = vesk::tyr3::i64(tickets) - n;
        tickets = left < 0 ? 0 : left > 0x7fffffff ? 0x7fffffff : i32(left);
    }
};

// The replicated state: winner, victory type, then per team the seven round counters,
// tickets and rounds won.
struct ScoreSnapshot
{
    u8 winner = 0;
    u8 victoryType = 0;
    i32 values[18] = {};
};

class ScoreManager final : public vesk::tyr3::RefCounted<IBase>
{
public:
    static constexpr u32 IID = 50360;
    static constexpr u32 ClassId = 50361;
    static constexpr u32 MaskBits = 20;

    ScoreManager() = default;
    ScoreManager(const ScoreManager&) = delete;
    ScoreManager& operator=(const ScoreManager&) = delete;

    IBase* queryInterface(u32 iid) override { return iid == IBase::IID || iid == IID ? this : nullptr; }

    // Counts the event for the player and the player's team (1 or 2). Ignored without a
    // player or team, for codes outside 0..6 and while the round has ended.
    void addScoreEvent(vesk::tyr3::IPlayer* player, i32 event);
    // Team 1 or 2; any other number logs and answers a scratch record.
    TeamScore& getTeamScore(i32 team);

    void setDeathScore(i32 v) { deathScore = v; }
    i32 getDeathScore() const { return deathScore; }
    void setKillScore(i32 v) { killScore = v; }
    i32 getKillScore() const { return killScore; }
    void setCaptureScore(i32 v) { captureScore = v; }
    i32 getCaptureScore() const { return captureScore; }
    void setTKScore(i32 v) { tkScore = v; }
    i32 getTKScore() const { return tkScore; }
    void setAttackScore(i32 v) { attackScore = v; }
    i32 getAttackScore() const { return attackScore; }
    void setDefenceScore(i32 v) { defenceScore = v; }
    i32 getDefenceScore() const { return defenceScore; }

    // Ignored while the round has ended; a winning team 1 or 2 counts one more round won.
    void setWinner(i32 team);
    u8 getWinner() const { return winner; }
    void setVictoryType(u8 type) { victoryType = type; }
    u8 getVictoryType() const { return victoryType; }
    // Round counters and tickets to 0, no winner, no result yet; totals and rounds won stay.
    void resetRound();
    // A new game: resetRound, and the totals and rounds won to 0 as well, as in a program that
    // ran no game before. The point values stay: every level load sets them.
    void resetGame();

    // ---- replication
    // Allocates the zeroed history.
    bool initNetworkable();
    // Server, once per pass: takes a snapshot and ORs the bits of what changed into mask.
    void updateStateMask(u32& mask);
    // False (nothing written) when the update does not fit, or after a stream error.
    bool writeState(vesk::tyr3::net::BitStream& stream, u32 mask);
    // Client: reads an update into the history and the live fields.
    void readState(vesk::tyr3::net::BitStream& stream, bool reset);
    SnapshotHistory<ScoreSnapshot>& getHistory() { return history; }

private:
    ~ScoreManager() override = default;

    ScoreSnapshot liveState();
    void applyState(const ScoreSnapshot& s);
    bool roundHasEnded() const;

    i32 deathScore = -1;
    i32 killScore = 3;
    i32 tkScore = -3;
    i32 captureScore = 20;
    i32 attackScore = 5;
    i32 defenceScore = 5;
    u8 winner = 0;
    u8 victoryType = VictoryType::None;
    TeamScore teams[2];
    TeamScore invalidTeam;
    SnapshotHistory<ScoreSnapshot> history;
};

// The process-wide score manager (null before creation or when it could not be made).
ScoreManager* scoreManager();
// Releases the previous one and makes one of classId through the class registry.
ScoreManager* createScoreManager(u32 classId = ScoreManager::ClassId);
// Releases it, leaving none.
void releaseScoreManager();
} // namespace kv::game
