// Object and vehicle messages: the discrete events around the ghost stream. The server
// tells its clients which objects exist under which network ids and which are gone, who
// enters or leaves a vehicle, who picks up a kit, which ids the two global objects answer to
// and when a spawner plays its effect; the client asks the server to act on an object and
// says when it is ready.
//
//   for (const CreateObjectRangeMessage& m : splitObjectRange(templateId, firstId, count))
//       manager.postMessage(m);
#pragma once

#include "foundation/MathTypes.h"
#include "net/replication/NetMessage.h"

#include <vector>

namespace vesk::tyr3::net
{
// count objects of one template under consecutive network ids.
class CreateObjectRangeMessage final : public NetMessage
{
public:
    static constexpr u32 TypeId = 5;
    static constexpr MessageDirection Direction = MessageDirection::ToClient;
    static constexpr u32 MaxCount = 15;

    u32 getTypeId() const override { return TypeId; }
    // Tells the game that the client holds every object of the range, in ascending id order.
    void onDelivered(const u32& connectionId) override;
    bool read(BitStream& stream) override;
    // False, with no stream error, when count does not fit its 4 bits.
    bool write(BitStream& stream) override;

    u32 templateId = 0;
    u16 firstNetId = 0;
    u32 count = 0;
};

// The messages of a group of count objects, at most 15 to a message, so that no message of
// the group can block the queue; none for count 0.
std::vector<CreateObjectRangeMessage> splitObjectRange(u32 templateId, u16 firstNetId, u32 count);

class DestroyObjectMessage final : public NetMessage
{
public:
    static constexpr u32 TypeId = 6;
    static constexpr MessageDirection Direction = MessageDirection::ToClient;

    u32 getTypeId() const override { return TypeId; }
    bool read(BitStream& stream) override;
    bool write(BitStream& stream) override;

    u16 netId = 0;
};

class CreateObjectMessage final : public NetMessage
{
public:
    static constexpr u32 TypeId = 7;
    static constexpr MessageDirection Direction = MessageDirection::ToClient;

    u32 getTypeId() const override { return TypeId; }
    void onDelivered(const u32& connectionId) override;
    // Without a transform, position and rotation read back as zero.
    bool read(BitStream& stream) override;
    bool write(BitStream& stream) override;

    u32 templateId = 0;
    u16 netId = 0;
    bool hasTransform = false;
    Vec3 position;
    Vec3 rotation;
};

// The layout of the messages about a player and an object: player id, then net id.
class PlayerObjectMessage : public NetMessage
{
public:
    bool read(BitStream& stream) override;
    bool write(BitStream& stream) override;

    u8 playerId = 0;
    u16 netId = 0;
};

// The player entered the vehicle netId with the enter flag set.
class EnterVehicleMessage final : public PlayerObjectMessage
{
public:
    static constexpr u32 TypeId = 9;
    static constexpr MessageDirection Direction = MessageDirection::ToClient;
    u32 getTypeId() const override { return TypeId; }
};

// The player entered the vehicle netId with the enter flag clear.
class EnterVehicleNoticeMessage final : public PlayerObjectMessage
{
public:
    static constexpr u32 TypeId = 10;
    static constexpr MessageDirection Direction = MessageDirection::ToClient;
    u32 getTypeId() const override { return TypeId; }
};

// The player picked up the kit netId.
class PickupKitMessage final : public PlayerObjectMessage
{
public:
    static constexpr u32 TypeId = 35;
    static constexpr MessageDirection Direction = MessageDirection::ToClient;
    u32 getTypeId() const override { return TypeId; }
};

// The client's player asks the server to act on the object netId. The server takes the
// player from the sending connection, never from the message.
class VehicleRequestMessage final : public PlayerObjectMessage
{
public:
    static constexpr u32 TypeId = 38;
    static constexpr MessageDirection Direction = MessageDirection::ToServer;
    u32 getTypeId() const override { return TypeId; }
};

// The player left his vehicle; the flag goes on the wire before the player id.
class ExitVehicleMessage final : public NetMessage
{
public:
    static constexpr u32 TypeId = 11;
    static constexpr MessageDirection Direction = MessageDirection::ToClient;

    u32 getTypeId() const override { return TypeId; }
    bool read(BitStream& stream) override;
    bool write(BitStream& stream) override;

    u8 playerId = 0;
    bool flag = false;
};

// The ids under which a joining client registers its spawn point and score managers.
class GlobalObjectIdsMessage final : public NetMessage
{
public:
    static constexpr u32 TypeId = 52;
    static constexpr MessageDirection Direction = MessageDirection::ToClient;

    u32 getTypeId() const override { return TypeId; }
    bool read(BitStream& stream) override;
    bool write(BitStream& stream) override;

    u16 spawnPointManagerNetId = 0;
    u16 scoreManagerNetId = 0;
};

// The client's answer to GlobalObjectIdsMessage; no fields.
class ClientReadyMessage final : public NetMessage
{
public:
    static constexpr u32 TypeId = 53;
    static constexpr MessageDirection Direction = MessageDirection::ToServer;

    u32 getTypeId() const override { return TypeId; }
    bool read(BitStream& stream) override;
    bool write(BitStream& stream) override;
};

// A spawner played its spawn effect. The id is held in 32 bits and travels in its low 8.
class SpawnerEffectMessage final : public NetMessage
{
public:
    static constexpr u32 TypeId = 59;
    static constexpr MessageDirection Direction = MessageDirection::ToClient;

    u32 getTypeId() const override { return TypeId; }
    bool read(BitStream& stream) override;
    bool write(BitStream& stream) override;

    u32 spawnerId = 0;
};
} // namespace vesk::tyr3::net
