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
#include "world/IPlayer.h"

#include <map>
#include <string>
#include <vector>

namespace vesk::tyr3::world
{
class ICamera;
class IObject;
class FreeCamera;
} // namespace vesk::tyr3::world

namespace vesk::tyr3::world
{
// The player manager (singleton "PlayerManager", class 50036): every player by id and
// name, the local and the active player, the player classes' type names, ranking, team
// choice and the players' console script.
class IPlayerManager : public IBase
{
public:
    static constexpr u32 IID = 50035;

    // Files the player (its id and name only when free) and makes it the active player.
    virtual void addPlayer(IPlayer* player) = 0;
    virtual void removePlayer(IPlayer* player) = 0;
    // Without regard to case; null when none.
    virtual IPlayer* findPlayer(const std::string& name) = 0;
    virtual IPlayer* getPlayer(i32 id) = 0;
    // The player of the next higher id, wrapping to the lowest; null for an unknown id.
    virtual IPlayer* getNextPlayer(i32 id) = 0;
    virtual IPlayer* getLocalPlayer() = 0;
    virtual void setLocalPlayerById(i32 id) = 0;
    virtual void setLocalPlayer(IPlayer* player) = 0;
    // Every player, in registration order.
    virtual const std::vector<IPlayer*>& getPlayers() = 0;
    virtual const std::vector<IPlayer*>& getRankedPlayers() = 0;
    virtual void forwardToGroup(i32 a, i32 group, i32 b) = 0;
    virtual void setClassName(i32 classId, const std::string& name) = 0;
    virtual void getClassNames(std::vector<std::pair<i32, std::string>>& out) = 0;
    // "UnknownPlayerClass" for a class without a name.
    virtual std::string getClassName(i32 classId) = 0;
    virtual IPlayer* createPlayerByClassName(const std::string& className, const std::string& name,
                                             i32 id) = 0;
    // id below 0: the lowest free id. Null for a taken id or name or an unknown class.
    virtual IPlayer* createPlayer(i32 classId, const std::string& name, i32 id) = 0;
    virtual bool saveScript(const std::string& fileName) = 0;
    virtual IPlayer* getActivePlayer() = 0;
    virtual void setActivePlayer(IPlayer* player) = 0;
    virtual i32 getNumberOfPlayers() = 0;
    virtual i32 getNumberOfPlayersOnTeam(i32 team) = 0;
    // The team (1 or 2) a newcomer should join for the wanted ratio of the two weights.
    virtual i32 chooseTeam(f32 weight1, f32 weight2) = 0;
    virtual bool suspendPlayer(i32 id) = 0;
    virtual bool resumePlayer(i32 id) = 0;
    virtual bool renamePlayer(IPlayer* player, const std::string& newName) = 0;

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

// What an object spawner keeps of the object it made.
class ISpawnedObjectRecord : public IBase
{
public:
    static constexpr u32 IID = 50385;
    // The id of the object it made that its own tree lets pass: the vehicle it still holds on
    // its spot, -1 when none. A vehicle that has left its carrier collides with it again.
    virtual i32 getSpawnedObjectId() = 0;

protected:
    ~ISpawnedObjectRecord() override = default;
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
