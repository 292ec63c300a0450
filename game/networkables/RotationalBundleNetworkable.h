// The networkable of a turning part ("vesk.tyr3.world.Networkable.RotationalBundle",
// class 39001): the yaw, pitch and roll angles, their speeds and the pitch axis's
// remembered input, each in 16 bits behind a 7-bit mask. Only the parts the template
// drives by an input are sent. A client applies a reset read at once and otherwise
// smooths the bundle between the received states every frame.
//
//   n->bind(turret);
//   u32 mask = 0; n->collectChangedMask(&mask);
//   n->write(&stream, nullptr, mask, 3);
#pragma once

#include "game/networkables/NetworkableBase.h"

namespace vesk::tyr3::world
{
class RotationalBundle;
}

namespace vesk::tyr3::net
{
struct RotationStateRecord
{
    u32 stamp = 0;
    Vec3 rotationSpeeds;
    // Yaw, pitch and roll in degrees, kept within [-180, 180].
    Vec3 angles;
    f32 excessInput = 0.0f;
};

class RotationalBundleNetworkable final : public NetworkableBase
{
public:
    static constexpr u32 ClassId = 39001;
    static constexpr u32 MaskBits = 7;
    static constexpr u32 InitialMask = 63;
    // Bytes the saved speeds and angles take in a baseline.
    static constexpr u32 SavedSize = 24;
    enum Part : u32
    {
        YawAngle = 0x1,
        PitchAngle = 0x2,
        RollAngle = 0x4,
        YawSpeed = 0x8,
        PitchSpeed = 0x10,
        RollSpeed = 0x20,
        PitchExcessInput = 0x40,
    };

    RotationalBundleNetworkable() = default;

    u32 defaultMask() override { return InitialMask; }
    void collectChangedMask(u32* out) override;
    bool write(BitStream* stream, GhostBaseline* baseline, u32 mask, u32 kind) override;
    void read(BitStream* stream, u32 stamp, u32 reset, GhostBaseline* baseline) override;
    bool appendBaseline(GhostBaseline* baseline) override;
    u32 maskBitCount() override { return MaskBits; }
    void predict(u32 now) override;

    u32 getAxisMask() const { return axisMask; }
    RotationStateRecord& newestRecord() { return ring.newest(); }
    u32 getRecordCount() const { return ring.getCount(); }

private:
    ~RotationalBundleNetworkable() override = default;

    bool init(world::IObject* bound) override;
    // The bundle takes speeds and angles (and rebuilds its transformation).
    void applyAngles(const Vec3& speeds, const Vec3& angles);
    // The range of speed i on the wire.
    float speedRange(int axis) const;

    world::RotationalBundle* bundle = nullptr;
    u32 axisMask = 0;
    HistoryRing<RotationStateRecord> ring;
};
} // namespace vesk::tyr3::net
