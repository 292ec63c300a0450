// The networkable of a control point ("vesk.tyr3.world.Networkable.ControlPoint", class
// 39010): its team, as sign and 3-bit magnitude, and whether it is controlled, behind a
// 2-bit mask. A client applies what it reads at once.
//
//   n->bind(point);
//   u32 mask = 0; n->collectChangedMask(&mask);
//   n->write(&stream, nullptr, mask, 3);
#pragma once

#include "game/networkables/NetworkableBase.h"

namespace kv::game
{
class KVControlPoint;
}

namespace vesk::tyr3::net
{
struct ControlPointStateRecord
{
    i32 team = 0;
    u8 controlled = 0;
};

class ControlPointNetworkable final : public NetworkableBase
{
public:
    static constexpr u32 ClassId = 39010;
    static constexpr u32 MaskBits = 2;
    static constexpr u32 ReservedBits = 4;
    enum Part : u32
    {
        Team = 0x1,
        Controlled = 0x2,
    };

    ControlPointNetworkable() = default;

    u32 defaultMask() override { return 0xFFFFFFFFu; }
    void collectChangedMask(u32* out) override;
    bool write(BitStream* stream, GhostBaseline* baseline, u32 mask, u32 kind) override;
    void read(BitStream* stream, u32 stamp, u32 reset, GhostBaseline* baseline) override;
    bool appendBaseline(GhostBaseline*) override { return true; }
    u32 maskBitCount() override { return ReservedBits; }

    ControlPointStateRecord& newestRecord() { return ring.newest(); }

private:
    ~ControlPointNetworkable() override = default;

    bool init(world::IObject* bound) override;

    kv::game::KVControlPoint* point = nullptr;
    HistoryRing<ControlPointStateRecord> ring;
};
} // namespace vesk::tyr3::net
