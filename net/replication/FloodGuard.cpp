#include "net/replication/FloodGuard.h"

#include "net/replication/PlayerMessages.h"
#include "net/replication/VoteMessages.h"

#include <algorithm>

namespace vesk::tyr3::net
{
namespace
{
// A player types a few lines in a row, then at most about one a second; radio calls, votes and
// kits come from keys and menus, a name or a team is changed now and then.
constexpr RelayRate Rates[RelayKindCount] = {
    {5.0, 1.0}, // chat
    {4.0, 0.5}, // radio
    {3.0, 0.1}, // name change
    {5.0, 0.5}, // vote
    {3.0, 0.2}, // team change
    {4.0, 0.5}, // kit change
};
constexpr const char* Names[RelayKindCount] = {"chat lines", "radio calls",  "name changes",
                                               "votes",      "team changes", "kit changes"};
} // namespace

bool relayKindOf(u32 typeId, RelayKind& kind)
{
    switch (typeId)
    {
    case RadioChatMessage::TypeId:
        kind = RelayKind::Radio;
        return true;
    case PlayerNameChangeMessage::TypeId:
        kind = RelayKind::NameChange;
        return true;
    case PollVoteMessage::TypeId:
        kind = RelayKind::Vote;
        return true;
    case TeamChangeMessage::TypeId:
        kind = RelayKind::TeamChange;
        return true;
    case KitSelectionMessage::TypeId:
        kind = RelayKind::KitChange;
        return true;
    default:
        return false;
    }
}

const char* relayKindName(RelayKind kind)
{
    return Names[u32(kind)];
}

RelayRate relayRateOf(RelayKind kind)
{
    return Rates[u32(kind)];
}

FloodGuard::Verdict FloodGuard::admit(RelayKind kind, f64 now)
{
    const RelayRate rate = Rates[u32(kind)];
    Bucket& b = buckets[u32(kind)];
    if (!b.started)
    {
        b = {rate.burst, now, true};
    }
    else if (now > b.time)
    {
        b.tokens = std::min(rate.burst, b.tokens + (now - b.time) * rate.perSecond);
        b.time = now;
    }
    // Strikes fade whether or not the sender sends; a warning ends with them.
    if (now > strikeTime)
    {
        strikes = std::max(0.0, strikes - (now - strikeTime) * StrikesFadingPerSecond);
        strikeTime = now;
    }
    if (warned && strikes <= 0.0 && !kicked) warned = false;

    if (!kicked && b.tokens >= 1.0)
    {
        b.tokens -= 1.0;
        return Verdict::Pass;
    }
    ++dropped;
    if (kicked) return Verdict::Drop;
    strikes += 1.0;
    if (!warned)
    {
        warned = true;
        warnedAt = now;
        return Verdict::FirstDrop;
    }
    if (strikes >= StrikesToKick && now - warnedAt >= WarningSeconds)
    {
        kicked = true;
        return Verdict::Kick;
    }
    return Verdict::Drop;
}
} // namespace vesk::tyr3::net
