// The networkable of a spectator camera ("vesk.tyr3.world.Networkable.FreeCamera", class
// 39002): its rotation, its position and the id of the player it follows, behind a 3-bit
// mask. A client places the camera at once on a reset read and otherwise moves it every
// frame between the received states (and a little beyond the newest).
//
//   n->bind(camera);
//   u32 mask = 0; n->collectChangedMask(&mask);
//   n->write(&stream, nullptr, mask, 3);
#pragma once

#include "game/networkables/NetworkableBase.h"

namespace vesk::tyr3::world
{
class FreeCamera;
}

namespace vesk::tyr3::net
{
struct CameraStateRecord
{
    u32 stamp = 0;
    Vec3 position;
    // Estimated by a client's prediction, never sent.
    Vec3 velocity;
    Quat rotation{0.0f, 0.0f, 0.0f, 1.0f};
    i32 followedPlayerId = -1;
};

class FreeCameraNetworkable final : public NetworkableBase
{
public:
    static constexpr u32 ClassId = 39002;
    static constexpr u32 MaskBits = 3;
    enum Part : u32
    {
        Rotation = 0x1,
        Position = 0x2,
        FollowedPlayer = 0x4,
    };
    // A followed id travels as sign and 7 bits.
    static constexpr i32 MaxFollowedId = 127;

    FreeCameraNetworkable() = default;

    u32 defaultMask() override { return 0xFFFFFFFFu; }
    void collectChangedMask(u32* out) override;
    bool write(BitStream* stream, GhostBaseline* baseline, u32 mask, u32 kind) override;
    void read(BitStream* stream, u32 stamp, u32 reset, GhostBaseline* baseline) override;
    bool appendBaseline(GhostBaseline*) override { return true; }
    u32 maskBitCount() override { return 0; }
    void predict(u32 now) override;

    CameraStateRecord& newestRecord() { return ring.newest(); }
    u32 getRecordCount() const { return ring.getCount(); }

private:
    ~FreeCameraNetworkable() override = default;

    bool init(world::IObject* bound) override;
    void sample(CameraStateRecord& r);
    void place(const Quat& rotation, const Vec3& position);

    world::FreeCamera* camera = nullptr;
    HistoryRing<CameraStateRecord> ring;
};
} // namespace vesk::tyr3::net
