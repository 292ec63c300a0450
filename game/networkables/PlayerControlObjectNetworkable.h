// The networkable of a player control object that sits on another object (a seat or turret
// of a vehicle: "vesk.tyr3.world.Networkable.PlayerControlObject", class 39007). It keeps no
// state of its own: the vehicle's own networkable carries the motion, and this one gives the
// part a network id by which players and clients name it.
//
//   n->bind(turret);                  // ready once bound to an object
//   n->write(&stream, nullptr, ~0u, 3); // writes nothing
#pragma once

#include "game/networkables/NetworkableBase.h"

namespace vesk::tyr3::net
{
class PlayerControlObjectNetworkable final : public NetworkableBase
{
public:
    static constexpr u32 ClassId = 39007;

    PlayerControlObjectNetworkable() = default;

    u32 defaultMask() override { return 0xFFFFFFFFu; }
    void collectChangedMask(u32* out) override
    {
        if (out) *out = 0;
    }
    bool write(BitStream*, GhostBaseline*, u32, u32) override { return true; }
    void read(BitStream*, u32, u32, GhostBaseline*) override {}
    bool appendBaseline(GhostBaseline*) override { return true; }
    u32 maskBitCount() override { return 0; }

    bool isReady() const { return ready; }

private:
    ~PlayerControlObjectNetworkable() override = default;

    bool init(world::IObject* bound) override
    {
        ready = bound != nullptr;
        return ready;
    }

    bool ready = false;
};
} // namespace vesk::tyr3::net
