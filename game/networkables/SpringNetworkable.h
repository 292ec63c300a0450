// The networkable of a wheel suspension ("vesk.tyr3.world.Networkable.Spring", class
// 39004): the spring's place within its parent and its node's displacement, behind a
// 1-bit flag, each vector in a short relative coding. A client applies a reset read at
// once, and only while the spring fix (world setting enableSpringFix) is on; it does no
// smoothing.
//
//   n->bind(spring);
//   u32 mask = 0; n->collectChangedMask(&mask);
//   n->write(&stream, nullptr, mask, 3);
#pragma once

#include "game/networkables/NetworkableBase.h"

namespace vesk::tyr3::net
{
struct SpringStateRecord
{
    u32 stamp = 0;
    Vec3 position;
    Vec3 springVector;
};

class SpringNetworkable final : public NetworkableBase
{
public:
    static constexpr u32 ClassId = 39004;
    static constexpr u32 Moved = 0x1;
    static constexpr float Precision = 0.002f;

    SpringNetworkable() = default;

    u32 defaultMask() override { return 0; }
    void collectChangedMask(u32* out) override;
    bool write(BitStream* stream, GhostBaseline* baseline, u32 mask, u32 kind) override;
    void read(BitStream* stream, u32 stamp, u32 reset, GhostBaseline* baseline) override;
    bool appendBaseline(GhostBaseline*) override { return true; }
    u32 maskBitCount() override { return 0; }

    SpringStateRecord& newestRecord() { return ring.newest(); }

    // The short coding of v against base: a 2-bit size class, then sign and magnitude of
    // each component in 12, 10 or 8 bits (classes 1 to 3), or three raw floats (class 0).
    static void writeShortVector(BitStream* stream, const Vec3& v, const Vec3& base, float precision);
    static Vec3 readShortVector(BitStream* stream, const Vec3& base, float precision);

private:
    ~SpringNetworkable() override = default;

    bool init(world::IObject* bound) override;

    bool ready = false;
    HistoryRing<SpringStateRecord> ring;
};
} // namespace vesk::tyr3::net
