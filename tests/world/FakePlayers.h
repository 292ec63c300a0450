// Stand-ins for the game's players, player manager and vehicles, for the tests of the
// cameras, the free camera and the entry points. The manager installs itself as the
// "PlayerManager" singleton while it lives.
#pragma once

#include "input/PlayerInputSnapshot.h"
#include "support/PlayerControlStub.h"
#include "world/CompositeObject.h"
#include "world/ICamera.h"
#include "world/PlayerControl.h"
#include "world/PlayerManager.h"
#include "world/WorldConsoleModule.h"

#include <functional>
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

// Fields set directly by a test are what the getters report. Team, spawned and bot decide whether
// the free camera may follow this player, while camera and vehicle are what it chases. The
// pointers are borrowed: nothing here counts or releases them, so the test keeps the objects
// alive.
class FakePlayer final : public vesk::tyr3::RefCounted<vesk::tyr3::IPlayer>
{
public:
    // The name is built from the id, so id 2 gives "player2", which findPlayer can look up until
    // setName changes it.
    FakePlayer(i32 id, i32 team) : id(id), team(team), name("player" + std::to_string(id)) {}
    ~FakePlayer() override = default;
    IBase* queryInterface(u32 iid) override
    {
        return iid == IBase::IID || iid == vesk::tyr3::IPlayer::IID ? this : nullptr;
    }
    u32 getClassId() override { return 0; }
    void setName(const std::string& n) override { name = n; }
    const std::string& getName() override { return name; }
    void setFlags(const vesk::tyr3::PlayerFlagPair&) override {}
    bool testFlags(const vesk::tyr3::PlayerFlagPair&) override { return false; }
    void notify(i32, i32) override {}
    u32 getUserValue() override { return 0; }
    void setUserValue(u32) override {}
    void handleInput(const vesk::tyr3::io::PlayerInputSnapshot&, float) override {}
    world::ICamera* getCamera() override { return camera; }
    world::IObject* getVehicle() override { return vehicle; }
    // Writes the hand-over down in controlObject and controlSeat and leaves vehicle alone, so
    // getVehicle keeps reporting what the test assigned. A null object with seat -1 is how a
    // removed control shows up here.
    bool setVehicle(world::IObject* object, i32 seat) override
    {
        controlObject = object;
        controlSeat = seat;
        return true;
    }
    // Reports the seat from the last setVehicle call, or 0 before the first one.
    i32 getInputId() override { return controlSeat; }
    i32 getPlayerId() override { return id; }
    // Ignored: the id stays as constructed, so a lookup by id keeps finding the same player.
    void setPlayerId(i32) override {}
    void setRemote(bool r) override { remote = r; }
    bool isRemote() override { return remote; }
    void setBot(bool b) override { bot = b; }
    bool isBot() override { return bot; }
    i32 getTeam() override { return team; }
    bool isSpawned() override { return spawned; }
    world::FreeCamera* getFreeCamera() override { return freeCamera; }
    vesk::tyr3::PlayerRanking getRanking() override { return ranking; }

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
    vesk::tyr3::PlayerRanking ranking;
};

// A player manager whose players are the list the test fills; installed as the
// "PlayerManager" singleton while it lives.
class FakePlayerManager final : public world::PlayerManager
{
public:
    // The initializer saves the current singleton before the body overwrites it. Managers that
    // overlap must therefore end in reverse order, or an outer one would be replaced by a stale
    // pointer.
    FakePlayerManager() : previous(world::singletons::playerManager)
    {
        world::singletons::playerManager = this;
    }
    ~FakePlayerManager() override { world::singletons::playerManager = previous; }
    FakePlayerManager(const FakePlayerManager&) = delete;
    FakePlayerManager& operator=(const FakePlayerManager&) = delete;

    // The front of the list counts as the local player, so the order in which a test fills players
    // matters.
    vesk::tyr3::IPlayer* getLocalPlayer() override { return players.empty() ? nullptr : players.front(); }
    vesk::tyr3::IPlayer* findPlayer(const std::string& n) override
    {
        // The first match wins when two players share a name.
        for (auto* p : players)
            if (p->getName() == n) return p;
        return nullptr;
    }
    vesk::tyr3::IPlayer* getPlayer(i32 id) override
    {
        // Asks each player for its id instead of using the id as an index, so ids may have gaps.
        // An id that nobody carries, such as -1, gives null.
        for (auto* p : players)
            if (p->getPlayerId() == id) return p;
        return nullptr;
    }
    const std::vector<vesk::tyr3::IPlayer*>& getPlayers() override { return players; }

    // Borrowed pointers: players may be locals of the test, as long as nothing walks the list
    // after they are gone.
    std::vector<vesk::tyr3::IPlayer*> players;

private:
    IBase* previous;
};

// A vehicle root: a composite object of a fixed radius that answers the player control
// interface.
class FakeVehicle final : public world::PlayerObject, public testsupport::PlayerControlStub
{
public:
    explicit FakeVehicle(world::IObjectTemplate* t = nullptr) : PlayerObject(t) {}

    // Both base classes bring in reference counting. Overriding it here sends calls through either
    // one to the single count in PlayerObject.
    u32 addRef() override { return PlayerObject::addRef(); }
    u32 release() override { return PlayerObject::release(); }
    IBase* queryInterface(u32 iid) override
    {
        // The cast picks the control interface's own base subobject, which PlayerObject's answer
        // cannot supply. Other ids go on to PlayerObject.
        if (iid == world::IPlayerControlObject::IID) return static_cast<world::IPlayerControlObject*>(this);
        return PlayerObject::queryInterface(iid);
    }
    float getRadius() override { return radius; }

    // May be changed after construction. The follow view scales its offset by it: a radius of 4
    // puts the camera 1.2 above and 4 behind.
    float radius = 5.0f;

    void handleMessage(u32 message, u32 argument) override
    {
        // Stored before the callback runs, so a callback that looks at messages already finds this
        // one at the back.
        messages.push_back({message, argument});
        if (onMessage) onMessage(message, argument);
    }
    void handleInput(vesk::tyr3::IPlayer*, const vesk::tyr3::io::PlayerInputSnapshot* input, float) override
    {
        // Copies the snapshot, so the record outlives the caller's object. A null input leaves no
        // entry.
        if (input) inputs.push_back(*input);
    }

    std::vector<std::pair<u32, u32>> messages;
    // Called after each message is written down (null: nothing).
    std::function<void(u32 message, u32 argument)> onMessage;
    std::vector<vesk::tyr3::io::PlayerInputSnapshot> inputs;

private:
    // Private, so a vehicle cannot be a local variable or be deleted from outside; it has to be
    // made with new and counted.
    ~FakeVehicle() override = default;
};

} // namespace worldtest

#include "world/NullTerrain.h"

#include <gtest/gtest.h>

namespace worldtest
{
// Whether two points lie within tolerance of each other.
inline ::testing::AssertionResult nearPoint(const Vec3& a, const Vec3& b, float tolerance = 1e-3f)
{
    // Compares the straight distance, not each axis: with the default tolerance, being off by
    // 0.0008 on two axes is about 0.00113 and fails. A NaN coordinate fails too, because the
    // comparison is then false.
    if ((a - b).length() <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not (" << b.x
                                         << ", " << b.y << ", " << b.z << ")";
}

// Ground and water at fixed heights, the current terrain while it lives.
class FlatTerrain
{
public:
    // Members initialize in declaration order, so the surface exists before scope installs it. The
    // release then gives up the constructor's own reference and leaves scope's as the one that
    // keeps the surface alive.
    FlatTerrain(float ground, float water)
        : ground(ground), water(water), surface(new Surface(*this)), scope(surface)
    {
        surface->release(); // the slot holds it now
    }
    // A copy would share the surface, which still refers to the first object's heights.
    FlatTerrain(const FlatTerrain&) = delete;
    FlatTerrain& operator=(const FlatTerrain&) = delete;

    // Read anew on each height query, so a test can move the ground or the water while the terrain
    // is installed.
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
            // Level ground everywhere, so the normal points straight up whatever the coordinates.
            normal = Vec3(0.0f, 1.0f, 0.0f);
            return owner.ground;
        }
        float getWaterLevel(float, float) override { return owner.water; }

    private:
        FlatTerrain& owner;
    };

    Surface* surface;
    // Declared last and so destroyed first: the terrain is uninstalled while the heights that the
    // surface refers to still exist.
    vesk::tyr3::geom::ScopedCurrentTerrain scope;
};
} // namespace worldtest
