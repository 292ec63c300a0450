// Player and team messages: a player joins, leaves, renames himself, changes side, chooses
// a spawn group and a kit, carries a capture flag, scores, dies and respawns, and his
// per-player statistics after a round. Requests from a client name their player; the server
// takes the player from the sending connection instead (see bindRequestToSender).
//
//   for (const auto& m : makeStatisticsMessages<BulletsFiredStatsMessage>(id, counts))
//       manager.postMessage(m);
#pragma once

#include "net/replication/NetMessage.h"

#include <map>
#include <vector>

namespace vesk::tyr3::net
{
// From a joining client: its name and team. From the server: the whole player.
class PlayerInfoMessage final : public NetMessage
{
public:
    static constexpr u32 TypeId = 8;
    static constexpr MessageDirection Direction = MessageDirection::Both;
    static constexpr u32 NameBytes = 32;

    u32 getTypeId() const override { return TypeId; }
    bool read(BitStream& stream) override;
    bool write(BitStream& stream) override;
    // At most 31 characters; the rest of the buffer is zeroed.
    void setName(const char* text) { copyFixedText(name, NameBytes, text); }

    u8 team = 0;
    u8 spawnGroup = 0;
    bool known = false;
    char name[NameBytes] = {};
    u8 playerId = 0;
    u16 playerNumber = 0;
    u16 secondaryObjectNetId = 0;
    u16 controlObjectNetId = 0;
    u16 extraObjectNetId = 0;
    bool isBot = false;
};

// The layout of the messages whose only field is one byte.
class ByteValueMessage : public NetMessage
{
public:
    bool read(BitStream& stream) override;
    bool write(BitStream& stream) override;

    u8 value = 0;
};

// value: the player who left.
class PlayerLeftMessage final : public ByteValueMessage
{
public:
    static constexpr u32 TypeId = 12;
    static constexpr MessageDirection Direction = MessageDirection::ToClient;
    u32 getTypeId() const override { return TypeId; }
};

// value: the local player the client has just created.
class PlayerCreatedAckMessage final : public ByteValueMessage
{
public:
    static constexpr u32 TypeId = 17;
    static constexpr MessageDirection Direction = MessageDirection::ToServer;
    u32 getTypeId() const override { return TypeId; }
};

// value: the kit wanted for the next spawn.
class KitSelectionMessage final : public ByteValueMessage
{
public:
    static constexpr u32 TypeId = 62;
    static constexpr MessageDirection Direction = MessageDirection::ToServer;
    u32 getTypeId() const override { return TypeId; }
};

// The name travels as a counted text whose length counts the terminator (1 to 33).
class PlayerNameChangeMessage final : public NetMessage
{
public:
    static constexpr u32 TypeId = 13;
    static constexpr MessageDirection Direction = MessageDirection::Both;
    static constexpr u32 MaxNameLength = 32;

    u32 getTypeId() const override { return TypeId; }
    // A length byte above 33 drops the message.
    bool read(BitStream& stream) override;
    bool write(BitStream& stream) override;
    // At most 32 characters.
    void setName(const char* text) { copyFixedText(name, sizeof name, text); }

    // One byte more than the longest text so a received text is always terminated.
    char name[MaxNameLength + 2] = {};
    u8 playerId = 0;
};

class FlagCarrierMessage final : public NetMessage
{
public:
    static constexpr u32 TypeId = 30;
    static constexpr MessageDirection Direction = MessageDirection::ToClient;

    u32 getTypeId() const override { return TypeId; }
    bool read(BitStream& stream) override;
    bool write(BitStream& stream) override;

    bool pickedUp = false;
    u8 playerId = 0;
};

// A 2-bit signal code; only 0 has an effect.
class SoldierSignalMessage final : public NetMessage
{
public:
    static constexpr u32 TypeId = 39;
    static constexpr MessageDirection Direction = MessageDirection::Both;

    u32 getTypeId() const override { return TypeId; }
    bool read(BitStream& stream) override;
    bool write(BitStream& stream) override;

    u8 code = 0;
};

// A scoring event of a player; kind 3 (a kill) also names the victim and the weapon.
class KillMessage final : public NetMessage
{
public:
    static constexpr u32 TypeId = 42;
    static constexpr MessageDirection Direction = MessageDirection::ToClient;
    static constexpr u32 MaxKind = 8;
    static constexpr u32 KillKind = 3;
    static constexpr u32 AliveAgainKind = 7;

    u32 getTypeId() const override { return TypeId; }
    bool read(BitStream& stream) override;
    // False for a kind above 8.
    bool write(BitStream& stream) override;

    u32 kind = 0;
    u8 playerId = 0;
    u8 otherPlayerId = 0;
    u32 weaponTemplateId = 0;
    u8 extra = 0;
};

// The chosen spawn group (0 clears the choice) and kit.
class SpawnSelectionMessage final : public NetMessage
{
public:
    static constexpr u32 TypeId = 47;
    static constexpr MessageDirection Direction = MessageDirection::ToServer;

    u32 getTypeId() const override { return TypeId; }
    bool read(BitStream& stream) override;
    bool write(BitStream& stream) override;

    u8 spawnGroup = 0;
    u8 kit = 0;
};

// Up to ten entries of one per-player statistic: template id -> count. All ten entries
// travel, key and count alternating; entries past lastIndex carry no meaning.
class StatisticsMessage : public NetMessage
{
public:
    static constexpr u32 EntryCount = 10;

    bool read(BitStream& stream) override;
    bool write(BitStream& stream) override;
    // Sets the counts of entries 0 to lastIndex (never past the tenth) in the map.
    void applyTo(std::map<u32, u16>& counts) const;

    u8 lastIndex = 0;
    u8 playerId = 0;
    u32 keys[EntryCount] = {};
    u16 counts[EntryCount] = {};
};

class VehiclesDestroyedStatsMessage final : public StatisticsMessage
{
public:
    static constexpr u32 TypeId = 48;
    static constexpr MessageDirection Direction = MessageDirection::ToClient;
    u32 getTypeId() const override { return TypeId; }
};

class BulletsFiredStatsMessage final : public StatisticsMessage
{
public:
    static constexpr u32 TypeId = 49;
    static constexpr MessageDirection Direction = MessageDirection::ToClient;
    u32 getTypeId() const override { return TypeId; }
};

class BulletsGivingDamageStatsMessage final : public StatisticsMessage
{
public:
    static constexpr u32 TypeId = 50;
    static constexpr MessageDirection Direction = MessageDirection::ToClient;
    u32 getTypeId() const override { return TypeId; }
};

// A statistics map in ascending key order, ten entries to a message; none for an empty map.
template <class T> std::vector<T> makeStatisticsMessages(u8 playerId, const std::map<u32, u16>& statistic)
{
    std::vector<T> messages;
    for (const auto& [key, count] : statistic)
    {
        if (messages.empty() || messages.back().lastIndex + 1u == StatisticsMessage::EntryCount)
        {
            T& m = messages.emplace_back();
            m.playerId = playerId;
            m.keys[0] = key;
            m.counts[0] = count;
            continue;
        }
        T& m = messages.back();
        ++m.lastIndex;
        m.keys[m.lastIndex] = key;
        m.counts[m.lastIndex] = count;
    }
    return messages;
}

// The team goes on the wire before the player id.
class TeamChangeMessage final : public NetMessage
{
public:
    static constexpr u32 TypeId = 57;
    static constexpr MessageDirection Direction = MessageDirection::Both;

    u32 getTypeId() const override { return TypeId; }
    bool read(BitStream& stream) override;
    bool write(BitStream& stream) override;

    u8 playerId = 0;
    u8 team = 0;
};
} // namespace vesk::tyr3::net
