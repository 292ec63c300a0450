// The two ends of a game link and the direction of each net message type: a stream set
// and its managers know which end they sit at and refuse what only that end sends.
#pragma once

#include "foundation/Types.h"

namespace vesk::tyr3::net
{
// Which end of a link may send a message type; the other end refuses it on arrival.
enum class MessageDirection : u8
{
    None = 0,     // registered, sent by nobody
    ToServer = 1, // from a client
    ToClient = 2, // from the server
    Both = 3,
};

// The end of a link a stream set or a manager sits at.
enum class LinkSide : u8
{
    Server,
    Client,
};

// Whether a message of the direction may arrive at that end.
constexpr bool mayArriveAt(MessageDirection direction, LinkSide side)
{
    return (u8(direction) & (side == LinkSide::Server ? u8(MessageDirection::ToServer)
                                                      : u8(MessageDirection::ToClient))) != 0;
}
} // namespace vesk::tyr3::net
