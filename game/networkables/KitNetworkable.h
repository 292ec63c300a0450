// The networkable of a kit ("vesk.tyr3.world.Networkable.Kit", class 39006): as an item
// but without the item type, the owner id sent as id + 1 in 9 bits and the team as
// team + 1 in 4 bits.
#pragma once

#include "game/networkables/ItemNetworkable.h"

namespace vesk::tyr3::net
{
class KitNetworkable final : public CarriedItemNetworkable
{
public:
    static constexpr u32 ClassId = 39006;
    static constexpr u32 MaskBits = 4;
    static constexpr u32 ReservedBits = 8;
    enum Part : u32
    {
        Position = 0x1,
        OwnerId = 0x2,
        Active = 0x4,
        Team = 0x8,
    };

    KitNetworkable() : CarriedItemNetworkable({Position, OwnerId, 0, Active, Team, MaskBits}) {}

    u32 maskBitCount() override { return ReservedBits; }

private:
    ~KitNetworkable() override = default;

    void writeOwnerId(BitStream* stream, i32 ownerId) override;
    i32 readOwnerId(BitStream* stream) override;
    void writeTeam(BitStream* stream, i32 team) override;
    i32 readTeam(BitStream* stream) override;
};
} // namespace vesk::tyr3::net
