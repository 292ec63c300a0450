// The server's memory of hosts whose unconfirmed places ended unconfirmed: how long, not how
// often, ranks them; lapses bar and places that gave way do not; a full table forgets the
// quiet and the newest records and keeps the long-standing ones.
#include "net/UnconfirmedHistory.h"

#include <gtest/gtest.h>

using namespace vesk::tyr3;
using namespace vesk::tyr3::net;

namespace
{
constexpr u32 Memory = UnconfirmedHistory::MemoryMs;

TEST(UnconfirmedHistoryTest, HowLongAHostsPlacesEndedUnconfirmedRanksItNotHowOften)
{
    UnconfirmedHistory history(64);
    const u32 now = 200000;
    // A crowd's address asking every 10 s for a minute, a player whose place gave way five
    // times in his last 2 s, a host back 40 s ago after a long quiet, and a stranger.
    const u32 crowd = 1, player = 2, back = 3, stranger = 4;
    for (u32 t = now - 60000; t <= now; t += 10000)
        history.noteGivenWay(crowd, t);
    for (u32 t = now - 2000; t <= now; t += 500)
        history.noteGivenWay(player, t);
    history.noteGivenWay(back, now - 190000);
    history.noteGivenWay(back, now - 40000);
    history.noteGivenWay(back, now);

    struct Row
    {
        u32 host;
        u32 standing;
    };
    for (const Row& r : {Row{crowd, 60001}, Row{player, 2001}, Row{back, 40001}, Row{stranger, 0}})
    {
        EXPECT_EQ(history.standing(r.host, now), r.standing) << r.host;
        EXPECT_FALSE(history.isBarred(r.host, now)) << r.host << ": giving way bars nobody";
        EXPECT_EQ(history.recentLapses(r.host, now), 0u) << r.host;
    }
    // Quiet for the memory's length, a record stands for nothing.
    EXPECT_EQ(history.standing(crowd, now + Memory), 60001u);
    EXPECT_EQ(history.standing(crowd, now + Memory + 1), 0u);
}

// Places that gave way between two lapses do not make them count more; the second lapse
// bars the host, and a quiet host's lapses are forgotten with its record.
TEST(UnconfirmedHistoryTest, OnlyLapsesBarAHost)
{
    UnconfirmedHistory history(64);
    const u32 host = 7;
    history.noteLapse(host, 1000);
    for (u32 t = 1100; t < 2000; t += 100)
        history.noteGivenWay(host, t);
    EXPECT_EQ(history.recentLapses(host, 2000), 1u);
    EXPECT_FALSE(history.isBarred(host, 2000));
    history.noteLapse(host, 2000);
    EXPECT_EQ(history.recentLapses(host, 2000), 2u);
    EXPECT_TRUE(history.isBarred(host, 2000 + UnconfirmedHistory::FirstBarMs - 1));
    EXPECT_FALSE(history.isBarred(host, 2000 + UnconfirmedHistory::FirstBarMs));
    history.noteLapse(host, 2000 + Memory + 1);
    EXPECT_EQ(history.recentLapses(host, 2000 + Memory + 1), 1u);
    EXPECT_FALSE(history.isBarred(host, 2000 + Memory + 1));
}

// A flood of new hosts into a full table: the newest records go, the hosts that keep coming
// keep theirs, and the table never grows beyond its bound; once all are quiet, the next host
// finds them forgotten.
TEST(UnconfirmedHistoryTest, AFullTableKeepsTheLongStandingRecords)
{
    constexpr std::size_t Capacity = 64;
    UnconfirmedHistory history(Capacity);
    // 40 hosts with a history of 10 s.
    u32 now = 10000;
    for (u32 host = 0; host < 40; ++host)
    {
        history.noteGivenWay(host, 0);
        history.noteGivenWay(host, now);
    }
    std::size_t largest = 0;
    for (u32 newcomer = 5000; newcomer < 7000; ++newcomer)
    {
        now += 50;
        // The standing hosts keep coming, one every 50 ms.
        history.noteGivenWay(newcomer % 40, now);
        history.noteGivenWay(newcomer, now);
        largest = std::max(largest, history.size());
    }
    EXPECT_EQ(largest, Capacity);
    for (u32 host = 0; host < 40; ++host)
        EXPECT_GT(history.standing(host, now), 90000u) << host;
    EXPECT_EQ(history.standing(5000, now), 0u) << "an early newcomer was forgotten";
    EXPECT_EQ(history.standing(6999, now), 1u) << "the last is known";

    now += Memory + 1;
    history.noteGivenWay(1, now);
    EXPECT_EQ(history.standing(1, now), 1u) << "back after a quiet: its history starts again";
    // New hosts until the table is swept: every quiet record goes at once.
    u32 host = 20000;
    for (std::size_t before = 0; history.size() >= before;)
    {
        before = history.size();
        history.noteGivenWay(host++, now);
    }
    EXPECT_EQ(history.size(), 1 + (host - 20000));
    EXPECT_EQ(history.standing(1, now), 1u);
}
} // namespace
