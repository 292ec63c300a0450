// A poll's votes, time and result, and the server's three polls: started by the first vote,
// decided when they run out, carried out only above the required share.
#include "net/replication/Poll.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::net;

namespace
{
// Both ends of the range are inclusive: with 2 to 5, choices 1 and 6 are refused. Running ends
// with the time, but started lasts until result is asked for after that, which closes the poll.
TEST(PollTest, VotesAreTakenOnlyWhileStartedAndWithinTheRange)
{
    Poll p;
    EXPECT_FALSE(p.isRunning());
    EXPECT_EQ(p.getRemainingTime(), -1.0f);
    EXPECT_FALSE(p.vote(1, 0));
    p.start(10.0f, 2, 5);
    EXPECT_TRUE(p.isRunning());
    EXPECT_FALSE(p.vote(1, 1));
    EXPECT_FALSE(p.vote(1, 6));
    EXPECT_TRUE(p.vote(1, 2));
    EXPECT_TRUE(p.vote(2, 5));
    // Accepted with true yet without effect. Had it replaced the first vote, 3 and 5 would be tied
    // and the winner below would be 3 instead of 2.
    EXPECT_TRUE(p.vote(1, 3)); // the first vote stays
    i32 winner = 0, count = 0;
    // Asking too early returns false and leaves the poll started.
    EXPECT_FALSE(p.result(winner, count)); // still running
    EXPECT_TRUE(p.isStarted());
    p.tick(10.0f);
    EXPECT_FALSE(p.isRunning());
    EXPECT_FALSE(p.result(winner, count)); // one vote each for 2 and 5: a tie
    // A tie is undecided but still fills in a leading choice and its count; in the ties tested it
    // is the smaller choice.
    EXPECT_EQ(winner, 2);
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(p.isStarted());
}

TEST(PollTest, ResultsByTally)
{
    struct Row
    {
        const char* name;
        i32 maxChoice;
        std::vector<std::pair<i32, i32>> votes; // voter, choice
        bool decided;
        i32 winner;
        i32 count;
    };
    // Without votes the winner is -1 with a count of 0. The row with choice 255 needs a tally of
    // 256 entries, since 0 is a choice too.
    const std::vector<Row> rows = {
        {"no votes", 10, {}, false, -1, 0},
        {"one vote", 10, {{1, 7}}, true, 7, 1},
        {"tie of 3 and 5", 10, {{1, 3}, {2, 5}, {3, 3}, {4, 5}}, false, 3, 2},
        {"clear winner", 10, {{1, 3}, {2, 5}, {3, 5}}, true, 5, 2},
        {"the highest choice counts", 255, {{1, 255}, {2, 255}, {3, 0}}, true, 255, 2},
        {"min equal to max", 0, {{1, 0}, {2, 0}}, true, 0, 2},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        Poll p;
        p.start(1.0f, 0, r.maxChoice);
        for (const auto& [voter, choice] : r.votes)
            EXPECT_TRUE(p.vote(voter, choice));
        p.tick(1.0f);
        // Preset to a value no row expects, so an output that result leaves untouched is noticed.
        i32 winner = 99, count = 99;
        EXPECT_EQ(p.result(winner, count), r.decided);
        EXPECT_EQ(winner, r.winner);
        EXPECT_EQ(count, r.count);
    }
}

// Players 1 to 5; 1 to 3 on team 1, 4 and 5 on team 2; four maps.
class RecordingOwner final : public IPollOwner
{
public:
    void announce(const std::string& text) override { lines.push_back(text); }
    void announceFrom(i32 sender, const std::string& text, bool teamOnly) override
    {
        // Sender and audience are put into the line, so a test can tell a team message from one
        // sent through announce.
        lines.push_back(std::to_string(sender) + (teamOnly ? " team " : " all ") + text);
    }
    u32 mapCount() override { return maps; }
    // Player ids begin at 1, so gone = 0 means that nobody has left.
    bool hasPlayer(i32 p) override { return p >= 1 && p <= 5 && p != gone; }
    i32 teamOfPlayer(i32 p) override { return p <= 3 ? 1 : 2; }
    u32 playerCount() override { return players; }
    // Fixed numbers: they follow neither players nor gone, so a test that changes those leaves the
    // team shares as they were.
    u32 playerCountOfTeam(i32 team) override { return team == 1 ? 3 : 2; }
    void changeMap(i32 index) override { lines.push_back("change to " + std::to_string(index)); }
    void kickPlayer(i32 p) override { lines.push_back("kick " + std::to_string(p)); }

    u32 maps = 4;
    u32 players = 5;
    i32 gone = 0;
    std::vector<std::string> lines;
};

// Three votes of four players are 75 %, above the required 60 %. The time runs from the first vote
// and later votes do not extend it: 29 s and 1 s make up the 30.
TEST(ServerPollsTest, ThreeVotersDecideTheMapPollWhenItEnds)
{
    RecordingOwner owner;
    owner.players = 4;
    ServerPolls polls(owner);
    polls.duration = 30.0f;
    // Voters 10 to 13 are unknown to hasPlayer; a map poll takes their votes all the same.
    EXPECT_TRUE(polls.vote(PollKind::Map, 10, 2));
    EXPECT_TRUE(polls.vote(PollKind::Map, 11, 2));
    polls.tick(29.0f);
    EXPECT_TRUE(polls.vote(PollKind::Map, 12, 2));
    EXPECT_FALSE(polls.vote(PollKind::Map, 13, 4)); // no fifth map
    EXPECT_EQ(owner.lines, (std::vector<std::string>{"New map Poll issued"}));
    polls.tick(1.0f);
    EXPECT_EQ(owner.lines,
              (std::vector<std::string>{"New map Poll issued", "Map-Poll Result 3 Players voted for map #2",
                                        "change to 2"}));
    polls.tick(1.0f); // decided once
    EXPECT_EQ(owner.lines.size(), 3u);
}

// The share has to be exceeded, not just met: 3 of 5 is 60 % and fails, 4 of 5 is 80 % and passes.
// Team kicks are measured against the team: 2 of 2 passes, though 2 of all 5 players would be only
// 40 %. Their result goes to the team with sender -1, while a non-conclusive end is announced to
// everyone.
TEST(ServerPollsTest, OutcomesAgainstTheRequiredShare)
{
    struct Row
    {
        const char* name;
        PollKind kind;
        std::vector<std::pair<i32, i32>> votes; // voter, choice
        std::vector<std::string> after;
    };
    const std::vector<Row> rows = {
        {"three of five maps is exactly 60 %",
         PollKind::Map,
         {{1, 1}, {2, 1}, {3, 1}},
         {"Map-Poll was non-conclusive."}},
        {"four of five",
         PollKind::Map,
         {{1, 1}, {2, 1}, {3, 1}, {4, 1}},
         {"Map-Poll Result 4 Players voted for map #1", "change to 1"}},
        {"a tie", PollKind::Map, {{1, 0}, {2, 0}, {3, 1}, {4, 1}}, {"Map-Poll was non-conclusive."}},
        {"kick, four of five",
         PollKind::KickPlayer,
         {{1, 5}, {2, 5}, {3, 5}, {4, 5}},
         {"KickPlayer-Poll Result 4 Players voted to kick player #5", "kick 5"}},
        {"kick, too few", PollKind::KickPlayer, {{1, 5}, {2, 5}}, {"KickPlayer-Poll was non-conclusive."}},
        {"kick from team 2, both of its players",
         PollKind::KickTeamPlayer,
         {{4, 4}, {5, 4}},
         {"-1 team KickTeamPlayer-Poll Result 2 Players voted to kick player #4", "kick 4"}},
        {"kick from team 1, one of three",
         PollKind::KickTeamPlayer,
         {{1, 3}},
         {"KickTeamPlayer-Poll was non-conclusive."}},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        RecordingOwner owner;
        ServerPolls polls(owner);
        for (const auto& [voter, choice] : r.votes)
            EXPECT_TRUE(polls.vote(r.kind, voter, choice));
        // Relies on the first vote having announced the poll. A row without votes would leave
        // lines empty, and erasing begin() of an empty vector is undefined.
        owner.lines.erase(owner.lines.begin()); // the start line
        polls.tick(polls.duration);
        EXPECT_EQ(owner.lines, r.after);
    }
}

TEST(ServerPollsTest, TeamKicksAreForTeamMatesAndEndSilentlyWhenTheTargetLeft)
{
    RecordingOwner owner;
    ServerPolls polls(owner);
    EXPECT_FALSE(polls.vote(PollKind::KickTeamPlayer, 4, 1)); // team 2 against team 1
    EXPECT_FALSE(polls.vote(PollKind::KickTeamPlayer, 9, 1)); // no such voter
    EXPECT_TRUE(owner.lines.empty());
    EXPECT_TRUE(polls.vote(PollKind::KickTeamPlayer, 2, 1));
    EXPECT_TRUE(polls.vote(PollKind::KickTeamPlayer, 3, 1));
    // Announced by the first voter to his team.
    EXPECT_EQ(owner.lines, (std::vector<std::string>{"2 team New kickTeamPlayer Poll issued."}));
    // Two votes of three are 67 % and would be enough, so the silence that follows comes from the
    // missing target. The poll must still be closed, or it would stay started.
    owner.gone = 1;
    polls.tick(polls.duration);
    EXPECT_EQ(owner.lines.size(), 1u);
    EXPECT_FALSE(polls.poll(PollKind::KickTeamPlayer).isStarted());
}

TEST(ServerPollsTest, ALateVoteIsCountedInANewPollAfterTheOldOneIsAnnounced)
{
    RecordingOwner owner;
    ServerPolls polls(owner);
    for (i32 voter = 1; voter <= 4; ++voter)
        EXPECT_TRUE(polls.vote(PollKind::Map, voter, 2));
    Poll& map = polls.poll(PollKind::Map);
    // Ticks the poll itself and not polls, so its time ends without the server settling the
    // result.
    map.tick(polls.duration); // ran out, not yet decided
    // The vote first settles the expired poll, map change included, and only then opens a new one.
    // Its choice therefore counts in the new poll alone, as the vote count of 1 shows.
    EXPECT_TRUE(polls.vote(PollKind::Map, 5, 3));
    EXPECT_EQ(owner.lines,
              (std::vector<std::string>{"New map Poll issued", "Map-Poll Result 4 Players voted for map #2",
                                        "change to 2", "New map Poll issued"}));
    EXPECT_EQ(map.getVoteCount(), 1u);

    // Switched off while it runs, the poll goes on; a new one does not start.
    polls.poll(PollKind::Map).enabled = false;
    EXPECT_TRUE(polls.vote(PollKind::Map, 1, 3));
    // Two votes of five are 40 %, so the poll ends without a map change. With nothing running, the
    // switched-off poll then refuses to start.
    polls.tick(polls.duration);
    EXPECT_EQ(owner.lines.back(), "Map-Poll was non-conclusive.");
    EXPECT_FALSE(polls.vote(PollKind::Map, 1, 3));
    // The bound is the number of maps.
    polls.poll(PollKind::Map).enabled = true;
    EXPECT_FALSE(polls.vote(PollKind::Map, 1, 4));
    EXPECT_TRUE(polls.vote(PollKind::Map, 1, 3));
}

TEST(ServerPollsTest, KickVotesMustNameAPlayerAndDisabledPollsDoNotStart)
{
    RecordingOwner owner;
    ServerPolls polls(owner);
    // The target is checked before a poll is opened, so a refused vote neither announces nor
    // starts anything.
    EXPECT_FALSE(polls.vote(PollKind::KickPlayer, 1, 255));
    EXPECT_FALSE(polls.vote(PollKind::KickTeamPlayer, 1, 0));
    EXPECT_TRUE(owner.lines.empty());
    EXPECT_FALSE(polls.poll(PollKind::KickPlayer).isRunning());
    EXPECT_TRUE(polls.vote(PollKind::KickPlayer, 1, 3));
    EXPECT_TRUE(polls.vote(PollKind::KickPlayer, 2, 3)); // a second vote only adds
    EXPECT_EQ(owner.lines, (std::vector<std::string>{"New kickPlayer Poll issued."}));
    EXPECT_EQ(polls.poll(PollKind::KickPlayer).getVoteCount(), 2u);

    polls.poll(PollKind::Map).enabled = false;
    EXPECT_FALSE(polls.vote(PollKind::Map, 1, 0));
    owner.maps = 0;
    // Switched on again so that the refusal below can only come from the empty map list.
    polls.poll(PollKind::Map).enabled = true;
    EXPECT_FALSE(polls.vote(PollKind::Map, 1, 0)); // no map to vote for
    EXPECT_FALSE(polls.poll(PollKind::Map).isRunning());
}
} // namespace
