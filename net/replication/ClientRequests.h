// The game client's requests to the server and its handling of vehicle entry and exit.
// Where the server would act on the rules itself, the client posts a request on its stream
// set's message manager (none while not connected: nothing is posted); the server takes the
// player from the sending connection. Entering and leaving vehicles acts on the client's
// world through IClientVehicleWorld, which the game client implements.
//
//   postTeamChange(manager, player == local, team);
//   ClientVehicles vehicles(world);
//   vehicles.enterVehicleById(playerId, netId, true);
#pragma once

#include "foundation/Types.h"

namespace vesk::tyr3::world
{
class IObject;
}

namespace vesk::tyr3::net
{
class NetMessageManager;

// A team change for the local player; nothing for another player, team -1 or no connection.
bool postTeamChange(NetMessageManager* manager, bool forLocalPlayer, i32 team);
// A spawn choice (value as the spawn group, the local player's kit) for the local player;
// nothing for value 0, another player or no connection.
bool postSpawnSelection(NetMessageManager* manager, bool forLocalPlayer, i32 value, u8 kit);
// The local player asks to die; nothing without a connection.
bool postSuicide(NetMessageManager* manager);
// The local player views the object netId from his vehicle.
bool postTargetViewRequest(NetMessageManager* manager, u8 localPlayerId, u16 netId);

// What entering and leaving vehicles asks of the client's world.
class IClientVehicleWorld
{
public:
    virtual ~IClientVehicleWorld() = default;

    // ---- players
    virtual bool hasPlayer(u8 playerId) = 0;
    // The local player's id; -1 while there is none.
    virtual i32 localPlayerId() = 0;
    virtual bool isRemote(u8 playerId) = 0;
    virtual world::IObject* controlObject(u8 playerId) = 0;
    virtual void setSecondaryObject(u8 playerId, world::IObject* object) = 0;

    // ---- objects
    virtual world::IObject* objectByNetId(u16 netId) = 0;
    // The object itself or its nearest parent that is a vehicle; null when none.
    virtual world::IObject* enclosingVehicle(world::IObject* object) = 0;
    virtual world::IObject* rootOf(world::IObject* object) = 0;
    virtual bool grantsTargetView(world::IObject* vehicle) = 0;
    virtual bool isSoldier(world::IObject* object) = 0;
    // The vehicle takes the player; its control object may change.
    virtual void seat(world::IObject* vehicle, u8 playerId) = 0;
    // The vehicle's first (flag clear) or second leave operation.
    virtual void unseat(world::IObject* vehicle, u8 playerId, bool leaveFlag) = 0;
    virtual void setFirstPerson(world::IObject* soldier) = 0;
    // A remote player's new control object is hidden when its networkable's mark is clear.
    virtual bool hasClearNetworkMark(world::IObject* object) = 0;

    // ---- object trees (not whole)
    virtual void activateTree(world::IObject* object) = 0;
    virtual void deactivateTree(world::IObject* object) = 0;
    virtual void resetTree(world::IObject* object) = 0;
    virtual void showObject(world::IObject* object) = 0;
    virtual void hideObject(world::IObject* object) = 0;

    // ---- menu host and camera
    virtual void onEnterVehicle(world::IObject* controlObject, bool isLocalPlayer) = 0;
    virtual void onExitVehicle(world::IObject* controlObject, bool isLocalPlayer) = 0;
    // The object of an id: the object manager's first id map, then its second; null when none.
    virtual world::IObject* findObject(i32 objectId) = 0;
    virtual u16 netIdOf(world::IObject* object) = 0;
    // The player's camera takes the object's world transformation, or the identity.
    virtual void setCameraTransform(u8 playerId, world::IObject* object) = 0;
    virtual void resetCameraTransform(u8 playerId) = 0;
    virtual i32 cameraMode(u8 playerId) = 0;
    // Mode (mode, 0, 0); false when the camera refuses it.
    virtual bool setCameraMode(u8 playerId, i32 mode) = 0;
    // The active render view's field of view.
    virtual f32 fieldOfView() = 0;
    virtual void setFieldOfView(f32 fieldOfView) = 0;
    // The menu host's target-view flag, and its scout and artillery pending flag.
    virtual void setTargetViewFlag(bool on) = 0;
    virtual void clearSpotFlag() = 0;
};

class ClientVehicles
{
public:
    explicit ClientVehicles(IClientVehicleWorld& world) : world(world) {}

    // The dispatcher's entry handler for a player id and a vehicle network id; always true.
    bool enterVehicleById(u8 playerId, u16 vehicleNetId, bool enterFlag);
    // Seats the player in the vehicle enclosing the object; false when there is none.
    bool enterVehicle(u8 playerId, world::IObject* object, bool enterFlag);
    // The dispatcher's exit handler; false when the player has no control object or it is in
    // no vehicle. Leaving a vehicle that grants the target view ends the local player's view.
    bool exitVehicle(u8 playerId, bool leaveFlag);
    // Views the object of the id from the local player's vehicle (one that grants the view)
    // and asks the server for it; an id that names no object ends the view. False when
    // nothing changed.
    bool viewTarget(i32 objectId, NetMessageManager* connection);

    static constexpr i32 TargetViewCameraMode = 17;
    i32 getViewedTargetId() const { return viewedTargetId; }

private:
    // The player is the local player or shares the local player's root object.
    bool concernsLocalPlayer(u8 playerId, world::IObject* controlObject);

    IClientVehicleWorld& world;
    i32 viewedTargetId = -1;
    i32 savedCameraMode = 0;
    f32 savedFieldOfView = 0.0f;
};
} // namespace vesk::tyr3::net
