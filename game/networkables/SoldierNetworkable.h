// The networkable of a soldier ("vesk.tyr3.world.Networkable.KVSoldier", class 39003): its
// position, rotation and motion, its two aim angles, the states of its two body animation
// channels, its health, the selected item slot and the replicated state word, as a 12-bit
// mask of changed parts and the parts themselves. A client applies what it reads to the
// ghost soldier (values from the server are checked before they reach it) and smooths the
// ghost between records every frame (predict, SoldierPrediction.cpp).
//
//   n->bind(soldier);                      // record 0 from the soldier
//   u32 mask = 0; n->collectChangedMask(&mask);
//   n->write(&stream, nullptr, mask, 3);   // server
//   ghost->read(&in, stamp, 1, nullptr);   // client
//   ghost->predict(now);                   // client, each frame
#pragma once

#include "game/networkables/NetworkableBase.h"

namespace kv::game
{
class KVSoldier;
}

namespace vesk::tyr3::net
{
struct SoldierStateRecord
{
    f32 receiveTime = 0.0f;
    u32 stamp = 0;
    Vec3 position;
    Vec3 velocity;
    Vec3 acceleration;
    Vec3 secondaryAcceleration;
    Quat rotation;
    f32 aimAngle1 = 0.0f;
    f32 aimAngle2 = 0.0f;
    i32 animState0 = 0;
    i32 animState1 = 0;
    i32 health = 0;
    u32 selectedItem = 0;
    u16 stateFlags = 0;
    bool specialPredict = false;
};

class KVSoldierNetworkable final : public NetworkableBase
{
public:
    static constexpr u32 ClassId = 39003;
    static constexpr u32 MaskBits = 12;
    static constexpr u32 ReservedBits = 40;
    static constexpr u32 InitialMask = 2557;
    // Count units the saved state takes in a state buffer (18 floats).
    static constexpr u32 SavedSize = 72;
    static constexpr u32 StateFlagBits = 13;
    enum Part : u32
    {
        Position = 0x1,
        Velocity = 0x2,
        Rotation = 0x4,
        AimAngle2 = 0x8,
        AimAngle1 = 0x10,
        AnimState0 = 0x20,
        AnimState1 = 0x40,
        Health = 0x80,
        SelectedItem = 0x100,
        // Also carries the special-predict bit.
        Acceleration = 0x200,
        SecondaryAcceleration = 0x400,
        StateFlags = 0x800,
    };

    KVSoldierNetworkable() = default;

    u32 defaultMask() override { return InitialMask; }
    void collectChangedMask(u32* out) override;
    bool write(BitStream* stream, GhostBaseline* baseline, u32 mask, u32 kind) override;
    void read(BitStream* stream, u32 stamp, u32 reset, GhostBaseline* baseline) override;
    bool appendBaseline(GhostBaseline* baseline) override;
    u32 maskBitCount() override { return ReservedBits; }
    void predict(u32 now) override;

    SoldierStateRecord& newestRecord() { return ring.newest(); }
    u32 getRecordCount() const { return ring.getCount(); }
    // Free bits a write of that mask needs (the mask and the largest coding of each part).
    static u32 requiredBits(u32 mask);

private:
    ~KVSoldierNetworkable() override = default;

    bool init(world::IObject* bound) override;
    kv::game::KVSoldier* soldier() const { return boundSoldier; }
    // The soldier's state into the record; the spatial parts only when asked.
    void sample(SoldierStateRecord& r, bool spatial);
    // The largest absolute aim angle the soldier's template allows (1 without a template).
    float aimRange() const;
    // Checks the values read against the soldier's limits; false (logged) when one is out.
    bool plausible(const SoldierStateRecord& r, u32 mask) const;
    void apply(const SoldierStateRecord& r, u32 mask, bool placed);

    // ---- prediction (SoldierPrediction.cpp)
    void predictSpecial(u32 render);
    void predictNone();
    void predictLinear(u32 render);
    void predictCubic(u32 render);
    // The place at render: extrapolated past the newest record (by the linear or the cubic
    // weight), between the records around it, else the newest; the aim angles to match.
    void showAt(u32 render, bool cubic);
    // Rotation and position on a free soldier (one without a parent).
    void place(const Quat& rotation, const Vec3& position);
    void setAimAngles(float aim1, float aim2);
    // (newest - previous position) over their stamps; zero with one record, the newest
    // record's own with equal stamps.
    Vec3 velocityEstimate();
    // Selects the slot a selected-item word names (its low byte) when the soldier has it and
    // holds another.
    void selectItemOf(u32 word);

    HistoryRing<SoldierStateRecord> ring;
    // The bound object as a soldier (null for another kind of object).
    kv::game::KVSoldier* boundSoldier = nullptr;
};
} // namespace vesk::tyr3::net
