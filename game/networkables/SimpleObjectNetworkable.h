// The networkable of a plain world object ("vesk.tyr3.world.Networkable.SimpleObject",
// class 39000): its rotation and position, the motion of its physics node, whether the
// node is at rest, its hit points and its team, as an 11-bit mask of changed parts and
// the parts themselves. A client applies a reset read to the ghost at once and moves it
// between records every frame (predict).
//
//   n->bind(object);                       // record 0 from the object
//   u32 mask = 0; n->collectChangedMask(&mask);
//   n->write(&stream, nullptr, mask, 3);
#pragma once

#include "game/networkables/NetworkableBase.h"

namespace vesk::tyr3::world
{
class IPhysicsNode;
}

namespace vesk::tyr3::net
{
struct SimpleObjectStateRecord
{
    f32 receiveTime = 0.0f;
    u32 stamp = 0;
    Vec3 position;
    Quat rotation;
    Vec3 velocity;
    Vec3 acceleration;
    Vec3 secondaryAcceleration;
    Vec3 rotationalVelocity;
    Vec3 rotationalAcceleration;
    Vec3 secondaryRotationalAcceleration;
    i32 hitPoints = 0;
    u8 atRest = 0;
    u8 team = 0;
};

class SimpleObjectNetworkable final : public NetworkableBase
{
public:
    static constexpr u32 ClassId = 39000;
    static constexpr u32 MaskBits = 11;
    static constexpr u32 ReservedBits = 10;
    static constexpr u32 InitialMask = 0x493;
    // Words the saved state takes in a state buffer's count.
    static constexpr u32 SavedSize = 100;
    enum Part : u32
    {
        Rotation = 0x1,
        Position = 0x2,
        Velocity = 0x4,
        RotationalVelocity = 0x8,
        HitPoints = 0x10,
        Acceleration = 0x20,
        RotationalAcceleration = 0x40,
        AtRest = 0x80,
        SecondaryAcceleration = 0x100,
        SecondaryRotationalAcceleration = 0x200,
        Team = 0x400,
    };

    SimpleObjectNetworkable() = default;

    u32 defaultMask() override { return InitialMask; }
    void collectChangedMask(u32* out) override;
    bool write(BitStream* stream, GhostBaseline* baseline, u32 mask, u32 kind) override;
    void read(BitStream* stream, u32 stamp, u32 reset, GhostBaseline* baseline) override;
    bool appendBaseline(GhostBaseline* baseline) override;
    u32 maskBitCount() override { return ReservedBits; }
    // Moves the ghost between, or a little past, the records read (SimpleObjectPrediction.cpp).
    void predict(u32 now) override;

    SimpleObjectStateRecord& newestRecord() { return ring.newest(); }
    u32 getRecordCount() const { return ring.getCount(); }

private:
    ~SimpleObjectNetworkable() override = default;

    bool init(world::IObject* bound) override;
    // Position, rotation and motion of the object into the record.
    void sample(SimpleObjectStateRecord& r);
    void apply(const SimpleObjectStateRecord& r, u32 mask);

    // ---- prediction (SimpleObjectPrediction.cpp)
    void predictNone(world::IPhysicsNode* node);
    void predictLinear(u32 now, world::IPhysicsNode* node);
    void predictCubic(u32 now, world::IPhysicsNode* node);
    void place(const Quat& rotation, const Vec3& position);

    HistoryRing<SimpleObjectStateRecord> ring;
    f64 lastPredictionTime = 0.0;
};
} // namespace vesk::tyr3::net
