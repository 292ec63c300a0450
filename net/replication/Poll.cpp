/*
 * Collects votes for a limited time and carries out the choice that wins. A poll passes through
 * three states: not started, running while time remains, and run out but still started, which
 * means its result is due. Both a late vote and the frame tick look for that last state and call
 * finish, and reading the result clears the started flag, so each poll is decided once.
 */
#include "net/replication/Poll.h"

#include "foundation/Log.h"

#include <vector>

namespace vesk::tyr3::net
{
void Poll::start(f32 duration, i32 minValue, i32 maxValue)
{
    remainingTime = duration;
    minChoice = minValue;
    maxChoice = maxValue;
    votes.clear();
    started = true;
}

bool Poll::vote(i32, i32 choice, i64 voice)
{
    // Only started is tested, not the time left; ServerPolls::vote settles a poll that has run out
    // before it gets here.
    if (!started || choice < minChoice || choice > maxChoice) return false;
    // The voice's first vote stays; a second voter of the same voice adds nothing.
    votes.emplace(voice, choice);
    return true;
}

bool Poll::result(i32& winner, i32& count)
{
    // Clearing started below is what keeps the next tick from deciding the same poll again.
    if (isRunning()) return false;
    started = false;
    // One counter for every choice of the range, both ends included.
    std::vector<i32> tally(size_t(i64(maxChoice) - minChoice + 1), 0);
    for (const auto& [voter, choice] : votes)
        ++tally[size_t(choice - minChoice)];
    winner = -1;
    count = 0;
    for (size_t i = 0; i < tally.size(); ++i)
    {
        // Needing strictly more votes keeps the lowest choice on a tie and passes over choices
        // without votes: tallies 0, 2, 2 give winner 1 and count 2, and the loop further down then
        // finds choice 2 level and returns false.
        if (tally[i] <= count) continue;
        count = tally[i];
        winner = minChoice + i32(i);
    }
    if (winner < 0) return false;
    for (size_t i = 0; i < tally.size(); ++i)
        if (tally[i] == count && minChoice + i32(i) != winner) return false;
    return true;
}

namespace
{
const char* const IssuedTexts[] = {"New map Poll issued", "New kickPlayer Poll issued.",
                                   "New kickTeamPlayer Poll issued."};
} // namespace

bool ServerPolls::vote(PollKind kind, i32 voter, i32 choice)
{
    // The kind indexes the array of three polls and the texts, so a value outside the enum must
    // stop here.
    if (u32(kind) > u32(PollKind::KickTeamPlayer)) return false;
    const bool kick = kind != PollKind::Map;
    if (kick && !owner.hasPlayer(choice)) return false;
    // Only the target's team mates vote him off their team.
    if (kind == PollKind::KickTeamPlayer &&
        (!owner.hasPlayer(voter) || owner.teamOfPlayer(voter) != owner.teamOfPlayer(choice)))
        return false;
    Poll& p = poll(kind);
    // A late vote: the old poll gets its announcement before a new one replaces it.
    if (p.isStarted() && !p.isRunning()) finish(kind);
    if (!p.isRunning())
    {
        // Checked only when a poll would open; one already running goes on taking votes after it
        // is disabled.
        if (!p.enabled) return false;
        // Map choices are the indexes of the map list.
        const i32 bound = kick ? PlayerChoiceBound : i32(owner.mapCount());
        if (bound <= 0) return false;
        // The range is inclusive, hence the minus one: five maps give choices 0 to 4.
        p.start(duration, 0, bound - 1);
        if (kind == PollKind::KickTeamPlayer)
            owner.announceFrom(voter, IssuedTexts[u32(kind)], true);
        else
            owner.announce(IssuedTexts[u32(kind)]);
    }
    return p.vote(voter, choice, owner.voiceOf(voter));
}

void ServerPolls::tick(f32 elapsed)
{
    for (Poll& p : polls)
        p.tick(elapsed);
    // Runs after all the clocks have moved. Polls never started also count down, and the started
    // test keeps them out; start sets their time afresh.
    for (u32 k = 0; k < 3; ++k)
        if (polls[k].isStarted() && !polls[k].isRunning()) finish(PollKind(k));
}

void ServerPolls::finish(PollKind kind)
{
    Poll& p = poll(kind);
    i32 winner = -1;
    i32 count = 0;
    const bool decided = p.result(winner, count);
    // The team is looked up from the winner below, so a target who has left ends the poll here
    // without an announcement.
    if (kind == PollKind::KickTeamPlayer && decided && !owner.hasPlayer(winner)) return;
    const u32 concerned = kind == PollKind::KickTeamPlayer && decided
                              ? owner.playerCountOfTeam(owner.teamOfPlayer(winner))
                              : owner.playerCount();
    // The share must be exceeded, not just reached: at 0.6 with five players, three votes fail and
    // four carry. The test for zero comes first to avoid the division.
    const bool carried = decided && concerned > 0 && f32(count) / f32(concerned) > p.requiredShare;
    if (kind == PollKind::Map)
    {
        if (!carried)
        {
            owner.announce("Map-Poll was non-conclusive.");
            return;
        }
        owner.announce("Map-Poll Result " + std::to_string(count) + " Players voted for map #" +
                       std::to_string(winner));
        owner.changeMap(winner);
        return;
    }
    const std::string name = kind == PollKind::KickPlayer ? "KickPlayer" : "KickTeamPlayer";
    if (!carried)
    {
        owner.announce(name + "-Poll was non-conclusive.");
        return;
    }
    const std::string result = name + "-Poll Result " + std::to_string(count) +
                               " Players voted to kick player #" + std::to_string(winner);
    if (kind == PollKind::KickTeamPlayer)
        owner.announceFrom(-1, result, true);
    else
        owner.announce(result);
    owner.kickPlayer(winner);
}
} // namespace vesk::tyr3::net
