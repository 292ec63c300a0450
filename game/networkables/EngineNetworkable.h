// The networkable of a vehicle engine ("vesk.tyr3.world.Networkable.Engine", class 39011):
// whether it runs and is disabled, its gear, the engine node's speed, rotation ratio,
// reversing flag and wheel feedback, and the bundle's yaw and roll angles and roll speed,
// behind a 10-bit mask and followed by a 32-bit write counter. A client applies every read
// at once and applies the newest state again every frame.
//
//   n->bind(engine);
//   u32 mask = 0; n->collectChangedMask(&mask);
//   n->write(&stream, nullptr, mask, 3);
#pragma once

#include "game/networkables/NetworkableBase.h"

namespace vesk::tyr3::world
{
class Engine;
}

namespace vesk::tyr3::net
{
struct EngineStateRecord
{
    u32 stamp = 0;
    u8 running = 0;
    u8 damaged = 0;
    u8 opposingInput = 0;
    u32 gear = 0;
    f32 feedbackSpeed = 0.0f;
    f32 rollSpeed = 0.0f;
    f32 rollAngle = 0.0f;
    f32 yawAngle = 0.0f;
    f32 engineSpeed = 0.0f;
    f32 rotationRatio = 0.0f;
};

class EngineNetworkable final : public NetworkableBase
{
public:
    static constexpr u32 ClassId = 39011;
    static constexpr u32 MaskBits = 10;
    static constexpr u32 ReservedBits = 11;
    // Bytes the saved state takes in a baseline.
    static constexpr u32 SavedSize = 16;
    enum Part : u32
    {
        Running = 0x1,
        Damaged = 0x2,
        OpposingInput = 0x4,
        Gear = 0x8,
        RollAngle = 0x10,
        YawAngle = 0x20,
        RollSpeed = 0x40,
        EngineSpeed = 0x80,
        RotationRatio = 0x100,
        FeedbackSpeed = 0x200,
    };

    EngineNetworkable() = default;

    u32 defaultMask() override { return 0xFFFFFFFFu; }
    void collectChangedMask(u32* out) override;
    bool write(BitStream* stream, GhostBaseline* baseline, u32 mask, u32 kind) override;
    void read(BitStream* stream, u32 stamp, u32 reset, GhostBaseline* baseline) override;
    bool appendBaseline(GhostBaseline* baseline) override;
    u32 maskBitCount() override { return ReservedBits; }
    void predict(u32 now) override;

    EngineStateRecord& newestRecord() { return ring.newest(); }
    u32 getRecordCount() const { return ring.getCount(); }
    u32 getWriteCounter() const { return writeCounter; }

private:
    ~EngineNetworkable() override = default;

    bool init(world::IObject* bound) override;
    // The state into the engine and its node; mask names the parts to apply.
    void apply(const EngineStateRecord& r, u32 mask);

    world::Engine* engine = nullptr;
    u32 writeCounter = 0;
    HistoryRing<EngineStateRecord> ring;
};
} // namespace vesk::tyr3::net
