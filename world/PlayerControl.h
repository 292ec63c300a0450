// What the world's cameras, entry points and free camera ask of the players and of the
// objects players drive. The game rules implement IPlayer and the player manager (the
// singleton "PlayerManager"); vehicles and seats implement IPlayerControlObject; the
// soldier answers the first-person hooks. The world implements IEnterable (entry points
// and the free camera) and IPlayerControlObject (the free camera).
//
//   IPlayerControlObject* vehicle = findPlayerControlObject(camera);
//   if (vehicle && vehicle->isOccupied()) ...
#pragma once

#include "foundation/IBase.h"
#include "foundation/MathTypes.h"

#include <map>
#include <string>
#include <vector>

namespace vesk::tyr3::world
{
class ICamera;
class IObject;
class FreeCamera;
} // namespace vesk::tyr3::world

namespace vesk::tyr3
{
// A player of the game as the world sees it.
class IPlayer
{
public:
    virtual ~IPlayer() = default;
    virtual const std::string& getName() = 0;
    virtual i32 getId() = 0;
    // The player's current camera, or null.
    virtual world::ICamera* getViewObject() = 0;
    // The root of the object the player controls, or null.
    virtual world::IObject* getVehicle() = 0;
    virtual bool isRemote() = 0;
    virtual bool isAIBot() = 0;
    // Enters the object's entry part for the seat (null and -1 detach).
    virtual void setControlObject(world::IObject* object, i32 seat) = 0;
    virtual i32 getTeam() = 0;
    // Set when the server spawns the player, cleared at death.
    virtual bool isSpawned() = 0;
    // The player's own free camera, or null.
    virtual world::FreeCamera* getFreeCamera() = 0;
};
} // namespace vesk::tyr3

namespace vesk::tyr3::world
{
// The game's player manager (singleton "PlayerManager").
class IPlayerManager : public IBase
{
public:
    static constexpr u32 IID = 50035;

    virtual IPlayer* getLocalPlayer() = 0;
    virtual IPlayer* findPlayerByName(const std::string& name) = 0;
    virtual IPlayer* getPlayerById(i32 id) = 0;
    // Every player, in the manager's order.
    virtual const std::vector<IPlayer*>& getPlayers() = 0;

protected:
    ~IPlayerManager() override = default;
};

// The installed player manager, or null.
IPlayerManager* playerManager();

// Something a player gets into: an entry point of a vehicle, or a free camera.
class IEnterable : public IBase
{
public:
    static constexpr u32 IID = 50022;

    // Takes the player in; the input id the player drives with goes to *inputIdOut.
    virtual bool enter(IPlayer* player, i32* inputIdOut) = 0;
    virtual bool exit(IPlayer* player) = 0;
    virtual IPlayer* getOccupant() = 0;

protected:
    ~IEnterable() override = default;
};

// A vehicle or seat a player controls.
class IPlayerControlObject : public IBase
{
public:
    static constexpr u32 IID = 50373;
    // Template class of player control objects.
    static constexpr u32 TemplateClassId = 50370;

    virtual IPlayer* getPlayer() = 0;
    // The object in the driver position, or null.
    virtual IObject* getDriver() = 0;
    virtual bool isOccupied() = 0;
    virtual void setPlayer(IPlayer* player) = 0;
    virtual void removePlayer() = 0;
    virtual i32 releasePlayer() = 0;
    // The id the vehicle's cameras are grouped by.
    virtual i32 getVehicleId() = 0;
    virtual void setVehicleId(i32 id) = 0;
    virtual std::vector<ICamera*>& getCameras() = 0;
    virtual void nextCamera() = 0;
    virtual ICamera* getCurrentCamera() = 0;
    virtual std::map<i32, IPlayerControlObject*>& getSeats() = 0;
    virtual std::vector<IObject*>& getExtraList() = 0;
    virtual void clearWeapons() = 0;
    virtual void addWeapon(IObject* weapon) = 0;
    virtual i32 getWeaponCount() = 0;
    virtual std::vector<IObject*>& getWeapons() = 0;
    virtual IObject* getWeapon(i32 index) = 0;
    virtual void setSpawnerId(u32 id) = 0;
    virtual u32 getSpawnerId() = 0;
    virtual void setWasSpawned(bool spawned) = 0;
    virtual bool wasSpawned() = 0;
    // The follow view's offset: x to the left, y up, z backwards in the followed camera.
    virtual const Vec3& getFollowOffset() = 0;
    // Multiplies the root radius in the follow view.
    virtual float getFollowDistance() = 0;

protected:
    ~IPlayerControlObject() override = default;
};

// The first object from o up its parent chain that answers IPlayerControlObject.
IPlayerControlObject* findPlayerControlObject(IObject* o);

// What the cameras ask of a soldier (template class 38035); the game installs it.
class ISoldierViews
{
public:
    virtual ~ISoldierViews() = default;
    // Switches the soldier to or from first person.
    virtual void setFirstPerson(IObject* soldier, bool on) = 0;
    // The soldier's eye matrix in the camera's frame; false when it has none.
    virtual bool getEyeMatrix(IObject* soldier, Mat4& out) = 0;
};
// The installed hooks, or null (no soldier behaviour).
ISoldierViews* soldierViews();
void setSoldierViews(ISoldierViews* views);
} // namespace vesk::tyr3::world
