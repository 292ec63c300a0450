// The networkables of carried things: ItemNetworkable ("vesk.tyr3.world.Networkable.Item",
// class 39005) and KitNetworkable (KitNetworkable.h) share this base. Both send the
// object's position, its owner's id, whether it is active and its team; the item also its
// item type. A client applies what it reads at once: there is no smoothing.
//
//   n->bind(medkit);
//   u32 mask = 0; n->collectChangedMask(&mask);
//   n->write(&stream, nullptr, mask, 3);
#pragma once

#include "game/networkables/NetworkableBase.h"

namespace kv::game
{
class KVItem;
}

namespace vesk::tyr3::net
{
struct ItemStateRecord
{
    u32 stamp = 0;
    Vec3 position;
    i32 ownerId = -1;
    i32 itemType = -1;
    u8 active = 0;
    i32 team = -1;
};

class CarriedItemNetworkable : public NetworkableBase
{
public:
    // Received owners and teams must lie within these.
    static constexpr i32 MaxOwnerId = 255;
    static constexpr i32 MaxTeam = 7;

    u32 defaultMask() override { return 0xFFFFFFFFu; }
    void collectChangedMask(u32* out) override;
    bool write(BitStream* stream, GhostBaseline* baseline, u32 mask, u32 kind) override;
    void read(BitStream* stream, u32 stamp, u32 reset, GhostBaseline* baseline) override;
    bool appendBaseline(GhostBaseline*) override { return true; }

    ItemStateRecord& newestRecord() { return ring.newest(); }
    u32 getRecordCount() const { return ring.getCount(); }

protected:
    // The mask bit of each part (0: the class has no such part) and the mask's width.
    struct PartBits
    {
        u32 position;
        u32 ownerId;
        u32 itemType;
        u32 active;
        u32 team;
        u32 maskBits;
    };
    explicit CarriedItemNetworkable(const PartBits& bits) : bits(bits) {}
    ~CarriedItemNetworkable() override = default;

    bool init(world::IObject* bound) override;
    // The owner and the team in the class's own coding.
    virtual void writeOwnerId(BitStream* stream, i32 ownerId) = 0;
    virtual i32 readOwnerId(BitStream* stream) = 0;
    virtual void writeTeam(BitStream* stream, i32 team) = 0;
    virtual i32 readTeam(BitStream* stream) = 0;

private:
    void sample(ItemStateRecord& r);
    void apply(const ItemStateRecord& r, u32 mask);

    const PartBits bits;
    kv::game::KVItem* item = nullptr;
    HistoryRing<ItemStateRecord> ring;
};

class ItemNetworkable final : public CarriedItemNetworkable
{
public:
    static constexpr u32 ClassId = 39005;
    static constexpr u32 MaskBits = 5;
    static constexpr u32 ReservedBits = 6;
    enum Part : u32
    {
        Position = 0x1,
        OwnerId = 0x2,
        ItemType = 0x4,
        Active = 0x8,
        Team = 0x10,
    };

    ItemNetworkable() : CarriedItemNetworkable({Position, OwnerId, ItemType, Active, Team, MaskBits}) {}

    u32 maskBitCount() override { return ReservedBits; }

private:
    ~ItemNetworkable() override = default;

    void writeOwnerId(BitStream* stream, i32 ownerId) override;
    i32 readOwnerId(BitStream* stream) override;
    void writeTeam(BitStream* stream, i32 team) override;
    i32 readTeam(BitStream* stream) override;
};
} // namespace vesk::tyr3::net
