// The rates at which one client may make the game server pass something on to the other
// players: chat lines (to everyone or to the team), radio calls, name changes, votes, team
// changes and kit changes. Each kind has a bucket that refills at its rate up to its burst; a message that
// finds its bucket empty is dropped. Every dropped message is a strike, and strikes fade at a
// steady rate: a sender who keeps sending faster than he may piles them up and, once he has
// been warned for a few seconds, is to be kicked. One guard per client connection.
//
//   RelayKind kind;
//   if (relayKindOf(message.getTypeId(), kind))
//       switch (client.floodGuard.admit(kind, getTime())) { case FloodGuard::Verdict::Pass: ... }
#pragma once

#include "foundation/Types.h"

namespace vesk::tyr3::net
{
enum class RelayKind : u8
{
    Chat,
    Radio,
    NameChange,
    Vote,
    TeamChange,
    KitChange,
};
constexpr u32 RelayKindCount = 6;

// The kind of the client messages of a net message type that the server passes on; false for
// a type it does not.
bool relayKindOf(u32 typeId, RelayKind& kind);
// "chat lines", "radio calls", ... for the log.
const char* relayKindName(RelayKind kind);

// How many messages of a kind a sender may send at once (burst) and per second afterwards.
struct RelayRate
{
    f64 burst = 0.0;
    f64 perSecond = 0.0;
};
RelayRate relayRateOf(RelayKind kind);

class FloodGuard
{
public:
    enum class Verdict : u8
    {
        Pass,
        // The first message dropped since the sender was last in order: say so and warn him.
        FirstDrop,
        Drop,
        // The sender kept on after his warning (said once; every later message is dropped).
        Kick,
    };

    // Strikes at which a warned sender is kicked, how fast they fade, and how long a sender is
    // warned before the kick.
    static constexpr f64 StrikesToKick = 40.0;
    static constexpr f64 StrikesFadingPerSecond = 2.0;
    static constexpr f64 WarningSeconds = 3.0;

    // The verdict on one message of the kind at `now` (seconds of a steady clock).
    Verdict admit(RelayKind kind, f64 now);

    u64 getDropped() const { return dropped; }
    bool isKicked() const { return kicked; }

private:
    struct Bucket
    {
        f64 tokens = 0.0;
        f64 time = 0.0;
        bool started = false;
    };

    Bucket buckets[RelayKindCount];
    f64 strikes = 0.0;
    f64 strikeTime = 0.0;
    bool warned = false;
    f64 warnedAt = 0.0;
    bool kicked = false;
    u64 dropped = 0;
};
} // namespace vesk::tyr3::net
