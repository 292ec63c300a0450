#include "net/replication/FloodGuard.h"
#include "net/replication/PlayerMessages.h"
#include "net/replication/VoteMessages.h"

#include <gtest/gtest.h>

using namespace vesk::tyr3;
using namespace vesk::tyr3::net;
using Verdict = FloodGuard::Verdict;

namespace
{
constexpr RelayKind AllKinds[] = {RelayKind::Chat, RelayKind::Radio,      RelayKind::NameChange,
                                  RelayKind::Vote, RelayKind::TeamChange, RelayKind::KitChange};

// Sends `count` messages of the kind evenly over the seconds from `start`; answers how many
// passed, the verdict of the last one in `last`.
u32 send(FloodGuard& guard, RelayKind kind, u32 count, f64 start, f64 seconds, Verdict* last = nullptr)
{
    u32 passed = 0;
    for (u32 i = 0; i < count; ++i)
    {
        const Verdict v = guard.admit(kind, start + seconds * f64(i) / f64(count));
        if (v == Verdict::Pass) ++passed;
        if (last) *last = v;
    }
    return passed;
}
} // namespace

TEST(FloodGuard, TheMessagesAClientMakesTheServerPassOnHaveAKind)
{
    const struct
    {
        u32 typeId;
        bool relayed;
        RelayKind kind;
    } cases[] = {{RadioChatMessage::TypeId, true, RelayKind::Radio},
                 {PlayerNameChangeMessage::TypeId, true, RelayKind::NameChange},
                 {PollVoteMessage::TypeId, true, RelayKind::Vote},
                 {TeamChangeMessage::TypeId, true, RelayKind::TeamChange},
                 {KitSelectionMessage::TypeId, true, RelayKind::KitChange},
                 {PlayerInfoMessage::TypeId, false, RelayKind::Chat},
                 {AdminCommandMessage::TypeId, false, RelayKind::Chat},
                 {SelfKillRequestMessage::TypeId, false, RelayKind::Chat}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typeId);
        RelayKind kind = RelayKind::Chat;
        EXPECT_EQ(relayKindOf(c.typeId, kind), c.relayed);
        if (c.relayed)
        {
            EXPECT_EQ(kind, c.kind);
        }
    }
}

// A burst passes at once, then messages pass at the kind's rate and the rest are dropped.
TEST(FloodGuard, EachKindPassesItsBurstAndThenItsRate)
{
    for (RelayKind kind : AllKinds)
    {
        SCOPED_TRACE(relayKindName(kind));
        const RelayRate rate = relayRateOf(kind);
        FloodGuard burst;
        EXPECT_EQ(send(burst, kind, 20, 0.0, 0.001), u32(rate.burst));
        // Twice the rate for 100 s: the burst and what the rate gives pass, and the dropped
        // ones fade as fast as they come, so nobody is kicked.
        FloodGuard steady;
        const f64 seconds = 100.0;
        const u32 passed = send(steady, kind, u32(2.0 * rate.perSecond * seconds), 0.0, seconds);
        const f64 expected = rate.burst + rate.perSecond * seconds;
        EXPECT_GE(f64(passed), expected - 1.5);
        EXPECT_LE(f64(passed), expected + 0.5);
        EXPECT_FALSE(steady.isKicked());
    }
}

TEST(FloodGuard, KindsAreCountedApart)
{
    FloodGuard guard;
    send(guard, RelayKind::Chat, 50, 0.0, 0.1);
    EXPECT_EQ(guard.admit(RelayKind::Radio, 0.1), Verdict::Pass);
    EXPECT_EQ(guard.admit(RelayKind::TeamChange, 0.1), Verdict::Pass);
}

// The first dropped message says so; a flood is kicked once its sender has been warned for the
// warning time, and everything after the kick is dropped.
TEST(FloodGuard, AFloodIsWarnedThenKickedAfterTheWarningTime)
{
    FloodGuard guard;
    const u32 burst = u32(relayRateOf(RelayKind::Chat).burst);
    for (u32 i = 0; i < burst; ++i)
        ASSERT_EQ(guard.admit(RelayKind::Chat, 0.0), Verdict::Pass);
    EXPECT_EQ(guard.admit(RelayKind::Chat, 0.0), Verdict::FirstDrop);
    f64 kickedAt = -1.0;
    u32 kicks = 0;
    // 1000 lines a second for ten seconds.
    for (u32 i = 1; i <= 10000; ++i)
    {
        const f64 now = f64(i) * 0.001;
        const Verdict v = guard.admit(RelayKind::Chat, now);
        EXPECT_NE(v, Verdict::FirstDrop);
        if (v == Verdict::Kick)
        {
            ++kicks;
            kickedAt = now;
        }
        if (kickedAt >= 0.0 && v != Verdict::Kick)
        {
            EXPECT_EQ(v, Verdict::Drop) << now;
        }
    }
    EXPECT_EQ(kicks, 1u);
    EXPECT_GE(kickedAt, FloodGuard::WarningSeconds);
    EXPECT_LT(kickedAt, FloodGuard::WarningSeconds + 0.1);
    EXPECT_TRUE(guard.isKicked());
    EXPECT_EQ(guard.admit(RelayKind::Radio, 100.0), Verdict::Drop);
}

// Someone who presses his radio key a few times a second is held to the rate for a while
// without being kicked, and once he calms down a later excess is a new first drop.
TEST(FloodGuard, AnEagerPlayerIsHeldBackButNotKicked)
{
    FloodGuard guard;
    Verdict last = Verdict::Pass;
    u32 firstDrops = 0;
    for (u32 i = 0; i < 40; ++i)
    {
        last = guard.admit(RelayKind::Radio, f64(i) * 0.25);
        EXPECT_NE(last, Verdict::Kick) << i;
        if (last == Verdict::FirstDrop) ++firstDrops;
    }
    EXPECT_EQ(firstDrops, 1u);
    EXPECT_GT(guard.getDropped(), 0u);
    EXPECT_FALSE(guard.isKicked());
    // A minute of quiet: his strikes have faded and his warning with them, so the next excess
    // is a first drop again.
    Verdict first = Verdict::Pass;
    for (f64 t = 70.0; first == Verdict::Pass; t += 0.001)
        first = guard.admit(RelayKind::Radio, t);
    EXPECT_EQ(first, Verdict::FirstDrop);
    EXPECT_FALSE(guard.isKicked());
}

// A clock that goes back (a new guard's first message at an earlier time than the last) gives
// nothing for free.
TEST(FloodGuard, AClockThatGoesBackRefillsNothing)
{
    FloodGuard guard;
    send(guard, RelayKind::NameChange, 10, 50.0, 0.01);
    EXPECT_NE(guard.admit(RelayKind::NameChange, 10.0), Verdict::Pass);
}
