// The transport's wire format: every datagram starts with a 7-byte little-endian header
// (connection id; control word with a 6-bit sequence, a 6-bit ack and a 4-bit type; a 32-bit
// receive history), followed by a body whose length the type fixes. Also the result and
// event codes that the channel and the transports share.
//
//   PacketHeader h;
//   if (!PacketHeader::read(datagram, size, h)) return;     // shorter than a header
//   if (h.type == PacketType::Data) ...
#pragma once

#include "foundation/Types.h"

namespace vesk::tyr3::net
{
constexpr u32 PacketHeaderSize = 7;
constexpr u32 DataHeaderSize = 9; // header and the u16 payload length
constexpr u32 MaxPayloadSize = 1463;
constexpr u32 ProtocolVersion = 0x1101;
constexpr u32 SequenceMask = 63;
// The password of a connect request: at most 31 characters, zero-padded.
constexpr u32 PasswordFieldSize = 32;

namespace PacketType
{
enum : u32
{
    ConnectRequest = 1,
    ConnectAccept = 2,
    ConnectReject = 3,
    ConnectConfirm = 4,
    Disconnect = 5,
    // The server's answer to a connect request without its cookie: the cookie, which the
    // client sends back with the request (only the real sender receives it).
    ConnectChallenge = 6,
    KeepAlive = 7,
    KeepAliveReply = 8,
    ServerProbe = 9,
    ProbeReply = 10,
    Data = 15,
};
}

// Exact datagram lengths of the control packets (a probe is any length from 7 on).
namespace PacketLength
{
enum : u32
{
    ConnectRequest = 47,
    // The request with the cookie of the server's challenge at 47-50.
    ConnectRequestWithCookie = 51,
    ConnectChallenge = 11,
    ConnectAccept = 12,
    ConnectReject = 15,
    ConnectConfirm = 7,
    Disconnect = 11,
    KeepAlive = 12,
    KeepAliveReply = 16,
    ProbeReply = 135,
    // A probe gets the info text only when it is at least half as long as the reply, so
    // that a forged source gets no more than twice what was sent; a shorter one gets the
    // reply's header alone.
    FullProbe = (ProbeReply + 1) / 2,
};
}

// Results of the channel and the transports; codes 1, 10, 13, 14 and remote reasons also
// come back from a receive as connection events.
enum NetResult : u32
{
    NetDone = 0,
    NetConnected = 1,
    NetServerFull = 2,
    NetConnectFailed = 4,
    NetNoConnection = 5,
    NetSocketFailure = 6,
    NetOutOfMemory = 7,
    NetNothingToReceive = 8,
    NetNotPossible = 9,
    NetTimeOut = 10,
    NetPacketIgnored = 11,
    NetDisconnected = 13,
    NetReceiveQueueFull = 14,
    NetWindowFull = 15,
    NetPacketTooLarge = 16,
    NetWrongPassword = 17,
    NetConnectInProgress = 18,
    NetBanned = 22,
    NetVersionTooOld = 23,
    NetVersionTooNew = 24,
};

struct PacketHeader
{
    u8 connectionId = 0;
    u32 sequence = 0; // 6 bits
    u32 ack = 0;      // 6 bits
    u32 type = 0;     // 4 bits
    u32 ackBits = 0;

    // False for fewer than 7 bytes.
    static bool read(const u8* datagram, u32 length, PacketHeader& out);
    void write(u8* datagram) const;
};

// Writes the header of a control packet: the id and the type, every other field zero.
void writeControlHeader(u8* packet, u32 type, u8 connectionId);

// (a - b) mod 64.
inline u32 sequenceDistance(u32 a, u32 b)
{
    return (a - b) & SequenceMask;
}
} // namespace vesk::tyr3::net
