// Object spawners (template type "ObjectSpawner", class 38049): invisible objects that keep
// vehicles available on the map. On the game server a spawner makes an object of its
// current team's template whenever one of its slots is empty and its delay has run out
// (shorter the fuller the server), clears the wreck of its last object off its spot,
// holds a new vehicle in place until it is driven away and hands each vehicle its
// abandonment rule. Control points switch the team and activity of the spawners that
// share their objectSpawnerId; clients only play the spawn effect.
//
//   ObjectTemplate.create ObjectSpawner tank_spawner
//   ObjectTemplate.setObjectTemplate 1 Tank
//   ObjectTemplate.setObjectTemplate 2 OtherTank
//   Object.create tank_spawner
//   Object.setOSId 3
//   Object.setTeam 1
#pragma once

#include "game/rules/GameRuleTemplates.h"
#include "world/PlayerControl.h"
#include "world/SimpleObject.h"

#include <map>
#include <vector>

namespace vesk::tyr3
{
class IPlayer;
}

namespace kv::game
{
using vesk::tyr3::IPlayer;
using vesk::tyr3::world::IObject;
using vesk::tyr3::world::IObjectTemplate;

class KVObjectSpawner final : public vesk::tyr3::world::SimpleObject
{
public:
    // Most slots a spawner keeps, whatever its template asks.
    static constexpr u32 MaxSlots = 256;

    explicit KVObjectSpawner(ObjectSpawnerTemplate* t);

    // The spawner of o's class, or null.
    static KVObjectSpawner* from(IObject* o);
    // Also its record of the object it made (ISpawnedObjectRecord).
    vesk::tyr3::IBase* queryInterface(u32 iid) override;

    // Enters the object manager's spawner registry.
    void init() override;
    // Leaves the registries, wakes its objects and clears the last one's held mark.
    void remove() override;
    // The server's per-frame step: slots, countdown, wreck, spawn, hold.
    void update(float dt, u32 mode) override;
    // The object lines, then "Object.setOSId" and "Object.setTeam" when they differ.
    bool printScript(vesk::tyr3::io::Stream* out) override;

    // The object of the current team's template at the spawner; its id, or -1.
    i32 spawnObject();
    // The round restart.
    void reset();
    // Before the round the team is also the one restored at a restart.
    void setTeam(u32 newTeam);
    // A countdown under way restarts at the full delay.
    void setActive(bool on);
    // Above 0 also registers the spawner with the spawn point manager under that id.
    void setOSId(i32 id);
    i32 getOSId() const { return osId; }
    // The effect object at the spawner, when the template names one.
    void playSpawnEffect();
    i32 getLastSpawnedId() const { return lastSpawnedId; }
    // A bot drives the held vehicle away.
    void releaseHold();
    // The last object while it is held, else -1.
    i32 getHeldObjectId() const { return holding ? lastSpawnedId : -1; }
    // A player's use request: taken when the position lies within useButtonRadius (a
    // spawner with useButtonRadius 0 or less spawns without one).
    bool requestUse(const vesk::tyr3::Vec3& userPosition);
    // minSpawnDelay on a full server, maxSpawnDelay on an empty one.
    f32 playerScaledDelay() const;

    bool isActive() const { return active; }
    u32 getTeam() const { return team; }
    u32 getBaseTeam() const { return baseTeam; }
    void setBaseTeam(u32 t) { baseTeam = t; }
    i32 getRemainingToSpawn() const { return remainingToSpawn; }
    f32 getSpawnTimer() const { return spawnTimer; }
    bool isHolding() const { return holding; }
    bool isUseRequested() const { return useRequested; }
    const std::vector<i32>& getSpawnedIds() const { return spawnedIds; }
    const vesk::tyr3::Vec3& getSpawnOffset() const { return spawnOffset; }
    void setSpawnOffset(const vesk::tyr3::Vec3& v) { spawnOffset = v; }
    ObjectSpawnerTemplate* getSpawnerTemplate() const { return spawnerTemplate; }

protected:
    ~KVObjectSpawner() override;

private:
    // Whether the countdown may run: the last object is gone, wrecked or off the spot.
    bool spotIsFree();
    // Removes the last object when it lies wrecked on the spot.
    void clearWreck();
    void hold();
    // Ends the hold and lets the object go with the carrier's velocity.
    void endHold(IObject* held, const vesk::tyr3::Vec3& carrierVelocity);
    vesk::tyr3::Vec3 carrierVelocityAt(const vesk::tyr3::Vec3& point);
    // Leaves the registries and wakes the objects of the slots.
    void leaveRegistries();

    class SpawnedRecord final : public vesk::tyr3::world::ISpawnedObjectRecord
    {
    public:
        explicit SpawnedRecord(KVObjectSpawner& owner) : owner(owner) {}
        u32 addRef() override { return owner.addRef(); }
        u32 release() override { return owner.release(); }
        vesk::tyr3::IBase* queryInterface(u32 iid) override { return owner.queryInterface(iid); }
        i32 getSpawnedObjectId() override { return owner.getHeldObjectId(); }

    private:
        KVObjectSpawner& owner;
    };

    SpawnedRecord spawnedRecord{*this};
    ObjectSpawnerTemplate* spawnerTemplate;
    i32 osId = -1;
    std::vector<i32> spawnedIds;
    i32 lastSpawnedId = -1;
    f32 spawnTimer = -1.0f;
    bool active = true;
    u32 team;
    u32 baseTeam;
    std::map<i32, IObjectTemplate*> teamTemplates;
    i32 remainingToSpawn;
    bool useRequested = false;
    vesk::tyr3::Vec3 spawnOffset;
    IObjectTemplate* effectTemplate = nullptr;
    bool holding;
    bool registered = false;
};

static_assert(sizeof(KVObjectSpawner) <= vesk::tyr3::world::WorldObjectBlockSize);

// Whether a contact between held (made by the spawner of that object id) and other is to
// be ignored: the spawner still holds it and other stands on the spawner's root.
bool isHeldContact(IObject* held, i32 spawnerId, IObject* other);

// Hands the player's use request to every spawner whose use radius holds the player's
// controlled object; the number of spawners that took it.
i32 requestSpawnerUse(IPlayer* player);
} // namespace kv::game
