// Connection and game settings messages: the client's connection type and the server's
// packet-rate adjustments, the connection name and the file check a joining client must
// pass, the server's description of the game (level, settings, client id text, map list,
// welcome lines), the game state and clock, the id check after a level restart and the
// direction of hits on the local player. The helpers below are the server's and the
// client's shared rules for them: masking the check values, taking a connection type and
// balancing the clients' packet rates within the server's bandwidth.
#pragma once

#include "net/replication/PlayerMessages.h"

#include <string>
#include <vector>

namespace vesk::tyr3::net
{
class NetStreamConnection;

// The server's game clock (seconds); the flag is always set by the server.
class ClockSyncMessage final : public NetMessage
{
public:
    static constexpr u32 TypeId = 4;
    static constexpr MessageDirection Direction = MessageDirection::ToClient;

    u32 getTypeId() const override { return TypeId; }
    bool read(BitStream& stream) override;
    bool write(BitStream& stream) override;

    bool flag = true;
    f32 clock = 0.0f;
};

// The client's connection type, 0 to 5; 6 travels but is refused.
class ConnectionTypeMessage final : public NetMessage
{
public:
    static constexpr u32 TypeId = 15;
    static constexpr MessageDirection Direction = MessageDirection::ToServer;
    static constexpr u32 MaxValue = 6;

    u32 getTypeId() const override { return TypeId; }
    bool read(BitStream& stream) override;
    // False for a type above 6.
    bool write(BitStream& stream) override;

    u32 connectionType = 0;
};

// value: the packet rate the server lowered this client to.
class PacketRateMessage final : public ByteValueMessage
{
public:
    static constexpr u32 TypeId = 16;
    static constexpr MessageDirection Direction = MessageDirection::ToClient;
    u32 getTypeId() const override { return TypeId; }
};

// value: the game state.
class GameStateMessage final : public ByteValueMessage
{
public:
    static constexpr u32 TypeId = 36;
    static constexpr MessageDirection Direction = MessageDirection::ToClient;
    u32 getTypeId() const override { return TypeId; }
};

// One level of the server's map list, as a counted text without terminator (at most 63).
class MapListEntryMessage final : public NetMessage
{
public:
    static constexpr u32 TypeId = 19;
    static constexpr MessageDirection Direction = MessageDirection::ToClient;
    static constexpr u32 BufferBytes = 64;

    u32 getTypeId() const override { return TypeId; }
    // A length byte above 63 drops the message.
    bool read(BitStream& stream) override;
    bool write(BitStream& stream) override;
    void setLevelName(const char* text);

    bool add = true;
    u8 length = 0;
    char levelName[BufferBytes] = {};
};

// The name the server's stream set made for this connection.
class ConnectionLabelMessage final : public NetMessage
{
public:
    static constexpr u32 TypeId = 20;
    static constexpr MessageDirection Direction = MessageDirection::ToClient;
    static constexpr u32 NameBytes = 10;

    u32 getTypeId() const override { return TypeId; }
    bool read(BitStream& stream) override;
    bool write(BitStream& stream) override;

    char connectionName[NameBytes] = {};
};

// The three check values of a program, its objects archive and a level archive.
struct FileCheckValues
{
    u32 values[3] = {};
};

// The key of a connection name: its first four bytes as a little-endian number.
u32 connectionKey(const char* connectionName);

// The client's check values, masked with the connection key.
class FileCheckMessage final : public NetMessage
{
public:
    static constexpr u32 TypeId = 21;
    static constexpr MessageDirection Direction = MessageDirection::ToServer;
    static constexpr u32 FillerBytes = 73;

    u32 getTypeId() const override { return TypeId; }
    bool read(BitStream& stream) override;
    bool write(BitStream& stream) override;
    void mask(const FileCheckValues& own, u32 key);
    // Whether the unmasked values equal the server's own.
    bool matches(const FileCheckValues& own, u32 key) const;

    u8 filler[FillerBytes] = {};
    u32 checks[3] = {};
};

// The settings a client shows and keeps; the two ratios travel as floats, the time limit
// and the clock (whole seconds) as 32-bit numbers, after the ratio the flags.
class GameSettingsMessage final : public NetMessage
{
public:
    static constexpr u32 TypeId = 22;
    static constexpr MessageDirection Direction = MessageDirection::ToClient;

    u32 getTypeId() const override { return TypeId; }
    bool read(BitStream& stream) override;
    bool write(BitStream& stream) override;

    bool externalViews = false;
    bool allowNoseCam = false;
    f32 soldierFFRatio = 0.0f;
    f32 secondRatio = 0.0f;
    u32 timeLimit = 0;
    u32 clock = 0;
};

// One line of the welcome text (a counted text with its terminator, 1 to 64) and its index;
// clients keep lines 0 to 9.
class WelcomeLineMessage final : public NetMessage
{
public:
    static constexpr u32 TypeId = 23;
    static constexpr MessageDirection Direction = MessageDirection::ToClient;
    static constexpr u32 MaxLength = 64;
    static constexpr i32 LineCount = 10;

    u32 getTypeId() const override { return TypeId; }
    // A length byte above 64 drops the message.
    bool read(BitStream& stream) override;
    bool write(BitStream& stream) override;
    // At most 63 characters.
    void setLine(const char* text);

    i8 index = 0;
    // One byte more than the longest text so a received text is always terminated.
    char line[MaxLength + 1] = {};
    u8 length = 0;
};

// The highest network id in use on the server after a level restart.
class RegressionStatusMessage final : public NetMessage
{
public:
    static constexpr u32 TypeId = 24;
    static constexpr MessageDirection Direction = MessageDirection::ToClient;

    u32 getTypeId() const override { return TypeId; }
    // Tells the game that the client of the connection confirmed the ids.
    void onDelivered(const u32& connectionId) override;
    bool read(BitStream& stream) override;
    bool write(BitStream& stream) override;

    u32 status = 0;
};

// The client's check of a received status against its own highest id: false, logged, when
// they differ.
bool checkRegressionStatus(const RegressionStatusMessage& message, u32 ownHighestId);

class TimeLimitMessage final : public NetMessage
{
public:
    static constexpr u32 TypeId = 41;
    static constexpr MessageDirection Direction = MessageDirection::ToClient;

    u32 getTypeId() const override { return TypeId; }
    bool read(BitStream& stream) override;
    bool write(BitStream& stream) override;

    u32 timeLimit = 0;
    u32 clock = 0;
};

// The level to load and the game's settings. On the wire setting6 follows the time limit;
// the two rates travel as whole numbers (8 and 16 bits).
class ServerInfoMessage final : public NetMessage
{
public:
    static constexpr u32 TypeId = 54;
    static constexpr MessageDirection Direction = MessageDirection::ToClient;
    static constexpr u32 TextBytes = 64;

    u32 getTypeId() const override { return TypeId; }
    bool read(BitStream& stream) override;
    bool write(BitStream& stream) override;

    char levelName[TextBytes] = {};
    char secondText[TextBytes] = {};
    u32 setting6 = 0;
    u8 setting1 = 0;
    f32 rate1 = 0.0f;
    f32 rate2 = 0.0f;
    u8 setting2 = 0;
    u16 setting3 = 0;
    u16 setting4 = 0;
    u8 setting5 = 0;
    u32 timeLimit = 0;
};

// The identifier text of the joining client.
class ClientIdMessage final : public NetMessage
{
public:
    static constexpr u32 TypeId = 55;
    static constexpr MessageDirection Direction = MessageDirection::ToClient;
    static constexpr u32 TextBytes = 64;

    u32 getTypeId() const override { return TypeId; }
    bool read(BitStream& stream) override;
    bool write(BitStream& stream) override;

    char clientIdText[TextBytes] = {};
};

// "<serverText>_ClientID_<connectionId>", cut to 63 characters.
std::string makeClientIdText(const std::string& serverText, u32 connectionId);

// A hit on the client's player: sector 0 to 7 around him and strength 0 to 255.
class DamageDirectionMessage final : public NetMessage
{
public:
    static constexpr u32 TypeId = 60;
    static constexpr MessageDirection Direction = MessageDirection::ToClient;

    u32 getTypeId() const override { return TypeId; }
    bool read(BitStream& stream) override;
    bool write(BitStream& stream) override;

    u8 sector = 0;
    u8 strength = 0;
};

// ---- the server's rules for a client's connection type

// Takes a client's connection type: refuses CTNumTypes and beyond (false, logged), lowers a
// type above maxType to maxType, and sets the type with its row's server packet rate and
// packet size on the client's stream set.
bool applyConnectionType(NetStreamConnection& link, u32 type, i32 maxType);

// Lowest rate and smallest packet the balancing sets.
constexpr i32 MinBalancedPacketRate = 10;
constexpr i32 PacketRateStep = 5;
constexpr u32 MinBalancedPacketBytes = 260;

// When the clients' packet rate x packet size sum exceeds the limit (0: none), gives each
// client over its share (limit / clients) a smaller packet size when share / rate is above
// 260, else lowers its rate by 5 down to 10. Answers the clients whose rate changed: each is
// sent a PacketRateMessage.
std::vector<NetStreamConnection*> balancePacketRates(const std::vector<NetStreamConnection*>& clients,
                                                     u32 bandwidthLimit);
} // namespace vesk::tyr3::net
