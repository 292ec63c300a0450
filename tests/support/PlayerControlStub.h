// The player-control interface of a test's vehicle, seat or soldier: plain fields behind
// every operation. A fake world object derives from it beside its object class and
// answers IPlayerControlObject::IID with it (addRef, release and queryInterface stay the
// object's).
#pragma once

#include "world/PlayerControl.h"

#include <map>
#include <vector>

namespace testsupport
{
// Hands back what the setters or the test put into its fields, with no link between them: setting
// or removing a player changes neither driver nor occupied, so a test must make them agree itself.
// Calls that would switch cameras or change weapons do nothing. The pointers are kept raw with no
// reference taken, so their targets must outlive their use here.
class PlayerControlStub : public vesk::tyr3::world::IPlayerControlObject
{
public:
    using IObject = vesk::tyr3::world::IObject;
    using i32 = vesk::tyr3::i32;
    using u32 = vesk::tyr3::u32;

    vesk::tyr3::IPlayer* getPlayer() override { return player; }
    IObject* getDriver() override { return driver; }
    bool isOccupied() override { return occupied; }
    void setPlayer(vesk::tyr3::IPlayer* p) override { player = p; }
    void removePlayer() override { player = nullptr; }
    i32 releasePlayer() override { return 0; }
    i32 getVehicleId() override { return vehicleId; }
    void setVehicleId(i32 id) override { vehicleId = id; }
    std::vector<vesk::tyr3::world::ICamera*>& getCameras() override { return cameras; }
    void nextCamera() override {}
    // Null even when cameras has entries; they are reached through getCameras only.
    vesk::tyr3::world::ICamera* getCurrentCamera() override { return nullptr; }
    std::map<i32, IPlayerControlObject*>& getSeats() override { return seats; }
    std::vector<IObject*>& getExtraList() override { return objects; }
    void clearWeapons() override {}
    void addWeapon(IObject*) override {}
    i32 getWeaponCount() override { return 0; }
    // The same list as getExtraList, so an entry added through one reference shows in the other.
    // getWeaponCount stays 0 and getWeapon null whatever it holds.
    std::vector<IObject*>& getWeapons() override { return objects; }
    IObject* getWeapon(i32) override { return nullptr; }
    void setSpawnerId(u32 id) override { spawnerId = id; }
    u32 getSpawnerId() override { return spawnerId; }
    void setWasSpawned(bool on) override { spawned = on; }
    bool wasSpawned() override { return spawned; }
    const vesk::tyr3::Vec3& getFollowOffset() override { return followOffset; }
    float getFollowDistance() override { return followDistance; }

    vesk::tyr3::IPlayer* player = nullptr;
    IObject* driver = nullptr;
    bool occupied = false;
    i32 vehicleId = 7;
    vesk::tyr3::Vec3 followOffset;
    float followDistance = 1.0f;
    std::vector<vesk::tyr3::world::ICamera*> cameras;
    u32 spawnerId = 0;
    bool spawned = false;

protected:
    // Protected, so that code holding a pointer to this type cannot delete through it; the
    // deriving object's own release governs its lifetime.
    ~PlayerControlStub() override = default;

private:
    std::map<i32, IPlayerControlObject*> seats;
    std::vector<IObject*> objects;
};
} // namespace testsupport
