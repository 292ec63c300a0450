/*
 * Turns one connection's transport statistics into a row of display figures: the rates are copied,
 * the average round trip becomes a whole number and bytes are scaled, so 2500 bytes per second
 * show as 2.5.
 */
#include "session/ConnectionFigures.h"

#include "net/NetChannel.h"

namespace kv::session
{
GameStatistics::Connection connectionFigures(vesk::tyr3::i32 number,
                                             const vesk::tyr3::net::ConnectionStatistics& s)
{
    GameStatistics::Connection c;
    c.number = number;
    c.ping = vesk::tyr3::i32(s.averageRtt);
    c.sentPackets = s.packetsSentPerSecond;
    c.sentKilobytes = s.bytesSentPerSecond * 0.001f;
    c.sentLost = s.outgoingLostPerSecond;
    c.receivedPackets = s.packetsReceivedPerSecond;
    c.receivedKilobytes = s.bytesReceivedPerSecond * 0.001f;
    c.receivedLost = s.incomingLostPerSecond;
    return c;
}
} // namespace kv::session
