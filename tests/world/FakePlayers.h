// Stand-ins for the game's players, player manager and vehicles, for the tests of the
// cameras, the free camera and the entry points. The manager installs itself as the
// "PlayerManager" singleton while it lives.
#pragma once

#include "world/CompositeObject.h"
#include "world/ICamera.h"
#include "world/PlayerControl.h"
#include "world/WorldConsoleModule.h"

#include <map>
#include <string>
#include <vector>

namespace worldtest
{
using vesk::tyr3::i32;
using vesk::tyr3::IBase;
using vesk::tyr3::u32;
using vesk::tyr3::Vec3;
namespace world = vesk::tyr3::world;

class FakePlayer final : public vesk::tyr3::IPlayer
{
public:
    FakePlayer(i32 id, i32 team) : id(id), team(team), name("player" + std::to_string(id)) {}
    const std::string& getName() override { return name; }
    i32 getId() override { return id; }
    world::ICamera* getViewObject() override { return camera; }
    world::IObject* getVehicle() override { return vehicle; }
    bool isRemote() override { return remote; }
    bool isAIBot() override { return bot; }
    void setControlObject(world::IObject* object, i32 seat) override
    {
        controlObject = object;
        controlSeat = seat;
    }
    i32 getTeam() override { return team; }
    bool isSpawned() override { return spawned; }
    world::FreeCamera* getFreeCamera() override { return freeCamera; }

    i32 id;
    i32 team;
    std::string name;
    world::ICamera* camera = nullptr;
    world::IObject* vehicle = nullptr;
    bool remote = false;
    bool bot = false;
    bool spawned = true;
    world::FreeCamera* freeCamera = nullptr;
    world::IObject* controlObject = nullptr;
    i32 controlSeat = 0;
};

class FakePlayerManager final : public vesk::tyr3::RefCounted<world::IPlayerManager>
{
public:
    FakePlayerManager() : previous(world::singletons::playerManager)
    {
        world::singletons::playerManager = this;
    }
    ~FakePlayerManager() override { world::singletons::playerManager = previous; }
    FakePlayerManager(const FakePlayerManager&) = delete;
    FakePlayerManager& operator=(const FakePlayerManager&) = delete;

    IBase* queryInterface(u32 iid) override { return iid == IBase::IID || iid == IID ? this : nullptr; }
    vesk::tyr3::IPlayer* getLocalPlayer() override { return players.empty() ? nullptr : players.front(); }
    vesk::tyr3::IPlayer* findPlayerByName(const std::string& n) override
    {
        for (auto* p : players)
            if (p->getName() == n) return p;
        return nullptr;
    }
    vesk::tyr3::IPlayer* getPlayerById(i32 id) override
    {
        for (auto* p : players)
            if (p->getId() == id) return p;
        return nullptr;
    }
    const std::vector<vesk::tyr3::IPlayer*>& getPlayers() override { return players; }

    std::vector<vesk::tyr3::IPlayer*> players;

private:
    IBase* previous;
};

// A vehicle root: a composite object of a fixed radius that answers the player control
// interface.
class FakeVehicle final : public world::PlayerObject, public world::IPlayerControlObject
{
public:
    explicit FakeVehicle(world::IObjectTemplate* t = nullptr) : PlayerObject(t) {}

    u32 addRef() override { return PlayerObject::addRef(); }
    u32 release() override { return PlayerObject::release(); }
    IBase* queryInterface(u32 iid) override
    {
        if (iid == world::IPlayerControlObject::IID) return static_cast<world::IPlayerControlObject*>(this);
        return PlayerObject::queryInterface(iid);
    }
    float getRadius() override { return radius; }

    vesk::tyr3::IPlayer* getPlayer() override { return player; }
    world::IObject* getDriver() override { return driver; }
    bool isOccupied() override { return occupied; }
    void setPlayer(vesk::tyr3::IPlayer* p) override { player = p; }
    void removePlayer() override { player = nullptr; }
    i32 releasePlayer() override { return 0; }
    i32 getVehicleId() override { return vehicleId; }
    void setVehicleId(i32 id) override { vehicleId = id; }
    std::vector<world::ICamera*>& getCameras() override { return cameras; }
    void nextCamera() override {}
    world::ICamera* getCurrentCamera() override { return nullptr; }
    std::map<i32, world::IPlayerControlObject*>& getSeats() override { return seats; }
    std::vector<world::IObject*>& getExtraList() override { return objects; }
    void clearWeapons() override {}
    void addWeapon(world::IObject*) override {}
    i32 getWeaponCount() override { return 0; }
    std::vector<world::IObject*>& getWeapons() override { return objects; }
    world::IObject* getWeapon(i32) override { return nullptr; }
    void setSpawnerId(u32) override {}
    u32 getSpawnerId() override { return 0; }
    void setWasSpawned(bool) override {}
    bool wasSpawned() override { return false; }
    const Vec3& getFollowOffset() override { return followOffset; }
    float getFollowDistance() override { return followDistance; }

    float radius = 5.0f;
    vesk::tyr3::IPlayer* player = nullptr;
    world::IObject* driver = nullptr;
    bool occupied = false;
    i32 vehicleId = 7;
    Vec3 followOffset;
    float followDistance = 1.0f;

private:
    ~FakeVehicle() override = default;

    std::vector<world::ICamera*> cameras;
    std::map<i32, world::IPlayerControlObject*> seats;
    std::vector<world::IObject*> objects;
};

} // namespace worldtest

#include "world/NullTerrain.h"

#include <gtest/gtest.h>

namespace worldtest
{
// Whether two points lie within tolerance of each other.
inline ::testing::AssertionResult nearPoint(const Vec3& a, const Vec3& b, float tolerance = 1e-3f)
{
    if ((a - b).length() <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not (" << b.x
                                         << ", " << b.y << ", " << b.z << ")";
}

// Ground and water at fixed heights, the current terrain while it lives.
class FlatTerrain
{
public:
    FlatTerrain(float ground, float water)
        : ground(ground), water(water), surface(new Surface(*this)), scope(surface)
    {
        surface->release(); // the slot holds it now
    }
    FlatTerrain(const FlatTerrain&) = delete;
    FlatTerrain& operator=(const FlatTerrain&) = delete;

    float ground;
    float water;

private:
    class Surface final : public vesk::tyr3::geom::NullTerrain
    {
    public:
        explicit Surface(FlatTerrain& owner) : owner(owner) {}
        float getHeight(float, float) override { return owner.ground; }
        float getHeightAndNormal(float, float, Vec3& normal) override
        {
            normal = Vec3(0.0f, 1.0f, 0.0f);
            return owner.ground;
        }
        float getWaterLevel(float, float) override { return owner.water; }

    private:
        FlatTerrain& owner;
    };

    Surface* surface;
    vesk::tyr3::geom::ScopedCurrentTerrain scope;
};
} // namespace worldtest
