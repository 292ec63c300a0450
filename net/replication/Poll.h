// Polls: votes of players on one question for a limited time, then the winning choice.
// A Poll knows nothing of players or maps: voters and choices are integers. ServerPolls is
// the game server's set of three (next map, kick a player, kick a player of one team): the
// first vote of a kind starts its poll, the frame step ticks them, and an expired poll is
// carried out only when its winner's share of the players concerned exceeds the required
// share.
//
//   ServerPolls polls(owner);
//   polls.vote(PollKind::Map, connectionId, choice);
//   polls.tick(frameTime);
#pragma once

#include "foundation/Types.h"

#include <map>
#include <string>
#include <vector>

namespace vesk::tyr3::net
{
class Poll
{
public:
    // Sets the time and the range of choices (inclusive), clears the votes, starts.
    void start(f32 duration, i32 minChoice, i32 maxChoice);
    // False, nothing changed, when not started or the choice is out of range; a voter's
    // first vote stays. Voters of one voice (players of one address) count once: the first
    // vote of the voice stays.
    bool vote(i32 voter, i32 choice) { return vote(voter, choice, voter); }
    bool vote(i32 voter, i32 choice, i64 voice);
    void tick(f32 elapsed) { remainingTime -= elapsed; }
    bool isRunning() const { return remainingTime > 0.0f; }
    // False while running (nothing changes). Otherwise the poll stops and the winner is
    // the choice with the most votes: false with winner -1 and count 0 without votes, false
    // naming the lowest tied choice on a tie.
    bool result(i32& winner, i32& count);

    bool isStarted() const { return started; }
    f32 getRemainingTime() const { return remainingTime; }
    size_t getVoteCount() const { return votes.size(); }

    bool enabled = true;
    f32 requiredShare = 0.6f;

private:
    bool started = false;
    f32 remainingTime = -1.0f;
    i32 minChoice = 0;
    i32 maxChoice = 1;
    std::map<i64, i32> votes;
};

enum class PollKind : u32
{
    Map = 0,
    KickPlayer = 1,
    KickTeamPlayer = 2,
};

// What the server's polls ask of the game server.
class IPollOwner
{
public:
    virtual ~IPollOwner() = default;
    // A line for every player (and the server's log).
    virtual void announce(const std::string& text) = 0;
    // A line from a player (-1: the server), to his team only with teamOnly.
    virtual void announceFrom(i32 senderId, const std::string& text, bool teamOnly)
    {
        (void)senderId;
        (void)teamOnly;
        announce(text);
    }
    virtual u32 mapCount() = 0;
    virtual bool hasPlayer(i32 playerId) = 0;
    virtual i32 teamOfPlayer(i32 playerId) = 0;
    virtual u32 playerCount() = 0;
    virtual u32 playerCountOfTeam(i32 team) = 0;
    virtual void changeMap(i32 mapIndex) = 0;
    virtual void kickPlayer(i32 playerId) = 0;
    // Players of one voice vote once (players of one address); by default each player has a
    // voice of his own.
    virtual i64 voiceOf(i32 playerId) { return playerId; }
};

class ServerPolls
{
public:
    // Kick polls take player ids below this bound.
    static constexpr i32 PlayerChoiceBound = 255;

    explicit ServerPolls(IPollOwner& owner) : owner(owner) {}

    // The vote of a voter (a player) in the poll of the kind; the first vote starts the poll
    // when polls of the kind are enabled. A kick vote must name a player, a team-kick vote one
    // of the voter's own team. A poll that ran out but was not decided yet is decided before
    // the vote opens the next one. False when the vote was not taken.
    bool vote(PollKind kind, i32 voter, i32 choice);
    // Counts the polls down and carries out those that ran out.
    void tick(f32 elapsed);

    Poll& poll(PollKind kind) { return polls[u32(kind)]; }
    f32 duration = 30.0f;

private:
    void finish(PollKind kind);

    IPollOwner& owner;
    Poll polls[3];
};
} // namespace vesk::tyr3::net
