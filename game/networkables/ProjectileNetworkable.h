// The networkable of a projectile ("vesk.tyr3.world.Networkable.Projectile", class 39008):
// its position and rotation, whether its flight ended and how, its velocity, a launch
// count and its owner's id and team, behind an 8-bit mask. Projectiles other than placed
// targets never send velocity or owner. A client replays launch, impact and detonation
// from the received states and places the ghost every frame between them.
//
//   n->bind(shell);
//   u32 mask = 0; n->collectChangedMask(&mask);
//   n->write(&stream, nullptr, mask, 3);
#pragma once

#include "game/networkables/NetworkableBase.h"

namespace kv::game
{
class KVProjectile;
}

namespace vesk::tyr3::net
{
struct ProjectileStateRecord
{
    u32 stamp = 0;
    Vec3 position;
    Quat rotation{0.0f, 0.0f, 0.0f, 1.0f};
    u8 ended = 0;
    u8 impact = 0;
    Vec3 velocity;
    // A client's estimate from its last two records.
    Vec3 velocityEstimate;
    u8 launchCount = 0;
    i32 ownerId = -1;
    u8 ownerTeam = 0;
};

class ProjectileNetworkable final : public NetworkableBase
{
public:
    static constexpr u32 ClassId = 39008;
    static constexpr u32 MaskBits = 8;
    static constexpr u32 ReservedBits = 8;
    // The owner id travels as id + 1 in 9 bits, so that no owner (-1) stays apart from
    // player 255.
    static constexpr u32 OwnerBits = 9;
    static constexpr float Precision = 0.01f;
    enum Part : u32
    {
        Rotation = 0x1,
        Position = 0x2,
        Ended = 0x4,
        Impact = 0x8,
        Velocity = 0x10,
        LaunchCount = 0x20,
        OwnerId = 0x40,
        OwnerTeam = 0x80,
    };
    // What other projectiles than placed targets send.
    static constexpr u32 PlainFilter = 0x2F;

    ProjectileNetworkable() = default;

    u32 defaultMask() override { return 0xFFFFFFFFu; }
    void collectChangedMask(u32* out) override;
    bool write(BitStream* stream, GhostBaseline* baseline, u32 mask, u32 kind) override;
    void read(BitStream* stream, u32 stamp, u32 reset, GhostBaseline* baseline) override;
    bool appendBaseline(GhostBaseline*) override { return true; }
    u32 maskBitCount() override { return ReservedBits; }
    void predict(u32 now) override;

    u32 getSendFilter() const { return sendFilter; }
    ProjectileStateRecord& newestRecord() { return ring.newest(); }
    u32 getRecordCount() const { return ring.getCount(); }

private:
    ~ProjectileNetworkable() override = default;

    bool init(world::IObject* bound) override;
    void sample(ProjectileStateRecord& r);
    // Rotation and position onto the object; with still set the node's motion goes to zero.
    void place(const Quat& rotation, const Vec3& position, bool still);

    kv::game::KVProjectile* projectile = nullptr;
    u32 sendFilter = PlainFilter;
    HistoryRing<ProjectileStateRecord> ring;
};
} // namespace vesk::tyr3::net
