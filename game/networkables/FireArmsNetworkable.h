// The networkable of a firearm ("vesk.tyr3.world.Networkable.FireArms", class 39009): the
// rounds in its first magazine and its number of magazines, behind a 2-bit mask, each in
// the fewest bits its template's magazine size and count allow. A client resizes its
// magazine list and refills the first magazine at once.
//
//   n->bind(rifle);
//   u32 mask = 0; n->collectChangedMask(&mask);
//   n->write(&stream, nullptr, mask, 3);
#pragma once

#include "game/networkables/NetworkableBase.h"

namespace kv::game
{
class KVFireArms;
}

namespace vesk::tyr3::net
{
struct FireArmsStateRecord
{
    // Rounds in the first magazine; 0 without a magazine.
    i32 ammo = 0;
    // -1 when the template keeps no magazine count.
    i32 magazines = 0;
};

class FireArmsNetworkable final : public NetworkableBase
{
public:
    static constexpr u32 ClassId = 39009;
    static constexpr u32 MaskBits = 2;
    enum Part : u32
    {
        Ammo = 0x1,
        Magazines = 0x2,
    };

    FireArmsNetworkable() = default;

    u32 defaultMask() override { return 0xFFFFFFFFu; }
    void collectChangedMask(u32* out) override;
    bool write(BitStream* stream, GhostBaseline* baseline, u32 mask, u32 kind) override;
    void read(BitStream* stream, u32 stamp, u32 reset, GhostBaseline* baseline) override;
    bool appendBaseline(GhostBaseline*) override { return true; }
    u32 maskBitCount() override { return MaskBits; }

    FireArmsStateRecord& newestRecord() { return ring.newest(); }

private:
    ~FireArmsNetworkable() override = default;

    bool init(world::IObject* bound) override;
    void sample(FireArmsStateRecord& r);
    void apply(const FireArmsStateRecord& r, u32 mask);

    kv::game::KVFireArms* firearm = nullptr;
    HistoryRing<FireArmsStateRecord> ring;
};
} // namespace vesk::tyr3::net
