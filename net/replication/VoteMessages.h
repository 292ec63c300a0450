// Vote, radio and admin messages: a player votes in one of the server's polls, asks for his
// own death, makes a radio call that the server relays to his team or to the players near
// him, and, with the server's remote-admin password, asks for one admin console command.
// Type 37 stays registered so that peers agree on the registry; nothing sends it.
#pragma once

#include "net/replication/NetMessage.h"

namespace vesk::tyr3::net
{
// A vote for a choice in the poll of a kind: 0 map, 1 kick player, 2 kick team player, 3
// ignored.
class PollVoteMessage final : public NetMessage
{
public:
    static constexpr u32 TypeId = 18;
    static constexpr MessageDirection Direction = MessageDirection::ToServer;
    static constexpr u32 MaxKind = 3;

    u32 getTypeId() const override { return TypeId; }
    bool read(BitStream& stream) override;
    // False for a kind above 3.
    bool write(BitStream& stream) override;

    u8 choice = 0;
    u32 kind = 0;
};

class ReservedPairMessage final : public NetMessage
{
public:
    static constexpr u32 TypeId = 37;
    static constexpr MessageDirection Direction = MessageDirection::None;

    u32 getTypeId() const override { return TypeId; }
    bool read(BitStream& stream) override;
    bool write(BitStream& stream) override;

    u8 first = 0;
    u8 second = 0;
};

// The player asks to die; no fields.
class SelfKillRequestMessage final : public NetMessage
{
public:
    static constexpr u32 TypeId = 51;
    static constexpr MessageDirection Direction = MessageDirection::ToServer;

    u32 getTypeId() const override { return TypeId; }
    bool read(BitStream& stream) override;
    bool write(BitStream& stream) override;
};

// A radio call: heard by the caller's team (team set) or by the players near him. A call that
// finds its receiver's queue full may go unsent.
class RadioChatMessage final : public NetMessage
{
public:
    static constexpr u32 TypeId = 58;
    static constexpr MessageDirection Direction = MessageDirection::Both;

    u32 getTypeId() const override { return TypeId; }
    bool read(BitStream& stream) override;
    bool write(BitStream& stream) override;
    bool isDroppable() const override { return true; }

    u16 code = 0;
    bool team = false;
    u8 playerId = 0;
};

// One console command for the server with the remote-admin password; an underscore in the
// command stands for a blank.
class AdminCommandMessage final : public NetMessage
{
public:
    static constexpr u32 TypeId = 61;
    static constexpr MessageDirection Direction = MessageDirection::ToServer;
    static constexpr u32 PasswordBytes = 9;
    static constexpr u32 CommandBytes = 64;

    u32 getTypeId() const override { return TypeId; }
    bool read(BitStream& stream) override;
    bool write(BitStream& stream) override;
    // False (nothing set) for a password above 8 or a command above 63 characters.
    bool set(const char* passwordText, const char* commandText);

    char password[PasswordBytes] = {};
    char command[CommandBytes] = {};
};
} // namespace vesk::tyr3::net
